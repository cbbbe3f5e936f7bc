/*
 * Answers orientation, crossing, distance and direction questions about points and segments, with
 * no state kept between calls. The side tests all rest on the sign of SignedArea2F compared with
 * exact zero, and SegmentsCrossProperly and SegmentsIntersect combine them. CLineSegment takes two
 * other routes: Intersects goes through CcwTurn in double, while GetIntersection solves for the
 * crossing in float. The routes can therefore disagree on pairs that barely touch, so one is no
 * drop-in replacement for another.
 */
#include "geometry/Geometry.h"

#include <climits>
#include <cmath>

int SaturatedAdd(int a, int64_t b)
{
    // b may itself be near the int64 limits only in theory; clamp it first
    // so the sum cannot overflow.
    if (b > INT_MAX)
        b = static_cast<int64_t>(INT_MAX) + 1;
    if (b < INT_MIN)
        b = static_cast<int64_t>(INT_MIN) - 1;
    const int64_t s = static_cast<int64_t>(a) + b;
    if (s > INT_MAX)
        return INT_MAX;
    if (s < INT_MIN)
        return INT_MIN;
    return static_cast<int>(s);
}

RECT CRectf::GetOuterRect() const
{
    RECT r;
    // Truncation goes toward zero, so the extra pixel is what makes the rectangle enclose
    // fractions on both sides of zero: left -3.5 gives -3, then -4, and right 20.3 gives 20, then
    // 21. The saturated addition matters when TruncToInt already returned a limit.
    r.left = SaturatedAdd(TruncToInt(left), -1);
    r.top = SaturatedAdd(TruncToInt(top), -1);
    r.right = SaturatedAdd(TruncToInt(right), 1);
    r.bottom = SaturatedAdd(TruncToInt(bottom), 1);
    return r;
}

void CRectf::SetUnion(const CRectf &a, const CRectf &b)
{
    // Built apart and then assigned, so that a or b may be this same rectangle.
    const CRectf u(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                   a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
    *this = u;
}

double SignedArea2F(const CPointf &a, const CPointf &b, const CPointf &c)
{
    // Widened before multiplying: a product of two floats is exact in double, so only the
    // additions can round. (0,0), (1,0), (0,1) gives +1, which is clockwise on screen.
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
    return ax * by - bx * ay + cx * ay - cy * ax + cy * bx - cx * by;
}

BOOL IsCollinearF(const CPointf &a, const CPointf &b, const CPointf &c)
{
    // No tolerance is applied, and NaN coordinates count as neither collinear nor positive.
    return SignedArea2F(a, b, c) == 0.0;
}

BOOL AreaPositiveF(const CPointf &a, const CPointf &b, const CPointf &c)
{
    return SignedArea2F(a, b, c) > 0.0;
}

BOOL LogicalXor(int a, int b)
{
    return (a != 0) != (b != 0);
}

static bool Between(float v, float e1, float e2)
{
    // The ends may come in either order.
    return (e1 <= v && v <= e2) || (e2 <= v && v <= e1);
}

BOOL IsPointOnSegmentF(const CPointf &a, const CPointf &b, const CPointf &q)
{
    if (!IsCollinearF(a, b, q))
        return FALSE;
    // On a vertical segment x cannot tell points apart, so the extent is measured in y; on any
    // other, x alone settles it because q is already known to be on the line.
    if (a.x == b.x)
        return Between(q.y, a.y, b.y);
    return Between(q.x, a.x, b.x);
}

BOOL SegmentsCrossProperly(const CPointf &a, const CPointf &b, const CPointf &c, const CPointf &d)
{
    // Must come first: AreaPositiveF gives FALSE for zero as well as for negative, so a touching
    // end would otherwise pass as lying on the negative side.
    if (IsCollinearF(a, b, c) || IsCollinearF(a, b, d) || IsCollinearF(c, d, a) || IsCollinearF(c, d, b))
        return FALSE;
    return LogicalXor(AreaPositiveF(a, b, d), AreaPositiveF(a, b, c)) &&
           LogicalXor(AreaPositiveF(c, d, b), AreaPositiveF(c, d, a));
}

BOOL SegmentsIntersect(const CPointf &a, const CPointf &b, const CPointf &c, const CPointf &d)
{
    if (SegmentsCrossProperly(a, b, c, d))
        return TRUE;
    // Covers what the proper test rejects: touching ends, and collinear overlaps, where some end
    // lies on the other segment.
    return IsPointOnSegmentF(a, b, c) || IsPointOnSegmentF(a, b, d) || IsPointOnSegmentF(c, d, a) ||
           IsPointOnSegmentF(c, d, b);
}

BOOL SegmentIntersection(const CPointf &p1, const CPointf &p2, const CPointf &p3, const CPointf &p4,
                         CPointf *point)
{
    // Single precision throughout: snapping and line splitting were tuned on it.
    const float e = (p2.x - p1.x) * (p4.y - p3.y) - (p4.x - p3.x) * (p2.y - p1.y);
    // Also catches a segment of zero length.
    if (e == 0.0f)
        return FALSE;
    // ua and ub are the crossing's fractions along p1p2 and p3p4. For (0,0)-(4,0) and
    // (1,-1)-(1,3), e is 16 and both are 4/16 = 0.25, giving the point (1,0).
    const float ua = ((p1.y - p3.y) * (p4.x - p3.x) - (p1.x - p3.x) * (p4.y - p3.y)) / e;
    // Written as a negated range so that NaN is rejected too.
    if (!(ua >= 0.0f && ua <= 1.0f))
        return FALSE;
    const float ub = ((p1.y - p3.y) * (p2.x - p1.x) - (p1.x - p3.x) * (p2.y - p1.y)) / e;
    if (!(ub >= 0.0f && ub <= 1.0f))
        return FALSE;
    if (point) {
        point->x = p1.x + ua * (p2.x - p1.x);
        point->y = p1.y + ua * (p2.y - p1.y);
    }
    return TRUE;
}

int CcwTurn(const CPointf &p0, const CPointf &p1, const CPointf &p2)
{
    const double dx1 = static_cast<double>(p1.x) - p0.x, dy1 = static_cast<double>(p1.y) - p0.y;
    const double dx2 = static_cast<double>(p2.x) - p0.x, dy2 = static_cast<double>(p2.y) - p0.y;
    if (dy2 * dx1 > dx2 * dy1)
        return 1;
    if (dy2 * dx1 < dx2 * dy1)
        return -1;
    // From here on the points are collinear. With p0 (0,0) and p1 (2,0), p2 at (-1,0) gives -1, at
    // (3,0) gives 1 and at (1,0) gives 0.
    if (dx2 * dx1 < 0.0 || dy2 * dy1 < 0.0)
        return -1;
    if (dx2 * dx2 + dy2 * dy2 > dx1 * dx1 + dy1 * dy1)
        return 1;
    return 0;
}

void CLineSegment::ExtendEnd(double length)
{
    const double dx = static_cast<double>(p2.x) - p1.x;
    const double dy = static_cast<double>(p2.y) - p1.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Too short to give a direction, and dividing by len could blow up.
    if (len < 1e-6) {
        p2.x = static_cast<float>(p1.x + length);
        p2.y = static_cast<float>(p1.y + length);
        return;
    }
    // The factor scales the whole vector from p1: (0,0)-(3,4) with length 5 gives f = 2 and p2
    // (6,8).
    const double f = length / len + 1.0;
    p2.x = static_cast<float>(p1.x + dx * f);
    p2.y = static_cast<float>(p1.y + dy * f);
}

BOOL CLineSegment::Intersects(const CLineSegment &other) const
{
    const CPointf &q1 = other.p1, &q2 = other.p2;
    // A product of zero or less means the two ends lie on different sides or one is on the
    // segment. Both halves are needed, since one alone only tests against the other's line.
    return CcwTurn(p1, p2, q2) * CcwTurn(p1, p2, q1) <= 0 && CcwTurn(q1, q2, p2) * CcwTurn(q1, q2, p1) <= 0;
}

BOOL CLineSegment::GetIntersection(const CLineSegment &other, CPointf *point) const
{
    // Collinear overlaps give FALSE here although Intersects accepts them.
    return SegmentIntersection(p1, p2, other.p1, other.p2, point);
}

float PointDistanceF(const CPointf &a, const CPointf &b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float s = dx * dx + dy * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(s)));
}

float PointDistanceSquaredF(const CPointf &a, const CPointf &b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

double DirectionAngle(const CPointf &p, const CPointf &q)
{
    const double dx = static_cast<double>(q.x) - p.x;
    const double dy = static_cast<double>(q.y) - p.y;
    // The axes are settled first, which keeps dx out of the division below when it is zero.
    if (dx == 0.0) {
        if (dy < 0.0)
            return 4.71239;
        if (dy > 0.0)
            return 1.5708;
        return 0.0;
    }
    if (dy == 0.0)
        return dx < 0.0 ? 3.1415926 : 0.0;
    // The absolute ratio gives an angle within a quarter turn, which the signs then place: dx -1,
    // dy 1 gives 3.1415926 - 0.7854, about 2.3562.
    const double r = std::atan(std::fabs(dy / dx));
    if (dx > 0.0 && dy > 0.0)
        return r;
    if (dx > 0.0 && dy < 0.0)
        return 6.283185 - r;
    if (dx < 0.0 && dy > 0.0)
        return 3.1415926 - r;
    if (dx < 0.0 && dy < 0.0)
        return r + 3.1415926;
    return 0.0; // NaN coordinates
}

double DirectionDifference(const CPointf &a, const CPointf &b, const CPointf &c, const CPointf &d)
{
    // Directions of 0.1 and 6.2 differ by 6.1 here, though they are close on the circle.
    return std::fabs(DirectionAngle(a, b) - DirectionAngle(c, d));
}

CPointf RotateAboutDirection(const CPointf &s, const CPointf &a, double c, double d)
{
    const double g = std::sqrt(c * c + d * d);
    if (g == 0.0)
        return s;
    const double sx = static_cast<double>(s.x) - a.x;
    const double sy = static_cast<double>(s.y) - a.y;
    // Turns the direction (c, d) onto the positive x axis: with a at the origin and direction
    // (0,2), the point (0,5) becomes (5,0).
    return CPointf(static_cast<float>(a.x + (c * sx + d * sy) / g), static_cast<float>(a.y + (c * sy - d * sx) / g));
}

int PointToSegmentDistance(const CPointf &p, const CPointf &a, const CPointf &b, float *distance)
{
    const double c = static_cast<double>(b.x) - a.x;
    const double d = static_cast<double>(b.y) - a.y;
    const CPointf rb = RotateAboutDirection(b, a, c, d);
    const CPointf rp = RotateAboutDirection(p, a, c, d);
    // After the rotation the segment runs level from a, so x tells the projection and y the
    // perpendicular distance. For (0,0)-(10,0), p (4,3) returns 0 with 3, and p (13,4) returns -1
    // with about 13.6.
    if (Between(rp.x, a.x, rb.x)) {
        if (distance)
            *distance = std::fabs(rp.y - a.y);
        return 0;
    }
    if (distance)
        *distance = PointDistanceF(a, p);
    return -1;
}
