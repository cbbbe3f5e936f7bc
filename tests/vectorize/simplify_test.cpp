// Douglas-Peucker simplification of lines and point chains, and the point
// chain the line follower fills.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "support/TestSupport.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vectorize/Simplify.h"

namespace {

// Holds the line and point-chain simplifiers against hand-worked cases and against a plain
// recursive model of the same splitting rule. Small helpers turn literal points into a line or a
// point chain and read a chain back, so a test states its input, simplifies in place and compares
// the points left and the returned count. That count is the number of points kept, but 0 where the
// input is left as it was: two points, a null line or a failed allocation. Recorded UI messages
// stand in for error reports, so tests that compare them clear them between steps.
std::unique_ptr<CChain> Line(const std::vector<CPointf> &pts)
{
    auto c = std::make_unique<CChain>(1, 0.0f, 0x00FF00);
    for (const CPointf &p : pts)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

// Needs at least one point. The first goes in as the midpoint of itself and itself, which is the
// point unchanged, because AppendPoint refuses an empty chain.
void FillChain(PointChain &chain, const std::vector<POINT> &pts)
{
    chain.AppendFirstMidpoint(pts[0].x, pts[0].y, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); i++)
        chain.AppendPoint(pts[i].x, pts[i].y);
}

// Walks the next links and ignores m_count, so a node lost or left behind shows up as a difference
// between the two.
std::vector<POINT> ChainPoints(const PointChain &chain)
{
    std::vector<POINT> out;
    for (const PointChainNode *n = chain.m_head; n; n = n->next)
        out.push_back(POINT{n->x, n->y});
    return out;
}

// The simplification written as a plain recursion over the same rules:
// split at the farthest point (the later of equal ones) when it lies beyond
// the tolerance from the chord and beyond 1.5 tolerances from the anchor.
void ReferenceSplit(const std::vector<CPointf> &p, int a, int z, double tol, std::vector<int> &kept)
{
    // Lower than a real distance can be, so the first inner point replaces it; with no inner
    // point, far stays at a.
    float maxD = -1000000.0f;
    int far = a;
    for (int i = a + 1; i < z; i++) {
        const float d = DistanceToLineF(p[a].x, p[a].y, p[z].x, p[z].y, p[i].x, p[i].y);
        if (!(maxD > d))
            maxD = d;
        // Compares with the running maximum after its update, so a tie moves far to the later
        // index: distances 5 and 5 at indices 1 and 2 give far = 2.
        if (std::fabs(maxD - d) < 0.0001f)
            far = i;
    }
    // The test far != a ends the recursion on a stretch without inner points. A tolerance of -1e9
    // would pass both other tests there, as -1000000 and 0 each exceed their limits.
    if (far != a && maxD > tol && DistanceF(p[a].x, p[a].y, p[far].x, p[far].y) > 1.5 * tol) {
        // The left part goes first so that indices come out ascending. The split point is added
        // once, as the end of the left part.
        ReferenceSplit(p, a, far, tol, kept);
        ReferenceSplit(p, far, static_cast<int>(z), tol, kept);
    } else {
        // Only the end is recorded; the start is already in the list, from the stretch before or
        // from the initial 0.
        kept.push_back(z);
    }
}

std::vector<CPointf> ReferenceSimplify(const std::vector<CPointf> &p, double tol)
{
    std::vector<int> kept{0};
    ReferenceSplit(p, 0, static_cast<int>(p.size()) - 1, tol, kept);
    std::vector<CPointf> out;
    for (int i : kept)
        out.push_back(p[static_cast<size_t>(i)]);
    return out;
}

} // namespace

TEST(Simplify, DistanceFunctions)
{
    EXPECT_FLOAT_EQ(DistanceToLineF(0, 0, 10, 0, 3, 4), 4.0f);
    EXPECT_FLOAT_EQ(DistanceToLineF(2, 2, 2, 2, 5, 6), 5.0f); // a = b: distance from b
    // The point lies on the negative side of a vertical line, so this also pins the distance as
    // unsigned.
    EXPECT_FLOAT_EQ(DistanceToLineI(0, 0, 0, 10, -3, 7), 3.0f);
    EXPECT_FLOAT_EQ(DistanceToLineI(1, 1, 1, 1, 4, 5), 5.0f);
    EXPECT_EQ(DistanceF(1, 1, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(DistanceI(0, 0, 3, 4), 5.0f);
    // Extreme coordinates stay finite and defined (no integer overflow).
    EXPECT_TRUE(std::isfinite(DistanceToLineI(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MIN)));
    EXPECT_TRUE(std::isfinite(DistanceI(INT_MIN, INT_MIN, INT_MAX, INT_MAX)));
}

TEST(Simplify, PolylineCases)
{
    struct Case {
        const char *name;
        std::vector<CPointf> in;
        double tolerance;
        std::vector<CPointf> out;
    };
    // In the third case 3.5 exceeds 2 and the anchor distance 3.73 exceeds 3, so the point splits.
    // In the last, splitting at the earlier point (5,5) would leave (10,5) only 1.58 from the
    // chord (5,5)-(20,0) and give a different line, so the result shows which of the two was
    // chosen.
    const std::vector<Case> cases = {
        {"collinear middle goes", {{0, 0}, {5, 0}, {10, 0}}, 0.6, {{0, 0}, {10, 0}}},
        // 2.5 from the chord but only 2.82 from the anchor (not beyond 3).
        {"near the anchor goes", {{0, 0}, {1.3f, 2.5f}, {10, 0}}, 2.0, {{0, 0}, {10, 0}}},
        {"far from the anchor stays", {{0, 0}, {1.3f, 3.5f}, {10, 0}}, 2.0, {{0, 0}, {1.3f, 3.5f}, {10, 0}}},
        // Both inner points lie 5 from the chord: the later one splits, and
        // the earlier one then lies within 3 of the chord (0,0)-(10,5).
        {"later of equal distances", {{0, 0}, {5, 5}, {10, 5}, {20, 0}}, 3.0, {{0, 0}, {10, 5}, {20, 0}}},
    };
    for (const Case &c : cases) {
        auto line = Line(c.in);
        const int kept = SimplifyPolyline(line.get(), c.tolerance);
        EXPECT_EQ(kept, static_cast<int>(c.out.size())) << c.name;
        // Exact comparison works because kept points are carried over, not recomputed.
        EXPECT_EQ(line->Points(), c.out) << c.name;
    }
}

TEST(Simplify, TwoPointsUnchanged)
{
    auto line = Line({{0, 0}, {5, 5}});
    // The result is 0, not 2, so it can't be read as the line's point count.
    EXPECT_EQ(SimplifyPolyline(line.get(), 1.0), 0);
    EXPECT_EQ(line->GetCount(), 2);
    EXPECT_EQ(SimplifyPolyline(nullptr, 1.0), 0);
}

TEST(Simplify, MatchesRecursiveReferenceOnRandomLines)
{
    // A fixed seed repeats the same lines on each run of a build, so a failing trial number can be
    // reproduced.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> step(-3.0f, 3.0f);
    std::uniform_int_distribution<int> len(3, 300);
    for (int trial = 0; trial < 300; trial++) {
        std::vector<CPointf> pts;
        CPointf p(100, 100);
        const int n = len(rng);
        for (int i = 0; i < n; i++) {
            pts.push_back(p);
            // Whole-pixel steps now and then, so equal distances occur.
            if (trial % 2)
                p = CPointf(p.x + std::round(step(rng)), p.y + std::round(step(rng)));
            else
                p = CPointf(p.x + step(rng), p.y + step(rng));
        }
        // Tolerances run from 0.3 to 3.3 in steps of 0.5. The cycle of 7 is coprime with the odd
        // and even trials, so each tolerance meets both whole-pixel and fractional steps.
        const double tol = 0.3 + (trial % 7) * 0.5;
        auto line = Line(pts);
        const int kept = SimplifyPolyline(line.get(), tol);
        const std::vector<CPointf> expected = ReferenceSimplify(pts, tol);
        // The reference calls the same distance functions, so this checks which points split and
        // in what order, not the distances themselves.
        ASSERT_EQ(line->Points(), expected) << "trial " << trial;
        ASSERT_EQ(kept, static_cast<int>(expected.size()));
        EXPECT_EQ(line->Points().front(), pts.front());
        EXPECT_EQ(line->Points().back(), pts.back());
    }
}

TEST(Simplify, HugeNegativeToleranceEnds)
{
    // Below the search's start value every stretch would "exceed" it; each
    // stretch must still end when no point lies inside it.
    auto line = Line({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    // (1,1) and (2,0) both lie 0.63 from the chord, so index 2 splits first, then index 1 in the
    // left part; all four points stay.
    EXPECT_EQ(SimplifyPolyline(line.get(), -1e9), 4);
}

TEST(Simplify, MemoryFailures)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::vector<CPointf> pts = {{0, 0}, {5, 0}, {10, 0}};
    {
        auto line = Line(pts);
        // Set up after the line is built, so that the line's own allocations don't use up the
        // count.
        InjectAllocFailure fail(1); // the index array
        EXPECT_EQ(SimplifyPolyline(line.get(), 1.0), 0);
        EXPECT_EQ(line->Points(), pts);
        // This failure is silent, while a failed point copy is reported.
        EXPECT_TRUE(ui.Messages().empty());
    }
    {
        auto line = Line(pts);
        InjectAllocFailure fail(2); // the point copy
        EXPECT_EQ(SimplifyPolyline(line.get(), 1.0), 0);
        EXPECT_EQ(line->Points(), pts);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Memory alloc error"});
    }
    ui.events.clear();
    {
        PointChain chain;
        FillChain(chain, {{0, 0}, {5, 0}, {10, 0}});
        InjectAllocFailure fail(2);
        EXPECT_EQ(SimplifyPointChain(&chain, 1.0), 0);
        // The chain must keep all its nodes when the simplification gives up, even though (5,0)
        // would otherwise go.
        EXPECT_EQ(chain.m_count, 3);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Memory alloc error"});
    }
}

TEST(Simplify, ChainListWithProgress)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CChainList list;
    for (int i = 0; i < 5; i++) {
        CChain *c = list.NewChain();
        c->AddPoint(0, static_cast<float>(i));
        c->AddPoint(5, static_cast<float>(i));
        c->AddPoint(10, static_cast<float>(i));
    }
    EXPECT_TRUE(SimplifyChainList(&list, 0.6));
    for (const CChain *c : list)
        EXPECT_EQ(c->GetCount(), 2);
    // The progress range is the number of lines, and the position must end at its upper limit.
    EXPECT_EQ(ui.progressUpper, 5);
    EXPECT_EQ(ui.progressPos, 5);
}

TEST(PointChainSimplify, OpenChainCases)
{
    struct Case {
        double tolerance;
        std::vector<std::pair<int, int>> out;
    };
    // (1, 3) lies 3 from the chord and 3.16 from the anchor: beyond 2 and
    // beyond 1.5 x 2, it splits; within 1.5 x 2.5 it goes.
    const std::vector<Case> cases = {
        {2.0, {{0, 0}, {1, 3}, {20, 0}}},
        {2.5, {{0, 0}, {20, 0}}},
    };
    for (const Case &c : cases) {
        PointChain chain;
        FillChain(chain, {{0, 0}, {1, 3}, {10, 0}, {20, 0}});
        const int kept = SimplifyPointChain(&chain, c.tolerance);
        const auto pts = ChainPoints(chain);
        ASSERT_EQ(kept, static_cast<int>(c.out.size())) << c.tolerance;
        ASSERT_EQ(chain.m_count, kept);
        for (size_t i = 0; i < pts.size(); i++) {
            EXPECT_EQ(pts[i].x, c.out[i].first);
            EXPECT_EQ(pts[i].y, c.out[i].second);
        }
        // The walk above follows next links only, so the tail pointer needs its own check after
        // nodes are dropped.
        EXPECT_EQ(chain.m_tail->x, 20);
    }
}

TEST(PointChainSimplify, ClosedChainIsSimplifiedTwice)
{
    // A 10 x 10 square ring with a point on every pixel, starting and
    // ending at (0, 0).
    std::vector<POINT> ring;
    for (int x = 0; x < 10; x++)
        ring.push_back({x, 0});
    for (int y = 0; y < 10; y++)
        ring.push_back({10, y});
    for (int x = 10; x > 0; x--)
        ring.push_back({x, 10});
    // Runs down to 0 inclusive, unlike the other sides, to repeat (0,0) and close the ring: 41
    // points in all.
    for (int y = 10; y >= 0; y--)
        ring.push_back({0, y});
    PointChain chain;
    FillChain(chain, ring);
    // The closing chord has no length, so distances are measured to the shared end point, and
    // (10,10), 14.14 away, splits first.
    const int kept = SimplifyPointChain(&chain, 1.0);
    // First pass: the corners (0,0) (10,0) (10,10) (0,10) (0,0). The second
    // pass starts at the fourth of them and drops one of the two (0,0).
    const auto pts = ChainPoints(chain);
    ASSERT_EQ(kept, 4);
    ASSERT_EQ(static_cast<int>(pts.size()), 4);
    const std::vector<std::pair<int, int>> expected = {{0, 10}, {0, 0}, {10, 0}, {10, 10}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(pts[i].x, expected[i].first) << i;
        EXPECT_EQ(pts[i].y, expected[i].second) << i;
    }
    EXPECT_FALSE(pts[0].x == 0 && pts[0].y == 0); // no longer begins at the old start
}

TEST(PointChainSimplify, ClosedChainKeepingThreeSkipsTheSecondPass)
{
    PointChain chain;
    FillChain(chain, {{0, 0}, {5, 0}, {10, 0}, {5, 0}, {0, 0}});
    // Point (10,0) lies 10 from the shared end and splits; each (5,0) then lies on its chord and
    // goes. The chain still starts at (0,0), which shows that it wasn't turned round to a new
    // start.
    EXPECT_EQ(SimplifyPointChain(&chain, 1.0), 3);
    const auto pts = ChainPoints(chain);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].x, 0);
    EXPECT_EQ(pts[1].x, 10);
    EXPECT_EQ(pts[2].x, 0);
}

TEST(PointChainSimplify, TwoPointsUnchanged)
{
    PointChain chain;
    FillChain(chain, {{0, 0}, {3, 3}});
    EXPECT_EQ(SimplifyPointChain(&chain, 1.0), 0);
    EXPECT_EQ(chain.m_count, 2);
}

TEST(PointChain, OperationsAndRefusals)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    PointChain chain;

    chain.AppendMidpoint(0, 0, 2, 2);
    chain.AppendPoint(1, 1);
    EXPECT_EQ(chain.m_count, 0);
    // Both appends are refused on an empty chain, each with its own message.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"First point is not existed", "First point is not existed"}));
    ui.events.clear();

    // Midpoints halve toward zero: 1 - (1 - 4) / 2 = 2; -3 - (-3 - 0) / 2 = -2.
    chain.AppendFirstMidpoint(1, -3, 4, 0);
    ASSERT_EQ(chain.m_count, 1);
    EXPECT_EQ(chain.m_head->x, 2);
    EXPECT_EQ(chain.m_head->y, -2);
    // Width across (1,-3)-(4,0): 4.24 + 1.
    EXPECT_FLOAT_EQ(chain.GetMeanWidth(), DistanceI(1, -3, 4, 0) + 1.0f);

    chain.AppendFirstMidpoint(0, 0, 0, 0);
    // The refused point leaves the chain as it was, still one node.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"First point is existed"});
    EXPECT_EQ(chain.m_count, 1);

    chain.AppendMidpoint(0, 0, 0, 4); // (0, 2), width 5
    EXPECT_FLOAT_EQ(chain.GetMeanWidth(), ((DistanceI(1, -3, 4, 0) + 1.0f) + 5.0f) / 2.0f);
    chain.AppendPoint(7, 8); // no width
    EXPECT_EQ(chain.m_count, 3);
    // The divisor is still 2 with three nodes, so the mean covers only points added with a width.
    EXPECT_FLOAT_EQ(chain.GetMeanWidth(), ((DistanceI(1, -3, 4, 0) + 1.0f) + 5.0f) / 2.0f);

    int x = -1, y = -1;
    chain.GetPointAt(2, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    ui.events.clear();
    // Index 3 equals the count and is out of range; the outputs are set to 0 rather than left at 7
    // and 8.
    chain.GetPointAt(3, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Processing error"});

    // Turns (2,-2) (0,2) (7,8) into (7,8) (0,2) (2,-2); the outer links must end in null or a walk
    // would run past the ends.
    chain.Reverse();
    EXPECT_EQ(chain.m_head->x, 7);
    EXPECT_EQ(chain.m_tail->x, 2);
    EXPECT_EQ(chain.m_head->prev, nullptr);
    EXPECT_EQ(chain.m_tail->next, nullptr);
    chain.GetPointAt(1, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);

    ui.events.clear();
    // Asking for more points than there are removes none, rather than emptying the chain.
    chain.RemoveFromTail(4);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Delete point error"});
    EXPECT_EQ(chain.m_count, 3);
    chain.RemoveFromTail(1);
    EXPECT_EQ(chain.m_count, 2);
    EXPECT_EQ(chain.m_tail->x, 0);
    // Removing exactly the count must clear both end pointers, which lets the chain be filled
    // again from a first point below.
    chain.RemoveFromTail(2);
    EXPECT_EQ(chain.m_count, 0);
    EXPECT_EQ(chain.m_head, nullptr);
    EXPECT_EQ(chain.m_tail, nullptr);

    FillChain(chain, {{1, 1}, {2, 2}});
    chain.FreeAll();
    EXPECT_EQ(chain.m_count, 0);
    EXPECT_EQ(chain.m_head, nullptr);
}
