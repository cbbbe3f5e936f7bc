// "Create Closed Polygons" over a line list and its layer table: the
// dialog's defaults, Apply once, OK, Cancel after Apply, the options passed
// to the builder, refused tolerances; and "Label Polygons with Points".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "ChainListDump.h"
#include "VectorTestSupport.h"
#include "platform/UiServices.h"
#include "vector/Layer.h"
#include "vector/PolygonDlgModels.h"

namespace {

std::vector<std::string> Typed(const CLineDlgModel &m, const std::map<int, std::string> &typed)
{
    std::vector<std::string> texts = m.Texts();
    for (const auto &t : typed)
        texts.at(static_cast<size_t>(m.IndexOfControl(t.first))) = t.second;
    return texts;
}

// A 100 x 60 rectangle drawn as four lines on layer 0, corners at (x, y).
// With gap > 0 each side stops that far short of the next corner.
void AddRectangle(CChainList &lines, float x, float y, float gap = 0.0f)
{
    AddLineOfPoints(lines, {{x, y}, {x + 100 - gap, y}});
    AddLineOfPoints(lines, {{x + 100, y}, {x + 100, y + 60 - gap}});
    AddLineOfPoints(lines, {{x + 100, y + 60}, {x + gap, y + 60}});
    AddLineOfPoints(lines, {{x, y + 60}, {x, y + gap}});
}

class PolygonDlgTest : public ::testing::Test {
protected:
    void SetUp() override { CPolygonDlg::LastTolerance() = 1; }
    void TearDown() override { CPolygonDlg::LastTolerance() = 1; }

    int LinesOnLayer(int layer) const
    {
        int n = 0;
        for (const CChain *c : lines)
            n += c->m_layer == layer;
        return n;
    }

    CChainList lines;
    CLayerList layers;
    RecordingUiServices ui;
    ScopedUi scoped{ui};
};

} // namespace

TEST_F(PolygonDlgTest, OpensWithTheLastToleranceAndItsDefaults)
{
    CPolygonDlg dlg(lines, layers);
    EXPECT_EQ(dlg.Resource(), 131);
    EXPECT_EQ(dlg.Caption(), "Create Closed Polygons");
    EXPECT_TRUE(dlg.HasApply());
    EXPECT_TRUE(dlg.HasHelp());
    EXPECT_TRUE(dlg.CornerPlacement());
    EXPECT_TRUE(dlg.ApplyEnabled());
    EXPECT_EQ(dlg.Texts(), (std::vector<std::string>{"1", "0", "1"}));
    dlg.PressHelp();
    EXPECT_TRUE(ui.Saw(CPolygonDlg::kHelpText));

    // OK with nothing to close still uses the tolerance: the next dialog
    // of this run opens with it.
    ASSERT_TRUE(dlg.PressOk(Typed(dlg, {{167, "7"}})));
    CPolygonDlg again(lines, layers);
    EXPECT_EQ(again.Texts()[0], "7");
}

TEST_F(PolygonDlgTest, ApplyPutsOnePolygonOnANewLayerOnceAndOkKeepsIt)
{
    AddRectangle(lines, 10, 10);
    AddLineOfPoints(lines, {{300, 300}, {400, 300}})->m_layer = 5; // another layer takes no part
    CLayer *current = layers.GetCurrentLayer();
    ASSERT_NE(current, nullptr);
    current->m_style = 2;
    const std::string before = Dump(lines);
    const CChain *first = lines.GetHead();

    CPolygonDlg dlg(lines, layers);
    int linesChanged = 0, layersChanged = 0;
    dlg.m_onLinesChanged = [&]() { linesChanged++; };
    dlg.m_onLayersChanged = [&]() { layersChanged++; };
    dlg.PressApply(dlg.Texts());
    ASSERT_TRUE(dlg.Applied());
    EXPECT_FALSE(dlg.ApplyEnabled());
    EXPECT_EQ(linesChanged, 1);
    EXPECT_EQ(layersChanged, 1);

    ASSERT_EQ(layers.GetCount(), 2);
    const CLayer &made = layers.GetAt(1);
    EXPECT_EQ(made.m_name, "Polygon" + std::to_string(made.m_id));
    EXPECT_EQ(dlg.NewLayerId(), made.m_id);
    EXPECT_TRUE(layers.GetAt(0).IsCurrent()) << "the current layer stays current";

    // The lines there were are still there, in their order; the square
    // follows them once (no overlapping outline), closed, on the new layer
    // with its colour and the current layer's pen.
    ASSERT_EQ(lines.GetCount(), 6);
    EXPECT_EQ(lines.GetHead(), first);
    EXPECT_EQ(LinesOnLayer(0), 4);
    const CChain *polygon = lines.GetTail();
    EXPECT_EQ(polygon->m_layer, made.m_id);
    EXPECT_EQ(polygon->m_color, made.m_color);
    EXPECT_EQ(polygon->m_penStyle, 2);
    EXPECT_EQ(polygon->GetCount(), 5);
    EXPECT_EQ(polygon->GetPoint(0), polygon->GetPoint(4));
    EXPECT_GE(SignedArea(*polygon), 0.0);
    EXPECT_DOUBLE_EQ(std::abs(SignedArea(*polygon)), 6000.0);
    EXPECT_EQ(lines.PolygonsBuilt(), 1);
    EXPECT_NE(Dump(lines), before);

    // Apply again and OK build nothing more.
    dlg.PressApply(dlg.Texts());
    ASSERT_TRUE(dlg.PressOk(dlg.Texts()));
    EXPECT_EQ(lines.GetCount(), 6);
    EXPECT_EQ(layers.GetCount(), 2);
    EXPECT_EQ(linesChanged, 1);
}

TEST_F(PolygonDlgTest, CancelAfterApplyGivesBackTheLinesAndTheLayers)
{
    AddRectangle(lines, 10, 10);
    AddRectangle(lines, 200, 10);
    const std::string before = Dump(lines);

    CPolygonDlg dlg(lines, layers);
    int linesChanged = 0, layersChanged = 0;
    dlg.m_onLinesChanged = [&]() { linesChanged++; };
    dlg.m_onLayersChanged = [&]() { layersChanged++; };
    dlg.PressApply(Typed(dlg, {{331, "0"}}));
    EXPECT_EQ(lines.GetCount(), 8 + 2) << "both rectangles, each once though both directions are kept";
    dlg.PressCancel();

    EXPECT_EQ(Dump(lines), before);
    EXPECT_EQ(layers.GetCount(), 1);
    EXPECT_EQ(linesChanged, 2) << "the view hears both changes";
    EXPECT_EQ(layersChanged, 2);

    // Cancel without an Apply only closes.
    CPolygonDlg untouched(lines, layers);
    untouched.m_onLinesChanged = [&]() { linesChanged++; };
    untouched.PressCancel();
    EXPECT_EQ(linesChanged, 2);
    EXPECT_EQ(Dump(lines), before);
}

// The options as the builder gets them: a gap is closed only within the
// tolerance, crossing sides close only when they are split first, and
// without "No Overlap Outlines" the figure, which comes in both
// directions, is kept once as the script keeps it.
TEST_F(PolygonDlgTest, OkBuildsWithTheOptionsRead)
{
    struct Case {
        const char *name;
        float gap;      // sides stop short of the corners
        float overhang; // sides run past the corners
        std::map<int, std::string> typed;
        int polygons;
    };
    const Case cases[] = {
        {"gap of 3, tolerance 1", 3, 0, {}, 0},
        {"gap of 3, tolerance 4", 3, 0, {{167, "4"}}, 1},
        {"both orientations merged", 0, 0, {{331, "0"}}, 1},
        {"crossing sides, no split", 0, 8, {}, 0},
        {"crossing sides, split", 0, 8, {{269, "1"}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CChainList list;
        CLayerList table;
        if (c.overhang > 0) {
            const float o = c.overhang;
            AddLineOfPoints(list, {{10 - o, 10}, {110 + o, 10}});
            AddLineOfPoints(list, {{110, 10 - o}, {110, 70 + o}});
            AddLineOfPoints(list, {{110 + o, 70}, {10 - o, 70}});
            AddLineOfPoints(list, {{10, 70 + o}, {10, 10 - o}});
        } else {
            AddRectangle(list, 10, 10, c.gap);
        }
        CPolygonDlg dlg(list, table);
        ASSERT_TRUE(dlg.PressOk(Typed(dlg, c.typed)));
        EXPECT_EQ(list.GetCount() - 4, c.polygons);
        EXPECT_EQ(table.GetCount(), 2);
        EXPECT_EQ(list.PolygonsBuilt(), 1);
        for (const CChain *p : list) {
            if (p->m_layer != 0) {
                EXPECT_DOUBLE_EQ(std::abs(SignedArea(*p)), 6000.0);
            }
        }
    }
}

// The dialog builds what the script's CreatePolygons builds, each ring
// once, and only its new layer's lines are the polygon layer's edges: the
// lines it was built from stay ordinary lines, closed or not.
TEST_F(PolygonDlgTest, BuildsTheScriptsRingsAndMarksOnlyTheNewLayer)
{
    // Two cells sharing a side, drawn as lines that meet at their ends,
    // and a square drawn as one closed line.
    const auto draw = [](CChainList &list) {
        AddLineOfPoints(list, {{10, 10}, {60, 10}});
        AddLineOfPoints(list, {{60, 10}, {110, 10}});
        AddLineOfPoints(list, {{110, 10}, {110, 70}});
        AddLineOfPoints(list, {{110, 70}, {60, 70}});
        AddLineOfPoints(list, {{60, 70}, {10, 70}});
        AddLineOfPoints(list, {{10, 70}, {10, 10}});
        AddLineOfPoints(list, {{60, 10}, {60, 70}});
        AddLineOfPoints(list, {{200, 10}, {240, 10}, {240, 50}, {200, 50}, {200, 10}});
    };
    // A ring as its vertices from the least on, the way whose second
    // vertex is the lesser, with its turn: the same for every copy.
    const auto rings = [](const CChainList &list, int layer) {
        std::vector<std::pair<std::vector<std::pair<float, float>>, bool>> out;
        for (const CChain *c : list) {
            if (c->m_layer != layer || !c->IsClosed(0))
                continue;
            std::vector<std::pair<float, float>> v;
            for (size_t i = 0; i + 1 < c->Points().size(); i++)
                v.emplace_back(c->Points()[i].x, c->Points()[i].y);
            std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
            if (v.size() > 2 && v.back() < v[1])
                std::reverse(v.begin() + 1, v.end());
            out.emplace_back(v, SignedArea(*c) > 0);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    CChainList source, scripted;
    draw(source);
    for (CChain *c : source)
        c->m_feature = 5; // rings of one polygon read from a file
    ASSERT_GT(scripted.BuildPolygons(source, 1, FALSE, 0), 0);
    for (const CChain *c : scripted) {
        EXPECT_TRUE(c->m_polygonEdge);
        EXPECT_EQ(c->m_feature, 0) << "an edge of the layer's graph, no part of that polygon";
    }

    draw(lines);
    const CChain *square = lines.GetTail();
    CPolygonDlg dlg(lines, layers);
    ASSERT_TRUE(dlg.PressOk(Typed(dlg, {{331, "0"}})));
    const int made = dlg.NewLayerId();
    EXPECT_EQ(rings(lines, made), rings(scripted, 0));
    EXPECT_EQ(rings(scripted, 0).size(), 4u) << "two cells, their outer boundary, the square";
    EXPECT_FALSE(square->m_polygonEdge);
    for (const CChain *c : lines)
        EXPECT_EQ(c->m_polygonEdge, c->m_layer == made);

    // Cancel takes the edges away with their polygons.
    CChainList other;
    CLayerList table;
    draw(other);
    CPolygonDlg cancelled(other, table);
    cancelled.PressApply(cancelled.Texts());
    EXPECT_TRUE(other.HoldsPolygonLayer());
    cancelled.PressCancel();
    EXPECT_EQ(other.PolygonsBuilt(), 0);
    EXPECT_FALSE(other.HoldsPolygonLayer());
}

// A closed line of the layer is a polygon of the new layer as it stands:
// it is merged into it, as the script merges it, and the person is told
// how many were; Cancel puts it back where it was.
TEST_F(PolygonDlgTest, ClosedLinesThePolygonLayerHoldsAreMergedAndTold)
{
    AddRectangle(lines, 10, 10);
    AddLineOfPoints(lines, {{200, 10}, {300, 10}, {300, 70}, {200, 70}, {200, 10}});
    AddLineOfPoints(lines, {{400, 10}, {420, 10}});
    const std::string before = Dump(lines);

    CPolygonDlg dlg(lines, layers);
    dlg.PressApply(dlg.Texts());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"1 duplicate closed line was merged: each polygon is kept once."});
    int closedOnLayer0 = 0, polygons = 0;
    for (const CChain *c : lines) {
        closedOnLayer0 += c->m_layer == 0 && c->IsClosed(0);
        polygons += c->m_layer == dlg.NewLayerId();
    }
    EXPECT_EQ(closedOnLayer0, 0);
    EXPECT_EQ(polygons, 2);
    EXPECT_EQ(lines.GetCount(), 4 + 1 + 2) << "the sides and the open line stay";
    dlg.PressCancel();
    EXPECT_EQ(Dump(lines), before);
}

TEST_F(PolygonDlgTest, RefusesToleranceOutsideItsRange)
{
    AddRectangle(lines, 10, 10);
    const std::string before = Dump(lines);
    for (const char *typed : {"-1", "1001", "x"}) {
        SCOPED_TRACE(typed);
        CPolygonDlg dlg(lines, layers);
        ui.events.clear();
        EXPECT_FALSE(dlg.PressOk(Typed(dlg, {{167, typed}})));
        dlg.PressApply(Typed(dlg, {{167, typed}}));
        EXPECT_FALSE(dlg.Applied());
        EXPECT_FALSE(ui.Messages().empty()) << "the range is shown";
        EXPECT_EQ(Dump(lines), before);
        EXPECT_EQ(layers.GetCount(), 1);
    }
    EXPECT_EQ(CPolygonDlg::LastTolerance(), 1);
}

TEST(PolyLabelDlg, ChoosesClosedPolygonsOnlyUnlessAllLines)
{
    CPolyLabelDlg dlg;
    EXPECT_EQ(dlg.Resource(), 153);
    EXPECT_EQ(dlg.Caption(), "Label Polygons with Points");
    EXPECT_EQ(dlg.Texts(), std::vector<std::string>{"0"});
    EXPECT_EQ(dlg.Fields().at(0).choices, (std::vector<std::string>{"Closed Polygon Only", "All Lines"}));
    EXPECT_TRUE(dlg.ClosedOnly());
    ASSERT_TRUE(dlg.PressOk({"1"}));
    EXPECT_FALSE(dlg.ClosedOnly());
}
