// Picking lines near a point, selecting them by rectangle, layer and ID,
// and collecting the lines a segment crosses.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "vector/ChainList.h"
#include "vector/ChainPickedList.h"

namespace {


// A random list: short polylines of 1 to 6 vertices (some empty lines too)
// on layers 0 to 4, spread over 5000 x 5000 pixels.
void MakeRandomList(CChainList &list, int count, unsigned seed)
{
    // The fixed seed makes the engine repeat its sequence, so a failing query can be run again.
    // The distributions may give other numbers in another standard library, so tests must not
    // depend on particular coordinates.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, 5000.0f), step(-40.0f, 40.0f);
    std::uniform_int_distribution<int> verts(0, 6), layer(0, 4), width(1, 3);
    for (int i = 0; i < count; i++) {
        CChain *c = list.NewChain();
        c->m_width = width(rng);
        c->m_layer = layer(rng);
        const int n = verts(rng);
        CPointf p(pos(rng), pos(rng));
        for (int k = 0; k < n; k++) {
            c->AddPoint(p);
            // A random walk of at most 40 pixels per axis and step keeps each line short: six
            // vertices span at most 200 pixels per axis.
            p = CPointf(p.x + step(rng), p.y + step(rng));
        }
        // Must follow the width and the points, because BruteForcePick reads m_bounds directly and
        // would otherwise see stale bounds.
        c->RecalcRect();
    }
}

// The picking rule written out over an index: the square of half side r
// around p, corners truncated, must overlap the line's bounds with positive
// area; the smallest non-negative distance wins, the first of equals.
template <class Measure, class Skip>
int BruteForcePick(const std::vector<CChain *> &lines, const CPointf &p, int r, Measure measure, Skip skip)
{
    // The cast cuts toward zero, not downward: with p.x = -20.5 and r = 50 the left side is -70.5
    // and becomes -70, and the right side is 29.5 and becomes 29.
    const long l = static_cast<long>(p.x - r), t = static_cast<long>(p.y - r);
    const long rt = static_cast<long>(p.x + r), b = static_cast<long>(p.y + r);
    int best = -1;
    float bestD = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const RECT &bb = lines[i]->m_bounds;
        const long il = std::max<long>(l, bb.left), it = std::max<long>(t, bb.top);
        const long ir = std::min<long>(rt, bb.right), ib = std::min<long>(b, bb.bottom);
        // With <= a shared edge is no overlap: a box ending at 150 and bounds starting at 150 give
        // il = ir = 150, and the line is passed over. Skipped lines are never measured.
        if (ir <= il || ib <= it || skip(*lines[i]))
            continue;
        const float d = measure(*lines[i]);
        // A negative result means the line has no distance, so it can't become the best one.
        if (d < 0)
            continue;
        // The strict < keeps the earlier of two equal distances; the test on best lets the first
        // candidate in, since bestD holds no real distance until then.
        if (best < 0 || d < bestD) {
            best = static_cast<int>(i);
            bestD = d;
        }
    }
    return best;
}

// Returns -1 for null as well, the same value BruteForcePick gives when nothing qualifies, so a
// search without a hit compares directly with the expected index.
int IndexOf(const std::vector<CChain *> &lines, const CChain *c)
{
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i] == c)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(Pick, RandomListMatchesBruteForce)
{
    CChainList list;
    MakeRandomList(list, 10000, 2024);
    // The indices follow list order, which the tie rule depends on. The pointers are borrowed, so
    // the list must not lose lines during the queries.
    const std::vector<CChain *> lines = Lines(list);
    std::mt19937 rng(77);
    // Queries reach 100 pixels beyond the area where lines start, so points at the edge and well
    // outside it are tried as well.
    std::uniform_real_distribution<float> pos(-100.0f, 5100.0f);
    const std::vector<int> locked = {1, 3};
    auto none = [](const CChain &) { return false; };
    auto lockedLayer = [&locked](const CChain &c) { return c.IsLayerInList(&locked); };
    int found = 0;
    for (int q = 0; q < 600; q++) {
        const CPointf p(pos(rng), pos(rng));
        auto toLine = [&p](const CChain &c) { return c.DistanceToPoint(p); };
        auto toVertex = [&p](const CChain &c) { return c.NearestVertexDistance(p); };

        // The 50 has to match the radius the list uses when SetPickRadius has not been called;
        // with another default, both sides would search different boxes.
        const int expected = BruteForcePick(lines, p, 50, toLine, none);
        ASSERT_EQ(IndexOf(lines, list.FindNearestChain(p)), expected) << q;
        // The position form must name the same line as the pointer form, with end() standing for
        // null.
        CChainList::Position pos0 = list.FindNearestPosition(p);
        ASSERT_EQ(pos0 == list.end() ? -1 : IndexOf(lines, *pos0), expected);
        found += expected >= 0;

        ASSERT_EQ(IndexOf(lines, list.FindNearestChainSkippingLayers(p, &locked)),
                  BruteForcePick(lines, p, 50, toLine, lockedLayer));
        CChainList::Position pos1;
        CChain *c1 = list.FindNearestChainAndPositionSkippingLayers(p, &locked, &pos1);
        // The position comes back even without a hit: it is end() exactly when the returned line
        // is null.
        ASSERT_EQ(pos1 == list.end() ? nullptr : *pos1, c1);
        ASSERT_EQ(IndexOf(lines, list.FindNearestVertexChainSkippingLayers(p, &locked)),
                  BruteForcePick(lines, p, 50, toVertex, lockedLayer));
        // A null layer list skips nothing, hence the comparison with the predicate that is false
        // for each line.
        ASSERT_EQ(IndexOf(lines, list.FindNearestVertexChainSkippingLayers(p, nullptr)),
                  BruteForcePick(lines, p, 50, toVertex, none));

        // The other line nearest on the same layer as the nearest line.
        if (expected >= 0) {
            const CChain *ex = lines[static_cast<size_t>(expected)];
            auto other = [ex](const CChain &c) { return &c == ex || c.m_layer != ex->m_layer; };
            // With TRUE the search stays on the layer of ex, and ex itself is left out, which is
            // what the predicate other spells out.
            ASSERT_EQ(IndexOf(lines, list.FindNearestOtherChain(p, ex, TRUE)),
                      BruteForcePick(lines, p, 50, toLine, other));
        }
    }
    // Guards against an empty success: if neither side found a line, each comparison would be -1
    // against -1 and pass.
    EXPECT_GT(found, 150); // the queries do find lines
}

TEST(Pick, BoundsDecideTheCandidatesNotTheDistance)
{
    CChainList list;
    const CPointf p(100, 100);
    // Bounds reach to 148 (inside the box up to 150) but the segment lies
    // about 105 pixels away: still found.
    CChain *diagonal = AddLine(list, {{149, 200}, {200, 149}});
    EXPECT_EQ(list.FindNearestChain(p), diagonal);
    EXPECT_GT(diagonal->DistanceToPoint(p), 100.0f);

    CChainList far;
    AddLine(far, {{160, 0}, {160, 300}}); // bounds from 159: outside the box
    EXPECT_EQ(far.FindNearestChain(p), nullptr);
    EXPECT_EQ(far.FindNearestPosition(p), far.end());

    // The box shrinks to 90..110 while the bounds start at 148, so the line found above is no
    // longer a candidate.
    list.SetPickRadius(10);
    EXPECT_EQ(list.FindNearestChain(p), nullptr);
}

TEST(Pick, TiesGoToTheEarlierLine)
{
    CChainList list;
    // Both lines mirror each other about p: the distance to the line is 20 for each, and the
    // squared distance to an end is 10 x 10 + 20 x 20 = 500. Just the list order can decide.
    CChain *first = AddLine(list, {{90, 80}, {110, 80}});
    AddLine(list, {{90, 120}, {110, 120}});
    AddLine(list, {}); // an empty line never wins
    const CPointf p(100, 100);
    EXPECT_EQ(list.FindNearestChain(p), first);
    EXPECT_EQ(list.FindNearestVertexChainSkippingLayers(p, nullptr), first);
    EXPECT_EQ(list.FindNearestEndChain(p, nullptr), first);
    EXPECT_EQ(list.FindNearestVertexChain(p, nullptr), first);
    // The second argument is a line to leave out, so the winner of the tie can't be returned here.
    EXPECT_NE(list.FindNearestEndChain(p, first), first);
}

TEST(Pick, SearchesWithoutRadiusStopAt999999)
{
    CChainList list;
    // 999.9995 squared rounds to 999999 in float: not strictly below.
    AddLine(list, {{999.9995f, 0}, {2000, 0}});
    EXPECT_EQ(list.FindNearestEndChain(CPointf(0, 0), nullptr), nullptr);
    // The last vertex makes this line win: 999.99 squared is about 999980, below the limit, while
    // the first vertex is thousands of pixels away. Both ends have to be tested.
    CChain *nearer = AddLine(list, {{999.99f, 5000}, {0, 999.99f}});
    EXPECT_EQ(list.FindNearestEndChain(CPointf(0, 0), nullptr), nearer);

    CChainList::Position pos;
    // The nearer line is left out, and the remaining one sits on the limit, so there is no hit and
    // the position is set to end().
    EXPECT_EQ(list.FindNearestEndChainOnLayer(CPointf(0, 0), 0, nearer, &pos), nullptr);
    EXPECT_EQ(pos, list.end());
    nearer->m_layer = 2;
    EXPECT_EQ(list.FindNearestEndChainOnLayer(CPointf(0, 0), 2, nullptr, &pos), nearer);
    EXPECT_EQ(*pos, nearer);
    EXPECT_EQ(list.FindNearestEndChainOnLayer(CPointf(0, 0), 0, nullptr, &pos), nullptr);

    // Vertex distance (not squared) below 999999.
    CChainList vlist;
    // Squared, this distance would be 2.5e11 and far over the limit; being found shows that the
    // vertex search compares the plain distance.
    CChain *v = AddLine(vlist, {{500000, 0}});
    EXPECT_EQ(vlist.FindNearestVertexChain(CPointf(0, 0), nullptr), v);
    AddLine(vlist, {{0, 0}});
    EXPECT_EQ(vlist.FindNearestVertexChain(CPointf(0, 0), nullptr), vlist.GetTail());
    // Leaving out the line at distance 0 brings back the one at 500000.
    EXPECT_EQ(vlist.FindNearestVertexChain(CPointf(0, 0), vlist.GetTail()), v);
    CChainList vfar;
    AddLine(vfar, {{1000000, 0}});
    EXPECT_EQ(vfar.FindNearestVertexChain(CPointf(0, 0), nullptr), nullptr);
}

TEST(Pick, EmptyListFindsNothing)
{
    // A search without a hit answers in its own form, null for a line and end() for a position,
    // and null for the line to leave out or for the layer list is accepted.
    CChainList list;
    const CPointf p(1, 1);
    CChainList::Position pos;
    EXPECT_EQ(list.FindNearestPosition(p), list.end());
    EXPECT_EQ(list.FindNearestChain(p), nullptr);
    EXPECT_EQ(list.FindNearestOtherChain(p, nullptr, TRUE), nullptr);
    EXPECT_EQ(list.FindNearestPositionSkippingLayers(p, nullptr), list.end());
    EXPECT_EQ(list.FindNearestChainAndPositionSkippingLayers(p, nullptr, &pos), nullptr);
    EXPECT_EQ(list.FindNearestVertexPositionSkippingLayers(p, nullptr), list.end());
    EXPECT_EQ(list.FindNearestEndChain(p, nullptr), nullptr);
    EXPECT_EQ(list.FindNearestEndChainOnLayer(p, 0, nullptr, &pos), nullptr);
    EXPECT_EQ(list.FindNearestVertexChain(p, nullptr), nullptr);
}

TEST(Select, ByRectangle)
{
    CChainList list;
    CChain *inside = AddLine(list, {{10, 10}, {20, 20}});           // bounds 9..21
    CChain *crossing = AddLine(list, {{0, 15}, {40, 15}});          // crosses the sides
    CChain *outside = AddLine(list, {{100, 100}, {120, 100}});
    CChain *single = AddLine(list, {{15, 15}});                     // one vertex, inside
    CChain *locked = AddLine(list, {{12, 12}, {14, 14}}, 3);
    const RECT r = Rect(5, 5, 30, 30);

    ChainView got;
    // The crossing line reaches from 0 to 40 and sticks out of r, so it does not count. A single
    // vertex is enough to count, and layer 3 is included because this call has no layer filter.
    EXPECT_EQ(list.GetChainsInsideRect(r, got), 3);
    EXPECT_EQ(Lines(got), (std::vector<CChain *>{inside, single, locked}));
    got.Clear();

    const std::vector<int> lockedLayers = {3};
    // The kind of target decides about ownership: a ChainView just names the lines and the list
    // still has all five, while a CChainList, as used below, takes them over.
    list.PickChainsInsideRect(got, r, &lockedLayers);
    EXPECT_EQ(Lines(got), (std::vector<CChain *>{inside}));
    EXPECT_EQ(list.GetCount(), 5);
    CChainList taken;
    list.PickChainsInsideRect(taken, Rect(5, 5, 5, 30), nullptr); // empty rect
    EXPECT_TRUE(taken.IsEmpty());

    CChainList moved;
    // An all-zero rectangle selects nothing here, unlike in DeleteChainsByClosure, where it stands
    // for the whole list.
    EXPECT_EQ(list.MoveChainsInRect(Rect(0, 0, 0, 0), moved, TRUE), 0);
    EXPECT_EQ(list.MoveChainsInRect(r, moved, FALSE), 4); // crossing or inside
    EXPECT_EQ(Lines(moved), (std::vector<CChain *>{inside, crossing, single, locked}));
    EXPECT_EQ(Lines(list), (std::vector<CChain *>{outside}));
    // Now just lines wholly inside go back, and they are appended behind the line that stayed. The
    // crossing one remains in moved.
    EXPECT_EQ(moved.MoveChainsInRect(r, list, TRUE), 3);
    EXPECT_EQ(Lines(moved), (std::vector<CChain *>{crossing}));

    moved.PickChainsInsideRect(list, Rect(-10, -10, 100, 100), nullptr);
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(list.GetCount(), 5);
    // The crossing line is deleted too, so this call does not require a line to lie wholly inside
    // r.
    list.DeleteChainsInRect(r);
    EXPECT_EQ(Lines(list), (std::vector<CChain *>{outside}));
}

TEST(Select, DeleteByClosure)
{
    // One row of the table: which kinds of line to delete, in which rectangle, and how many of the
    // four should go. An all-zero rectangle means no restriction by place.
    struct Case {
        BOOL open, closed;
        RECT rect;
        int deleted;
    };
    const std::vector<Case> cases = {
        {TRUE, FALSE, Rect(0, 0, 0, 0), 2},
        {FALSE, TRUE, Rect(0, 0, 0, 0), 2},
        {TRUE, TRUE, Rect(0, 0, 0, 0), 4},
        {TRUE, TRUE, Rect(0, 0, 50, 50), 2},
        {FALSE, FALSE, Rect(0, 0, 0, 0), 0},
    };
    for (const Case &c : cases) {
        // Each case needs a new list, because the call deletes from it.
        CChainList list;
        // Closed means that the last vertex repeats the first. The four lines are one closed and
        // one open near the origin, then the same pair near 100, so a rectangle of 0..50 reaches
        // two of them.
        AddLine(list, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
        AddLine(list, {{0, 0}, {10, 10}});
        AddLine(list, {{100, 100}, {110, 100}, {110, 110}, {100, 100}});
        AddLine(list, {{100, 100}, {110, 110}, {100, 120}});
        EXPECT_EQ(list.DeleteChainsByClosure(c.rect, c.open, c.closed), c.deleted);
        EXPECT_EQ(list.GetCount(), 4 - c.deleted);
    }
}

TEST(Select, DeleteNodesInRectKeepsAnUndoRecord)
{
    CChainList list;
    CChain *partly = AddLine(list, {{0, 0}, {10, 10}, {50, 50}, {60, 60}});
    CChain *wholly = AddLine(list, {{12, 12}, {18, 18}});
    CChain *away = AddLine(list, {{200, 200}, {210, 210}});
    CChainList copies, removed;
    ChainView changed;
    // Without a view for the changed lines the call does nothing at all: the next one still finds
    // each vertex in place, and copies ends up with two entries, not four.
    EXPECT_EQ(list.DeleteNodesInRect(Rect(5, 5, 20, 20), &copies, nullptr, &removed), 0);

    // The result counts the lines touched, not the vertices: three vertices go, but from two
    // lines. A line that loses its last vertex moves to removed.
    EXPECT_EQ(list.DeleteNodesInRect(Rect(5, 5, 20, 20), &copies, &changed, &removed), 2);
    EXPECT_EQ(partly->Points(), (std::vector<CPointf>{{0, 0}, {50, 50}, {60, 60}}));
    EXPECT_EQ(Lines(list), (std::vector<CChain *>{partly, away}));
    EXPECT_EQ(Lines(removed), (std::vector<CChain *>{wholly}));
    // The view still names wholly, which removed now owns, so removed has to live as long as the
    // view is used.
    EXPECT_EQ(Lines(changed), (std::vector<CChain *>{partly, wholly}));
    // The copies hold the old vertices in the same order as changed, so the two can be paired
    // entry by entry.
    ASSERT_EQ(copies.GetCount(), 2);
    EXPECT_EQ(copies.GetHead()->Points(), (std::vector<CPointf>{{0, 0}, {10, 10}, {50, 50}, {60, 60}}));
    EXPECT_EQ(copies.GetTail()->Points(), (std::vector<CPointf>{{12, 12}, {18, 18}}));
}

TEST(Select, ShrinkToRectCentre)
{
    const RECT r = Rect(10, 10, 20, 20);
    // The centre is (10 + 20 + 0.5) x 0.5 = 15.25 on each axis, a quarter above the plain middle.
    EXPECT_EQ(CChainList::RectCentre(r), CPointf(15.25f, 15.25f));
    {
        CChainList list;
        CChain *crossing = AddLine(list, {{0, 15}, {40, 15}});
        AddLine(list, {{12, 12}, {14, 14}});
        CChain *away = AddLine(list, {{100, 100}, {110, 110}});
        // A line inside the rectangle disappears, a line that passes through gets the centre as a
        // new vertex, and a line elsewhere keeps its vertices.
        EXPECT_TRUE(list.ShrinkChainsToRectCentre(r));
        EXPECT_EQ(Lines(list), (std::vector<CChain *>{crossing, away}));
        EXPECT_EQ(crossing->Points(), (std::vector<CPointf>{{0, 15}, {15.25f, 15.25f}, {40, 15}}));
    }
    {
        CChainList list;
        CChain *crossing = AddLine(list, {{0, 15}, {40, 15}});
        CChain *inside = AddLine(list, {{12, 12}, {14, 14}});
        CChainList copies, removed;
        ChainView changed;
        // The line inside goes to removed rather than being deleted. Unlike DeleteNodesInRect,
        // changed does not name it: just the bent line is there, with its two old vertices in
        // copies.
        EXPECT_TRUE(list.ShrinkChainsToRectCentreUndoable(r, &copies, &changed, &removed));
        EXPECT_EQ(Lines(list), (std::vector<CChain *>{crossing}));
        EXPECT_EQ(Lines(removed), (std::vector<CChain *>{inside}));
        EXPECT_EQ(Lines(changed), (std::vector<CChain *>{crossing}));
        ASSERT_EQ(copies.GetCount(), 1);
        EXPECT_EQ(copies.GetHead()->Points(), (std::vector<CPointf>{{0, 15}, {40, 15}}));
        EXPECT_EQ(crossing->GetCount(), 3);
    }
}

TEST(Select, ByLayerAndId)
{
    CChainList list;
    // The last two arguments are the layer and the ID; the IDs 3.0, 3.5 and 2.0 matter for the
    // range deletion further down.
    CChain *a = AddLine(list, {{0, 0}, {1, 1}}, 1, 3.0f);
    CChain *b = AddLine(list, {{0, 0}, {2, 2}}, 2, 3.5f);
    CChain *c = AddLine(list, {{0, 0}, {3, 3}}, 1, 2.0f);

    ChainView borrowed;
    list.GetLayerChains(1, borrowed);
    EXPECT_EQ(Lines(borrowed), (std::vector<CChain *>{a, c}));

    list.CopyLayerChains(1, 1, 0x123456, TRUE); // same layer: nothing
    EXPECT_EQ(list.GetCount(), 3);
    // TRUE adds copies at the tail and leaves the originals on layer 1, so the count grows from
    // three to five.
    list.CopyLayerChains(1, 4, 0x123456, TRUE);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(a->m_layer, 1);
    const std::vector<CChain *> all = Lines(list);
    EXPECT_EQ(all[3]->m_layer, 4);
    EXPECT_EQ(all[3]->m_color, 0x123456u);
    EXPECT_EQ(all[3]->Points(), a->Points());
    EXPECT_EQ(all[4]->Points(), c->Points());
    // FALSE changes the lines in place: the pointers taken before still name them, now with the
    // new layer and colour.
    list.CopyLayerChains(4, 5, 0x654321, FALSE);
    EXPECT_EQ(all[3]->m_layer, 5);
    EXPECT_EQ(all[4]->m_color, 0x654321u);

    CChainList moved;
    // The two lines change owner, so all[3] and all[4] now belong to moved.
    list.MoveLayerChains(5, moved);
    EXPECT_EQ(moved.GetCount(), 2);
    EXPECT_EQ(list.GetCount(), 3);

    // IDs compared as floats: 3 .. 3 deletes 3.0 and keeps 3.5.
    list.DeleteChainsByIdRange(3, 3);
    EXPECT_EQ(Lines(list), (std::vector<CChain *>{b, c}));
    list.DeleteChainsOfLayer(2);
    EXPECT_EQ(Lines(list), (std::vector<CChain *>{c}));
}

TEST(Select, ChainsCrossingASegmentInOrder)
{
    CChainList list;
    CChain *far = AddLine(list, {{30, -10}, {30, 10}});
    CChain *nearA = AddLine(list, {{10, -10}, {10, 10}});
    CChain *nearB = AddLine(list, {{10, 10}, {10, -10}}); // same crossing: keeps list order
    AddLine(list, {{50, 5}, {60, 5}});                     // parallel, no crossing
    CChain *middle = AddLine(list, {{15, -5}, {25, 5}});
    CChainPickedList picked(&list);
    list.FindChainsCrossingSegment(picked, CPointf(0, 0), CPointf(40, 0));
    ASSERT_EQ(picked.GetCount(), 4);
    EXPECT_EQ(picked.GetChainAt(0), nearA);
    EXPECT_EQ(picked.GetChainAt(1), nearB);
    EXPECT_EQ(picked.GetChainAt(2), middle);
    EXPECT_EQ(picked.GetChainAt(3), far);
    // The key is the squared distance from the segment's start to the crossing: 10 x 10 = 100 for
    // the two near lines and 20 x 20 = 400 for the middle one.
    EXPECT_EQ(picked.GetAt(0)->m_key, 100);
    EXPECT_EQ(picked.GetAt(2)->m_key, 400);
    EXPECT_EQ(picked.GetAt(4), nullptr);

    // The colours must be set before the renumbering, which gives each line the colour for its new
    // ID.
    list.m_idColors.SetRange(0, 100, 0x0000FF);
    // Numbering follows the picked order, not the list order: 10.5, 12.5, 14.5, 16.5. The line
    // added first to the list is the farthest and gets 16.5, whose colour is looked up under 16.
    picked.RenumberIds(10.5f, 2.0f);
    EXPECT_EQ(nearA->m_id, 10.5f);
    EXPECT_EQ(nearB->m_id, 12.5f);
    EXPECT_EQ(far->m_id, 16.5f);
    EXPECT_EQ(far->m_color, list.m_idColors.GetColor(16));
}

TEST(Select, AddSortedPlacesAfterEqualKeys)
{
    CChainList list;
    CChain *a = AddLine(list, {{0, 0}});
    CChain *b = AddLine(list, {{1, 1}});
    CChain *c = AddLine(list, {{2, 2}});
    CChain *d = AddLine(list, {{3, 3}});
    CChainPickedList picked;
    // The keys arrive as 5, 1, 5, 3 and end as 1, 3, 5, 5. The second 5 goes behind the first, so
    // equal keys keep the order in which they were added.
    picked.AddSorted(a, 5);
    picked.AddSorted(b, 1);
    picked.AddSorted(c, 5);
    picked.AddSorted(d, 3);
    EXPECT_EQ(picked.GetChainAt(0), b);
    EXPECT_EQ(picked.GetChainAt(1), d);
    EXPECT_EQ(picked.GetChainAt(2), a);
    EXPECT_EQ(picked.GetChainAt(3), c);
}

TEST(Pick, ExtremeCoordinatesStayDefined)
{
    // Converting a NaN or a float beyond the integer range to an integer is undefined in C++, and
    // the bounds are integers, so such vertices test the conversion.
    CChainList list;
    AddLine(list, {{1e12f, -1e12f}, {3e38f, 0}});
    AddLine(list, {{std::nanf(""), 5}, {5, 5}});
    AddLine(list, {{10, 10}, {20, 20}});
    for (const CPointf &p : {CPointf(1e30f, 1e30f), CPointf(std::nanf(""), 0), CPointf(-3e38f, 3e38f), CPointf(15, 15)}) {
        // The results in this loop are not checked; the calls just have to come through with these
        // points, NaN among them.
        list.FindNearestChain(p);
        list.FindNearestVertexChainSkippingLayers(p, nullptr);
        list.FindNearestEndChain(p, nullptr);
        list.FindNearestVertexChain(p, nullptr);
        CChainPickedList picked(&list);
        list.FindChainsCrossingSegment(picked, p, CPointf(15, 0));
        picked.RenumberIds(p.x, 1e30f);
    }
    // The extreme lines in the same list must not disturb an ordinary query: the point lies on the
    // last line.
    EXPECT_EQ(list.FindNearestChain(CPointf(15, 15)), list.GetTail());
    // The width of this rectangle is 2^32 - 1, more than a signed 32-bit integer holds, while the
    // sum of its sides is just -1.
    const RECT huge = Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    CChainList out;
    EXPECT_EQ(CChainList::RectCentre(huge), CPointf(-0.25f, -0.25f)); // (-1 + 0.5) x 0.5
    // Even the line with a NaN vertex and the one reaching 3e38 count as inside the largest
    // rectangle, so all three move.
    EXPECT_EQ(list.MoveChainsInRect(huge, out, TRUE), 3);
}
