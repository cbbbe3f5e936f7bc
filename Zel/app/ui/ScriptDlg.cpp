/*
 * Shows a CScriptDlgModel in widgets and passes each action to it; the script itself lives in the
 * model, and the lists are only a picture of it. Signals keep the model's command and selected row
 * in step as the person types or clicks. The buttons that change the script copy the controls into
 * the model, let it act, and rebuild the script list from it. Closing the dialog ends in the
 * model's Ok or Cancel. The installer at the end makes the dialog reachable through the prompt
 * interface, so the calling code needs no widget.
 */
#include "app/ui/ScriptDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ScriptDlgModel.h"
#include "view/window/ScriptCommands.h"
#include "view/window/View.h"

// The model is held by reference and must outlive the dialog.
CScriptDlg::CScriptDlg(CScriptDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle("Zel Script Edit Dialog");

    m_functions = new QListWidget(this);
    // The row number doubles as the function index that SelectFunction receives, so this list must
    // keep the model's order and must not be sorted.
    for (int i = 0; i < CScriptDlgModel::FunctionCount(); i++)
        m_functions->addItem(QString::fromLocal8Bit(CScriptDlgModel::Function(i).row));
    m_script = new QListWidget(this);
    m_command = new QLineEdit(this);
    m_syntax = new QLabel(this);
    m_syntax->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *add = new QPushButton("Add", this);
    auto *insert = new QPushButton("Insert ", this);
    auto *remove = new QPushButton("Remove", this);
    auto *open = new QPushButton("Open", this);
    auto *saveAs = new QPushButton("Save As", this);
    m_run = new QPushButton("Run on Image", this);
    // Asked once, when the dialog is built; the button does not follow later changes.
    m_run->setEnabled(m_model.CanRunOnImage());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel("Functions:", this), 0, 0);
    lists->addWidget(new QLabel("Function Script:", this), 0, 2);
    lists->addWidget(m_functions, 1, 0);
    lists->addWidget(new QLabel(">>", this), 1, 1);
    lists->addWidget(m_script, 1, 2);
    // The middle column with the arrows gets no stretch; of the spare width the script list takes
    // two parts and the function list one.
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 2);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {add, insert, remove, open, saveAs, m_run})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(buttons);
    buttons->setOrientation(Qt::Vertical);

    auto *edit = new QGridLayout;
    edit->addWidget(new QLabel("Edit Command:", this), 0, 0);
    edit->addWidget(m_command, 0, 1);
    edit->addWidget(new QLabel("Syntax:", this), 1, 0);
    edit->addWidget(m_syntax, 1, 1);

    auto *left = new QVBoxLayout;
    left->addLayout(lists);
    left->addLayout(edit);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(side);
    resize(760, 420);

    // The model works out the command and syntax for the chosen function, and the controls then
    // show them. setText does not emit textEdited, so filling the edit box does not write back to
    // the model.
    connect(m_functions, &QListWidget::currentRowChanged, this, [this](int row) {
        m_model.SelectFunction(row);
        m_command->setText(QString::fromLocal8Bit(m_model.m_command.c_str()));
        m_syntax->setText(QString::fromLocal8Bit(m_model.m_syntax.c_str()));
    });
    connect(m_script, &QListWidget::currentRowChanged, this, [this](int row) { m_model.m_scriptSel = row; });
    connect(m_command, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model.m_command = text.toLocal8Bit().toStdString(); });
    // Add, Insert and Remove share one order: the controls go into the model first, as it acts on
    // its own command and selection, and the list is redrawn last.
    connect(add, &QPushButton::clicked, this, [this]() {
        TakeEdits();
        m_model.Add();
        ShowScript();
    });
    connect(insert, &QPushButton::clicked, this, [this]() {
        TakeEdits();
        m_model.Insert();
        ShowScript();
    });
    connect(remove, &QPushButton::clicked, this, [this]() {
        TakeEdits();
        m_model.Remove();
        ShowScript();
    });
    connect(open, &QPushButton::clicked, this, [this]() {
        if (m_model.Open())
            ShowScript();
    });
    connect(saveAs, &QPushButton::clicked, this, [this]() { m_model.SaveAs(); });
    connect(m_run, &QPushButton::clicked, this, [this]() { m_model.RunOnImage(); });
    // accept and reject are virtual, so these connections reach the overrides below and the model
    // hears of the choice.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The first fill comes after the connections, but ShowScript blocks the list's signals and
    // sets the model's row itself.
    ShowScript();
    m_command->setFocus();
}

void CScriptDlg::TakeEdits()
{
    m_model.m_command = m_command->text().toLocal8Bit().toStdString();
    m_model.m_scriptSel = m_script->currentRow();
}

void CScriptDlg::ShowScript()
{
    // Read before clearing, because the row has to be put back after the list is rebuilt.
    const int selected = m_model.m_scriptSel;
    // Clearing and refilling change the current row; unblocked, the handler would write those
    // passing values into the model.
    QSignalBlocker block(m_script);
    m_script->clear();
    for (const std::string &line : m_model.m_script)
        m_script->addItem(QString::fromLocal8Bit(line.c_str()));
    // A row past the end is not restored: with 3 lines, 2 is selected again but 3 is not. The
    // model then takes the row the list really has, -1 for none.
    if (selected >= 0 && selected < m_script->count())
        m_script->setCurrentRow(selected);
    m_model.m_scriptSel = m_script->currentRow();
}

void CScriptDlg::accept()
{
    // The model is told before the dialog closes, so it has finished by the time exec returns.
    m_model.Ok();
    QDialog::accept();
}

// Esc and the window's close button arrive here too, not just Cancel.
void CScriptDlg::reject()
{
    m_model.Cancel();
    QDialog::reject();
}

namespace {

class QtScriptDialogs : public CScriptDialogs {
public:
    void RunScriptDlg(CZelView &view, CScriptDlgModel &model) override
    {
        // The dialog lives only for this modal call; what it decided stays in the model, so the
        // result of exec is not needed.
        CScriptDlg dialog(model, view.window());
        dialog.exec();
    }
};

} // namespace

void InstallScriptDialogs()
{
    // Static, because its address is kept after this function returns. Dialogs installed earlier
    // are left in place.
    static QtScriptDialogs dialogs;
    if (!Prompts<CScriptDialogs>::Get())
        Prompts<CScriptDialogs>::Set(&dialogs);
}
