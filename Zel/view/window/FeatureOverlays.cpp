/*
 * Fills the view's text block and note overlay hooks. Each hook gets a pair of functions: one
 * tells whether the document has anything to draw, the other draws it.
 */
#include "view/window/FeatureOverlays.h"

#include "app/ZelDoc.h"
#include "view/window/View.h"

void InstallFeatureOverlays()
{
    CZelView::OverlayHook &blocks = CZelView::Hook(CZelView::Overlay::TextBlocks);
    // The test of draw guards the whole pair, so a drawer installed earlier keeps its own
    // condition too, and a second call changes nothing.
    if (!blocks.draw)
        blocks = {[](const CZelDoc &doc) { return !doc.Vectors().TextBlocks().IsEmpty(); },
                  [](CZelView &view, DrawContext &dc, const RECT &clip) {
                      view.GetDocument()->Vectors().TextBlocks().Draw(dc, view, clip);
                  }};
    CZelView::OverlayHook &notes = CZelView::Hook(CZelView::Overlay::Notes);
    if (!notes.draw)
        notes = {[](const CZelDoc &doc) { return !doc.Vectors().Notes().IsEmpty(); },
                 [](CZelView &view, DrawContext &dc, const RECT &clip) {
                     // The notes' font while none is chosen is a default of the
                     // drawing, not a change of the notes.
                     const auto notes = view.GetDocument()->Vectors().EditNotes(DocEditCount::NotCounted);
                     // The note boxes follow the options of the view being drawn.
                     notes->Draw(dc, view, clip, view.Options().noteBoxes);
                 }};
}
