// Read-only geometry of one line and the transforms of its vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "VectorTestSupport.h"
#include "geometry/Geometry.h"

namespace {

using Pts = std::vector<CPointf>;

// The first vertex is repeated at the end, which is what makes the ring closed. The width matters
// because m_bounds is widened by it, so callers pass 0 where the bounds have to match the
// vertices.
std::unique_ptr<CChain> Square(int width = 1)
{
    return MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, width);
}

} // namespace

TEST(ChainGeometry, AreaOrientationCentroidLength)
{
    // The same four corners without the repeated first vertex do not form a closed line, so the
    // area is 0 rather than 100.
    auto open = MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(open->GetArea(), 0.0);
    EXPECT_EQ(Square()->GetArea(), 100.0);
    EXPECT_EQ(Square()->GetLength(), 40.0);

    // The shoelace sum of this triangle is 100, an area of +50, so it is positive; reversing the
    // vertex order flips the sign. A line with no enclosed area also counts as positive.
    auto tri = MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    EXPECT_TRUE(tri->IsOrientationPositive());
    tri->Reverse();
    EXPECT_FALSE(tri->IsOrientationPositive());
    EXPECT_TRUE(MakeChain({{0, 0}, {10, 0}})->IsOrientationPositive());

    // The closing vertex must not be counted twice: a plain mean of the five stored vertices would
    // give (4, 4).
    EXPECT_EQ(Square()->GetCentroid(), CPointf(5, 5));
    EXPECT_EQ(MakeChain({{3, 4}})->GetCentroid(), CPointf(3, 4));
    EXPECT_EQ(CChain().GetCentroid(), CPointf(0, 0));
}

TEST(ChainGeometry, IsClosedTolerance)
{
    // The gap between the first and last vertex decides, truncated to an integer when the
    // tolerance is above 0. With tolerance 0 the two ends have to match exactly, so a gap of 0.001
    // is refused and not truncated to 0.
    struct Case {
        Pts line;
        int tolerance;
        BOOL closed;
    } cases[] = {
        {{{0, 0}, {5, 5}, {3.9f, 0}}, 3, TRUE},  // 3.9 truncates to 3
        {{{0, 0}, {5, 5}, {4.0f, 0}}, 3, FALSE},
        {{{0, 0}, {5, 5}, {0, 0}}, 0, TRUE},
        {{{0, 0}, {5, 5}, {0.001f, 0}}, 0, FALSE}, // tolerance 0: exact
        {{{0, 0}, {0, 0}}, 5, FALSE},             // two vertices are never closed
    };
    for (const Case &c : cases) {
        CChain line;
        line.SetPoints(c.line);
        EXPECT_EQ(line.IsClosed(c.tolerance), c.closed) << c.line.back().x << " tol " << c.tolerance;
    }
    // The float version compares the gap without truncating it, so the 3.9 that passes with
    // integer tolerance 3 fails here at 3.0 and passes at 3.9.
    CChain f;
    f.SetPoints({{0, 0}, {5, 5}, {3.9f, 0}});
    EXPECT_FALSE(f.IsClosedF(3.0f));
    EXPECT_TRUE(f.IsClosedF(3.9f));
    EXPECT_FALSE(f.IsClosedF(0.0f));
}

TEST(ChainGeometry, PointInPolygonAndContainment)
{
    // With the default width of 1 the right bound would be 11 and the edge cases below would test
    // something else.
    auto sq = Square(0); // bounds 0, 0, 10, 10
    EXPECT_TRUE(sq->PointInPolygon(CPointf(5, 5)));
    EXPECT_FALSE(sq->PointInPolygon(CPointf(10, 5)));  // the bounds' right edge is excluded
    // The point is rounded before it is held against the integer bounds: 9.6 becomes 10 and is
    // out, while 9.4 becomes 9 and is in.
    EXPECT_FALSE(sq->PointInPolygon(CPointf(9.6f, 5))); // rounds onto the right edge
    EXPECT_TRUE(sq->PointInPolygon(CPointf(9.4f, 5)));
    EXPECT_FALSE(sq->PointInPolygon(CPointf(-3, 5)));
    EXPECT_FALSE(MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}})->PointInPolygon(CPointf(5, 5))); // not closed

    auto inner = MakeChain({{2, 2}, {4, 2}, {4, 4}});
    EXPECT_TRUE(Square()->ContainsChain(*inner));
    // Two of the four vertices lie inside the square and two outside, which is not containment. An
    // empty line is not contained either, although it has no vertex outside.
    auto straddling = MakeChain({{2, 2}, {4, 2}, {12, 4}, {13, 5}});
    EXPECT_FALSE(Square()->ContainsChain(*straddling));
    EXPECT_FALSE(Square()->ContainsChain(CChain()));
}

TEST(ChainGeometry, FitLineKinds)
{
    // Kind 0 means too few vertices, with slope 1 and zeros as results; 1 is a vertical line, 2 a
    // horizontal one and 3 a general fit. In the last row the corners of a unit square have no
    // covariance, so the fit is y = 0.5 with r2 0, yet the kind stays 3 because the y values
    // differ.
    struct Case {
        Pts line;
        int kind;
        double slope, intercept, r2;
    } cases[] = {
        {{}, 0, 1, 0, 0},
        {{{4, 4}}, 0, 1, 0, 0},
        {{{3, 0}, {3, 5}, {3, 9}}, 1, 0, 0, 1},
        {{{0, 5}, {3, 5}}, 2, 0, 5, 1},
        {{{0, 0}, {1, 1}, {2, 2}}, 3, 1, 0, 1},
        {{{0, 1}, {1, 3}, {2, 5}, {3, 7}}, 3, 2, 1, 1},
        {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 3, 0, 0.5, 0},
    };
    for (const Case &c : cases) {
        CChain line;
        line.SetPoints(c.line);
        // The -9 values show that all three results are written for each kind, even for an empty
        // line.
        double slope = -9, intercept = -9, r2 = -9;
        EXPECT_EQ(line.FitLine(&slope, &intercept, &r2), c.kind);
        EXPECT_NEAR(slope, c.slope, 1e-12);
        EXPECT_NEAR(intercept, c.intercept, 1e-12);
        EXPECT_NEAR(r2, c.r2, 1e-12);
    }
}

TEST(ChainGeometry, NearestEndsVerticesAndPoints)
{
    auto line = MakeChain({{0, 0}, {10, 0}});
    int d = -1;
    EXPECT_EQ(line->GetNearerEndIndex(CPointf(5, 3)), 0); // a tie gives the first end
    EXPECT_EQ(line->GetNearerEndIndex(CPointf(6, 3)), 1);
    EXPECT_EQ(MakeChain({{1, 1}})->GetNearerEndIndex(CPointf()), -1);
    // The distance is returned as an integer: 13.9 - 10 = 3.9 is truncated to 3.
    EXPECT_EQ(line->FindNearestEnd(CPointf(13.9f, 0), &d), 1);
    EXPECT_EQ(d, 3);

    // The point (2, 0) is 2 away from both (0, 0) and (4, 0), so a later vertex replaces the best
    // one only when it is strictly nearer.
    auto three = MakeChain({{0, 0}, {4, 0}, {2, 5}});
    EXPECT_EQ(three->FindNearestVertex(CPointf(2, 0), &d), 0); // equal distances: the first
    EXPECT_EQ(d, 2);
    EXPECT_EQ(CChain().FindNearestVertex(CPointf(), &d), -1);

    CPointf at;
    // The foot of the perpendicular lies within the segment here, so the result is a point between
    // the vertices.
    EXPECT_TRUE(line->FindNearestPointOnChain(CPointf(4, 3), &at, &d));
    EXPECT_EQ(at, CPointf(4, 0));
    EXPECT_EQ(d, 3);
    // Past the end the foot is clamped to the last vertex (10, 0). The offsets 4 and 3 then give a
    // distance of 5.
    EXPECT_TRUE(line->FindNearestPointOnChain(CPointf(14, 3), &at, &d));
    EXPECT_EQ(at, CPointf(10, 0));
    EXPECT_EQ(d, 5);
    EXPECT_FALSE(CChain().FindNearestPointOnChain(CPointf(), &at, &d));

    // This variant returns an untruncated float, and -1 for an empty line, a value no real
    // distance can take.
    EXPECT_FLOAT_EQ(line->DistanceToPoint(CPointf(4, 3)), 3.0f);
    EXPECT_FLOAT_EQ(line->DistanceToPoint(CPointf(15, 0)), 5.0f); // to the nearer end
    EXPECT_FLOAT_EQ(line->DistanceToPoint(CPointf(-3, -4)), 5.0f);
    EXPECT_EQ(CChain().DistanceToPoint(CPointf()), -1.0f);
    // The nearest vertex is (10, 0), at offsets 3 and 4, so the distance is 5, although the line
    // itself passes 4 below the point.
    EXPECT_FLOAT_EQ(line->NearestVertexDistance(CPointf(7, 4)), 5.0f);
    EXPECT_EQ(CChain().NearestVertexDistance(CPointf()), -1.0f);

    // Repeated vertices at either end are skipped, so a direction taken from the end point and
    // this one is not zero. When no vertex differs, the shared position comes back, and an empty
    // line gives (0, 0).
    auto dup = MakeChain({{1, 1}, {1, 1}, {2, 2}, {3, 3}, {3, 3}});
    EXPECT_EQ(dup->GetSecondDistinctPoint(), CPointf(2, 2));
    EXPECT_EQ(dup->GetSecondDistinctPointFromEnd(), CPointf(2, 2));
    EXPECT_EQ(MakeChain({{4, 4}, {4, 4}})->GetSecondDistinctPoint(), CPointf(4, 4));
    EXPECT_EQ(CChain().GetSecondDistinctPointFromEnd(), CPointf(0, 0));
}

TEST(ChainGeometry, SimpleQueries)
{
    auto line = MakeChain({{-1.5f, 2}, {3, -4.25f}, {2, 8}});
    // These bounds keep the fractions and leave out the drawing width, unlike m_bounds.
    const CRectf b = line->GetBoundsF();
    EXPECT_EQ(b.left, -1.5f);
    EXPECT_EQ(b.top, -4.25f);
    EXPECT_EQ(b.right, 3.0f);
    EXPECT_EQ(b.bottom, 8.0f);
    EXPECT_EQ(CChain().GetBoundsF().right, 0.0f);

    // Both limits belong to the range, so a length of 10 passes 10 to 10.
    auto ten = MakeChain({{0, 0}, {6, 0}, {6, 4}}); // length 10
    EXPECT_TRUE(ten->IsLengthInRange(5, 20));
    EXPECT_TRUE(ten->IsLengthInRange(10, 10));
    EXPECT_FALSE(ten->IsLengthInRange(11, 20));
    EXPECT_FALSE(ten->IsLengthInRange(0, 9));
    // A single vertex has length 0, yet it passes a range of 5 to 6: the limits are not applied to
    // it.
    EXPECT_TRUE(MakeChain({{0, 0}})->IsLengthInRange(5, 6));

    // The point has to equal a vertex exactly; a quarter unit off is already a miss.
    EXPECT_TRUE(line->ContainsPoint(CPointf(3, -4.25f)));
    EXPECT_FALSE(line->ContainsPoint(CPointf(3, -4.0f)));

    line->m_layer = 4;
    const std::vector<int> layers{1, 4};
    EXPECT_TRUE(line->IsLayerInList(&layers));
    EXPECT_FALSE(line->IsLayerInList(nullptr));

    // Duplicates need equal vertices and equal IDs. The ID is put back before a vertex is changed,
    // so that each difference is tested alone.
    auto a = MakeChain({{0, 0}, {5, 5}});
    auto b2 = MakeChain({{0, 0}, {5, 5}});
    EXPECT_TRUE(a->IsDuplicateOf(*b2));
    b2->m_id = 1;
    EXPECT_FALSE(a->IsDuplicateOf(*b2));
    b2->m_id = 0;
    b2->SetPointAt(1, 5, 5.5f);
    EXPECT_FALSE(a->IsDuplicateOf(*b2));
}

TEST(ChainGeometry, CrossingsAndExtension)
{
    const RECT r{0, 0, 10, 10};
    EXPECT_TRUE(MakeChain({{-5, 5}, {5, 5}})->CrossesRect(r));
    EXPECT_FALSE(MakeChain({{20, 20}, {30, 30}})->CrossesRect(r));
    EXPECT_TRUE(MakeChain({{2, 2}, {8, 8}})->CrossesRect(r)); // bounds inside
    // Bounds meet the rectangle near a corner, the line does not.
    EXPECT_FALSE(MakeChain({{9, 14}, {14, 9}}, 2)->CrossesRect(r));
    // A wide line lying inside near the edge: its inflated bounds stick out.
    EXPECT_TRUE(MakeChain({{1, 1}, {5, 1}}, 3)->CrossesRect(r));

    // The first crossing along the line, not the nearest to the segment.
    auto zig = MakeChain({{8, -5}, {8, 5}, {2, 5}, {2, -5}});
    // The line meets y = 0 at x = 8 first and at x = 2 later. The second crossing is nearer the
    // segment's start, but the order along the line decides.
    CPointf at;
    EXPECT_TRUE(zig->FindSegmentCrossing(CLineSegment(CPointf(0, 0), CPointf(10, 0)), &at));
    EXPECT_EQ(at, CPointf(8, 0));
    EXPECT_FALSE(zig->FindSegmentCrossing(CLineSegment(CPointf(0, 20), CPointf(10, 20)), &at));

    // Extension: the crossing nearest the segment's original end wins.
    auto posts = MakeChain({{14, -5}, {14, 5}, {12, 5}, {12, -5}});
    // Extended by 5, the segment reaches x = 15 and meets the posts at 14 and 12. The one at 12 is
    // reported because it is nearer the old end at 10, though it comes later along the line.
    CLineSegment s(CPointf(0, 0), CPointf(10, 0));
    EXPECT_TRUE(posts->FindExtensionHit(s, 5.0f, &at));
    EXPECT_EQ(at, CPointf(12, 0));
    EXPECT_EQ(s.p2, CPointf(15, 0)); // the caller's segment is extended
    // An extension of 1.5 ends at x = 11.5, just short of the post at 12.
    CLineSegment shortS(CPointf(0, 0), CPointf(10, 0));
    EXPECT_FALSE(posts->FindExtensionHit(shortS, 1.5f, &at));
}

TEST(ChainGeometry, Transforms)
{
    auto c = MakeChain({{1, 2}, {3, 4}});
    // Offset also refreshes the bounds: the leftmost x is 1 + 10 = 11, less the width of 1, which
    // gives 10.
    c->Offset(10, -2);
    EXPECT_EQ(c->Points(), (Pts{{11, 0}, {13, 2}}));
    EXPECT_EQ(c->m_bounds.left, 10);
    // The offset is subtracted before scaling: (11 - 1) * 0.5 = 5 and (2 - 0) * 2 = 4. The other
    // order would give different numbers.
    c->OffsetAndScale(1, 0, 0.5f, 2);
    EXPECT_EQ(c->Points(), (Pts{{5, 0}, {6, 4}}));

    // With three coefficients each coordinate is c0 * x + c1 * y + c2, so (5, 0) becomes (2 * 5 +
    // 1, -0 + 100) = (11, 100).
    const double a3[] = {2, 0, 1}, b3[] = {0, -1, 100};
    c->TransformPoints(a3, b3, 3);
    EXPECT_EQ(c->Points(), (Pts{{11, 100}, {13, 96}}));

    // With four coefficients the third multiplies x * y and the fourth is the constant: (2, 3)
    // gives x = 2 + 0.5 * 6 = 5 and y = 3 + 1 = 4.
    const double a4[] = {1, 0, 0.5, 0}, b4[] = {0, 1, 0, 1};
    c->SetPoints({{2, 3}});
    c->TransformPoints(a4, b4, 4);
    EXPECT_EQ(c->GetPoint(0), CPointf(5, 4));
    c->TransformPoints(a4, b4, 2); // other types leave the vertices
    EXPECT_EQ(c->GetPoint(0), CPointf(5, 4));

    // The offset is taken off after the transform: (5, 4) maps to (11, 96), and less (1.5, 90)
    // that is (9.5, 6).
    c->TransformPointsWithOffset(a3, b3, 3, 1.5f, 90.0f);
    EXPECT_EQ(c->GetPoint(0), CPointf(9.5f, 6));
    EXPECT_EQ(c->m_bounds.left, 9); // 9.5 rounds to 10, less the width
}

// Every query and transform with extreme and undefined coordinates: the
// sanitizer build fails on any undefined conversion or overflow, and every
// result stays inside its documented range: booleans 0 or 1, indices of a
// vertex (or -1), distances and lengths never negative, rectangles ordered.
// The bounds are every vertex rounded, widened by the drawing width, as a
// walk over the vertices one at a time gives them, whatever the vertices
// hold: halves either side of zero, infinities, values beyond int, and
// coordinates that are not numbers.
TEST(ChainGeometry, BoundsAreTheRoundedVerticesWidened)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Pts cases[] = {
        {{0.5f, -0.5f}},
        {{-2.5f, 3.49f}, {7.5f, -1.5f}, {-0.49f, 0.5f}},
        {{3e9f, -3e9f}, {1.0f, 2.0f}},
        {{inf, 4.0f}, {-inf, -4.0f}, {2.5f, 2.5f}},
        {{5.0f, 5.0f}, {nan, 9.0f}, {7.0f, 6.0f}}, // a coordinate not a number rounds to 0
        {{5.0f, 5.0f}, {8.0f, nan}, {6.0f, 3.0f}},
        {{nan, nan}},
    };
    for (const Pts &pts : cases)
        for (int width : {0, 3, INT32_MAX}) {
            // The largest width makes the widening itself overflow even for small coordinates, for
            // example 5 + INT32_MAX.
            CChain c(width, 1.0f, 0);
            c.SetPoints(pts);
            c.RecalcRect();
            // The expected box rounds each vertex first and compares afterwards, so a NaN takes
            // part as 0. For x values 5, NaN and 7 the box runs from 0 to 7, and width 3 widens it
            // to -3 and 10.
            int minX = RoundToInt(pts[0].x), maxX = minX, minY = RoundToInt(pts[0].y), maxY = minY;
            for (const CPointf &p : pts) {
                minX = std::min(minX, RoundToInt(p.x));
                maxX = std::max(maxX, RoundToInt(p.x));
                minY = std::min(minY, RoundToInt(p.y));
                maxY = std::max(maxY, RoundToInt(p.y));
            }
            SCOPED_TRACE(::testing::Message() << pts.size() << " vertices from " << pts[0].x << "," << pts[0].y
                                              << ", width " << width);
            // The sum has to stop at the limits of int rather than wrap, or left could end up to
            // the right of right.
            EXPECT_EQ(c.m_bounds.left, SaturatedAdd(minX, -static_cast<int64_t>(width)));
            EXPECT_EQ(c.m_bounds.top, SaturatedAdd(minY, -static_cast<int64_t>(width)));
            EXPECT_EQ(c.m_bounds.right, SaturatedAdd(maxX, width));
            EXPECT_EQ(c.m_bounds.bottom, SaturatedAdd(maxY, width));
        }
}

TEST(ChainGeometry, ExtremeCoordinatesAreSafe)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // BOOL is an integer type, so a plain truth test would also accept values such as 2.
    const auto isBool = [](BOOL b) { return b == TRUE || b == FALSE; };
    // NaN fails every ordered comparison, so it has to be let through explicitly.
    const auto nonNegativeOrNaN = [](double d) { return std::isnan(d) || d >= 0.0; };
    const auto ordered = [](const RECT &r) { return r.left <= r.right && r.top <= r.bottom; };
    // 1e12 is finite but beyond int, while 3e38 is close to the largest float, so that doubling it
    // overflows to infinity.
    const float values[] = {1e12f, -1e12f, nan, inf, -inf, 3e38f};
    for (float v : values) {
        for (int width : {1, 65535, INT32_MAX}) {
            SCOPED_TRACE(::testing::Message() << v << " width " << width);
            CChain c(width, v, 0);
            // The last vertex repeats the first, so for finite values the line is a ring and the
            // polygon queries have edges to work on. With NaN even equal ends do not compare
            // equal.
            c.SetPoints({{v, 0}, {0, v}, {v, v}, {-v, 1}, {v, 0}});
            c.RecalcRect();
            EXPECT_TRUE(ordered(c.m_bounds));
            // The count is captured before any vertex is added or removed, so checks that use it
            // have to stay above the editing calls.
            const int n = c.GetCount();
            const auto isVertex = [n](int i) { return i >= -1 && i < n; };
            const CPointf p(v, -v);
            int d = -1;
            double s, i, r2;
            CPointf at;
            EXPECT_TRUE(nonNegativeOrNaN(c.GetLength()));
            (void)c.GetArea(); // any double is a valid signed area
            EXPECT_TRUE(isBool(c.IsOrientationPositive()));
            (void)c.GetCentroid();
            EXPECT_TRUE(isBool(c.IsClosed(3)));
            EXPECT_TRUE(isBool(c.IsClosedF(2.5f)));
            EXPECT_TRUE(isBool(c.IsDuplicateOf(c)));
            EXPECT_TRUE(isBool(c.ContainsPoint(p)));
            EXPECT_TRUE(isBool(c.PointInPolygon(p)));
            EXPECT_TRUE(isBool(c.PointInPolygon(CPointf(0.5f, 0.5f))));
            EXPECT_TRUE(isBool(c.ContainsChain(c)));
            // The width of this rectangle, 2^32 - 1, does not fit in an int, so computing right -
            // left in int would overflow.
            EXPECT_TRUE(isBool(c.CrossesRect(RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX})));
            EXPECT_TRUE(isBool(c.CrossesRect(RECT{0, 0, 10, 10})));
            EXPECT_TRUE(isBool(c.FindSegmentCrossing(CLineSegment(p, CPointf()), &at)));
            CLineSegment seg(CPointf(), p);
            EXPECT_TRUE(isBool(c.FindExtensionHit(seg, v, &at)));
            EXPECT_TRUE(isVertex(c.GetNearerEndIndex(p)));
            EXPECT_TRUE(isVertex(c.FindNearestEnd(p, &d)));
            // The distance is checked only when a vertex was found, since d still holds -1 from
            // its declaration unless a call has written it.
            const int nearest = c.FindNearestVertex(p, &d);
            EXPECT_TRUE(isVertex(nearest));
            if (nearest >= 0) {
                EXPECT_GE(d, 0);
            }
            EXPECT_TRUE(isBool(c.FindNearestPointOnChain(p, &at, &d)));
            EXPECT_TRUE(nonNegativeOrNaN(c.DistanceToPoint(p)));
            EXPECT_TRUE(nonNegativeOrNaN(c.NearestVertexDistance(p)));
            (void)c.GetSecondDistinctPoint();
            (void)c.GetSecondDistinctPointFromEnd();
            EXPECT_TRUE(ordered(c.GetBoundsF().GetOuterRect()));
            EXPECT_TRUE(isBool(c.IsLengthInRange(INT32_MIN, INT32_MAX)));
            (void)c.FitLine(&s, &i, &r2);
            // An insert index may equal the vertex count, which means appending, so its range is
            // one wider than that of a vertex index.
            const int insertAt = c.FindInsertIndex(p);
            EXPECT_TRUE(insertAt >= -1 && insertAt <= n) << insertAt;
            // From here on the calls edit the line in turn, each working on what the one before
            // left. Their results are not compared; undefined behaviour is what would make them
            // fail.
            c.InsertPoint(CPointf(v, 2 * v));
            c.DeleteNearestVertex(p, INT32_MAX);
            c.DeleteVerticesInRect(RECT{-5, -5, 5, 5});
            c.SetOrientation(FALSE);
            CChain other;
            other.SetPoints({{v, v}, {1, 1}});
            c.Join(other);
            CChain receiver;
            c.Split(CPointf(v / 2, v / 3), receiver);
            c.Offset(v, v);
            c.OffsetAndScale(v, -v, v, v);
            // 1e300 is an ordinary double but far beyond float, so storing a transformed vertex
            // meets an out-of-range conversion.
            const double a[] = {v, v, v, v}, b[] = {1e300, -1e300, 1e300, v};
            c.TransformPoints(a, b, 4);
            c.TransformPointsWithOffset(a, b, 3, v, v);
            RECT e{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
            c.MakeEllipse(e);
            c.MakeRectangle(e);
            // Storing comes last, so the record is written from the state that the edits have
            // left.
            CArchive out;
            c.Serialize(out);
        }
    }
}
