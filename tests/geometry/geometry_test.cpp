/*
 * Checks the planar geometry helpers on hand-worked figures: integer conversions, segment
 * crossings, distances, direction angles, rectangles. Most tests walk a local table of inputs and
 * expected results, so a new case is usually a new row. Many rows pin behaviour at a boundary,
 * such as touching ends, collinear overlap and zero-length segments, where two helpers can answer
 * differently for the same points. The last test gives up exact answers for most helpers: it feeds
 * huge, infinite and NaN coordinates through them and checks the range of the results.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "geometry/Geometry.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST(Geometry, IntegerConversionsSaturate)
{
    // Rounding means adding 0.5 and then truncating toward zero, so negative values need not go to
    // the nearest integer: -2.6 becomes -2.1 and then -2. The last row shows the two conversions
    // parting at the top of the range: 2147483646.6 truncates to 2147483646, but with the half
    // added it is 2147483647.1, which truncates to INT_MAX.
    struct Case {
        double v;
        int trunc, round;
    } cases[] = {
        {2.5, 2, 3},       {-0.7, 0, 0},  // (int)(-0.2) truncates toward zero
        {-2.5, -2, -2},    {-2.6, -2, -2}, {10.4, 10, 10}, {20.6, 20, 21},
        {1e12, INT_MAX, INT_MAX},         {-1e12, INT_MIN, INT_MIN},
        {std::nan(""), 0, 0},             {HUGE_VAL, INT_MAX, INT_MAX}, {-HUGE_VAL, INT_MIN, INT_MIN},
        {2147483646.6, 2147483646, INT_MAX},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TruncToInt(c.v), c.trunc) << c.v;
        EXPECT_EQ(RoundToInt(c.v), c.round) << c.v;
    }
    // Plain int addition would overflow in the first two sums, which is undefined in C++; the
    // result has to stop at the limit instead.
    EXPECT_EQ(SaturatedAdd(INT_MAX, 3), INT_MAX);
    EXPECT_EQ(SaturatedAdd(INT_MIN, -3), INT_MIN);
    EXPECT_EQ(SaturatedAdd(5, -7), -2);
}

TEST(Geometry, SegmentIntersection)
{
    // An end lying on the other segment is a hit: the first row meets at (10, 0), the end of
    // p1-p2. With the upright segment moved one unit to x = 11 there is none.
    struct Case {
        CPointf p1, p2, p3, p4;
        BOOL hit;
        CPointf at;
    } cases[] = {
        {{0, 0}, {10, 0}, {10, -5}, {10, 5}, TRUE, {10, 0}},
        {{0, 0}, {10, 0}, {11, -5}, {11, 5}, FALSE, {}},
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, FALSE, {}}, // collinear overlap counts as parallel
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, TRUE, {5, 5}},
        {{0, 0}, {4, 0}, {2, 0}, {2, 0}, FALSE, {}}, // a point segment: e = 0
    };
    for (const Case &c : cases) {
        // Starts at a point that no row expects, so a hit that leaves the output unwritten fails
        // the comparison. On a miss the output is not looked at.
        CPointf at(-1, -1);
        EXPECT_EQ(SegmentIntersection(c.p1, c.p2, c.p3, c.p4, &at), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(at.x, c.at.x);
            EXPECT_FLOAT_EQ(at.y, c.at.y);
        }
        // The member form must give the same answer when the caller wants no point and passes
        // null.
        EXPECT_EQ(CLineSegment(c.p1, c.p2).GetIntersection(CLineSegment(c.p3, c.p4), nullptr), c.hit);
    }
}

TEST(Geometry, CrossingTests)
{
    // Touching at an end: not a proper crossing, but an intersection.
    const CPointf a(0, 0), b(10, 0), c(10, 0), d(10, 10);
    EXPECT_FALSE(SegmentsCrossProperly(a, b, c, d));
    EXPECT_TRUE(SegmentsIntersect(a, b, c, d));
    EXPECT_TRUE(SegmentsCrossProperly(CPointf(0, 0), CPointf(10, 10), CPointf(0, 10), CPointf(10, 0)));
    EXPECT_FALSE(SegmentsIntersect(CPointf(0, 0), CPointf(1, 1), CPointf(5, 0), CPointf(6, 1)));

    EXPECT_TRUE(IsPointOnSegmentF(CPointf(3, 0), CPointf(3, 10), CPointf(3, 10)));  // vertical, end included
    EXPECT_FALSE(IsPointOnSegmentF(CPointf(3, 0), CPointf(3, 10), CPointf(3, 11)));
    EXPECT_TRUE(IsPointOnSegmentF(CPointf(10, 0), CPointf(0, 0), CPointf(4, 0))); // either order
    EXPECT_FALSE(IsPointOnSegmentF(CPointf(0, 0), CPointf(10, 0), CPointf(4, 1)));

    // The value is twice the triangle's area: legs of 10 and 10 give 100, not 50.
    EXPECT_EQ(SignedArea2F(CPointf(0, 0), CPointf(10, 0), CPointf(10, 10)), 100.0);
    EXPECT_TRUE(AreaPositiveF(CPointf(0, 0), CPointf(10, 0), CPointf(10, 10)));
    EXPECT_TRUE(IsCollinearF(CPointf(0, 0), CPointf(1, 1), CPointf(7, 7)));
    // Operands count as true when nonzero, so 3 and 5 are both true and give false; a bitwise 3 ^
    // 5 would give 6.
    EXPECT_TRUE(LogicalXor(0, 5));
    EXPECT_FALSE(LogicalXor(3, 5));

    // Off the line through p0 and p1 the sign tells the side. On that line the answer depends on
    // where p2 falls, so 0 means that p2 lies on the segment, not merely that the three points are
    // collinear.
    struct Turn {
        CPointf p0, p1, p2;
        int expected;
    } turns[] = {
        {{0, 0}, {10, 0}, {10, 10}, 1},
        {{0, 0}, {10, 0}, {10, -10}, -1},
        {{0, 0}, {10, 0}, {-5, 0}, -1}, // p0 between
        {{0, 0}, {10, 0}, {15, 0}, 1},  // p2 beyond p1
        {{0, 0}, {10, 0}, {5, 0}, 0},   // p2 on the segment
    };
    for (const Turn &t : turns)
        EXPECT_EQ(CcwTurn(t.p0, t.p1, t.p2), t.expected);

    const CLineSegment base(CPointf(0, 0), CPointf(10, 0));
    EXPECT_TRUE(base.Intersects(CLineSegment(CPointf(10, 0), CPointf(10, 5)))); // touching counts
    // SegmentIntersection reports no hit for this same pair, because it treats them as parallel.
    // The two answers differ on purpose and cannot stand in for each other.
    EXPECT_TRUE(base.Intersects(CLineSegment(CPointf(5, 0), CPointf(15, 0))));  // collinear overlap
    EXPECT_FALSE(base.Intersects(CLineSegment(CPointf(11, -1), CPointf(11, 1))));
}

TEST(Geometry, Distances)
{
    EXPECT_EQ(PointDistanceF(CPointf(0, 0), CPointf(3, 4)), 5.0f);
    EXPECT_EQ(PointDistanceSquaredF(CPointf(1, 1), CPointf(4, 5)), 25.0f);

    // The result is 0 when the foot of the perpendicular falls on the segment, ends included, and
    // -1 otherwise. With -1 the distance runs to a, even where b is nearer: from (15, 0) it is 15,
    // not the 5 to (10, 0).
    struct Case {
        CPointf p, a, b;
        int result;
        float distance;
    } cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 0, 3},
        {{15, 0}, {0, 0}, {10, 0}, -1, 15}, // beyond the end: measured to the START
        {{-3, 4}, {0, 0}, {10, 0}, -1, 5},
        {{10, 2}, {0, 0}, {10, 0}, 0, 2},   // foot on the end: inside
        {{4, 4}, {0, 0}, {0, 10}, 0, 4},    // vertical segment
        {{-1, -1}, {10, 10}, {0, 0}, -1, 15.5563492f}, // reversed segment, p beyond its end
        {{12, 12}, {10, 10}, {0, 0}, -1, 2.8284271f},  // reversed segment, p before its start
        {{2, 7}, {3, 3}, {3, 3}, -1, 4.1231055f},    // degenerate segment
    };
    for (const Case &c : cases) {
        // No distance is negative, so an output that was never written fails the check below.
        float d = -1;
        EXPECT_EQ(PointToSegmentDistance(c.p, c.a, c.b, &d), c.result) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(d, c.distance, 1e-5) << c.p.x << "," << c.p.y;
    }
}

TEST(Geometry, DirectionAngles)
{
    // The expected angles use shortened constants such as 3.1415926. EXPECT_DOUBLE_EQ allows only
    // a few units in the last place, so a full-precision pi in the helper would fail these rows.
    // Two equal points have no direction and give 0.
    struct Case {
        CPointf to;
        double angle;
    } cases[] = {
        {{0, 0}, 0.0},
        {{0, 5}, 1.5708},
        {{0, -5}, 4.71239},
        {{-3, 0}, 3.1415926},
        {{3, 0}, 0.0},
        {{1, 1}, std::atan(1.0)},
        {{1, -1}, 6.283185 - std::atan(1.0)},
        {{-1, 1}, 3.1415926 - std::atan(1.0)},
        {{-1, -1}, std::atan(1.0) + 3.1415926},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(DirectionAngle(CPointf(0, 0), c.to), c.angle) << c.to.x << "," << c.to.y;
    EXPECT_DOUBLE_EQ(DirectionDifference(CPointf(0, 0), CPointf(0, 5), CPointf(0, 0), CPointf(0, -5)),
                     4.71239 - 1.5708);
}

TEST(Geometry, RectanglesAndSegments)
{
    // Each side is truncated and then moved one unit outward, even when it is already whole: left
    // 1.7 gives 1 and then 0, bottom 4.0 gives 4 and then 5.
    const RECT r = CRectf(1.7f, 2.2f, 3.9f, 4.0f).GetOuterRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 5);
    const RECT neg = CRectf(-1.7f, -0.5f, 0, 0).GetOuterRect();
    EXPECT_EQ(neg.left, -2); // truncation toward zero, then one more
    EXPECT_EQ(neg.top, -1);

    CRectf u;
    u.SetUnion(CRectf(0, 0, 0, 0), CRectf(5, 6, 7, 8)); // the zero rectangle counts as the point (0, 0)
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 0);
    EXPECT_EQ(u.right, 7);
    EXPECT_EQ(u.bottom, 8);

    CLineSegment s(CPointf(0, 0), CPointf(3, 4));
    // The segment has length 5, so 5 more along its direction (0.6, 0.8) adds (3, 4) to the end.
    s.ExtendEnd(5);
    EXPECT_FLOAT_EQ(s.p2.x, 6);
    EXPECT_FLOAT_EQ(s.p2.y, 8);
    CLineSegment dot(CPointf(2, 2), CPointf(2, 2));
    // A segment without length has no direction; the amount is then added to both x and y, 2 + 3 =
    // 5.
    dot.ExtendEnd(3);
    EXPECT_EQ(dot.p2, CPointf(5, 5));

    const CPoint3D p(1, 2, 3), q(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(p == q);
    EXPECT_TRUE(p != CPoint3D(1, 2, 4));
}

// Every primitive with extreme and undefined coordinates: the sanitizer
// build turns any undefined conversion or overflow into a failure.
// Coordinates from damaged files or runaway edits (1e12, infinities, NaN)
// must never reach undefined float-to-int casts (the sanitizer build checks
// that) and must keep every result inside its documented range: booleans
// stay 0 or 1, turns -1..1, distances never negative, angles within one
// turn, integer conversions saturated, outer rectangles ordered.
TEST(Geometry, ExtremeCoordinatesAreSafe)
{
    const auto isBool = [](BOOL b) { return b == TRUE || b == FALSE; };
    // NaN has to pass, since the difference of two infinities is NaN and no distance can be
    // computed from it.
    const auto nonNegativeOrNaN = [](double d) { return std::isnan(d) || d >= 0.0; };
    const float values[] = {1e12f, -1e12f, kNaN, kInf, -kInf, 0.0f, 3.5f};
    for (float v : values) {
        SCOPED_TRACE(v);
        const CPointf a(v, 0), b(0, v), c(v, v), d(-v, 1);
        // Any double is a valid area; the sanitizer build checks the arithmetic.
        (void)SignedArea2F(a, b, c);
        EXPECT_TRUE(isBool(IsCollinearF(a, b, c)));
        EXPECT_TRUE(isBool(AreaPositiveF(a, b, c)));
        EXPECT_TRUE(isBool(IsPointOnSegmentF(a, b, c)));
        EXPECT_TRUE(isBool(SegmentsCrossProperly(a, b, c, d)));
        EXPECT_TRUE(isBool(SegmentsIntersect(a, b, c, d)));
        CPointf out;
        EXPECT_TRUE(isBool(SegmentIntersection(a, b, c, d, &out)));
        const int turn = CcwTurn(a, b, c);
        EXPECT_GE(turn, -1);
        EXPECT_LE(turn, 1);
        EXPECT_TRUE(nonNegativeOrNaN(PointDistanceF(a, c)));
        EXPECT_TRUE(nonNegativeOrNaN(PointDistanceSquaredF(a, c)));
        const double angle = DirectionAngle(a, c);
        // The bound 6.3 lies just above one full turn, about 6.2832.
        EXPECT_TRUE(std::isnan(angle) || (angle >= 0.0 && angle <= 6.3)) << angle;
        EXPECT_TRUE(nonNegativeOrNaN(DirectionDifference(a, b, c, d)));
        float dist = 0.0f;
        const int where = PointToSegmentDistance(c, a, b, &dist);
        EXPECT_TRUE(where == 0 || where == -1);
        CLineSegment s(a, c);
        s.ExtendEnd(v);
        EXPECT_TRUE(isBool(s.Intersects(CLineSegment(b, d))));
        EXPECT_TRUE(isBool(s.GetIntersection(CLineSegment(b, d), &out)));
        // Left and right are both v, so their order depends on the outward step and on saturation.
        // Top and bottom are -v and v, which are out of order for a negative v, so they are not
        // compared.
        const RECT r = CRectf(v, -v, v, v).GetOuterRect();
        EXPECT_LE(r.left, r.right);
        CRectf u;
        u.SetUnion(CRectf(v, v, v, v), CRectf());
        // A comparison with NaN is false, so the order of the sides can be checked for the other
        // values only.
        if (!std::isnan(v)) {
            EXPECT_LE(u.left, u.right);
            EXPECT_LE(u.top, u.bottom);
        }
        const int rounded = RoundToInt(v), truncated = TruncToInt(v);
        // NaN must be asked for first, as it would fail both comparisons below. The ordinary
        // values 0 and 3.5 take none of the branches.
        if (std::isnan(v)) {
            EXPECT_EQ(truncated, 0);
            EXPECT_EQ(rounded, 0);
        } else if (v >= 1e12f) {
            EXPECT_EQ(truncated, INT_MAX);
            EXPECT_EQ(rounded, INT_MAX);
        } else if (v <= -1e12f) {
            EXPECT_EQ(truncated, INT_MIN);
            EXPECT_EQ(rounded, INT_MIN);
        }
    }
}
