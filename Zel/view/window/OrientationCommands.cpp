#include "view/window/OrientationCommands.h"

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

void OnAdjustOrientation(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<COrientationDialogs>::Get() || !doc)
        return;
    // The lists are edited in place; m_onChanged counts each change.
    const auto lines = doc->Vectors().EditLines(DocEditCount::NotCounted);
    const auto points = doc->Vectors().EditPoints(DocEditCount::NotCounted);
    const auto notes = doc->Vectors().EditNotes(DocEditCount::NotCounted);
    CFlipDlgModel model(&*lines, &*points, &*notes, doc->Workspace());
    CZelView *v = &view;
    model.m_onChanged = [v, doc, &lines, &points, &notes](int kinds) {
        // The line editor's undo records and picks hold coordinates from
        // before the change; they must not put them back: each list that
        // changed is an edit the document counts.
        if (kinds & kFlipLines)
            lines.CountChange();
        if (kinds & kFlipPoints)
            points.CountChange();
        if (kinds & kFlipNotes)
            notes.CountChange();
        v->Invalidate();
    };
    Prompts<COrientationDialogs>::Get()->RunFlipDlg(view, model);
}

void OnResizeWorkspace(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<COrientationDialogs>::Get() || !doc)
        return;
    CVectRectDlgModel model(doc);
    model.SetRect(doc->Workspace());
    if (!Prompts<COrientationDialogs>::Get()->RunVectRectDlg(view, model))
        return;
    RECT r = model.Rect();
    doc->SetWorkspaceRect(&r);
    view.OnFullView();
}

} // namespace

void RegisterOrientationCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    commands.On(
        ID_VECTOR_ORIENTATION, [v]() { OnAdjustOrientation(*v); },
        [v](CCmdUI &ui) {
            const CZelDoc *doc = v->GetDocument();
            ui.Enable(doc && (!doc->Vectors().Lines().IsEmpty() || !doc->Vectors().Points().IsEmpty() ||
                              !doc->Vectors().Notes().IsEmpty()));
        });
    // The workspace of a document with an image is the image.
    commands.On(
        ID_VIEW_RESIZE_WORKSPACE, [v]() { OnResizeWorkspace(*v); },
        [v](CCmdUI &ui) {
            const CZelDoc *doc = v->GetDocument();
            ui.Enable(doc && !doc->Raster().Image().pixels);
        });
}
