/*
 * Turns a dialog model into a modal Qt dialog. The constructor makes one control for each field,
 * in the model's order, so an index means the same thing in the field list, in m_controls and in
 * the result of Texts. Values flow out through ShowModel, and back through Texts when Apply or OK
 * is pressed; the model then accepts them or names a refused field, which gets the focus. Edits in
 * between reach the model through FieldChanged, except while m_loading is set. QtLineDialogs runs
 * the dialog for the view's commands once InstallLineDialogs has registered it.
 */
#include "vector/ui/LineParamDlgs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"
#include "vector/LineParamDlgModels.h"
#include "view/LineDialogs.h"
#include "view/window/View.h"

CLineParamDlg::CLineParamDlg(CLineDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QString::fromStdString(model.Caption()));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    top->addLayout(form);
    // A field with a group title opens a new box, and later fields without a title stay in that
    // box. With the titles "", "A", "", "B", field 0 lands in the plain form, 1 and 2 in box A,
    // and 3 in box B.
    QFormLayout *current = form;

    const std::vector<DlgField> &fields = model.Fields();
    m_controls.resize(fields.size());
    for (size_t i = 0; i < fields.size(); i++) {
        const DlgField &f = fields[i];
        const int index = static_cast<int>(i);
        if (!f.group.empty()) {
            auto *box = new QGroupBox(QString::fromStdString(f.group));
            current = new QFormLayout(box);
            top->addWidget(box);
        }
        Control &c = m_controls[i];
        const QString label = QString::fromStdString(f.label);
        switch (f.kind) {
        case DlgFieldKind::Check:
            c.check = new QCheckBox(label);
            c.check->setEnabled(f.enabled);
            // The index is captured by value because the loop's locals are gone when the signal
            // fires. toggled is also emitted by setChecked, so without the m_loading test
            // ShowModel would report its own changes as edits.
            connect(c.check, &QCheckBox::toggled, this, [this, index]() {
                if (!m_loading)
                    m_model.FieldChanged(index);
            });
            current->addRow(c.check);
            break;
        case DlgFieldKind::Radio: {
            // A button group is no widget and no layout takes ownership of it, so the dialog is
            // made its parent.
            c.radios = new QButtonGroup(this);
            auto *column = new QVBoxLayout;
            for (size_t k = 0; k < f.choices.size(); k++) {
                auto *button = new QRadioButton(QString::fromStdString(f.choices[k]));
                // The id is the position of the choice, which lets ShowModel and Texts exchange it
                // with the model as a plain number.
                c.radios->addButton(button, static_cast<int>(k));
                column->addWidget(button);
            }
            connect(c.radios, &QButtonGroup::idClicked, this, [this, index]() {
                if (!m_loading)
                    m_model.FieldChanged(index);
            });
            current->addRow(column);
            break;
        }
        case DlgFieldKind::Static:
            c.label = new QLabel;
            current->addRow(label, c.label);
            break;
        default:
            c.edit = new QLineEdit;
            c.edit->setEnabled(f.enabled);
            connect(c.edit, &QLineEdit::textEdited, this, [this, index]() {
                if (!m_loading)
                    m_model.FieldChanged(index);
            });
            if (label.isEmpty())
                current->addRow(c.edit);
            else
                current->addRow(label, c.edit);
            break;
        }
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The OK button is wired to OnOk and not to accept, since the model may refuse the texts and
    // the dialog must then stay open.
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &CLineParamDlg::OnOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLineParamDlg::reject);
    if (model.HasApply()) {
        m_apply = buttons->addButton("Apply", QDialogButtonBox::ApplyRole);
        connect(m_apply, &QPushButton::clicked, this, &CLineParamDlg::OnApply);
    }
    if (model.HasHelp()) {
        m_help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
        connect(m_help, &QPushButton::clicked, this, [this]() { m_model.PressHelp(); });
    }
    top->addWidget(buttons);
    // This must come after the buttons are made, because ShowModel also sets the enabled state of
    // Apply.
    ShowModel();

    const int focus = model.FocusField();
    if (focus >= 0 && m_controls[static_cast<size_t>(focus)].edit)
        m_controls[static_cast<size_t>(focus)].edit->setFocus();
}

void CLineParamDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placement happens on the first show only; a dialog hidden and shown again stays where the
    // user left it.
    if (m_placed || !m_model.CornerPlacement())
        return;
    m_placed = true;
    // The final size is needed before the dialog is fitted to a monitor.
    adjustSize();
    RECT corner;
    if (!IsRectEmpty(GetDialogRect(&corner, this)))
        move(corner.left, corner.top);
    KeepDialogOnMonitor(this);
}

void CLineParamDlg::ShowModel()
{
    // Held for the whole loop: a handler that ran halfway would call the model while later
    // controls still show old values.
    m_loading = true;
    for (size_t i = 0; i < m_controls.size(); i++) {
        const Control &c = m_controls[i];
        const QString text = QString::fromStdString(m_model.FieldText(i));
        if (c.edit)
            c.edit->setText(text);
        else if (c.check)
            c.check->setChecked(text == "1");
        else if (c.label)
            c.label->setText(text);
        else if (c.radios) {
            // toInt gives 0 for text that is not a number, which selects the first choice. "2"
            // selects the third button, and "-1" matches no button and clears the group.
            QAbstractButton *chosen = c.radios->button(text.toInt());
            if (chosen)
                chosen->setChecked(true);
            else if (QAbstractButton *checked = c.radios->checkedButton()) {
                // No choice: the group shows none.
                c.radios->setExclusive(false);
                // An exclusive group does not let its checked button be unchecked, so exclusivity
                // is lifted just for this call.
                checked->setChecked(false);
                c.radios->setExclusive(true);
            }
        }
    }
    if (m_apply)
        m_apply->setEnabled(m_model.ApplyEnabled());
    m_loading = false;
}

// Adds exactly one string per control, even for one without a widget, so that positions keep
// matching the fields. A ticked box gives "1", the third radio button "2", and a group with
// nothing chosen "-1", the same forms ShowModel takes.
std::vector<std::string> CLineParamDlg::Texts() const
{
    std::vector<std::string> texts;
    for (const Control &c : m_controls) {
        if (c.edit)
            texts.push_back(c.edit->text().toStdString());
        else if (c.check)
            texts.push_back(c.check->isChecked() ? "1" : "0");
        else if (c.radios)
            texts.push_back(std::to_string(c.radios->checkedId()));
        else if (c.label)
            texts.push_back(c.label->text().toStdString());
        else
            texts.emplace_back();
    }
    return texts;
}

// Null also when the field exists but is of another kind, because only the pointer for its own
// kind is set. Check and Radios work the same way.
QLineEdit *CLineParamDlg::Edit(int control) const
{
    const int i = m_model.IndexOfControl(control);
    return i < 0 ? nullptr : m_controls[static_cast<size_t>(i)].edit;
}

QCheckBox *CLineParamDlg::Check(int control) const
{
    const int i = m_model.IndexOfControl(control);
    return i < 0 ? nullptr : m_controls[static_cast<size_t>(i)].check;
}

QButtonGroup *CLineParamDlg::Radios(int control) const
{
    const int i = m_model.IndexOfControl(control);
    return i < 0 ? nullptr : m_controls[static_cast<size_t>(i)].radios;
}

void CLineParamDlg::FocusRefused()
{
    const int i = m_model.RefusedField();
    // Only a line edit can take the focus here; for a refused field of another kind nothing
    // happens.
    if (i >= 0 && m_controls[static_cast<size_t>(i)].edit) {
        m_controls[static_cast<size_t>(i)].edit->setFocus();
        m_controls[static_cast<size_t>(i)].edit->selectAll();
    }
}

void CLineParamDlg::OnApply()
{
    // The refused field is read straight after the press, as it tells how this press went. The
    // dialog stays open either way.
    m_model.PressApply(Texts());
    if (m_model.RefusedField() >= 0)
        FocusRefused();
    else
        ShowModel(); // the values as read (Min and Max in order)
}

void CLineParamDlg::OnOk()
{
    if (m_model.PressOk(Texts()))
        accept();
    else
        FocusRefused();
}

// Cancel, Escape and closing the window all end here, so the model hears of each before the dialog
// finishes.
void CLineParamDlg::reject()
{
    m_model.PressCancel();
    QDialog::reject();
}

namespace {

class QtLineDialogs : public CLineDialogs {
public:
    bool Run(CZelView &view, CLineDlgModel &model) override
    {
        CLineParamDlg dlg(model, &view);
        return dlg.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallLineDialogs()
{
    // Static because its address is handed out and must stay valid after this function returns.
    // Dialogs that are already installed are kept.
    static QtLineDialogs dialogs;
    if (!Prompts<CLineDialogs>::Get())
        Prompts<CLineDialogs>::Set(&dialogs);
}
