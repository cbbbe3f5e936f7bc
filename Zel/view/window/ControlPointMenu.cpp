// The control-point tool and its two report commands on the view's menu.
#include "view/ControlPointCommands.h"

#include <memory>

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/ControlPointTool.h"
#include "view/window/View.h"

// The tool is registered once for the whole program, while the commands are added to each view
// passed in. Handlers look up the document when they run, so they follow a change of document; the
// view itself must outlive them.
void RegisterControlPointCommands(CZelView &view)
{
    if (!CToolRouter::IsToolAvailable(kToolControlPoints))
        CToolRouter::RegisterTool(kToolControlPoints,
                                  [](ToolHost &host) { return std::make_unique<CControlPtsTool>(host); });
    CZelView *v = &view;
    view.Commands().On(
        ID_EDIT_CTRLPT_STATISTICS,
        [v] {
            if (CZelDoc *doc = v->GetDocument())
                ShowControlPointStatistics(*doc);
        },
        [v](CCmdUI &ui) {
            const CZelDoc *doc = v->GetDocument();
            // One control point is enough for the statistics.
            ui.Enable(doc && !doc->Georef().ControlPoints().IsEmpty());
        });
    view.Commands().On(
        ID_EDIT_DELAUNAY,
        [v] {
            CZelDoc *doc = v->GetDocument();
            // Repaints only when the triangulation reports success.
            if (doc && TriangulateControlPoints(*doc, v->Options()))
                v->Invalidate();
        },
        [v](CCmdUI &ui) {
            const CZelDoc *doc = v->GetDocument();
            // A triangle needs at least three points.
            ui.Enable(doc && doc->Georef().ControlPoints().GetCount() > 2);
        });
}
