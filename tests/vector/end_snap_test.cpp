// End snapping: the window walk, the end-snap engine behind Snap Lines and
// the form-polygon tool, and the pairwise modes (direction snapping, moving
// ends onto neighbours, snapping polygons).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "platform/UiServices.h"
#include "vector/EndSnap.h"

namespace {

const RECT kSnapWorkspace{0, 0, 4000, 4000};

} // namespace

TEST(RingSearchOrder, CentreThenRingsFourSidesAtATime)
{
    std::vector<POINT> order;
    MakeRingSearchOrder(POINT{5, 5}, 3, order);
    const std::vector<std::pair<int, int>> expected = {{5, 5}, {4, 4}, {6, 4}, {6, 6}, {4, 6},
                                                       {5, 4}, {6, 5}, {5, 6}, {4, 5}};
    ASSERT_EQ(order.size(), expected.size());
    for (size_t i = 0; i < order.size(); i++)
        EXPECT_EQ(std::make_pair(order[i].x, order[i].y), expected[i]) << i;

    MakeRingSearchOrder(POINT{0, 0}, 7, order);
    std::set<std::pair<int, int>> distinct;
    for (const POINT &p : order) {
        EXPECT_LE(std::abs(p.x), 3);
        EXPECT_LE(std::abs(p.y), 3);
        distinct.insert({p.x, p.y});
    }
    EXPECT_EQ(order.size(), 49u);
    EXPECT_EQ(distinct.size(), 49u);

    MakeRingSearchOrder(POINT{0, 0}, 0, order);
    EXPECT_TRUE(order.empty());
}

TEST(PackPointKey, OrdersByXThenY)
{
    EXPECT_LT(PackPointKey(-1, 100), PackPointKey(0, -100));
    EXPECT_LT(PackPointKey(3, -5), PackPointKey(3, 4));
    EXPECT_LT(PackPointKey(INT_MIN, INT_MAX), PackPointKey(INT_MIN + 1, INT_MIN));
}

TEST(SnapLineEnds, GridOfBrokenRowsBecomesOneLinePerRow)
{
    // 200 rows of 200 pieces each, 10 pixels long with 1-pixel gaps; the
    // rows lie 10 pixels apart, beyond the 5 x 5 window.
    CChainList list;
    for (int row = 0; row < 200; row++)
        for (int k = 0; k < 200; k++)
            AddLine(list, {{k * 10.0f, row * 10.0f}, {k * 10.0f + 9.0f, row * 10.0f}});
    ASSERT_TRUE(list.SnapLineEnds(2, kSnapWorkspace, 0));
    ASSERT_EQ(list.GetCount(), 200);
    int row = 0;
    for (const CChain *c : list) {
        ASSERT_EQ(c->GetCount(), 400);
        const CPointf a = c->Points().front(), b = c->Points().back();
        EXPECT_EQ(std::min(a.x, b.x), 0.0f);
        EXPECT_EQ(std::max(a.x, b.x), 1999.0f);
        EXPECT_EQ(a.y, row * 10.0f);
        EXPECT_EQ(b.y, row * 10.0f);
        row++;
    }
}

TEST(SnapLineEnds, ThreeEndsInOneWindowJoinTheNearestPair)
{
    // (10, 10) lies 1 from (11, 10) and 1.41 from (11.4, 11); the third end
    // stays free.
    CChainList list;
    AddLine(list, {{10, 100}, {10, 10}});
    AddLine(list, {{11.4f, 11}, {-80, 11}});
    AddLine(list, {{11, 10}, {11, -80}});
    ASSERT_TRUE(list.SnapLineEnds(2, kSnapWorkspace, 0));
    ASSERT_EQ(list.GetCount(), 2);
    const std::vector<std::vector<CPointf>> expected = {{{11.4f, 11}, {-80, 11}},
                                                        {{10, 100}, {10, 10}, {11, 10}, {11, -80}}};
    EXPECT_EQ(PointsOf(list), expected);

    // Three lines ending at one junction, and two such junctions 2 pixels
    // apart with a line between them: no end has one nearest end, so
    // nothing is joined (a line would run into the junction and back).
    CChainList junctions;
    AddLine(junctions, {{10, 10}, {0, 0}});
    AddLine(junctions, {{10, 10}, {0, 20}});
    AddLine(junctions, {{10, 10}, {12, 10}});
    AddLine(junctions, {{12, 10}, {30, 0}});
    AddLine(junctions, {{12, 10}, {30, 20}});
    ASSERT_TRUE(junctions.SnapLineEnds(3, kSnapWorkspace, 0));
    EXPECT_EQ(junctions.GetCount(), 5);
}

TEST(SnapLineEnds, ClosedLinesStayClosed)
{
    // A square and a line ending at its closing corner, another at a corner
    // of a second square: the squares keep their rings, the lines their ends.
    CChainList list;
    AddLine(list, {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
    AddLine(list, {{0, 0}, {-30, -30}});
    AddLine(list, {{100, 0}, {120, 0}, {120, 20}, {100, 20}, {100, 0}});
    AddLine(list, {{121, 21}, {150, 50}});
    ASSERT_TRUE(list.SnapLineEnds(3, kSnapWorkspace, 0));
    ASSERT_EQ(list.GetCount(), 4);
    int rings = 0;
    for (const CChain *c : list)
        rings += c->GetCount() == 5 && c->Points().front() == c->Points().back();
    EXPECT_EQ(rings, 2);
}

TEST(SnapLineEnds, WindowOfToleranceTwoIsFiveByFive)
{
    struct Case {
        float dx, dy;
        int lines;
    };
    for (const Case &k : {Case{2, 2, 1}, Case{-2, 2, 1}, Case{2, -2, 1}, Case{3, 0, 2}, Case{0, 3, 2}, Case{2.4f, 0, 1},
                          Case{2.6f, 0, 2}}) {
        CChainList list;
        AddLine(list, {{0, 100}, {100, 100}});
        AddLine(list, {{100 + k.dx, 100 + k.dy}, {200, 300}});
        ASSERT_TRUE(list.SnapLineEnds(2, kSnapWorkspace, 0));
        EXPECT_EQ(list.GetCount(), k.lines) << k.dx << "," << k.dy;
    }
}

TEST(SnapLineEnds, SameIdRuleAndTheLayerOnly)
{
    CChainList list;
    AddLine(list, {{0, 0}, {10, 0}}, 3)->m_id = 10.0f;
    CChain *b = AddLine(list, {{11, 0}, {20, 0}}, 3);
    b->m_id = 10.5f;
    ASSERT_TRUE(list.SnapLineEnds(2, kSnapWorkspace, 3));
    EXPECT_EQ(list.GetCount(), 2);

    b = list.GetTail();
    b->m_id = 10.0f;
    // Another layer's run leaves them; their own layer's run joins them.
    ASSERT_TRUE(list.SnapLineEnds(2, kSnapWorkspace, 4));
    EXPECT_EQ(list.GetCount(), 2);
    ASSERT_TRUE(list.SnapLineEnds(2, kSnapWorkspace, 3));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead()->GetCount(), 4);

    // Same ID, different layers: never joined, and the other layer's line
    // keeps its place (it is not rebuilt).
    CChainList mixed;
    AddLine(mixed, {{0, 0}, {10, 0}}, 3);
    CChain *other = AddLine(mixed, {{11, 0}, {20, 0}}, 7);
    ASSERT_TRUE(mixed.SnapLineEnds(2, kSnapWorkspace, 3));
    EXPECT_EQ(mixed.GetCount(), 2);
    EXPECT_EQ(mixed.GetHead(), other);
    ASSERT_TRUE(mixed.SnapLineEnds(2, kSnapWorkspace, kEveryLayer));
    EXPECT_EQ(mixed.GetCount(), 1);
}

TEST(SnapLineEnds, EveryEnteredLineIsRebuiltAtTheTail)
{
    CChainList list;
    AddLine(list, {{0, 0}, {10, 0}});
    CChain *single = AddLine(list, {{500, 500}});
    AddLine(list, {{0, 200}, {10, 200}});
    const int width = 3;
    list.GetTail()->m_width = width;
    list.GetTail()->m_penStyle = 2;
    ASSERT_TRUE(list.SnapLineEnds(2, kSnapWorkspace, 0));
    ASSERT_EQ(list.GetCount(), 3);
    auto it = list.begin();
    EXPECT_EQ(*it, single); // never entered: keeps its place at the head now
    ++it;
    EXPECT_EQ((*it)->Points().front().y, 0.0f);
    ++it;
    EXPECT_EQ((*it)->m_width, width);
    EXPECT_EQ((*it)->m_penStyle, 2);
    EXPECT_EQ((*it)->m_bounds.left, 0 - width);
}

TEST(SnapLineEnds, ImpossibleWindowIsRefusedHugeOneStillRuns)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CChainList list;
    AddLine(list, {{0, 0}, {10, 0}});
    AddLine(list, {{12, 0}, {30, 0}});
    const auto before = PointsOf(list);
    EXPECT_FALSE(list.SnapLineEnds(INT_MAX, kSnapWorkspace, 0));
    EXPECT_TRUE(ui.Saw("Out of memory. Snap line failed."));
    EXPECT_EQ(PointsOf(list), before);

    // A window of (2e6 + 1)^2 positions looks only where ends are: all four
    // ends see each other, the nearest pair is linked, and it ends at once.
    ui.events.clear();
    EXPECT_TRUE(list.SnapLineEnds(1000000, kSnapWorkspace, 0));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(EndSnapEngine, TheNearestPairWithOrWithoutProgress)
{
    for (BOOL progress : {TRUE, FALSE}) {
        CChainList list;
        AddLine(list, {{10, 100}, {10, 10}});
        AddLine(list, {{11, 10}, {11, 300}});
        AddLine(list, {{12, 11}, {300, 11}});
        EndSnapEngine engine(&list, 0, 0, 0);
        ASSERT_TRUE(engine.BuildEndTable());
        ASSERT_TRUE(engine.Run(2, FALSE, progress));
        engine.FreeTable();
        // (10, 10) and (11, 10) are the nearest pair; (12, 11) stays free.
        ASSERT_EQ(list.GetCount(), 2) << progress;
        EXPECT_EQ(list.GetHead()->GetCount(), 4) << progress;
    }
}

TEST(EndSnapEngine, TableIsSortedStablyAndPaired)
{
    CChainList list;
    AddLine(list, {{5, 5}, {1, 1}});
    AddLine(list, {{5, 5}, {9, 9}});
    AddLine(list, {{3, 3}, {3, 3.2f}}); // both ends on one key
    EndSnapEngine engine(&list, 0, 0, 0);
    ASSERT_TRUE(engine.BuildEndTable());
    const auto &t = engine.Table();
    ASSERT_EQ(t.size(), 6u);
    for (size_t i = 1; i < t.size(); i++)
        EXPECT_LE(t[i - 1].key, t[i].key);
    // Equal keys keep list order: line 0's first end before line 1's.
    EXPECT_EQ(t[3].key, PackPointKey(5, 5));
    EXPECT_EQ(t[3].lineNumber, 0);
    EXPECT_EQ(t[4].lineNumber, 1);
    EXPECT_EQ(t[1].endFlag, 0);
    EXPECT_EQ(t[2].endFlag, 1);
    for (size_t i = 0; i < t.size(); i++) {
        const ChainEndRecord &o = t[static_cast<size_t>(t[i].otherEnd)];
        EXPECT_EQ(o.lineNumber, t[i].lineNumber);
        EXPECT_NE(o.endFlag, t[i].endFlag);
    }
}

TEST(FormPolygon, ClosesOneLineBelowTheTolerance)
{
    for (float gap : {49.9f, 50.0f}) {
        CChainList list;
        AddLine(list, {{0, 0}, {0, 100}, {gap, 0}});
        CChain out;
        const BOOL ok = list.FormPolygon(50, out);
        EXPECT_EQ(ok != FALSE, gap < 50.0f) << gap;
        if (ok) {
            ASSERT_EQ(out.GetCount(), 4);
            EXPECT_EQ(out.Points().front(), out.Points().back());
        }
        EXPECT_EQ(list.GetCount(), 1);
    }
    CChainList empty;
    AddLine(empty, {});
    CChain out;
    EXPECT_FALSE(empty.FormPolygon(50, out));
}

TEST(FormPolygon, JoinsSeveralLinesAndLeavesTheListAlone)
{
    // Four sides of a square with gaps of a few pixels at the corners.
    CChainList list;
    AddLine(list, {{0, 0}, {100, 0}});
    AddLine(list, {{102, 1}, {101, 100}});
    AddLine(list, {{99, 102}, {1, 101}});
    AddLine(list, {{-1, 98}, {0, 3}});
    const auto before = PointsOf(list);
    CChain out;
    ASSERT_TRUE(list.FormPolygon(5, out));
    EXPECT_EQ(out.GetCount(), 9);
    EXPECT_EQ(out.Points().front(), out.Points().back());
    EXPECT_EQ(PointsOf(list), before);

    // Two lines that do not meet.
    CChainList apart;
    AddLine(apart, {{0, 0}, {10, 0}});
    AddLine(apart, {{500, 0}, {510, 0}});
    EXPECT_FALSE(apart.FormPolygon(50, out));
}

TEST(SnapByDirection, LimitInDegreesNearestCandidateLockedLayersStay)
{
    struct Case {
        std::initializer_list<CPointf> second;
        int lines;
    };
    // Parallel lines 1 pixel apart run back (a hairpin, 180 degrees), a
    // U-turn, a bend of 40 and one of 50 degrees, straight on.
    const float c40 = 100 + 50 * std::cos(40 * 3.14159265f / 180), s40 = 50 * std::sin(40 * 3.14159265f / 180);
    const float c50 = 100 + 50 * std::cos(50 * 3.14159265f / 180), s50 = 50 * std::sin(50 * 3.14159265f / 180);
    for (const Case &k : {Case{{{100, 1}, {0, 1}}, 2}, Case{{{100, 20}, {0, 20}}, 2}, Case{{{100, 0}, {c40, s40}}, 1},
                          Case{{{100, 0}, {c50, s50}}, 2}, Case{{{101, 0}, {200, 0}}, 1},
                          Case{{{101, 0}, {200, -1}}, 1}}) {
        CChainList list;
        AddLine(list, {{0, 0}, {100, 0}});
        AddLine(list, k.second);
        list.SnapLineEndsByDirection(60, 45.0f);
        EXPECT_EQ(list.GetCount(), k.lines) << k.second.begin()[1].x << "," << k.second.begin()[1].y;
    }

    // A direction just below the x axis and one just above it differ by a
    // little, not by nearly a full turn.
    CChainList wrap;
    AddLine(wrap, {{0, 1}, {100, 0}});
    AddLine(wrap, {{101, 0}, {200, 1}});
    wrap.SnapLineEndsByDirection(60, 45.0f);
    EXPECT_EQ(wrap.GetCount(), 1);

    // Two candidates near the end: the nearer pair that turns little
    // enough is joined, whatever else lies near.
    CChainList two;
    AddLine(two, {{0, 0}, {100, 0}});
    AddLine(two, {{108, -5}, {300, -200}});
    AddLine(two, {{110, 5}, {300, 5}});
    two.SnapLineEndsByDirection(60, 45.0f);
    ASSERT_EQ(two.GetCount(), 2);
    EXPECT_EQ(two.GetHead()->Points().back(), CPointf(300, -200));

    // A line on a locked layer is neither joined nor joined to.
    CChainList locked;
    AddLine(locked, {{0, 0}, {100, 0}}, 2);
    AddLine(locked, {{101, 0}, {200, 0}}, 2);
    const auto before = PointsOf(locked);
    locked.SnapLineEndsByDirection(60, 45.0f, [](int layer) { return layer == 2; });
    EXPECT_EQ(PointsOf(locked), before);
}

TEST(SnapByDirection, MatchTypesFollowTheEndPairs)
{
    auto p = MakeChain({{0, 0}, {10, 0}});
    struct Case {
        CPointf a, b;
        int type;
    };
    for (const Case &k : {Case{{-1, 0}, {-10, 0}, 1}, Case{{-10, 0}, {-1, 0}, 2}, Case{{11, 0}, {20, 0}, 3},
                          Case{{20, 0}, {11, 0}, 4}, Case{{30, 0}, {40, 0}, 0}}) {
        auto r = MakeChain({k.a, k.b});
        // Straight on: the directions agree for every type.
        EXPECT_EQ(p->MatchEndsWithDirection(*r, 4.0f, 0.001f), k.type);
    }
}

TEST(MoveEndsToNeighbours, EndsMoveWidthsStay)
{
    CChainList list;
    CChain *a = AddLine(list, {{0, 0}, {50, 0}});
    a->m_width = 2;
    // Widths with the bits an earlier layout used as markers are no markers.
    CChain *b = AddLine(list, {{52, 1}, {52, 80}});
    b->m_width = 0x11002;
    CChain *c = AddLine(list, {{0, 3}, {-60, 40}});
    c->m_width = 0x1000;
    list.MoveEndsToNeighbours(4.0f);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(a->m_width, 2);
    EXPECT_EQ(b->m_width, 0x11002);
    EXPECT_EQ(c->m_width, 0x1000);
    EXPECT_EQ(b->Points().front(), CPointf(50, 0));
    EXPECT_EQ(c->Points().front(), CPointf(0, 0));
    EXPECT_EQ(a->Points().front(), CPointf(0, 0));
}

TEST(SnapPolygons, VerticesGoToVerticesOrOntoEdges)
{
    CChainList list;
    CChain *s = AddLine(list, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    AddLine(list, {{12, -1}, {30, -1}, {30, 30}, {12, 30}, {12, -1}});
    CChain *open = AddLine(list, {{9, 9}, {11, 11}}); // not closed: left alone
    ASSERT_TRUE(list.SnapPolygons(2));
    // (10, 0) is within 2 of the vertex (12, -1); (10, 10) lies 2 from the
    // edge x = 12 and moves onto its foot.
    EXPECT_EQ(s->Points()[1], CPointf(12, -1));
    EXPECT_EQ(s->Points()[2], CPointf(12, 10));
    EXPECT_EQ(s->Points()[0], CPointf(0, 0));
    EXPECT_EQ(open->Points()[0], CPointf(9, 9));

    // A slanted edge: the foot of the perpendicular.
    auto p = MakeChain({{5, 6}, {40, 40}, {5, 6}});
    auto q = MakeChain({{0, 0}, {10, 10}, {0, 0}});
    p->SnapVerticesOnto(*q, 2);
    EXPECT_NEAR(p->Points()[0].x, 5.5f, 1e-5);
    EXPECT_NEAR(p->Points()[0].y, 5.5f, 1e-5);
}
