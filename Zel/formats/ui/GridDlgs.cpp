/*
 * Puts two modal dialogs over models they hold by reference, both built around one shared panel. A
 * slider move or a browsed path goes into the model at once and the labels are then read back from
 * it, so the model may have changed even when the dialog ends with Cancel. The DEM dialog's text
 * fields wait for OK, when the model checks them and may refuse. Callers reach the dialogs through
 * a prompt slot that the install function fills, and get true back for OK.
 */
#include "formats/ui/GridDlgs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/UiServices.h"

namespace {

QString Text(const std::string &s)
{
    return QString::fromStdString(s);
}

// The dialogs open centred over their window, sized to their contents; the
// desktop keeps them whole on the screen once shown.
void FitToContents(QDialog *dialog)
{
    dialog->adjustSize();
}

// The signals are tied to QDialog's virtual slots, so OK in a dialog that overrides accept(), as
// CDemDlg does, runs the override first.
QDialogButtonBox *OkCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Nine significant digits are enough for any float to come back unchanged when its text is read
// again; 0.1f shows as 0.100000001. Fewer could alter a corner the user never touched.
QString FloatText(float value)
{
    return QString::number(static_cast<double>(value), 'g', 9);
}

} // namespace

// The panel keeps a reference to the model and its slots write through it, so the model must
// outlive the panel.
CGridCellPanel::CGridCellPanel(CGridCellModel &model, const char *fileLabel, const char *filter, QWidget *parent)
    : QWidget(parent), m_model(model), m_slider(new QSlider(Qt::Horizontal, this)), m_cellSize(new QLabel(this)),
      m_columns(new QLabel(this)), m_rows(new QLabel(this)), m_path(new QLabel(this)),
      m_browse(new QPushButton(QStringLiteral("&Browse..."), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *cell = new QGroupBox(QStringLiteral("Cell Size"), this);
    auto *cellRows = new QVBoxLayout(cell);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(m_cellSize);
    cellRows->addLayout(sliderRow);
    auto *counts = new QHBoxLayout;
    counts->addWidget(m_columns);
    counts->addWidget(m_rows);
    counts->addStretch(1);
    cellRows->addLayout(counts);
    layout->addWidget(cell);

    auto *file = new QGroupBox(QString::fromLatin1(fileLabel), this);
    auto *fileRow = new QHBoxLayout(file);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setFixedWidth(kPathWidth);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_browse);
    layout->addWidget(file);
    // The group is hidden, not left out, when the model asks for no file, so the label and button
    // exist for ShowPath and the accessors in either case.
    file->setVisible(m_model.AsksFile());

    // The range goes first because a slider cuts its value to the range in force: with Qt's
    // default 0 to 99, a cell size of 250 would be set as 99.
    m_slider->setRange(m_model.MinCellSize(), m_model.MaxCellSize());
    m_slider->setValue(m_model.CellSize());
    // Room for five digits, so the slider beside it keeps its length while the number grows or
    // shrinks during a drag.
    m_cellSize->setMinimumWidth(m_cellSize->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    ShowPath();
    ShowCounts();

    // Connected only after the starting value is set, so opening the dialog does not write to the
    // model. The model must take the new size before ShowCounts, which reads all its texts from
    // there.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_model.SetCellSize(value);
        ShowCounts();
    });
    // Copied into a string that the lambda holds by value, as a click comes long after the
    // constructor's pointer argument has gone.
    const std::string filterText = filter;
    connect(m_browse, &QPushButton::clicked, this, [this, filterText]() {
        // The model decides whether the chooser's answer counts; the label is redrawn only when it
        // says the path was taken.
        if (m_model.TakeBrowsedPath(Ui().ChooseSaveFile("Save As", filterText, m_model.Path())))
            ShowPath();
    });
}

// The path has a field of one width, a long one shortened in its middle
// (the whole of it in the tip), so that the dialog has the same size
// wherever the file lies.
void CGridCellPanel::ShowPath()
{
    // The label may hold a shortened path, so code that needs the real one must ask the model, not
    // the label.
    const QString path = Text(m_model.Path());
    m_path->setText(m_path->fontMetrics().elidedText(path, Qt::ElideMiddle, kPathWidth));
    m_path->setToolTip(path);
}

void CGridCellPanel::ShowCounts()
{
    m_cellSize->setText(Text(m_model.CellSizeText()));
    m_columns->setText(Text(m_model.ColumnsText()));
    m_rows->setText(Text(m_model.RowsText()));
}

// No accept() of its own is needed: by the time OK is pressed the panel has already put the cell
// size and path in the model.
CGridDlg::CGridDlg(CGridDlgModel &model, QWidget *parent)
    : QDialog(parent), m_panel(new CGridCellPanel(model, "Grid File:", CGridDlgModel::BrowseFilter(), this))
{
    setWindowTitle(QStringLiteral("Grid Cell Size"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addWidget(OkCancel(this));
    FitToContents(this);
}

CDemDlg::CDemDlg(CDemDlgModel &model, QWidget *parent)
    : QDialog(parent), m_model(model),
      m_panel(new CGridCellPanel(model, "DEM File:", CDemDlgModel::BrowseFilter(), this)),
      m_quadName(new QLineEdit(this)), m_groundUnits(new QLineEdit(this)), m_elevationUnits(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("DEM Setting"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Quad name field:"), this), 0, 0);
    fields->addWidget(m_quadName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Units code (ground planametric coordinates):"), this), 1, 0);
    fields->addWidget(m_groundUnits, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Units code (elevation coordinates):"), this), 2, 0);
    fields->addWidget(m_elevationUnits, 2, 1);
    layout->addLayout(fields);

    auto *corners = new QGroupBox(QStringLiteral("Ground coordinates of 4 corners of DEM:"), this);
    auto *grid = new QGridLayout(corners);
    grid->addWidget(new QLabel(QStringLiteral("X"), corners), 0, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Y"), corners), 0, 2, Qt::AlignHCenter);
    static const char *const kCornerNames[4] = {"Upper left", "Upper right", "Lower left", "Lower right"};
    for (int i = 0; i < 4; i++) {
        grid->addWidget(new QLabel(QString::fromLatin1(kCornerNames[i]), corners), i + 1, 0);
        for (int k = 0; k < 2; k++) {
            // Corner i has its X at 2 * i and its Y at 2 * i + 1. The lower left Y (i = 2, k = 1)
            // is m_corners[5], placed in grid row 3, column 2, since row 0 has the X and Y
            // headings and column 0 the corner names.
            m_corners[2 * i + k] = new QLineEdit(corners);
            grid->addWidget(m_corners[2 * i + k], i + 1, k + 1);
        }
        m_corners[2 * i]->setText(FloatText(m_model.m_cornerX[i]));
        m_corners[2 * i + 1]->setText(FloatText(m_model.m_cornerY[i]));
    }
    layout->addWidget(corners);
    layout->addWidget(OkCancel(this));

    // A longer name is cut to this length in the edit box, and it is the cut text that OK hands to
    // the model.
    m_quadName->setMaxLength(CDemDlgModel::kQuadNameLength);
    m_quadName->setText(Text(m_model.m_quadName));
    m_groundUnits->setText(QString::number(m_model.m_groundUnitsCode));
    m_elevationUnits->setText(QString::number(m_model.m_elevationUnitsCode));
    FitToContents(this);
}

// Passes the raw texts to the model in one call, leaving parsing and checking to TakeFields.
void CDemDlg::accept()
{
    // Same order as m_corners: X at even places and Y at odd ones, corner by corner.
    std::string corners[8];
    for (int i = 0; i < 8; i++)
        corners[i] = m_corners[i]->text().toStdString();
    std::string message;
    // On refusal the model's message is shown and QDialog::accept is not reached, so the dialog
    // stays open with what the user typed.
    if (!m_model.TakeFields(m_quadName->text().toStdString(), m_groundUnits->text().toStdString(),
                            m_elevationUnits->text().toStdString(), corners, &message)) {
        Ui().Message(message, MsgIcon::Warning);
        return;
    }
    // The qualified call is what closes the dialog with Accepted; a plain accept() would call this
    // method again.
    QDialog::accept();
}

namespace {

// A modal window already up comes first, so that the new dialog lies over it and not behind it.
// With no active window either, the result is null and the dialog has no parent.
QWidget *DialogParent()
{
    QWidget *parent = QApplication::activeModalWidget();
    return parent ? parent : QApplication::activeWindow();
}

class QtElevationGridDialogs : public CElevationGridDialogs {
public:
    bool RunDemDlg(CDemDlgModel &model) override
    {
        // exec() returns only once the dialog is closed, so the model need live no longer than
        // this call.
        CDemDlg dialog(model, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunGridDlg(CGridDlgModel &model) override
    {
        CGridDlg dialog(model, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallElevationGridDialogs()
{
    // Static because Set receives its address: the object has to remain after this function
    // returns.
    static QtElevationGridDialogs dialogs;
    // Dialogs already in the slot are left there, so a second call changes nothing.
    if (!Prompts<CElevationGridDialogs>::Get())
        Prompts<CElevationGridDialogs>::Set(&dialogs);
}
