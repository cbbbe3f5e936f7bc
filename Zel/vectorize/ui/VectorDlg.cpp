/*
 * Edits a CVectorDlgModel through a dialog and starts the threshold dialog from it. UpdateData
 * carries values both ways; the two button handlers first bring the controls into the model, then
 * refresh its facts from the view, and then let the model decide. Start closes the dialog only if
 * the model gives no refusal. Model values written by a handler stay there even if the person then
 * cancels, so callers must go by the dialog's result.
 */
#include "vectorize/ui/VectorDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"
#include "platform/UiServices.h"
#include "raster/ui/ThresholdDlg.h"
#include "view/VectorizeDialogs.h"
#include "view/window/View.h"

// The view may be null: OnSetThresholds then does nothing, and OnStart relies on the facts already
// in the model.
CVectorDlg::CVectorDlg(CZelView *view, CVectorDlgModel &model, QWidget *parent)
    : QDialog(parent ? parent : view), m_view(view), m_model(model)
{
    setWindowTitle(QStringLiteral("Vectorize"));

    auto *sourceLabel = new QLabel(QStringLiteral("Image Source:"), this);
    m_source = new QComboBox(this);
    m_source->setEditable(true);
    m_source->addItem(QString::fromLatin1(CVectorDlgModel::kSourceMap));
    m_source->addItem(QString::fromLatin1(CVectorDlgModel::kSourceCad));
    // Without this, Enter in the editable box would add the typed text to the list of choices.
    m_source->setInsertPolicy(QComboBox::NoInsert);
    sourceLabel->setBuddy(m_source);

    auto *group = new QGroupBox(QStringLiteral("Extract Lines for"), this);
    // Radio buttons with the same parent exclude each other, so checking one in UpdateData clears
    // the other.
    m_center = new QRadioButton(QStringLiteral("Center Line"), group);
    m_boundary = new QRadioButton(QStringLiteral("Boundary Line"), group);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_center);
    groupLayout->addWidget(m_boundary);

    m_threshold = new QCheckBox(QStringLiteral("Use Existing Image Threshold"), this);
    m_roi = new QCheckBox(QStringLiteral("Use Selected Image Region (ROI)"), this);

    m_setThresholds = new QPushButton(QStringLiteral("Set Thresholds"), this);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_setThresholds->setAutoDefault(false);
    cancel->setAutoDefault(false);
    m_start->setDefault(true);
    connect(m_setThresholds, &QPushButton::clicked, this, [this]() { OnSetThresholds(); });
    connect(m_start, &QPushButton::clicked, this, [this]() { OnStart(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_source, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(sourceRow);
    left->addWidget(group);
    left->addWidget(m_threshold);
    left->addWidget(m_roi);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(m_start);
    right->addWidget(cancel);
    right->addSpacing(12);
    right->addWidget(m_setThresholds);
    right->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    UpdateData(true);
    adjustSize();
    RECT corner;
    // An empty rectangle leaves the position to Qt. Only the corner is used, so the size stays the
    // one adjustSize chose; the monitor check comes last because it needs the final position.
    if (!IsRectEmpty(GetDialogRect(&corner, this)))
        move(corner.left, corner.top);
    KeepDialogOnMonitor(this);
}

void CVectorDlg::UpdateData(bool toDialog)
{
    if (toDialog) {
        // The text is set directly instead of choosing an entry, since the source may be text that
        // is not in the list. Below, any method other than kBoundaryLine shows as Center Line.
        m_source->setEditText(QString::fromStdString(m_model.imageSource));
        (m_model.method == CVectorDlgModel::kBoundaryLine ? m_boundary : m_center)->setChecked(true);
        m_threshold->setChecked(m_model.useThreshold != FALSE);
        m_roi->setChecked(m_model.useRoi != FALSE);
    } else {
        m_model.imageSource = m_source->currentText().toStdString();
        m_model.method = m_boundary->isChecked() ? CVectorDlgModel::kBoundaryLine : CVectorDlgModel::kCenterLine;
        m_model.useThreshold = m_threshold->isChecked() ? TRUE : FALSE;
        m_model.useRoi = m_roi->isChecked() ? TRUE : FALSE;
    }
    // Asked after the exchange, so in both directions the rules see the values now in the model.
    m_threshold->setEnabled(m_model.IsThresholdEnabled());
    m_roi->setEnabled(m_model.IsRoiEnabled());
}

void CVectorDlg::OnSetThresholds()
{
    if (!m_view)
        return;
    // The controls are saved first because UpdateData(true) below rewrites them. If Boundary Line
    // was just checked while the model still held kCenterLine, the choice would otherwise jump
    // back to Center Line.
    UpdateData(false);
    const bool stored = m_view->RunThresholdDialog() != FALSE;
    // The threshold dialog may have changed the view, so the facts are read again before the model
    // reacts to the result.
    m_model.SetFacts(VectorDlgFactsOf(*m_view));
    m_model.OnThresholdsSet(stored);
    UpdateData(true);
}

void CVectorDlg::OnStart()
{
    UpdateData(false);
    if (m_view)
        m_model.SetFacts(VectorDlgFactsOf(*m_view));
    // A null pointer means that the start is allowed. Otherwise the text is shown and the dialog
    // stays open for a correction.
    if (const char *refusal = m_model.StartRefusal()) {
        Ui().Message(refusal, MsgIcon::Information);
        return;
    }
    accept();
}

namespace {

class QtVectorizeDialogs : public CVectorizeDialogs {
public:
    bool RunVectorDlg(CZelView &view, CVectorDlgModel &model) override
    {
        CVectorDlg dialog(&view, model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunThresholdDlg(CZelView &view, CThresholdDlgModel &model) override
    {
        // When opened from another modal dialog, such as CVectorDlg, that dialog becomes the
        // parent, so the new one stacks above it.
        QWidget *parent = QApplication::activeModalWidget();
        CThresholdDlg dialog(&view, model, parent ? parent : view.window());
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallVectorizeDialogs()
{
    // Static because the registry keeps using this address after the function returns.
    static QtVectorizeDialogs dialogs;
    if (!Prompts<CVectorizeDialogs>::Get())
        Prompts<CVectorizeDialogs>::Set(&dialogs);
}
