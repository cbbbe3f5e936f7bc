/*
 * Edits a low and a high threshold for up to three channels and shows the effect live in a view.
 * Slider moves and typed levels are written to the model first; UpdateControls then brings the
 * widgets in line with it, and Preview passes the ranges to the view. Signals are blocked during
 * that update, which breaks the circle from control to model and back.
 */
#include "raster/ui/ThresholdDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"
#include "platform/UiServices.h"
#include "raster/ui/RangeSlider.h"
#include "view/window/View.h"

// The view doubles as parent when none is given. The model is held by reference and must outlive
// the dialog.
CThresholdDlg::CThresholdDlg(CZelView *view, CThresholdDlgModel &model, QWidget *parent)
    : QDialog(parent ? parent : view), m_view(view), m_model(model)
{
    setWindowTitle(QStringLiteral("Set Image Thresholds"));
    auto *group = new QGroupBox(QStringLiteral("Adjust Threshold Range"), this);
    auto *grid = new QGridLayout(group);
    // One index serves as channel number, array index and grid row, so the order of the model's
    // channels fixes the order on screen.
    for (int c = 0; c < 3; c++) {
        const auto channel = static_cast<CThresholdDlgModel::Channel>(c);
        m_low[c] = new QLineEdit(group);
        m_high[c] = new QLineEdit(group);
        for (QLineEdit *edit : {m_low[c], m_high[c]}) {
            edit->setValidator(new QIntValidator(0, 255, edit));
            edit->setAlignment(Qt::AlignRight);
            edit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
            const bool high = edit == m_high[c];
            connect(edit, &QLineEdit::editingFinished, this, [this, c, high]() { OnLevelTyped(c, high); });
        }
        m_sliders[c] = new CRangeSlider(group);
        m_sliders[c]->SetRange(0, 255);
        // A COLORREF keeps red in its lowest byte, unlike Qt's packed colours, so it is taken
        // apart by component.
        const COLORREF colour = CThresholdDlgModel::SliderColour(channel);
        m_sliders[c]->SetSelectionColour(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        grid->addWidget(m_low[c], c, 0);
        grid->addWidget(m_sliders[c], c, 1);
        grid->addWidget(m_high[c], c, 2);
        connect(m_sliders[c], &CRangeSlider::RangeChanged, this, [this]() { OnRangeChanged(); });
    }
    grid->setColumnStretch(1, 1);

    m_show = new QCheckBox(QStringLiteral("Show Image"), this);
    auto *colour = new QPushButton(QStringLiteral("Color"), this);
    // A push button in a dialog would otherwise become the default on getting the focus and take
    // Enter away from OK.
    colour->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_show, &QCheckBox::toggled, this, [this]() { OnShowImage(); });
    connect(colour, &QPushButton::clicked, this, [this]() { OnColor(); });

    auto *row = new QHBoxLayout;
    row->addWidget(m_show);
    row->addStretch(1);
    row->addWidget(colour);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(row);
    layout->addWidget(buttons);

    UpdateControls();
    m_sliders[CThresholdDlgModel::kRed]->setFocus();
    // Sized before it is placed, so that the monitor check sees the final size.
    adjustSize();
    RECT corner;
    // With an empty rectangle there is no position to restore, and the placement is left to Qt.
    if (!IsRectEmpty(GetDialogRect(&corner, this)))
        move(corner.left, corner.top);
    KeepDialogOnMonitor(this);
}

void CThresholdDlg::UpdateControls()
{
    for (int c = 0; c < 3; c++) {
        const auto channel = static_cast<CThresholdDlgModel::Channel>(c);
        const bool enabled = m_model.IsChannelEnabled(channel);
        // A change signal from here would run OnRangeChanged while later sliders still show old
        // values, and those would overwrite the model. The edits need no blocker, as setText does
        // not emit editingFinished.
        const QSignalBlocker block(m_sliders[c]);
        m_sliders[c]->SetSelection(m_model.Low(channel), m_model.High(channel));
        m_sliders[c]->setEnabled(enabled);
        m_low[c]->setEnabled(enabled);
        m_high[c]->setEnabled(enabled);
        // A disabled channel shows blank fields, since a 0 would look like a level in force.
        m_low[c]->setText(enabled ? QString::number(m_model.Low(channel)) : QString());
        m_high[c]->setText(enabled ? QString::number(m_model.High(channel)) : QString());
    }
    // Otherwise a changed check mark would trigger an extra preview through OnShowImage.
    const QSignalBlocker block(m_show);
    m_show->setChecked(m_model.showImage != FALSE);
}

void CThresholdDlg::Preview()
{
    if (m_view)
        m_view->PreviewThreshold(&m_model.ranges, m_model.showImage);
}

// Serves all three sliders and reads each of them; the ones not moved still hold the model's
// values, so writing them back changes nothing.
void CThresholdDlg::OnRangeChanged()
{
    for (int c = 0; c < 3; c++)
        m_model.SetRange(static_cast<CThresholdDlgModel::Channel>(c), m_sliders[c]->Left(), m_sliders[c]->Right());
    UpdateControls();
    Preview();
}

void CThresholdDlg::OnLevelTyped(int c, bool high)
{
    const auto channel = static_cast<CThresholdDlgModel::Channel>(c);
    const QLineEdit *edit = high ? m_high[c] : m_low[c];
    // The model decides whether the text counts; the preview is redrawn only if it does.
    const bool taken = m_model.TypeLevel(channel, high, edit->text().toStdString());
    UpdateControls(); // a refused text goes back to the level in force
    if (taken)
        Preview();
}

void CThresholdDlg::OnShowImage()
{
    m_model.showImage = m_show->isChecked() ? TRUE : FALSE;
    Preview();
}

void CThresholdDlg::OnColor()
{
    COLORREF colour = m_model.previewColour;
    // Cancelling leaves both the model and the view with the old colour.
    if (!Ui().ChooseColour(&colour))
        return;
    m_model.previewColour = colour;
    // The view gets the colour before Preview, so that the redraw already uses it.
    if (m_view)
        m_view->SetPreviewColour(colour);
    Preview();
}
