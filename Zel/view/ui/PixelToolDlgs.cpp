/*
 * Supplies the prompts of the pixel tools: the value and pen size to draw with, a single pixel
 * value, and a range of values to map to a new one. The dialogs keep their state in the caller's
 * model and let it judge the typed texts; a refused entry keeps the dialog open. Asking for a
 * single value is a shared function, used both by the tool prompt and by the Define button. It
 * prefers the registered image dialogs and falls back to a plain number box when none are
 * registered.
 */
#include "view/ui/PixelToolDlgs.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "raster/PixelValueDlgModel.h"
#include "app/ui/Monitors.h"
#include "platform/UiServices.h"

namespace {

class QtPixelToolDialogs : public CPixelToolDialogs {
public:
    bool RunPixelDlg(CPixelDlgModel &model) override
    {
        CPixelDialog dialog(model, ActiveDialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
    bool AskPixelValue(const CRasterImage &image, int *value) override
    {
        return AskPixelValueDialog(image, value, ActiveDialogParent());
    }
    bool RunMapPixDlg(CMapPixDlgModel &model) override
    {
        CMapPixDlg dialog(model, ActiveDialogParent());
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

// Takes one of three routes: the binary dialog for bilevel images, the pixel dialog for others, or
// Qt's number box when no image dialogs are registered. In each, value supplies the start and
// receives the result, and it is left alone on Cancel. It may be null, in which case the start is
// 0 and the answer is only whether the user confirmed.
bool AskPixelValueDialog(const CRasterImage &image, int *value, QWidget *parent)
{
    // "Define Binary Value" or "Define Pixel Value", the image dialogs'.
    CPixelValueDialogs *dialogs = Prompts<CPixelValueDialogs>::Get();
    if (dialogs && image.IsBilevel()) {
        CPixValueDlgModel model;
        model.kind = image.kind;
        // Any nonzero start counts as 1, so a bilevel image never opens with a value such as 255.
        model.value = value && *value ? 1 : 0;
        if (!dialogs->RunBinaryValue(model))
            return false;
        if (value)
            *value = model.value;
        return true;
    }
    if (dialogs) {
        CPix8DlgModel model;
        // Clamped before the cast, because a BYTE would wrap: 300 becomes 255 here, where the bare
        // cast would give 44.
        model.value = static_cast<BYTE>(value ? std::clamp(*value, 0, 255) : 0);
        if (!dialogs->RunPixelValue(model))
            return false;
        if (value)
            *value = model.value;
        return true;
    }
    const bool bilevel = image.IsBilevel();
    bool ok = false;
    // The number box enforces the limits itself: 0 to 1 for bilevel images and 0 to 255 otherwise,
    // in steps of 1.
    const int v = QInputDialog::getInt(parent, QStringLiteral("Pixel Value"),
                                       bilevel ? QStringLiteral("Value (1/0):") : QStringLiteral("Value (0-255):"),
                                       value ? *value : 0, 0, bilevel ? 1 : 255, 1, &ok);
    if (ok && value)
        *value = v;
    return ok;
}

CPixelDialog::CPixelDialog(CPixelDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Define Pixel Value To Draw"));
    m_typeText = new QLabel(QString::fromStdString(m_model.TypeText()), this);
    m_valueText = new QLabel(this);
    m_swatch = new QLabel(this);
    m_swatch->setMinimumSize(48, 24);
    // A label does not paint its own background by default; without this the palette colour set in
    // ShowValue would not be seen.
    m_swatch->setAutoFillBackground(true);
    m_define = new QPushButton(QStringLiteral("Define"), this);
    connect(m_define, &QPushButton::clicked, this, [this]() { Define(); });
    m_pen = new QLineEdit(QString::number(m_model.m_penSize), this);

    auto *valueRow = new QHBoxLayout;
    valueRow->addWidget(m_swatch);
    valueRow->addWidget(m_valueText, 1);
    valueRow->addWidget(m_define);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Pen size:"), m_pen);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The pen size is taken first, and CheckOk runs only if that succeeded. If either refuses, the
    // dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() {
        if (m_model.TakePenSize(m_pen->text().toStdString()) && m_model.CheckOk())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_typeText);
    layout->addLayout(valueRow);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The value text and the swatch are created empty, so they are filled from the model before
    // the dialog appears.
    ShowValue();
    PlaceDialog(this);
}

// Must be called after each change of the model's value, as nothing updates the text and the
// swatch by itself.
void CPixelDialog::ShowValue()
{
    m_valueText->setText(QString::fromStdString(m_model.ValueText()));
    const COLORREF c = m_model.SwatchColour();
    QPalette palette = m_swatch->palette();
    palette.setColor(QPalette::Window, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    m_swatch->setPalette(palette);
}

// Colour images go through the colour chooser and set three components, while the remaining kinds
// except Other ask for one number. For Other the value stays as it is. Cancelling either prompt
// returns before the model is touched.
void CPixelDialog::Define()
{
    if (m_model.GetKind() == PixelImageKind::Rgb) {
        COLORREF colour = RGB(m_model.m_value[0], m_model.m_value[1], m_model.m_value[2]);
        if (!Ui().ChooseColour(&colour))
            return;
        m_model.SetValue(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    } else if (m_model.GetKind() != PixelImageKind::Other) {
        int value = m_model.m_value[0];
        // This dialog is passed as the parent, so the number box opens on top of it.
        if (!AskPixelValueDialog(m_model.Image(), &value, this))
            return;
        m_model.SetValue(value);
    }
    ShowValue();
}

CMapPixDlg::CMapPixDlg(CMapPixDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Map Pixel Values"));
    // The edits are indexed by the model's Field values, so the same index finds the starting
    // value, the form row and the field to check on OK.
    for (int i = 0; i < CMapPixDlgModel::kFieldCount; i++)
        m_fields[i] = new QLineEdit(QString::number(m_model.m_value[i]), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("From (low):"), m_fields[CMapPixDlgModel::kLow]);
    form->addRow(QStringLiteral("To (high):"), m_fields[CMapPixDlgModel::kHigh]);
    form->addRow(QStringLiteral("New value:"), m_fields[CMapPixDlgModel::kNewValue]);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() {
        // Fields are handed over in index order and the first refusal stops the loop, with the
        // cursor set in the offending field. The dialog closes only after all of them have been
        // taken.
        for (int i = 0; i < CMapPixDlgModel::kFieldCount; i++)
            if (!m_model.TakeField(static_cast<CMapPixDlgModel::Field>(i), m_fields[i]->text().toStdString())) {
                m_fields[i]->setFocus();
                return;
            }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void InstallPixelToolDialogs()
{
    // Static, because the registry stores its address for later prompts; dialogs that are already
    // registered take precedence.
    static QtPixelToolDialogs dialogs;
    if (!Prompts<CPixelToolDialogs>::Get())
        Prompts<CPixelToolDialogs>::Set(&dialogs);
}
