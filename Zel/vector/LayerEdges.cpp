#include "vector/LayerEdges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/RingPredicates.h"
#include "vector/Chain.h"
#include "vector/ChainList.h"

namespace {

using VertexId = uint32_t;

// One edge of the graph: the vertices from a node to the next node along
// the lines (a closed run for a line without nodes), as they were and as
// smoothing leaves them.
struct Edge {
    std::vector<CPointf> before, after;
    bool cycle = false;    // a line without nodes, smoothed as a closed line
    bool selected = false; // a line it bounds is to be smoothed
    bool moved = false;
};

// An edge as one line runs along it.
struct Use {
    size_t edge;
    bool reversed;
};

// The vertices of the layer's lines numbered by their exact position, and
// each line as those numbers round it (no closing repeat, no vertex twice
// in a row).
class Graph {
public:
    VertexId IdOf(const CPointf &p)
    {
        // +0 and -0 are one position.
        const float x = p.x == 0.0f ? 0.0f : p.x, y = p.y == 0.0f ? 0.0f : p.y;
        uint32_t bx = 0, by = 0;
        std::memcpy(&bx, &x, sizeof bx);
        std::memcpy(&by, &y, sizeof by);
        const auto [at, added] = m_ids.emplace(uint64_t{bx} << 32 | by, static_cast<VertexId>(m_points.size()));
        if (added)
            m_points.push_back(p);
        return at->second;
    }
    std::vector<VertexId> RingOf(const CChain &line)
    {
        std::vector<VertexId> ring;
        for (const CPointf &p : line.Points()) {
            const VertexId id = IdOf(p);
            if (ring.empty() || ring.back() != id)
                ring.push_back(id);
        }
        while (ring.size() > 1 && ring.back() == ring.front())
            ring.pop_back();
        return ring;
    }
    const CPointf &Point(VertexId id) const { return m_points[id]; }
    size_t Count() const { return m_points.size(); }

private:
    std::unordered_map<uint64_t, VertexId> m_ids;
    std::vector<CPointf> m_points;
};

// The nodes: vertices with other than two neighbours, or whose two
// boundaries are run along by different numbers of lines.
std::vector<char> NodesOf(const std::vector<std::vector<VertexId>> &rings, size_t vertices)
{
    std::vector<std::pair<VertexId, VertexId>> halves;
    for (const std::vector<VertexId> &ring : rings)
        for (size_t i = 0; i < ring.size(); i++) {
            const VertexId a = ring[i], b = ring[(i + 1) % ring.size()];
            halves.emplace_back(a, b);
            halves.emplace_back(b, a);
        }
    std::sort(halves.begin(), halves.end());
    std::vector<char> node(vertices, 0);
    for (size_t i = 0; i < halves.size();) {
        const VertexId v = halves[i].first;
        std::vector<size_t> uses; // per neighbour
        for (; i < halves.size() && halves[i].first == v; i++)
            if (i == 0 || halves[i - 1] != halves[i])
                uses.push_back(1);
            else
                uses.back()++;
        node[v] = uses.size() != 2 || uses[0] != uses[1];
    }
    return node;
}

class EdgeCutter {
public:
    EdgeCutter(const Graph &graph, const std::vector<char> &node, std::vector<Edge> &edges)
        : m_graph(graph), m_node(node), m_edges(edges)
    {
    }

    // The edges the ring runs along, in its order; new ones added.
    std::vector<Use> Cut(const std::vector<VertexId> &ring, bool selected)
    {
        std::vector<Use> uses;
        const size_t m = ring.size();
        size_t first = m;
        for (size_t i = 0; i < m && first == m; i++)
            if (m_node[ring[i]])
                first = i;
        if (first == m) {
            uses.push_back(CycleOf(ring));
        } else {
            std::vector<VertexId> path{ring[first]};
            for (size_t k = 1; k <= m; k++) {
                const VertexId v = ring[(first + k) % m];
                path.push_back(v);
                if (m_node[v]) {
                    uses.push_back(EdgeOf(path));
                    path = {v};
                }
            }
        }
        for (const Use &u : uses)
            m_edges[u.edge].selected = m_edges[u.edge].selected || selected;
        return uses;
    }

private:
    Use EdgeOf(const std::vector<VertexId> &path)
    {
        const auto found = m_byStart.find({path[0], path[1]});
        if (found != m_byStart.end())
            return found->second;
        const size_t e = m_edges.size();
        Edge &edge = m_edges.emplace_back();
        for (VertexId v : path)
            edge.before.push_back(m_graph.Point(v));
        m_byStart[{path[0], path[1]}] = Use{e, false};
        m_byStart[{path.back(), path[path.size() - 2]}] = Use{e, true};
        return Use{e, false};
    }

    // A ring without nodes: one edge, found again by its lowest vertex and
    // the way it runs from there.
    Use CycleOf(const std::vector<VertexId> &ring)
    {
        const size_t low = static_cast<size_t>(std::min_element(ring.begin(), ring.end()) - ring.begin());
        const VertexId next = ring[(low + 1) % ring.size()];
        const auto found = m_cycles.find(ring[low]);
        if (found != m_cycles.end())
            return Use{found->second.first, found->second.second != next};
        const size_t e = m_edges.size();
        Edge &edge = m_edges.emplace_back();
        edge.cycle = true;
        for (VertexId v : ring)
            edge.before.push_back(m_graph.Point(v));
        edge.before.push_back(edge.before.front());
        m_cycles[ring[low]] = {e, next};
        return Use{e, false};
    }

    const Graph &m_graph;
    const std::vector<char> &m_node;
    std::vector<Edge> &m_edges;
    std::map<std::pair<VertexId, VertexId>, Use> m_byStart;
    std::map<VertexId, std::pair<size_t, VertexId>> m_cycles;
};

// Smooths the selected edges; false when smooth fails.
bool SmoothEdges(std::vector<Edge> &edges, const std::function<bool(CChain &)> &smooth)
{
    CChain work;
    for (Edge &edge : edges) {
        edge.after = edge.before;
        if (!edge.selected)
            continue;
        work.SetPoints(edge.before);
        if (!smooth(work))
            return false;
        work.DropRepeatedVertices();
        std::vector<CPointf> after = work.Points();
        if (after.size() < 2)
            continue;
        if (!edge.cycle) {
            // The nodes stay where they are.
            after.front() = edge.before.front();
            after.back() = edge.before.back();
        }
        // An edge that closes on itself stays a ring.
        if (after.front() == after.back() && after.size() < 4)
            continue;
        edge.moved = after != edge.before;
        edge.after = std::move(after);
    }
    return true;
}

// Whether segments i and j, which touch, only meet where they may: one
// after the other along an edge, or at a node that ends both edges.
bool MeetAtJoint(const std::vector<Edge> &edges, const std::pair<size_t, size_t> &i,
                 const std::pair<size_t, size_t> &j)
{
    const std::vector<CPointf> &a = edges[i.first].after, &b = edges[j.first].after;
    const CPointf a0 = a[i.second], a1 = a[i.second + 1], b0 = b[j.second], b1 = b[j.second + 1];
    if (i.first == j.first) {
        const size_t last = a.size() - 2;
        const size_t lo = std::min(i.second, j.second), hi = std::max(i.second, j.second);
        return hi == lo + 1 || (lo == 0 && hi == last && a.front() == a.back());
    }
    const auto end = [](const std::vector<CPointf> &e, const CPointf &p) { return p == e.front() || p == e.back(); };
    for (const CPointf &p : {a0, a1})
        if ((p == b0 || p == b1) && end(a, p) && end(b, p))
            return true;
    return false;
}

// Gives back their vertices to moved edges that meet another edge, or
// themselves, other than at a joint, until none does. Edges that met
// before they were smoothed may still meet.
void KeepEdgesApart(std::vector<Edge> &edges)
{
    for (;;) {
        std::vector<double> ends;
        std::vector<std::pair<size_t, size_t>> owner; // (edge, segment)
        for (size_t e = 0; e < edges.size(); e++)
            for (size_t s = 0; s + 1 < edges[e].after.size(); s++) {
                const CPointf &p = edges[e].after[s], &q = edges[e].after[s + 1];
                ends.insert(ends.end(), {p.x, p.y, q.x, q.y});
                owner.emplace_back(e, s);
            }
        if (owner.empty())
            return;
        std::vector<char> clash(edges.size(), 0);
        const CEdgeGrid grid(ends);
        grid.EachPair([&](unsigned i, unsigned j, size_t) {
            const size_t ei = owner[i].first, ej = owner[j].first;
            const bool checkI = edges[ei].moved && !clash[ei], checkJ = edges[ej].moved && !clash[ej];
            if (!checkI && !checkJ)
                return true;
            const double *p = &ends[4 * static_cast<size_t>(i)], *q = &ends[4 * static_cast<size_t>(j)];
            const int contact = SegmentContact(p[0], p[1], p[2], p[3], q[0], q[1], q[2], q[3]);
            if (contact == 0 || (contact == 1 && MeetAtJoint(edges, owner[i], owner[j])))
                return true;
            clash[ei] = clash[ei] || edges[ei].moved;
            clash[ej] = clash[ej] || edges[ej].moved;
            return true;
        });
        bool gaveBack = false;
        for (size_t e = 0; e < edges.size(); e++)
            if (clash[e]) {
                edges[e].after = edges[e].before;
                edges[e].moved = false;
                gaveBack = true;
            }
        if (!gaveBack)
            return;
    }
}

// The ring along its edges as they now run, closed.
std::vector<CPointf> RingAlong(const std::vector<Edge> &edges, const std::vector<Use> &uses)
{
    std::vector<CPointf> points;
    for (const Use &u : uses) {
        std::vector<CPointf> part = edges[u.edge].after;
        if (u.reversed)
            std::reverse(part.begin(), part.end());
        points.insert(points.end(), part.begin() + (points.empty() ? 0 : 1), part.end());
    }
    return points;
}

double AreaOf(const std::vector<CPointf> &ring)
{
    double twice = 0.0;
    for (size_t i = 0; i + 1 < ring.size(); i++)
        twice += static_cast<double>(ring[i].x) * ring[i + 1].y - static_cast<double>(ring[i + 1].x) * ring[i].y;
    return std::fabs(twice) / 2;
}

// Gives back their vertices to the moved edges of rings that smoothing
// would shrink under a pixel's area; whether any did.
bool KeepFacesOpen(std::vector<Edge> &edges, const std::vector<std::vector<Use>> &uses,
                   const std::vector<double> &areas)
{
    bool gaveBack = false;
    for (size_t r = 0; r < uses.size(); r++) {
        if (areas[r] < 1.0 || std::none_of(uses[r].begin(), uses[r].end(),
                                           [&](const Use &u) { return edges[u.edge].moved; }))
            continue;
        if (AreaOf(RingAlong(edges, uses[r])) >= 1.0)
            continue;
        for (const Use &u : uses[r])
            if (edges[u.edge].moved) {
                edges[u.edge].after = edges[u.edge].before;
                edges[u.edge].moved = false;
                gaveBack = true;
            }
    }
    return gaveBack;
}

} // namespace

bool IsLayerEdgeRing(const CChain &line)
{
    return line.m_polygonEdge && line.GetCount() > 2 && line.IsClosed(0);
}

bool SmoothLayerEdges(CChainList &lines, const RECT &area, const std::function<bool(CChain &)> &smooth)
{
    const bool all = IsRectEmpty(&area) != FALSE;
    Graph graph;
    std::vector<CChain *> layer;
    std::vector<std::vector<VertexId>> rings;
    for (CChain *line : lines)
        if (IsLayerEdgeRing(*line)) {
            std::vector<VertexId> ring = graph.RingOf(*line);
            if (ring.size() < 3)
                continue; // no area to keep
            layer.push_back(line);
            rings.push_back(std::move(ring));
        }
    if (layer.empty())
        return true;
    const std::vector<char> node = NodesOf(rings, graph.Count());
    std::vector<Edge> edges;
    EdgeCutter cutter(graph, node, edges);
    std::vector<std::vector<Use>> uses;
    uses.reserve(rings.size());
    for (size_t r = 0; r < rings.size(); r++)
        uses.push_back(cutter.Cut(rings[r], all || layer[r]->MeetsRect(area)));
    if (!SmoothEdges(edges, smooth))
        return false;
    std::vector<double> areas;
    for (const CChain *line : layer)
        areas.push_back(AreaOf(line->Points()));
    do
        KeepEdgesApart(edges);
    while (KeepFacesOpen(edges, uses, areas));
    for (size_t r = 0; r < layer.size(); r++)
        if (std::any_of(uses[r].begin(), uses[r].end(), [&](const Use &u) { return edges[u.edge].moved; }))
            layer[r]->SetPoints(RingAlong(edges, uses[r]));
    return true;
}
