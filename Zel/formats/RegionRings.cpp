// Region rings made valid by an overlay on their own vertices
// (geometry/RingOverlay.h), exact, so that the polygons are valid in the
// very numbers the file holds: each ring's inside (a ring touching itself
// split into its loops), then the outer ring's inside less the holes',
// touching, sharing stretches of edge, cutting pieces off. Where edges
// cross at a point that is a vertex of neither, the point is put in as a
// vertex of both, on the file's grid, and the overlay made again; only
// where that keeps crossing (a point put on the grid lying across a third
// edge) does GEOS make the new vertices: the rings that cross are repaired
// or united by it, on the file's grid, and the overlay made again.
#include "formats/RegionRings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <numeric>

#include "geometry/GeosLibrary.h"
#include "geometry/RingOverlay.h"
#include "geometry/RingPredicates.h"
#include "platform/NumberText.h"
#include "platform/Workers.h"

namespace {

// Rounds of putting in the points where edges cross before the engine
// repairs what still crosses.
constexpr int kNodingRounds = 3;
// Rounds of repairs by the engine before the whole region is given to it
// at once.
constexpr int kRepairRounds = 4;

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
// COverlayPolygons); with turn, an outer ring turned that way (RingTurn's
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

// The grid of the file's numbers: a value as the text of so many decimals
// gives it back (FixedParts), or the double itself without a grid.
class Grid {
public:
    explicit Grid(int decimals) : m_decimals(std::min(decimals, 15))
    {
        m_scale = m_decimals >= 0 ? std::pow(10.0, m_decimals) : 0.0;
    }
    bool On() const { return m_decimals >= 0; }
    double Size() const { return On() ? 1.0 / m_scale : 0.0; }
    double operator()(double v) const
    {
        bool negative = false;
        uint64_t scaled = 0;
        if (!On() || !FixedParts(v, m_decimals, &negative, &scaled))
            return v;
        const double back = static_cast<double>(scaled) / m_scale;
        return negative ? -back : back;
    }

private:
    int m_decimals;
    double m_scale = 0.0;
};

// A part of the region as loops: the outer ring's inside or a hole's, valid
// (each outer loop, counter-clockwise, followed by its holes, clockwise).
struct Area {
    COverlayPolygons loops;
    bool shell = false;
};

size_t LoopEnd(const COverlayPolygons &p, size_t k)
{
    return k + 1 < p.starts.size() ? static_cast<size_t>(p.starts[k + 1]) : p.xy.size() / 2;
}

// The polygons of an engine's geometry as an area's loops, each vertex put
// as the file gives it back; loops that collapse there are left out, a
// polygon's holes with its outer loop.
Area AreaOfEngine(GEOSContextHandle_t h, const GEOSGeometry *g, const Grid &grid, bool shell)
{
    Area area;
    area.shell = shell;
    const GeosLibrary &geos = Geos();
    std::vector<GeosGeom> polygons;
    GeosCollectPolygons(h, g, polygons);
    for (const GeosGeom &polygon : polygons) {
        for (int k = -1; k < geos.GEOSGetNumInteriorRings_r(h, polygon.get()); k++) {
            std::vector<double> xy = GeosRingXy(
                h, k < 0 ? geos.GEOSGetExteriorRing_r(h, polygon.get()) : geos.GEOSGetInteriorRingN_r(h, polygon.get(), k));
            for (double &v : xy)
                v = grid(v);
            xy = CleanRing(xy);
            if (xy.empty() && k < 0)
                break;
            if (!xy.empty())
                AddRing(area.loops, xy.data(), xy.size() / 2, k < 0, 1);
        }
    }
    return area;
}

// The area as a multipolygon of the engine's; null when it fails.
GeosGeom EngineOf(GEOSContextHandle_t h, const Area &area)
{
    const COverlayPolygons &p = area.loops;
    std::vector<GeosGeom> polygons;
    for (size_t k = 0; k < p.starts.size(); k++) {
        if (!p.outer[k])
            continue;
        std::vector<GeosGeom> rings;
        for (size_t r = k; r < p.starts.size() && (r == k || !p.outer[r]); r++)
            rings.push_back(GeosRingPolygon(
                h, std::vector<double>(p.xy.begin() + 2 * p.starts[r], p.xy.begin() + 2 * LoopEnd(p, r))));
        std::vector<const GEOSGeometry *> holes;
        for (size_t r = 1; r < rings.size(); r++)
            holes.push_back(rings[r] ? Geos().GEOSGetExteriorRing_r(h, rings[r].get()) : nullptr);
        if (!rings[0] || std::find(holes.begin(), holes.end(), nullptr) != holes.end())
            return nullptr;
        polygons.push_back(GeosPolygonOfRings(h, Geos().GEOSGetExteriorRing_r(h, rings[0].get()), holes));
        if (!polygons.back())
            return nullptr;
    }
    return GeosCollection(h, GEOS_MULTIPOLYGON, GeosViews(polygons));
}

// The inside of one ring: itself when simple; else its loops where it
// touches itself (the overlay), or, where it crosses itself, the engine's
// repair keeping its structure (lobes kept, loops turning back left out).
// False when the engine fails or the stop came.
bool RingInside(const std::vector<double> &xy, bool shell, const Grid &grid, double fine,
                const std::atomic<bool> *stop, Area &area, bool &changed)
{
    area = Area();
    area.shell = shell;
    const size_t n = xy.size() / 2;
    changed = !IsSimpleRing(xy.data(), n);
    if (!changed) {
        AddRing(area.loops, xy.data(), n, true, 1);
        return true;
    }
    COverlayResult inside = OverlayRingArea(xy.data(), n, stop);
    std::vector<double> noded;
    for (int round = 0; round < kNodingRounds && !inside.stopped && !inside.crossingEdges.empty(); round++) {
        const COverlayRing ring{noded.empty() ? xy.data() : noded.data(), noded.empty() ? n : noded.size() / 2};
        noded = std::move(NodeAtCrossings({ring}, inside.crossingEdges, grid)[0]); // the old one read first
        inside = OverlayRingArea(noded.data(), noded.size() / 2, stop);
    }
    if (inside.stopped)
        return false;
    if (inside.crossings.empty()) {
        area.loops = std::move(inside.polygons);
        return true;
    }
    const GEOSContextHandle_t h = GeosContext();
    const GeosGeom polygon = h ? GeosRingPolygon(h, xy) : nullptr;
    const GeosGeom repaired =
        polygon ? GeosOnGrid(h, GeosMakeValid(h, polygon.get(), fine), grid.Size()) : nullptr;
    if (!repaired)
        return false;
    area = AreaOfEngine(h, repaired.get(), grid, shell);
    return true;
}

// The areas made one by the engine on the grid: the outer ring's inside
// (when among them) less the union of the holes', the holes united, or an
// area crossing itself repaired. In doubles without a grid, on the fine grid
// where they do not hold. Null when the engine fails.
GeosGeom ByEngine(GEOSContextHandle_t h, const std::vector<const Area *> &areas, const Grid &grid, double fine)
{
    GeosGeom shell;
    std::vector<GeosGeom> holes;
    for (const Area *area : areas)
        if (!((area->shell ? shell : holes.emplace_back()) = EngineOf(h, *area)))
            return nullptr;
    const double size = grid.Size();
    if (areas.size() == 1)
        return GeosOnGrid(h, GeosMakeValid(h, (shell ? shell : holes[0]).get(), fine), size);
    const GeosGeom all = GeosCollection(h, GEOS_MULTIPOLYGON, GeosViews(holes));
    GeosGeom result;
    for (const double step : {size, size > 0.0 ? 0.0 : fine}) {
        if (result && (size > 0.0 || Geos().GEOSisValid_r(h, result.get()) == 1))
            break;
        GeosGeom united(!all ? nullptr
                        : step > 0.0 ? Geos().GEOSUnaryUnionPrec_r(h, all.get(), step)
                                     : Geos().GEOSUnaryUnion_r(h, all.get()));
        result = shell && united ? GeosDifference(h, shell.get(), united.get(), step) : std::move(united);
        if (step != size)
            result = GeosOnGrid(h, std::move(result), size);
    }
    return result;
}

size_t Root(std::vector<size_t> &group, size_t i)
{
    while (group[i] != i)
        i = group[i] = group[group[i]];
    return i;
}

// The areas that cross one another, each group made one by the engine
// (ByEngine). False when the engine fails.
bool Mend(std::vector<Area> &areas, const std::vector<std::pair<size_t, size_t>> &crossings, const Grid &grid,
          double fine, int threads)
{
    std::vector<size_t> group(areas.size());
    std::iota(group.begin(), group.end(), size_t{0});
    std::vector<char> crossing(areas.size(), 0);
    for (const auto &[a, b] : crossings) {
        group[Root(group, a)] = Root(group, b);
        crossing[a] = crossing[b] = 1;
    }
    std::vector<std::vector<const Area *>> groups;
    std::vector<size_t> slot(areas.size(), areas.size());
    for (size_t i = 0; i < areas.size(); i++) {
        if (!crossing[i])
            continue;
        size_t &at = slot[Root(group, i)];
        if (at == areas.size()) {
            at = groups.size();
            groups.emplace_back();
        }
        groups[at].push_back(&areas[i]);
    }
    std::vector<Area> made(groups.size());
    std::atomic<bool> failed{false};
    ForEachPiece(static_cast<int64_t>(groups.size()), groups.size() < 4 ? 1 : threads, [&](int64_t g) {
        const GEOSContextHandle_t h = GeosContext();
        const GeosGeom result = h ? ByEngine(h, groups[g], grid, fine) : nullptr;
        const bool shell = std::any_of(groups[g].begin(), groups[g].end(), [](const Area *a) { return a->shell; });
        if (result)
            made[g] = AreaOfEngine(h, result.get(), grid, shell);
        else
            failed = true;
    });
    if (failed)
        return false;
    std::vector<Area> kept;
    for (size_t i = 0; i < areas.size(); i++)
        if (!crossing[i])
            kept.push_back(std::move(areas[i]));
    for (Area &area : made)
        kept.push_back(std::move(area));
    areas = std::move(kept);
    return true;
}

// The loops of the areas as the overlay's rings, the outer ring's inside
// counting a, the holes' b; the area of each in areaOf.
std::vector<COverlayRing> RingsOf(const std::vector<Area> &areas, std::vector<size_t> &areaOf)
{
    std::vector<COverlayRing> rings;
    areaOf.clear();
    for (size_t i = 0; i < areas.size(); i++) {
        const COverlayPolygons &p = areas[i].loops;
        for (size_t k = 0; k < p.starts.size(); k++) {
            const size_t start = static_cast<size_t>(p.starts[k]);
            rings.push_back({&p.xy[2 * start], LoopEnd(p, k) - start, areas[i].shell ? 1 : 0, areas[i].shell ? 0 : 1});
            areaOf.push_back(i);
        }
    }
    return rings;
}

// The areas with the points where their loops cross (as the overlay of
// RingsOf found them) put in as vertices, on the grid; again gets the
// loops' marks for the next overlay.
void NodeAreas(std::vector<Area> &areas, const std::vector<COverlayCrossing> &edges, const Grid &grid,
               std::vector<std::vector<char>> &again, int threads)
{
    std::vector<size_t> areaOf;
    const std::vector<COverlayRing> rings = RingsOf(areas, areaOf);
    const std::vector<std::vector<double>> noded = NodeAtCrossings(rings, edges, grid, &again, threads);
    // Each area's loops from its rings, which follow one another, the
    // areas on several threads.
    std::vector<size_t> first(areas.size() + 1, rings.size());
    for (size_t r = rings.size(); r-- > 0;)
        first[areaOf[r]] = r;
    for (size_t i = areas.size(); i-- > 0;)
        first[i] = std::min(first[i], first[i + 1]);
    ForEachPiece(static_cast<int64_t>(areas.size()), threads, [&](int64_t i) {
        COverlayPolygons p;
        for (size_t r = first[i]; r < first[i + 1]; r++) {
            p.starts.push_back(static_cast<int32_t>(p.xy.size() / 2));
            p.outer.push_back(areas[i].loops.outer[r - first[i]]);
            p.xy.insert(p.xy.end(), noded[r].begin(), noded[r].end());
        }
        areas[i].loops = std::move(p);
    });
}

// The region of the areas as the overlay gives it; crossings between areas
// (by their numbers) when there are any. again: the loops' marks from
// NodeAreas, or none.
COverlayResult RegionOf(const std::vector<Area> &areas, const std::atomic<bool> *stop, int threads,
                        std::vector<std::pair<size_t, size_t>> &crossings,
                        const std::vector<std::vector<char>> &again = {})
{
    std::vector<size_t> areaOf;
    std::vector<COverlayRing> rings = RingsOf(areas, areaOf);
    for (size_t r = 0; r < rings.size() && again.size() == rings.size(); r++)
        rings[r].again = again[r].data();
    COverlayResult result = OverlayRings(rings, OverlayRule::AWithoutB, stop, threads);
    crossings.clear();
    for (const auto &[a, b] : result.crossings)
        crossings.emplace_back(areaOf[a], areaOf[b]);
    return result;
}

// The polygons as the writers take them, leaving out slivers (IsSliverRing),
// an outer loop's holes with it.
void Put(const COverlayPolygons &p, bool orient, CRegionRings &out)
{
    bool partLeftOut = false;
    for (size_t k = 0; k < p.starts.size(); k++) {
        const double *xy = &p.xy[2 * static_cast<size_t>(p.starts[k])];
        const size_t n = LoopEnd(p, k) - static_cast<size_t>(p.starts[k]);
        const bool sliver = IsSliverRing(xy, n);
        if (p.outer[k])
            partLeftOut = sliver;
        if (!partLeftOut && !sliver)
            AddRing(out, xy, n, p.outer[k] != 0, orient ? -1 : 0);
    }
}

} // namespace

CRegionRings ValidRegionRings(const std::vector<std::vector<double>> &rings, const CRegionRingOptions &options)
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
    const Grid grid(options.decimals);
    const double fine = std::ldexp(1.0, std::ilogb(std::max(largest, 1.0)) - 40);
    const int threads = clean.size() < 64 ? 1 : options.threads; // few rings: not worth waking threads for
    const std::atomic<bool> *stop = options.stop;
    const auto stopped = [&] {
        out = CRegionRings();
        out.stopped = true;
        return out;
    };

    // A single simple ring is its own polygon.
    if (clean.size() == 1 && IsSimpleRing(clean[0].data(), clean[0].size() / 2)) {
        AddRing(out, clean[0].data(), clean[0].size() / 2, true, options.orient ? -1 : 0);
        return out;
    }

    // Each ring's inside on its own.
    std::vector<Area> areas(clean.size());
    std::vector<char> changed(clean.size(), 0), failed(clean.size(), 0);
    ForEachPiece(static_cast<int64_t>(clean.size()), threads, [&](int64_t r) {
        bool mended = false;
        failed[r] = !RingInside(clean[r], r == 0, grid, fine, stop, areas[r], mended);
        changed[r] = mended;
    });
    if (stop && *stop)
        return stopped();
    const bool engineFailed = std::find(failed.begin(), failed.end(), 1) != failed.end();
    const bool unchanged = std::find(changed.begin(), changed.end(), 1) == changed.end();

    // The region, the areas that cross noded, then mended by the engine,
    // round by round; after noding, the overlay looks for crossings only
    // about the points put in.
    std::vector<std::pair<size_t, size_t>> crossings;
    std::vector<std::vector<char>> again;
    COverlayResult region;
    bool valid = false, mended = false;
    for (int round = 0; !engineFailed && round <= kNodingRounds + kRepairRounds; round++) {
        region = RegionOf(areas, stop, threads, crossings, again);
        if (region.stopped)
            return stopped();
        if (crossings.empty()) {
            valid = true;
            break;
        }
        again.clear();
        if (round < kNodingRounds)
            NodeAreas(areas, region.crossingEdges, grid, again, threads);
        else if (round == kNodingRounds + kRepairRounds || !Mend(areas, crossings, grid, fine, threads))
            break;
        mended = true;
    }
    if (stop && *stop)
        return stopped();
    const auto asTheyCame = [&] {
        for (size_t r = 0; r < clean.size(); r++)
            AddRing(out, clean[r].data(), clean[r].size() / 2, r == 0, options.orient ? -1 : 0);
        return out;
    };
    // No ring mended or met another, and every one kept: valid as it stands.
    if (valid && unchanged && !mended && region.apart && region.polygons.starts.size() == clean.size())
        return asTheyCame();
    if (valid) {
        Put(region.polygons, options.orient, out);
        return out;
    }
    // The whole region by the engine at once, made exact by the overlay
    // where it can be.
    const GEOSContextHandle_t h = GeosContext();
    std::vector<const Area *> all;
    for (const Area &area : areas)
        all.push_back(&area);
    const GeosGeom whole = h && !engineFailed ? ByEngine(h, all, grid, fine) : nullptr;
    if (whole) {
        std::vector<Area> once{AreaOfEngine(h, whole.get(), grid, true)};
        region = RegionOf(once, stop, threads, crossings);
        if (region.stopped)
            return stopped();
        Put(crossings.empty() ? region.polygons : once[0].loops, options.orient, out);
        return out;
    }
    // Without the engine, or when it failed: the rings as they came; a
    // polygon a strict reader may question is better than one lost.
    return asTheyCame();
}
