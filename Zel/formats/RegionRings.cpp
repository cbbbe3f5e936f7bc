// Region rings made valid by GEOS without a check or an overlay of the
// whole polygon, in which GEOS 3.11 places holes one by one against the
// whole outer ring (seconds on a sheet's frame with thousands of holes):
// each ring is repaired alone, holes that meet are united group by group,
// the groups touching or crossing the outer ring are cut out of it, and the
// others go into the part that holds them properly, valid by construction.
#include "formats/RegionRings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <new>

#include "formats/GeosLibrary.h"
#include "formats/RegionHoleUnion.h"
#include "formats/RegionHoles.h"
#include "geometry/RingPredicates.h"
#include "platform/Workers.h"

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

// Turns the closed ring of n vertices at xy to its role's direction: outer
// rings clockwise with y up, as shapefiles have them, holes the other way.
void Orient(double *xy, size_t n, bool outer)
{
    if ((RingTurn(xy, n) < 0) != outer)
        for (size_t i = 0; i < n / 2; i++) {
            std::swap(xy[2 * i], xy[2 * (n - 1 - i)]);
            std::swap(xy[2 * i + 1], xy[2 * (n - 1 - i) + 1]);
        }
}

// Appends a closed ring; with orient, turned to its role's direction.
void AddRing(CRegionRings &out, const std::vector<double> &xy, bool outer, bool orient)
{
    const size_t n = xy.size() / 2;
    if (n < 4)
        return;
    out.starts.push_back(static_cast<int32_t>(out.xy.size() / 2));
    out.outer.push_back(outer ? 1 : 0);
    const size_t at = out.xy.size();
    out.xy.insert(out.xy.end(), xy.begin(), xy.end());
    if (orient)
        Orient(&out.xy[at], n, outer);
}

// The engine's rings (outer[r] telling their roles) in out, which holds
// none yet, each copied and turned on a thread; slivers (IsSliverRing) are left
// out, an outer ring's holes with it. False when the engine fails.
bool AddEngineRings(CRegionRings &out, const std::vector<const GEOSGeometry *> &rings, const std::vector<char> &outer,
                    bool orient, int threads, GEOSContextHandle_t h)
{
    std::vector<size_t> at(rings.size()), size(rings.size());
    size_t total = 0;
    for (size_t r = 0; r < rings.size(); r++) {
        size[r] = GeosRingSize(h, rings[r]);
        at[r] = total;
        total += size[r] < 4 ? 0 : 2 * size[r]; // fewer than four vertices: left out
    }
    out.xy.resize(total);
    std::atomic<bool> failed{false};
    std::vector<char> sliver(rings.size(), 0);
    ForEachPiece(static_cast<int64_t>(rings.size()), threads, [&](int64_t r) {
        const size_t n = size[r];
        if (n < 4)
            return;
        const GEOSContextHandle_t own = GeosContext();
        if (!own || GeosRingSize(own, rings[r]) != n || !GeosRingCopy(own, rings[r], &out.xy[at[r]])) {
            failed = true;
            return;
        }
        if (orient)
            Orient(&out.xy[at[r]], n, outer[r]);
        if (IsSliverRing(&out.xy[at[r]], n))
            sliver[r] = 1;
    });
    if (failed)
        return false;
    // The rings kept, moved up in order.
    size_t to = 0;
    bool partLeftOut = false;
    for (size_t r = 0; r < rings.size(); r++) {
        if (size[r] < 4)
            continue;
        if (outer[r])
            partLeftOut = sliver[r];
        if (partLeftOut || sliver[r])
            continue;
        out.starts.push_back(static_cast<int32_t>(to / 2));
        out.outer.push_back(outer[r]);
        if (to != at[r])
            std::copy_n(out.xy.begin() + static_cast<std::ptrdiff_t>(at[r]), 2 * size[r],
                        out.xy.begin() + static_cast<std::ptrdiff_t>(to));
        to += 2 * size[r];
    }
    out.xy.resize(to);
    return true;
}

// The region's parts: the inside of the outer ring (rings[0], repaired
// aside while the holes are) less the holes' insides (CHoleUnion); the
// groups touching or crossing the outer ring's edge are cut out of its
// inside, the others put into the parts. False when the polygon is valid as
// it stands or the engine fails.
bool Rebuilt(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings, double grid, double fine,
             int threads, std::vector<GeosGeom> &keep, std::vector<CRegionPart> &parts)
{
    GeosGeom shell;
    char shellRepaired = 0;
    CHoleUnion holeUnion(h, rings, grid, fine, threads);
    bool begun = false;
    bool outOfMemory = false; // aside, passed on here
    const auto repairOuter = [&] {
        try {
            shell = RingArea(GeosContext(), rings[0], grid, fine, shellRepaired);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    };
    // The groups with a hole near the outer ring's edges are united first,
    // and those of them not held by its inside cut out of it aside while
    // the other groups are united. They are picked by the outer ring as it
    // came, while it is repaired: the cut holds when no later round unites
    // anything and the groups the repaired ring does not hold are those.
    std::vector<const GEOSGeometry *> early;
    const auto beginHoles = [&] {
        begun = holeUnion.Begin();
        if (!begun || threads == 1 || holeUnion.Groups().empty())
            return;
        const GeosGeom outerAsItCame = GeosRingPolygon(h, rings[0]);
        if (!outerAsItCame)
            return;
        const CShellInside guess(h, outerAsItCame.get(), grid, holeUnion.Areas().size());
        const std::vector<char> clear = guess.ClearInside(h, GeosViews(holeUnion.Areas()));
        std::vector<char> picked(holeUnion.Groups().size(), 0);
        for (size_t g = 0; g < picked.size(); g++)
            for (size_t i : holeUnion.Groups()[g])
                picked[g] = picked[g] || !clear[i];
        if (!(begun = holeUnion.Unite(picked)))
            return;
        std::vector<const GEOSGeometry *> first;
        for (size_t g = 0; g < picked.size(); g++)
            if (picked[g])
                first.push_back(holeUnion.United(g));
        const std::vector<char> held = guess.Held(first, threads);
        for (size_t k = 0; k < first.size() && held.size() == first.size(); k++)
            if (!held[k])
                early.push_back(first[k]);
    };
    if (threads == 1) {
        repairOuter();
        beginHoles();
    } else {
        RunAside(repairOuter, beginHoles);
    }
    if (outOfMemory)
        throw std::bad_alloc();
    if (!shell || !begun)
        return false;
    GeosKeepBounds(h, shell.get()); // read by the cut aside
    GeosGeom cut;
    // The cut aside reads its own copy of them: a later round may unite and
    // free them.
    const GeosGeom earlyAreas = early.empty() ? nullptr : GeosCollection(h, GEOS_MULTIPOLYGON, early);
    if (!early.empty() && !earlyAreas)
        return false;
    std::vector<GeosGeom> areas;
    bool plain = true, united = false;
    std::vector<char> held;
    const auto cutEarly = [&] {
        try {
            cut = GeosDifference(GeosContext(), shell.get(), earlyAreas.get(), grid);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    };
    const auto uniteRest = [&] {
        united = holeUnion.Finish(areas, plain);
        if (united)
            held = CShellInside(h, shell.get(), grid, areas.size()).Held(GeosViews(areas), threads);
    };
    if (early.empty())
        uniteRest();
    else
        RunAside(cutEarly, uniteRest);
    if (outOfMemory)
        throw std::bad_alloc();
    if (!united || held.size() != areas.size())
        return false;
    plain = plain && !shellRepaired;
    std::vector<GeosGeom> within;
    std::vector<const GEOSGeometry *> across;
    for (size_t i = 0; i < held.size(); i++)
        if (held[i])
            within.push_back(std::move(areas[i]));
        else
            across.push_back(areas[i].get());
    if (plain && across.empty())
        return false;
    if (holeUnion.UnitedAgain() || across != early)
        cut.reset(); // made again of the groups as they ended
    const bool placed = PlaceHoles(h, shell.get(), across, within, grid, threads, keep, parts, cut);
    std::vector<const GEOSGeometry *> holes;
    for (GeosGeom &area : within) {
        holes.push_back(area.get());
        keep.push_back(std::move(area)); // the parts' holes are rings of these
    }
    if (placed)
        return true;
    if (!across.empty() && !cut)
        return false;
    // Rounding moved an edge of the cut onto a hole: all of them at once;
    // where the engine's snap rounding gives up on that, in doubles, then
    // put on the grid.
    parts.clear();
    const GEOSGeometry *from = cut ? cut.get() : shell.get();
    const GeosGeom all = GeosCollection(h, GEOS_MULTIPOLYGON, holes);
    GeosGeom rest = GeosDifference(h, from, all.get(), grid);
    if (!rest && grid > 0.0)
        rest = GeosOnGrid(h, GeosDifference(h, from, all.get(), 0.0), grid);
    return rest && PlaceHoles(h, rest.get(), {}, {}, grid, threads, keep, parts, cut);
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
    const GEOSContextHandle_t h = GeosContext();
    const double grid = options.decimals >= 0 ? std::pow(10.0, -std::min(options.decimals, 15)) : 0.0;
    const double fine = std::ldexp(1.0, std::ilogb(std::max(largest, 1.0)) - 40);
    std::vector<GeosGeom> keep;
    std::vector<CRegionPart> parts;
    const int threads = clean.size() < 64 ? 1 : options.threads; // few rings: not worth waking threads for
    if (h && Rebuilt(h, clean, grid, fine, threads, keep, parts)) {
        // Each outer ring followed by its own holes and those put into it.
        const GeosLibrary &geos = Geos();
        std::vector<const GEOSGeometry *> ringsOut;
        std::vector<char> outer;
        for (const CRegionPart &part : parts) {
            ringsOut.push_back(geos.GEOSGetExteriorRing_r(h, part.polygon.get()));
            for (int i = 0; i < geos.GEOSGetNumInteriorRings_r(h, part.polygon.get()); i++)
                ringsOut.push_back(geos.GEOSGetInteriorRingN_r(h, part.polygon.get(), i));
            outer.resize(ringsOut.size(), 0);
            outer[outer.size() - 1 - geos.GEOSGetNumInteriorRings_r(h, part.polygon.get())] = 1;
            ringsOut.insert(ringsOut.end(), part.holes.begin(), part.holes.end());
            outer.resize(ringsOut.size(), 0);
        }
        if (AddEngineRings(out, ringsOut, outer, options.orient, threads, h))
            return out;
        out = CRegionRings();
    }
    // Valid as it stands; or, without the engine or when it failed, the
    // rings as they came: a polygon a strict reader may question is better
    // than one lost.
    for (size_t r = 0; r < clean.size(); r++)
        AddRing(out, clean[r], r == 0, options.orient);
    return out;
}
