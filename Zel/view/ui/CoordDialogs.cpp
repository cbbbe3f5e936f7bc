/*
 * Backs the CCoordDialogs prompt with modal Qt dialogs parented to the view's window. Nothing is
 * returned from a run, so the caller learns the outcome only through the model it passed in by
 * reference.
 */
#include "view/ui/CoordDialogs.h"

#include "georef/ui/CoordDlgs.h"
#include "view/window/CoordDialogCommands.h"
#include "view/window/View.h"

namespace {

class QtCoordDialogs : public CCoordDialogs {
public:
    void RunUtmLLDlg(CZelView &view, CUtmLLDlgModel &model) override
    {
        CUtmLLDlg dialog(model, view.window());
        dialog.exec();
    }
    void RunStatePlaneDlg(CZelView &view, CStatePlaneDlgModel &model) override
    {
        CStatePlaneDlg dialog(model, view.window());
        dialog.exec();
    }
};

} // namespace

void InstallCoordDialogs()
{
    static QtCoordDialogs dialogs;
    if (!Prompts<CCoordDialogs>::Get())
        Prompts<CCoordDialogs>::Set(&dialogs);
}
