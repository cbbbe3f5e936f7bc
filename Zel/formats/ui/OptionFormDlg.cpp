/*
 * Builds a dialog at run time from a list of fields, making for each a control and a closure that
 * copies the control's value back through the field's pointer. OK runs the closures in field
 * order, while Cancel runs none and leaves the caller's values as they were. The form is read only
 * in the constructor, but the values its fields point to must outlive the dialog.
 */
#include "formats/ui/OptionFormDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

COptionFormDlg::COptionFormDlg(CExportOptionForm &form, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QString::fromStdString(form.title));
    auto *layout = new QVBoxLayout(this);
    auto *rows = new QFormLayout;
    layout->addLayout(rows);
    for (CExportOptionField &f : form.fields) {
        const QString label = QString::fromStdString(f.label);
        switch (f.kind) {
        case CExportOptionField::Kind::Check: {
            auto *box = new QCheckBox(label, this);
            // A null pointer is allowed for a field of each kind: the control is shown with its
            // default and its closure stores nothing.
            box->setChecked(f.check && *f.check);
            rows->addRow(box);
            m_store.push_back([box, value = f.check]() {
                if (value)
                    *value = box->isChecked() ? TRUE : FALSE;
            });
            break;
        }
        case CExportOptionField::Kind::Choice: {
            auto *combo = new QComboBox(this);
            for (const std::string &c : f.choices)
                combo->addItem(QString::fromStdString(c));
            // An index outside the list leaves the combo on its first entry, which OK then stores:
            // with 3 choices, a 5 comes back as 0. An empty list has current index -1, and the
            // value is left alone.
            if (f.choice && *f.choice >= 0 && *f.choice < combo->count())
                combo->setCurrentIndex(*f.choice);
            rows->addRow(label, combo);
            m_store.push_back([combo, value = f.choice]() {
                if (value && combo->currentIndex() >= 0)
                    *value = combo->currentIndex();
            });
            break;
        }
        case CExportOptionField::Kind::Number: {
            auto *spin = new QDoubleSpinBox(this);
            // Decimals, then range, then value, since the spin box rounds and cuts to the settings
            // in force. Under Qt's defaults (2 decimals, 0 to 99.99) a value of 250 would become
            // 99.99.
            spin->setDecimals(f.decimals);
            spin->setRange(f.low, f.high);
            if (f.number)
                spin->setValue(*f.number);
            rows->addRow(label, spin);
            // What comes back is the rounded number: with 2 decimals, 0.12345 is stored as 0.12
            // even if the user never touched it.
            m_store.push_back([spin, value = f.number]() {
                if (value)
                    *value = spin->value();
            });
            break;
        }
        case CExportOptionField::Kind::Text: {
            auto *edit = new QLineEdit(this);
            if (f.text)
                edit->setText(QString::fromStdString(*f.text));
            rows->addRow(label, edit);
            m_store.push_back([edit, value = f.text]() {
                if (value)
                    *value = edit->text().toStdString();
            });
            break;
        }
        }
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void COptionFormDlg::accept()
{
    // The controls check their own limits, so nothing is refused here; the values are all stored
    // before exec() returns to the caller.
    for (const std::function<void()> &store : m_store)
        store();
    QDialog::accept();
}
