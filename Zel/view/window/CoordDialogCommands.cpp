#include "view/window/CoordDialogCommands.h"

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

CControlPtList *ControlPoints(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    return doc ? &*doc->EditControlPoints(DocEditCount::NotCounted) : nullptr;
}

std::string *CoordSys(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    return doc ? &doc->m_coordSys : nullptr;
}

void OnUtmConvert(CZelView &view)
{
    if (!Prompts<CCoordDialogs>::Get())
        return;
    CUtmLLDlgModel model(ControlPoints(view), CoordSys(view));
    Prompts<CCoordDialogs>::Get()->RunUtmLLDlg(view, model);
}

void OnStatePlaneConvert(CZelView &view)
{
    if (!Prompts<CCoordDialogs>::Get())
        return;
    CStatePlaneDlgModel model(ControlPoints(view), CoordSys(view));
    Prompts<CCoordDialogs>::Get()->RunStatePlaneDlg(view, model);
}

} // namespace

void RegisterCoordDialogCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    const auto always = [](CCmdUI &ui) { ui.Enable(true); };
    commands.On(ID_EDIT_UTM_CONVERT, [v]() { OnUtmConvert(*v); }, always);
    commands.On(ID_EDIT_STATE_PLANE_CONVERT, [v]() { OnStatePlaneConvert(*v); }, always);
}
