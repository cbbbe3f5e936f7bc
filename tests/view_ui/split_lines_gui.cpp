// Vector > Split Lines in a view: its update rule, its question, and the
// current layer's lines cut at their crossing with the layer's colour.
#include <gtest/gtest.h>

#include "ViewFixture.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "vector/Layer.h"
#include "vector/ListTestSupport.h"

// Runs the split command twice on a small document, answered No and then Yes by a scripted
// question box. The current layer holds two crossing diagonals and a very short line, and another
// layer holds a horizontal one. The change mark is read between the runs, so that its move can
// only come from the Yes run.
TEST(ViewSplitLines, CutsTheCurrentLayersLinesAfterTheQuestion)
{
    CZelDoc doc;
    GiveGreyImage(doc, 120, 120, [](int, int) { return 200; });
    auto view = ShowView(doc, 120, 120);
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_SPLIT_LINES));

    CLayer *current = doc.Vectors().EditLayers(DocEditCount::NotCounted)->GetCurrentLayer();
    ASSERT_NE(current, nullptr);
    current->m_color = 0x0000FF;
    const int layer = current->m_id;
    AddLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{10, 10}, {100, 100}}, layer);
    AddLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{10, 100}, {100, 10}}, layer);
    AddLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{50, 5}, {50.5f, 5.5f}},
            layer); // length 1 or less: deleted
    // Also runs through (55, 55), where the diagonals cross, so its layer number is the only thing
    // that keeps it whole.
    CChain *elsewhere = AddLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{0, 55}, {110, 55}}, layer + 7);
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_SPLIT_LINES));

    RecordingUiServices ui;
    ScopedUi scoped(ui);
    ui.answers = {Answer::No};
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_SPLIT_LINES));
    EXPECT_TRUE(ui.Saw("Split intersected lines?"));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 4);

    const auto changes = doc.GetChangeMark().all;
    ui.answers = {Answer::Yes};
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_SPLIT_LINES));
    // Each diagonal is cut in two, the short line is gone and the other layer's line stays: 2 * 2
    // + 1 = 5.
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 5);
    EXPECT_EQ(doc.Vectors().Lines().GetHead(), elsewhere); // another layer: not split, keeps its place
    int pieces = 0;
    for (const CChain *c : doc.Vectors().Lines()) {
        if (c == elsewhere)
            continue;
        pieces++;
        EXPECT_EQ(c->m_layer, layer);
        EXPECT_EQ(c->m_color, 0x0000FFu);
        EXPECT_TRUE(c->Points().front() == CPointf(55, 55) || c->Points().back() == CPointf(55, 55));
    }
    EXPECT_EQ(pieces, 4);
    EXPECT_NE(doc.GetChangeMark().all, changes);
}
