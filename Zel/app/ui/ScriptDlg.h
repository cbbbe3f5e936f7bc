// "Zel Script Edit Dialog": the function list, the script list, the
// command edit box and the syntax text over a CScriptDlgModel.
#ifndef ZEL_APP_UI_SCRIPTDLG_H
#define ZEL_APP_UI_SCRIPTDLG_H

#include <QDialog>

class CScriptDlgModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CScriptDlg : public QDialog {
    Q_OBJECT
public:
    CScriptDlg(CScriptDlgModel &model, QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

    // For tests: the controls.
    QListWidget *FunctionList() const { return m_functions; }
    QListWidget *ScriptList() const { return m_script; }
    QLineEdit *CommandEdit() const { return m_command; }
    QLabel *SyntaxText() const { return m_syntax; }
    QPushButton *RunButton() const { return m_run; }

private:
    void ShowScript();
    void TakeEdits();

    CScriptDlgModel &m_model;
    QListWidget *m_functions;
    QListWidget *m_script;
    QLineEdit *m_command;
    QLabel *m_syntax;
    QPushButton *m_run;
};

// Installs the dialog for Vector > Batch Scripts (view/ScriptCommands.h).
void InstallScriptDialogs();

#endif
