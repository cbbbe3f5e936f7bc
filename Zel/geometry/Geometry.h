// Small geometric primitives shared by the line operations: points,
// segments, float rectangles, orientation and crossing tests, distances and
// directions.
//
// Numerical choices: arithmetic is in double unless a function says float.
// Several callers (B-spline smoothing, snapping, polygon building) depend on
// exactly these float and double steps, so the build disables fused
// multiply-add contraction and fast-math; do not reorder the expressions.
#ifndef ZEL_GEOMETRY_GEOMETRY_H
#define ZEL_GEOMETRY_GEOMETRY_H

#include <climits>
#include <cstdint>

#include "platform/WinTypes.h"

// One vertex in image pixel coordinates (y grows downward).
struct CPointf {
    float x = 0.0f;
    float y = 0.0f;

    CPointf() = default;
    CPointf(float px, float py) : x(px), y(py) {}

    // Exact comparison, as every "equal vertex" test of the line model uses.
    bool operator==(const CPointf &o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPointf &o) const { return !(*this == o); }
};

// Four floats: left, top, right, bottom.
struct CRectf {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    CRectf() = default;
    CRectf(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    // ((int)left - 1, (int)top - 1, (int)right + 1, (int)bottom + 1), truncating.
    RECT GetOuterRect() const;
    // The smallest rectangle holding both. No test for empty rectangles: an
    // all-zero rectangle counts as the point (0, 0).
    void SetUnion(const CRectf &a, const CRectf &b);
};

// A point of three floats, the element of the smoothing arrays.
struct CPoint3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CPoint3D() = default;
    CPoint3D(float px, float py, float pz) : x(px), y(py), z(pz) {}
    CPoint3D(int px, int py, int pz)
        : x(static_cast<float>(px)), y(static_cast<float>(py)), z(static_cast<float>(pz)) {}

    bool operator==(const CPoint3D &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const CPoint3D &o) const { return !(*this == o); }
};

// A segment of two ends.
struct CLineSegment {
    CPointf p1;
    CPointf p2;

    CLineSegment() = default;
    CLineSegment(const CPointf &a, const CPointf &b) : p1(a), p2(b) {}

    // Moves p2 away from p1 along the segment by length; a segment shorter
    // than 1e-6 moves p2 to (p1.x + length, p1.y + length).
    void ExtendEnd(double length);
    // Touching and collinear overlaps count (CcwTurn test).
    BOOL Intersects(const CLineSegment &other) const;
    // SegmentIntersection(p1, p2, other.p1, other.p2).
    BOOL GetIntersection(const CLineSegment &other, CPointf *point) const;
};

// --- Conversions of coordinates and IDs to integers ---------------------
//
// Every float-to-int conversion of a coordinate, distance or ID goes through
// these so that extreme values (1e12, infinities, NaN) never reach an
// undefined cast: values saturate at the int32 limits and NaN becomes 0.

// (int)v, truncating toward zero, saturated. Inline: a line's bounds take
// two for each of its vertices.
inline int TruncToInt(double v)
{
    if (v != v) // NaN
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}
// (int)(v + 0.5), truncating toward zero (so -0.7 gives 0), saturated.
inline int RoundToInt(double v) { return TruncToInt(v + 0.5); }
// a + b clamped to the int32 range.
int SaturatedAdd(int a, int64_t b);

// --- Orientation and crossing tests --------------------------------------

// Twice the signed area of the triangle a, b, c (double).
double SignedArea2F(const CPointf &a, const CPointf &b, const CPointf &c);
BOOL IsCollinearF(const CPointf &a, const CPointf &b, const CPointf &c);
BOOL AreaPositiveF(const CPointf &a, const CPointf &b, const CPointf &c);
// TRUE when exactly one of the two is non-zero.
BOOL LogicalXor(int a, int b);
// q collinear with a, b and within the segment's extent (ends included).
BOOL IsPointOnSegmentF(const CPointf &a, const CPointf &b, const CPointf &q);
// Crossing in the interiors of both segments; any collinear triple gives FALSE.
BOOL SegmentsCrossProperly(const CPointf &a, const CPointf &b, const CPointf &c, const CPointf &d);
// A proper crossing, or an end of one segment on the other.
BOOL SegmentsIntersect(const CPointf &a, const CPointf &b, const CPointf &c, const CPointf &d);
// Crossing point of p1p2 and p3p4 in float; FALSE when parallel (collinear
// overlaps included) or when the crossing lies outside either segment.
BOOL SegmentIntersection(const CPointf &p1, const CPointf &p2, const CPointf &p3, const CPointf &p4,
                         CPointf *point);
// -1, 0 or 1: the turn p0 -> p1 -> p2; for collinear points -1 when p0 lies
// between, 1 when p2 lies beyond p1, else 0.
int CcwTurn(const CPointf &p0, const CPointf &p1, const CPointf &p2);

// --- Distances and directions -----------------------------------------------

// Euclidean distance: the sum of squares in float, the root in double,
// returned as float.
float PointDistanceF(const CPointf &a, const CPointf &b);
// Squared distance, in float.
float PointDistanceSquaredF(const CPointf &a, const CPointf &b);
// Direction from p to q in radians, 0 to 2 pi, growing clockwise on screen
// (y down). Uses the decimal constants 1.5708, 3.1415926, 4.71239 and
// 6.283185, not full-precision multiples of pi.
double DirectionAngle(const CPointf &p, const CPointf &q);
// |DirectionAngle(a, b) - DirectionAngle(c, d)|, no wrap-around.
double DirectionDifference(const CPointf &a, const CPointf &b, const CPointf &c, const CPointf &d);
// Rotates s about a into the frame of the direction (c, d); unchanged when
// the direction has zero length.
CPointf RotateAboutDirection(const CPointf &s, const CPointf &a, double c, double d);
// Distance of p to the segment a b. Returns 0 with the perpendicular
// distance when p projects onto the segment (ends included); otherwise -1
// with the distance to the segment's START a (not to the nearer end).
int PointToSegmentDistance(const CPointf &p, const CPointf &a, const CPointf &b, float *distance);

#endif
