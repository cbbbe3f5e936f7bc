#include "vectorize/PolyChainList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/Workers.h"

ContourPolygon ToContourPolygon(const CChain &line)
{
    ContourPolygon poly{0, nullptr, nullptr};
    const int n = line.GetCount();
    if (n == 0)
        return poly;
    poly.holeFlags = static_cast<int *>(std::calloc(1, sizeof(int)));
    poly.contours = static_cast<ContourEntry *>(std::calloc(1, sizeof(ContourEntry)));
    ContourVertex *v = static_cast<ContourVertex *>(std::malloc(sizeof(ContourVertex) * static_cast<size_t>(n)));
    if (!poly.holeFlags || !poly.contours || !v) {
        std::free(poly.holeFlags);
        std::free(poly.contours);
        std::free(v);
        return ContourPolygon{0, nullptr, nullptr};
    }
    const std::vector<CPointf> &p = line.Points();
    for (int i = 0; i < n; i++)
        v[i] = ContourVertex{p[static_cast<size_t>(i)].x, p[static_cast<size_t>(i)].y};
    poly.contourCount = 1;
    poly.contours[0].vertexCount = n;
    poly.contours[0].vertices = v;
    return poly;
}

BOOL AddFromContourPolygon(CChainList &list, const ContourPolygon &polygon)
{
    for (int c = 0; c < polygon.contourCount; c++) {
        const ContourEntry &e = polygon.contours[c];
        CChain *line = list.NewChain();
        if (!line)
            return FALSE;
        try {
            std::vector<CPointf> points;
            points.reserve(static_cast<size_t>(std::max(e.vertexCount, 0)) + 1);
            for (int i = 0; i < e.vertexCount; i++)
                points.emplace_back(static_cast<float>(e.vertices[i].x), static_cast<float>(e.vertices[i].y));
            line->SetPoints(std::move(points));
        } catch (const std::bad_alloc &) {
            list.DeleteChain(line);
            return FALSE;
        }
        line->RecalcRect();
        line->Close();
    }
    return TRUE;
}

BOOL ClipToPolygon(const CChain &line, const CChain &polygon, CChainList &out)
{
    ContourPolygon subject = ToContourPolygon(line);
    ContourPolygon clip = ToContourPolygon(polygon);
    ContourPolygon result{0, nullptr, nullptr};
    const bool clipped = (line.IsEmpty() || subject.contourCount) && (polygon.IsEmpty() || clip.contourCount) &&
                         TryClipPolygons(CLIP_INTERSECTION, &subject, &clip, &result);

    CChainList pieces;
    const BOOL ok = clipped && AddFromContourPolygon(pieces, result);
    RECT all{0, 0, 0, 0};
    pieces.SetLayerInRect(line.m_layer, line.m_color, line.m_penStyle, all);
    // The pieces carry on the line's ID; its colour stays as set above
    // rather than coming from the work list's (empty) ID colours.
    for (CChain *piece : pieces)
        piece->m_id = line.m_id;
    out.TakeAll(pieces);

    FreePolygon(&subject);
    FreePolygon(&clip);
    FreePolygon(&result);
    return ok;
}

BOOL ClipToPolygon(CChainList &list, const CChain &polygon)
{
    CChainList pieces;
    for (CChain *line : list) {
        if (line && line->IsClosed(0) && !ClipToPolygon(*line, polygon, pieces))
            return FALSE;
    }
    list.DeleteAll();
    list.TakeAll(pieces);
    list.SetModified(FALSE);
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
    m_polygons.clear();
    m_bySource.clear();
    m_rings.DeleteAll();
}

namespace {

// Whether ring b may be a hole of ring a: one feature's rings carry its
// attribute values (a value not set reads as empty); a ring without values
// (a traced outline) nests by containment alone.
bool SameFeature(const CChain &a, const CChain &b)
{
    if (std::all_of(b.m_attributes.begin(), b.m_attributes.end(), [](const std::string &v) { return v.empty(); }))
        return true;
    const size_t n = std::max(a.m_attributes.size(), b.m_attributes.size());
    for (size_t i = 0; i < n; i++)
        if (a.GetAttribute(static_cast<int>(i)) != b.GetAttribute(static_cast<int>(i)))
            return false;
    return true;
}

// Answers CChain::ContainsChain for one containing ring. A ring of many
// vertices keeps its edges by rows of its height, so a point is tested
// against the edges that span its row only; the crossings counted, and so
// every answer, are those of CChain::PointInPolygon. The vote over the other
// ring's vertices stops once its outcome is settled.
class RingContainer {
public:
    explicit RingContainer(const CChain &ring) : m_ring(ring), m_closed(ring.IsClosed(0) != FALSE)
    {
        const std::vector<CPointf> &p = ring.Points();
        if (!m_closed || p.size() < kIndexedFrom)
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
        const size_t n = points.size();
        size_t inside = 0, outside = 0;
        for (const CPointf &v : points) {
            if (Inside(v))
                inside++;
            else
                outside++;
            if (inside > n - inside)
                return true;
            if (2 * outside >= n)
                return false;
        }
        return inside > n - inside;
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

    bool Inside(const CPointf &p) const
    {
        if (!m_closed)
            return false;
        const POINT q{RoundToInt(p.x), RoundToInt(p.y)};
        if (!PtInRect(&m_ring.m_bounds, q))
            return false;
        const std::vector<CPointf> &pts = m_ring.Points();
        int crossings = 0;
        if (!m_indexed) {
            for (size_t i = 0; i + 1 < pts.size(); i++)
                crossings += Crosses(pts, i, p);
            return (crossings & 1) != 0;
        }
        // An edge crosses the point's row only when its lower end is at or
        // below it and its upper end above it.
        const double y = p.y;
        if (!(y >= m_low && y < m_high))
            return false;
        const size_t r = static_cast<size_t>(RowOf(y));
        for (uint32_t k = m_start[r]; k < m_start[r + 1]; k++)
            crossings += Crosses(pts, m_edges[k], p);
        return (crossings & 1) != 0;
    }

    const CChain &m_ring;
    bool m_closed;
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
                if (SameFeature(*rings[j], *rings[i]) && rings[j]->ContainsChain(*rings[i])) {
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
            std::call_once(made[j], [&] { containers[j] = std::make_unique<RingContainer>(*rings[j]); });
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

const CPolyChain *CPolyChainList::PolygonOf(const CChain *sourceLine) const
{
    const auto it = m_bySource.find(sourceLine);
    return it == m_bySource.end() ? nullptr : it->second;
}

BOOL CPolyChainList::BuildFromChains(const CChainList &source)
{
    if (source.IsEmpty())
        return FALSE;
    struct Ring {
        const CChain *line;
        double area;
        int depth;
        CPolyChain *polygon; // the polygon of an outer ring
    };
    std::vector<Ring> rings;
    try {
        for (const CChain *line : source)
            if (line && line->GetCount() > 2 && line->IsClosed(0))
                rings.push_back(Ring{line, line->GetArea(), 0, nullptr});
        std::stable_sort(rings.begin(), rings.end(), [](const Ring &a, const Ring &b) { return a.area > b.area; });

        // The nearest larger ring that contains a ring is the smallest that
        // does.
        std::vector<const CChain *> lines;
        lines.reserve(rings.size());
        for (const Ring &ring : rings)
            lines.push_back(ring.line);
        const std::vector<size_t> parents = FindRingParents(lines);
        if (parents.size() != rings.size())
            return FALSE;

        for (size_t i = 0; i < rings.size(); i++) {
            const size_t parent = parents[i];
            rings[i].depth = parent == i ? 0 : rings[parent].depth + 1;

            CChain *copy = m_rings.NewChain();
            if (!copy || !copy->CopyFrom(*rings[i].line))
                return FALSE;
            copy->m_penStyle = rings[i].line->m_penStyle;
            if (rings[i].depth % 2 == 0) {
                copy->SetOrientation(TRUE);
                rings[i].polygon = AddPolyChain(copy);
                if (!rings[i].polygon)
                    return FALSE;
                m_bySource[rings[i].line] = rings[i].polygon;
            } else {
                copy->SetOrientation(FALSE);
                rings[parent].polygon->m_holes.Add(copy);
            }
        }
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    return TRUE;
}
