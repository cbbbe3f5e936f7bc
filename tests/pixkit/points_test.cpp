/*
 * Checks the point stack, the passes that shorten a list of points, and TrackChain, which follows
 * a line through a 0/1 image. TrackChain clears pixels as it goes, puts its path on one stack and
 * the junctions it meets on another, so tests compare both stacks, the return code and the pixels
 * still set. Calls on the same image build on each other: a later branch sees what earlier calls
 * erased and needs the junctions they recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pixkit.h"
#include "support/TestSupport.h"

namespace {

using Pts = std::vector<std::pair<int, int>>;

std::vector<POINT> ToPoints(const Pts &p)
{
    std::vector<POINT> v;
    for (auto [x, y] : p)
        v.push_back(POINT{x, y});
    return v;
}

// Reads only the first n points, because the simplifying passes shorten the list in place and
// report the new length through n while the vector keeps its old size.
Pts FromPoints(const POINT *p, int n)
{
    Pts v;
    for (int i = 0; i < n; i++)
        v.emplace_back(p[i].x, p[i].y);
    return v;
}

Pts Contents(const PointStack &s)
{
    return FromPoints(s.points, s.count);
}

// A 0/1 image from rows of '#' and '.'.
struct Bitmap {
    int w, h;
    std::vector<unsigned char> px;
    // The width comes from the first row, so at least one row is needed and all rows must have the
    // same length.
    explicit Bitmap(const std::vector<std::string> &rows) : w(int(rows[0].size())), h(int(rows.size()))
    {
        for (const std::string &r : rows)
            for (char c : r)
                px.push_back(c == '#');
    }
    // No range check: x and y must lie inside the image.
    int At(int x, int y) const { return px[size_t(y * w + x)]; }
    int SetCount() const
    {
        int n = 0;
        for (unsigned char v : px)
            n += v != 0;
        return n;
    }
};

// Owns both stacks and releases them when the test leaves its scope. It must not be copied, since
// both copies would hold the same handles and release them.
struct Stacks {
    PointStack path, junctions;
    Stacks()
    {
        InitStack(&path, 4);
        InitStack(&junctions, 4);
    }
    ~Stacks()
    {
        DeleteStack(&path);
        DeleteStack(&junctions);
    }
};

} // namespace

TEST(PixkitPointStack, GrowsByDoubling)
{
    PointStack s;
    EXPECT_EQ(InitStack(&s, 0), 0);
    EXPECT_EQ(s.handle, nullptr);
    // A capacity of 1 makes growth happen at the second and third push, giving 2 and then 4.
    ASSERT_EQ(InitStack(&s, 1), 1);
    EXPECT_EQ(IsEmpty(&s), 1);
    EXPECT_EQ(PopStack(&s), nullptr);
    ASSERT_EQ(PushStack(&s, 1, 2), 1);
    EXPECT_EQ(s.capacity, 1);
    ASSERT_EQ(PushStack(&s, 3, 4), 1);
    EXPECT_EQ(s.capacity, 2);
    ASSERT_EQ(PushStack(&s, 5, 6), 1);
    EXPECT_EQ(s.capacity, 4);
    // After two growths the current block is still locked exactly once, so growing must not pile
    // up locks.
    EXPECT_EQ(GlobalLockCount(s.handle), 1u);
    EXPECT_EQ(IsEmpty(&s), 0);
    EXPECT_EQ(Contents(s), (Pts{{1, 2}, {3, 4}, {5, 6}}));

    // The result is a pointer rather than a point, so it is read before the stack is touched
    // again.
    POINT *top = PopStack(&s);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(std::make_pair(int(top->x), int(top->y)), std::make_pair(5, 6));
    PopStack(&s);
    PopStack(&s);
    EXPECT_EQ(IsEmpty(&s), 1);
    EXPECT_EQ(PopStack(&s), nullptr);
    DeleteStack(&s);
    EXPECT_EQ(s.handle, nullptr);
    // A deleted stack takes pushes into a fresh block, never the released one.
    ASSERT_EQ(PushStack(&s, 7, 8), 1);
    EXPECT_EQ(Contents(s), (Pts{{7, 8}}));
    DeleteStack(&s);
}

TEST(PixkitPointStack, FailedGrowthLeavesStack)
{
    PointStack s;
    ASSERT_EQ(InitStack(&s, 2), 1);
    PushStack(&s, 1, 1);
    PushStack(&s, 2, 2);
    // This copies the handle and the counters, not the points behind them, so the points are
    // compared with a written-out list below.
    const PointStack before = s;
    {
        // Both places are taken, so the third push has to grow the stack and meets the refused
        // allocation.
        InjectAllocFailure fail(1);
        EXPECT_EQ(PushStack(&s, 3, 3), 0);
    }
    EXPECT_EQ(s.capacity, before.capacity);
    EXPECT_EQ(s.count, before.count);
    EXPECT_EQ(s.handle, before.handle);
    EXPECT_EQ(Contents(s), (Pts{{1, 1}, {2, 2}}));
    DeleteStack(&s);

    InjectAllocFailure fail(1);
    EXPECT_EQ(InitStack(&s, 8), 0);
    EXPECT_EQ(s.handle, nullptr);
}

TEST(PixkitSimplify, Tables)
{
    struct Case {
        const char *what;
        int mode; // 0 remove collinear, 1 smooth, 2 generalise
        // Used by mode 2 only. A point goes only if its distance from the chord is below the
        // tolerance: (5,1) lies 1 from the chord (0,0)-(10,0), so 2 drops it and 1 keeps it.
        int tolerance;
        // In the closed ring both ends coincide and the chord has no direction; (5,0) is 5 away
        // from that point, above the tolerance of 4, and stays. In the cut runs, the chord from
        // (0,0) to (6,5) leaves (4,0) about 2.56 away, so it is kept, while (2,1) is only 1 from
        // the chord (0,0)-(4,0) and goes.
        Pts in, out;
    } cases[] = {
        {"collinear run", 0, 0, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}, {{0, 0}, {2, 0}, {2, 1}}},
        {"repeated point", 0, 0, {{0, 0}, {0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {"doubling back", 0, 0, {{0, 0}, {3, 0}, {1, 0}, {1, 2}}, {{0, 0}, {1, 0}, {1, 2}}},
        {"corner kept", 0, 0, {{0, 0}, {2, 0}, {2, 2}}, {{0, 0}, {2, 0}, {2, 2}}},
        {"staircase", 1, 0, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}, {{0, 0}, {2, 2}}},
        {"no staircase", 1, 0, {{0, 0}, {2, 0}, {2, 3}}, {{0, 0}, {2, 0}, {2, 3}}},
        {"within tolerance", 2, 2, {{0, 0}, {5, 1}, {10, 0}}, {{0, 0}, {10, 0}}},
        {"distance equals tolerance", 2, 1, {{0, 0}, {5, 1}, {10, 0}}, {{0, 0}, {5, 1}, {10, 0}}},
        {"vertical chord", 2, 3, {{0, 0}, {2, 5}, {0, 10}}, {{0, 0}, {0, 10}}},
        {"vertical chord kept", 2, 2, {{0, 0}, {2, 5}, {0, 10}}, {{0, 0}, {2, 5}, {0, 10}}},
        {"closed ring", 2, 4, {{0, 0}, {5, 0}, {0, 0}}, {{0, 0}, {5, 0}, {0, 0}}},
        // Cut at the farthest point until the run fits: (2,1) goes, (6,5) stays.
        {"cut runs", 2, 2, {{0, 0}, {2, 1}, {4, 0}, {6, 5}, {8, 0}}, {{0, 0}, {4, 0}, {6, 5}, {8, 0}}},
        {"two points", 2, 5, {{0, 0}, {9, 9}}, {{0, 0}, {9, 9}}},
    };
    for (const Case &c : cases) {
        std::vector<POINT> p = ToPoints(c.in);
        int n = int(p.size());
        // Modes 0 and 1 return the index of the last point kept, one less than the new count.
        // GeneralizePoints is judged by n and the points alone.
        if (c.mode == 0)
            EXPECT_EQ(RemoveRedundentPoints(p.data(), &n), int(c.out.size()) - 1) << c.what;
        else if (c.mode == 1)
            EXPECT_EQ(SmoothChain(p.data(), &n), int(c.out.size()) - 1) << c.what;
        else
            GeneralizePoints(p.data(), &n, c.tolerance);
        EXPECT_EQ(FromPoints(p.data(), n), c.out) << c.what;
    }
}

TEST(PixkitTrackChain, StraightLineEndingFree)
{
    Bitmap b({"..........", "..........", "..#####...", "..........", ".........."});
    Stacks s;
    // Zero means that the line ended free, with no edge or junction reached.
    EXPECT_EQ(TrackChain(2, 2, b.px.data(), b.w, b.h, &s.path, &s.junctions), 0);
    EXPECT_EQ(Contents(s.path), (Pts{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}));
    EXPECT_EQ(s.junctions.count, 0);
    EXPECT_EQ(b.SetCount(), 0);
}

TEST(PixkitTrackChain, StopsAtRightAndBottomEdges)
{
    Bitmap b({"......", "......", "..####", "......"});
    Stacks s;
    // Reaching the last column ends the walk with a nonzero result. The edge pixel joins the path
    // but is not cleared, unlike the pixels before it.
    EXPECT_NE(TrackChain(2, 2, b.px.data(), b.w, b.h, &s.path, &s.junctions), 0);
    EXPECT_EQ(Contents(s.path), (Pts{{2, 2}, {3, 2}, {4, 2}, {5, 2}}));
    EXPECT_EQ(b.SetCount(), 1); // the edge pixel stays
    EXPECT_EQ(b.At(5, 2), 1);

    Bitmap down({"....", ".#..", ".#..", ".#.."});
    Stacks t;
    EXPECT_NE(TrackChain(1, 1, down.px.data(), down.w, down.h, &t.path, &t.junctions), 0);
    EXPECT_EQ(Contents(t.path), (Pts{{1, 1}, {1, 2}, {1, 3}}));
}

// Lines may touch the first row and column: outside the image counts as unset.
TEST(PixkitTrackChain, LinesOnTheTopAndLeftBorder)
{
    Bitmap b({"#.#...", "#.#...", "#.#...", "......"});
    Stacks s;
    // Unlike the right and bottom edges, the first row counts as a free end: the result is 0 and
    // the last pixel is cleared too.
    EXPECT_EQ(TrackChain(2, 2, b.px.data(), b.w, b.h, &s.path, &s.junctions), 0);
    EXPECT_EQ(Contents(s.path), (Pts{{2, 2}, {2, 1}, {2, 0}}));
    Stacks t;
    EXPECT_EQ(TrackChain(0, 2, b.px.data(), b.w, b.h, &t.path, &t.junctions), 0);
    EXPECT_EQ(Contents(t.path), (Pts{{0, 2}, {0, 1}, {0, 0}}));
    EXPECT_EQ(b.SetCount(), 0);
}

TEST(PixkitTrackChain, TJunction)
{
    Bitmap b({".........", ".........", ".........", ".........", ".#######.", "....#....", "....#....",
              "....#....", "........."});
    Stacks s;
    EXPECT_NE(TrackChain(1, 4, b.px.data(), b.w, b.h, &s.path, &s.junctions), 0);
    // The path stops on the junction itself; the right arm and the stem are left for separate
    // calls.
    EXPECT_EQ(Contents(s.path), (Pts{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // Once for each of the two branches not yet followed.
    EXPECT_EQ(Contents(s.junctions), (Pts{{4, 4}, {4, 4}}));
    EXPECT_EQ(b.At(4, 4), 0);

    // A branch ending free.
    s.path.count = 0;
    // Only the path is reset, since the junction stack must still hold (4,4) for the stem below.
    // Starting right beside that junction does not close this branch onto it.
    EXPECT_EQ(TrackChain(5, 4, b.px.data(), b.w, b.h, &s.path, &s.junctions), 0);
    EXPECT_EQ(Contents(s.path), (Pts{{5, 4}, {6, 4}, {7, 4}}));
    // A branch ending next to the junction closes onto it.
    s.path.count = 0;
    // The junction pixel was cleared by the first call, so (4,4) can only be found through the
    // junction stack. Closing onto it gives a nonzero result.
    EXPECT_NE(TrackChain(4, 7, b.px.data(), b.w, b.h, &s.path, &s.junctions), 0);
    EXPECT_EQ(Contents(s.path), (Pts{{4, 7}, {4, 6}, {4, 5}, {4, 4}}));
    EXPECT_EQ(b.SetCount(), 0);
}

TEST(PixkitTrackChain, JunctionsOnTheBorderAndCrossings)
{
    // The bar of the T lies on the first row, starting in the corner.
    Bitmap t({"#######.", "...#....", "...#....", "........"});
    Stacks s;
    // The junction at (3,0) has no row above it, so the missing neighbours must count as unset for
    // the two open branches to be found.
    EXPECT_NE(TrackChain(0, 0, t.px.data(), t.w, t.h, &s.path, &s.junctions), 0);
    EXPECT_EQ(Contents(s.path), (Pts{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(Contents(s.junctions), (Pts{{3, 0}, {3, 0}}));

    // A crossing: three branches not yet followed.
    Bitmap x({".......", "...#...", "...#...", ".#####.", "...#...", "...#...", "......."});
    Stacks c;
    EXPECT_NE(TrackChain(1, 3, x.px.data(), x.w, x.h, &c.path, &c.junctions), 0);
    // The walk arrives from the left, which leaves the arms above, below and to the right: one
    // entry for each.
    EXPECT_EQ(Contents(c.junctions), (Pts{{3, 3}, {3, 3}, {3, 3}}));

    // A start pixel that is itself a junction is recorded once.
    Bitmap y({".......", ".#...#.", "..#.#..", "...#...", "...#...", "......."});
    Stacks j;
    // Three branches leave (3,3), but the entry count follows the branches only when a walk
    // arrives at a junction, not when it starts on one.
    TrackChain(3, 3, y.px.data(), y.w, y.h, &j.path, &j.junctions);
    EXPECT_EQ(Contents(j.junctions), (Pts{{3, 3}}));
}

TEST(PixkitTrackChain, FailedPushStops)
{
    Bitmap b({"........", ".######.", "........"});
    // Stacks is not used here because its capacity of 4 would delay the growth. With 2, the first
    // two pixels fit and the third push fails.
    PointStack path, junctions;
    ASSERT_EQ(InitStack(&path, 2), 1);
    ASSERT_EQ(InitStack(&junctions, 2), 1);
    {
        InjectAllocFailure fail(1);
        // A failed push returns 0 just like a free end, so the return code alone does not tell
        // them apart. The points already stored stay on the path.
        EXPECT_EQ(TrackChain(1, 1, b.px.data(), b.w, b.h, &path, &junctions), 0);
    }
    EXPECT_EQ(Contents(path), (Pts{{1, 1}, {2, 1}}));
    DeleteStack(&path);
    DeleteStack(&junctions);
}
