/*
 * Runs the two control-point commands that work on the whole list, a statistics dialog and a
 * triangulation. Each counts the points first and answers with a message when there are fewer than
 * three, so an edit scope is opened only when there is enough to work on.
 */
#include "view/ControlPointCommands.h"

#include <memory>

#include "app/ZelDoc.h"
#include "georef/ControlPtStats.h"
#include "draw/DisplayOptions.h"
#include "platform/UiServices.h"
#include "res/Resource.h"

void ShowControlPointStatistics(CZelDoc &doc)
{
    if (doc.Georef().ControlPoints().GetCount() <= 2) {
        Ui().Message("3 or more control points are required.", MsgIcon::None);
        return;
    }
    CControlPointDialogs *dialogs = Prompts<CControlPointDialogs>::Get();
    if (!dialogs)
        return;
    // points is declared before the model and so outlives both the model and the dialog's run.
    auto points = doc.Georef().EditControlPoints();
    CCtrlPtStatModel model(*points);
    dialogs->RunStatisticsDlg(model);
}

int TriangulateControlPoints(CZelDoc &doc, DisplayOptions &options)
{
    // Triangulating fewer than 3 points would only empty the list; the
    // triangles there are kept.
    if (doc.Georef().ControlPoints().GetCount() < 3 ||
        !doc.Vectors()
             .EditTriangles(DocEditCount::NotCounted)
             ->Triangulate(doc.Georef().ControlPoints(), doc.Workspace(), FALSE)) {
        Ui().Message("Error generating Delaunay Triangluation. Check your control points.", MsgIcon::Error);
        return FALSE;
    }
    options.triangulation = TRUE;
    return TRUE;
}
