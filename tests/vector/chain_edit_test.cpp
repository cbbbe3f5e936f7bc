// Vertex editing of one line.
#include <gtest/gtest.h>

#include "VectorTestSupport.h"

namespace {

using Pts = std::vector<CPointf>;

} // namespace

// The result is the index the new vertex would take, so 0 puts it in front and the vertex count
// puts it at the end. A point equal to an existing vertex gives -1, and a line with fewer than two
// vertices has no segment to measure against and gives 0.
TEST(ChainEdit, FindInsertIndex)
{
    struct Case {
        Pts line;
        CPointf p;
        int expected;
        const char *what;
    } cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}}, {10, 0}, -1, "equal to a vertex"},
        {{{0, 0}, {10, 0}, {10, 10}}, {5, 1}, 1, "inside the first segment"},
        {{{0, 0}, {10, 0}, {10, 10}}, {11, 5}, 2, "inside the second segment"},
        {{{0, 0}, {10, 0}, {10, 10}}, {-5, 0}, 0, "before the first vertex"},
        {{{0, 0}, {10, 0}, {10, 10}}, {10, 15}, 3, "beyond the last vertex"},
        {{{0, 0}, {10, 0}, {10, 10}}, {15, -5}, 1, "outside a corner: before the corner vertex"},
        {{{0, 0}, {10, 0}}, {15, 0}, 2, "beyond the end of one segment"},
        {{{0, 0}, {10, 0}}, {0.1f, 0.5f}, 1, "close to the first vertex, above the segment"},
        {{{0, 0}, {0, 0}, {10, 0}}, {5, 1}, 2, "a zero-length segment is skipped"},
        {{{3, 3}}, {5, 5}, 0, "fewer than two vertices"},
    };
    for (const Case &c : cases) {
        CChain line;
        line.SetPoints(c.line);
        EXPECT_EQ(line.FindInsertIndex(c.p), c.expected) << c.what;
    }
}

TEST(ChainEdit, InsertDeleteAndReplace)
{
    auto c = MakeChain({{0, 0}, {10, 0}});
    c->InsertPoint(CPointf(5, 1));
    EXPECT_EQ(c->Points(), (Pts{{0, 0}, {5, 1}, {10, 0}}));
    // The bottom edge lies one past the largest rounded y, here 1 + 1.
    EXPECT_EQ(c->m_bounds.bottom, 2);
    c->InsertPoint(CPointf(5, 1)); // equal to a vertex: nothing
    EXPECT_EQ(c->GetCount(), 3);

    CChain one;
    one.InsertPoint(CPointf(2.6f, 3));
    EXPECT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one.m_bounds.left, 2); // bounds recomputed after an append

    // Index 3 equals the vertex count and is already past the end. A refused index returns false
    // and leaves the line as it was.
    EXPECT_FALSE(c->DeletePoint(3));
    EXPECT_FALSE(c->DeletePoint(-1));
    EXPECT_TRUE(c->DeletePoint(1));
    EXPECT_EQ(c->Points(), (Pts{{0, 0}, {10, 0}}));

    c->ReplaceNode(CPointf(7, 7), 1);
    EXPECT_EQ(c->GetPoint(1), CPointf(7, 7));

    auto r = MakeChain({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    // The count is clamped at both ends: a negative one removes nothing, and one larger than the
    // line empties it.
    EXPECT_TRUE(r->RemoveLastPoints(2));
    EXPECT_EQ(r->GetCount(), 2);
    r->RemoveLastPoints(-1);
    EXPECT_EQ(r->GetCount(), 2);
    r->RemoveLastPoints(10);
    EXPECT_EQ(r->GetCount(), 0);
}

TEST(ChainEdit, DeleteNearestVertexTruncatesTheDistance)
{
    struct Case {
        CPointf p;
        bool removed;
    } cases[] = {{{4.9f, 0}, true}, {{5.0f, 0}, false}, {{0, 4.99f}, true}};
    for (const Case &c : cases) {
        auto line = MakeChain({{0, 0}, {100, 0}});
        // Copied before the call because a successful removal returns the old bounds, which still
        // cover the removed vertex. A miss returns an empty rectangle instead.
        const RECT before = line->m_bounds;
        const RECT r = line->DeleteNearestVertex(c.p, 5);
        EXPECT_EQ(line->GetCount(), c.removed ? 1 : 2);
        if (c.removed) {
            EXPECT_EQ(r.right, before.right); // the bounds before the removal
            // The vertex left over is (100, 0), yet the left edge stays where (0, 0) had put it. A
            // caller that needs tight bounds has to recompute them.
            EXPECT_EQ(line->m_bounds.left, before.left); // not recomputed
        } else {
            EXPECT_TRUE(IsRectEmpty(&r));
        }
    }
    CChain empty;
    const RECT r = empty.DeleteNearestVertex(CPointf(), 5);
    EXPECT_TRUE(IsRectEmpty(&r));
}

TEST(ChainEdit, DeleteVerticesInRectUsesRoundedPositions)
{
    // The third vertex pins down rounding below zero: rounding to the nearest integer would turn
    // -0.7 into -1, outside the rectangle, and the vertex would stay.
    auto c = MakeChain({{4.4f, 0}, {4.6f, 0}, {-0.7f, 2}, {20, 20}});
    const RECT r{0, 0, 5, 5};
    c->DeleteVerticesInRect(r);
    // 4.4 -> 4 inside; 4.6 -> 5 on the excluded right edge; -0.7 -> 0 inside.
    EXPECT_EQ(c->Points(), (Pts{{4.6f, 0}, {20, 20}}));
    // Unlike DeleteNearestVertex, this deletion refreshes the bounds, so the left edge now follows
    // 4.6 instead of the removed -0.7.
    EXPECT_EQ(c->m_bounds.left, 4);
}

TEST(ChainEdit, CloseReverseAppend)
{
    // Close adds a copy of the first vertex only when the last one differs from it, so closing
    // twice is harmless and a single vertex is not doubled.
    auto closed = MakeChain({{0, 0}, {10, 0}, {0, 0}});
    closed->Close();
    EXPECT_EQ(closed->GetCount(), 3);
    auto single = MakeChain({{1, 1}});
    single->Close();
    EXPECT_EQ(single->GetCount(), 1);
    auto open = MakeChain({{0, 0}, {10, 0}});
    open->Close();
    EXPECT_EQ(open->Points(), (Pts{{0, 0}, {10, 0}, {0, 0}}));

    auto rev = MakeChain({{1, 1}, {2, 2}, {3, 3}});
    rev->Reverse();
    EXPECT_EQ(rev->Points(), (Pts{{3, 3}, {2, 2}, {1, 1}}));

    auto a = MakeChain({{0, 0}, {3, 3}});
    // Append skips each vertex equal to the last one the receiver had before the call, not just a
    // leading duplicate. Both (3, 3) entries therefore vanish, although (5, 5) stands between
    // them.
    auto b = MakeChain({{3, 3}, {5, 5}, {3, 3}, {7, 7}});
    a->Append(*b);
    EXPECT_EQ(a->Points(), (Pts{{0, 0}, {3, 3}, {5, 5}, {7, 7}}));
    a->Append(*a); // appending itself: every vertex but the repeated last one
    EXPECT_EQ(a->GetCount(), 7);

    CChain empty;
    empty.m_penStyle = 4;
    b->m_id = 9;
    empty.Append(*b); // a full copy, properties included
    EXPECT_EQ(empty.Points(), b->Points());
    EXPECT_EQ(empty.m_id, 9.0f);
    EXPECT_EQ(empty.m_penStyle, 4);
}

TEST(ChainEdit, JoinEndsTypes)
{
    // Type 1 reverses this line and adds the other, 2 puts the other in front, 3 adds it behind,
    // and 4 adds it reversed. Any other type, such as 0 or 5, leaves the vertices alone.
    struct Case {
        int type;
        Pts expected;
    } cases[] = {
        {1, {{2, 0}, {1, 0}, {0, 0}, {-1, 0}}},
        {2, {{0, 0}, {-1, 0}, {1, 0}, {2, 0}}},
        {3, {{1, 0}, {2, 0}, {0, 0}, {-1, 0}}},
        {4, {{1, 0}, {2, 0}, {-1, 0}, {0, 0}}},
        {0, {{1, 0}, {2, 0}}},
        {5, {{1, 0}, {2, 0}}},
    };
    for (const Case &c : cases) {
        auto a = MakeChain({{1, 0}, {2, 0}});
        a->m_id = 3;
        // Cleared so that the check on the right edge below can only pass if JoinEnds recomputed
        // the bounds, which it does even for types 0 and 5.
        a->m_bounds = RECT{0, 0, 0, 0};
        auto b = MakeChain({{0, 0}, {-1, 0}});
        a->JoinEnds(*b, c.type);
        EXPECT_EQ(a->Points(), c.expected) << c.type;
        EXPECT_EQ(b->GetCount(), 2);
        EXPECT_EQ(a->m_id, 3.0f);
        EXPECT_NE(a->m_bounds.right, 0) << "bounds recomputed for type " << c.type;
    }
}

// Ends already snapped onto each other meet in one vertex: the joined line
// never holds the same vertex twice in a row, which some readers of the
// exported files drop and others keep.
TEST(ChainEdit, JoinEndsOfTouchingLinesKeepsTheSharedVertexOnce)
{
    // In each case the ends that the type brings together are equal. Type 4 reverses the other
    // line to (2, 0), (2, 5) and drops its first vertex, because this line already ends there.
    struct Case {
        int type;
        Pts b, expected;
    } cases[] = {
        {1, {{1, 0}, {1, 5}}, {{2, 0}, {1, 0}, {1, 5}}},
        {2, {{1, 5}, {1, 0}}, {{1, 5}, {1, 0}, {2, 0}}},
        {3, {{2, 0}, {2, 5}}, {{1, 0}, {2, 0}, {2, 5}}},
        {4, {{2, 5}, {2, 0}}, {{1, 0}, {2, 0}, {2, 5}}},
        // A line of one vertex on the end adds nothing.
        {3, {{2, 0}}, {{1, 0}, {2, 0}}},
    };
    for (const Case &c : cases) {
        auto a = MakeChain({{1, 0}, {2, 0}});
        CChain b;
        b.SetPoints(c.b);
        a->JoinEnds(b, c.type);
        EXPECT_EQ(a->Points(), c.expected) << c.type;
    }
}

TEST(ChainEdit, FindNearestEndPairAndJoin)
{
    // The expected numbers are the types JoinEnds takes: 1 is start to start, 2 start to the
    // other's end, 3 end to the other's start, 4 end to end. Ties go to the lowest number, which
    // is why one-vertex lines, whose start and end coincide, give 2 and 3 rather than 4. An empty
    // line gives 0.
    struct Case {
        Pts a, b;
        int expected;
    } cases[] = {
        {{{0, 1}, {0, -1}}, {{1, 0}, {-1, 0}}, 1}, // all four distances equal
        {{{0, 0}, {10, 0}}, {{-5, 0}, {-1, 0}}, 2},
        {{{0, 0}, {10, 0}}, {{11, 0}, {20, 0}}, 3},
        {{{0, 0}, {10, 0}}, {{20, 0}, {11, 0}}, 4},
        {{{5, 5}}, {{0, 0}, {4, 4}}, 2},           // this line has one vertex
        {{{0, 0}, {10, 0}}, {{9, 0}}, 3},          // the other has one vertex
        {{}, {{0, 0}}, 0},
    };
    for (const Case &c : cases) {
        CChain a, b;
        a.SetPoints(c.a);
        b.SetPoints(c.b);
        EXPECT_EQ(a.FindNearestEndPair(b), c.expected);
    }
    auto a = MakeChain({{0, 0}, {10, 0}});
    auto b = MakeChain({{20, 0}, {11, 0}});
    // Join picks the pair itself: (10, 0) and (11, 0) are nearest, so type 4 applies and the other
    // line is added reversed.
    EXPECT_TRUE(a->Join(*b));
    EXPECT_EQ(a->Points(), (Pts{{0, 0}, {10, 0}, {11, 0}, {20, 0}}));
    CChain empty;
    EXPECT_FALSE(a->Join(empty));
}

TEST(ChainEdit, Split)
{
    // On success both parts hold the split point, which is used as given and not moved onto the
    // segment, as (5, 2) shows. On failure the line stays whole and the receiver stays empty.
    struct Case {
        CPointf at;
        BOOL ok;
        Pts kept, moved;
        const char *what;
    } cases[] = {
        {{5, 0}, TRUE, {{0, 0}, {5, 0}}, {{5, 0}, {10, 0}, {20, 0}}, "inside the first segment"},
        {{5, 2}, TRUE, {{0, 0}, {5, 2}}, {{5, 2}, {10, 0}, {20, 0}}, "beside the first segment"},
        {{10, 0}, TRUE, {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, "at an inner vertex"},
        {{0, 0}, FALSE, {{0, 0}, {10, 0}, {20, 0}}, {}, "at the first vertex"},
        {{20, 0}, FALSE, {{0, 0}, {10, 0}, {20, 0}}, {}, "at the last vertex"},
        {{-5, 0}, FALSE, {{0, 0}, {10, 0}, {20, 0}}, {}, "before the start"},
        {{25, 0}, FALSE, {{0, 0}, {10, 0}, {20, 0}}, {}, "beyond the end"},
    };
    for (const Case &c : cases) {
        auto line = MakeChain({{0, 0}, {10, 0}, {20, 0}});
        line->m_id = 42;
        CChain receiver;
        EXPECT_EQ(line->Split(c.at, receiver), c.ok) << c.what;
        EXPECT_EQ(line->Points(), c.kept) << c.what;
        EXPECT_EQ(receiver.Points(), c.moved) << c.what;
        if (c.ok) {
            EXPECT_EQ(receiver.m_id, 42.0f);
            EXPECT_EQ(line->m_bounds.right, RoundToInt(c.kept.back().x) + 1);
            EXPECT_EQ(receiver.m_bounds.right, 21);
        }
    }
}

TEST(ChainEdit, RectangleAndEllipse)
{
    CChain c;
    c.MakeRectangle(RECT{1, 2, 5, 7});
    EXPECT_EQ(c.Points(), (Pts{{1, 2}, {5, 2}, {5, 7}, {1, 7}, {1, 2}}));
    EXPECT_EQ(c.m_bounds.right, 6);

    // An empty rectangle is widened to 2 by 2. The right and bottom edges then count as part of
    // the shape, so the centre is (0 + 2 + 1) / 2 = 1.5 and the radius (2 - 0 + 1) / 2 = 1.5.
    RECT r{0, 0, 0, 0};
    c.MakeEllipse(r);
    EXPECT_EQ(r.right, 2); // the caller's rectangle is widened
    EXPECT_EQ(r.bottom, 2);
    // 72 steps of 5 degrees plus the repeated start, so index 18 is 90 degrees and index 36 is
    // 180.
    ASSERT_EQ(c.GetCount(), 73);
    EXPECT_EQ(c.GetPoint(72), c.GetPoint(0));
    EXPECT_FLOAT_EQ(c.GetPoint(0).x, 3.0f); // centre 1.5, radius 1.5
    EXPECT_FLOAT_EQ(c.GetPoint(0).y, 1.5f);
    EXPECT_NEAR(c.GetPoint(18).x, 1.5f, 1e-6); // 90 degrees
    EXPECT_FLOAT_EQ(c.GetPoint(18).y, 3.0f);
    EXPECT_NEAR(c.GetPoint(36).x, 0.0f, 1e-6);
    for (int i = 0; i < 72; i++) {
        const CPointf p = c.GetPoint(i);
        EXPECT_NEAR((p.x - 1.5) * (p.x - 1.5) + (p.y - 1.5) * (p.y - 1.5), 2.25, 1e-5) << i;
    }

    // Already wide enough, so it is left unchanged. The centre is (20.5, 40.5) and the horizontal
    // radius 10.5, which puts the first vertex at x = 31.
    RECT wide{10, 20, 30, 60};
    c.MakeEllipse(wide);
    EXPECT_EQ(wide.right, 30);
    EXPECT_FLOAT_EQ(c.GetPoint(0).x, 31.0f);
    EXPECT_FLOAT_EQ(c.GetPoint(0).y, 40.5f);

    // The right edge cannot grow past INT32_MAX, so the left one has to move down. Only the width
    // is checked.
    RECT edge{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    c.MakeEllipse(edge); // widening never overflows
    EXPECT_EQ(edge.right - edge.left, 2);
}

TEST(ChainEdit, SetOrientation)
{
    // The cross products of this ring add up to +100, so it is already positive and TRUE leaves it
    // alone. FALSE reverses it. A closed ring starts at the same vertex either way, so the second
    // vertex shows the direction.
    auto c = MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    c->SetOrientation(TRUE);
    EXPECT_EQ(c->GetPoint(1), CPointf(10, 0));
    c->SetOrientation(FALSE);
    EXPECT_EQ(c->GetPoint(1), CPointf(10, 10));
    EXPECT_FALSE(c->IsOrientationPositive());
}
