/*
 * Shows three small modal dialogs for the feature tools, each editing a model owned by the caller.
 * A dialog fills its widgets from the model when built and writes the model only when OK is
 * pressed, so after Cancel the caller still has its old values. The prompt object builds each
 * dialog on the stack, runs it and reports whether it was accepted. It reaches the tools through
 * the Prompts registry, which the install function fills.
 */
#include "view/ui/FeatureToolDlgs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"
#include "platform/UiServices.h"

namespace {

// Wires only Cancel. Each dialog connects accepted itself, because it has to check or store its
// entries before it may close.
QDialogButtonBox *OkCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A modal dialog that is already open comes first, so that a new one stacks on top of it rather
// than behind it. The result is null when the application has no active window, which leaves the
// dialog without a parent.
QWidget *DialogParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The model reference handed to each dialog has to outlive it; running the dialog modally inside
// the call guarantees that.
class QtFeatureToolDialogs : public CFeatureToolDialogs {
public:
    bool RunCurrentIdDlg(CCurrentIdModel &model) override
    {
        CChainIDDialog dialog(model, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunTextDeleteDlg(CTextDeleteModel &model) override
    {
        CTextDeleteDlg dialog(model, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunOcrCharDlg(COcrCharModel &model) override
    {
        COCRChar dialog(model, DialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

CChainIDDialog::CChainIDDialog(CCurrentIdModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Current ID Value"));
    m_id = new QLineEdit(QString::fromStdString(CCurrentIdModel::Format(model.currentId)), this);
    auto *idLabel = new QLabel(QStringLiteral("Set Current ID As:"), this);
    idLabel->setBuddy(m_id);
    m_increment = new QCheckBox(QStringLiteral("Increase ID every time by:"), this);
    // The model's flag is a Windows-style BOOL, so any value other than FALSE ticks the box.
    m_increment->setChecked(model.autoIncrement != FALSE);
    m_step = new QLineEdit(QString::fromStdString(CCurrentIdModel::Format(model.step)), this);

    auto *idRow = new QHBoxLayout;
    idRow->addWidget(idLabel);
    idRow->addWidget(m_id, 1);
    auto *stepRow = new QHBoxLayout;
    stepRow->addWidget(m_increment);
    stepRow->addWidget(m_step, 1);
    auto *buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(idRow);
    layout->addLayout(stepRow);
    layout->addWidget(buttons);
    m_id->setFocus();
    // With the old ID selected, typing replaces it at once.
    m_id->selectAll();
}

// The model does the checking. When it refuses the texts, its message is shown and the dialog
// stays open with the entries as typed; accept() is reached only after the model has taken them.
void CChainIDDialog::OnOk()
{
    std::string message;
    if (!m_model.TakeEntries(m_id->text().toStdString(), m_increment->isChecked() ? TRUE : FALSE,
                             m_step->text().toStdString(), &message)) {
        Ui().Message(message, MsgIcon::Warning);
        return;
    }
    accept();
}

CTextDeleteDlg::CTextDeleteDlg(CTextDeleteModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Delete Lines In Text Blocks"));
    auto *question = new QLabel(QString::fromStdString(model.question), this);
    question->setWordWrap(true);
    // Both buttons share this dialog as parent, which makes Qt treat them as one exclusive group.
    // Any starting value other than kCrossing selects the first button, so one of them is always
    // checked.
    m_within = new QRadioButton(QStringLiteral("Lines Within Text Blocks"), this);
    m_crossing = new QRadioButton(QStringLiteral("Lines Intersect With Text Blocks"), this);
    (model.which == CTextDeleteModel::kCrossing ? m_crossing : m_within)->setChecked(true);
    auto *buttons = OkCancel(this);
    // The choice is stored before accept(), so it is in the model by the time exec() returns to
    // the caller.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_model.which = m_crossing->isChecked() ? CTextDeleteModel::kCrossing : CTextDeleteModel::kWithin;
        accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(m_within);
    layout->addWidget(m_crossing);
    layout->addWidget(buttons);
}

COCRChar::COCRChar(COcrCharModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("OCR Training Dialog"));
    m_character = new QLineEdit(QString::fromStdString(model.character), this);
    // The limit also cuts text that is already in the field: a starting string of "AB" is shown as
    // "A".
    m_character->setMaxLength(1);
    auto *label = new QLabel(QStringLiteral("Enter character for the selected training set:"), this);
    label->setBuddy(m_character);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_character);
    auto *buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Converted to Latin-1 rather than UTF-8, so an accented letter such as é is stored as one
        // byte instead of two. An empty field is accepted and stores an empty string.
        m_model.character = m_character->text().toLatin1().toStdString();
        accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    PlaceDialog(this);
    m_character->setFocus();
}

void InstallFeatureToolDialogs()
{
    // The registry receives a bare pointer, so the object is static and lasts until the program
    // ends. Dialogs registered earlier are kept, which makes a second call harmless.
    static QtFeatureToolDialogs dialogs;
    if (!Prompts<CFeatureToolDialogs>::Get())
        Prompts<CFeatureToolDialogs>::Set(&dialogs);
}
