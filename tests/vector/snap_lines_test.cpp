// Snap Lines as one operation (SnapLines): the joining by direction from 50
// pixels on takes the nearest end pair as the joint, so straight joins are
// made and hairpins and sharp bends refused; locked layers stay as they are
// in both modes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "vector/EndSnap.h"
#include "vector/Layer.h"

namespace {

const RECT kSnapLinesWorkspace{0, 0, 4000, 4000};

} // namespace

TEST(SnapLines, NearestEndPairDecidesTheJoint)
{
    struct Case {
        std::vector<CPointf> a, b;
        int distance;
        int lines;
        std::vector<CPointf> joined; // when one line is left
    };
    const std::vector<Case> cases = {
        // Straight on with a gap of 10: the first pair within 50 is the far
        // one (0 and 40), the nearest (30 and 40) is the joint.
        {{{0, 0}, {30, 0}}, {{40, 0}, {70, 0}}, 50, 1, {{0, 0}, {30, 0}, {40, 0}, {70, 0}}},
        {{{0, 0}, {30, 0}}, {{40, 0}, {70, 0}}, 60, 1, {{0, 0}, {30, 0}, {40, 0}, {70, 0}}},
        {{{30, 0}, {0, 0}}, {{70, 0}, {40, 0}}, 60, 1, {{70, 0}, {40, 0}, {30, 0}, {0, 0}}},
        // Parallel lines 1 pixel apart: every near pair turns back.
        {{{0, 0}, {100, 0}}, {{100, 1}, {0, 1}}, 60, 2, {}},
        {{{0, 0}, {100, 0}}, {{0, 1}, {100, 1}}, 60, 2, {}},
        // A right angle is beyond 45 degrees.
        {{{0, 0}, {100, 0}}, {{100, 5}, {100, 100}}, 60, 2, {}},
        // Below 50 the end table joins the ends in its window.
        {{{0, 0}, {30, 0}}, {{40, 0}, {70, 0}}, 12, 1, {{0, 0}, {30, 0}, {40, 0}, {70, 0}}},
    };
    for (const Case &k : cases) {
        CChainList lines;
        CLayerList layers;
        CChain *a = lines.NewChain();
        a->SetPoints(k.a);
        a->RecalcRect();
        CChain *b = lines.NewChain();
        b->SetPoints(k.b);
        b->RecalcRect();
        ASSERT_TRUE(SnapLines(lines, layers, kSnapLinesWorkspace, k.distance, TRUE));
        ASSERT_EQ(lines.GetCount(), k.lines) << k.b.front().x << "," << k.b.front().y << " at " << k.distance;
        if (k.lines == 1) {
            EXPECT_EQ(lines.GetHead()->Points(), k.joined) << k.distance;
        }
    }

    // The match itself: the nearest pair within the tolerance and its type.
    auto p = MakeChain({{0, 0}, {30, 0}});
    auto r = MakeChain({{40, 0}, {70, 0}});
    EXPECT_EQ(p->MatchEndsWithDirection(*r, 50.0f * 50.0f, 45.0f), 3);
    EXPECT_EQ(p->MatchEndsWithDirection(*r, 9.9f * 9.9f, 45.0f), 0);
}

TEST(SnapLines, LockedLayersStayInBothModes)
{
    for (const int distance : {2, 60}) {
        CChainList lines;
        CLayerList layers;
        CLayer *locked = layers.AddNewLayer();
        locked->SetLocked(true);
        AddLine(lines, {{0, 0}, {100, 0}}, locked->m_id);
        AddLine(lines, {{101, 0}, {200, 0}}, locked->m_id);
        AddLine(lines, {{0, 50}, {100, 50}});
        AddLine(lines, {{101, 50}, {200, 50}});
        const auto before = PointsOf(lines);
        ASSERT_TRUE(SnapLines(lines, layers, kSnapLinesWorkspace, distance, TRUE));
        int onLocked = 0;
        for (const CChain *c : lines)
            onLocked += c->m_layer == locked->m_id;
        EXPECT_EQ(onLocked, 2) << distance;
        EXPECT_EQ(lines.GetCount(), 3) << distance;
        EXPECT_EQ(PointsOf(lines)[0], before[0]) << distance;
        EXPECT_EQ(PointsOf(lines)[1], before[1]) << distance;
    }
}
