/*
 * Runs the modal Qt dialogs that gather the input for background removal, colorizing, colour
 * fusion and mosaics. QtCombineDialogs gives a dialog a copy of the caller's model, and the
 * controls are filled from that copy before the event loop starts. Take carries the controls'
 * values back, and every close passes through done, where MayClose lets the model refuse an OK and
 * keep the dialog open. Nothing reaches the caller's model unless the dialog ends in OK.
 * InstallQtCombineDialogs makes these dialogs available through Prompts.
 */
#include "raster/ui/CombineDlgs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QApplication>
#include <QVBoxLayout>

#include "platform/UiServices.h"

namespace {

// Blanks at either end are dropped, so a field holding only spaces reaches the model as an empty
// path. The result is UTF-8, the form QString::fromStdString expects when the path is shown again.
std::string S(const QLineEdit *edit)
{
    return edit->text().trimmed().toStdString();
}

// OK and Cancel with the dialog's own label on OK.
QDialogButtonBox *Buttons(QDialog *dialog, const char *okText)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(okText));
    // Accept and reject both end in the dialog's virtual done(), so an OK pressed here can still
    // be refused there.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// A path edit with its browse button in a row of the grid.
QPushButton *PathRow(QGridLayout *grid, int row, const char *label, QLineEdit *edit, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(label), parent);
    grid->addWidget(button, row, 0);
    grid->addWidget(edit, row, 1);
    edit->setMinimumWidth(320);
    return button;
}

// OK closes the dialog only when the model, given the controls' values,
// accepts them.
template <class Dialog> bool MayClose(Dialog &dialog, int result)
{
    // Cancel, Escape and the window's close button arrive as Rejected and pass unchecked, so wrong
    // input can never trap the user in the dialog.
    if (result != QDialog::Accepted)
        return true;
    // OnOK judges the model's fields, so Take has to come first; otherwise the values from before
    // the user's edits would be judged.
    dialog.Take();
    return dialog.m_model.OnOK();
}

// The callers take an empty result as no choice and leave their field as it was.
std::string BrowseImage(const std::string &initial)
{
    return Ui().ChooseOpenFile("Open", kImageFileFilter, initial);
}

} // namespace

// --- Remove Background ---

CBackgroundDlg::CBackgroundDlg(QWidget *parent) : QDialog(parent), m_thickness(new QSpinBox(this))
{
    setWindowTitle(QStringLiteral("Remove Background"));
    setObjectName(QStringLiteral("dialog187"));
    // Wider than the accepted range, so that OK can say what is allowed.
    m_thickness->setRange(0, 100000);
    auto *group = new QGroupBox(QStringLiteral("Thickness of Foreground Features"), this);
    auto *row = new QHBoxLayout(group);
    row->addWidget(m_thickness);
    row->addWidget(new QLabel(QStringLiteral("(In Pixels)"), group));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(Buttons(this, "Start"));
}

void CBackgroundDlg::Take()
{
    m_model.thickness = m_thickness->value();
}

bool CBackgroundDlg::DoModal()
{
    // The spin box limits what it is given to its range: a model thickness of -3 would show as 0,
    // and OK would then take 0.
    m_thickness->setValue(m_model.thickness);
    return exec() == QDialog::Accepted;
}

// Overridden here rather than in accept() because every way of closing the dialog comes through
// done(). When the base version is not called, the dialog stays open with its values.
void CBackgroundDlg::done(int result)
{
    if (MayClose(*this, result))
        QDialog::done(result);
}

// --- Colorize ---

CColorizeDlg::CColorizeDlg(QWidget *parent)
    : QDialog(parent), m_rgb(new QLineEdit(this)), m_red(new QLineEdit(this)), m_green(new QLineEdit(this)),
      m_blue(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Colorize Image Dialog"));
    setObjectName(QStringLiteral("dialog185"));
    auto *single = new QGroupBox(QStringLiteral("Color Source Image in a Single RGB File"), this);
    auto *singleGrid = new QGridLayout(single);
    m_rgbButton = PathRow(singleGrid, 0, "RGB", m_rgb, single);
    auto *separate = new QGroupBox(QStringLiteral("Color Source Image in Separate Files"), this);
    auto *grid = new QGridLayout(separate);
    m_redButton = PathRow(grid, 0, "Red", m_red, separate);
    m_greenButton = PathRow(grid, 1, "Green", m_green, separate);
    m_blueButton = PathRow(grid, 2, "Blue", m_blue, separate);
    connect(m_rgbButton, &QPushButton::clicked, this, [this] { Browse(m_rgb); });
    connect(m_redButton, &QPushButton::clicked, this, [this] { Browse(m_red); });
    connect(m_greenButton, &QPushButton::clicked, this, [this] { Browse(m_green); });
    connect(m_blueButton, &QPushButton::clicked, this, [this] { Browse(m_blue); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(single);
    layout->addWidget(new QLabel(QStringLiteral("OR"), this), 0, Qt::AlignHCenter);
    layout->addWidget(separate);
    layout->addWidget(Buttons(this, "Start"));
}

void CColorizeDlg::Take()
{
    m_model.rgbPath = S(m_rgb);
    m_model.redPath = S(m_red);
    m_model.greenPath = S(m_green);
    m_model.bluePath = S(m_blue);
}

// The model decides from its paths which browse buttons are usable, so the buttons are set after
// the model holds the current paths. This runs at opening and after a successful browse.
void CColorizeDlg::Show()
{
    m_rgb->setText(QString::fromStdString(m_model.rgbPath));
    m_red->setText(QString::fromStdString(m_model.redPath));
    m_green->setText(QString::fromStdString(m_model.greenPath));
    m_blue->setText(QString::fromStdString(m_model.bluePath));
    const CColorizeDlgModel::Buttons b = m_model.UpdateButtons();
    m_rgbButton->setEnabled(b.rgb);
    m_redButton->setEnabled(b.red);
    m_greenButton->setEnabled(b.green);
    m_blueButton->setEnabled(b.blue);
}

void CColorizeDlg::Browse(QLineEdit *edit)
{
    Take();
    const std::string path = BrowseImage(S(edit));
    if (path.empty())
        return;
    edit->setText(QString::fromStdString(path));
    // Show rewrites all four fields from the model, so the chosen path must be taken into the
    // model first or it would vanish from its field at once.
    Take();
    Show();
}

bool CColorizeDlg::DoModal()
{
    Show();
    return exec() == QDialog::Accepted;
}

void CColorizeDlg::done(int result)
{
    if (MayClose(*this, result))
        QDialog::done(result);
}

// --- Color Fusion ---

CFusionDlg::CFusionDlg(QWidget *parent)
    : QDialog(parent), m_red(new QLineEdit(this)), m_green(new QLineEdit(this)), m_blue(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Color Fusion Dialog"));
    setObjectName(QStringLiteral("dialog186"));
    auto *layout = new QVBoxLayout(this);
    const char *titles[3] = {"Red Band Image", "Green Band Image", "Blue Band Image"};
    QLineEdit *edits[3] = {m_red, m_green, m_blue};
    for (int i = 0; i < 3; i++) {
        auto *group = new QGroupBox(QString::fromUtf8(titles[i]), this);
        auto *row = new QHBoxLayout(group);
        auto *browse = new QPushButton(QStringLiteral("Browse"), group);
        edits[i]->setMinimumWidth(320);
        row->addWidget(edits[i]);
        row->addWidget(browse);
        // The lambda outlives the constructor, so it copies this pointer; a reference to edits or
        // i would dangle by the time of a click.
        QLineEdit *edit = edits[i];
        connect(browse, &QPushButton::clicked, this, [edit] {
            const std::string path = BrowseImage(S(edit));
            if (!path.empty())
                edit->setText(QString::fromStdString(path));
        });
        layout->addWidget(group);
    }
    layout->addWidget(Buttons(this, "OK"));
}

void CFusionDlg::Take()
{
    m_model.redPath = S(m_red);
    m_model.greenPath = S(m_green);
    m_model.bluePath = S(m_blue);
}

bool CFusionDlg::DoModal()
{
    m_red->setText(QString::fromStdString(m_model.redPath));
    m_green->setText(QString::fromStdString(m_model.greenPath));
    m_blue->setText(QString::fromStdString(m_model.bluePath));
    return exec() == QDialog::Accepted;
}

void CFusionDlg::done(int result)
{
    if (MayClose(*this, result))
        QDialog::done(result);
}

// --- Image Mosaic ---

CMosaicDlg::CMosaicDlg(QWidget *parent)
    : QDialog(parent), m_columns(new QSpinBox(this)), m_rows(new QSpinBox(this)),
      m_geo(new QCheckBox(QStringLiteral("Images are geo-referenced"), this)),
      m_overlap(new QCheckBox(QStringLiteral("Has Overlap"), this)), m_left(new QDoubleSpinBox(this)),
      m_top(new QDoubleSpinBox(this)), m_count(new QLabel(this)), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Image Mosaic Dialog"));
    setObjectName(QStringLiteral("dialog183"));
    // The spin arrows are the scroll bars' line steps, which never go below
    // 1; a larger value than allowed is refused by OK with the range's
    // message.
    for (QSpinBox *box : {m_columns, m_rows})
        box->setRange(1, 100000);
    for (QDoubleSpinBox *box : {m_left, m_top}) {
        // Three decimals also limit what comes back: a model value of 12.3456 is shown as 12.346,
        // and the next Take stores 12.346.
        box->setDecimals(3);
        box->setRange(0.0, 1000.0);
    }
    auto *matrix = new QGroupBox(QStringLiteral("Mosaic Matrix Layout"), this);
    auto *form = new QFormLayout(matrix);
    form->addRow(QStringLiteral("Number of Images in a Row:"), m_columns);
    form->addRow(QStringLiteral("Number of Rows:"), m_rows);
    auto *overlap = new QGroupBox(QStringLiteral("Image Overlap"), this);
    auto *overlapForm = new QFormLayout(overlap);
    overlapForm->addRow(m_overlap);
    overlapForm->addRow(QStringLiteral("Left (%):"), m_left);
    overlapForm->addRow(QStringLiteral("Top (%):"), m_top);

    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setMinimumWidth(420);
    auto *add = new QPushButton(QStringLiteral("Add Images"), this);
    auto *remove = new QPushButton(QStringLiteral("Remove"), this);
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    connect(add, &QPushButton::clicked, this, [this] {
        // Show resets every control from the model. Without this Take, a column count typed just
        // before pressing the button would jump back to its old value.
        Take();
        m_model.AddImages(Ui().ChooseOpenFiles("Add Images", kImageFileFilter));
        Show();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        Take();
        // The row is -1 when no line is current, and the model is left to answer for that. The
        // list is rebuilt only when Remove reports success, which keeps the current line
        // otherwise.
        if (m_model.Remove(m_list->currentRow()))
            Show();
    });
    connect(help, &QPushButton::clicked, this,
            [] { Ui().Message(CMosaicDlgModel::HelpText(), MsgIcon::Information); });

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Number of Images Added:"), this));
    countRow->addWidget(m_count);
    countRow->addStretch();
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addWidget(help);
    listButtons->addStretch();

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(matrix);
    left->addWidget(m_geo);
    left->addWidget(overlap);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(countRow);
    right->addWidget(m_list);
    right->addLayout(listButtons);
    top->addLayout(left);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Buttons(this, "Create"));
}

// The file list is not read back: the model owns it, Add Images and Remove change it there, and
// the list widget only mirrors it.
void CMosaicDlg::Take()
{
    m_model.columns = m_columns->value();
    m_model.rows = m_rows->value();
    m_model.georeferenced = m_geo->isChecked();
    m_model.overlap = m_overlap->isChecked();
    m_model.leftOverlap = m_left->value();
    m_model.topOverlap = m_top->value();
}

// The list is emptied and refilled in the model's order, so a line's row number is the file's
// index that Remove receives. The spin boxes hold values to their ranges: columns of 0 would show
// as 1.
void CMosaicDlg::Show()
{
    m_columns->setValue(m_model.columns);
    m_rows->setValue(m_model.rows);
    m_geo->setChecked(m_model.georeferenced);
    m_overlap->setChecked(m_model.overlap);
    m_left->setValue(m_model.leftOverlap);
    m_top->setValue(m_model.topOverlap);
    m_list->clear();
    for (const std::string &f : m_model.files)
        m_list->addItem(QString::fromStdString(f));
    m_count->setText(QString::fromStdString(m_model.CountText()).trimmed());
}

bool CMosaicDlg::DoModal()
{
    Show();
    return exec() == QDialog::Accepted;
}

void CMosaicDlg::done(int result)
{
    if (MayClose(*this, result))
        QDialog::done(result);
}

namespace {

// Adapts the dialogs to the interface the commands call, with one Run for all four since each
// dialog has an m_model and a DoModal.
class QtCombineDialogs : public CCombineDialogs {
public:
    bool RunBackground(CBackgroundDlgModel &model) override { return Run<CBackgroundDlg>(model); }
    bool RunColorize(CColorizeDlgModel &model) override { return Run<CColorizeDlg>(model); }
    bool RunFusion(CFusionDlgModel &model) override { return Run<CFusionDlg>(model); }
    bool RunMosaic(CMosaicDlgModel &model) override { return Run<CMosaicDlg>(model); }

private:
    template <class Dialog, class Model> static bool Run(Model &model)
    {
        // The dialog lives on the stack and is gone on return, so its results must be copied out
        // before that. With no active window the parent is null and the dialog stands alone.
        Dialog dialog(QApplication::activeWindow());
        dialog.m_model = model;
        if (!dialog.DoModal())
            return false;
        model = dialog.m_model;
        return true;
    }
};

} // namespace

void InstallQtCombineDialogs()
{
    // Static because Prompts is handed a pointer that must stay valid after this function returns.
    // A second call changes nothing, since Get then finds the dialogs already set.
    static QtCombineDialogs dialogs;
    if (!Prompts<CCombineDialogs>::Get())
        Prompts<CCombineDialogs>::Set(&dialogs);
}
