// Every face of a network of crossing lines: grids of n x m cells, straight
// and turned, with and without overshooting ends, give n x m polygons from
// the builder that splits them first, from the builder given the pieces,
// and from "Create Closed Polygons" with Split ticked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "platform/UiServices.h"
#include "vector/Layer.h"
#include "vector/PolyganList.h"
#include "vector/PolygonDlgModels.h"

namespace {

struct FaceGrid {
    int cols, rows;
    float cell;
    double degrees;  // turned about the origin
    float overshoot; // every line runs on this far beyond the frame
    CPointf origin;
};

std::string GridName(const FaceGrid &g)
{
    return std::to_string(g.cols) + "x" + std::to_string(g.rows) + " cell " + std::to_string(g.cell) + " turned " +
           std::to_string(g.degrees) + " overshoot " + std::to_string(g.overshoot);
}

// rows + 1 lines across and cols + 1 lines down, each one line from frame
// to frame: they meet at T junctions along the frame and cross inside it.
void AddGridLines(CChainList &lines, const FaceGrid &g)
{
    const double c = std::cos(g.degrees * 3.14159265358979 / 180.0);
    const double s = std::sin(g.degrees * 3.14159265358979 / 180.0);
    auto at = [&](double x, double y) {
        return CPointf(static_cast<float>(g.origin.x + x * c - y * s), static_cast<float>(g.origin.y + x * s + y * c));
    };
    const double w = g.cols * static_cast<double>(g.cell), h = g.rows * static_cast<double>(g.cell);
    for (int r = 0; r <= g.rows; r++)
        AddLine(lines, {at(-g.overshoot, r * g.cell), at(w + g.overshoot, r * g.cell)});
    for (int k = 0; k <= g.cols; k++)
        AddLine(lines, {at(k * g.cell, -g.overshoot), at(k * g.cell, h + g.overshoot)});
}

// The closed lines of positive area: the cells (the outline comes round
// the other way).
std::vector<const CChain *> PositiveRings(const CChainList &polygons)
{
    std::vector<const CChain *> rings;
    for (const CChain *c : polygons)
        if (c->GetCount() > 3 && c->Points().front() == c->Points().back() && SignedArea(*c) > 0.0)
            rings.push_back(c);
    return rings;
}

void ExpectOneRingPerCell(const std::vector<const CChain *> &rings, const FaceGrid &g)
{
    ASSERT_EQ(rings.size(), static_cast<size_t>(g.cols * g.rows)) << GridName(g);
    const double cellArea = static_cast<double>(g.cell) * g.cell;
    for (const CChain *ring : rings) {
        EXPECT_EQ(ring->GetCount(), 5) << GridName(g);
        EXPECT_NEAR(SignedArea(*ring), cellArea, 1e-3 * cellArea) << GridName(g);
    }
}

const FaceGrid kFaceGrids[] = {
    {1, 1, 20.0f, 0.0, 0.0f, {0, 0}},
    {3, 2, 20.0f, 0.0, 0.0f, {0, 0}},
    {10, 10, 20.0f, 0.0, 0.0f, {0, 0}},   // the 22 lines whose crossings fell off the T junctions
    {7, 3, 13.7f, 0.0, 0.0f, {5.3f, 2.9f}}, // not square, fractional
    {10, 10, 20.0f, 0.0, 6.0f, {10, 10}},   // overshoots dangle and are pruned
    {4, 9, 20.0f, 0.0, 6.0f, {10, 10}},
    {6, 4, 20.0f, 30.0, 0.0f, {500.3f, 500.1f}}, // turned: every junction is computed
    {12, 11, 13.7f, 7.0, 3.0f, {500.3f, 500.1f}},
    {5, 8, 3.3f, 61.3, 0.0f, {20.0f, 20.0f}},
};

} // namespace

TEST(PolygonFaces, GridsGiveOneRingPerCellSplitHereOrBefore)
{
    for (const FaceGrid &g : kFaceGrids) {
        CChainList input, output;
        AddGridLines(input, g);
        CPolyganList builder(&input, &output, 1, FALSE, 0);
        ASSERT_EQ(builder.BuildPolygons(TRUE), 1) << GridName(g);
        const std::vector<const CChain *> rings = PositiveRings(output);
        ExpectOneRingPerCell(rings, g);

        // The same lines split beforehand (Split Lines) and built without
        // splitting: the same rings, vertex for vertex.
        CChainList lines, pieces, built;
        AddGridLines(lines, g);
        CPolyganList splitter(&lines, &pieces, 10, TRUE, 0);
        splitter.SplitIntersections();
        CPolyganList again(&pieces, &built, 1, FALSE, 0);
        ASSERT_EQ(again.BuildPolygons(FALSE), 1) << GridName(g);
        const std::vector<const CChain *> rebuilt = PositiveRings(built);
        ASSERT_EQ(rebuilt.size(), rings.size()) << GridName(g);
        for (size_t i = 0; i < rings.size(); i++)
            EXPECT_EQ(rebuilt[i]->Points(), rings[i]->Points()) << GridName(g) << " ring " << i;
    }
}

TEST(PolygonFaces, CreateClosedPolygonsWithSplitGivesEveryCell)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    for (const FaceGrid &g : {kFaceGrids[2], kFaceGrids[4], kFaceGrids[7]}) {
        CChainList lines;
        CLayerList layers;
        AddGridLines(lines, g);
        CPolygonDlg dlg(lines, layers);
        std::vector<std::string> texts = dlg.Texts();
        texts.at(static_cast<size_t>(dlg.IndexOfControl(167))) = "1";
        texts.at(static_cast<size_t>(dlg.IndexOfControl(269))) = "1"; // Split Intersections
        ASSERT_TRUE(dlg.PressOk(texts));
        CChainList polygons;
        for (const CChain *c : lines)
            if (c->m_layer == dlg.NewLayerId()) {
                CChain *copy = polygons.NewChainLike(c);
                copy->CopyFrom(*c);
            }
        // "No Overlap Outlines" left the cells only.
        EXPECT_EQ(polygons.GetCount(), g.cols * g.rows) << GridName(g);
        ExpectOneRingPerCell(PositiveRings(polygons), g);
    }
}

TEST(PolygonFaces, DirectionAtAnEndSkipsVerticesOnItsPixel)
{
    // A square cut in two by a middle line whose last vertex but one lies
    // within the pixel of its end, as a cut a hair off a vertex leaves it:
    // the turn there is taken along the line, not as a turn of no direction
    // that would always win and send the outline down the middle.
    for (const float nearEnd : {19.8f, 19.99f}) {
        CChainList input, output;
        AddLine(input, {{0, 0}, {10, 0}});
        AddLine(input, {{10, 0}, {20, 0}});
        AddLine(input, {{20, 0}, {20, 20}});
        AddLine(input, {{20, 20}, {10, 20}});
        AddLine(input, {{10, 20}, {0, 20}});
        AddLine(input, {{0, 20}, {0, 0}});
        AddLine(input, {{10, 0}, {10, nearEnd}, {10, 20}});
        CPolyganList builder(&input, &output, 1, FALSE, 0);
        ASSERT_EQ(builder.BuildPolygons(FALSE), 1);
        std::vector<double> areas;
        for (const CChain *c : output) {
            EXPECT_EQ(c->Points().front(), c->Points().back()) << nearEnd;
            areas.push_back(SignedArea(*c));
        }
        std::sort(areas.begin(), areas.end());
        EXPECT_EQ(areas, (std::vector<double>{-400.0, 200.0, 200.0})) << nearEnd;
    }
}

TEST(PolygonFaces, RingPinchedAtAVertexComesOutAsItsLoops)
{
    // Two squares meeting at one corner: the outline round both passes the
    // corner twice and comes out as two rings, each simple.
    CChainList input, output;
    for (const float o : {0.0f, 10.0f}) {
        AddLine(input, {{o, o}, {o + 10, o}});
        AddLine(input, {{o + 10, o}, {o + 10, o + 10}});
        AddLine(input, {{o + 10, o + 10}, {o, o + 10}});
        AddLine(input, {{o, o + 10}, {o, o}});
    }
    CPolyganList builder(&input, &output, 0, FALSE, 0);
    ASSERT_EQ(builder.BuildPolygons(FALSE), 1);
    std::vector<double> areas;
    for (const CChain *c : output) {
        const std::vector<CPointf> &p = c->Points();
        ASSERT_EQ(p.front(), p.back());
        for (size_t i = 0; i + 1 < p.size(); i++)
            for (size_t j = i + 1; j + 1 < p.size(); j++)
                EXPECT_NE(p[i], p[j]) << "a vertex passed twice";
        areas.push_back(SignedArea(*c));
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<double>{-100.0, -100.0, 100.0, 100.0}));
}
