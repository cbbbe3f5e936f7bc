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
    double twiceArea = 0.0; // negative when the ring runs clockwise
    for (size_t i = 0; i + 1 < n; i++)
        twiceArea += xy[2 * i] * xy[2 * i + 3] - xy[2 * i + 2] * xy[2 * i + 1];
    if ((twiceArea < 0.0) != outer)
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

// Appends the engine's rings (outer[r] telling their roles), each copied
// and turned on a thread. False when the engine fails.
bool AddEngineRings(CRegionRings &out, const std::vector<const GEOSGeometry *> &rings, const std::vector<char> &outer,
                    bool orient, int threads, GEOSContextHandle_t h)
{
    constexpr size_t kLeftOut = SIZE_MAX; // fewer than four vertices
    std::vector<size_t> at(rings.size(), kLeftOut);
    size_t total = out.xy.size();
    for (size_t r = 0; r < rings.size(); r++) {
        const size_t n = GeosRingSize(h, rings[r]);
        if (n < 4)
            continue;
        out.starts.push_back(static_cast<int32_t>(total / 2));
        out.outer.push_back(outer[r]);
        at[r] = total;
        total += 2 * n;
    }
    out.xy.resize(total);
    std::atomic<bool> failed{false};
    ForEachPiece(static_cast<int64_t>(rings.size()), threads, [&](int64_t r) {
        if (at[r] == kLeftOut)
            return;
        const GEOSContextHandle_t own = GeosContext();
        const size_t n = own ? GeosRingSize(own, rings[r]) : 0;
        if (n < 4 || !GeosRingCopy(own, rings[r], &out.xy[at[r]]))
            failed = true;
        else if (orient)
            Orient(&out.xy[at[r]], n, outer[r]);
    });
    return !failed;
}

// The inside of one ring, valid: as it stands, or repaired keeping its
// structure (a loop turning back inside a hole is left out), its vertices
// then on the grid (none: in doubles, valid also by the engine's check).
GeosGeom RingArea(GEOSContextHandle_t h, const std::vector<double> &xy, double grid, double fine, char &repaired)
{
    GeosGeom polygon = GeosRingPolygon(h, xy);
    repaired = polygon && !IsSimpleRing(xy.data(), xy.size() / 2) && Geos().GEOSisValid_r(h, polygon.get()) != 1;
    if (!repaired)
        return polygon;
    return GeosOnGrid(h, GeosMakeValid(h, polygon.get(), grid > 0.0 ? 0.0 : fine), grid);
}

// The insides of the holes (rings[1] on), each repaired alone, united
// where they meet other than at points, again while a union (its new
// vertices on the grid) meets another; the rings and groups each on a
// thread. plain stays true while nothing was repaired or united. False when
// the engine fails.
bool UnitedHoles(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings, double grid, double fine,
                 int threads, std::vector<GeosGeom> &areas, bool &plain)
{
    const GeosLibrary &geos = Geos();
    std::vector<char> repaired(rings.size() - 1, 0);
    // The edges of each ring kept as it stands, for the meeting tests.
    std::vector<CRingArea> outlines(rings.size() - 1);
    areas = GeosEach(rings.size() - 1, threads, [&](GEOSContextHandle_t own, size_t r) {
        GeosGeom area = RingArea(own, rings[r + 1], grid, fine, repaired[r]);
        if (area && !repaired[r]) {
            outlines[r].AddRing(rings[r + 1].data(), rings[r + 1].size() / 2);
            outlines[r].Finish();
        }
        return area;
    });
    plain = std::find(repaired.begin(), repaired.end(), 1) == repaired.end();
    if (std::find(areas.begin(), areas.end(), nullptr) != areas.end())
        return false;
    size_t kept = 0;
    for (size_t r = 0; r < areas.size(); r++)
        if (geos.GEOSisEmpty_r(h, areas[r].get()) != 1) {
            areas[kept] = std::move(areas[r]);
            outlines[kept++] = std::move(outlines[r]);
        }
    areas.resize(kept);
    outlines.resize(kept);
    std::vector<char> fresh(areas.size(), 1), overlapping;
    for (size_t before = 0; before != areas.size();) {
        before = areas.size();
        const std::vector<std::vector<size_t>> groups = GeosMeetingGroups(h, areas, fresh, outlines, overlapping, threads);
        if (groups.empty() && !areas.empty())
            return false;
        fresh.assign(groups.size(), 0);
        std::vector<GeosGeom> united = GeosEach(groups.size(), threads, [&](GEOSContextHandle_t own, size_t g) {
            if (groups[g].size() == 1)
                return std::move(areas[groups[g][0]]);
            std::vector<const GEOSGeometry *> these;
            for (size_t i : groups[g])
                these.push_back(areas[i].get());
            GeosGeom all = GeosCollection(own, GEOS_MULTIPOLYGON, these);
            // Polygons that meet at points only stay as they are.
            if (!all || (!overlapping[g] && geos.GEOSisValid_r(own, all.get()) == 1))
                return all;
            fresh[g] = 1;
            return GeosOnGrid(own, GeosGeom(geos.GEOSUnaryUnion_r(own, all.get())), grid);
        });
        if (std::find(united.begin(), united.end(), nullptr) != united.end())
            return false;
        std::vector<CRingArea> alone(groups.size());
        for (size_t g = 0; g < groups.size(); g++)
            if (groups[g].size() == 1)
                alone[g] = std::move(outlines[groups[g][0]]);
        outlines = std::move(alone);
        plain = plain && groups.size() == areas.size();
        areas = std::move(united);
    }
    return true;
}

// The region's parts: the inside of the outer ring (rings[0], repaired
// aside while the holes are) less the holes' insides (UnitedHoles); the
// groups touching or crossing the outer ring's edge are cut out of its
// inside, the others put into the parts. False when the polygon is valid as
// it stands or the engine fails.
bool Rebuilt(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings, double grid, double fine,
             int threads, std::vector<GeosGeom> &keep, std::vector<CRegionPart> &parts)
{
    GeosGeom shell;
    char shellRepaired = 0;
    std::vector<GeosGeom> areas;
    bool plain = true, united = false;
    bool outOfMemory = false; // aside, passed on here
    const auto repairOuter = [&] {
        try {
            shell = RingArea(GeosContext(), rings[0], grid, fine, shellRepaired);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    };
    const auto uniteHoles = [&] { united = UnitedHoles(h, rings, grid, fine, threads, areas, plain); };
    if (threads == 1) {
        repairOuter();
        uniteHoles();
    } else {
        RunAside(repairOuter, uniteHoles);
    }
    if (outOfMemory)
        throw std::bad_alloc();
    if (!shell || !united)
        return false;
    plain = plain && !shellRepaired;
    std::vector<GeosGeom> inside;
    std::vector<const GEOSGeometry *> across;
    // The engine tests only the areas near the outer ring's edges.
    const std::vector<const GEOSGeometry *> views = GeosViews(areas);
    std::vector<char> held = HeldClearOfEdges(h, shell.get(), views, grid);
    std::vector<size_t> near;
    std::vector<const GEOSGeometry *> tested;
    for (size_t i = 0; i < held.size(); i++)
        if (!held[i]) {
            near.push_back(i);
            tested.push_back(views[i]);
        }
    const std::vector<char> nearHeld = GeosHeldProperly(h, shell.get(), tested, threads);
    if (nearHeld.size() != near.size())
        return false;
    for (size_t k = 0; k < near.size(); k++)
        held[near[k]] = nearHeld[k];
    for (size_t i = 0; i < held.size(); i++)
        if (held[i])
            inside.push_back(std::move(areas[i]));
        else
            across.push_back(areas[i].get());
    if (held.size() != areas.size() || (plain && across.empty()))
        return false;
    GeosGeom cut;
    const bool placed = PlaceHoles(h, shell.get(), across, inside, grid, threads, keep, parts, cut);
    std::vector<const GEOSGeometry *> holes;
    for (GeosGeom &area : inside) {
        holes.push_back(area.get());
        keep.push_back(std::move(area)); // the parts' holes are rings of these
    }
    if (placed)
        return true;
    if (!across.empty() && !cut)
        return false;
    // Rounding moved an edge of the cut onto a hole: all of them at once.
    parts.clear();
    const GeosGeom rest =
        GeosDifference(h, cut ? cut.get() : shell.get(), GeosCollection(h, GEOS_MULTIPOLYGON, holes).get(), grid);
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
