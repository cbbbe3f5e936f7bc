// Region rings made valid by GEOS without an overlay of the whole polygon:
// GEOS 3.11 checks and places holes one by one against the whole outer
// ring, which on a sheet's frame with thousands of holes costs seconds. So
// each ring is repaired alone, holes that meet are united group by group,
// only the groups that touch or cross the outer ring are cut out of it,
// and every other group goes into the part that holds it properly, which
// makes the polygon valid by construction.
#include "formats/RegionRings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "formats/GeosLibrary.h"

namespace {

// The signed area of a closed ring of n vertices in map coordinates (y up):
// negative when it runs clockwise.
double SignedArea(const double *xy, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i + 1 < n; i++)
        sum += xy[2 * i] * xy[2 * i + 3] - xy[2 * i + 2] * xy[2 * i + 1];
    return sum / 2.0;
}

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

// Appends a closed ring of n vertices; with orient, turned to its role's
// direction (outer rings clockwise with y up, as shapefiles have them).
void AddRing(CRegionRings &out, const double *xy, size_t n, bool outer, bool orient)
{
    out.starts.push_back(static_cast<int32_t>(out.xy.size() / 2));
    out.outer.push_back(outer ? 1 : 0);
    if (!orient || (SignedArea(xy, n) < 0.0) == outer) {
        out.xy.insert(out.xy.end(), xy, xy + 2 * n);
        return;
    }
    for (size_t i = n; i-- > 0;) {
        out.xy.push_back(xy[2 * i]);
        out.xy.push_back(xy[2 * i + 1]);
    }
}

// Appends a ring of the engine's.
void AddGeosRing(CRegionRings &out, GEOSContextHandle_t h, const GEOSGeometry *ring, bool outer, bool orient)
{
    const GeosLibrary &geos = Geos();
    const GEOSCoordSequence *seq = ring ? geos.GEOSGeom_getCoordSeq_r(h, ring) : nullptr;
    unsigned int size = 0;
    if (!seq || !geos.GEOSCoordSeq_getSize_r(h, seq, &size) || size < 4)
        return;
    std::vector<double> xy(2 * static_cast<size_t>(size));
    if (geos.GEOSCoordSeq_copyToBuffer_r(h, seq, xy.data(), 0, 0))
        AddRing(out, xy.data(), size, outer, orient);
}

// The polygon of one closed ring; null when the engine cannot make it.
GeosGeom RingPolygon(GEOSContextHandle_t h, const std::vector<double> &xy)
{
    const GeosLibrary &geos = Geos();
    // The ring takes the sequence over, the polygon the ring, also when it fails.
    GEOSCoordSequence *seq = geos.GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
    GEOSGeometry *ring = seq ? geos.GEOSGeom_createLinearRing_r(h, seq) : nullptr;
    return GeosGeom(ring ? geos.GEOSGeom_createPolygon_r(h, ring, nullptr, 0) : nullptr);
}

// The geometry with its vertices on the grid (none: left as it is), valid
// there: each vertex rounded where that keeps it valid, else noded again on
// the grid.
GeosGeom OnGrid(GEOSContextHandle_t h, GeosGeom g, double grid)
{
    const GeosLibrary &geos = Geos();
    if (!g || grid <= 0.0)
        return g;
    GeosGeom rounded(geos.GEOSGeom_setPrecision_r(h, g.get(), grid, GEOS_PREC_NO_TOPO));
    if (rounded && geos.GEOSisValid_r(h, rounded.get()) == 1)
        return rounded;
    return GeosGeom(geos.GEOSGeom_setPrecision_r(h, g.get(), grid, 0));
}

// The inside of one ring, valid: as it stands, or repaired keeping its
// structure (a ring crossing itself encloses all its lobes, a loop turning
// back inside it is left out, what collapses to lines or points goes), its
// vertices then on the grid (none: in doubles, noded again on the fine grid
// where the engine still finds the repair invalid).
GeosGeom RingArea(GEOSContextHandle_t h, const std::vector<double> &xy, double grid, double fine, bool &repaired)
{
    const GeosLibrary &geos = Geos();
    GeosGeom polygon = RingPolygon(h, xy);
    repaired = polygon && geos.GEOSisValid_r(h, polygon.get()) != 1;
    if (!repaired)
        return polygon;
    GEOSMakeValidParams *params = geos.GEOSMakeValidParams_create_r(h);
    if (!params)
        return nullptr;
    geos.GEOSMakeValidParams_setMethod_r(h, params, GEOS_MAKE_VALID_STRUCTURE);
    geos.GEOSMakeValidParams_setKeepCollapsed_r(h, params, 0);
    GeosGeom fixed(geos.GEOSMakeValidWithParams_r(h, polygon.get(), params));
    geos.GEOSMakeValidParams_destroy_r(h, params);
    if (!fixed || grid > 0.0 || geos.GEOSisValid_r(h, fixed.get()) == 1)
        return OnGrid(h, std::move(fixed), grid);
    return GeosGeom(geos.GEOSGeom_setPrecision_r(h, fixed.get(), fine, 0));
}

// Copies of the polygons of geom appended to parts.
void CollectPolygons(GEOSContextHandle_t h, const GEOSGeometry *geom, std::vector<GeosGeom> &parts)
{
    const GeosLibrary &geos = Geos();
    const int type = geos.GEOSGeomTypeId_r(h, geom);
    if (type == GEOS_POLYGON) {
        if (geos.GEOSisEmpty_r(h, geom) == 0)
            parts.emplace_back(geos.GEOSGeom_clone_r(h, geom));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int count = geos.GEOSGetNumGeometries_r(h, geom);
        for (int i = 0; i < count; i++)
            CollectPolygons(h, geos.GEOSGetGeometryN_r(h, geom, i), parts);
    }
}

// A collection of copies of the polygons of the geometries; null when the
// engine fails.
GeosGeom Collection(GEOSContextHandle_t h, int type, const std::vector<const GEOSGeometry *> &geoms)
{
    std::vector<GeosGeom> parts;
    for (const GEOSGeometry *g : geoms)
        CollectPolygons(h, g, parts);
    std::vector<GEOSGeometry *> raw;
    for (GeosGeom &part : parts)
        if (part)
            raw.push_back(part.release());
    // The collection takes the parts over, also when it fails.
    return GeosGeom(Geos().GEOSGeom_createCollection_r(h, type, raw.data(), static_cast<unsigned>(raw.size())));
}

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Holds(const Box &b) const { return b.x0 >= x0 && b.x1 <= x1 && b.y0 >= y0 && b.y1 <= y1; }
};

Box GeomBox(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    const GeosLibrary &geos = Geos();
    Box b;
    geos.GEOSGeom_getXMin_r(h, g, &b.x0);
    geos.GEOSGeom_getYMin_r(h, g, &b.y0);
    geos.GEOSGeom_getXMax_r(h, g, &b.x1);
    geos.GEOSGeom_getYMax_r(h, g, &b.y1);
    return b;
}

size_t GroupRoot(std::vector<size_t> &group, size_t i)
{
    while (group[i] != i)
        i = group[i] = group[group[i]];
    return i;
}

// The areas grouped by meeting (crossing, sharing an edge or touching at a
// point), each group's members in a list: the pairs whose boxes meet, one
// of them fresh, are found by a sweep over the boxes' left edges. Empty
// when the engine fails.
std::vector<std::vector<size_t>> MeetingGroups(GEOSContextHandle_t h, const std::vector<GeosGeom> &areas,
                                               const std::vector<char> &fresh)
{
    const GeosLibrary &geos = Geos();
    const size_t n = areas.size();
    std::vector<Box> boxes(n);
    std::vector<size_t> order(n), group(n);
    for (size_t i = 0; i < n; i++) {
        boxes[i] = GeomBox(h, areas[i].get());
        order[i] = group[i] = i;
    }
    std::sort(order.begin(), order.end(), [&boxes](size_t a, size_t b) { return boxes[a].x0 < boxes[b].x0; });
    for (size_t a = 0; a < n; a++) {
        GeosPrepared prepared;
        for (size_t b = a + 1; b < n && boxes[order[b]].x0 <= boxes[order[a]].x1; b++) {
            const Box &p = boxes[order[a]], &q = boxes[order[b]];
            if (q.y0 > p.y1 || p.y0 > q.y1 || !(fresh[order[a]] || fresh[order[b]]))
                continue;
            if (!prepared && !(prepared = GeosPrepared(geos.GEOSPrepare_r(h, areas[order[a]].get()))))
                return {};
            // An engine failure (2) counts as meeting: uniting them is safe.
            if (geos.GEOSPreparedIntersects_r(h, prepared.get(), areas[order[b]].get()) != 0)
                group[GroupRoot(group, order[a])] = GroupRoot(group, order[b]);
        }
    }
    std::vector<std::vector<size_t>> members(n);
    for (size_t i = 0; i < n; i++)
        members[GroupRoot(group, i)].push_back(i);
    members.erase(std::remove_if(members.begin(), members.end(), [](const auto &m) { return m.empty(); }),
                  members.end());
    return members;
}

// A part of the region: a polygon of the engine's and the holes put into it.
struct Part {
    GeosGeom polygon;
    std::vector<const GEOSGeometry *> holes;
};

// The rings that bound an area as a hole, and the islands it encloses
// (pieces of the shell): a polygon's own holes, and for polygons touching
// at points the pieces they cut off between them. Their outer rings, set
// as holes in a box around them, leave it in one piece when they enclose
// nothing; else the box less the area gives the rings (holes of the piece
// reaching out to the box) and the islands (the other pieces). False when
// the engine fails.
bool Outline(GEOSContextHandle_t h, const GEOSGeometry *area, double grid, std::vector<GeosGeom> &keep,
             std::vector<const GEOSGeometry *> &rings, std::vector<GeosGeom> &islands)
{
    const GeosLibrary &geos = Geos();
    std::vector<GeosGeom> pieces;
    CollectPolygons(h, area, pieces);
    if (pieces.size() > 1) {
        const Box b = GeomBox(h, area);
        const double m = 1.0 + (b.x1 - b.x0) + (b.y1 - b.y0);
        const GeosGeom box = RingPolygon(
            h, {b.x0 - m, b.y0 - m, b.x1 + m, b.y0 - m, b.x1 + m, b.y1 + m, b.x0 - m, b.y1 + m, b.x0 - m, b.y0 - m});
        if (!box)
            return false;
        std::vector<GEOSGeometry *> outers;
        for (const GeosGeom &piece : pieces)
            outers.push_back(geos.GEOSGeom_clone_r(h, geos.GEOSGetExteriorRing_r(h, piece.get())));
        const GeosGeom apart(geos.GEOSGeom_createPolygon_r(h, geos.GEOSGeom_clone_r(h, geos.GEOSGetExteriorRing_r(h, box.get())),
                                                           outers.data(), static_cast<unsigned>(outers.size())));
        if (!apart || geos.GEOSisValid_r(h, apart.get()) != 1) {
            keep.emplace_back(grid > 0.0 ? geos.GEOSDifferencePrec_r(h, box.get(), area, grid)
                                         : geos.GEOSDifference_r(h, box.get(), area));
            pieces.clear();
            if (keep.back())
                CollectPolygons(h, keep.back().get(), pieces);
            auto out = std::find_if(pieces.begin(), pieces.end(),
                                    [&](const GeosGeom &p) { return GeomBox(h, p.get()).x0 < b.x0; });
            if (out == pieces.end())
                return false;
            keep.push_back(std::move(*out));
            pieces.erase(out);
            for (int k = 0; k < geos.GEOSGetNumInteriorRings_r(h, keep.back().get()); k++)
                rings.push_back(geos.GEOSGetInteriorRingN_r(h, keep.back().get(), k));
            std::move(pieces.begin(), pieces.end(), std::back_inserter(islands));
            return true;
        }
    }
    for (GeosGeom &piece : pieces) {
        rings.push_back(geos.GEOSGetExteriorRing_r(h, piece.get()));
        for (int k = 0; k < geos.GEOSGetNumInteriorRings_r(h, piece.get()); k++) {
            GEOSGeometry *ring = geos.GEOSGeom_clone_r(h, geos.GEOSGetInteriorRingN_r(h, piece.get(), k));
            islands.emplace_back(ring ? geos.GEOSGeom_createPolygon_r(h, ring, nullptr, 0) : nullptr);
            if (!islands.back())
                return false;
        }
        keep.push_back(std::move(piece));
    }
    return true;
}

// The holes' areas (meeting none of the others) put into the shell's parts,
// their islands parts of their own. An area goes into the smallest part
// that holds it properly; false when one has no such part or the engine
// fails.
bool PlaceHoles(GEOSContextHandle_t h, const GEOSGeometry *shell, const std::vector<GeosGeom> &areas, double grid,
                std::vector<GeosGeom> &keep, std::vector<Part> &parts)
{
    const GeosLibrary &geos = Geos();
    std::vector<GeosGeom> polygons;
    CollectPolygons(h, shell, polygons);
    std::vector<std::vector<const GEOSGeometry *>> rings(areas.size());
    std::vector<Box> boxes(areas.size());
    for (size_t i = 0; i < areas.size(); i++) {
        boxes[i] = GeomBox(h, areas[i].get());
        if (!Outline(h, areas[i].get(), grid, keep, rings[i], polygons))
            return false;
    }
    // Islands lie inside the parts that hold them: the smallest part takes
    // the areas first, each looking only at those starting within its box.
    std::vector<size_t> order(polygons.size()), byLeft(areas.size()), where(areas.size(), polygons.size());
    std::vector<double> size(polygons.size(), 0.0);
    for (size_t k = 0; k < polygons.size(); k++) {
        order[k] = k;
        geos.GEOSArea_r(h, polygons[k].get(), &size[k]);
    }
    for (size_t i = 0; i < areas.size(); i++)
        byLeft[i] = i;
    std::sort(order.begin(), order.end(), [&size](size_t a, size_t b) { return size[a] < size[b]; });
    std::sort(byLeft.begin(), byLeft.end(), [&boxes](size_t a, size_t b) { return boxes[a].x0 < boxes[b].x0; });
    for (size_t k : order) {
        const Box box = GeomBox(h, polygons[k].get());
        GeosPrepared prepared;
        auto i = std::lower_bound(byLeft.begin(), byLeft.end(), box.x0,
                                  [&boxes](size_t a, double x) { return boxes[a].x0 < x; });
        for (; i != byLeft.end() && boxes[*i].x0 <= box.x1; ++i) {
            if (where[*i] != polygons.size() || !box.Holds(boxes[*i]))
                continue;
            if (!prepared && !(prepared = GeosPrepared(geos.GEOSPrepare_r(h, polygons[k].get()))))
                return false;
            if (geos.GEOSPreparedContainsProperly_r(h, prepared.get(), areas[*i].get()) == 1)
                where[*i] = k;
        }
    }
    parts.resize(polygons.size());
    for (size_t i = 0; i < areas.size(); i++) {
        if (where[i] == polygons.size())
            return false;
        parts[where[i]].holes.insert(parts[where[i]].holes.end(), rings[i].begin(), rings[i].end());
    }
    for (size_t k = 0; k < polygons.size(); k++)
        parts[k].polygon = std::move(polygons[k]);
    return true;
}

// The region's parts: the inside of the outer ring (rings[0]) less the
// holes' insides, each ring repaired alone. Holes that meet are united, and
// united again while a union, its new vertices on the grid, meets another;
// those touching or crossing the outer ring's edge are cut out of its
// inside, the others put into the parts. False when the polygon is valid
// as it stands (plain) or the engine fails.
bool Rebuilt(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings, double grid, double fine,
             std::vector<GeosGeom> &keep, std::vector<Part> &parts, bool &plain)
{
    const GeosLibrary &geos = Geos();
    bool repaired = false;
    GeosGeom shell = RingArea(h, rings[0], grid, fine, repaired);
    plain = !repaired;
    std::vector<GeosGeom> areas;
    for (size_t r = 1; r < rings.size() && shell; r++) {
        areas.push_back(RingArea(h, rings[r], grid, fine, repaired));
        if (!areas.back())
            return false;
        plain = plain && !repaired;
        if (geos.GEOSisEmpty_r(h, areas.back().get()) == 1)
            areas.pop_back();
    }
    std::vector<char> fresh(areas.size(), 1);
    for (size_t before = 0; shell && before != areas.size();) {
        before = areas.size();
        const std::vector<std::vector<size_t>> groups = MeetingGroups(h, areas, fresh);
        fresh.assign(groups.size(), 0);
        if (groups.empty() && !areas.empty())
            return false;
        std::vector<GeosGeom> united;
        for (const std::vector<size_t> &members : groups) {
            if (members.size() == 1) {
                united.push_back(std::move(areas[members[0]]));
                continue;
            }
            std::vector<const GEOSGeometry *> these;
            for (size_t i : members)
                these.push_back(areas[i].get());
            // Polygons that touch at points only stay as they are.
            GeosGeom all = Collection(h, GEOS_MULTIPOLYGON, these);
            plain = false;
            if (all && geos.GEOSisValid_r(h, all.get()) == 1) {
                united.push_back(std::move(all));
                continue;
            }
            united.push_back(OnGrid(h, GeosGeom(all ? geos.GEOSUnaryUnion_r(h, all.get()) : nullptr), grid));
            if (!united.back())
                return false;
            fresh[united.size() - 1] = 1;
        }
        areas = std::move(united);
    }
    if (!shell)
        return false;
    // Groups not held properly by the outer ring's inside are cut out of it.
    std::vector<GeosGeom> inside;
    std::vector<const GEOSGeometry *> across;
    const GeosPrepared prepared(geos.GEOSPrepare_r(h, shell.get()));
    if (!prepared)
        return false;
    for (GeosGeom &area : areas)
        if (geos.GEOSPreparedContainsProperly_r(h, prepared.get(), area.get()) == 1)
            inside.push_back(std::move(area));
        else
            across.push_back(area.get());
    if (plain && across.empty())
        return false;
    plain = false;
    if (!across.empty()) {
        const GeosGeom cut = Collection(h, GEOS_MULTIPOLYGON, across);
        shell.reset(!cut ? nullptr
                         : grid > 0.0 ? geos.GEOSDifferencePrec_r(h, shell.get(), cut.get(), grid)
                                      : geos.GEOSDifference_r(h, shell.get(), cut.get()));
        if (!shell)
            return false;
    }
    if (PlaceHoles(h, shell.get(), inside, grid, keep, parts)) {
        // The parts' holes are rings of these.
        std::move(inside.begin(), inside.end(), std::back_inserter(keep));
        return true;
    }
    // Rounding moved an edge of the cut onto a hole: all of them at once.
    std::vector<const GEOSGeometry *> holes;
    for (const GeosGeom &area : inside)
        holes.push_back(area.get());
    const GeosGeom cut = Collection(h, GEOS_MULTIPOLYGON, holes);
    keep.emplace_back(!cut ? nullptr
                           : grid > 0.0 ? geos.GEOSDifferencePrec_r(h, shell.get(), cut.get(), grid)
                                        : geos.GEOSDifference_r(h, shell.get(), cut.get()));
    parts.clear();
    if (keep.back()) {
        std::vector<GeosGeom> polygons;
        CollectPolygons(h, keep.back().get(), polygons);
        for (GeosGeom &polygon : polygons)
            parts.push_back(Part{std::move(polygon), {}});
    }
    return keep.back() != nullptr;
}

} // namespace

CRegionRings ValidRegionRings(const std::vector<std::vector<double>> &rings, const CRegionRingOptions &options)
{
    CRegionRings out;
    std::vector<std::vector<double>> clean;
    double largest = 0.0;
    for (size_t r = 0; r < rings.size(); r++) {
        std::vector<double> ring = CleanRing(rings[r]);
        if (ring.empty()) {
            if (r == 0)
                return out; // a speck: no polygon
            continue;
        }
        for (double v : ring)
            largest = std::max(largest, std::fabs(v));
        clean.push_back(std::move(ring));
    }
    if (clean.empty())
        return out;
    const GEOSContextHandle_t h = GeosContext();
    const double grid = options.decimals >= 0 ? std::pow(10.0, -std::min(options.decimals, 15)) : 0.0;
    const double fine = std::ldexp(1.0, std::ilogb(std::max(largest, 1.0)) - 40);
    bool plain = true;
    std::vector<GeosGeom> keep;
    std::vector<Part> parts;
    if (h && Rebuilt(h, clean, grid, fine, keep, parts, plain)) {
        const GeosLibrary &geos = Geos();
        for (const Part &part : parts) {
            // Each outer ring followed by its own holes and those put into it.
            AddGeosRing(out, h, geos.GEOSGetExteriorRing_r(h, part.polygon.get()), true, options.orient);
            for (int i = 0; i < geos.GEOSGetNumInteriorRings_r(h, part.polygon.get()); i++)
                AddGeosRing(out, h, geos.GEOSGetInteriorRingN_r(h, part.polygon.get(), i), false, options.orient);
            for (const GEOSGeometry *hole : part.holes)
                AddGeosRing(out, h, hole, false, options.orient);
        }
        return out;
    }
    // Valid as it stands; or, without the engine or when it failed, the
    // rings as they came: a polygon a strict reader may question is better
    // than one lost.
    for (size_t r = 0; r < clean.size(); r++)
        AddRing(out, clean[r].data(), clean[r].size() / 2, r == 0, options.orient);
    return out;
}
