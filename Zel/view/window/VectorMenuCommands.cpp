/*
 * Puts the Vector menu's list operations on a view, along with the polygon fill switch and the
 * control-point tool. Each command pairs an action with an update handler that sets its enabled
 * state. The handlers look up the document afresh on every call, so they follow whatever the view
 * currently has.
 */
#include "view/window/VectorMenuCommands.h"

#include <cstdio>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/ToolRouter.h"
#include "view/window/View.h"

namespace {

void OnInformation(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    // Filled in by the call below, which returns the line count and stores the average through the
    // pointer.
    int average = 0;
    const long count = doc->Vectors().Lines().GetAverageNodeCount(&average);
    // The fixed text takes 49 characters and the two numbers at most 20 and 11, so 160 leaves
    // room.
    char text[160];
    std::snprintf(text, sizeof text, "Total Number of Lines: %ld\nAverage Number of Nodes: %d", count, average);
    Ui().Message(text, MsgIcon::Information);
}

void OnDeleteDuplicates(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc || Ui().AskYesNo("Delete all duplicated lines?") != Answer::Yes)
        return;
    int removed;
    {
        // The inner block ends the busy cursor and the edit before the result message waits for
        // the user.
        CBusyCursor busy;
        // Lines are freed: tools drop their picks.
        removed = doc->Vectors().EditLines()->DeleteDuplicates();
    }
    // With nothing removed the picture is unchanged, so only the message follows.
    if (removed > 0)
        view.Invalidate();
    char text[96];
    std::snprintf(text, sizeof text, "%d duplicated lines have been removed.", removed);
    Ui().Message(text, MsgIcon::Information);
}

} // namespace

void RegisterVectorMenuCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    // Shared by copy: hasLines carries its own doc lambda and, through it, the view pointer, so
    // the stored handlers do not depend on this function's locals.
    const auto doc = [v]() { return v->GetDocument(); };
    const auto hasLines = [doc]() { return doc() && !doc()->Vectors().Lines().IsEmpty(); };

    commands.On(
        ID_VECTOR_INFORMATION, [v]() { OnInformation(*v); }, [hasLines](CCmdUI &ui) { ui.Enable(hasLines()); });
    commands.On(
        ID_VECTOR_DELETE_DUPLICATES, [v]() { OnDeleteDuplicates(*v); },
        [v, hasLines](CCmdUI &ui) { ui.Enable(hasLines() && !v->IsEditingLines()); });
    // Closed lines drawn filled, checked while on.
    commands.On(
        ID_VIEW_FILL_POLYGONS,
        [v]() {
            // A switch of this view, not of the document, so other views keep theirs.
            v->m_fillPolygons = !v->m_fillPolygons;
            v->Invalidate();
        },
        [v](CCmdUI &ui) {
            ui.Enable(TRUE);
            ui.SetCheck(v->m_fillPolygons ? 1 : 0);
        });
    // The control-point editor, checked while it is the tool.
    commands.On(
        ID_VECTOR_SELECT_CTRLPTS, [v]() { v->Tools().SetTool(kToolControlPoints); },
        [v](CCmdUI &ui) {
            ui.Enable(CToolRouter::IsToolAvailable(kToolControlPoints));
            ui.SetCheck(v->Tools().GetMode() == kToolControlPoints ? 1 : 0);
        });
    // Numbers written in text notes become the IDs of the lines they touch
    // and of the points nearest to them.
    commands.On(
        ID_VECTOR_NOTES_TO_LINES,
        [doc]() {
            if (!doc())
                return;
            // Not counted, because only IDs change and no line is freed that a tool may have
            // picked.
            doc()->Vectors().EditLines(DocEditCount::NotCounted)->ApplyNotes(doc()->Vectors().Notes());
        },
        [v, doc, hasLines](CCmdUI &ui) {
            // hasLines comes first because it also proves that there is a document for the notes
            // test.
            ui.Enable(hasLines() && !doc()->Vectors().Notes().IsEmpty() && !v->IsEditingLines());
        });
    commands.On(
        ID_VECTOR_NOTES_TO_POINTS,
        [doc]() {
            if (!doc())
                return;
            doc()->Vectors().EditPoints(DocEditCount::NotCounted)->ApplyNotes(doc()->Vectors().Notes());
        },
        [doc](CCmdUI &ui) {
            ui.Enable(doc() && !doc()->Vectors().Notes().IsEmpty() && !doc()->Vectors().Points().IsEmpty());
        });
}
