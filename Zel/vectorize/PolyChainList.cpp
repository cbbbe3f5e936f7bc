#include "vectorize/PolyChainList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <numeric>
#include <unordered_map>

#include "geometry/FlatIndex.h"
#include "geometry/PolygonEngine.h"
#include "platform/Workers.h"

namespace {

// The line's vertices as a closed ring in doubles: empty for a line of
// fewer than three vertices, which encloses nothing.
std::vector<double> RingOf(const CChain &line)
{
    std::vector<double> xy;
    xy.reserve(2 * line.Points().size() + 2);
    for (const CPointf &p : line.Points())
        xy.insert(xy.end(), {p.x, p.y});
    if (xy.size() >= 2 && (xy[0] != xy[xy.size() - 2] || xy[1] != xy.back()))
        xy.insert(xy.end(), {xy[0], xy[1]});
    if (xy.size() < 8)
        xy.clear();
    return xy;
}

// Each loop of the engine's polygons as a closed line of the list.
bool AddRings(const CEnginePolygons &area, CChainList &list)
{
    for (size_t k = 0; k < area.Parts(); k++) {
        std::vector<CPointf> points;
        for (size_t i = static_cast<size_t>(area.starts[k]); i + 1 < area.End(k); i++)
            points.emplace_back(static_cast<float>(area.xy[2 * i]), static_cast<float>(area.xy[2 * i + 1]));
        CChain *line = list.NewChain();
        if (!line)
            return false;
        line->SetPoints(std::move(points));
        line->RecalcRect();
        line->Close();
    }
    return true;
}

} // namespace

BOOL ClipToPolygon(const CChain &line, const CChain &polygon, CChainList &out)
{
    CChainList pieces;
    bool ok = true;
    try {
        // Each read by the even-odd rule, so a line crossing itself splits
        // into its lobes.
        const std::vector<double> inside = RingOf(line), frame = RingOf(polygon);
        if (!inside.empty() && !frame.empty()) {
            double largest = 0.0;
            for (const std::vector<double> *ring : {&inside, &frame})
                for (double v : *ring)
                    largest = std::max(largest, std::fabs(v));
            CEnginePolygons clipped{{0}, inside, {1}};
            const CEngineRing within{frame.data(), frame.size() / 2};
            ok = CutToRing(clipped, &within, CPolygonGrid(-1, largest), PolygonFill::EvenOdd) && AddRings(clipped, pieces);
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    RECT all{0, 0, 0, 0};
    pieces.SetLayerInRect(line.m_layer, line.m_color, line.m_penStyle, all);
    // The pieces carry on the line's ID; its colour stays as set above
    // rather than coming from the work list's (empty) ID colours.
    for (CChain *piece : pieces)
        piece->m_id = line.m_id;
    out.TakeAll(pieces);
    return ok ? TRUE : FALSE;
}

BOOL ClipToPolygon(CChainList &list, const CChain &polygon)
{
    CChainList pieces;
    for (CChain *line : list) {
        if (line && line->IsClosed(0) && !ClipToPolygon(*line, polygon, pieces))
            return FALSE;
    }
    // DeleteAll leaves the modified flag 0, and taking the pieces marks nothing.
    list.DeleteAll();
    list.TakeAll(pieces);
    return TRUE;
}

int CPolyChain::GetPartCount() const
{
    return m_outer ? m_holes.GetCount() + 1 : 0;
}

int CPolyChain::GetPointCount() const
{
    int n = m_outer ? m_outer->GetCount() : 0;
    for (const CChain *hole : m_holes)
        n += hole->GetCount();
    return n;
}

int CPolyChain::CountPointsInParts(int n) const
{
    if (n <= 0 || !m_outer)
        return 0;
    int count = m_outer->GetCount();
    int parts = 1;
    for (auto it = m_holes.begin(); it != m_holes.end() && parts < n; ++it, ++parts)
        count += (*it)->GetCount();
    return count;
}

CPolyChain *CPolyChainList::AddPolyChain(CChain *outer)
{
    try {
        m_polygons.reserve(m_polygons.size() + 1);
        m_polygons.push_back(std::make_unique<CPolyChain>(outer));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return m_polygons.back().get();
}

void CPolyChainList::RemoveAll()
{
    m_outlinesLeftOut = 0;
    m_repeatsLeftOut = 0;
    m_polygons.clear();
    m_bySource.clear();
    m_rings.DeleteAll();
}

namespace {

// Whether ring b may be a hole of ring a: a polygon read holds its own rings
// only; else one feature's rings carry its values (one not set reads empty);
// a ring without values (a traced outline) nests by containment alone.
bool SameFeature(const CChain &a, const CChain &b)
{
    if (a.m_feature > 0 || b.m_feature > 0)
        return a.m_feature == b.m_feature;
    if (std::all_of(b.m_attributes.begin(), b.m_attributes.end(), [](const std::string &v) { return v.empty(); }))
        return true;
    const size_t n = std::max(a.m_attributes.size(), b.m_attributes.size());
    for (size_t i = 0; i < n; i++)
        if (a.GetAttribute(static_cast<int>(i)) != b.GetAttribute(static_cast<int>(i)))
            return false;
    return true;
}

// Whether a ring lies inside another, for their nesting. Where the two
// share an edge with their insides on either side of it they are
// neighbours, such as the cells of a polygon layer (whose shared corners a
// vote may count as inside); where they share one with their insides on
// one side and turn opposite ways, the other lies inside, as the faces of a
// polygon layer lie inside the outer ring the layer holds round them.
// Otherwise by a vote: more of the other ring's vertices inside this one
// than outside, those on its edges left out (where the other touches it),
// and the middles of the other's edges when every vertex is on them. A ring
// of many vertices keeps its edges by rows of its height, so a point is
// tested against the edges that reach its row only; the crossings counted
// are those of CChain::PointInPolygon.
class RingContainer {
public:
    RingContainer(const CChain &ring, bool indexed)
        : m_ring(ring), m_closed(ring.IsClosed(0) != FALSE), m_positive(ring.IsOrientationPositive() != FALSE)
    {
        const std::vector<CPointf> &p = ring.Points();
        if (!indexed || !m_closed || p.size() < kIndexedFrom)
            return;
        const size_t edges = p.size() - 1;
        float lo = p[0].y, hi = p[0].y;
        for (const CPointf &v : p) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y))
                return; // tested edge by edge
            lo = std::min(lo, v.y);
            hi = std::max(hi, v.y);
        }
        m_low = lo;
        m_high = hi;
        // Rows about as many as edges / 4; fewer when long edges would fill
        // too many of them.
        size_t rows = std::max<size_t>(1, std::min<size_t>(edges / 4, size_t{1} << 16));
        for (;;) {
            m_rows = static_cast<int>(rows);
            m_scale = m_high > m_low ? static_cast<double>(rows) / (m_high - m_low) : 0.0;
            size_t entries = 0;
            for (size_t i = 0; i < edges; i++)
                entries += static_cast<size_t>(RowOf(std::max(p[i].y, p[i + 1].y)) -
                                               RowOf(std::min(p[i].y, p[i + 1].y)) + 1);
            if (entries <= 8 * edges + 64 || rows == 1)
                break;
            rows /= 2;
        }
        m_start.assign(static_cast<size_t>(m_rows) + 1, 0);
        for (size_t i = 0; i < edges; i++)
            for (int r = RowOf(std::min(p[i].y, p[i + 1].y)), e = RowOf(std::max(p[i].y, p[i + 1].y)); r <= e; r++)
                m_start[static_cast<size_t>(r) + 1]++;
        for (size_t r = 0; r < static_cast<size_t>(m_rows); r++)
            m_start[r + 1] += m_start[r];
        m_edges.resize(m_start.back());
        std::vector<uint32_t> fill(m_start.begin(), m_start.end() - 1);
        for (size_t i = 0; i < edges; i++)
            for (int r = RowOf(std::min(p[i].y, p[i + 1].y)), e = RowOf(std::max(p[i].y, p[i + 1].y)); r <= e; r++)
                m_edges[fill[static_cast<size_t>(r)]++] = static_cast<uint32_t>(i);
        m_indexed = true;
    }

    bool Contains(const CChain &other) const
    {
        const RECT &o = other.m_bounds, &b = m_ring.m_bounds;
        const std::vector<CPointf> &points = other.Points();
        if (points.empty() || o.left < b.left || o.top < b.top || o.right > b.right || o.bottom > b.bottom)
            return false;
        // An edge shared tells by the sides of it the insides lie on.
        const bool alike = (other.IsOrientationPositive() != FALSE) == m_positive;
        const int sides = SidesAlongAnEdge(other, alike);
        if (sides < 0)
            return false;
        if (sides > 0 && !alike)
            return true;
        const int vote = Vote(points.size(), [&points](size_t k) { return points[k]; });
        if (vote != 0)
            return vote > 0;
        // Every vertex on this ring, as a hole pinched off its outer ring
        // at each of them: its edges' middles tell.
        return Vote(points.size() - 1, [&points](size_t k) {
                   return CPointf((points[k].x + points[k + 1].x) / 2, (points[k].y + points[k + 1].y) / 2);
               }) > 0;
    }

private:
    static constexpr size_t kIndexedFrom = 32;

    int RowOf(double y) const
    {
        const double r = std::floor((y - m_low) * m_scale);
        return r < 0.0 ? 0 : r >= m_rows - 1 ? m_rows - 1 : static_cast<int>(r);
    }

    // The crossing test of CChain::PointInPolygon for edge i.
    static bool Crosses(const std::vector<CPointf> &pts, size_t i, const CPointf &p)
    {
        const double a = pts[i].x, c = pts[i + 1].x;
        const double b = static_cast<double>(pts[i].y) - p.y;
        const double d = static_cast<double>(pts[i + 1].y) - p.y;
        return ((b > 0.0 && d <= 0.0) || (b <= 0.0 && d > 0.0)) && (d * (a - p.x) - (c - p.x) * b) / (d - b) > 0.0;
    }

    // Whether p lies on edge i.
    static bool OnEdge(const std::vector<CPointf> &pts, size_t i, const CPointf &p)
    {
        const double ax = pts[i].x, ay = pts[i].y, bx = pts[i + 1].x, by = pts[i + 1].y;
        return p.x >= std::min(ax, bx) && p.x <= std::max(ax, bx) && p.y >= std::min(ay, by) &&
               p.y <= std::max(ay, by) && (bx - ax) * (p.y - ay) == (by - ay) * (p.x - ax);
    }

    // 1 when p lies inside the ring, -1 outside, 0 on an edge of it.
    int Where(const CPointf &p) const
    {
        if (!m_closed)
            return -1;
        const std::vector<CPointf> &pts = m_ring.Points();
        int crossings = 0;
        bool on = false;
        const auto test = [&](size_t i) {
            crossings += Crosses(pts, i, p);
            on = on || OnEdge(pts, i, p);
        };
        if (!m_indexed) {
            for (size_t i = 0; i + 1 < pts.size(); i++)
                test(i);
        } else {
            // An edge reaches the point's row only when its ends lie about it.
            const double y = p.y;
            if (!(y >= m_low && y <= m_high))
                return -1;
            const size_t r = static_cast<size_t>(RowOf(y));
            for (uint32_t k = m_start[r]; k < m_start[r + 1]; k++)
                test(m_edges[k]);
        }
        return on ? 0 : (crossings & 1) != 0 ? 1 : -1;
    }

    // The vote of n points (point(k)) off this ring's edges: 1 when more lie
    // inside than outside (or as many, the ring touching this one from
    // within), -1 when not, 0 when all lie on its edges. It stops once its
    // outcome is settled.
    template <class Point>
    int Vote(size_t n, const Point &point) const
    {
        size_t inside = 0, outside = 0;
        bool on = false;
        for (size_t k = 0; k < n; k++) {
            const int where = Where(point(k));
            inside += where > 0;
            outside += where < 0;
            on = on || where == 0;
            const size_t left = n - k - 1;
            if (inside > outside + left)
                return 1;
            if (outside > inside + left)
                return -1;
        }
        return inside > outside || (on && inside == outside && inside > 0) ? 1 : outside > 0 ? -1 : 0;
    }

    // Whether the other ring (turning as this one when alike) shares an
    // edge with this one, and if so on which sides of it the insides lie:
    // 1 on one side (the rings run the same way along it when they turn
    // opposite ways, or the other way when they turn alike), -1 on either
    // side, 0 when they share no edge.
    int SidesAlongAnEdge(const CChain &other, bool alike) const
    {
        const std::vector<CPointf> &q = other.Points();
        const std::vector<CPointf> &pts = m_ring.Points();
        const auto sides = [&](size_t i, const CPointf &a, const CPointf &b) {
            if (pts[i] == a && pts[i + 1] == b)
                return alike ? 1 : -1;
            if (pts[i] == b && pts[i + 1] == a)
                return alike ? -1 : 1;
            return 0;
        };
        for (size_t k = 0; k + 1 < q.size(); k++) {
            if (q[k] == q[k + 1])
                continue;
            if (!m_indexed) {
                for (size_t i = 0; i + 1 < pts.size(); i++)
                    if (const int found = sides(i, q[k], q[k + 1]))
                        return found;
                continue;
            }
            const double y = q[k].y;
            if (!(y >= m_low && y <= m_high))
                continue;
            const size_t r = static_cast<size_t>(RowOf(y));
            for (uint32_t e = m_start[r]; e < m_start[r + 1]; e++)
                if (const int found = sides(m_edges[e], q[k], q[k + 1]))
                    return found;
        }
        return 0;
    }

    const CChain &m_ring;
    bool m_closed;
    bool m_positive;
    bool m_indexed = false;
    double m_low = 0.0, m_high = 0.0, m_scale = 0.0;
    int m_rows = 1;
    std::vector<uint32_t> m_start; // row r's edges: m_edges[m_start[r] .. m_start[r + 1])
    std::vector<uint32_t> m_edges;
};

bool RingBoundsValid(const RECT &r)
{
    return r.left <= r.right && r.top <= r.bottom;
}

} // namespace

std::vector<size_t> FindRingParentsAllPairs(const std::vector<const CChain *> &rings)
{
    std::vector<size_t> parents;
    try {
        parents.resize(rings.size());
        for (size_t i = 0; i < rings.size(); i++) {
            parents[i] = i;
            for (size_t j = i; j-- > 0;) {
                if (SameFeature(*rings[j], *rings[i]) && RingContainer(*rings[j], false).Contains(*rings[i])) {
                    parents[i] = j;
                    break;
                }
            }
        }
    } catch (const std::bad_alloc &) {
        parents.clear();
    }
    return parents;
}

std::vector<size_t> FindRingParents(const std::vector<const CChain *> &rings)
{
    // A ring can contain only rings whose bounds lie in its own, so the
    // candidates for ring i are the earlier rings whose bounds hold the
    // top left corner of ring i's bounds. Rings with bounds in a few cells
    // of the grid are kept in those cells' lists, the others in one list of
    // wide rings; both lists hold ring numbers in ascending order.
    // Reversed bounds contain no valid ones: such a ring is no candidate,
    // and one such looks through all earlier rings.
    constexpr int64_t kWideFrom = 256; // cells
    const size_t n = rings.size();
    if (n > UINT32_MAX)
        return FindRingParentsAllPairs(rings);
    std::vector<size_t> parents;
    try {
        parents.resize(n);
        int64_t left = 0, top = 0, right = 0, bottom = 0;
        bool any = false;
        for (const CChain *ring : rings) {
            const RECT &b = ring->m_bounds;
            if (!RingBoundsValid(b))
                continue;
            left = any ? std::min<int64_t>(left, b.left) : b.left;
            top = any ? std::min<int64_t>(top, b.top) : b.top;
            right = any ? std::max<int64_t>(right, b.right) : b.right;
            bottom = any ? std::max<int64_t>(bottom, b.bottom) : b.bottom;
            any = true;
        }
        const int64_t side = std::max<int64_t>(1, std::min<int64_t>(1024, static_cast<int64_t>(std::sqrt(double(n)))));
        const int64_t cellW = (right - left + side) / side, cellH = (bottom - top + side) / side;
        auto cellX = [&](int64_t x) { return std::min(side - 1, (x - left) / cellW); };
        auto cellY = [&](int64_t y) { return std::min(side - 1, (y - top) / cellH); };
        std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(side * side));
        std::vector<uint32_t> wide;
        std::vector<std::unique_ptr<RingContainer>> containers(n);
        std::vector<std::once_flag> made(n);
        auto contains = [&](size_t j, size_t i) {
            if (!SameFeature(*rings[j], *rings[i]))
                return false;
            std::call_once(made[j], [&] { containers[j] = std::make_unique<RingContainer>(*rings[j], true); });
            return containers[j]->Contains(*rings[i]);
        };
        auto holds = [](const RECT &b, const RECT &o) {
            return o.left >= b.left && o.top >= b.top && o.right <= b.right && o.bottom <= b.bottom;
        };

        // Every ring entered in the lists first, in ascending order; then
        // each ring, on a thread, looks at the earlier rings of its lists.
        for (size_t i = 0; i < n; i++) {
            const RECT &o = rings[i]->m_bounds;
            if (!RingBoundsValid(o))
                continue;
            const int64_t x0 = cellX(o.left), x1 = cellX(o.right), y0 = cellY(o.top), y1 = cellY(o.bottom);
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > kWideFrom) {
                wide.push_back(static_cast<uint32_t>(i));
            } else {
                for (int64_t y = y0; y <= y1; y++)
                    for (int64_t x = x0; x <= x1; x++)
                        cells[static_cast<size_t>(y * side + x)].push_back(static_cast<uint32_t>(i));
            }
        }
        std::atomic<bool> failed{false};
        ForEachPiece(static_cast<int64_t>(n), 0, [&](int64_t piece) {
            const size_t i = static_cast<size_t>(piece);
            const RECT &o = rings[i]->m_bounds;
            parents[i] = i;
            try {
                if (!RingBoundsValid(o)) {
                    for (size_t j = i; j-- > 0;)
                        if (contains(j, i)) {
                            parents[i] = j;
                            break;
                        }
                    return;
                }
                // Both lists from the last ring before this one, the later
                // ring first.
                const std::vector<uint32_t> &cell = cells[static_cast<size_t>(cellY(o.top) * side + cellX(o.left))];
                size_t a = static_cast<size_t>(std::lower_bound(cell.begin(), cell.end(), i) - cell.begin());
                size_t w = static_cast<size_t>(std::lower_bound(wide.begin(), wide.end(), i) - wide.begin());
                while (a > 0 || w > 0) {
                    size_t j;
                    if (w == 0 || (a > 0 && cell[a - 1] > wide[w - 1]))
                        j = cell[--a];
                    else
                        j = wide[--w];
                    if (holds(rings[j]->m_bounds, o) && contains(j, i)) {
                        parents[i] = j;
                        break;
                    }
                }
            } catch (const std::bad_alloc &) {
                failed = true;
            }
        });
        if (failed)
            parents.clear();
    } catch (const std::bad_alloc &) {
        parents.clear();
    }
    return parents;
}

namespace {

// An edge of a ring as a key: its two ends, the lower first, so that a
// ring and its neighbour running the other way give the same key.
struct EdgeKey {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const EdgeKey &o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

struct EdgeKeyHash {
    size_t operator()(const EdgeKey &k) const
    {
        // +0.0f makes -0 and 0, which compare equal, hash alike.
        const float v[4] = {k.x0 + 0.0f, k.y0 + 0.0f, k.x1 + 0.0f, k.y1 + 0.0f};
        uint64_t a, b;
        std::memcpy(&a, v, sizeof a);
        std::memcpy(&b, v + 2, sizeof b);
        return static_cast<size_t>(MixBits(a ^ MixBits(b)));
    }
};

EdgeKey KeyOf(const CPointf &a, const CPointf &b)
{
    const bool ordered = a.x < b.x || (a.x == b.x && a.y <= b.y);
    return ordered ? EdgeKey{a.x, a.y, b.x, b.y} : EdgeKey{b.x, b.y, a.x, a.y};
}

double EdgeLength(const CPointf &a, const CPointf &b)
{
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// The rings directly inside ring r that share an edge with it, or with one
// another ring that does: r's neighbours, when r is a polygon layer's outer
// ring (the outline round its faces) rather than a polygon. That is so when
// there are two or more of them and the edges r shares with them make at
// least half of its length. A traced outline whose hole has merged with it
// along a stroke too thin to keep shares edges with one hole, and a few of
// its edges at most with several. Empty otherwise.
std::vector<size_t> Neighbours(const CChain &ring, const std::vector<size_t> &children,
                               const std::vector<const CChain *> &lines)
{
    const std::vector<CPointf> &p = ring.Points();
    CFlatIndex<EdgeKey, EdgeKeyHash> own(p.size()); // edge -> index along the ring
    for (size_t i = 0; i + 1 < p.size(); i++)
        own.Insert(KeyOf(p[i], p[i + 1]), static_cast<uint32_t>(i));
    std::vector<std::atomic<char>> shared(p.size());
    // Which children share an edge with the ring, looked up on several
    // threads: too few of its edges shared, and it has no neighbours.
    std::vector<char> neighbour(children.size(), 0);
    size_t childVertices = 0;
    for (size_t c : children)
        childVertices += lines[c]->Points().size();
    ForEachInPieces(static_cast<int64_t>(children.size()), childVertices < 65536 ? children.size() : 64, 0,
                    [&](int64_t c) {
                        const std::vector<CPointf> &q = lines[children[c]]->Points();
                        for (size_t i = 0; i + 1 < q.size(); i++) {
                            const uint32_t at = own.Find(KeyOf(q[i], q[i + 1]));
                            if (at != own.kEmpty) {
                                neighbour[c] = 1;
                                shared[at].store(1, std::memory_order_relaxed);
                            }
                        }
                    });
    double length = 0.0, along = 0.0;
    for (size_t i = 0; i + 1 < p.size(); i++) {
        const double l = EdgeLength(p[i], p[i + 1]);
        length += l;
        along += shared[i] ? l : 0.0;
    }
    if (!(2.0 * along >= length))
        return {};
    // The children that share edges with one another.
    CFlatIndex<EdgeKey, EdgeKeyHash> childEdges(childVertices);
    std::vector<size_t> group(children.size());
    std::iota(group.begin(), group.end(), size_t{0});
    const auto root = [&group](size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    for (size_t c = 0; c < children.size(); c++) {
        const std::vector<CPointf> &q = lines[children[c]]->Points();
        for (size_t i = 0; i + 1 < q.size(); i++) {
            const auto other = childEdges.Insert(KeyOf(q[i], q[i + 1]), static_cast<uint32_t>(c));
            if (!other.second)
                group[root(c)] = root(other.first);
        }
    }
    std::vector<char> touching(children.size(), 0);
    for (size_t c = 0; c < children.size(); c++)
        if (neighbour[c])
            touching[root(c)] = 1;
    std::vector<size_t> out;
    for (size_t c = 0; c < children.size(); c++)
        if (touching[root(c)])
            out.push_back(children[c]);
    if (out.size() < 2)
        return {};
    return out;
}

} // namespace

namespace {

// Whether each ring runs, vertex for vertex and the same way, round a
// closed stretch of a longer ring of the same feature: the ring that
// stretch makes is already in the longer one. Outlines traced by a walk
// that ended where it first came back to its start pixel (lines kept in
// projects from before) hold such rings: an outline that passed its start
// twice gave the loop up to there, and a later start on the rest of it the
// whole outline, that loop included. Such a stretch
// begins and ends at a vertex the longer ring passes twice; those are few,
// and only they are looked up.
std::vector<char> RepeatedLoops(const std::vector<const CChain *> &rings)
{
    using Vertex = std::pair<float, float>;
    struct Pass {
        size_t ring;
        size_t at;
    };
    // The vertices each ring passes more than once, with where it does.
    std::vector<std::vector<std::pair<Vertex, size_t>>> twice(rings.size());
    ForEachPiece(static_cast<int64_t>(rings.size()), 0, [&](int64_t r) {
        const std::vector<CPointf> &p = rings[static_cast<size_t>(r)]->Points();
        std::vector<std::pair<Vertex, size_t>> v;
        v.reserve(p.size() - 1);
        for (size_t i = 0; i + 1 < p.size(); i++)
            v.push_back({{p[i].x, p[i].y}, i});
        std::sort(v.begin(), v.end());
        std::vector<std::pair<Vertex, size_t>> &out = twice[static_cast<size_t>(r)];
        for (size_t i = 0; i < v.size(); i++)
            if ((i > 0 && v[i].first == v[i - 1].first) || (i + 1 < v.size() && v[i].first == v[i + 1].first))
                out.push_back(v[i]);
    });
    std::map<Vertex, std::vector<Pass>> passes;
    for (size_t r = 0; r < rings.size(); r++)
        for (const auto &[vertex, at] : twice[r])
            passes[vertex].push_back(Pass{r, at});
    std::vector<char> repeated(rings.size(), 0);
    if (passes.empty())
        return repeated;
    for (size_t r = 0; r < rings.size(); r++) {
        const std::vector<CPointf> &loop = rings[r]->Points();
        const auto found = passes.find({loop[0].x, loop[0].y});
        if (found == passes.end())
            continue;
        const size_t m = loop.size() - 1;
        for (const Pass &pass : found->second) {
            const std::vector<CPointf> &p = rings[pass.ring]->Points();
            const size_t n = p.size() - 1;
            if (pass.ring == r || m >= n || !SameFeature(*rings[pass.ring], *rings[r]))
                continue;
            size_t k = 0;
            while (k <= m && p[(pass.at + k) % n] == loop[k])
                k++;
            if (k > m) {
                repeated[r] = 1;
                break;
            }
        }
    }
    return repeated;
}

} // namespace

namespace {

// Puts each hole an outline tracing made under the outer ring it was traced
// in (as BuildFromChains says), and gives the order in which every ring
// comes after the ring it lies in: by index where each lies in an earlier
// one, as found by containment.
std::vector<size_t> KeepTracedHoles(const std::vector<const CChain *> &lines, std::vector<size_t> &parents)
{
    const size_t n = lines.size();
    std::unordered_map<int, size_t> outer; // SIZE_MAX: the number is on two rings
    for (size_t i = 0; i < n; i++)
        if (lines[i]->m_outline > 0 && !outer.emplace(lines[i]->m_outline, i).second)
            outer[lines[i]->m_outline] = SIZE_MAX;
    // Whether ring to lies on the way out from ring i.
    const auto within = [&](size_t i, size_t to) {
        for (size_t step = 0; step <= n && i != to; step++, i = parents[i])
            if (parents[i] == i)
                return false;
        return true;
    };
    for (size_t h = 0; h < n; h++) {
        const auto found = lines[h]->m_outline < 0 ? outer.find(-lines[h]->m_outline) : outer.end();
        RECT common;
        if (found == outer.end() || found->second == SIZE_MAX || !SameFeature(*lines[found->second], *lines[h]) ||
            !IntersectRect(&common, &lines[found->second]->m_bounds, &lines[h]->m_bounds))
            continue;
        // An outer ring smoothed into its own hole lies in none.
        if (within(found->second, h))
            parents[found->second] = found->second;
        parents[h] = found->second;
    }
    std::vector<size_t> order, path;
    std::vector<char> placed(n, 0);
    order.reserve(n);
    for (size_t i = 0; i < n; i++) {
        for (size_t k = i; !placed[k]; k = parents[k]) {
            placed[k] = 1;
            path.push_back(k);
        }
        order.insert(order.end(), path.rbegin(), path.rend());
        path.clear();
    }
    return order;
}

} // namespace

BOOL NumberTracedOutlines(CChainList &traced, const CChainList &beside)
{
    int first = 0;
    for (const CChain *c : beside)
        first = std::max(first, std::abs(c->m_outline));
    try {
        std::vector<CChain *> rings;
        for (CChain *line : traced)
            if (line && line->GetCount() > 2 && line->IsClosed(0))
                rings.push_back(line);
        std::vector<double> area(rings.size());
        for (size_t i = 0; i < rings.size(); i++)
            area[i] = rings[i]->GetArea();
        std::vector<size_t> byArea(rings.size());
        std::iota(byArea.begin(), byArea.end(), size_t{0});
        std::stable_sort(byArea.begin(), byArea.end(), [&area](size_t a, size_t b) { return area[a] > area[b]; });
        std::vector<const CChain *> sorted;
        for (size_t i : byArea)
            sorted.push_back(rings[i]);
        const std::vector<size_t> parents = FindRingParents(sorted);
        if (parents.size() != sorted.size())
            return FALSE;
        // Depth alternates outer ring and hole; the parent comes first.
        std::vector<int> number(sorted.size(), 0);
        for (size_t i = 0; i < sorted.size(); i++) {
            const size_t p = parents[i];
            number[i] = p != i && number[p] > 0 ? -number[p] : ++first;
            rings[byArea[i]]->m_outline = number[i];
        }
    } catch (const std::bad_alloc &) {
        for (CChain *line : traced)
            line->m_outline = 0;
        return FALSE;
    }
    return TRUE;
}

const CPolyChain *CPolyChainList::PolygonOf(const CChain *sourceLine) const
{
    const auto it = m_bySource.find(sourceLine);
    return it == m_bySource.end() ? nullptr : it->second.front();
}

const std::vector<const CPolyChain *> &CPolyChainList::PolygonsOf(const CChain *sourceLine) const
{
    static const std::vector<const CPolyChain *> none;
    const auto it = m_bySource.find(sourceLine);
    return it == m_bySource.end() ? none : it->second;
}

CPolyChain *CPolyChainList::AddFace(const CChain &source, std::vector<std::vector<CPointf>> rings)
{
    if (rings.empty())
        return nullptr;
    try {
        std::vector<CChain *> chains;
        for (std::vector<CPointf> &points : rings) {
            CChain *chain = m_rings.NewChainLike(&source);
            if (!chain)
                return nullptr;
            chain->SetPoints(std::move(points));
            chain->RecalcRect();
            chain->SetOrientation(chains.empty() ? TRUE : FALSE);
            chains.push_back(chain);
        }
        CPolyChain *polygon = AddPolyChain(chains.front());
        if (!polygon)
            return nullptr;
        for (size_t i = 1; i < chains.size(); i++)
            polygon->m_holes.Add(chains[i]);
        m_bySource[&source].push_back(polygon);
        return polygon;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

BOOL CPolyChainList::BuildFromChains(const CChainList &source, const std::function<bool(const CChain &)> &take)
{
    if (source.IsEmpty())
        return FALSE;
    struct Ring {
        const CChain *line;
        double area;
        int depth;
        CPolyChain *polygon; // the polygon of an outer ring
        const CChain *hole = nullptr; // a hole's copy in its polygon
    };
    std::vector<Ring> rings;
    try {
        std::vector<const CChain *> taken;
        for (const CChain *line : source)
            if (line && line->GetCount() > 2 && line->IsClosed(0) && (!take || take(*line)))
                taken.push_back(line);
        // A loop of an outline traced again as a ring of its own is no
        // polygon: the outline covers its ink already.
        const std::vector<char> repeated = RepeatedLoops(taken);
        for (size_t i = 0; i < taken.size(); i++)
            if (!repeated[i])
                rings.push_back(Ring{taken[i], taken[i]->GetArea(), 0, nullptr});
            else
                m_repeatsLeftOut++;
        std::stable_sort(rings.begin(), rings.end(), [](const Ring &a, const Ring &b) { return a.area > b.area; });

        // The nearest larger ring that contains a ring is the smallest that
        // does.
        std::vector<const CChain *> lines;
        lines.reserve(rings.size());
        for (const Ring &ring : rings)
            lines.push_back(ring.line);
        std::vector<size_t> parents = FindRingParents(lines);
        if (parents.size() != rings.size())
            return FALSE;
        const std::vector<size_t> order = KeepTracedHoles(lines, parents);
        std::vector<std::vector<size_t>> children(rings.size());
        for (size_t i = 0; i < rings.size(); i++)
            if (parents[i] != i)
                children[parents[i]].push_back(i);
        // A polygon layer's outer ring runs round faces that are rings of
        // their own: those are its neighbours, each a polygon, not its
        // holes. Filled by them, it is no polygon itself.
        std::vector<char> neighbour(rings.size(), 0), filled(rings.size(), 0);
        std::vector<std::vector<size_t>> neighbours(rings.size());
        std::atomic<bool> failed{false};
        ForEachPiece(static_cast<int64_t>(rings.size()), 0, [&](int64_t r) {
            if (children[r].size() < 2)
                return;
            try {
                neighbours[r] = Neighbours(*lines[r], children[r], lines);
            } catch (const std::bad_alloc &) {
                failed = true;
            }
        });
        if (failed)
            return FALSE;
        for (size_t r = 0; r < rings.size(); r++) {
            double area = 0.0;
            for (size_t c : neighbours[r]) {
                neighbour[c] = 1;
                area += rings[c].area;
            }
            filled[r] = !neighbours[r].empty() && area >= rings[r].area * (1.0 - 1e-6);
        }

        const auto copyOf = [&](size_t i, BOOL positive) {
            CChain *copy = m_rings.NewChain();
            if (!copy || !copy->CopyFrom(*rings[i].line))
                return static_cast<CChain *>(nullptr);
            copy->m_penStyle = rings[i].line->m_penStyle;
            copy->SetOrientation(positive);
            return copy;
        };
        for (size_t i : order) {
            const size_t parent = parents[i];
            const bool beside = neighbour[i] && rings[parent].depth % 2 == 0;
            rings[i].depth = parent == i ? 0 : rings[parent].depth + (beside ? 0 : 1);
            if (rings[i].depth % 2 == 0) {
                if (filled[i]) {
                    m_outlinesLeftOut++;
                    continue;
                }
                CChain *copy = copyOf(i, TRUE);
                if (!copy || !(rings[i].polygon = AddPolyChain(copy)))
                    return FALSE;
                m_bySource[rings[i].line].push_back(rings[i].polygon);
                if (parent != i && rings[parent].depth % 2 != 0)
                    rings[i].polygon->m_inHole = rings[parent].hole;
            }
            // A hole of its parent's polygon; a neighbour also where its
            // parent's polygon is what the neighbours leave of it.
            if (parent != i && (rings[i].depth % 2 != 0 || beside) && rings[parent].polygon) {
                CChain *copy = copyOf(i, FALSE);
                if (!copy)
                    return FALSE;
                rings[parent].polygon->m_holes.Add(copy);
                rings[i].hole = copy;
            }
        }
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    return TRUE;
}
