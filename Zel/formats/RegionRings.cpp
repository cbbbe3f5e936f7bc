// Region rings made valid: loops, crossings rebuilt by the clipper, rings
// that touch round a cycle redrawn piece by piece, roles by depth; the
// searches run on a grid of cells.
#include "formats/RegionRings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/TextFile.h"
#include "vectorize/PolygonClipper.h"

namespace {

using Box = std::array<double, 4>; // left, low, right, high

// The signed area of a ring in map coordinates (y up): negative when it
// runs clockwise.
double SignedArea(const double *xy, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i + 1 < n; i++)
        sum += xy[2 * i] * xy[2 * i + 3] - xy[2 * i + 2] * xy[2 * i + 1];
    return sum / 2.0;
}

double SignedArea(const std::vector<double> &xy)
{
    return SignedArea(xy.data(), xy.size() / 2);
}

void ReverseRing(std::vector<double> &xy)
{
    const size_t n = xy.size() / 2;
    for (size_t i = 0; i < n / 2; i++) {
        std::swap(xy[2 * i], xy[2 * (n - 1 - i)]);
        std::swap(xy[2 * i + 1], xy[2 * (n - 1 - i) + 1]);
    }
}

Box SegmentBox(const double *a, const double *b)
{
    return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
}

// Items with boxes listed in the cells of a grid over all the boxes: each
// item in every cell its box meets. A cell's column and row grow with x and
// y, so a point inside an item's box lies in one of the item's cells, and
// two boxes that meet share a cell. The cells are made coarser until the
// lists hold a few entries per item.
class BoxCells {
public:
    // Items by their boxes; with segments (x0, y0, x1, y1 per item), each
    // item only in the cells its segment passes through (and a hair
    // about it), so that a long slanting edge is listed in few cells.
    // By default about as many cells as items, in a square; with
    // steps, that many cells along the longer side.
    explicit BoxCells(const std::vector<Box> &boxes, const std::vector<Box> *segments = nullptr, double steps = 0)
        : m_segments(segments)
    {
        if (boxes.empty())
            return;
        Box all = boxes[0];
        for (const Box &b : boxes)
            for (int k = 0; k < 2; k++) {
                all[k] = std::min(all[k], b[k]);
                all[k + 2] = std::max(all[k + 2], b[k + 2]);
            }
        m_origin[0] = all[0];
        m_origin[1] = all[1];
        const double extent = std::max({all[2] - all[0], all[3] - all[1], 1e-300});
        if (steps <= 0)
            steps = std::sqrt(static_cast<double>(boxes.size()));
        m_side = extent / std::max(1.0, std::floor(steps));
        for (;;) {
            m_cols = 1 + static_cast<size_t>(std::max(0.0, std::floor((all[2] - m_origin[0]) / m_side)));
            m_rows = 1 + static_cast<size_t>(std::max(0.0, std::floor((all[3] - m_origin[1]) / m_side)));
            size_t entries = 0;
            for (size_t i = 0; i < boxes.size(); i++)
                ForItemCells(boxes, i, [&entries](size_t) { entries++; });
            if (entries <= 8 * boxes.size() + 64 || (m_cols == 1 && m_rows == 1))
                break;
            m_side *= 2;
        }
        m_first.assign(m_cols * m_rows + 1, 0);
        for (size_t i = 0; i < boxes.size(); i++)
            ForItemCells(boxes, i, [&](size_t cell) { m_first[cell + 1]++; });
        for (size_t c = 0; c < m_cols * m_rows; c++)
            m_first[c + 1] += m_first[c];
        m_items.resize(m_first.back());
        std::vector<size_t> fill(m_first.begin(), m_first.end() - 1);
        for (size_t i = 0; i < boxes.size(); i++)
            ForItemCells(boxes, i, [&](size_t cell) { m_items[fill[cell]++] = static_cast<uint32_t>(i); });
    }

    size_t CellCount() const { return m_first.empty() ? 0 : m_cols * m_rows; }

    // The column (axis 0) or row (axis 1) of a coordinate, clamped to the grid.
    size_t Cell(double v, int axis) const
    {
        const double at = std::floor((v - m_origin[axis]) / m_side);
        const size_t most = (axis == 0 ? m_cols : m_rows);
        if (!(at > 0))
            return 0;
        if (most && at >= static_cast<double>(most - 1))
            return most - 1;
        return static_cast<size_t>(at);
    }

    size_t CellOf(double x, double y) const { return Cell(y, 1) * m_cols + Cell(x, 0); }

    template <class F> void ForCells(const Box &b, F f) const
    {
        const size_t c0 = Cell(b[0], 0), c1 = Cell(b[2], 0), r0 = Cell(b[1], 1), r1 = Cell(b[3], 1);
        for (size_t r = r0; r <= r1; r++)
            for (size_t c = c0; c <= c1; c++)
                f(r * m_cols + c);
    }

    const uint32_t *Begin(size_t cell) const { return m_items.data() + m_first[cell]; }
    const uint32_t *End(size_t cell) const { return m_items.data() + m_first[cell + 1]; }

private:
    template <class F> void ForItemCells(const std::vector<Box> &boxes, size_t i, F f) const
    {
        const Box &b = boxes[i];
        if (!m_segments) {
            ForCells(b, f);
            return;
        }
        const Box &s = (*m_segments)[i];
        const size_t c0 = Cell(b[0], 0), c1 = Cell(b[2], 0);
        if (c0 == c1 || s[2] == s[0]) {
            ForCells(b, f);
            return;
        }
        // Column by column, the rows the segment spans within the column.
        const double hair = m_side * 1e-6;
        for (size_t c = c0; c <= c1; c++) {
            const double left = std::max(b[0], m_origin[0] + static_cast<double>(c) * m_side - hair);
            const double right = std::min(b[2], m_origin[0] + static_cast<double>(c + 1) * m_side + hair);
            const double y0 = s[1] + (left - s[0]) * (s[3] - s[1]) / (s[2] - s[0]);
            const double y1 = s[1] + (right - s[0]) * (s[3] - s[1]) / (s[2] - s[0]);
            const size_t r0 = Cell(std::max(b[1], std::min(y0, y1) - hair), 1);
            const size_t r1 = Cell(std::min(b[3], std::max(y0, y1) + hair), 1);
            for (size_t r = r0; r <= r1; r++)
                f(r * m_cols + c);
        }
    }

    const std::vector<Box> *m_segments = nullptr;
    double m_origin[2] = {0, 0};
    double m_side = 1;
    size_t m_cols = 1, m_rows = 1;
    std::vector<size_t> m_first;
    std::vector<uint32_t> m_items;
};

// Whether vertex i of the closed ring lies on segment j without being one
// of its ends.
bool OnSegment(const std::vector<double> &xy, size_t i, size_t j)
{
    const double x0 = xy[2 * j], y0 = xy[2 * j + 1], x1 = xy[2 * j + 2], y1 = xy[2 * j + 3];
    const double x = xy[2 * i], y = xy[2 * i + 1];
    if (x < std::min(x0, x1) || x > std::max(x0, x1) || y < std::min(y0, y1) || y > std::max(y0, y1) ||
        (x == x0 && y == y0) || (x == x1 && y == y1))
        return false;
    return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) == 0.0;
}

// For each segment of the closed ring, the vertices on it (not its ends), in
// the order of their indexes.
std::vector<std::vector<size_t>> VerticesOnSegments(const std::vector<double> &xy, bool allPairs)
{
    const size_t n = xy.size() / 2;
    std::vector<std::vector<size_t>> onSegment(n);
    if (allPairs || n < 64) {
        for (size_t j = 0; j + 1 < n; j++)
            for (size_t i = 0; i + 1 < n; i++)
                if (OnSegment(xy, i, j))
                    onSegment[j].push_back(i);
        return onSegment;
    }
    std::vector<Box> boxes(n - 1), segments(n - 1);
    for (size_t j = 0; j + 1 < n; j++) {
        boxes[j] = SegmentBox(&xy[2 * j], &xy[2 * j + 2]);
        segments[j] = {xy[2 * j], xy[2 * j + 1], xy[2 * j + 2], xy[2 * j + 3]};
    }
    const BoxCells cells(boxes, &segments);
    for (size_t i = 0; i + 1 < n; i++) {
        const size_t cell = cells.CellOf(xy[2 * i], xy[2 * i + 1]);
        for (const uint32_t *j = cells.Begin(cell); j != cells.End(cell); j++)
            if (OnSegment(xy, i, *j))
                onSegment[*j].push_back(i);
    }
    return onSegment;
}

// The closed ring with a vertex added wherever one of its vertices lies on
// one of its segments (a simplified outline touching itself), so that the
// touch is a vertex passed twice.
std::vector<double> WithTouchingVertices(const std::vector<double> &xy)
{
    const size_t n = xy.size() / 2;
    std::vector<std::vector<size_t>> onSegment = VerticesOnSegments(xy, false);
    std::vector<double> out;
    out.reserve(xy.size());
    for (size_t j = 0; j < n; j++) {
        out.push_back(xy[2 * j]);
        out.push_back(xy[2 * j + 1]);
        if (onSegment[j].empty())
            continue;
        // The touching vertices in their order along the segment.
        const double x0 = xy[2 * j], y0 = xy[2 * j + 1];
        std::vector<size_t> &at = onSegment[j];
        std::sort(at.begin(), at.end(), [&](size_t a, size_t b) {
            return std::fabs(xy[2 * a] - x0) + std::fabs(xy[2 * a + 1] - y0) <
                   std::fabs(xy[2 * b] - x0) + std::fabs(xy[2 * b + 1] - y0);
        });
        for (size_t i : at) {
            if (out[out.size() - 2] == xy[2 * i] && out[out.size() - 1] == xy[2 * i + 1])
                continue;
            out.push_back(xy[2 * i]);
            out.push_back(xy[2 * i + 1]);
        }
    }
    return out;
}

// A closed ring that passes a vertex twice (pixel outlines touching
// themselves at a corner) cut into loops that each pass every vertex once;
// loops of no area (collapsed specks, spikes) are left out.
std::vector<std::vector<double>> SimpleLoops(std::vector<double> xy)
{
    std::vector<std::vector<double>> loops;
    if (xy.size() >= 2 && (xy[0] != xy[xy.size() - 2] || xy[1] != xy[xy.size() - 1])) {
        xy.push_back(xy[0]);
        xy.push_back(xy[1]);
    }
    if (xy.size() < 8)
        return loops;
    xy = WithTouchingVertices(xy);
    const size_t n = xy.size() / 2;
    std::vector<double> path;
    std::map<std::pair<double, double>, size_t> at; // vertex -> its place on the path
    auto take = [&loops](std::vector<double> loop) {
        if (loop.size() >= 8 && SignedArea(loop) != 0.0)
            loops.push_back(std::move(loop));
    };
    for (size_t i = 0; i < n; i++) {
        const std::pair<double, double> v{xy[2 * i], xy[2 * i + 1]};
        auto found = at.find(v);
        if (found == at.end()) {
            at.emplace(v, path.size() / 2);
            path.push_back(v.first);
            path.push_back(v.second);
            continue;
        }
        // Back at a vertex of the path: what lies between is a loop.
        const size_t from = found->second;
        std::vector<double> loop(path.begin() + static_cast<std::ptrdiff_t>(2 * from), path.end());
        loop.push_back(v.first);
        loop.push_back(v.second);
        for (size_t k = from + 1; k < path.size() / 2; k++)
            at.erase({path[2 * k], path[2 * k + 1]});
        path.resize(2 * (from + 1));
        take(std::move(loop));
    }
    return loops;
}

// The sign of the turn a -> b -> c: 1 left, -1 right, 0 straight on.
int Turn(const double *a, const double *b, const double *c)
{
    const double t = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    return (t > 0) - (t < 0);
}

// Where p lies along the straight segment a-b: its coordinate along the
// segment's longer axis.
double Along(const double *a, const double *b, const double *p)
{
    return std::fabs(b[0] - a[0]) >= std::fabs(b[1] - a[1]) ? p[0] : p[1];
}

// Whether the segments a-b and c-d cross, or run along each other for some
// length; meeting at a point that is an end of either is no crossing.
bool SegmentsCross(const double *a, const double *b, const double *c, const double *d)
{
    const int t1 = Turn(a, b, c), t2 = Turn(a, b, d), t3 = Turn(c, d, a), t4 = Turn(c, d, b);
    if (t1 * t2 < 0 && t3 * t4 < 0)
        return true;
    if (t1 != 0 || t2 != 0)
        return false;
    // On one line: an overlap of some length.
    const double a0 = Along(a, b, a), a1 = Along(a, b, b), c0 = Along(a, b, c), c1 = Along(a, b, d);
    return std::min(std::max(a0, a1), std::max(c0, c1)) > std::max(std::min(a0, a1), std::min(c0, c1));
}

size_t RingEnd(const std::vector<int32_t> &starts, size_t n, size_t r)
{
    return r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : n;
}

// The edges of the rings: each one's first vertex, its ring, its box and
// its ends (x0, y0, x1, y1).
void ListEdges(const std::vector<int32_t> &starts, const std::vector<double> &xy, std::vector<size_t> &from,
               std::vector<size_t> &ring, std::vector<Box> &boxes, std::vector<Box> &segments)
{
    const size_t n = xy.size() / 2;
    const size_t edges = n - std::min(n, starts.size()); // a ring's closing vertex starts none
    from.reserve(edges);
    ring.reserve(edges);
    boxes.reserve(edges);
    segments.reserve(edges);
    for (size_t r = 0; r < starts.size(); r++)
        for (size_t v = static_cast<size_t>(starts[r]); v + 1 < RingEnd(starts, n, r); v++) {
            from.push_back(v);
            ring.push_back(r);
            boxes.push_back(SegmentBox(&xy[2 * v], &xy[2 * v + 2]));
            segments.push_back({xy[2 * v], xy[2 * v + 1], xy[2 * v + 2], xy[2 * v + 3]});
        }
}

// The rings that cross one another or themselves, or run along each other
// or back along themselves: group[r] names the group of rings that cross
// one another (joined crossing by crossing), crossing[r] is 1 for a ring
// that crosses; touching at a vertex is no crossing, passing through one
// another at a shared vertex is. Whether any ring crosses.
struct Crossings {
    std::vector<char> crossing;
    std::vector<size_t> group;
};

size_t GroupRoot(std::vector<size_t> &group, size_t r)
{
    while (group[r] != r)
        r = group[r] = group[group[r]];
    return r;
}

bool CrossingRings(const std::vector<int32_t> &starts, const std::vector<double> &xy, Crossings &found,
                   bool allPairs = false, bool atSharedVerticesOnly = false)
{
    found.crossing.assign(starts.size(), 0);
    found.group.resize(starts.size());
    for (size_t r = 0; r < starts.size(); r++)
        found.group[r] = r;
    bool any = false;
    auto mark = [&](size_t a, size_t b) {
        found.crossing[a] = found.crossing[b] = 1;
        found.group[GroupRoot(found.group, a)] = GroupRoot(found.group, b);
        any = true;
    };
    const size_t n = xy.size() / 2;
    std::vector<size_t> from, ring; // each edge's first vertex and its ring
    std::vector<Box> boxes, segments;
    ListEdges(starts, xy, from, ring, boxes, segments);
    auto test = [&](size_t i, size_t j) {
        const double *a = &xy[2 * from[i]], *b = a + 2;
        const double *c = &xy[2 * from[j]], *d = c + 2;
        if (boxes[i][2] < boxes[j][0] || boxes[j][2] < boxes[i][0] || boxes[i][3] < boxes[j][1] ||
            boxes[j][3] < boxes[i][1])
            return;
        if (ring[i] == ring[j]) {
            // Neighbours on a ring share a vertex: they cross only by turning back along each other.
            const size_t first = static_cast<size_t>(starts[ring[i]]);
            const size_t last = RingEnd(starts, n, ring[i]) - 2; // the ring's last edge
            const size_t p = std::min(from[i], from[j]), q = std::max(from[i], from[j]);
            if (q == p + 1 || (p == first && q == last)) {
                const double *shared = q == p + 1 ? &xy[2 * q] : &xy[2 * first];
                const double *u = q == p + 1 ? &xy[2 * p] : &xy[2 * first + 2];
                const double *w = q == p + 1 ? &xy[2 * q + 2] : &xy[2 * last];
                if (Turn(u, shared, w) == 0 &&
                    (u[0] - shared[0]) * (w[0] - shared[0]) + (u[1] - shared[1]) * (w[1] - shared[1]) > 0)
                    mark(ring[i], ring[i]);
                return;
            }
        }
        if (SegmentsCross(a, b, c, d))
            mark(ring[i], ring[j]);
    };
    if (atSharedVerticesOnly) {
        // Rings whose every touch is a vertex of both: edges meet at their ends.
    } else if (allPairs) {
        for (size_t i = 0; i < boxes.size(); i++)
            for (size_t j = i + 1; j < boxes.size(); j++)
                test(i, j);
    } else {
        // Edges that meet share a cell; a pair met in several cells is
        // tested again, which marks nothing new.
        const BoxCells cells(boxes, &segments);
        for (size_t cell = 0; cell < cells.CellCount(); cell++)
            for (const uint32_t *i = cells.Begin(cell); i != cells.End(cell); i++)
                for (const uint32_t *j = i + 1; j != cells.End(cell); j++)
                    test(*i, *j);
    }
    // The rings through each vertex: two rings that pass one vertex cross
    // there when their edges about it take turns.
    struct Pass {
        std::pair<double, double> p;
        size_t ring, vertex;
        bool operator<(const Pass &o) const { return p != o.p ? p < o.p : ring < o.ring; }
    };
    std::vector<Pass> at;
    for (size_t e = 0; e < from.size(); e++)
        at.push_back({{xy[2 * from[e]], xy[2 * from[e] + 1]}, ring[e], from[e]});
    std::sort(at.begin(), at.end());
    // The directions of the edges leaving a pass's vertex, back and on.
    auto turns = [&](const Pass &pass, double angles[2]) {
        const size_t first = static_cast<size_t>(starts[pass.ring]);
        const size_t end = RingEnd(starts, n, pass.ring);
        const size_t before = pass.vertex == first ? end - 2 : pass.vertex - 1, after = pass.vertex + 1;
        for (int k = 0; k < 2; k++) {
            const size_t o = k ? after : before;
            angles[k] = std::atan2(xy[2 * o + 1] - pass.p.second, xy[2 * o] - pass.p.first);
        }
    };
    for (size_t i = 0; i < at.size();) {
        size_t j = i;
        while (j < at.size() && at[j].p == at[i].p)
            j++;
        for (size_t p = i; p < j; p++)
            for (size_t q = p + 1; q < j; q++) {
                const size_t a = at[p].ring, b = at[q].ring;
                if (a == b)
                    continue;
                double pa[2], pb[2];
                turns(at[p], pa);
                turns(at[q], pb);
                // b's two edges on either side of a's: they cross.
                auto between = [&](double t) {
                    const double lo = std::min(pa[0], pa[1]), hi = std::max(pa[0], pa[1]);
                    return t > lo && t < hi;
                };
                if (between(pb[0]) != between(pb[1]) && pb[0] != pa[0] && pb[0] != pa[1] && pb[1] != pa[0] &&
                    pb[1] != pa[1])
                    mark(a, b);
            }
        i = j;
    }
    // Each group named by its first ring.
    std::vector<size_t> root(starts.size()), firstOf(starts.size(), SIZE_MAX);
    for (size_t r = 0; r < starts.size(); r++) {
        root[r] = GroupRoot(found.group, r);
        firstOf[root[r]] = std::min(firstOf[root[r]], r);
    }
    for (size_t r = 0; r < starts.size(); r++)
        found.group[r] = firstOf[root[r]];
    return any;
}

// Whether the ray from p to the right crosses edge a-b (the even-odd rule's
// count, half-open in y).
bool RayCrosses(const double *p, const double *a, const double *b)
{
    return (a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
}

// How many of the other rings hold the middle of each ring's first edge
// (the even-odd inside of each).
std::vector<int> RingDepths(const std::vector<int32_t> &starts, const std::vector<double> &xy, bool allPairs)
{
    const size_t n = xy.size() / 2;
    std::vector<int> depth(starts.size(), 0);
    auto middleOf = [&](size_t h, double middle[2]) {
        const double *a = &xy[2 * static_cast<size_t>(starts[h])];
        middle[0] = (a[0] + a[2]) / 2;
        middle[1] = (a[1] + a[3]) / 2;
    };
    if (allPairs) {
        for (size_t h = 0; h < starts.size(); h++) {
            double middle[2];
            middleOf(h, middle);
            for (size_t r = 0; r < starts.size(); r++) {
                bool inside = false;
                for (size_t v = static_cast<size_t>(starts[r]); r != h && v + 1 < RingEnd(starts, n, r); v++)
                    if (RayCrosses(middle, &xy[2 * v], &xy[2 * v + 2]))
                        inside = !inside;
                depth[h] += inside ? 1 : 0;
            }
        }
        return depth;
    }
    // The edges by rows of cells: an edge whose y span holds a point's y is
    // listed in that point's row.
    std::vector<Box> boxes;
    std::vector<uint32_t> ringOf;
    std::vector<size_t> from;
    for (size_t r = 0; r < starts.size(); r++)
        for (size_t v = static_cast<size_t>(starts[r]); v + 1 < RingEnd(starts, n, r); v++) {
            const Box b = SegmentBox(&xy[2 * v], &xy[2 * v + 2]);
            boxes.push_back({0.0, b[1], 0.0, b[3]});
            ringOf.push_back(static_cast<uint32_t>(r));
            from.push_back(v);
        }
    // Rows only, one for every 64 edges: a ray then meets few edges that
    // are not its own row's (about sqrt(n) rows took twice the time on
    // a map's background of 15,000 rings).
    const BoxCells rows(boxes, nullptr, static_cast<double>(boxes.size()) / 64);
    std::vector<char> parity(starts.size(), 0);
    std::vector<uint32_t> touched;
    for (size_t h = 0; h < starts.size(); h++) {
        double middle[2];
        middleOf(h, middle);
        const size_t row = rows.CellOf(0.0, middle[1]);
        for (const uint32_t *e = rows.Begin(row); e != rows.End(row); e++) {
            const uint32_t r = ringOf[*e];
            if (r != h && RayCrosses(middle, &xy[2 * from[*e]], &xy[2 * from[*e] + 2])) {
                if (!parity[r])
                    touched.push_back(r);
                parity[r] ^= 1;
            }
        }
        for (uint32_t r : touched) {
            depth[h] += parity[r];
            parity[r] = 0;
        }
        touched.clear();
    }
    return depth;
}

// The rings' parts of a polygon by how deep each lies among the others (the
// even-odd rule): a ring inside no other, or inside two, is an outer ring;
// one inside one other is a hole. So a lobe of a thin region that the
// simplified outline turned the other way is a part of its own, and a hole
// within a hole an island. Outer rings are turned clockwise and holes the
// other way. The rings must not cross; where two touch, the middle
// of a ring's first edge lies inside the other or outside it.
void RolesByDepth(const std::vector<int32_t> &starts, std::vector<double> &xy, std::vector<char> &outer)
{
    const size_t n = xy.size() / 2;
    const std::vector<int> depth = RingDepths(starts, xy, false);
    for (size_t r = 0; r < starts.size(); r++) {
        outer[r] = depth[r] % 2 == 0 ? 1 : 0;
        double *first = &xy[2 * static_cast<size_t>(starts[r])];
        const size_t count = RingEnd(starts, n, r) - static_cast<size_t>(starts[r]);
        if ((SignedArea(first, count) < 0.0) != (outer[r] == 1)) {
            std::vector<double> ring(first, first + 2 * count);
            ReverseRing(ring);
            std::copy(ring.begin(), ring.end(), first);
        }
    }
}

// Where rings share vertices round a cycle (a hole touching the outer ring
// at two vertices, or holes touching one another and the outer ring round),
// the polygon's inside falls apart into pieces. cyclic[r] is set for the
// rings of every group of rings joined through shared vertices that closes
// such a cycle; several rings meeting at one vertex close none. Whether
// any group does.
bool TouchCycles(const std::vector<int32_t> &starts, const std::vector<double> &xy, std::vector<char> &cyclic)
{
    const size_t n = xy.size() / 2;
    std::vector<std::pair<std::pair<double, double>, size_t>> at; // vertex, its ring
    at.reserve(n);
    for (size_t r = 0; r < starts.size(); r++)
        for (size_t v = static_cast<size_t>(starts[r]); v + 1 < RingEnd(starts, n, r); v++)
            at.push_back({{xy[2 * v], xy[2 * v + 1]}, r});
    std::sort(at.begin(), at.end());
    std::vector<size_t> group(starts.size());
    for (size_t r = 0; r < group.size(); r++)
        group[r] = r;
    std::vector<char> closed(starts.size(), 0); // by a group's root
    bool any = false;
    for (size_t i = 0; i < at.size();) {
        size_t j = i + 1;
        while (j < at.size() && at[j].first == at[i].first)
            j++;
        for (size_t k = i + 1; k < j; k++) {
            if (at[k].second == at[k - 1].second)
                continue; // a ring that passes the vertex twice
            const size_t ra = GroupRoot(group, at[i].second), rb = GroupRoot(group, at[k].second);
            if (ra == rb) {
                closed[ra] = 1;
                any = true;
            } else {
                group[rb] = ra;
                closed[ra] = closed[ra] || closed[rb];
            }
        }
        i = j;
    }
    cyclic.assign(starts.size(), 0);
    for (size_t r = 0; r < starts.size(); r++)
        cyclic[r] = closed[GroupRoot(group, r)];
    return any;
}

// Whether the direction b is reached before c turning anticlockwise from
// the direction ref (exclusive; ref itself counts as a full turn).
bool TurnsBefore(const double *ref, const double *b, const double *c)
{
    auto half = [ref](const double *d) {
        const double cross = ref[0] * d[1] - ref[1] * d[0], dot = ref[0] * d[0] + ref[1] * d[1];
        if (cross > 0.0)
            return 0;
        if (cross < 0.0 || dot < 0.0)
            return 1;
        return 2; // along ref
    };
    const int hb = half(b), hc = half(c);
    if (hb != hc)
        return hb < hc;
    return hb < 2 && b[0] * c[1] - b[1] * c[0] > 0.0;
}

// The rings of the groups that close a cycle of touches redrawn as the
// boundaries of the pieces of the polygon's inside. Every ring is turned so
// that the inside lies on its right (outer rings clockwise, holes the other
// way); arriving at a vertex along an edge, the boundary of the piece on
// its right goes on along the first edge that leaves the vertex turning
// anticlockwise from the way back. So each edge is walked once, and a
// piece's boundary passes a vertex twice only where a hole touches it
// once: it is cut there into its loops. Rings of groups without a cycle
// come from plain, the same rings without the vertices added where a
// vertex of one lies on another's edge. Whether any ring was redrawn.
bool SplitAtTouchCycles(const CRegionRings &plain, CRegionRings &rings)
{
    std::vector<char> cyclic;
    if (!TouchCycles(rings.starts, rings.xy, cyclic))
        return false;
    RolesByDepth(rings.starts, rings.xy, rings.outer);
    const std::vector<double> &xy = rings.xy;
    const size_t n = xy.size() / 2;
    // The edges of the rings of cyclic groups by their first vertex; an
    // edge runs from vertex v to v + 1.
    std::vector<size_t> from;
    for (size_t r = 0; r < rings.starts.size(); r++)
        if (cyclic[r])
            for (size_t v = static_cast<size_t>(rings.starts[r]); v + 1 < RingEnd(rings.starts, n, r); v++)
                from.push_back(v);
    auto vertexLess = [&xy](size_t a, size_t b) {
        return xy[2 * a] != xy[2 * b] ? xy[2 * a] < xy[2 * b] : xy[2 * a + 1] < xy[2 * b + 1];
    };
    std::vector<size_t> leaving = from;
    std::stable_sort(leaving.begin(), leaving.end(), vertexLess);
    auto next = [&](size_t e) {
        const size_t b = e + 1;
        const auto range = std::equal_range(leaving.begin(), leaving.end(), b, vertexLess);
        if (range.second - range.first == 1)
            return *range.first;
        const double back[2] = {xy[2 * e] - xy[2 * b], xy[2 * e + 1] - xy[2 * b + 1]};
        size_t best = SIZE_MAX;
        double bestWay[2] = {0.0, 0.0};
        for (auto it = range.first; it != range.second; ++it) {
            const double way[2] = {xy[2 * *it + 2] - xy[2 * b], xy[2 * *it + 3] - xy[2 * b + 1]};
            if (best == SIZE_MAX || TurnsBefore(back, way, bestWay)) {
                best = *it;
                bestWay[0] = way[0];
                bestWay[1] = way[1];
            }
        }
        return best;
    };
    std::vector<size_t> edgeAt(n, SIZE_MAX); // an edge's place in from, by its first vertex
    for (size_t i = 0; i < from.size(); i++)
        edgeAt[from[i]] = i;
    std::vector<char> walked(from.size(), 0);
    std::vector<std::vector<double>> pieces;
    for (size_t i = 0; i < from.size(); i++) {
        if (walked[i])
            continue;
        std::vector<double> walk{xy[2 * from[i]], xy[2 * from[i] + 1]};
        size_t e = i;
        do {
            walked[e] = 1;
            walk.push_back(xy[2 * from[e] + 2]);
            walk.push_back(xy[2 * from[e] + 3]);
            const size_t to = next(from[e]);
            e = to == SIZE_MAX ? SIZE_MAX : edgeAt[to];
            if (e == SIZE_MAX || (walked[e] && e != i))
                return false; // rings that cross after all: leave them be
        } while (e != i);
        for (std::vector<double> &loop : SimpleLoops(std::move(walk)))
            pieces.push_back(std::move(loop));
    }
    CRegionRings out;
    const size_t plainN = plain.xy.size() / 2;
    for (size_t r = 0; r < plain.starts.size(); r++) {
        if (cyclic[r])
            continue;
        out.starts.push_back(static_cast<int32_t>(out.xy.size() / 2));
        out.outer.push_back(plain.outer[r]);
        out.xy.insert(out.xy.end(), plain.xy.begin() + 2 * static_cast<std::ptrdiff_t>(plain.starts[r]),
                      plain.xy.begin() + 2 * static_cast<std::ptrdiff_t>(RingEnd(plain.starts, plainN, r)));
    }
    for (const std::vector<double> &piece : pieces) {
        out.starts.push_back(static_cast<int32_t>(out.xy.size() / 2));
        out.outer.push_back(SignedArea(piece) < 0.0 ? 1 : 0);
        out.xy.insert(out.xy.end(), piece.begin(), piece.end());
    }
    rings = std::move(out);
    return true;
}

// A vertex added to a ring wherever a vertex of another ring lies on one of
// its edges, so that every touch of two rings is a vertex of both. Whether
// any was added.
bool AddTouchingVertices(std::vector<int32_t> &starts, std::vector<double> &xy, bool allPairs = false)
{
    const size_t n = xy.size() / 2;
    std::vector<size_t> from, ring;
    std::vector<Box> boxes, segments;
    ListEdges(starts, xy, from, ring, boxes, segments);
    const BoxCells cells(boxes, &segments);
    if (cells.CellCount() == 0)
        return false;
    std::vector<std::vector<size_t>> onEdge(from.size());
    bool any = false;
    for (size_t e = 0; e < from.size(); e++) {
        const size_t i = from[e]; // every vertex but the closing ones
        auto test = [&](size_t j) {
            if (ring[j] != ring[e] && OnSegment(xy, i, from[j])) {
                onEdge[j].push_back(i);
                any = true;
            }
        };
        if (allPairs) {
            for (size_t j = 0; j < from.size(); j++)
                test(j);
            continue;
        }
        const size_t cell = cells.CellOf(xy[2 * i], xy[2 * i + 1]);
        for (const uint32_t *j = cells.Begin(cell); j != cells.End(cell); j++)
            test(*j);
    }
    if (!any)
        return false;
    std::vector<int32_t> newStarts;
    std::vector<double> newXy;
    newXy.reserve(xy.size());
    size_t e = 0;
    for (size_t r = 0; r < starts.size(); r++) {
        newStarts.push_back(static_cast<int32_t>(newXy.size() / 2));
        const size_t end = RingEnd(starts, n, r);
        for (size_t v = static_cast<size_t>(starts[r]); v < end; v++) {
            newXy.insert(newXy.end(), {xy[2 * v], xy[2 * v + 1]});
            if (v + 1 == end)
                break;
            std::vector<size_t> &at = onEdge[e++];
            const double x0 = xy[2 * v], y0 = xy[2 * v + 1];
            std::sort(at.begin(), at.end(), [&](size_t a, size_t b) {
                return std::fabs(xy[2 * a] - x0) + std::fabs(xy[2 * a + 1] - y0) <
                       std::fabs(xy[2 * b] - x0) + std::fabs(xy[2 * b + 1] - y0);
            });
            for (size_t i : at)
                if (newXy[newXy.size() - 2] != xy[2 * i] || newXy[newXy.size() - 1] != xy[2 * i + 1])
                    newXy.insert(newXy.end(), {xy[2 * i], xy[2 * i + 1]});
        }
    }
    starts = std::move(newStarts);
    xy = std::move(newXy);
    return true;
}

// A clipper record of the rings.
ContourPolygon ClipperRings(const std::vector<const std::vector<double> *> &rings)
{
    ContourPolygon p{0, nullptr, nullptr};
    if (rings.empty())
        return p;
    p.contours = static_cast<ContourEntry *>(std::calloc(rings.size(), sizeof(ContourEntry)));
    p.holeFlags = static_cast<int *>(std::calloc(rings.size(), sizeof(int)));
    if (!p.contours || !p.holeFlags) {
        FreePolygon(&p);
        return p;
    }
    p.contourCount = static_cast<int>(rings.size());
    for (size_t r = 0; r < rings.size(); r++) {
        const size_t count = rings[r]->size() / 2;
        p.contours[r].vertices = static_cast<ContourVertex *>(std::malloc(std::max<size_t>(count, 1) * sizeof(ContourVertex)));
        p.contours[r].vertexCount = p.contours[r].vertices ? static_cast<int>(count) : 0;
        for (size_t v = 0; p.contours[r].vertices && v < count; v++)
            p.contours[r].vertices[v] = ContourVertex{(*rings[r])[2 * v], (*rings[r])[2 * v + 1]};
    }
    return p;
}

// The union of the rings' insides, each ring's inside by the even-odd rule
// (a ring crossing itself encloses both its lobes), united in pairs so that
// many rings cost a few passes over all their vertices.
ContourPolygon UnionOfRings(const std::vector<const std::vector<double> *> &rings, size_t from, size_t to)
{
    if (to == from)
        return ContourPolygon{0, nullptr, nullptr};
    if (to - from == 1) {
        // Through the clipper even alone: a ring crossing itself comes out as its pieces.
        ContourPolygon one = ClipperRings({rings[from]}), none{0, nullptr, nullptr}, united{0, nullptr, nullptr};
        ClipPolygons(CLIP_UNION, &one, &none, &united);
        FreePolygon(&one);
        return united;
    }
    const size_t middle = from + (to - from) / 2;
    ContourPolygon left = UnionOfRings(rings, from, middle), right = UnionOfRings(rings, middle, to);
    ContourPolygon united{0, nullptr, nullptr};
    ClipPolygons(CLIP_UNION, &left, &right, &united);
    FreePolygon(&left);
    FreePolygon(&right);
    return united;
}

// Each group of crossing rings (a simplified outline cutting across itself,
// or across a hole, where the pixels' region is thinner than the
// simplification's tolerance) made again as the union of its outer rings'
// insides less the union of its holes' insides, or, for holes alone, as the
// union of the holes; the other parts stay. New vertices go on the grid
// that snap gives.
template <class Snap>
void MendCrossingParts(std::vector<int32_t> &starts, std::vector<double> &xy, std::vector<char> &outer,
                       const Crossings &found, bool oneGroup, Snap snap)
{
    const size_t n = xy.size() / 2;
    std::vector<int32_t> keptStarts;
    std::vector<double> kept;
    std::vector<char> keptOuter;
    std::map<size_t, std::pair<std::vector<std::vector<double>>, std::vector<std::vector<double>>>> groups;
    for (size_t r = 0; r < starts.size(); r++) {
        std::vector<double> ring(xy.begin() + 2 * static_cast<std::ptrdiff_t>(starts[r]),
                                 xy.begin() + 2 * static_cast<std::ptrdiff_t>(RingEnd(starts, n, r)));
        if (!found.crossing[r]) {
            keptStarts.push_back(static_cast<int32_t>(kept.size() / 2));
            keptOuter.push_back(outer[r]);
            kept.insert(kept.end(), ring.begin(), ring.end());
        } else {
            auto &group = groups[oneGroup ? 0 : found.group[r]];
            (outer[r] ? group.first : group.second).push_back(std::move(ring));
        }
    }
    starts = std::move(keptStarts);
    xy = std::move(kept);
    outer = std::move(keptOuter);
    for (auto &entry : groups) {
        std::vector<const std::vector<double> *> outers, holes;
        for (const std::vector<double> &ring : entry.second.first)
            outers.push_back(&ring);
        for (const std::vector<double> &ring : entry.second.second)
            holes.push_back(&ring);
        const bool holesAlone = outers.empty() && !oneGroup;
        ContourPolygon result{0, nullptr, nullptr};
        if (holesAlone) {
            result = UnionOfRings(holes, 0, holes.size());
        } else {
            ContourPolygon inside = UnionOfRings(outers, 0, outers.size()), cut = UnionOfRings(holes, 0, holes.size());
            ClipPolygons(CLIP_DIFFERENCE, &inside, &cut, &result);
            FreePolygon(&inside);
            FreePolygon(&cut);
        }
        for (int c = 0; c < result.contourCount; c++) {
            std::vector<double> ring;
            for (int v = 0; v < result.contours[c].vertexCount; v++) {
                const ContourVertex &at = result.contours[c].vertices[v];
                const double x = snap(at.x, 0), y = snap(at.y, 1);
                if (ring.size() >= 2 && ring[ring.size() - 2] == x && ring[ring.size() - 1] == y)
                    continue;
                ring.push_back(x);
                ring.push_back(y);
            }
            if (ring.size() < 2)
                continue;
            if (ring[0] != ring[ring.size() - 2] || ring[1] != ring[ring.size() - 1]) {
                ring.push_back(ring[0]);
                ring.push_back(ring[1]);
            }
            // The union of holes alone is what the holes take away: its outer
            // rings are holes, its holes islands.
            const bool hole = (result.holeFlags && result.holeFlags[c]) != holesAlone;
            const bool ringClockwise = SignedArea(ring) < 0.0;
            std::vector<std::vector<double>> loops = SimpleLoops(ring);
            for (std::vector<double> &loop : loops) {
                const bool sameWay = (SignedArea(loop) < 0.0) == ringClockwise;
                const bool isOuter = !hole == sameWay;
                if (isOuter != (SignedArea(loop) < 0.0))
                    ReverseRing(loop);
                starts.push_back(static_cast<int32_t>(xy.size() / 2));
                outer.push_back(isOuter ? 1 : 0);
                xy.insert(xy.end(), loop.begin(), loop.end());
            }
        }
        FreePolygon(&result);
    }
}

} // namespace

CRegionRings ValidRegionRings(const std::vector<std::vector<double>> &rings, const CRegionRingOptions &options)
{
    // A ring touching itself at a vertex goes out as its loops: a loop
    // turning the ring's way keeps the ring's part, one turning the other
    // way is the other part (a hole of an outer ring, an island in a hole).
    CRegionRings out;
    std::vector<std::vector<double>> cameAs; // the loops in the directions they came in
    for (size_t r = 0; r < rings.size(); r++) {
        const bool ringClockwise = SignedArea(rings[r]) < 0.0;
        std::vector<std::vector<double>> loops = SimpleLoops(rings[r]);
        if (r == 0 && loops.empty())
            return out; // a speck: no polygon
        for (std::vector<double> &loop : loops) {
            const bool sameWay = (SignedArea(loop) < 0.0) == ringClockwise;
            const bool outer = (r == 0) == sameWay;
            if (!options.orient)
                cameAs.push_back(loop);
            if (outer != (SignedArea(loop) < 0.0))
                ReverseRing(loop);
            out.starts.push_back(static_cast<int32_t>(out.xy.size() / 2));
            out.outer.push_back(outer ? 1 : 0);
            out.xy.insert(out.xy.end(), loop.begin(), loop.end());
        }
    }
    // Mending may leave new crossings where its new vertices moved onto the grid.
    Crossings found;
    // The rings with a vertex added wherever a vertex of one lies on an
    // edge of another, so that every touch is a vertex of both.
    CRegionRings touched;
    bool haveTouched = false;
    for (int round = 0; round < 3 && !out.starts.empty(); round++) {
        if (!CrossingRings(out.starts, out.xy, found)) {
            // Rings may also pass through one another where a vertex of
            // each lies on the other's edge: with those touches made
            // vertices of both, that is a crossing at a shared vertex.
            touched = out;
            haveTouched = true;
            if (!AddTouchingVertices(touched.starts, touched.xy) ||
                !CrossingRings(touched.starts, touched.xy, found, false, true))
                break;
            out = std::move(touched);
            haveTouched = false;
        }
        // New vertices where rings crossed go on a grid of a power of two,
        // from a corner of the rings' box on it, fine enough to hold the box
        // in 2^20 steps: the turns of such points are reckoned exactly, so
        // that a vertex on a segment is found to be on it. For a file of
        // decimals, the grid's step is one the text holds exactly, 2^-6 or
        // coarser, where the box is large enough for that (map and pixel
        // units); otherwise new vertices take the text's values.
        double low[2] = {out.xy[0], out.xy[1]}, high[2] = {out.xy[0], out.xy[1]};
        for (size_t v = 0; v < out.xy.size() / 2; v++)
            for (int k = 0; k < 2; k++) {
                low[k] = std::min(low[k], out.xy[2 * v + k]);
                high[k] = std::max(high[k], out.xy[2 * v + k]);
            }
        const double extent = std::max({high[0] - low[0], high[1] - low[1], 1e-300});
        double step = std::ldexp(1.0, std::ilogb(extent) - 19);
        if (options.decimals >= 0) {
            const int decimals = std::min(options.decimals, 17);
            const double textStep = std::ldexp(1.0, -std::min(decimals, 6));
            if (extent < 1024.0) {
                // The value the file's text gives back.
                MendCrossingParts(out.starts, out.xy, out.outer, found, round > 0, [decimals](double v, int) {
                    return StrToDoubleC(FormatC("%.*f", decimals, v).c_str(), nullptr);
                });
                continue;
            }
            step = std::max(step, textStep);
        }
        const double corner[2] = {std::floor(low[0] / step) * step, std::floor(low[1] / step) * step};
        MendCrossingParts(out.starts, out.xy, out.outer, found, round > 0, [step, corner](double v, int axis) {
            return corner[axis] + std::nearbyint((v - corner[axis]) / step) * step;
        });
    }
    // Rings touching one another where a vertex meets an edge close cycles
    // too; the vertices added for them stay only in the rings redrawn.
    if (!haveTouched) {
        touched = out;
        AddTouchingVertices(touched.starts, touched.xy);
    }
    if (SplitAtTouchCycles(out, touched))
        out = std::move(touched);
    RolesByDepth(out.starts, out.xy, out.outer);
    if (!options.orient) {
        // Splicing needs the rings turned by their roles; a ring that came
        // through unchanged gets its own direction back.
        std::map<std::pair<double, double>, std::vector<size_t>> byFirst;
        for (size_t i = 0; i < cameAs.size(); i++)
            byFirst[{cameAs[i][0], cameAs[i][1]}].push_back(i);
        const size_t n = out.xy.size() / 2;
        for (size_t r = 0; r < out.starts.size(); r++) {
            double *first = &out.xy[2 * static_cast<size_t>(out.starts[r])];
            const size_t count = RingEnd(out.starts, n, r) - static_cast<size_t>(out.starts[r]);
            const auto found = byFirst.find({first[0], first[1]});
            if (found == byFirst.end())
                continue;
            std::vector<double> reversed(first, first + 2 * count);
            ReverseRing(reversed);
            for (size_t i : found->second)
                if (cameAs[i] == reversed) {
                    std::copy(reversed.begin(), reversed.end(), first);
                    break;
                }
        }
    }
    return out;
}

bool RegionIndexesMatchAllPairs(const std::vector<int32_t> &starts, const std::vector<double> &xy)
{
    Crossings byCells, byPairs;
    CrossingRings(starts, xy, byCells, false);
    CrossingRings(starts, xy, byPairs, true);
    if (byCells.crossing != byPairs.crossing || byCells.group != byPairs.group)
        return false;
    if (RingDepths(starts, xy, false) != RingDepths(starts, xy, true))
        return false;
    std::vector<int32_t> byCellsStarts = starts, byPairsStarts = starts;
    std::vector<double> byCellsXy = xy, byPairsXy = xy;
    if (AddTouchingVertices(byCellsStarts, byCellsXy, false) != AddTouchingVertices(byPairsStarts, byPairsXy, true) ||
        byCellsStarts != byPairsStarts || byCellsXy != byPairsXy)
        return false;
    const size_t n = xy.size() / 2;
    for (size_t r = 0; r < starts.size(); r++) {
        const std::vector<double> ring(xy.begin() + 2 * static_cast<std::ptrdiff_t>(starts[r]),
                                       xy.begin() + 2 * static_cast<std::ptrdiff_t>(RingEnd(starts, n, r)));
        if (VerticesOnSegments(ring, false) != VerticesOnSegments(ring, true))
            return false;
    }
    return true;
}
