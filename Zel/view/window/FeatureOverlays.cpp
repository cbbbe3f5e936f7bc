#include "view/window/FeatureOverlays.h"

#include "app/ZelDoc.h"
#include "view/window/View.h"

void InstallFeatureOverlays()
{
    CZelView::OverlayHook &blocks = CZelView::Hook(CZelView::Overlay::TextBlocks);
    if (!blocks.draw)
        blocks = {[](const CZelDoc &doc) { return !doc.Vectors().TextBlocks().IsEmpty(); },
                  [](CZelView &view, DrawContext &dc, const RECT &clip) {
                      view.GetDocument()->Vectors().TextBlocks().Draw(dc, view, clip);
                  }};
    CZelView::OverlayHook &notes = CZelView::Hook(CZelView::Overlay::Notes);
    if (!notes.draw)
        notes = {[](const CZelDoc &doc) { return !doc.Vectors().Notes().IsEmpty(); },
                 [](CZelView &view, DrawContext &dc, const RECT &clip) {
                     const auto notes = view.GetDocument()->Vectors().EditNotes(DocEditCount::NotCounted);
                     notes->EnsureFont();
                     notes->Draw(dc, view, clip, view.Options().noteBoxes);
                 }};
}
