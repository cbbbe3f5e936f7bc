// Region rings made valid by the polygon engine (geometry/PolygonEngine.h),
// on the grid of the numbers the file holds: the outer ring's inside less
// the union of the holes', each ring's own inside wherever it winds round a
// point (so a ring touching or crossing itself keeps every lobe, and a loop
// turning back inside it is a hole). A polygon the engine finds valid as it
// stands goes out with its own vertices.
#include "formats/RegionRings.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/PolygonEngine.h"
#include "geometry/RingPredicates.h"

namespace {

// The ring without vertices repeated in a row, its first vertex repeated at
// its end; empty when fewer than three distinct vertices are left, which
// enclose nothing (a speck traced as one or two pixels).
std::vector<double> CleanRing(const std::vector<double> &xy)
{
    std::vector<double> out;
    out.reserve(xy.size() + 2);
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (out.size() >= 2 && out[out.size() - 2] == xy[i] && out.back() == xy[i + 1])
            continue;
        out.push_back(xy[i]);
        out.push_back(xy[i + 1]);
    }
    while (out.size() >= 4 && out[0] == out[out.size() - 2] && out[1] == out.back())
        out.resize(out.size() - 2);
    if (out.size() < 6)
        return {};
    out.push_back(out[0]);
    out.push_back(out[1]);
    return out;
}

// Appends the closed ring of n vertices at xy to the parts (CRegionRings or
// CEnginePolygons); with turn, an outer ring turned that way (RingTurn's
// sign) and a hole the other.
template <class Parts>
void AddRing(Parts &p, const double *xy, size_t n, bool outer, int turn)
{
    if (n < 4)
        return;
    p.starts.push_back(static_cast<int32_t>(p.xy.size() / 2));
    p.outer.push_back(outer ? 1 : 0);
    const size_t at = p.xy.size();
    p.xy.insert(p.xy.end(), xy, xy + 2 * n);
    if (turn != 0 && (RingTurn(&p.xy[at], n) == turn) != outer)
        for (size_t i = 0; i < n / 2; i++) {
            std::swap(p.xy[at + 2 * i], p.xy[at + 2 * (n - 1 - i)]);
            std::swap(p.xy[at + 2 * i + 1], p.xy[at + 2 * (n - 1 - i) + 1]);
        }
}

// The polygons as the writers take them, leaving out slivers (IsSliverRing),
// an outer loop's holes with it.
void Put(const CEnginePolygons &p, bool orient, CRegionRings &out)
{
    bool partLeftOut = false;
    for (size_t k = 0; k < p.starts.size(); k++) {
        const double *xy = &p.xy[2 * static_cast<size_t>(p.starts[k])];
        const size_t n = p.End(k) - static_cast<size_t>(p.starts[k]);
        const bool sliver = IsSliverRing(xy, n);
        if (p.outer[k])
            partLeftOut = sliver;
        if (!partLeftOut && !sliver)
            AddRing(out, xy, n, p.outer[k] != 0, orient ? -1 : 0);
    }
}

// Rings joined into sets, marked once joined to another.
struct RingSets {
    explicit RingSets(size_t n) : root(n), marked(n, 0) { std::iota(root.begin(), root.end(), size_t{0}); }
    size_t Find(size_t i)
    {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    }
    void Join(size_t a, size_t b)
    {
        marked[a] = marked[b] = 1;
        root[Find(a)] = Find(b);
    }
    std::vector<size_t> root;
    std::vector<char> marked;
};

// Joins the rings whose edges meet (touching at a point included), found
// by the cells of a grid of about a quarter as many cells as edges that
// their boxes cover: edges meet only where they share a cell.
void JoinRingsThatMeet(const std::vector<std::vector<double>> &rings, RingSets &sets)
{
    struct Edge {
        const double *a;
        uint32_t ring;
    };
    std::vector<Edge> edges;
    double x0 = rings[0][0], y0 = rings[0][1], x1 = x0, y1 = y0;
    for (size_t r = 0; r < rings.size(); r++)
        for (size_t i = 0; i + 3 < rings[r].size(); i += 2) {
            edges.push_back({&rings[r][i], static_cast<uint32_t>(r)});
            x0 = std::min(x0, rings[r][i]);
            x1 = std::max(x1, rings[r][i]);
            y0 = std::min(y0, rings[r][i + 1]);
            y1 = std::max(y1, rings[r][i + 1]);
        }
    const int side = static_cast<int>(std::clamp(std::sqrt(static_cast<double>(edges.size()) / 4), 1.0, 1024.0));
    const double w = std::max(x1 - x0, 1e-300) / side, h = std::max(y1 - y0, 1e-300) / side;
    const auto cell = [side](double v, double from, double size) {
        return std::clamp(static_cast<int>((v - from) / size), 0, side - 1);
    };
    std::vector<uint32_t> count(static_cast<size_t>(side) * side + 1, 0);
    const auto eachCell = [&](const Edge &e, auto &&f) {
        const int c0 = cell(std::min(e.a[0], e.a[2]), x0, w), c1 = cell(std::max(e.a[0], e.a[2]), x0, w);
        const int r0 = cell(std::min(e.a[1], e.a[3]), y0, h), r1 = cell(std::max(e.a[1], e.a[3]), y0, h);
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++)
                f(static_cast<size_t>(r) * side + c);
    };
    for (const Edge &e : edges)
        eachCell(e, [&](size_t k) { count[k + 1]++; });
    for (size_t k = 1; k < count.size(); k++)
        count[k] += count[k - 1];
    std::vector<uint32_t> inCell(count.back());
    std::vector<uint32_t> fill(count.begin(), count.end() - 1);
    for (size_t e = 0; e < edges.size(); e++)
        eachCell(edges[e], [&](size_t k) { inCell[fill[k]++] = static_cast<uint32_t>(e); });
    for (size_t k = 0; k + 1 < count.size(); k++)
        for (uint32_t i = count[k]; i < count[k + 1]; i++)
            for (uint32_t j = i + 1; j < count[k + 1]; j++) {
                const Edge &e = edges[inCell[i]], &f = edges[inCell[j]];
                if (e.ring != f.ring && sets.Find(e.ring) != sets.Find(f.ring) &&
                    SegmentContact(e.a[0], e.a[1], e.a[2], e.a[3], f.a[0], f.a[1], f.a[2], f.a[3]))
                    sets.Join(e.ring, f.ring);
            }
}

// The area the outer ring bounds, for telling whether a point lies inside
// it: one that is not simple by its loops as the engine makes them, which
// the even-odd rule reads as the non-zero rule reads the ring. False when
// the engine fails.
bool OuterRingArea(const std::vector<double> &ring, bool simple, CRingArea &shell)
{
    if (simple) {
        shell.AddRing(ring.data(), ring.size() / 2);
    } else {
        double largest = 0.0;
        for (double v : ring)
            largest = std::max(largest, std::fabs(v));
        CEnginePolygons loops;
        if (!OverlayPolygons({{ring.data(), ring.size() / 2}}, {}, PolygonOp::Union, PolygonFill::NonZero,
                             CPolygonGrid(-1, largest), loops))
            return false;
        for (size_t k = 0; k < loops.Parts(); k++)
            shell.AddRing(&loops.xy[2 * static_cast<size_t>(loops.starts[k])], loops.End(k) - loops.starts[k]);
    }
    shell.Finish();
    return true;
}

// The holes (rings[1] on) sorted by what they meet, as RegionLessHoles
// takes them: rings whose edges meet (touching at a point included) or that
// lie one inside another go together, with the outer ring (rings[0]) where
// they meet it, a hole outside the outer ring and meeting nothing is left
// out (-2). A hole that is not simple goes with the outer ring; an outer
// ring that is not simple is never valid as it stands. A hole is tested
// against another only where its box lies within the other's. None but -1
// (a hole apart) and an outer ring that is simple: valid as it stands.
std::vector<int> HoleGroups(const std::vector<std::vector<double>> &rings, bool &valid)
{
    RingSets sets(rings.size());
    std::vector<int> group(rings.size() - 1, 0);
    valid = false;
    // A hole that is not simple goes with the outer ring, and so does any
    // hole whose box lies within its box (its inside by the non-zero rule
    // is no even-odd test).
    std::vector<char> simple(rings.size(), 1);
    for (size_t r = 0; r < rings.size(); r++) {
        simple[r] = IsSimpleRing(rings[r].data(), rings[r].size() / 2);
        if (!simple[r] && r > 0)
            sets.Join(r, 0);
    }
    JoinRingsThatMeet(rings, sets);
    // Rings apart lie inside another where their first vertex does.
    struct Box {
        double x0, y0, x1, y1;
        size_t ring;
    };
    CRingArea shell;
    if (!OuterRingArea(rings[0], simple[0], shell))
        return group;
    const auto boxOf = [&rings](size_t r) {
        Box box{rings[r][0], rings[r][1], rings[r][0], rings[r][1], r};
        for (size_t i = 2; i + 1 < rings[r].size(); i += 2) {
            box.x0 = std::min(box.x0, rings[r][i]);
            box.x1 = std::max(box.x1, rings[r][i]);
            box.y0 = std::min(box.y0, rings[r][i + 1]);
            box.y1 = std::max(box.y1, rings[r][i + 1]);
        }
        return box;
    };
    const auto within = [](const Box &inner, const Box &outer) {
        return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
    };
    // A hole apart from the outer ring lies round it or inside it (then
    // the holes it meets do too), or outside it, then left out with them.
    const Box outerBox = boxOf(0);
    std::vector<Box> boxes;
    std::vector<char> outside(rings.size(), 0);
    for (size_t r = 1; r < rings.size(); r++) {
        boxes.push_back(boxOf(r));
        if (sets.Find(r) == sets.Find(0))
            continue;
        if (within(outerBox, boxes.back())) {
            CRingArea hole;
            hole.AddRing(rings[r].data(), rings[r].size() / 2);
            if (hole.Inside(rings[0][0], rings[0][1])) {
                sets.Join(r, 0);
                continue;
            }
        }
        outside[r] = !shell.Inside(rings[r][0], rings[r][1]);
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box &p, const Box &q) { return p.x0 < q.x0; });
    // Two holes that meet are together already; the test is sound only
    // for two rings apart.
    const auto holeIn = [&](const Box &inner, const Box &outer) {
        if (sets.Find(inner.ring) == sets.Find(outer.ring) || outside[inner.ring] || outside[outer.ring])
            return false;
        if (!simple[outer.ring])
            return true;
        CRingArea hole;
        hole.AddRing(rings[outer.ring].data(), rings[outer.ring].size() / 2);
        return hole.Inside(rings[inner.ring][0], rings[inner.ring][1]);
    };
    for (size_t g = 0; g < boxes.size(); g++)
        for (size_t h = g + 1; h < boxes.size() && boxes[h].x0 <= boxes[g].x1; h++)
            if ((within(boxes[h], boxes[g]) && holeIn(boxes[h], boxes[g])) ||
                (within(boxes[g], boxes[h]) && holeIn(boxes[g], boxes[h])))
                sets.Join(boxes[g].ring, boxes[h].ring);
    // Group numbers in the order the holes come.
    std::vector<int> number(rings.size(), -1);
    number[sets.Find(0)] = 0;
    int next = 1;
    valid = true;
    for (size_t r = 1; r < rings.size(); r++) {
        const size_t at = sets.Find(r);
        if (outside[r])
            group[r - 1] = -2;
        else if (!sets.marked[r])
            group[r - 1] = -1;
        else
            group[r - 1] = number[at] >= 0 ? number[at] : (number[at] = next++);
        valid = valid && group[r - 1] == -1;
    }
    valid = valid && simple[0];
    return group;
}

// Whether an edge of the rings meets an edge of the ring (only the ring's
// edges within the rings' box are looked at).
bool MeetsRing(const std::vector<std::vector<double>> &rings, const std::vector<double> &ring)
{
    double x0 = rings[0][0], y0 = rings[0][1], x1 = x0, y1 = y0;
    for (const std::vector<double> &r : rings)
        for (size_t i = 0; i + 1 < r.size(); i += 2) {
            x0 = std::min(x0, r[i]);
            x1 = std::max(x1, r[i]);
            y0 = std::min(y0, r[i + 1]);
            y1 = std::max(y1, r[i + 1]);
        }
    for (size_t k = 0; k + 3 < ring.size(); k += 2) {
        const double *e = &ring[k];
        if (std::max(e[0], e[2]) < x0 || std::min(e[0], e[2]) > x1 || std::max(e[1], e[3]) < y0 ||
            std::min(e[1], e[3]) > y1)
            continue;
        for (const std::vector<double> &r : rings)
            for (size_t i = 0; i + 3 < r.size(); i += 2)
                if (SegmentContact(e[0], e[1], e[2], e[3], r[i], r[i + 1], r[i + 2], r[i + 3]))
                    return true;
    }
    return false;
}

} // namespace

CRegionRings ValidRegionRings(const std::vector<std::vector<double>> &rings, const CRegionRingOptions &options,
                              const std::vector<double> *around)
{
    CRegionRings out;
    std::vector<std::vector<double>> clean;
    double largest = 0.0;
    for (size_t r = 0; r < rings.size(); r++) {
        std::vector<double> ring = CleanRing(rings[r]);
        if (ring.empty() && r == 0)
            return out; // a speck: no polygon
        for (double v : ring)
            largest = std::max(largest, std::fabs(v));
        if (!ring.empty())
            clean.push_back(std::move(ring));
    }
    if (clean.empty())
        return out;
    const int threads = clean.size() < 64 ? 1 : options.threads; // few rings: not worth waking threads for
    if (options.stop && *options.stop) {
        out.stopped = true;
        return out;
    }
    const auto asTheyCame = [&] {
        for (size_t r = 0; r < clean.size(); r++)
            AddRing(out, clean[r].data(), clean[r].size() / 2, r == 0, options.orient ? -1 : 0);
        return out;
    };
    // An island whose rings meet the hole round it is cut to the hole.
    std::vector<double> hole = around ? CleanRing(*around) : std::vector<double>();
    const bool cut = !hole.empty() && MeetsRing(clean, hole);
    for (double v : hole)
        largest = cut ? std::max(largest, std::fabs(v)) : largest;

    // A single simple ring is its own polygon.
    if (!cut && clean.size() == 1 && IsSimpleRing(clean[0].data(), clean[0].size() / 2))
        return asTheyCame();

    bool valid = false;
    const std::vector<int> groups = HoleGroups(clean, valid);
    if (valid && !cut)
        return asTheyCame();

    // The outer ring less the holes by the engine, each group of holes that
    // meet on its own; the holes apart from every ring go into the outer
    // loop they lie in.
    const CPolygonGrid grid(options.decimals, largest);
    std::vector<CEngineRing> holes;
    std::vector<int> group;
    for (size_t r = 1; r < clean.size(); r++)
        if (groups[r - 1] != -2) {
            holes.push_back({clean[r].data(), clean[r].size() / 2});
            group.push_back(groups[r - 1]);
        }
    CEnginePolygons made;
    // When the engine fails, the rings as they came: a polygon a strict
    // reader may question is better than one lost.
    if (!RegionLessHoles({clean[0].data(), clean[0].size() / 2}, holes, group, grid, threads, made) ||
        (cut && !CutToRing(made, {hole.data(), hole.size() / 2}, grid)))
        return asTheyCame();
    Put(made, options.orient, out);
    return out;
}
