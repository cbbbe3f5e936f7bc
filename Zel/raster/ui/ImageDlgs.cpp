/*
 * Builds the modal image dialogs: raw image import, contrast, palette, colour classification,
 * image attributes, image colours and pixel values. A dialog shows a model's values, passes the
 * user's input to that model, and closes with OK once the input is accepted; the checks and file
 * work behind the buttons are the model's. The contrast and palette dialogs also act on the view
 * while they are open. QtImageDialogs creates a dialog for one call and reports whether it ended
 * in OK. InstallImageDialogs registers that object for the three interfaces it implements.
 */
#include "raster/ui/ImageDlgs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/ui/RangeSlider.h"
#include "view/window/ImageDialogCommands.h"
#include "view/window/View.h"

namespace {

// OK (or the given text) as the default button and Cancel; OK runs ok.
QDialogButtonBox *OkCancel(QDialog *dialog, const QString &okText, const std::function<void()> &ok)
{
    // The accepted signal runs the given function instead of QDialog::accept, so a dialog closes
    // on OK only if that function calls accept() itself. Cancel goes straight to reject.
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *okButton = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, ok);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Push buttons in a QDialog are auto-default, so one that has the focus would take over the Return
// key. Switching that off leaves Return to the OK button.
QPushButton *Button(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

// Shown whole, from its first letter: a line edit scrolls a text longer
// than itself to its end.
QLineEdit *ReadOnlyEdit(const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    // The style adds its frame and margins to the text's own width, and the 8 extra pixels leave
    // room around the text. Measuring through the style keeps the width right whatever style is in
    // use.
    const QSize needed = edit->style()->sizeFromContents(
        QStyle::CT_LineEdit, &frame, QSize(edit->fontMetrics().horizontalAdvance(text) + 8, edit->sizeHint().height()),
        edit);
    edit->setMinimumWidth(needed.width());
    edit->setCursorPosition(0);
    return edit;
}

// A whole number typed into an edit; the data exchange's message otherwise.
bool ReadInteger(const QLineEdit *edit, long *out)
{
    if (ParseInt(edit->text().toStdString(), out))
        return true;
    Ui().Message("Please enter an integer.", MsgIcon::Warning);
    return false;
}

// Where long has 64 bits, a typed number can be valid and still not fit an int. The range is
// tested before the cast, so 3000000000 brings the message and leaves *out unchanged instead of
// wrapping to a negative number.
bool ReadInt(const QLineEdit *edit, int *out)
{
    long value = 0;
    if (!ReadInteger(edit, &value))
        return false;
    if (value < INT32_MIN || value > INT32_MAX) {
        Ui().Message("Please enter an integer.", MsgIcon::Warning);
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// A COLORREF keeps red in its lowest byte, the reverse of the usual RGB order, so it is split by
// channel: 0x000000FF becomes pure red, not blue.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Parent for the dialogs that are run without a view. It is null when no window of the program is
// active, and the dialog is then a top-level window of its own.
QWidget *DialogParent()
{
    return QApplication::activeWindow();
}

} // namespace

// ---------------------------------------------------------------------------
// Import Image Dialog

CHeaderDlg::CHeaderDlg(CHeaderDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Import Image Dialog"));
    // Makes one titled path row and stores the new edit through the double pointer, so m_header
    // and m_data are valid only after these two calls. The width is that of 48 letters x in the
    // dialog's font.
    const auto pathGroup = [this](const QString &title, QLineEdit **edit, void (CHeaderDlg::*browse)()) {
        auto *group = new QGroupBox(title, this);
        *edit = new QLineEdit(group);
        (*edit)->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
        QPushButton *button = Button(QStringLiteral("Browse"), group);
        connect(button, &QPushButton::clicked, this, browse);
        auto *row = new QHBoxLayout(group);
        row->addWidget(*edit, 1);
        row->addWidget(button);
        return group;
    };
    QGroupBox *headerGroup = pathGroup(QStringLiteral("Header File Name"), &m_header, &CHeaderDlg::OnBrowseHeader);
    QGroupBox *dataGroup = pathGroup(QStringLiteral("Image Data File Name"), &m_data, &CHeaderDlg::OnBrowseData);

    m_columns = new QLineEdit(this);
    m_rows = new QLineEdit(this);
    m_planes = new QLineEdit(this);
    m_skip = new QLineEdit(this);
    auto *sizes = new QFormLayout;
    sizes->addRow(QStringLiteral("# of Columns (X):"), m_columns);
    sizes->addRow(QStringLiteral("# of Rows (Y):"), m_rows);
    sizes->addRow(QStringLiteral("# of Planes:"), m_planes);
    sizes->addRow(new QLabel(QStringLiteral("Bits Per Pixel Must Be 8 (1 Byte)"), this));
    sizes->addRow(new QLabel(QStringLiteral("Number of Bytes To Skip Before Image Data (enter -1 if not sure):"), this));
    sizes->addRow(m_skip);

    auto *photometric = new QGroupBox(QStringLiteral("Photometric Display"), this);
    auto *radios = new QVBoxLayout(photometric);
    m_photometric = new QButtonGroup(this);
    const char *names[] = {"Min is White", "Min is Black", "Color"};
    for (int i = 0; i < 3; i++) {
        auto *radio = new QRadioButton(QString::fromLatin1(names[i]), photometric);
        // The id is the photometric value itself, 0 to 2 in the order of the names. ShowValues and
        // TakeControls rely on that, so reordering the names would change what is stored.
        m_photometric->addButton(radio, i);
        radios->addWidget(radio);
    }

    QPushButton *save = Button(QStringLiteral("Save Header"), this);
    connect(save, &QPushButton::clicked, this, &CHeaderDlg::OnSaveHeader);
    QDialogButtonBox *buttons = OkCancel(this, QStringLiteral("OK"), [this] { OnOK(); });
    // With the action role, Save Header sits among the other buttons but triggers neither accepted
    // nor rejected, so saving leaves the dialog open.
    buttons->addButton(save, QDialogButtonBox::ActionRole);

    auto *middle = new QHBoxLayout;
    middle->addLayout(sizes, 1);
    middle->addWidget(photometric);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headerGroup);
    layout->addWidget(dataGroup);
    layout->addLayout(middle);
    layout->addWidget(buttons);
    // Needs every edit and the radio group to exist, so it follows their creation. The size is
    // then settled before the dialog is fitted to the monitor.
    ShowValues();
    adjustSize();
    KeepDialogOnMonitor(this);
}

// Gives -1 while no radio button is checked, which TakeControls tests for.
int CHeaderDlg::Photometric() const
{
    return m_photometric->checkedId();
}

void CHeaderDlg::ShowValues()
{
    m_header->setText(QString::fromStdString(m_model.headerPath));
    m_data->setText(QString::fromStdString(m_model.dataPath));
    m_columns->setText(QString::number(m_model.columns));
    m_rows->setText(QString::number(m_model.rows));
    m_planes->setText(QString::number(m_model.planes));
    m_skip->setText(QString::number(static_cast<qlonglong>(m_model.skipBytes)));
    // A photometric value outside 0 to 2 has no button, so no radio button is checked for it.
    // TakeControls then keeps the model's value.
    if (QAbstractButton *radio = m_photometric->button(m_model.photometric))
        radio->setChecked(true);
}

// Reading stops at the first field that is not a number, so the user gets one message at a time.
// The numbers go straight into the model: with good columns and bad rows, the new columns are
// already stored when this returns false, while the skip count and the paths are still the old
// ones.
bool CHeaderDlg::TakeControls()
{
    // Read as a long without the int limit of the other fields, since it is a byte offset. A typed
    // -1 passes as an ordinary number.
    long skip = 0;
    if (!ReadInt(m_columns, &m_model.columns) || !ReadInt(m_rows, &m_model.rows) ||
        !ReadInt(m_planes, &m_model.planes) || !ReadInteger(m_skip, &skip))
        return false;
    m_model.skipBytes = skip;
    m_model.headerPath = m_header->text().toStdString();
    m_model.dataPath = m_data->text().toStdString();
    if (Photometric() >= 0)
        m_model.photometric = Photometric();
    return true;
}

// The typed values go into the model first, because ShowValues afterwards rewrites every control
// from it. Browsing for the data file changes the path alone, so that handler refreshes just the
// one edit.
void CHeaderDlg::OnBrowseHeader()
{
    if (TakeControls() && m_model.OnBrowseHeader())
        ShowValues();
}

void CHeaderDlg::OnBrowseData()
{
    if (TakeControls() && m_model.OnBrowseData())
        m_data->setText(QString::fromStdString(m_model.dataPath));
}

void CHeaderDlg::OnSaveHeader()
{
    if (TakeControls())
        m_model.OnSaveHeader();
}

// Closes only if the fields can be read and the model accepts them; after either failure the
// dialog stays open for correction.
void CHeaderDlg::OnOK()
{
    if (TakeControls() && m_model.OnOK())
        accept();
}

// ---------------------------------------------------------------------------
// Image Contrast

CContrastDialog::CContrastDialog(CZelView *view, CContrastDlgModel &model, QWidget *parent)
    : QDialog(parent ? parent : view), m_view(view), m_model(model)
{
    setWindowTitle(QStringLiteral("Image Contrast"));
    m_low = ReadOnlyEdit(QString::fromStdString(model.LowText()), this);
    m_high = ReadOnlyEdit(QString::fromStdString(model.HighText()), this);
    for (QLineEdit *edit : {m_low, m_high}) {
        edit->setFocusPolicy(Qt::NoFocus); // the keys move the slider
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    }
    // The slider spans the 256 values 0 to 255, and its minimum width of 256 pixels allows about
    // one pixel a value.
    m_slider = new CRangeSlider(this);
    m_slider->SetRange(0, 255);
    m_slider->SetSelection(model.low, model.high);
    m_slider->SetSelectionColour(ToQColor(CContrastDlgModel::kSelectionColour));
    m_slider->setMinimumWidth(256);
    // Connected after the first selection is set, so setting up the slider does not run the
    // handler.
    connect(m_slider, &CRangeSlider::RangeChanged, this, [this]() { OnRangeChanged(); });

    auto *row = new QHBoxLayout;
    row->addWidget(m_low);
    row->addWidget(m_slider, 1);
    row->addWidget(m_high);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancel(this, QStringLiteral("OK"), [this] { accept(); }));
    // The two edits refuse the focus, so the slider takes it at once and the arrow keys work from
    // the start.
    m_slider->setFocus();
    adjustSize();
    KeepDialogOnMonitor(this);
    // The view shows the model's range as soon as the dialog is built, so image and slider agree
    // before the first move.
    if (m_view)
        m_view->SetDisplayRange(model.low, model.high);
}

// Runs for each slider change, so the image follows the drag without waiting for OK. The texts and
// the view read the range back from the model, not from the slider, and so show what the model has
// kept.
void CContrastDialog::OnRangeChanged()
{
    m_model.OnRangeChanged(m_slider->Left(), m_slider->Right());
    m_low->setText(QString::fromStdString(m_model.LowText()));
    m_high->setText(QString::fromStdString(m_model.HighText()));
    if (m_view)
        m_view->SetDisplayRange(m_model.low, m_model.high);
}

// ---------------------------------------------------------------------------
// Define Color Palette

CPaletteArea::CPaletteArea(CPaletteDlgModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setCursor(Qt::CrossCursor);
}

// The cells are computed from the widget's current size on every paint, so the 256 colours fill
// the area after a resize too. A RECT's right and bottom lie just outside it, hence width and
// height are plain differences.
void CPaletteArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (int i = 0; i < 256; i++) {
        const RECT cell = CPaletteDlgModel::CellRect(i, width(), height());
        const PaletteEntry &e = m_model.entries[i];
        painter.fillRect(QRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top),
                         QColor(e.red, e.green, e.blue));
    }
    const RECT &s = m_model.selection;
    if (IsRectEmpty(&s))
        return;
    // Inverted, so that it shows on every colour.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // White has every bit set, so the XOR turns a channel value of 200 into 55 and 0 into 255. A
    // one-pixel pen draws the right and bottom edges on s.right and s.bottom themselves, one pixel
    // beyond the filled size.
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(QRect(s.left, s.top, s.right - s.left, s.bottom - s.top));
}

// Qt keeps sending moves to the pressed widget when the pointer has left it, so positions can be
// negative or too large. In an area 200 wide, x = -5 becomes 0 and x = 240 becomes 199. The area
// must be at least one pixel wide and high, as std::clamp needs its limits in order.
POINT CPaletteArea::Clamped(const QPoint &p) const
{
    // The pointer stays inside the area while the selection is dragged.
    return POINT{std::clamp(p.x(), 0, width() - 1), std::clamp(p.y(), 0, height() - 1)};
}

// Starts a new selection with both corners on the same point, which replaces the former one.
// m_start stays fixed until the next press.
void CPaletteArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    m_dragging = true;
    m_start = Clamped(event->position().toPoint());
    m_model.SetSelection(m_start, m_start);
    update();
}

// The fixed corner is passed first and the pointer second, unsorted: a drag from (50,50) up to
// (20,30) hands over exactly those two points.
void CPaletteArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_model.SetSelection(m_start, Clamped(event->position().toPoint()));
    update();
}

// Only the left button ends the drag; releasing another one in the meantime leaves it running. The
// last position is taken once more, since no move event need have come for it.
void CPaletteArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_model.SetSelection(m_start, Clamped(event->position().toPoint()));
    update();
}

CPaletteDlg::CPaletteDlg(CZelView *view, CPaletteDlgModel &model, QWidget *parent)
    : QDialog(parent ? parent : view), m_view(view), m_model(model)
{
    setWindowTitle(QStringLiteral("Define Color Palette"));
    auto *frame = new QGroupBox(QStringLiteral("Draw rectangle to select entries and Pick Color to change:"), this);
    m_area = new CPaletteArea(model, frame);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_area, 1);
    m_range = new QLabel(QString::fromStdString(model.rangeText), this);

    auto *side = new QVBoxLayout;
    // The buttons appear from top to bottom in the order of this table, each tied to its handler,
    // so a new action needs just one more line.
    const std::pair<const char *, void (CPaletteDlg::*)()> actions[] = {
        {"Apply", &CPaletteDlg::OnApply},
        {"Pick Color", &CPaletteDlg::OnPickColor},
        {"Open Palette", &CPaletteDlg::OnOpenPalette},
        {"Save Palette", &CPaletteDlg::OnSavePalette},
        {"Reset", &CPaletteDlg::OnReset},
    };
    for (const auto &action : actions) {
        QPushButton *button = Button(QString::fromLatin1(action.first), this);
        connect(button, &QPushButton::clicked, this, action.second);
        side->addWidget(button);
    }
    side->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addWidget(frame, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_range);
    // OK only closes the dialog. The view receives the palette in OnApply and nowhere else in this
    // class.
    layout->addWidget(OkCancel(this, QStringLiteral("OK"), [this] { accept(); }));
    adjustSize();
    KeepDialogOnMonitor(this);
}

void CPaletteDlg::OnApply()
{
    if (m_view)
        m_view->SetDisplayPalette(m_model.entries, 256);
}

// The selection is kept in the area's pixels, so the model also needs the area's size to tell
// which cells it covers. It must be the same size paintEvent lays the cells out with.
void CPaletteDlg::OnPickColor()
{
    if (m_model.OnPickColor(m_area->width(), m_area->height()))
        m_area->update();
}

void CPaletteDlg::OnOpenPalette()
{
    if (m_model.OnOpenPalette())
        m_area->update();
}

void CPaletteDlg::OnSavePalette()
{
    m_model.OnSavePalette();
}

// The area is repainted only when the model reports a change, as after picking a colour or opening
// a palette.
void CPaletteDlg::OnReset()
{
    if (m_model.OnReset())
        m_area->update();
}

// ---------------------------------------------------------------------------
// Color Classification

CClusterDlg::CClusterDlg(CClusterDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Color Classification"));
    m_colours = new QLineEdit(QString::number(model.colours), this);
    m_iterations = new QLineEdit(QString::number(model.iterations), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Number of Colors:"), m_colours);
    form->addRow(QStringLiteral("Number of Iterations:"), m_iterations);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this, QStringLiteral("Start"), [this] { OnOK(); }));
    adjustSize();
    PlaceDialog(this);
}

void CClusterDlg::OnOK()
{
    // Input is gathered in a copy, so a refused OK leaves the model as it was: with 16 colours and
    // a misspelt iteration count, the 16 is not stored either.
    CClusterDlgModel typed = m_model;
    if (ReadInt(m_colours, &typed.colours) && ReadInt(m_iterations, &typed.iterations) && typed.OnOK()) {
        m_model = typed;
        accept();
    }
}

// ---------------------------------------------------------------------------
// Image Attributes

CImageInfoDlg::CImageInfoDlg(CImageInfoDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Image Attributes"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Number of Columns (Width): "), ReadOnlyEdit(QString::number(model.columns), this));
    form->addRow(QStringLiteral("Number of Rows (Height): "), ReadOnlyEdit(QString::number(model.rows), this));
    form->addRow(QStringLiteral("Bits Per Pixel: "), ReadOnlyEdit(QString::number(model.bits), this));
    form->addRow(QStringLiteral("Number of Planes: "), ReadOnlyEdit(QString::number(model.planes), this));
    m_type = ReadOnlyEdit(QString::fromStdString(model.typeText), this);
    form->addRow(QStringLiteral("Image Type: "), m_type);
    // Seven significant digits: 300 shows as 300 and 118.110236 as 118.1102. OK parses this text
    // again, so the model receives the value as shown.
    m_resolution = new QLineEdit(QString::number(model.resolution, 'g', 7), this);
    form->addRow(QStringLiteral("Scanning Resolution:"), m_resolution);
    m_unit = new QComboBox(this);
    for (const char *unit : kResolutionUnitTexts)
        m_unit->addItem(QString::fromLatin1(unit));
    // The box is not editable, so this selects the matching entry. A unit that is not in the list
    // leaves the first entry selected.
    m_unit->setCurrentText(QString::fromStdString(model.unitText));
    form->addRow(QStringLiteral("Resolution Unit: "), m_unit);
    m_apply = new QCheckBox(QStringLiteral("Apply Updated Resolution/Unit"), this);
    m_apply->setChecked(model.apply);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_apply);
    layout->addWidget(OkCancel(this, QStringLiteral("OK"), [this] { OnOK(); }));
    adjustSize();
    KeepDialogOnMonitor(this);
}

// The resolution is checked first, so a refused one leaves the unit and the apply mark in the
// model untouched.
void CImageInfoDlg::OnOK()
{
    if (!m_model.TakeResolution(m_resolution->text().toStdString()))
        return;
    m_model.unitText = m_unit->currentText().toStdString();
    m_model.apply = m_apply->isChecked();
    accept();
}

// ---------------------------------------------------------------------------
// Set Image Colors

CImageColorDlg::CImageColorDlg(CImageColorDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Set Image Colors "));
    auto *grid = new QGridLayout;
    const char *names[] = {"Foreground", "Background"};
    for (int i = 0; i < 2; i++) {
        QPushButton *button = Button(QString::fromLatin1(names[i]), this);
        // Index 0 is the foreground and 1 the background, the same order PaintSwatches uses for
        // its colours.
        connect(button, &QPushButton::clicked, this, i == 0 ? &CImageColorDlg::OnForeground : &CImageColorDlg::OnBackground);
        m_swatch[i] = new QFrame(this);
        m_swatch[i]->setFrameShape(QFrame::Box);
        m_swatch[i]->setMinimumSize(64, 24);
        // A frame does not paint its own background by default; without this the palette colour
        // set in PaintSwatches would not show.
        m_swatch[i]->setAutoFillBackground(true);
        grid->addWidget(button, i, 0);
        grid->addWidget(m_swatch[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // Nothing has to be read from controls here, since the picked colours are already in the
    // model.
    layout->addWidget(OkCancel(this, QStringLiteral("OK"), [this] { accept(); }));
    PaintSwatches();
    adjustSize();
    KeepDialogOnMonitor(this);
}

void CImageColorDlg::PaintSwatches()
{
    const COLORREF colours[2] = {m_model.foreground, m_model.background};
    for (int i = 0; i < 2; i++) {
        // A copy of the swatch's palette is changed and set again, because a widget's palette can
        // only be replaced whole; setting it also repaints the swatch.
        QPalette palette = m_swatch[i]->palette();
        palette.setColor(QPalette::Window, ToQColor(colours[i]));
        m_swatch[i]->setPalette(palette);
    }
}

void CImageColorDlg::OnForeground()
{
    if (m_model.OnForeground())
        PaintSwatches();
}

void CImageColorDlg::OnBackground()
{
    if (m_model.OnBackground())
        PaintSwatches();
}

// ---------------------------------------------------------------------------
// Pixel values

CPixValueDialog::CPixValueDialog(CPixValueDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Define Binary Value"));
    m_text = new QLabel(QString::fromStdString(model.Text()), this);
    QPushButton *reverse = Button(QStringLiteral("Reverse"), this);
    connect(reverse, &QPushButton::clicked, this, &CPixValueDialog::OnReverse);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Pixel Value:"), this));
    row->addWidget(m_text, 1);
    row->addWidget(reverse);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancel(this, QStringLiteral("OK"), [this] { accept(); }));
    adjustSize();
    PlaceDialog(this);
}

// The label is refilled from the model, which holds the value; the label's text is never read
// back.
void CPixValueDialog::OnReverse()
{
    m_model.OnReverse();
    m_text->setText(QString::fromStdString(m_model.Text()));
}

CPix8Dialig::CPix8Dialig(CPix8DlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Define Pixel Value"));
    m_value = new QLineEdit(QString::number(model.value), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Pixel Value:"), m_value);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this, QStringLiteral("OK"), [this] { OnOK(); }));
    adjustSize();
    PlaceDialog(this);
}

void CPix8Dialig::OnOK()
{
    // The raw text goes to the model, which parses and judges it; a refusal keeps the dialog open
    // with the text still there to correct.
    if (m_model.TakeValue(m_value->text().toStdString()))
        accept();
}

CPixRGBDialog::CPixRGBDialog(CPixRGBDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Define Color Pixel Value"));
    m_red = new QLineEdit(QString::number(model.red), this);
    m_green = new QLineEdit(QString::number(model.green), this);
    m_blue = new QLineEdit(QString::number(model.blue), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Red:"), m_red);
    form->addRow(QStringLiteral("Green:"), m_green);
    form->addRow(QStringLiteral("Blue:"), m_blue);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this, QStringLiteral("OK"), [this] { OnOK(); }));
    adjustSize();
    PlaceDialog(this);
}

void CPixRGBDialog::OnOK()
{
    // The three texts are handed over in one call, so the model can accept or refuse the colour as
    // a whole.
    if (m_model.TakeValues(m_red->text().toStdString(), m_green->text().toStdString(),
                           m_blue->text().toStdString()))
        accept();
}

// ---------------------------------------------------------------------------
// Installation

namespace {

// The dialog exists only for this call, so whatever the caller needs must be in the model by the
// time exec returns. Forwarding keeps the model an lvalue reference, so the dialog's constructor
// receives the caller's object and not a copy.
template <class Dialog, class... Args>
bool RunModal(Args &&...args)
{
    Dialog dialog(std::forward<Args>(args)...);
    return dialog.exec() == QDialog::Accepted;
}

// One object serves three interfaces. The contrast and palette dialogs get the view itself because
// they change its display, and their null parent makes the view the parent; the other dialogs run
// for a view use it as parent only.
class QtImageDialogs : public CImageDialogs, public CPixelValueDialogs, public CHeaderDialogRunner {
public:
    bool RunContrastDlg(CZelView &view, CContrastDlgModel &model) override
    {
        return RunModal<CContrastDialog>(&view, model, nullptr);
    }
    bool RunPaletteDlg(CZelView &view, CPaletteDlgModel &model) override
    {
        return RunModal<CPaletteDlg>(&view, model, nullptr);
    }
    bool RunImageColorDlg(CZelView &view, CImageColorDlgModel &model) override
    {
        return RunModal<CImageColorDlg>(model, &view);
    }
    bool RunImageInfoDlg(CZelView &view, CImageInfoDlgModel &model) override
    {
        return RunModal<CImageInfoDlg>(model, &view);
    }
    bool RunClusterDlg(CZelView &view, CClusterDlgModel &model) override
    {
        return RunModal<CClusterDlg>(model, &view);
    }
    bool RunBinaryValue(CPixValueDlgModel &model) override { return RunModal<CPixValueDialog>(model, DialogParent()); }
    bool RunPixelValue(CPix8DlgModel &model) override { return RunModal<CPix8Dialig>(model, DialogParent()); }
    bool RunColorPixelValue(CPixRGBDlgModel &model) override
    {
        return RunModal<CPixRGBDialog>(model, DialogParent());
    }
    bool RunHeaderDlg(CHeaderDlgModel &model) override { return RunModal<CHeaderDlg>(model, DialogParent()); }
};

} // namespace

// The registered pointers must outlive this call, hence the static object. Set is called without
// looking at what is there, so these dialogs replace any installed earlier; code that wants its
// own must install them afterwards.
void InstallImageDialogs()
{
    static QtImageDialogs dialogs;
    Prompts<CImageDialogs>::Set(&dialogs);
    Prompts<CPixelValueDialogs>::Set(&dialogs);
    SetHeaderDialogRunner(&dialogs);
}
