#include "geometry/RingOverlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

#include "geometry/FlatIndex.h"
#include "geometry/RingPredicates.h"
#include "platform/Workers.h"

namespace {

// How often the long loops look at the stop flag.
constexpr size_t kPollEvery = 4096;

struct Point {
    double x, y;
};

struct Segment {
    uint32_t a, b;       // nodes, from a to b
    uint32_t ring;       // index into the rings given
    uint32_t prev, next; // the ring's segments before and after
    uint32_t end;        // the ring's vertex at b
};

int Turn(const Point &a, const Point &b, const Point &c)
{
    return TurnSign(a.x, a.y, b.x, b.y, c.x, c.y);
}

// Whether c, on the line through a and b, lies strictly between them.
bool Between(const Point &a, const Point &b, const Point &c)
{
    if (a.x != b.x)
        return std::min(a.x, b.x) < c.x && c.x < std::max(a.x, b.x);
    return std::min(a.y, b.y) < c.y && c.y < std::max(a.y, b.y);
}

struct Box {
    double x0, y0, x1, y1;
};

Box BoxOf(const Point &a, const Point &b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The box of the points f(0) ... f(count - 1), count at least 1.
template <class F> Box BoxOfPoints(size_t count, F f)
{
    Box b = BoxOf(f(0), f(0));
    for (size_t k = 1; k < count; k++)
        b = {std::min(b.x0, f(k).x), std::min(b.y0, f(k).y), std::max(b.x1, f(k).x), std::max(b.y1, f(k).y)};
    return b;
}

// A grid of cells over a box, side x side, clamping what lies outside.
class Cells {
public:
    Cells(const Box &all, size_t side) : m_all(all), m_side(side)
    {
        m_w = (all.x1 - all.x0) / static_cast<double>(side);
        m_h = (all.y1 - all.y0) / static_cast<double>(side);
    }
    size_t Count() const { return m_side * m_side; }
    size_t Column(double x) const { return Clamped(m_w > 0 ? (x - m_all.x0) / m_w : 0.0); }
    size_t Row(double y) const { return Clamped(m_h > 0 ? (y - m_all.y0) / m_h : 0.0); }
    size_t Side() const { return m_side; }

private:
    size_t Clamped(double cells) const
    {
        return cells > 0.0 ? static_cast<size_t>(std::min(cells, static_cast<double>(m_side - 1))) : 0;
    }
    Box m_all;
    size_t m_side;
    double m_w, m_h;
};

// Each item's first equal one (as FirstEqual gives it) turned into its
// number among the first ones, counted in order as one pass would, on
// several threads; made(k, number) is called for each first item k.
template <class Made> size_t NumberFirsts(std::vector<uint32_t> &first, int threads, Made made)
{
    const int64_t count = static_cast<int64_t>(first.size()), grain = 1 << 16;
    std::vector<uint32_t> numbers(static_cast<size_t>(PiecesOf(count, grain)) + 1, 0);
    std::vector<char> isFirst(first.size());
    ForEachRange(count, grain, threads, [&](int64_t begin, int64_t end) {
        for (int64_t k = begin; k < end; k++)
            numbers[begin / grain + 1] += isFirst[k] = first[k] == k;
    });
    std::partial_sum(numbers.begin(), numbers.end(), numbers.begin());
    ForEachRange(count, grain, threads, [&](int64_t begin, int64_t end) {
        for (uint32_t k = static_cast<uint32_t>(begin), n = numbers[begin / grain]; k < end; k++)
            if (isFirst[k]) {
                made(k, n);
                first[k] = n++;
            }
    });
    ForEachInPieces(count, grain, threads, [&](int64_t k) {
        if (!isFirst[k])
            first[k] = first[first[k]];
    });
    return numbers.back();
}

class Overlay {
    struct Edge {
        uint32_t lo, hi;
        int a, b; // what crossing from lo->hi's right to its left adds
    };

public:
    Overlay(const std::vector<COverlayRing> &rings, OverlayRule rule, const std::atomic<bool> *stop, int threads)
        : m_rings(rings), m_rule(rule), m_stop(stop), m_threads(threads)
    {
    }

    COverlayResult Run()
    {
        COverlayResult result;
        TakeRings();
        Node(result);
        if (Stopped(result))
            return result;
        if (!result.crossings.empty())
            return result;
        NumberNodes();
        MergeEdges();
        result.apart = !m_contact && std::all_of(m_degree.begin(), m_degree.end(), [](uint32_t d) { return d <= 2; });
        SortRound();
        if (Stopped(result))
            return result;
        TraceFaces();
        if (!Label() || Stopped(result))
            return result;
        Outline(result.polygons);
        Stopped(result);
        return result;
    }

private:
    bool Poll() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    bool Stopped(COverlayResult &result)
    {
        if (!Poll())
            return false;
        result = COverlayResult();
        result.stopped = true;
        return true;
    }

    // --- The rings as segments between their vertices: numbered as nodes
    // (each distinct point once) only when no edges cross ---
    void TakeRings()
    {
        // Each ring's vertices, segments and fresh segments (a ring left out
        // none, one enclosing nothing its vertices only), then their places,
        // the rings on several threads.
        const size_t rings = m_rings.size();
        std::vector<std::array<uint32_t, 3>> at(rings + 1, {0, 0, 0});
        std::vector<char> taken(rings, 0);
        ForEachInPieces(static_cast<int64_t>(rings), 64, m_threads, [&](int64_t i) {
            const COverlayRing &r = m_rings[i];
            if (r.vertices < 4 || r.xy[0] != r.xy[2 * r.vertices - 2] || r.xy[1] != r.xy[2 * r.vertices - 1])
                return;
            const bool finite = std::all_of(r.xy, r.xy + 2 * r.vertices, [](double v) { return std::isfinite(v); });
            if (!finite || (r.a == 0 && r.b == 0))
                return;
            taken[i] = 1;
            uint32_t segments = 0, fresh = 0;
            for (size_t v = 1, from = 0; v < r.vertices; v++)
                if (r.xy[2 * v] != r.xy[2 * from] || r.xy[2 * v + 1] != r.xy[2 * from + 1]) {
                    segments++;
                    fresh += r.again && r.again[v];
                    from = v;
                }
            at[i + 1] = {static_cast<uint32_t>(r.vertices), segments < 2 ? 0 : segments, segments < 2 ? 0 : fresh};
        });
        for (size_t i = 0; i < rings; i++) {
            m_onlyFresh = m_onlyFresh && (!taken[i] || m_rings[i].again);
            for (int k = 0; k < 3; k++)
                at[i + 1][k] += at[i][k];
        }
        m_vertices.resize(at[rings][0]);
        m_segments.resize(at[rings][1]);
        m_fresh.resize(at[rings][2]);
        ForEachInPieces(static_cast<int64_t>(rings), 64, m_threads, [&](int64_t i) {
            const COverlayRing &r = m_rings[i];
            if (!taken[i])
                return;
            uint32_t from = at[i][0], s = at[i][1], fresh = at[i][2];
            for (size_t v = 0; v < r.vertices; v++)
                m_vertices[from + v] = {r.xy[2 * v], r.xy[2 * v + 1]};
            if (at[i + 1][1] == s)
                return; // encloses nothing
            for (uint32_t v = 1, to = from + 1; v < r.vertices; v++, to++) {
                if (Same(m_vertices[to], m_vertices[from]))
                    continue;
                m_segments[s] = {from, to, static_cast<uint32_t>(i), s - 1, s + 1, v};
                if (r.again && r.again[v])
                    m_fresh[fresh++] = s;
                s++;
                from = to;
            }
            m_segments[at[i][1]].prev = s - 1;
            m_segments[s - 1].next = at[i][1];
        });
    }

    static bool Same(const Point &p, const Point &q) { return p.x == q.x && p.y == q.y; }

    // The segments' ends and the points that split them, from vertices to
    // nodes, each distinct point one, numbered in the order the vertices
    // come.
    void NumberNodes()
    {
        const size_t count = m_vertices.size();
        std::vector<uint32_t> node = FirstEqual(
            count, m_threads,
            [&](uint32_t k) {
                // +0.0 makes -0 and 0, which are one point, one key.
                const double x = m_vertices[k].x + 0.0, y = m_vertices[k].y + 0.0;
                uint64_t bx, by;
                std::memcpy(&bx, &x, sizeof bx);
                std::memcpy(&by, &y, sizeof by);
                return MixBits(bx ^ MixBits(by));
            },
            [&](uint32_t i, uint32_t j) { return Same(m_vertices[i], m_vertices[j]); });
        // node[k] is k's first equal vertex, then its node.
        m_nodes.resize(count);
        m_nodes.resize(NumberFirsts(node, m_threads, [&](uint32_t k, uint32_t n) {
            m_nodes[n] = {m_vertices[k].x + 0.0, m_vertices[k].y + 0.0};
        }));
        ForEachInPieces(static_cast<int64_t>(m_segments.size()), 4096, m_threads, [&](int64_t k) {
            m_segments[k].a = node[m_segments[k].a];
            m_segments[k].b = node[m_segments[k].b];
        });
        for (auto &split : m_splits)
            split.second = node[split.second];
        m_vertices = std::vector<Point>();
    }

    // --- Noding: every vertex lying inside another segment splits it ---
    bool Node(COverlayResult &result)
    {
        const size_t n = m_segments.size();
        if (n == 0 || (m_onlyFresh && FreshCrossings(result)))
            return !Poll();
        const Box all = BoxOfPoints(m_vertices.size(), [&](size_t k) { return m_vertices[k]; });
        const Cells cells(all, SideFor(n));
        const size_t side = cells.Side();
        const CellLists lists(n, cells, m_threads, [&](size_t s) { return SegmentBox(m_segments[s]); });
        const Box *boxes = lists.boxes.get();
        const std::array<uint16_t, 4> *reach = lists.reach.get();
        const uint32_t *starts = lists.starts.data(), *listed = lists.listed.get();
        // The rows of cells in bands, a thread to a band; what the bands
        // find, joined in their order, is what one pass in order finds.
        const size_t bands = m_threads == 1 ? 1 : std::min<size_t>(side, 64);
        std::vector<Contacts> found(bands);
        ForEachPiece(static_cast<int64_t>(bands), m_threads, [&](int64_t band) {
            size_t tested = 0;
            for (size_t c = side * (band * side / bands); c < side * ((band + 1) * side / bands); c++) {
                const size_t column = c % side, row = c / side;
                for (uint32_t i = starts[c]; i < starts[c + 1]; i++)
                    for (uint32_t j = i + 1; j < starts[c + 1]; j++) {
                        const uint32_t s = listed[i], t = listed[j];
                        const Box &p = boxes[s], &q = boxes[t];
                        if (p.x0 > q.x1 || q.x0 > p.x1 || p.y0 > q.y1 || q.y0 > p.y1)
                            continue;
                        // A pair listed in several cells counts in the one
                        // holding the lower corner of where their boxes meet
                        // (the cells rise with the coordinates).
                        if (std::max(reach[s][0], reach[t][0]) != column || std::max(reach[s][2], reach[t][2]) != row)
                            continue;
                        if (++tested % kPollEvery == 0 && Poll())
                            return;
                        Meet(s, t, found[band]);
                    }
            }
        });
        std::vector<std::pair<size_t, size_t>> &crossings = result.crossings;
        for (Contacts &f : found) {
            m_contact = m_contact || f.contact;
            m_splits.insert(m_splits.end(), f.splits.begin(), f.splits.end());
            crossings.insert(crossings.end(), f.crossings.begin(), f.crossings.end());
            result.crossingEdges.insert(result.crossingEdges.end(), f.edges.begin(), f.edges.end());
        }
        std::sort(crossings.begin(), crossings.end());
        crossings.erase(std::unique(crossings.begin(), crossings.end()), crossings.end());
        return !Poll();
    }

    static constexpr double kMaxSide = 2048.0; // cells a side, numbered in 16 bits
    static size_t SideFor(size_t segments)
    {
        return static_cast<size_t>(std::clamp(std::sqrt(static_cast<double>(segments)), 1.0, kMaxSide));
    }
    Box SegmentBox(const Segment &s) const { return BoxOf(m_vertices[s.a], m_vertices[s.b]); }

    // Items 0 ... count - 1 listed in the cells their boxes reach, cell by
    // cell, each cell's in the items' order.
    struct CellLists {
        template <class BoxOfItem> CellLists(size_t count, const Cells &cells, int threads, BoxOfItem boxOf)
            : boxes(new Box[count]), reach(new std::array<uint16_t, 4>[count]), starts(cells.Count() + 1, 0)
        {
            ForEachInPieces(static_cast<int64_t>(count), 4096, threads, [&](int64_t k) {
                const Box &b = boxes[k] = boxOf(static_cast<size_t>(k));
                reach[k] = {static_cast<uint16_t>(cells.Column(b.x0)), static_cast<uint16_t>(cells.Column(b.x1)),
                            static_cast<uint16_t>(cells.Row(b.y0)), static_cast<uint16_t>(cells.Row(b.y1))};
            });
            // The rows of cells in bands, a thread to a band, each band
            // going through all items for the cells of its own rows.
            const size_t side = cells.Side();
            const size_t bands = count < 65536 ? 1 : std::min<size_t>(side, ThreadsFor(static_cast<int64_t>(side), threads));
            const auto eachCell = [&](int64_t band, auto fn) {
                const size_t top = band * side / bands, bottom = (band + 1) * side / bands;
                for (size_t k = 0; k < count; k++)
                    for (size_t r = std::max<size_t>(reach[k][2], top); r <= reach[k][3] && r < bottom; r++)
                        for (size_t c = r * side + reach[k][0]; c <= r * side + reach[k][1]; c++)
                            fn(c, k);
            };
            ForEachPiece(static_cast<int64_t>(bands), threads,
                         [&](int64_t band) { eachCell(band, [&](size_t c, size_t) { starts[c + 1]++; }); });
            for (size_t c = 0; c < cells.Count(); c++)
                starts[c + 1] += starts[c];
            listed.reset(new uint32_t[starts.back()]);
            std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
            ForEachPiece(static_cast<int64_t>(bands), threads, [&](int64_t band) {
                eachCell(band, [&](size_t c, size_t k) { listed[fill[c]++] = static_cast<uint32_t>(k); });
            });
        }
        // Made without setting their items first: the threads that fill
        // them touch their memory first.
        std::unique_ptr<Box[]> boxes;
        std::unique_ptr<std::array<uint16_t, 4>[]> reach; // first and last column, first and last row (kMaxSide)
        std::vector<uint32_t> starts;
        std::unique_ptr<uint32_t[]> listed;
    };

    // Where the fresh segments (their rings' again) cross any other, each
    // segment against those of the cells it reaches in a grid of the fresh
    // ones: those not fresh were in an earlier overlay that found none of
    // them crossing another. True when some cross.
    bool FreshCrossings(COverlayResult &result) const
    {
        const size_t n = m_fresh.size();
        if (n == 0)
            return false;
        const Box all = BoxOfPoints(2 * n, [&](size_t k) {
            const Segment &s = m_segments[m_fresh[k / 2]];
            return m_vertices[k % 2 ? s.b : s.a];
        });
        const Cells cells(all, SideFor(n));
        const CellLists fresh(n, cells, m_threads, [&](size_t k) { return SegmentBox(m_segments[m_fresh[k]]); });
        constexpr int64_t kGrain = 16384;
        const int64_t segments = static_cast<int64_t>(m_segments.size());
        std::vector<Contacts> found(static_cast<size_t>((segments + kGrain - 1) / kGrain));
        ForEachRange(segments, kGrain, m_threads, [&](int64_t begin, int64_t end) {
            Contacts &f = found[static_cast<size_t>(begin / kGrain)];
            for (uint32_t t = static_cast<uint32_t>(begin); t < end && !Poll(); t++) {
                const Segment &seg = m_segments[t];
                const Box q = SegmentBox(seg);
                if (q.x0 > all.x1 || all.x0 > q.x1 || q.y0 > all.y1 || all.y0 > q.y1)
                    continue;
                const bool tFresh = m_rings[seg.ring].again[seg.end];
                const size_t c0 = cells.Column(q.x0), c1 = cells.Column(q.x1), r0 = cells.Row(q.y0), r1 = cells.Row(q.y1);
                for (size_t row = r0; row <= r1; row++)
                    for (size_t column = c0; column <= c1; column++) {
                        const size_t c = row * cells.Side() + column;
                        for (uint32_t i = fresh.starts[c]; i < fresh.starts[c + 1]; i++) {
                            const uint32_t k = fresh.listed[i], s = m_fresh[k];
                            if (s == t || (tFresh && t < s)) // two fresh ones from the later
                                continue;
                            const Box &p = fresh.boxes[k];
                            if (p.x0 > q.x1 || q.x0 > p.x1 || p.y0 > q.y1 || q.y0 > p.y1)
                                continue;
                            if (std::max<size_t>(fresh.reach[k][0], c0) == column &&
                                std::max<size_t>(fresh.reach[k][2], r0) == row)
                                Meet(std::min(s, t), std::max(s, t), f);
                        }
                    }
            }
        });
        for (const Contacts &f : found) {
            result.crossings.insert(result.crossings.end(), f.crossings.begin(), f.crossings.end());
            result.crossingEdges.insert(result.crossingEdges.end(), f.edges.begin(), f.edges.end());
        }
        std::sort(result.crossings.begin(), result.crossings.end());
        result.crossings.erase(std::unique(result.crossings.begin(), result.crossings.end()), result.crossings.end());
        return !result.crossings.empty();
    }

    // What noding some cells finds: splits (segment, node inside it), rings
    // crossing (the lower first), their edges, and whether any met.
    struct Contacts {
        std::vector<std::pair<uint32_t, uint32_t>> splits;
        std::vector<std::pair<size_t, size_t>> crossings;
        std::vector<COverlayCrossing> edges;
        bool contact = false;
    };

    // How segments s and t meet: a vertex of one strictly inside the other
    // splits it there; edges crossing at a point of neither are noted.
    void Meet(uint32_t s, uint32_t t, Contacts &f) const
    {
        const Segment &u = m_segments[s], &v = m_segments[t];
        const Point &a = m_vertices[u.a], &b = m_vertices[u.b], &c = m_vertices[v.a], &d = m_vertices[v.b];
        const bool ca = Same(c, a) || Same(c, b);
        const int shared = (Same(a, c) || Same(a, d)) + (Same(b, c) || Same(b, d));
        const bool adjacent = u.next == t || u.prev == t;
        if (shared == 2) { // the same stretch, once more
            f.contact = true;
            return;
        }
        // Sharing one end, they meet elsewhere only lying on one line.
        if (shared == 1 && Turn(a, b, ca ? d : c) != 0) {
            f.contact = f.contact || !adjacent;
            return;
        }
        const int o1 = Turn(a, b, c), o2 = Turn(a, b, d);
        if (o1 == o2 && o1 != 0)
            return;
        const int o3 = Turn(c, d, a), o4 = Turn(c, d, b);
        if (o3 == o4 && o3 != 0)
            return;
        const size_t before = f.splits.size();
        if (o1 * o2 < 0 && o3 * o4 < 0) {
            f.crossings.emplace_back(std::min(u.ring, v.ring), std::max(u.ring, v.ring));
            f.edges.push_back({{u.ring, v.ring}, {u.end, v.end}});
            f.contact = true;
            return;
        }
        // On one line (all four turns 0), or touching: the ends of each
        // strictly inside the other.
        if (o1 == 0 && Between(a, b, c))
            f.splits.push_back({s, v.a});
        if (o2 == 0 && Between(a, b, d))
            f.splits.push_back({s, v.b});
        if (o3 == 0 && Between(c, d, a))
            f.splits.push_back({t, u.a});
        if (o4 == 0 && Between(c, d, b))
            f.splits.push_back({t, u.b});
        // Segments one after the other on a ring meet at their shared end.
        f.contact = f.contact || f.splits.size() > before || !(adjacent && shared == 1);
    }

    // --- Edges: the pieces of the segments, each stretch once, with the
    // counts crossing it changes; stretches that change nothing go ---
    void MergeEdges()
    {
        std::sort(m_splits.begin(), m_splits.end());
        m_splits.erase(std::unique(m_splits.begin(), m_splits.end()), m_splits.end());
        // The pieces in order: their ends (the lower first), the way each
        // runs and its segment.
        std::vector<uint64_t> keys;
        std::vector<char> backward;
        std::vector<uint32_t> segmentOf;
        keys.reserve(m_segments.size() + m_splits.size());
        backward.reserve(keys.capacity());
        segmentOf.reserve(keys.capacity());
        const auto add = [&](uint32_t from, uint32_t to, uint32_t s) {
            keys.push_back(uint64_t{std::min(from, to)} << 32 | std::max(from, to));
            backward.push_back(from > to);
            segmentOf.push_back(s);
        };
        size_t k = 0;
        std::vector<uint32_t> along;
        for (uint32_t s = 0; s < m_segments.size(); s++) {
            const Segment &seg = m_segments[s];
            along.clear();
            for (; k < m_splits.size() && m_splits[k].first == s; k++)
                along.push_back(m_splits[k].second);
            if (along.empty()) {
                add(seg.a, seg.b, s);
                continue;
            }
            const Point &a = m_nodes[seg.a], &b = m_nodes[seg.b];
            const bool byX = a.x != b.x, rising = byX ? a.x < b.x : a.y < b.y;
            std::sort(along.begin(), along.end(), [&](uint32_t p, uint32_t q) {
                const double vp = byX ? m_nodes[p].x : m_nodes[p].y, vq = byX ? m_nodes[q].x : m_nodes[q].y;
                return rising ? vp < vq : vp > vq;
            });
            uint32_t from = seg.a;
            for (uint32_t node : along) {
                add(from, node, s);
                from = node;
            }
            add(from, seg.b, s);
        }
        // Each stretch one edge, numbered as first met, with what crossing
        // the pieces along it adds.
        std::vector<uint32_t> edge = FirstEqual(
            keys.size(), m_threads, [&](uint32_t p) { return MixBits(keys[p]); },
            [&](uint32_t p, uint32_t q) { return keys[p] == keys[q]; });
        // edge[p] is p's first equal piece, then its edge.
        m_edges.resize(keys.size());
        m_edges.resize(NumberFirsts(edge, m_threads, [&](uint32_t p, uint32_t e) {
            m_edges[e] = {static_cast<uint32_t>(keys[p] >> 32), static_cast<uint32_t>(keys[p]), 0, 0};
        }));
        // Sums, the same in any order.
        ForEachInPieces(static_cast<int64_t>(keys.size()), 4096, m_threads, [&](int64_t p) {
            const COverlayRing &ring = m_rings[m_segments[segmentOf[p]].ring];
            const int sign = backward[p] ? -1 : 1;
            __atomic_fetch_add(&m_edges[edge[p]].a, sign * ring.a, __ATOMIC_RELAXED);
            __atomic_fetch_add(&m_edges[edge[p]].b, sign * ring.b, __ATOMIC_RELAXED);
        });
        m_edges.erase(std::remove_if(m_edges.begin(), m_edges.end(),
                                     [](const Edge &e) { return e.a == 0 && e.b == 0; }),
                      m_edges.end());
        m_degree.assign(m_nodes.size(), 0);
        for (const Edge &e : m_edges) {
            m_degree[e.lo]++;
            m_degree[e.hi]++;
        }
    }

    // --- Half-edges round each node, counter-clockwise from east ---
    uint32_t Origin(uint32_t h) const { return h & 1 ? m_edges[h >> 1].hi : m_edges[h >> 1].lo; }
    uint32_t Dest(uint32_t h) const { return h & 1 ? m_edges[h >> 1].lo : m_edges[h >> 1].hi; }
    static uint32_t Twin(uint32_t h) { return h ^ 1u; }
    // What crossing the half-edge from its right to its left adds.
    int WeightA(uint32_t h) const { return h & 1 ? -m_edges[h >> 1].a : m_edges[h >> 1].a; }
    int WeightB(uint32_t h) const { return h & 1 ? -m_edges[h >> 1].b : m_edges[h >> 1].b; }

    void SortRound()
    {
        const size_t nodes = m_nodes.size();
        m_roundStart.assign(nodes + 1, 0);
        for (size_t n = 0; n < nodes; n++)
            m_roundStart[n + 1] = m_roundStart[n] + m_degree[n];
        m_round.resize(m_roundStart.back());
        std::vector<uint32_t> fill(m_roundStart.begin(), m_roundStart.end() - 1);
        for (uint32_t h = 0; h < 2 * m_edges.size(); h++)
            m_round[fill[Origin(h)]++] = h;
        m_position.resize(2 * m_edges.size());
        ForEachInPieces(static_cast<int64_t>(nodes), 4096, m_threads, [&](int64_t n) {
            const Point &o = m_nodes[static_cast<uint32_t>(n)];
            const auto upper = [&](const Point &p) { return p.y > o.y || (p.y == o.y && p.x > o.x); };
            std::sort(m_round.begin() + m_roundStart[n], m_round.begin() + m_roundStart[n + 1],
                      [&](uint32_t g, uint32_t h) {
                          const Point &p = m_nodes[Dest(g)], &q = m_nodes[Dest(h)];
                          const bool up = upper(p), uq = upper(q);
                          if (up != uq)
                              return up;
                          return Turn(o, p, q) > 0;
                      });
            for (uint32_t k = m_roundStart[n]; k < m_roundStart[n + 1]; k++)
                m_position[m_round[k]] = k;
        });
    }

    // The half-edge after h round the face on h's left: the one leaving h's
    // end next clockwise from the way back.
    uint32_t Next(uint32_t h) const
    {
        const uint32_t back = Twin(h), node = Origin(back);
        const uint32_t first = m_roundStart[node], count = m_roundStart[node + 1] - first;
        return m_round[first + (m_position[back] - first + count - 1) % count];
    }

    // Each face's half-edges, in turn round it.
    void TraceFaces()
    {
        m_face.assign(2 * m_edges.size(), kNone);
        m_faceEdge.clear();
        m_faceEdge.reserve(m_face.size());
        m_faceStart.assign(1, 0);
        m_faces = 0;
        // Each half-edge's next round its face found on several threads,
        // then the faces followed one after the other.
        std::vector<uint32_t> next(m_face.size());
        ForEachInPieces(static_cast<int64_t>(next.size()), 4096, m_threads,
                        [&](int64_t h) { next[h] = Next(static_cast<uint32_t>(h)); });
        for (uint32_t h = 0; h < m_face.size(); h++) {
            if (m_face[h] != kNone)
                continue;
            for (uint32_t g = h; m_face[g] == kNone; g = next[g]) {
                m_face[g] = m_faces;
                m_faceEdge.push_back(g);
            }
            m_faceStart.push_back(static_cast<uint32_t>(m_faceEdge.size()));
            m_faces++;
        }
    }

    // --- The counts of each face: the face outside each connected part of
    // the edges takes the counts of the other parts at its lowest node (a
    // ray to the right, counting the edges it crosses), the others step
    // across edges from it ---
    bool Label()
    {
        const size_t nodes = m_nodes.size();
        std::vector<uint32_t> part(nodes);
        std::iota(part.begin(), part.end(), 0u);
        const auto root = [&part](uint32_t n) {
            while (part[n] != n)
                n = part[n] = part[part[n]];
            return n;
        };
        for (const Edge &e : m_edges)
            part[root(e.lo)] = root(e.hi);
        // Each part's lowest node (the leftmost of the lowest).
        std::vector<uint32_t> lowest(nodes, kNone);
        for (uint32_t n = 0; n < nodes; n++) {
            if (m_degree[n] == 0)
                continue;
            uint32_t &low = lowest[root(n)];
            if (low == kNone || m_nodes[n].y < m_nodes[low].y ||
                (m_nodes[n].y == m_nodes[low].y && m_nodes[n].x < m_nodes[low].x))
                low = n;
        }
        m_part.resize(nodes);
        for (uint32_t n = 0; n < nodes; n++)
            m_part[n] = root(n);
        std::vector<uint32_t> lows;
        for (uint32_t n = 0; n < nodes; n++)
            if (lowest[n] != kNone)
                lows.push_back(lowest[n]);
        m_countA.assign(m_faces, 0);
        m_countB.assign(m_faces, 0);
        // The face outside each part takes the counts at its lowest node
        // from the other parts' edges, then the faces beside those found,
        // wave after wave, each wave shared out over the threads. A face's
        // counts are the same by whichever edge it is reached (they are its
        // windings), so the thread that claims it first sets them.
        std::vector<int> lowA(lows.size(), 0), lowB(lows.size(), 0);
        CountsAt(lows, lowA, lowB);
        std::vector<std::atomic<char>> known(m_faces);
        std::vector<uint32_t> wave(lows.size());
        for (size_t i = 0; i < lows.size(); i++) {
            // The last half-edge round the lowest node has the outside on
            // its left: every edge there leads up or to the right.
            wave[i] = m_face[m_round[m_roundStart[lows[i] + 1] - 1]];
            m_countA[wave[i]] = lowA[i];
            m_countB[wave[i]] = lowB[i];
            known[wave[i]].store(1, std::memory_order_relaxed);
        }
        constexpr int64_t kGrain = 256;
        std::vector<std::vector<uint32_t>> found;
        while (!wave.empty() && !Poll()) {
            found.resize(static_cast<size_t>(PiecesOf(static_cast<int64_t>(wave.size()), kGrain)));
            ForEachRange(static_cast<int64_t>(wave.size()), kGrain, m_threads, [&](int64_t begin, int64_t end) {
                std::vector<uint32_t> &next = found[static_cast<size_t>(begin / kGrain)];
                next.clear();
                for (int64_t i = begin; i < end; i++) {
                    const uint32_t f = wave[static_cast<size_t>(i)];
                    for (uint32_t k = m_faceStart[f]; k < m_faceStart[f + 1]; k++) {
                        const uint32_t h = m_faceEdge[k], g = m_face[Twin(h)];
                        if (known[g].load(std::memory_order_relaxed) || known[g].exchange(1, std::memory_order_relaxed))
                            continue;
                        // g lies on h's right.
                        m_countA[g] = m_countA[f] - WeightA(h);
                        m_countB[g] = m_countB[f] - WeightB(h);
                        next.push_back(g);
                    }
                }
            });
            wave.clear();
            for (const std::vector<uint32_t> &next : found)
                wave.insert(wave.end(), next.begin(), next.end());
        }
        return !Poll();
    }

    // The counts at the nodes from the edges of the other parts than
    // theirs: an edge going up with a node on its left adds its weight, one
    // going down with the node on its right takes it away, when the edge
    // spans the node's height, lowest end in, highest out. Each edge looks
    // at the nodes of the heights it spans (the nodes in order of height),
    // on several threads, each into sums of its own added up after: whole
    // numbers, so the same in any order.
    void CountsAt(const std::vector<uint32_t> &at, std::vector<int> &a, std::vector<int> &b) const
    {
        struct Asked {
            double y, x;
            uint32_t part, index;
        };
        std::vector<Asked> asked(at.size());
        for (uint32_t i = 0; i < at.size(); i++)
            asked[i] = {m_nodes[at[i]].y, m_nodes[at[i]].x, m_part[at[i]], i};
        std::sort(asked.begin(), asked.end(), [](const Asked &p, const Asked &q) { return p.y < q.y; });
        const int64_t edges = static_cast<int64_t>(m_edges.size());
        const int threads = ThreadsFor(PiecesOf(edges, 4096), m_threads);
        std::vector<std::vector<int>> sums(static_cast<size_t>(threads), std::vector<int>(2 * at.size(), 0));
        ForEachPieceOnSlots(PiecesOf(edges, 4096), threads, [&](int64_t piece, int slot) {
            int *sum = sums[static_cast<size_t>(slot)].data(); // a and b of each node in turn
            for (int64_t k = piece * 4096; k < std::min(edges, (piece + 1) * 4096); k++) {
                const Edge &e = m_edges[k];
                const Point &lo = m_nodes[e.lo], &hi = m_nodes[e.hi];
                const bool up = lo.y < hi.y;
                const double low = up ? lo.y : hi.y, high = up ? hi.y : lo.y;
                const double left = std::min(lo.x, hi.x), right = std::max(lo.x, hi.x);
                const uint32_t part = m_part[e.lo];
                auto p = std::lower_bound(asked.begin(), asked.end(), low,
                                          [](const Asked &q, double y) { return q.y < y; });
                for (; p != asked.end() && p->y < high; ++p) {
                    // Left of both ends, a node is on the side that counts.
                    if (p->x > right || p->part == part ||
                        (p->x >= left && Turn(lo, hi, {p->x, p->y}) != (up ? 1 : -1)))
                        continue;
                    sum[2 * p->index] += up ? e.a : -e.a;
                    sum[2 * p->index + 1] += up ? e.b : -e.b;
                }
            }
        });
        for (const std::vector<int> &sum : sums)
            for (size_t i = 0; i < sum.size(); i++)
                (i % 2 ? b : a)[i / 2] += sum[i];
    }

    bool Inside(uint32_t face) const
    {
        switch (m_rule) {
        case OverlayRule::AWithoutB:
            return m_countA[face] > 0 && m_countB[face] == 0;
        case OverlayRule::AnyA:
            return m_countA[face] != 0;
        }
        return false;
    }

    // --- The outline of the area kept ---
    struct Loop {
        std::vector<uint32_t> nodes; // closed: the first repeated at the end
        int turn = 0;
        uint32_t part = 0;
        size_t cycle = 0;
    };

    void Outline(COverlayPolygons &out)
    {
        const size_t halves = m_face.size();
        std::vector<char> boundary(halves, 0), seen(halves, 0);
        std::vector<uint32_t> next(halves);
        ForEachInPieces(static_cast<int64_t>(halves), 4096, m_threads, [&](int64_t h) {
            boundary[h] = Inside(m_face[h]) && !Inside(m_face[Twin(h)]);
        });
        ForEachInPieces(static_cast<int64_t>(halves), 4096, m_threads, [&](int64_t h) {
            if (boundary[h])
                next[h] = NextOnBoundary(static_cast<uint32_t>(h), boundary);
        });
        std::vector<Loop> loops;
        std::vector<uint32_t> stack, cycle;
        std::vector<uint32_t> onStack(m_nodes.size(), kNone);
        size_t cycles = 0;
        for (uint32_t h = 0; h < halves; h++) {
            if (!boundary[h] || seen[h])
                continue;
            cycle.clear();
            for (uint32_t g = h; !seen[g]; g = next[g]) {
                seen[g] = 1;
                cycle.push_back(Origin(g));
            }
            // Split where the outline passes a node twice: each piece a
            // simple loop.
            stack.clear();
            cycle.push_back(cycle.front());
            for (uint32_t node : cycle) {
                if (onStack[node] != kNone) {
                    Loop loop;
                    loop.nodes.assign(stack.begin() + onStack[node], stack.end());
                    for (size_t k = onStack[node] + 1; k < stack.size(); k++)
                        onStack[stack[k]] = kNone;
                    stack.resize(onStack[node] + 1);
                    loop.nodes.push_back(node);
                    loop.part = m_part[loop.nodes[0]];
                    loop.cycle = cycles;
                    if (loop.nodes.size() >= 4)
                        loops.push_back(std::move(loop));
                    continue;
                }
                onStack[node] = static_cast<uint32_t>(stack.size());
                stack.push_back(node);
            }
            for (uint32_t node : stack)
                onStack[node] = kNone;
            cycles++;
        }
        // Each loop's turn, on several threads; loops of no area go.
        ForEachInPieces(static_cast<int64_t>(loops.size()), 64, m_threads, [&](int64_t k) {
            std::vector<double> xy;
            XyOf(loops[k].nodes, xy);
            loops[k].turn = RingTurn(xy.data(), loops[k].nodes.size());
        });
        loops.erase(std::remove_if(loops.begin(), loops.end(), [](const Loop &loop) { return loop.turn == 0; }),
                    loops.end());
        Assemble(loops, cycles, out);
    }

    void XyOf(const std::vector<uint32_t> &nodes, std::vector<double> &xy) const
    {
        xy.clear();
        xy.reserve(2 * nodes.size());
        for (uint32_t n : nodes) {
            xy.push_back(m_nodes[n].x);
            xy.push_back(m_nodes[n].y);
        }
    }

    uint32_t NextOnBoundary(uint32_t h, const std::vector<char> &boundary) const
    {
        const uint32_t back = Twin(h), node = Origin(back);
        const uint32_t first = m_roundStart[node], count = m_roundStart[node + 1] - first;
        uint32_t k = m_position[back] - first;
        for (uint32_t step = 0; step < count; step++) {
            k = (k + count - 1) % count;
            if (boundary[m_round[first + k]])
                return m_round[first + k];
        }
        return h; // not reached: a boundary comes back out of every node
    }

    // Each outer loop with its holes: the holes of the outline that holds
    // an outer loop are its own; any other is a hole of the smallest outer
    // loop that holds it (its first node, or in its own part its first node
    // off that loop).
    void Assemble(std::vector<Loop> &loops, size_t cycles, COverlayPolygons &out) const
    {
        std::vector<size_t> outerOf(cycles, kNoLoop);
        std::vector<size_t> outers;
        for (size_t k = 0; k < loops.size(); k++)
            if (loops[k].turn > 0) {
                outers.push_back(k);
                outerOf[loops[k].cycle] = outerOf[loops[k].cycle] == kNoLoop ? k : kMany;
            }
        std::vector<std::vector<size_t>> holes(loops.size());
        // The outer loops' areas and edges, made when first asked for.
        std::vector<double> area(loops.size(), -1.0);
        std::vector<Box> box(loops.size());
        std::vector<std::vector<double>> xy(loops.size());
        for (size_t k : outers) {
            XyOf(loops[k].nodes, xy[k]);
            box[k] = BoxOfPoints(loops[k].nodes.size(), [&](size_t i) { return m_nodes[loops[k].nodes[i]]; });
            double twice = 0.0;
            const std::vector<double> &v = xy[k];
            for (size_t i = 0; i + 3 < v.size(); i += 2)
                twice += (v[i] - v[0]) * (v[i + 3] - v[1]) - (v[i + 2] - v[0]) * (v[i + 1] - v[1]);
            area[k] = std::fabs(twice);
        }
        std::vector<std::unique_ptr<CRingArea>> edges(loops.size());
        std::vector<std::vector<uint32_t>> nodesOf(loops.size());
        const OuterBoxes byBox(outers, box);
        std::vector<size_t> candidates;
        for (size_t k = 0; k < loops.size(); k++) {
            if (loops[k].turn > 0)
                continue;
            const size_t own = outerOf[loops[k].cycle];
            if (own != kNoLoop && own != kMany) {
                holes[own].push_back(k);
                continue;
            }
            const Point &first = m_nodes[loops[k].nodes[0]];
            byBox.At(first, candidates);
            std::sort(candidates.begin(), candidates.end(), [&](size_t a, size_t b) {
                return area[a] < area[b] || (area[a] == area[b] && a < b);
            });
            for (size_t o : candidates) {
                // A node of the hole off the outer loop: in the hole's own
                // part (edges between areas both kept, or both not, join
                // them) it may share nodes with the loop, and a node on the
                // loop is a node of it, the edges being noded.
                const Point *p = &first;
                if (loops[o].part == loops[k].part) {
                    if (nodesOf[o].empty()) {
                        nodesOf[o] = loops[o].nodes;
                        std::sort(nodesOf[o].begin(), nodesOf[o].end());
                    }
                    const auto off = std::find_if(loops[k].nodes.begin(), loops[k].nodes.end(), [&](uint32_t n) {
                        return !std::binary_search(nodesOf[o].begin(), nodesOf[o].end(), n);
                    });
                    if (off == loops[k].nodes.end())
                        continue;
                    p = &m_nodes[*off];
                }
                if (!edges[o]) {
                    edges[o] = std::make_unique<CRingArea>();
                    edges[o]->AddRing(xy[o].data(), xy[o].size() / 2);
                    edges[o]->Finish();
                }
                if (edges[o]->Inside(p->x, p->y)) {
                    holes[o].push_back(k);
                    break;
                }
            }
        }
        // Each outer loop followed by its holes, their points put in their
        // places on several threads.
        std::vector<size_t> put, from;
        for (size_t k : outers) {
            put.push_back(k);
            put.insert(put.end(), holes[k].begin(), holes[k].end());
        }
        for (size_t i = 0, at = out.xy.size() / 2; i < put.size(); at += loops[put[i++]].nodes.size()) {
            from.push_back(at);
            out.starts.push_back(static_cast<int32_t>(at));
            out.outer.push_back(loops[put[i]].turn > 0 ? 1 : 0);
        }
        out.xy.resize(2 * (from.empty() ? out.xy.size() / 2 : from.back() + loops[put.back()].nodes.size()));
        ForEachInPieces(static_cast<int64_t>(put.size()), 64, m_threads, [&](int64_t i) {
            double *xy = &out.xy[2 * from[i]];
            for (uint32_t n : loops[put[i]].nodes) {
                *xy++ = m_nodes[n].x;
                *xy++ = m_nodes[n].y;
            }
        });
    }

    // The outer loops by their boxes, on a grid of cells over them; a box
    // reaching many cells is looked at for every point.
    class OuterBoxes {
    public:
        OuterBoxes(const std::vector<size_t> &outers, const std::vector<Box> &box) : m_box(box)
        {
            if (outers.empty())
                return;
            Box all = box[outers[0]];
            for (size_t o : outers)
                all = {std::min(all.x0, box[o].x0), std::min(all.y0, box[o].y0), std::max(all.x1, box[o].x1),
                       std::max(all.y1, box[o].y1)};
            m_cells = std::make_unique<Cells>(
                all, static_cast<size_t>(std::clamp(std::sqrt(static_cast<double>(outers.size())), 1.0, 1024.0)));
            const size_t side = m_cells->Side();
            m_starts.assign(m_cells->Count() + 1, 0);
            for (int pass = 0; pass < 2; pass++) {
                std::vector<uint32_t> fill(m_starts.begin(), m_starts.end() - 1);
                for (size_t o : outers) {
                    const size_t c0 = m_cells->Column(box[o].x0), c1 = m_cells->Column(box[o].x1);
                    const size_t r0 = m_cells->Row(box[o].y0), r1 = m_cells->Row(box[o].y1);
                    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kWideCells) {
                        if (pass == 0)
                            m_wide.push_back(o);
                        continue;
                    }
                    for (size_t r = r0; r <= r1; r++)
                        for (size_t c = c0; c <= c1; c++) {
                            if (pass == 0)
                                m_starts[r * side + c + 1]++;
                            else
                                m_listed[fill[r * side + c]++] = o;
                        }
                }
                if (pass == 0) {
                    for (size_t c = 0; c < m_cells->Count(); c++)
                        m_starts[c + 1] += m_starts[c];
                    m_listed.resize(m_starts.back());
                }
            }
        }

        // The outer loops whose boxes hold the point.
        void At(const Point &p, std::vector<size_t> &out) const
        {
            out.clear();
            if (!m_cells)
                return;
            const auto holds = [&](size_t o) {
                const Box &b = m_box[o];
                return p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1;
            };
            for (size_t o : m_wide)
                if (holds(o))
                    out.push_back(o);
            const size_t cell = m_cells->Row(p.y) * m_cells->Side() + m_cells->Column(p.x);
            for (size_t k = m_starts[cell]; k < m_starts[cell + 1]; k++)
                if (holds(m_listed[k]))
                    out.push_back(m_listed[k]);
        }

    private:
        static constexpr size_t kWideCells = 64;
        const std::vector<Box> &m_box;
        std::unique_ptr<Cells> m_cells;
        std::vector<size_t> m_starts, m_listed, m_wide;
    };

    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    static constexpr size_t kNoLoop = std::numeric_limits<size_t>::max();
    static constexpr size_t kMany = kNoLoop - 1;

    const std::vector<COverlayRing> &m_rings;
    OverlayRule m_rule;
    const std::atomic<bool> *m_stop;
    int m_threads;
    std::vector<Point> m_vertices; // every ring's vertices in turn, while noding
    std::vector<Point> m_nodes; // each distinct point once
    std::vector<Segment> m_segments;
    bool m_onlyFresh = true;      // every ring has again: only m_fresh may cross
    std::vector<uint32_t> m_fresh; // segments ending at a vertex again marks
    std::vector<std::pair<uint32_t, uint32_t>> m_splits; // segment, vertex (then node) inside it
    bool m_contact = false;
    std::vector<Edge> m_edges;
    std::vector<uint32_t> m_degree;
    std::vector<uint32_t> m_roundStart, m_round, m_position;
    std::vector<uint32_t> m_face;
    uint32_t m_faces = 0;
    std::vector<uint32_t> m_faceStart, m_faceEdge;
    std::vector<uint32_t> m_part;
    std::vector<int> m_countA, m_countB;
};

} // namespace

COverlayResult OverlayRings(const std::vector<COverlayRing> &rings, OverlayRule rule, const std::atomic<bool> *stop,
                            int threads)
{
    return Overlay(rings, rule, stop, threads).Run();
}

COverlayResult OverlayRingArea(const double *xy, size_t vertices, const std::atomic<bool> *stop)
{
    return OverlayRings({COverlayRing{xy, vertices, 1, 0}}, OverlayRule::AnyA, stop);
}

std::vector<std::vector<double>> NodeAtCrossings(const std::vector<COverlayRing> &rings,
                                                 const std::vector<COverlayCrossing> &crossings,
                                                 const std::function<double(double)> &round,
                                                 std::vector<std::vector<char>> *again, int threads)
{
    // A point to put in: before the ring's vertex end, at t along the edge.
    struct Insert {
        uint32_t ring, end;
        long double t;
        double x, y;
    };
    std::vector<Insert> inserts;
    inserts.reserve(2 * crossings.size());
    std::vector<std::pair<uint32_t, uint32_t>> ends; // ring, vertex: the ends of the edges that cross
    ends.reserve(2 * crossings.size());
    for (const COverlayCrossing &c : crossings) {
        if (c.ring[0] >= rings.size() || c.ring[1] >= rings.size() || c.end[0] == 0 || c.end[1] == 0 ||
            c.end[0] >= rings[c.ring[0]].vertices || c.end[1] >= rings[c.ring[1]].vertices)
            continue;
        ends.push_back({c.ring[0], c.end[0]});
        ends.push_back({c.ring[1], c.end[1]});
        const double *p = rings[c.ring[0]].xy + 2 * (c.end[0] - 1), *q = rings[c.ring[1]].xy + 2 * (c.end[1] - 1);
        const long double rx = static_cast<long double>(p[2]) - p[0], ry = static_cast<long double>(p[3]) - p[1];
        const long double sx = static_cast<long double>(q[2]) - q[0], sy = static_cast<long double>(q[3]) - q[1];
        const long double qx = static_cast<long double>(q[0]) - p[0], qy = static_cast<long double>(q[1]) - p[1];
        const long double across = rx * sy - ry * sx;
        const long double t = (qx * sy - qy * sx) / across, u = (qx * ry - qy * rx) / across;
        if (!std::isfinite(t) || !std::isfinite(u))
            continue;
        const long double along = std::clamp(t, 0.0L, 1.0L);
        const double x = round(static_cast<double>(p[0] + along * rx)), y = round(static_cast<double>(p[1] + along * ry));
        inserts.push_back({c.ring[0], c.end[0], along, x, y});
        inserts.push_back({c.ring[1], c.end[1], std::clamp(u, 0.0L, 1.0L), x, y});
    }
    std::sort(inserts.begin(), inserts.end(), [](const Insert &a, const Insert &b) {
        if (a.ring != b.ring)
            return a.ring < b.ring;
        return a.end != b.end ? a.end < b.end : a.t < b.t;
    });
    std::sort(ends.begin(), ends.end());
    std::vector<std::vector<double>> out(rings.size());
    if (again)
        again->assign(rings.size(), {});
    ForEachRange(static_cast<int64_t>(rings.size()), 256, threads, [&](int64_t first, int64_t last) {
        const uint32_t from = static_cast<uint32_t>(first);
        size_t k = std::partition_point(inserts.begin(), inserts.end(), [&](const Insert &in) { return in.ring < from; }) -
                   inserts.begin();
        size_t e = std::lower_bound(ends.begin(), ends.end(), std::pair<uint32_t, uint32_t>(from, 0)) - ends.begin();
        for (uint32_t r = from; r < last; r++) {
            const COverlayRing &ring = rings[r];
            std::vector<double> &xy = out[r];
            xy.reserve(2 * ring.vertices);
            const auto put = [&](double x, double y, bool mark) {
                xy.push_back(x);
                xy.push_back(y);
                if (again)
                    (*again)[r].push_back(mark ? 1 : 0);
            };
            for (uint32_t v = 0; v < ring.vertices; v++) {
                for (; k < inserts.size() && inserts[k].ring == r && inserts[k].end == v; k++) {
                    const Insert &in = inserts[k];
                    const bool repeated = xy.size() >= 2 && xy[xy.size() - 2] == in.x && xy.back() == in.y;
                    if (!repeated && !(ring.xy[2 * v] == in.x && ring.xy[2 * v + 1] == in.y))
                        put(in.x, in.y, true);
                }
                bool crossed = false;
                for (; e < ends.size() && ends[e] == std::pair<uint32_t, uint32_t>(r, v); e++)
                    crossed = true;
                put(ring.xy[2 * v], ring.xy[2 * v + 1], crossed);
            }
        }
    });
    return out;
}

int RingAreaSign(const double *xy, size_t vertices)
{
    if (vertices < 4)
        return 0;
    double twice = 0.0, scale = 0.0;
    for (size_t i = 0; i + 1 < vertices; i++) {
        const double x0 = xy[2 * i] - xy[0], y0 = xy[2 * i + 1] - xy[1];
        const double x1 = xy[2 * i + 2] - xy[0], y1 = xy[2 * i + 3] - xy[1];
        twice += x0 * y1 - x1 * y0;
        scale += std::fabs(x0 * y1) + std::fabs(x1 * y0);
    }
    // The sum's rounding stays well under this share of its terms.
    if (std::fabs(twice) > 1e-12 * scale)
        return twice > 0.0 ? 1 : -1;
    return RingTurn(xy, vertices);
}
