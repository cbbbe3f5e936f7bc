// Polygon clipper: the worked examples vertex for vertex, degenerate inputs,
// untouched inputs, running out of memory, and a quick randomised comparison
// of areas with an independent clipping library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ClipperOracle.h"

namespace {

using namespace clipper_oracle;

const Ring kSquare10 = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Ring kSquareBig = {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}};

std::vector<Ring> Clip(int op, const std::vector<Ring> &subject, const std::vector<Ring> &clip,
                       std::vector<int> *holes = nullptr)
{
    Polygon s(subject), c(clip), r;
    ClipPolygons(op, &s.p, &c.p, &r.p);
    if (holes)
        *holes = r.Holes();
    if (r.p.contourCount == 0) {
        EXPECT_EQ(r.p.holeFlags, nullptr);
        EXPECT_EQ(r.p.contours, nullptr);
    }
    return r.Rings();
}

TEST(PolygonClipper, SquareInsideLargerSquareKeepsItsVerticesInOrder)
{
    std::vector<int> holes;
    const auto r = Clip(CLIP_INTERSECTION, {kSquare10}, {kSquareBig}, &holes);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(holes, std::vector<int>{0});
    EXPECT_EQ(r[0], (Ring{{10, 0}, {0, 0}, {0, 10}, {10, 10}}));
}

TEST(PolygonClipper, SquareWithHoleGivesHoleFirstThenOuter)
{
    const Ring holeCcw = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
    const Ring holeCw = {{3, 7}, {7, 7}, {7, 3}, {3, 3}};
    for (const Ring &hole : {holeCcw, holeCw}) {
        std::vector<int> holes;
        const auto r = Clip(CLIP_INTERSECTION, {kSquare10, hole}, {kSquareBig}, &holes);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(holes, (std::vector<int>{1, 0}));
        EXPECT_EQ(r[0], (Ring{{7, 7}, {3, 7}, {3, 3}, {7, 3}}));
        EXPECT_EQ(r[1], (Ring{{10, 0}, {0, 0}, {0, 10}, {10, 10}}));
    }
}

TEST(PolygonClipper, OverlappingSquaresGiveTheirCommonPart)
{
    const Ring shifted = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    Polygon s({kSquare10}), c({shifted}), r;
    ClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &r.p);
    ASSERT_EQ(r.p.contourCount, 1);
    EXPECT_DOUBLE_EQ(r.Area(), 25.0);
    const auto rings = r.Rings();
    for (const auto &v : rings[0]) {
        EXPECT_GE(v.first, 5.0);
        EXPECT_GE(v.second, 5.0);
        EXPECT_LE(v.first, 10.0);
        EXPECT_LE(v.second, 10.0);
    }
    // The other three operations on the same pair.
    const double expected[4] = {75.0, 25.0, 150.0, 175.0};
    for (int op = 0; op < 4; op++) {
        Polygon out;
        ClipPolygons(op, &s.p, &c.p, &out.p);
        EXPECT_DOUBLE_EQ(out.Area(), expected[op]) << "operation " << op;
    }
}

TEST(PolygonClipper, DisjointAndTouchingBoxes)
{
    const Ring farAway = {{20, 0}, {30, 0}, {30, 10}, {20, 10}};
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {kSquare10}, {farAway}).empty());
    // Sharing an edge: the boxes overlap, the scan runs, the common part has no area.
    const Ring touching = {{10, 0}, {20, 0}, {20, 10}, {10, 10}};
    Polygon s({kSquare10}), c({touching}), r;
    ClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &r.p);
    EXPECT_NEAR(r.Area(), 0.0, 1e-12);
    // The union of the touching pair is the 20 x 10 rectangle.
    Polygon u;
    ClipPolygons(CLIP_UNION, &s.p, &c.p, &u.p);
    EXPECT_DOUBLE_EQ(u.Area(), 200.0);
}

TEST(PolygonClipper, EmptyInputs)
{
    for (int op = 0; op < 4; op++) {
        EXPECT_TRUE(Clip(op, {}, {}).empty());
        // Difference and union with an empty clip keep the subject.
        const auto withEmptyClip = Clip(op, {kSquare10}, {});
        if (op == CLIP_INTERSECTION)
            EXPECT_TRUE(withEmptyClip.empty());
        else
            EXPECT_EQ(withEmptyClip.size(), 1u);
        const auto withEmptySubject = Clip(op, {}, {kSquare10});
        if (op == CLIP_INTERSECTION || op == CLIP_DIFFERENCE)
            EXPECT_TRUE(withEmptySubject.empty());
        else
            EXPECT_EQ(withEmptySubject.size(), 1u);
    }
}

TEST(PolygonClipper, DegenerateContoursGiveNothing)
{
    // All vertices at one height; two vertices; one vertex.
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {{{0, 5}, {4, 5}, {9, 5}}}, {kSquareBig}).empty());
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {{{0, 0}, {5, 5}}}, {kSquareBig}).empty());
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {{{1, 1}}}, {kSquareBig}).empty());
    // A thin sliver shares no area with the clip: nothing of two vertices survives.
    for (const auto &ring : Clip(CLIP_INTERSECTION, {{{0, 0}, {10, 0}, {10, 0}}}, {kSquareBig}))
        EXPECT_GT(ring.size(), 2u);
}

TEST(PolygonClipper, DuplicatedContourCancels)
{
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {kSquare10, kSquare10}, {kSquareBig}).empty());
    // A repeated closing vertex is harmless.
    Ring closed = kSquare10;
    closed.push_back(closed.front());
    const auto r = Clip(CLIP_INTERSECTION, {closed}, {kSquareBig});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].size(), 4u);
}

TEST(PolygonClipper, InputsComeBackUnchanged)
{
    // The second subject contour and the second clip contour are far from the
    // other polygon and are left out of the scan.
    const std::vector<Ring> subject = {kSquare10, {{100, 100}, {110, 100}, {110, 110}}};
    const std::vector<Ring> clip = {kSquareBig, {{-100, -100}, {-90, -100}, {-90, -90}}};
    for (int op = 0; op < 4; op++) {
        Polygon s(subject), c(clip), r;
        ClipPolygons(op, &s.p, &c.p, &r.p);
        EXPECT_EQ(s.Rings(), subject);
        EXPECT_EQ(c.Rings(), clip);
        EXPECT_EQ(s.p.contourCount, 2);
        EXPECT_EQ(c.p.contourCount, 2);
    }
}

TEST(PolygonClipper, ResultMayReplaceAnInput)
{
    Polygon s({kSquare10}), c({kSquareBig});
    ClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &s.p);
    ASSERT_EQ(s.p.contourCount, 1);
    EXPECT_DOUBLE_EQ(s.Area(), 100.0);
    ClipPolygons(CLIP_DIFFERENCE, &s.p, &c.p, &c.p);
    EXPECT_EQ(c.p.contourCount, 0);
    // An empty result written over an input frees that input.
    Polygon empty;
    ClipPolygons(CLIP_INTERSECTION, &s.p, &empty.p, &s.p);
    EXPECT_EQ(s.p.contourCount, 0);
    EXPECT_EQ(s.p.contours, nullptr);
}

TEST(PolygonClipper, MalformedContoursAreLeftOut)
{
    Polygon s({kSquare10, {{0, 0}, {NAN, 1}, {2, 2}}, {{1, 1}, {2, 1}, {2, 2}}}), c({kSquareBig}), r;
    s.p.contours[2].vertexCount = -3;
    ClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &r.p);
    EXPECT_DOUBLE_EQ(r.Area(), 100.0);
    EXPECT_EQ(s.p.contours[2].vertexCount, -3);
    s.p.contours[2].vertexCount = 3;
    // An unknown operation gives an empty result.
    Polygon bad;
    ClipPolygons(7, &s.p, &c.p, &bad.p);
    EXPECT_EQ(bad.p.contourCount, 0);
}

TEST(PolygonClipper, RunningOutOfMemoryGivesAWellFormedResult)
{
    // Many contours so that the work blocks fill up.
    std::vector<Ring> grid;
    for (int i = 0; i < 40; i++)
        for (int j = 0; j < 40; j++)
            grid.push_back({{i * 3.0, j * 3.0}, {i * 3.0 + 2, j * 3.0 + 0.5}, {i * 3.0 + 1, j * 3.0 + 2}});
    Polygon s(grid), c({{{1, 1}, {119, 2}, {60, 119}}});
    bool sawFailure = false;
    for (long n = 1; n < 40; n++) {
        Polygon r;
        ClipInjectAllocFailure(n);
        const int ok = TryClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &r.p);
        ClipInjectAllocFailure(0);
        if (ok) {
            EXPECT_GT(r.p.contourCount, 0);
        } else {
            sawFailure = true;
            EXPECT_EQ(r.p.contourCount, 0);
            EXPECT_EQ(r.p.contours, nullptr);
            EXPECT_EQ(r.p.holeFlags, nullptr);
        }
        EXPECT_EQ(s.Rings(), grid);
    }
    EXPECT_TRUE(sawFailure);
}

TEST(PolygonClipper, SlabAreaOfTheWorkedExamples)
{
    EXPECT_DOUBLE_EQ(SlabArea(CLIP_INTERSECTION, {kSquare10, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}}, {kSquareBig}), 84.0);
    EXPECT_DOUBLE_EQ(SlabArea(CLIP_XOR, {{{2, 4}, {3, 1}, {3, 3}, {1, 3}}}, {{{3, 3}, {2, 4}, {1, 3}}}), 1.0);
}

// The quick run; the slow tests take 10000 pairs of each kind.
TEST(PolygonClipper, AreasAgreeWithAnIndependentClipper)
{
    CompareWithOracle(1000, 0, 20240611);
}

// Three edges crossing in one point: the crossings must be taken in the
// order of the edges, not in the order rounding gives their heights.
TEST(PolygonClipper, ThreeEdgesThroughOnePoint)
{
    const std::vector<Ring> subject = {{{0, 0}, {3, 0}, {0, 2}, {3, 3}}};
    const std::vector<Ring> clip = {{{2, 0}, {1, 3}, {0, 3}}};
    for (int op = 0; op < 4; op++) {
        Polygon s(subject), c(clip), r;
        ClipPolygons(op, &s.p, &c.p, &r.p);
        EXPECT_NEAR(r.Area(), SlabArea(op, subject, clip), 1e-12) << "operation " << op;
    }
}

TEST(PolygonClipper, AreasAgreeOnGridVertices)
{
    CompareWithOracle(1000, 8, 77);
}

} // namespace
