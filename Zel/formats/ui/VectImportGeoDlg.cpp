/*
 * Runs a modal dialog that edits two paths and a transform choice in a model held by reference. A
 * path picked with Browse goes into the model and its edit box at once, while typed text and the
 * radio choice are copied over on OK. The model then judges the result: a message from it keeps
 * the dialog open, and null lets it close. The importer reaches the dialog through a prompt slot
 * that the install function fills.
 */
#include "formats/ui/VectImportGeoDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "formats/FormatRegistry.h"
#include "formats/ui/ExportDlgs.h"
#include "platform/UiServices.h"

namespace {

// A path box with its Browse button in a titled group.
QGroupBox *PathGroup(QWidget *owner, const char *title, QLineEdit *edit, QPushButton *browse)
{
    auto *box = new QGroupBox(QString::fromLatin1(title), owner);
    auto *row = new QHBoxLayout(box);
    // The edit and button were made as children of the dialog; adding them to this layout moves
    // them under the group box, which then owns them.
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return box;
}

} // namespace

CVectImportGeoDlg::CVectImportGeoDlg(CVectImportGeo &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_controlPoints(new QLineEdit(this)), m_vector(new QLineEdit(this)),
      m_browseControlPoints(new QPushButton(QStringLiteral("Browse"), this)),
      m_browseVector(new QPushButton(QStringLiteral("Browse"), this)), m_transforms(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral("Import Geo-Coded Vector File"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        PathGroup(this, "Control Point or TFW File To Be Applied", m_controlPoints, m_browseControlPoints));

    auto *transforms = new QWidget(this);
    auto *radios = new QHBoxLayout(transforms);
    radios->setContentsMargins(0, 0, 0, 0);
    auto *bilinear = new QRadioButton(QStringLiteral("Bi-Linear"), transforms);
    auto *triangulate = new QRadioButton(QStringLiteral("Triangulate"), transforms);
    // TransformButton finds the buttons by these ids. Without them Qt would number the buttons
    // from -2 downwards, and a lookup of 0 or 1 would find nothing.
    m_transforms->addButton(bilinear, 0);
    m_transforms->addButton(triangulate, 1);
    radios->addWidget(bilinear);
    radios->addWidget(triangulate);
    radios->addStretch(1);
    layout->addWidget(transforms);

    layout->addWidget(PathGroup(this, "Vector File Name", m_vector, m_browseVector));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_controlPoints->setText(QString::fromStdString(m_model.m_controlPointPath));
    m_vector->setText(QString::fromStdString(m_model.m_vectorPath));
    SetRadioValue(m_transforms, m_model.m_transform);

    connect(m_browseControlPoints, &QPushButton::clicked, this, [this]() {
        const std::string path = Ui().ChooseOpenFile(
            "Open", FilterTextBothCases(CVectImportGeo::ControlPointFilter()), m_model.ControlPointBrowseStart());
        // An empty answer means no file was chosen, and both the model and the edit box keep the
        // path they had.
        if (path.empty())
            return;
        // Written now and not left for OK, so the model already has it when it is next asked where
        // browsing starts.
        m_model.m_controlPointPath = path;
        m_controlPoints->setText(QString::fromStdString(path));
    });
    connect(m_browseVector, &QPushButton::clicked, this, [this]() {
        const std::string path = Ui().ChooseOpenFile("Open", CVectImportGeo::VectorFilter(),
                                                     m_model.VectorBrowseStart());
        if (path.empty())
            return;
        m_model.m_vectorPath = path;
        m_vector->setText(QString::fromStdString(path));
    });
}

// Returns null for an id other than 0 or 1: the group has no such button, and qobject_cast passes
// the null on.
QRadioButton *CVectImportGeoDlg::TransformButton(int transform) const
{
    return qobject_cast<QRadioButton *>(m_transforms->button(transform));
}

void CVectImportGeoDlg::accept()
{
    // The fields must be in the model before OnOK, which takes no arguments and can judge only
    // what the model holds. They stay there even if it refuses.
    m_model.m_vectorPath = m_vector->text().toStdString();
    m_model.m_controlPointPath = m_controlPoints->text().toStdString();
    // A negative value stands for no button chosen, and the model then keeps the transform it had.
    const int transform = RadioValue(m_transforms);
    if (transform >= 0)
        m_model.m_transform = transform;
    // Null means the model is content. Otherwise the text is shown and the return skips
    // QDialog::accept, so the user can correct the entry and press OK again.
    if (const char *message = m_model.OnOK()) {
        Ui().Message(message, MsgIcon::None);
        return;
    }
    QDialog::accept();
}

namespace {

class QtVectImportGeoPrompt : public CVectImportGeoPrompt {
public:
    bool Run(CVectImportGeo &model) override
    {
        // A modal window already up is preferred as parent, so that this dialog opens over it.
        QWidget *parent = QApplication::activeModalWidget();
        CVectImportGeoDlg dialog(model, parent ? parent : QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallVectImportGeoDialog()
{
    // Static because the prompt slot is given its address, which must hold after this function
    // returns. A prompt already installed is kept.
    static QtVectImportGeoPrompt prompt;
    if (!Prompts<CVectImportGeoPrompt>::Get())
        Prompts<CVectImportGeoPrompt>::Set(&prompt);
}
