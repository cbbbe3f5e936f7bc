// The one-line input dialog "Input": a prompt, an edit box, OK and Cancel.
// The caller sets the prompt and perhaps a proposed text, shows it and
// reads the text after OK.
#ifndef ZEL_APP_UI_INPUTDLG_H
#define ZEL_APP_UI_INPUTDLG_H

#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;

class CInputDlg : public QDialog {
    Q_OBJECT

public:
    enum { IDOK = 1, IDCANCEL = 2 };

    explicit CInputDlg(QWidget *parent = nullptr);

    std::string m_prompt;
    std::string m_text;

    // Shows the dialog modally: IDOK (the text is taken from the edit box)
    // or IDCANCEL (the text stays as it was).
    int DoModal();
    // Data exchange: toDialog puts the members into the controls, otherwise
    // the controls' contents go into the members.
    void UpdateData(bool toDialog);

    QLineEdit *Edit() const { return m_edit; }

private:
    QLabel *m_label;
    QLineEdit *m_edit;
};

#endif
