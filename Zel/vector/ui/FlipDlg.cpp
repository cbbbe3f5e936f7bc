/*
 * Builds a window over a model held by reference, so the model must outlive the window. The check
 * boxes start from the model's flags and are written back just before a flip or rotation runs; the
 * window only starts these actions and the model carries them out. OK merely closes the dialog, so
 * a box toggled without a following action does not reach the model.
 */
#include "vector/ui/FlipDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"

CFlipDlg::CFlipDlg(CFlipDlgModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_lines(new QCheckBox(QStringLiteral("Lines"), this)),
      m_points(new QCheckBox(QStringLiteral("Points"), this)),
      m_notes(new QCheckBox(QStringLiteral("Text Notes"), this)),
      m_flipVertical(new QPushButton(QStringLiteral("Flip Vertical"), this)),
      m_flipHorizontal(new QPushButton(QStringLiteral("Flip Horizontal"), this)),
      m_rotate(new QPushButton(QStringLiteral("Rotate 90 Degree"), this))
{
    setWindowTitle(QStringLiteral("Adjust Vector Data Orientation"));
    m_lines->setChecked(model.m_lines);
    m_points->setChecked(model.m_points);
    m_notes->setChecked(model.m_notes);

    auto *types = new QGroupBox(QStringLiteral("Data Types"), this);
    auto *boxes = new QVBoxLayout(types);
    boxes->addWidget(m_lines);
    boxes->addWidget(m_points);
    boxes->addWidget(m_notes);

    auto *actions = new QVBoxLayout;
    actions->addWidget(m_flipVertical);
    actions->addWidget(m_flipHorizontal);
    actions->addWidget(m_rotate);
    actions->addStretch(1);

    auto *row = new QHBoxLayout;
    row->addWidget(types, 1);
    row->addLayout(actions);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The action buttons must not take the default away from OK.
    for (QPushButton *b : {m_flipVertical, m_flipHorizontal, m_rotate})
        b->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(m_flipVertical, &QPushButton::clicked, this, [this]() {
        // The model's actions take no arguments, so the flags must be in place before the call.
        // The other two buttons keep the same order.
        TakeBoxes();
        m_model.FlipVertical();
    });
    connect(m_flipHorizontal, &QPushButton::clicked, this, [this]() {
        TakeBoxes();
        m_model.FlipHorizontal();
    });
    connect(m_rotate, &QPushButton::clicked, this, [this]() {
        TakeBoxes();
        m_model.RotateXY();
    });
}

void CFlipDlg::TakeBoxes()
{
    m_model.m_lines = m_lines->isChecked() ? TRUE : FALSE;
    m_model.m_points = m_points->isChecked() ? TRUE : FALSE;
    m_model.m_notes = m_notes->isChecked() ? TRUE : FALSE;
}

// Places the window at its first show only, so one that is hidden and shown again stays where the
// user moved it.
void CFlipDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    // Set before the call, so a further show event during placement would return above.
    m_placed = true;
    PlaceDialog(this);
}
