#include "view/window/FeatureOverlays.h"

#include "app/ZelDoc.h"
#include "view/window/View.h"

void InstallFeatureOverlays()
{
    CZelView::OverlayHook &blocks = CZelView::Hook(CZelView::Overlay::TextBlocks);
    if (!blocks.draw)
        blocks = {[](const CZelDoc &doc) { return !doc.m_textBlocks.IsEmpty(); },
                  [](CZelView &view, DrawContext &dc, const RECT &clip) {
                      view.GetDocument()->m_textBlocks.Draw(dc, view, clip);
                  }};
    CZelView::OverlayHook &notes = CZelView::Hook(CZelView::Overlay::Notes);
    if (!notes.draw)
        notes = {[](const CZelDoc &doc) { return !doc.m_notes.IsEmpty(); },
                 [](CZelView &view, DrawContext &dc, const RECT &clip) {
                     CNoteList &list = view.GetDocument()->m_notes;
                     list.EnsureFont();
                     list.Draw(dc, view, clip, view.Options().noteBoxes);
                 }};
}
