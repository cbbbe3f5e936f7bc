/*
 * Connects the view's vector commands to their Qt windows and provides small helpers those windows
 * share. The layer and colour commands run a modal dialog on the stack and return true only when
 * it was accepted. The attribute window is different: it is shown without blocking, and an open
 * one may be reused. InstallVectorDialogs registers the single QtVectorDialogs object unless
 * another is already in place.
 */
#include "vector/ui/VectorDlgs.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPushButton>

#include "app/ZelDoc.h"
#include "app/ui/Monitors.h"
#include "vector/ui/AttrDlg.h"
#include "vector/ui/IDColorDlgs.h"
#include "vector/ui/LayerDlgs.h"
#include "view/window/VectorDialogCommands.h"
#include "view/window/View.h"

namespace {

class QtVectorDialogs : public CVectorDialogs {
public:
    bool RunLayerMan(CZelView &view, CLayerManModel &model) override
    {
        CZelDoc *doc = view.GetDocument();
        const BOOL paper = view.GetCoordinateMode() == kCoordPaper;
        std::string unit;
        // These values stand when the view has no document: a resolution of 1 and no unit name.
        float resolution = 1.0f;
        if (doc) {
            unit = CResolutionOptions::UnitName(doc->Raster().Image().resolutionUnit);
            resolution = doc->Raster().Image().xResolution;
        }
        // Declared before the dialog, so it is destroyed after it and stays valid for as long as
        // the dialog uses it.
        CQtLayerStylePrompts prompts(view.window());
        CLayerManDlg dialog(model, prompts, paper, resolution, unit, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunLayerOp(CZelView &view, CLayerOpModel &model) override
    {
        CLayerOpDlg dialog(model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunLayerColor(CZelView &view, int &choice) override
    {
        CLayerColorDlg dialog(choice, view.window());
        // The caller's choice is written only on acceptance; cancelling leaves it untouched.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice = dialog.Choice();
        return true;
    }
    bool RunClrID(CZelView &view, CClrIDDlgModel &model) override
    {
        CClrIDDlg dialog(model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
    bool RunColorID(CZelView &view, CColorIDDlgModel &model) override
    {
        CColorIDDlg dialog(model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
    CAttrDialogHandle *OpenAttributes(CZelView &view, std::unique_ptr<CAttribGridModel> model,
                                      CAttrDialogClient *client) override
    {
        // One window of a kind per view: a second request brings it up.
        const QString name = QStringLiteral("attrDialog");
        // Read before the model is moved into the new window, since the pointer is empty
        // afterwards.
        const bool lines = model->IsLines();
        // A window is reused only if it is visible, shows the same kind and the caller passes no
        // client. On reuse the model handed in is dropped and the open window keeps its own. With
        // a client a new window is made every time.
        for (CAttrDialog *open : view.findChildren<CAttrDialog *>(name, Qt::FindDirectChildrenOnly))
            if (open->isVisible() && open->Grid().IsLines() == lines && !client) {
                open->raise();
                open->activateWindow();
                return open;
            }
        auto *dialog = new CAttrDialog(view, std::move(model), client);
        dialog->show();
        return dialog;
    }
};

} // namespace

// A COLORREF holds red in its lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255.
QColor ColorOf(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void PressDialogButton(QWidget *dialog, const QString &text)
{
    // Searches nested widgets too and compares the exact text, so a button "&Close" is not found
    // as "Close". Without a match nothing happens.
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text) {
            // The click runs its handlers at once and they may close the dialog, so the loop is
            // left right after it.
            b->click();
            return;
        }
}

void AddOkCancel(QDialog *dialog, QBoxLayout *layout, bool vertical)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     vertical ? Qt::Vertical : Qt::Horizontal, dialog);
    // accept and reject are virtual, so a dialog that overrides them has its own versions called.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
}

void PlaceVectorDialog(QWidget *dialog)
{
    // A window given its size already keeps it.
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    RECT corner;
    if (!IsRectEmpty(GetDialogRect(&corner, dialog)))
        dialog->move(corner.left, corner.top);
    // Comes last, because it has to correct the size and position set above.
    KeepDialogOnMonitor(dialog);
}

void InstallVectorDialogs()
{
    static QtVectorDialogs dialogs;
    if (!Prompts<CVectorDialogs>::Get())
        Prompts<CVectorDialogs>::Set(&dialogs);
}
