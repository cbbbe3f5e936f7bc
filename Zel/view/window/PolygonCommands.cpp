#include "view/window/PolygonCommands.h"

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "vector/PolygonDlgModels.h"
#include "view/LineDialogs.h"
#include "view/ToolRouter.h"
#include "view/window/View.h"

namespace {

void OnCreatePolygons(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    // The dialog adds and removes the polygon layer while it is open; each
    // change of the lines is counted (the line dialogs' callback), so no
    // tool keeps a line Cancel took away.
    auto lines = doc->Vectors().EditLines(DocEditCount::NotCounted);
    auto layers = doc->Vectors().EditLayers(DocEditCount::NotCounted);
    CPolygonDlg dlg(*lines, *layers);
    dlg.m_onLayersChanged = [doc]() { doc->UpdateLayerBox(); };
    RunLineDialog(view, dlg, lines);
}

void OnLabelPolygons(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    CPolyLabelDlg dlg;
    if (!RunLineDialog(view, dlg))
        return;
    // The lines show their IDs when the labels are on.
    if (doc->Vectors()
            .EditLines(DocEditCount::NotCounted)
            ->LabelPolygonsWithPoints(doc->Vectors().Points(), dlg.ClosedOnly()))
        view.Invalidate();
}

} // namespace

void RegisterPolygonCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    const auto doc = [v]() { return v->GetDocument(); };
    commands.On(
        ID_VECTOR_CREATE_POLYGONS, [v]() { OnCreatePolygons(*v); },
        [v, doc](CCmdUI &ui) {
            ui.Enable(doc() && !doc()->Vectors().Lines().IsEmpty() && v->GetToolMode() != kToolLine);
        });
    commands.On(
        ID_VECTOR_LABEL_POLYGONS, [v]() { OnLabelPolygons(*v); },
        [doc](CCmdUI &ui) {
            ui.Enable(doc() && !doc()->Vectors().Lines().IsEmpty() && !doc()->Vectors().Points().IsEmpty());
        });
}
