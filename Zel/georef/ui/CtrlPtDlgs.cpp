/*
 * Shows control point models in two modal dialogs and offers them to the rest of the program
 * through the CControlPointDialogs interface. The statistics dialog is read-only: choosing a point
 * selects it in the model, and the edits are then refilled from there. The entry dialog hands its
 * texts to the model on OK and closes only if the model takes them. InstallControlPointDialogs
 * must run before code that asks Prompts for these dialogs can reach them.
 */
#include "georef/ui/CtrlPtDlgs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"

namespace {

// A group of two edits, "X:" and "Y:".
QGroupBox *PairGroup(const QString &title, QLineEdit *x, QLineEdit *y, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("X:"), x);
    form->addRow(QStringLiteral("Y:"), y);
    return group;
}

// Each dialog lives on the stack for one exec call, while the model belongs to the caller and
// carries the results back.
class QtControlPointDialogs : public CControlPointDialogs {
public:
    bool RunControlPointDlg(CCtrlPtDlgModel &model) override
    {
        CDialogCntrlPt dialog(model, ActiveDialogParent());
        // Cancel, or closing the window, gives false.
        return dialog.exec() == QDialog::Accepted;
    }
    void RunStatisticsDlg(CCtrlPtStatModel &model) override
    {
        CCtrlPtStatDlg dialog(model, ActiveDialogParent());
        dialog.exec();
    }
};

} // namespace

CCtrlPtStatDlg::CCtrlPtStatDlg(CCtrlPtStatModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Control Point Statistics"));
    // The loop variable is a reference to the pointer, so the assignment fills m_fields itself.
    // The edits must exist before PairGroup places them.
    for (QLineEdit *&e : m_fields) {
        e = new QLineEdit(this);
        e->setReadOnly(true);
    }
    m_points = new QComboBox(this);
    auto *select = new QHBoxLayout;
    select->addWidget(new QLabel(QStringLiteral("Select a control point:"), this));
    select->addWidget(m_points, 1);

    auto *groups = new QGridLayout;
    groups->addWidget(PairGroup(QStringLiteral("Pixel Coordinate (From)"), m_fields[CCtrlPtStatModel::kSourceX],
                                m_fields[CCtrlPtStatModel::kSourceY], this),
                      0, 0);
    groups->addWidget(PairGroup(QStringLiteral("New Coordinate (To)"), m_fields[CCtrlPtStatModel::kTargetX],
                                m_fields[CCtrlPtStatModel::kTargetY], this),
                      0, 1);
    groups->addWidget(PairGroup(QStringLiteral("Calculated Coord (To)"), m_fields[CCtrlPtStatModel::kCalculatedX],
                                m_fields[CCtrlPtStatModel::kCalculatedY], this),
                      1, 0);
    groups->addWidget(PairGroup(QStringLiteral("Estimated Error "), m_fields[CCtrlPtStatModel::kErrorX],
                                m_fields[CCtrlPtStatModel::kErrorY], this),
                      1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(select);
    layout->addLayout(groups);
    layout->addWidget(buttons);
    PlaceDialog(this);

    // Open comes before the entries, selection and field texts are read from the model.
    m_model.Open();
    for (const std::string &entry : m_model.Entries())
        m_points->addItem(QString::fromStdString(entry));
    // A negative selection means there is none to show, so the combo box is left as it is.
    if (m_model.GetSelection() >= 0)
        m_points->setCurrentIndex(m_model.GetSelection());
    ShowFields();
    // Connected last, so that filling the list and restoring the selection above do not call
    // Select; the first display is made directly by ShowFields instead.
    connect(m_points, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The edits are refreshed only when the model accepts the index, otherwise they go on
        // showing the previous point.
        if (m_model.Select(index))
            ShowFields();
    });
}

void CCtrlPtStatDlg::ShowFields()
{
    // The array index doubles as the model's Field value, so m_fields has to stay in the order of
    // that enum.
    for (int i = 0; i < CCtrlPtStatModel::kFieldCount; i++)
        m_fields[i]->setText(QString::fromStdString(m_model.FieldText(static_cast<CCtrlPtStatModel::Field>(i))));
}

CDialogCntrlPt::CDialogCntrlPt(CCtrlPtDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Control Point"));
    for (int i = 0; i < CCtrlPtDlgModel::kFieldCount; i++)
        m_fields[i] = new QLineEdit(
            QString::fromStdString(m_model.FieldText(static_cast<CCtrlPtDlgModel::Field>(i))), this);
    auto *pair = new QHBoxLayout;
    pair->addWidget(PairGroup(QStringLiteral("From (Current Location)"), m_fields[CCtrlPtDlgModel::kFromX],
                              m_fields[CCtrlPtDlgModel::kFromY], this));
    pair->addWidget(new QLabel(QStringLiteral("Map To >>"), this));
    pair->addWidget(PairGroup(QStringLiteral("To (Enter Target Coord)"), m_fields[CCtrlPtDlgModel::kToX],
                              m_fields[CCtrlPtDlgModel::kToY], this));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() {
        // The texts are collected in Field order and handed over together, so the model can judge
        // them as a whole. If it refuses, the dialog stays open with the typed text intact.
        std::string texts[CCtrlPtDlgModel::kFieldCount];
        for (int i = 0; i < CCtrlPtDlgModel::kFieldCount; i++)
            texts[i] = m_fields[i]->text().toStdString();
        if (m_model.TakeFields(texts))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pair);
    layout->addWidget(buttons);
    PlaceDialog(this);
    // The target is what the user is expected to enter, so typing starts there and replaces the
    // selected old value.
    m_fields[CCtrlPtDlgModel::kToX]->setFocus();
    m_fields[CCtrlPtDlgModel::kToX]->selectAll();
}

void InstallControlPointDialogs()
{
    // Static because Prompts is given a pointer to it, which must stay valid after this function
    // returns.
    static QtControlPointDialogs dialogs;
    // An implementation that is already installed is kept, so a second call changes nothing.
    if (!Prompts<CControlPointDialogs>::Get())
        Prompts<CControlPointDialogs>::Set(&dialogs);
}
