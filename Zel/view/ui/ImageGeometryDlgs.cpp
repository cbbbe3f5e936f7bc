/*
 * Asks the user for the parameters of the geometric image commands. Two of the dialogs, for the
 * rotation and the region, are built here; the resampling and warp dialogs come from other modules
 * and are only run. The rotation and region dialogs pass their raw texts to the model, which
 * parses them, and close only when it agrees. A command therefore sees true only after OK with
 * accepted entries, and goes on to read the values from its own model.
 */
#include "view/ui/ImageGeometryDlgs.h"

#include <functional>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"
#include "georef/ui/WarpDlg.h"
#include "platform/UiServices.h"
#include "raster/ui/ResampleDlg.h"
#include "view/window/ImageGeometryCommands.h"
#include "view/window/View.h"

namespace {

// OK runs onOk instead of closing the dialog, so the callback must call accept() itself once the
// entries are good. Cancel closes without touching the model.
QDialogButtonBox *OkCancel(QDialog *dialog, const std::function<void()> &onOk)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, onOk);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

CAngleDlg::CAngleDlg(CAngleDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Rotate Image"));
    // The shared parent makes the two buttons exclusive. Direction 1 selects Turn Right and any
    // other value Turn Left, matching the 1 and 0 that OnOk stores.
    m_left = new QRadioButton(QStringLiteral("Turn Left"), this);
    m_right = new QRadioButton(QStringLiteral("Turn Right"), this);
    (model.m_direction == 1 ? m_right : m_left)->setChecked(true);
    // Formatted with QString's default of six significant digits, so 123.4567 appears as 123.457,
    // and that text is what OK reads back.
    m_angle = new QLineEdit(QString::number(static_cast<double>(model.m_angle)), this);
    auto *label = new QLabel(QStringLiteral("Angle to rotate:"), this);
    label->setBuddy(m_angle);

    auto *turns = new QHBoxLayout;
    turns->addWidget(m_left);
    turns->addWidget(m_right);
    auto *angleRow = new QHBoxLayout;
    angleRow->addWidget(label);
    angleRow->addWidget(m_angle, 1);
    angleRow->addWidget(new QLabel(QStringLiteral("(0-360) Degrees"), this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(turns);
    layout->addLayout(angleRow);
    layout->addWidget(OkCancel(this, [this]() { OnOk(); }));
}

// The angle is taken first because it can be refused. The direction is stored only after that, so
// a refused angle leaves the model's direction as it was.
void CAngleDlg::OnOk()
{
    std::string message;
    if (!m_model.TakeAngle(m_angle->text().toStdString(), &message)) {
        Ui().Message(message, MsgIcon::Warning);
        // Puts the cursor back in the field that has to be corrected.
        m_angle->setFocus();
        return;
    }
    m_model.m_direction = m_right->isChecked() ? 1 : 0;
    accept();
}

CRectDialog::CRectDialog(CRectDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Define Image Region"));
    // The order left, top, right, bottom is shared by the values, the labels, m_fields and the
    // texts passed to TakeFields; change one and all must follow.
    const long values[4] = {model.m_left, model.m_top, model.m_right, model.m_bottom};
    const char *labels[4] = {"Left:", "Top:", "Right:", "Bottom:"};
    auto *form = new QFormLayout;
    for (int i = 0; i < 4; i++) {
        m_fields[i] = new QLineEdit(QString::number(values[i]), this);
        form->addRow(QString::fromLatin1(labels[i]), m_fields[i]);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Confirm or enter new locations:"), this));
    layout->addLayout(form);
    layout->addWidget(OkCancel(this, [this]() { OnOk(); }));
    // Fixes the final size before the dialog is positioned, since the check against the monitor
    // depends on it.
    adjustSize();
    RECT corner;
    if (!IsRectEmpty(GetDialogRect(&corner, this)))
        move(corner.left, corner.top);
    // Applied whether or not a corner was found, so a position set by the move above is corrected
    // too.
    KeepDialogOnMonitor(this);
}

// Hands over all four texts in one call, so the model can judge the edges together and not only
// one by one. On refusal the dialog stays open with its texts unchanged.
void CRectDialog::OnOk()
{
    std::string texts[4];
    for (int i = 0; i < 4; i++)
        texts[i] = m_fields[i]->text().toStdString();
    std::string message;
    if (!m_model.TakeFields(texts, &message)) {
        Ui().Message(message, MsgIcon::Warning);
        return;
    }
    accept();
}

namespace {

// The view serves only to supply the parent window; the input and the results travel through the
// model.
class QtImageGeometryDialogs : public CImageGeometryDialogs {
public:
    bool RunRegionDlg(CZelView &view, CRectDlgModel &model) override
    {
        CRectDialog dialog(model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunAngleDlg(CZelView &view, CAngleDlgModel &model) override
    {
        CAngleDlg dialog(model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunResampleDlg(CZelView &view, CResampleDlgModel &model) override
    {
        CResampleDlg dialog(model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunWarpDlg(CZelView &view, CWarpDlgModel &model) override
    {
        CDlgWarp dialog(model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallImageGeometryDialogs()
{
    // Static, since the registry holds on to the pointer after this function returns.
    static QtImageGeometryDialogs dialogs;
    if (!Prompts<CImageGeometryDialogs>::Get())
        Prompts<CImageGeometryDialogs>::Set(&dialogs);
}
