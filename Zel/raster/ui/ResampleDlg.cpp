/*
 * Shows an image's current size beside the size that resampling would give, and lets the user
 * choose factor and direction. The model holds the state: each control writes its change there,
 * then ShowNewSize copies the model's numbers back into the labels. OK closes the dialog only
 * after the model's Validate succeeds.
 */
#include "raster/ui/ResampleDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/UiServices.h"

namespace {

// Adding the labels to the grid makes the group their parent, so Qt deletes them with it. The
// caller's pointers stay usable for later text updates while the dialog lives.
QGroupBox *SizeGroup(const QString &title, QLabel *cols, QLabel *rows, QLabel *size, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Cols:"), group), 0, 0);
    grid->addWidget(cols, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Rows:"), group), 1, 0);
    grid->addWidget(rows, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Size:"), group), 2, 0);
    grid->addWidget(size, 2, 1);
    return group;
}

} // namespace

// The model is held by reference and must outlive the dialog.
CResampleDlg::CResampleDlg(CResampleDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Image Resampling"));
    auto *cols = new QLabel(QString::number(model.m_columns), this);
    auto *rows = new QLabel(QString::number(model.m_rows), this);
    auto *size = new QLabel(QString::number(model.m_size), this);
    m_newCols = new QLabel(this);
    m_newRows = new QLabel(this);
    m_newSize = new QLabel(this);

    auto *factorGroup = new QGroupBox(QStringLiteral("Re-Sampling Factor"), this);
    m_factor = new QLineEdit(factorGroup);
    // The field only displays the factor; the scroll bar is what changes it.
    m_factor->setReadOnly(true);
    m_bar = new QScrollBar(Qt::Horizontal, factorGroup);
    m_bar->setRange(CResampleDlgModel::kMinFactor, CResampleDlgModel::kMaxFactor);
    m_bar->setSingleStep(1);
    m_bar->setPageStep(1);
    // Set before the signals are connected, as is the checked radio button below, so filling in
    // the starting state does not call back into the model.
    m_bar->setValue(model.m_factor);
    auto *factorRow = new QHBoxLayout(factorGroup);
    factorRow->addWidget(m_factor);
    factorRow->addWidget(m_bar, 1);

    // Sharing one parent makes the two radio buttons exclusive.
    m_down = new QRadioButton(QStringLiteral("Down Sample"), this);
    m_up = new QRadioButton(QStringLiteral("Up Sample"), this);
    (model.m_direction == CResampleDlgModel::kUp ? m_up : m_down)->setChecked(true);

    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
        // StepFactor takes a difference, not the new factor: with the factor at 2, moving the bar
        // to 5 passes 3.
        m_model.StepFactor(value - m_model.m_factor);
        ShowNewSize();
    });
    connect(m_down, &QRadioButton::toggled, this, [this](bool on) {
        // Switching direction toggles both buttons, one off and one on; reacting only to the one
        // turned on sets the direction once.
        if (on) {
            m_model.SetDirection(CResampleDlgModel::kDown);
            ShowNewSize();
        }
    });
    connect(m_up, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_model.SetDirection(CResampleDlgModel::kUp);
            ShowNewSize();
        }
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Goes through OnOk rather than straight to accept, so that validation can keep the dialog
    // open. Cancel skips validation and leaves the model with the choices already made, so callers
    // need the dialog's result.
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() { OnOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *sizes = new QHBoxLayout;
    sizes->addWidget(SizeGroup(QStringLiteral("Current Size"), cols, rows, size, this));
    sizes->addWidget(SizeGroup(QStringLiteral("New Size"), m_newCols, m_newRows, m_newSize, this));
    auto *directions = new QHBoxLayout;
    directions->addWidget(m_down);
    directions->addWidget(m_up);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sizes);
    layout->addWidget(factorGroup);
    layout->addLayout(directions);
    layout->addWidget(buttons);
    // The new size labels are empty until now; computing first gives ShowNewSize figures that
    // match the starting factor and direction.
    m_model.ComputeNewSize();
    ShowNewSize();
}

void CResampleDlg::ShowNewSize()
{
    m_newCols->setText(QString::number(m_model.m_newColumns));
    m_newRows->setText(QString::number(m_model.m_newRows));
    m_newSize->setText(QString::number(m_model.m_newSize));
    m_factor->setText(QString::number(m_model.m_factor));
}

void CResampleDlg::OnOk()
{
    std::string message;
    if (!m_model.Validate(&message)) {
        Ui().Message(message, MsgIcon::Warning);
        return;
    }
    accept();
}
