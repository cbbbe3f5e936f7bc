#include "view/window/CoordDialogCommands.h"

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

// The control points whose targets the dialog converts, for as long as it
// is open. Converted targets free nothing a tool points to.
CDocEdit<CControlPtList> ControlPoints(CZelDoc *doc)
{
    return doc ? doc->EditControlPoints(DocEditCount::NotCounted) : CDocEdit<CControlPtList>();
}

void OnUtmConvert(CZelView &view)
{
    if (!Prompts<CCoordDialogs>::Get())
        return;
    // The dialog names the coordinate system in a copy that becomes the
    // document's afterwards.
    CZelDoc *doc = view.GetDocument();
    std::string coordSys = doc ? doc->Georef().CoordSys() : std::string();
    const auto points = ControlPoints(doc);
    CUtmLLDlgModel model(points ? &*points : nullptr, doc ? &coordSys : nullptr);
    Prompts<CCoordDialogs>::Get()->RunUtmLLDlg(view, model);
    if (doc)
        doc->Georef().SetCoordSys(coordSys);
}

void OnStatePlaneConvert(CZelView &view)
{
    if (!Prompts<CCoordDialogs>::Get())
        return;
    CZelDoc *doc = view.GetDocument();
    std::string coordSys = doc ? doc->Georef().CoordSys() : std::string();
    const auto points = ControlPoints(doc);
    CStatePlaneDlgModel model(points ? &*points : nullptr, doc ? &coordSys : nullptr);
    Prompts<CCoordDialogs>::Get()->RunStatePlaneDlg(view, model);
    if (doc)
        doc->Georef().SetCoordSys(coordSys);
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
