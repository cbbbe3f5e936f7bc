// The line clean-up operations on lines whose vertices meet a float step
// apart, as smoothing and spline ends leave them: no line comes out with two
// equal vertices in a row (nor two a float step apart, which the exports'
// own arithmetic writes as one point).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "ListTestSupport.h"
#include "vector/EndSnap.h"
#include "vector/Layer.h"
#include "vector/PolyganList.h"

namespace {

using Pts = std::vector<CPointf>;

// The float next to v towards 0: one float step from it.
float Step(float v)
{
    return std::nextafter(v, 0.0f);
}

struct CleanUpCase {
    const char *name;
    std::vector<Pts> lines;
    std::function<void(CChainList &)> run;
    std::vector<Pts> expected; // the lines afterwards, in list order
};

} // namespace

TEST(CleanUpCommands, LeaveNoRepeatedVertices)
{
    const RECT workspace{0, 0, 400, 400};
    const auto split = [](CChainList &l) { SplitLayerLines(l, 0, 0, 0); };
    const CleanUpCase cases[] = {
        {"Snap Lines: ends a float step apart",
         {{{10, 10}, {50, 10}}, {{Step(50), 10}, {90, 10}}},
         [&](CChainList &l) {
             CLayerList layers;
             ASSERT_TRUE(SnapLines(l, layers, workspace, 1, TRUE));
         },
         {{{10, 10}, {50, 10}, {90, 10}}}},
        {"Join: ends a float step apart",
         {{{10, 10}, {50, 10}}, {{90, 10}, {Step(50), 10}}},
         [](CChainList &l) { ASSERT_TRUE(l.GetHead()->Join(*l.GetTail())); },
         {{{10, 10}, {50, 10}, {90, 10}}, {{90, 10}, {Step(50), 10}}}},
        {"Close Polygons: the last vertex a float step from the first",
         {{{10, 10}, {50, 10}, {50, 50}, {Step(10), 10}}},
         [](CChainList &l) { EXPECT_EQ(l.CloseChains(1.0f), 1); },
         {{{10, 10}, {50, 10}, {50, 50}, {10, 10}}}},
        {"Snap Ends: an end moved onto its own neighbour",
         {{{10, 10}, {50, 10}}, {{50.4f, 10}, {50, Step(10)}, {50, 40}}},
         [](CChainList &l) { l.MoveEndsToNeighbours(1.0f); },
         {{{10, 10}, {50, 10}}, {{50, 10}, {50, 40}}}},
        {"Split Lines: a crossing a float step from a vertex",
         {{{0, 0}, {100, 100}}, {{0, 100}, {50, Step(50)}, {100, 0}}},
         split,
         // Both lines are cut at the one crossing found, the vertex of the
         // second.
         {{{0, 0}, {50, Step(50)}}, {{50, Step(50)}, {100, 100}}, {{0, 100}, {50, Step(50)}}, {{50, Step(50)}, {100, 0}}}},
        {"Split Lines: an end a float step short of a vertex of another line",
         {{{50, 0}, {50, 50}, {50, 100}}, {{0, 50}, {Step(50), 50}}},
         split,
         {{{50, 0}, {50, 50}}, {{50, 50}, {50, 100}}, {{0, 50}, {50, 50}}}},
    };
    for (const CleanUpCase &c : cases) {
        SCOPED_TRACE(c.name);
        CChainList lines;
        for (const Pts &p : c.lines) {
            CChain *line = lines.NewChain();
            line->SetPoints(p);
            line->RecalcRect();
        }
        c.run(lines);
        for (const CChain *line : lines) {
            const Pts &p = line->Points();
            for (size_t i = 1; i < p.size(); i++)
                EXPECT_FALSE(CChain::SameVertex(p[i - 1], p[i])) << "vertex " << i << " of " << p.size();
        }
        // Split Lines hands back its pieces in an order of its own.
        std::vector<Pts> got = PointsOf(lines), expected = c.expected;
        const auto byStart = [](const Pts &a, const Pts &b) {
            return std::make_pair(a.front().x, a.front().y) < std::make_pair(b.front().x, b.front().y);
        };
        std::sort(got.begin(), got.end(), byStart);
        std::sort(expected.begin(), expected.end(), byStart);
        EXPECT_EQ(got, expected);
    }
}
