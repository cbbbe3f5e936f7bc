// Closed lines as polygons: clipping a list by a polygon line and grouping
// rings into polygons with holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VectorTestSupport.h"
#include "geometry/GeosLibrary.h"
#include "vectorize/PolyChainList.h"

namespace {

CChain *AddRing(CChainList &list, std::initializer_list<CPointf> pts, bool close = true)
{
    CChain *c = list.NewChain();
    for (const CPointf &p : pts)
        c->AddPoint(p);
    if (close)
        c->Close();
    c->RecalcRect();
    return c;
}

CChain *AddSquare(CChainList &list, float l, float t, float side)
{
    return AddRing(list, {{l, t}, {l + side, t}, {l + side, t + side}, {l, t + side}});
}

// Clipping needs no library opened at run time: without GEOS the square
// across the frame's corner is still cut to the frame.
TEST(PolygonOps, ClippingNeedsNoLibraryOpenedAtRunTime)
{
    CChainList list;
    AddSquare(list, 10, 10, 20);
    AddSquare(list, 90, 90, 20);
    auto frame = MakeChain({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    PretendGeosMissing(true);
    const BOOL clipped = ClipToPolygon(list, *frame);
    PretendGeosMissing(false);
    EXPECT_TRUE(clipped);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_DOUBLE_EQ(std::fabs(list.GetTail()->GetArea()), 100.0);
}

TEST(PolygonOps, HolesOfTheClippedAreaComeOutAsRings)
{
    CChainList source;
    // A ring that runs round a square hole and back, crossing the frame's
    // right side: the piece keeps the hole.
    CChain *ring = AddRing(source, {{50, 10}, {150, 10}, {150, 90}, {50, 90}, {50, 10}, {60, 20}, {60, 80},
                                    {80, 80}, {80, 20}, {60, 20}});
    auto frame = MakeChain({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    CChainList out;
    ASSERT_TRUE(ClipToPolygon(*ring, *frame, out));
    ASSERT_EQ(out.GetCount(), 2);
    double areas = 0;
    for (const CChain *piece : out) {
        EXPECT_TRUE(piece->IsClosed(0));
        areas += std::fabs(piece->GetArea());
    }
    EXPECT_DOUBLE_EQ(areas, 50.0 * 80 + 20 * 60);
}

TEST(PolygonOps, ClippedPiecesKeepTheLinesProperties)
{
    CChainList source;
    CChain *line = AddSquare(source, -5, 2, 10); // crosses the frame's left side
    line->m_layer = 7;
    line->m_color = 0x123456;
    line->m_penStyle = 2;
    line->m_id = 42.0f;
    line->m_width = 3;
    auto frame = MakeChain({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});

    CChainList out;
    ASSERT_TRUE(ClipToPolygon(*line, *frame, out));
    ASSERT_EQ(out.GetCount(), 1);
    const CChain *piece = out.GetHead();
    EXPECT_TRUE(piece->IsClosed(0));
    EXPECT_DOUBLE_EQ(piece->GetArea(), 50.0);
    EXPECT_EQ(piece->m_layer, 7);
    EXPECT_EQ(piece->m_color, 0x123456u);
    EXPECT_EQ(piece->m_penStyle, 2);
    EXPECT_EQ(piece->m_id, 42.0f);
    EXPECT_EQ(piece->m_width, 1);
    EXPECT_EQ(piece->m_bounds.left, -1); // bounds recomputed: 0 less the width
}

TEST(PolygonOps, ConcaveLineFallsIntoTwoPieces)
{
    CChainList source;
    // A U shape whose two arms reach above the frame's top.
    CChain *u = AddRing(source, {{10, -20}, {20, -20}, {20, 30}, {40, 30}, {40, -20}, {50, -20}, {50, 40}, {10, 40}});
    auto frame = MakeChain({{0, 35}, {100, 35}, {100, 100}, {0, 100}, {0, 35}});
    auto top = MakeChain({{0, 0}, {100, 0}, {100, 20}, {0, 20}, {0, 0}});
    CChainList out;
    ASSERT_TRUE(ClipToPolygon(*u, *frame, out));
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_DOUBLE_EQ(out.GetHead()->GetArea(), 200.0);
    out.DeleteAll();
    ASSERT_TRUE(ClipToPolygon(*u, *top, out));
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_DOUBLE_EQ(out.GetHead()->GetArea() + out.GetTail()->GetArea(), 400.0);
}

TEST(PolygonOps, ListIsReplacedByThePiecesOfItsClosedLines)
{
    CChainList list;
    AddSquare(list, 10, 10, 20);                        // inside: kept whole
    AddSquare(list, 90, 90, 20);                        // crosses: cut
    AddSquare(list, 300, 300, 5);                       // outside: gone
    AddRing(list, {{1, 1}, {5, 5}, {9, 1}}, false);     // open: gone
    auto frame = MakeChain({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    ASSERT_TRUE(ClipToPolygon(list, *frame));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_DOUBLE_EQ(list.GetHead()->GetArea(), 400.0);
    EXPECT_DOUBLE_EQ(list.GetTail()->GetArea(), 100.0);
}

TEST(PolygonOps, ClipThatRunsOutOfMemoryLeavesTheListAsItWas)
{
    CChainList list;
    AddSquare(list, 10, 10, 20);
    AddSquare(list, 90, 90, 20);
    auto frame = MakeChain({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    bool sawFailure = false;
    for (long n = 1; n < 60; n++) {
        BOOL ok;
        {
            InjectNewFailure fail(n);
            ok = ClipToPolygon(list, *frame);
        }
        if (!ok) {
            sawFailure = true;
            ASSERT_EQ(list.GetCount(), 2);
            EXPECT_DOUBLE_EQ(list.GetTail()->GetArea(), 400.0);
        } else {
            // Every line made it through: nothing was lost to the failure.
            ASSERT_EQ(list.GetCount(), 2);
            EXPECT_DOUBLE_EQ(list.GetTail()->GetArea(), 100.0);
        }
        // A successful run cuts the second square; start again.
        list.DeleteAll();
        AddSquare(list, 10, 10, 20);
        AddSquare(list, 90, 90, 20);
    }
    EXPECT_TRUE(sawFailure);
}

TEST(PolygonOps, NestedRingsAlternateOuterAndHole)
{
    CChainList source;
    CChain *outer = AddSquare(source, 0, 0, 100);
    AddSquare(source, 40, 40, 20); // island
    CChain *hole = AddSquare(source, 20, 20, 60);
    AddSquare(source, 200, 0, 10); // a polygon of its own
    AddRing(source, {{1, 1}, {2, 2}, {3, 1}}, false); // open: not a ring
    const std::vector<CPointf> outerBefore = outer->Points();

    CPolyChainList polys;
    ASSERT_TRUE(polys.BuildFromChains(source));
    ASSERT_EQ(polys.GetCount(), 3);
    // Largest first: the outer square with its hole, then the island, then the small square.
    const CPolyChain *p0 = polys.GetAt(0);
    ASSERT_EQ(p0->GetPartCount(), 2);
    EXPECT_EQ(p0->m_outer->GetBoundsF().right, 100.0f);
    EXPECT_EQ(p0->m_holes.GetHead()->GetBoundsF().left, 20.0f);
    const CPolyChain *p1 = polys.GetAt(1);
    EXPECT_EQ(p1->GetPartCount(), 1);
    EXPECT_EQ(p1->m_outer->GetBoundsF().left, 40.0f);
    EXPECT_EQ(polys.GetAt(2)->GetPartCount(), 1);

    // Outer rings turn positive and holes negative, on copies.
    for (int i = 0; i < polys.GetCount(); i++) {
        const CPolyChain *p = polys.GetAt(i);
        EXPECT_TRUE(p->m_outer->IsOrientationPositive());
        EXPECT_NE(p->m_outer, outer);
        for (const CChain *h : p->m_holes) {
            EXPECT_FALSE(h->IsOrientationPositive());
            EXPECT_NE(h, hole);
        }
    }
    EXPECT_LT(SignedArea(*p0->m_outer) * SignedArea(*p0->m_holes.GetHead()), 0.0);
    EXPECT_EQ(outer->Points(), outerBefore);
    EXPECT_EQ(source.GetCount(), 5);
}

TEST(PolygonOps, TheDocumentsRingsKeepTheirDirection)
{
    CChainList source;
    CChain *outer = AddSquare(source, 0, 0, 100);
    CChain *hole = AddSquare(source, 20, 20, 60);
    outer->SetOrientation(FALSE);
    hole->SetOrientation(TRUE);
    CPolyChainList polys;
    ASSERT_TRUE(polys.BuildFromChains(source));
    EXPECT_FALSE(outer->IsOrientationPositive());
    EXPECT_TRUE(hole->IsOrientationPositive());
    EXPECT_TRUE(polys.GetAt(0)->m_outer->IsOrientationPositive());
    EXPECT_FALSE(polys.GetAt(0)->m_holes.GetHead()->IsOrientationPositive());
}

TEST(PolygonOps, TwoIslandsInOneHoleAndHolesInTwoPolygons)
{
    CChainList source;
    AddSquare(source, 0, 0, 100);
    AddSquare(source, 10, 10, 80);   // hole
    AddSquare(source, 20, 20, 10);   // island
    AddSquare(source, 60, 60, 10);   // island
    AddSquare(source, 22, 22, 4);    // hole of the first island
    AddSquare(source, 200, 0, 50);
    AddSquare(source, 210, 10, 5);   // hole of the last polygon
    CPolyChainList polys;
    ASSERT_TRUE(polys.BuildFromChains(source));
    ASSERT_EQ(polys.GetCount(), 4);
    std::vector<int> parts;
    for (int i = 0; i < polys.GetCount(); i++)
        parts.push_back(polys.GetAt(i)->GetPartCount());
    EXPECT_EQ(parts, (std::vector<int>{2, 2, 2, 1}));
}

// A polygon layer as the polygon builder leaves it: a ring for each cell of
// a grid and the outer ring round them all, through every cell corner on
// the edge, the other way round.
void AddLayerGrid(CChainList &list, int columns, int rows, float side, float left = 0, float top = 0)
{
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
            AddSquare(list, left + c * side, top + r * side, side);
    std::vector<CPointf> round;
    for (int c = 0; c <= columns; c++)
        round.emplace_back(left + c * side, top);
    for (int r = 1; r <= rows; r++)
        round.emplace_back(left + columns * side, top + r * side);
    for (int c = columns - 1; c >= 0; c--)
        round.emplace_back(left + c * side, top + rows * side);
    for (int r = rows - 1; r >= 0; r--)
        round.emplace_back(left, top + r * side);
    CChain *outline = list.NewChain();
    for (auto p = round.rbegin(); p != round.rend(); ++p)
        outline->AddPoint(*p);
    outline->RecalcRect();
}

std::vector<float> PolygonAreas(const CPolyChainList &polys)
{
    std::vector<float> areas;
    for (int i = 0; i < polys.GetCount(); i++) {
        double area = polys.GetAt(i)->m_outer->GetArea();
        for (const CChain *hole : polys.GetAt(i)->m_holes)
            area -= hole->GetArea();
        areas.push_back(static_cast<float>(area));
    }
    return areas;
}

TEST(PolygonOps, APolygonLayersFacesArePolygonsNotHolesOfItsOuterRing)
{
    // 150 x 150: enough cells that their edges are looked up on several
    // threads.
    for (const auto &[columns, rows] : std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {5, 7}, {30, 30}, {150, 150}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        CChainList source;
        AddLayerGrid(source, columns, rows, 10);
        CPolyChainList polys;
        ASSERT_TRUE(polys.BuildFromChains(source));
        EXPECT_EQ(polys.GetCount(), columns * rows);
        EXPECT_EQ(polys.OutlinesLeftOut(), 1);
        std::set<const CChain *> outers;
        for (int i = 0; i < polys.GetCount(); i++) {
            EXPECT_EQ(polys.GetAt(i)->GetPartCount(), 1);
            EXPECT_EQ(polys.GetAt(i)->m_outer->GetArea(), 100.0);
            outers.insert(polys.GetAt(i)->m_outer);
        }
        EXPECT_EQ(outers.size(), static_cast<size_t>(columns * rows));
    }
    // A face left out of the layer: the outer ring is a polygon of what
    // the others leave of it. An island inside a face stays its hole.
    CChainList source;
    AddLayerGrid(source, 3, 3, 10);
    source.DeleteChain(source.GetHead());
    AddSquare(source, 13, 13, 4);
    CPolyChainList polys;
    ASSERT_TRUE(polys.BuildFromChains(source));
    std::vector<float> areas = PolygonAreas(polys);
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<float>{84, 100, 100, 100, 100, 100, 100, 100, 100}));
    EXPECT_EQ(polys.OutlinesLeftOut(), 0);
}

// A traced outline sharing a few edges with its holes (a stroke too thin
// to keep between them) keeps them as holes.
TEST(PolygonOps, AnOutlineSharingAFewEdgesWithItsHolesKeepsThem)
{
    CChainList few;
    AddRing(few, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {40, 40}, {0, 40}});
    AddRing(few, {{0, 0}, {10, 0}, {5, 5}});
    AddRing(few, {{10, 0}, {20, 0}, {15, 5}});
    AddRing(few, {{30, 0}, {40, 0}, {35, 5}});
    CPolyChainList polys;
    ASSERT_TRUE(polys.BuildFromChains(few));
    ASSERT_EQ(polys.GetCount(), 1);
    EXPECT_EQ(polys.GetAt(0)->GetPartCount(), 4);
}

TEST(PolygonOps, BuildNeedsLines)
{
    CChainList source;
    CPolyChainList polys;
    EXPECT_FALSE(polys.BuildFromChains(source));
    AddRing(source, {{1, 1}, {5, 5}, {9, 1}}, false);
    EXPECT_TRUE(polys.BuildFromChains(source));
    EXPECT_EQ(polys.GetCount(), 0);
}

TEST(PolygonOps, BuildThatRunsOutOfMemoryFails)
{
    CChainList source;
    AddSquare(source, 0, 0, 100);
    AddSquare(source, 20, 20, 60);
    AddSquare(source, 200, 0, 10);
    bool sawFailure = false;
    for (long n = 1; n < 30; n++) {
        CPolyChainList polys;
        BOOL ok;
        {
            InjectNewFailure fail(n);
            ok = polys.BuildFromChains(source);
        }
        sawFailure |= !ok;
        if (ok) {
            EXPECT_EQ(polys.GetCount(), 2);
        }
    }
    EXPECT_TRUE(sawFailure);
}

TEST(PolygonOps, PartAndPointCounts)
{
    CChainList rings;
    CChain *outer = AddSquare(rings, 0, 0, 100);                     // 5 vertices
    CChain *h1 = AddRing(rings, {{10, 10}, {20, 10}, {15, 20}});     // 4
    CChain *h2 = AddSquare(rings, 50, 50, 10);                       // 5
    CPolyChainList polys;
    CPolyChain *p = polys.AddPolyChain(outer);
    ASSERT_NE(p, nullptr);
    p->m_holes.Add(h1);
    p->m_holes.Add(h2);
    EXPECT_EQ(p->GetPartCount(), 3);
    EXPECT_EQ(p->GetPointCount(), 14);
    const int expected[] = {0, 5, 9, 14, 14};
    for (int n = 0; n <= 4; n++)
        EXPECT_EQ(p->CountPointsInParts(n), expected[n]) << n;
    CPolyChain none;
    EXPECT_EQ(none.GetPartCount(), 0);
    EXPECT_EQ(none.CountPointsInParts(2), 0);
}

} // namespace
