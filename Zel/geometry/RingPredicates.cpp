#include "geometry/RingPredicates.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr size_t kEdgesForRows = 256;

// a + b = s + e exactly.
inline void TwoSum(double a, double b, double &s, double &e)
{
    s = a + b;
    const double bPart = s - a;
    const double aPart = s - bPart;
    e = (a - aPart) + (b - bPart);
}

// a - b = d + e exactly.
inline void TwoDiff(double a, double b, double &d, double &e)
{
    d = a - b;
    const double bPart = a - d;
    const double aPart = d + bPart;
    e = (a - aPart) + (bPart - b);
}

// a = high + low, each of half the mantissa.
inline void Split(double a, double &high, double &low)
{
    const double c = 134217729.0 * a; // 2^27 + 1
    high = c - (c - a);
    low = a - high;
}

// a * b = p + e exactly (the build keeps multiply and add apart).
inline void TwoProduct(double a, double b, double &p, double &e)
{
    p = a * b;
    double aHigh, aLow, bHigh, bLow;
    Split(a, aHigh, aLow);
    Split(b, bHigh, bLow);
    e = aLow * bLow - (((p - aHigh * bHigh) - aLow * bHigh) - aHigh * bLow);
}

// The sign of the exact sum of the terms: they are gathered into parts that
// do not overlap, smallest first, and the largest part has the sum's sign.
int SignOfSum(const double *terms, int count)
{
    double parts[32];
    int kept = 0;
    for (int t = 0; t < count; t++) {
        double q = terms[t];
        int k = 0;
        for (int i = 0; i < kept; i++) {
            double s, e;
            TwoSum(q, parts[i], s, e);
            if (e != 0.0)
                parts[k++] = e;
            q = s;
        }
        if (q != 0.0)
            parts[k++] = q;
        kept = k;
    }
    return kept == 0 ? 0 : (parts[kept - 1] > 0.0 ? 1 : -1);
}

inline bool Overlap(double a0, double a1, double b0, double b1)
{
    return a0 <= b1 && b0 <= a1;
}

// Whether the vertex v, between prev and next on one line, has the edges on
// either side lying over each other (the ring turns straight back there).
bool TurnsBack(double px, double py, double vx, double vy, double nx, double ny)
{
    if (TurnSign(px, py, vx, vy, nx, ny) != 0)
        return false;
    if (px != vx)
        return (px > vx) == (nx > vx);
    return (py > vy) == (ny > vy);
}

} // namespace

int TurnSign(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (ax - cx) * (by - cy), right = (ay - cy) * (bx - cx);
    const double det = left - right;
    // The error bound of this estimate, differences included.
    const double bound = 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    // A difference of doubles is 0 only where they are equal: with such a
    // factor in each product, both are exactly 0 (on one row or column).
    if ((ax == cx || by == cy) && (ay == cy || bx == cx))
        return 0;
    double acx[2], bcy[2], acy[2], bcx[2];
    TwoDiff(ax, cx, acx[0], acx[1]);
    TwoDiff(by, cy, bcy[0], bcy[1]);
    TwoDiff(ay, cy, acy[0], acy[1]);
    TwoDiff(bx, cx, bcx[0], bcx[1]);
    double terms[16];
    int n = 0;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            TwoProduct(acx[i], bcy[j], terms[n], terms[n + 1]);
            TwoProduct(acy[i], bcx[j], terms[n + 2], terms[n + 3]);
            terms[n + 2] = -terms[n + 2];
            terms[n + 3] = -terms[n + 3];
            n += 4;
        }
    return SignOfSum(terms, n);
}

int SegmentContact(double p0x, double p0y, double p1x, double p1y, double q0x, double q0y, double q1x, double q1y)
{
    if (!Overlap(std::min(p0x, p1x), std::max(p0x, p1x), std::min(q0x, q1x), std::max(q0x, q1x)) ||
        !Overlap(std::min(p0y, p1y), std::max(p0y, p1y), std::min(q0y, q1y), std::max(q0y, q1y)))
        return 0;
    const int a = TurnSign(p0x, p0y, p1x, p1y, q0x, q0y), b = TurnSign(p0x, p0y, p1x, p1y, q1x, q1y);
    if (a == b && a != 0)
        return 0;
    const int c = TurnSign(q0x, q0y, q1x, q1y, p0x, p0y), d = TurnSign(q0x, q0y, q1x, q1y, p1x, p1y);
    if (c == d && c != 0)
        return 0;
    if (a == 0 && b == 0) {
        // On one line, the boxes overlapping means the segments do: along
        // a stretch, or at one point.
        const bool across = p0x != p1x;
        const double p0 = across ? p0x : p0y, p1 = across ? p1x : p1y;
        const double q0 = across ? q0x : q0y, q1 = across ? q1x : q1y;
        return std::max(std::min(p0, p1), std::min(q0, q1)) < std::min(std::max(p0, p1), std::max(q0, q1)) ? 2 : 1;
    }
    return a * b < 0 && c * d < 0 ? 2 : 1;
}

bool IsSimpleRing(const double *xy, size_t vertices, int threads)
{
    if (vertices < 4 || xy[0] != xy[2 * vertices - 2] || xy[1] != xy[2 * vertices - 1])
        return false;
    const size_t edges = vertices - 1;
    for (size_t i = 0; i < 2 * vertices; i++)
        if (!std::isfinite(xy[i]))
            return false;
    for (size_t v = 0; v < edges; v++) {
        const double *at = xy + 2 * v, *next = xy + 2 * (v + 1), *prev = xy + 2 * (v ? v - 1 : edges - 1);
        if (at[0] == next[0] && at[1] == next[1])
            return false;
        if (TurnsBack(prev[0], prev[1], at[0], at[1], next[0], next[1]))
            return false;
    }
    // An edge meets the one before and after it only at their shared
    // vertex (checked above), and no other at all.
    std::vector<double> ends;
    for (size_t e = 0; e < edges; e++)
        ends.insert(ends.end(), xy + 2 * e, xy + 2 * e + 4);
    return CEdgeGrid(ends).EachPair([&](size_t e, size_t f, size_t) {
        const bool adjacent = f == e + 1 || (e == 0 && f == edges - 1);
        return adjacent || !SegmentContact(xy[2 * e], xy[2 * e + 1], xy[2 * e + 2], xy[2 * e + 3], xy[2 * f],
                                           xy[2 * f + 1], xy[2 * f + 2], xy[2 * f + 3]);
    }, nullptr, vertices < 4096 ? 1 : threads);
}

int RingTurn(const double *xy, size_t vertices)
{
    if (vertices < 4)
        return 0;
    const size_t n = vertices - 1; // the last repeats the first
    const auto x = [xy](size_t v) { return xy[2 * v]; };
    const auto y = [xy](size_t v) { return xy[2 * v + 1]; };
    const auto same = [&](size_t a, size_t b) { return x(a) == x(b) && y(a) == y(b); };
    size_t low = 0;
    for (size_t v = 1; v < n; v++)
        if (x(v) < x(low) || (x(v) == x(low) && y(v) < y(low)))
            low = v;
    size_t prev = (low + n - 1) % n, next = (low + 1) % n;
    for (size_t k = 0; k < n && same(prev, low); k++)
        prev = (prev + n - 1) % n;
    for (size_t k = 0; k < n && same(next, low); k++)
        next = (next + 1) % n;
    if (same(prev, low) || same(next, low))
        return 0;
    return TurnSign(x(prev), y(prev), x(low), y(low), x(next), y(next));
}

bool IsSliverRing(const double *xy, size_t vertices)
{
    double largest = 1.0, twiceArea = 0.0, perimeter = 0.0;
    for (size_t i = 0; i < 2 * vertices; i++)
        largest = std::max(largest, std::fabs(xy[i]));
    // From the first vertex, so that the products keep their digits.
    for (size_t i = 0; i + 1 < vertices; i++) {
        const double x0 = xy[2 * i] - xy[0], y0 = xy[2 * i + 1] - xy[1];
        const double x1 = xy[2 * i + 2] - xy[0], y1 = xy[2 * i + 3] - xy[1];
        twiceArea += x0 * y1 - x1 * y0;
        perimeter += std::hypot(x1 - x0, y1 - y0);
    }
    return std::fabs(twiceArea) < std::ldexp(1.0, std::ilogb(largest) - 40) * perimeter;
}

void CRingArea::AddRing(const double *xy, size_t vertices)
{
    if (vertices == 0)
        return;
    if (m_edges.empty()) {
        m_x0 = m_x1 = xy[0];
        m_y0 = m_y1 = xy[1];
    }
    m_edges.reserve(m_edges.size() + vertices - 1);
    for (size_t v = 0; v < vertices; v++) {
        const double x = xy[2 * v], y = xy[2 * v + 1];
        m_finite = m_finite && std::isfinite(x) && std::isfinite(y);
        m_x0 = std::min(m_x0, x);
        m_x1 = std::max(m_x1, x);
        m_y0 = std::min(m_y0, y);
        m_y1 = std::max(m_y1, y);
        if (v + 1 < vertices)
            m_edges.push_back({x, y, xy[2 * v + 2], xy[2 * v + 3]});
    }
}

void CRingArea::Finish()
{
    // An area of many edges is looked at by rows too.
    if (m_edges.size() >= kEdgesForRows)
        IndexRows(std::min<size_t>(m_edges.size() / 16, 1024));
}

void CRingArea::IndexRows(size_t rows)
{
    m_rowStarts.clear();
    m_rowEdges.clear();
    if (rows == 0 || !(m_y1 > m_y0) || !m_finite)
        return;
    m_rowHeight = (m_y1 - m_y0) / static_cast<double>(rows);
    m_rowStarts.assign(rows + 1, 0);
    for (int pass = 0; pass < 2; pass++) {
        std::vector<size_t> fill(m_rowStarts.begin(), m_rowStarts.end() - 1);
        for (size_t e = 0; e < m_edges.size(); e++)
            for (size_t r = RowOf(m_edges[e].Low()); r <= RowOf(m_edges[e].High()); r++) {
                if (pass == 0)
                    m_rowStarts[r + 1]++;
                else
                    m_rowEdges[fill[r]++] = e;
            }
        if (pass == 0) {
            for (size_t r = 1; r < m_rowStarts.size(); r++)
                m_rowStarts[r] += m_rowStarts[r - 1];
            m_rowEdges.resize(m_rowStarts.back());
        }
    }
}

size_t CRingArea::RowOf(double y) const
{
    // Rounding that keeps the order of heights.
    if (!(y > m_y0))
        return 0;
    return static_cast<size_t>(std::min((y - m_y0) / m_rowHeight, static_cast<double>(m_rowStarts.size() - 2)));
}

bool CRingArea::Inside(double x, double y) const
{
    if (x < m_x0 || x > m_x1 || y < m_y0 || y > m_y1)
        return false;
    bool inside = false;
    if (!m_rowStarts.empty()) {
        // The edges crossing the point's height all reach its row.
        const size_t r = RowOf(y);
        for (size_t k = m_rowStarts[r]; k < m_rowStarts[r + 1]; k++)
            inside ^= Crosses(m_edges[m_rowEdges[k]], x, y);
        return inside;
    }
    for (const Edge &e : m_edges)
        inside ^= Crosses(e, x, y);
    return inside;
}

bool CRingArea::Crosses(const Edge &e, double x, double y)
{
    if ((e.ay > y) == (e.by > y) || e.Right() < x)
        return false;
    if (e.Left() > x)
        return true;
    // The point left of an edge going up, or right of one going down.
    const int turn = TurnSign(e.ax, e.ay, e.bx, e.by, x, y);
    return e.by > e.ay ? turn > 0 : turn < 0;
}

CEdgeGrid::CEdgeGrid(const std::vector<double> &ends, double margin)
{
    const size_t edges = ends.size() / 4;
    double x1 = 0, y1 = 0, largest = 0;
    for (size_t i = 0; i < ends.size(); i += 2) {
        m_x0 = i ? std::min(m_x0, ends[i]) : ends[i];
        m_y0 = i ? std::min(m_y0, ends[i + 1]) : ends[i + 1];
        x1 = i ? std::max(x1, ends[i]) : ends[i];
        y1 = i ? std::max(y1, ends[i + 1]) : ends[i + 1];
        largest = std::max({largest, std::fabs(ends[i]), std::fabs(ends[i + 1])});
    }
    m_side = static_cast<size_t>(std::clamp(std::sqrt(static_cast<double>(edges) / 2), 1.0, 2048.0));
    m_w = std::max(x1 - m_x0, 1e-300) / static_cast<double>(m_side);
    m_h = std::max(y1 - m_y0, 1e-300) / static_cast<double>(m_side);
    // Rounding of the stretch's heights at a column's sides is covered.
    m_margin = margin + 1e-9 * std::max(m_w, m_h) + 1e-14 * largest;
    m_start.assign(m_side * m_side + 1, 0);
    for (size_t e = 0; e < edges; e++)
        EachCellOf(&ends[4 * e], [this](size_t k) { m_start[k + 1]++; });
    for (size_t k = 1; k < m_start.size(); k++)
        m_start[k] += m_start[k - 1];
    m_edges.resize(m_start.back());
    std::vector<size_t> fill(m_start.begin(), m_start.end() - 1);
    for (size_t e = 0; e < edges; e++)
        EachCellOf(&ends[4 * e], [&](size_t k) { m_edges[fill[k]++] = static_cast<unsigned>(e); });
}

size_t CEdgeGrid::Column(double x) const
{
    return static_cast<size_t>(std::clamp((x - m_x0) / m_w, 0.0, static_cast<double>(m_side - 1)));
}

size_t CEdgeGrid::Row(double y) const
{
    return static_cast<size_t>(std::clamp((y - m_y0) / m_h, 0.0, static_cast<double>(m_side - 1)));
}

template <class Cell> void CEdgeGrid::EachCellOf(const double *e, Cell &&cell) const
{
    const bool rightward = e[0] <= e[2];
    const double ax = rightward ? e[0] : e[2], ay = rightward ? e[1] : e[3];
    const double bx = rightward ? e[2] : e[0], by = rightward ? e[3] : e[1];
    const double low = std::min(ay, by), high = std::max(ay, by);
    const size_t c0 = Column(ax - m_margin), c1 = Column(bx + m_margin);
    for (size_t c = c0; c <= c1; c++) {
        // The stretch's heights over the column, widened by the margin.
        double y0 = low, y1 = high;
        if (bx > ax) {
            const double left = std::max(ax, m_x0 + static_cast<double>(c) * m_w - m_margin);
            const double right = std::min(bx, m_x0 + static_cast<double>(c + 1) * m_w + m_margin);
            const double yl = ay + (by - ay) * ((c == c0 ? ax : left) - ax) / (bx - ax);
            const double yr = ay + (by - ay) * ((c == c1 ? bx : right) - ax) / (bx - ax);
            y0 = std::max(low, std::min(yl, yr));
            y1 = std::min(high, std::max(yl, yr));
        }
        for (size_t r = Row(y0 - m_margin), last = Row(y1 + m_margin); r <= last; r++)
            cell(r * m_side + c);
    }
}
