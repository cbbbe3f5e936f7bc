/*
 * Builds a small modal dialog and copies its two strings into the controls before it is shown and
 * back after OK. DoModal does both copies, so the strings must be set before it is called.
 */
#include "app/ui/InputDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "res/Resource.h"

CInputDlg::CInputDlg(QWidget *parent) : QDialog(parent), m_label(new QLabel(this)), m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Input"));
    setObjectName(QStringLiteral("dialog%1").arg(IDD_INPUT));
    m_label->setObjectName(QStringLiteral("control%1").arg(IDC_INPUT_PROMPT));
    m_edit->setObjectName(QStringLiteral("control%1").arg(IDC_INPUT_TEXT));
    m_label->setWordWrap(true);
    m_label->setBuddy(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

void CInputDlg::UpdateData(bool toDialog)
{
    if (toDialog) {
        m_label->setText(QString::fromStdString(m_prompt));
        m_edit->setText(QString::fromStdString(m_text));
        // With the proposed text selected, the first key typed replaces it.
        m_edit->selectAll();
    } else {
        m_prompt = m_label->text().toStdString();
        m_text = m_edit->text().toStdString();
    }
}

int CInputDlg::DoModal()
{
    UpdateData(true);
    // Escape and the window's close button reject the dialog too, so they also leave m_text
    // untouched.
    if (exec() != QDialog::Accepted)
        return IDCANCEL;
    UpdateData(false);
    return IDOK;
}
