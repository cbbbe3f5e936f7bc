/*
 * Runs the flip and workspace rectangle dialogs modally for their commands. Only the rectangle
 * dialog reports whether OK was pressed; the flip dialog returns nothing, so its caller has just
 * the model to go by.
 */
#include "view/ui/OrientationDlgs.h"

#include "app/ui/VectRectDlg.h"
#include "vector/ui/FlipDlg.h"
#include "view/window/OrientationCommands.h"
#include "view/window/View.h"

namespace {

class QtOrientationDialogs : public COrientationDialogs {
public:
    void RunFlipDlg(CZelView &view, CFlipDlgModel &model) override
    {
        CFlipDlg dialog(model, view.window());
        dialog.exec();
    }
    bool RunVectRectDlg(CZelView &view, CVectRectDlgModel &model) override
    {
        CVectRectDlg dialog(model, view.window());
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

void InstallOrientationDialogs()
{
    static QtOrientationDialogs dialogs;
    if (!Prompts<COrientationDialogs>::Get())
        Prompts<COrientationDialogs>::Set(&dialogs);
}
