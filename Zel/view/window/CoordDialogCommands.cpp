#include "view/window/CoordDialogCommands.h"

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

CCoordDialogs *g_coordDialogs = nullptr;

CControlPtList *ControlPoints(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    return doc ? &doc->m_controlPts : nullptr;
}

std::string *CoordSys(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    return doc ? &doc->m_coordSys : nullptr;
}

void OnUtmConvert(CZelView &view)
{
    if (!g_coordDialogs)
        return;
    CUtmLLDlgModel model(ControlPoints(view), CoordSys(view));
    g_coordDialogs->RunUtmLLDlg(view, model);
}

void OnStatePlaneConvert(CZelView &view)
{
    if (!g_coordDialogs)
        return;
    CStatePlaneDlgModel model(ControlPoints(view), CoordSys(view));
    g_coordDialogs->RunStatePlaneDlg(view, model);
}

} // namespace

CCoordDialogs *GetCoordDialogs()
{
    return g_coordDialogs;
}

CCoordDialogs *SetCoordDialogs(CCoordDialogs *dialogs)
{
    CCoordDialogs *previous = g_coordDialogs;
    g_coordDialogs = dialogs;
    return previous;
}

void RegisterCoordDialogCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    const auto always = [](CCmdUI &ui) { ui.Enable(true); };
    commands.On(ID_EDIT_UTM_CONVERT, [v]() { OnUtmConvert(*v); }, always);
    commands.On(ID_EDIT_STATE_PLANE_CONVERT, [v]() { OnStatePlaneConvert(*v); }, always);
}
