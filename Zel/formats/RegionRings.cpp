// Region rings made valid by GEOS: the polygon is checked as it stands and,
// only when that fails, rebuilt from its rings' insides.
#include "formats/RegionRings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

// The polygon of the first count cleaned rings, the first its shell; null
// when the engine cannot make it.
GeosGeom MakePolygon(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings, size_t count)
{
    const GeosLibrary &geos = Geos();
    std::vector<GEOSGeometry *> made;
    for (size_t r = 0; r < count; r++) {
        // A ring takes its sequence over, the polygon its rings, also when it fails.
        const std::vector<double> &xy = rings[r];
        GEOSCoordSequence *seq = geos.GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
        made.push_back(seq ? geos.GEOSGeom_createLinearRing_r(h, seq) : nullptr);
        if (!made.back()) {
            for (GEOSGeometry *g : made)
                if (g)
                    geos.GEOSGeom_destroy_r(h, g);
            return nullptr;
        }
    }
    return GeosGeom(geos.GEOSGeom_createPolygon_r(h, made[0], made.data() + 1, static_cast<unsigned>(made.size() - 1)));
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
// back inside it is left out, what collapses to lines or points goes).
GeosGeom RingArea(GEOSContextHandle_t h, const std::vector<double> &xy, double grid)
{
    const GeosLibrary &geos = Geos();
    GeosGeom polygon = MakePolygon(h, {xy}, 1);
    if (!polygon || geos.GEOSisValid_r(h, polygon.get()) == 1)
        return polygon;
    GEOSMakeValidParams *params = geos.GEOSMakeValidParams_create_r(h);
    if (!params)
        return nullptr;
    geos.GEOSMakeValidParams_setMethod_r(h, params, GEOS_MAKE_VALID_STRUCTURE);
    geos.GEOSMakeValidParams_setKeepCollapsed_r(h, params, 0);
    GeosGeom fixed(geos.GEOSMakeValidWithParams_r(h, polygon.get(), params));
    geos.GEOSMakeValidParams_destroy_r(h, params);
    return OnGrid(h, std::move(fixed), grid);
}

// Copies of the polygons of geom appended to parts.
void CollectPolygons(GEOSContextHandle_t h, const GEOSGeometry *geom, std::vector<GEOSGeometry *> &parts)
{
    const GeosLibrary &geos = Geos();
    const int type = geos.GEOSGeomTypeId_r(h, geom);
    if (type == GEOS_POLYGON) {
        if (geos.GEOSisEmpty_r(h, geom) == 0)
            if (GEOSGeometry *copy = geos.GEOSGeom_clone_r(h, geom))
                parts.push_back(copy);
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int count = geos.GEOSGetNumGeometries_r(h, geom);
        for (int i = 0; i < count; i++)
            CollectPolygons(h, geos.GEOSGetGeometryN_r(h, geom, i), parts);
    }
}

GeosGeom Collection(GEOSContextHandle_t h, int type, std::vector<GEOSGeometry *> &parts)
{
    // The collection takes the parts over.
    GeosGeom all(Geos().GEOSGeom_createCollection_r(h, type, parts.data(), static_cast<unsigned>(parts.size())));
    parts.clear();
    return all;
}

struct Box {
    double x0, y0, x1, y1;
};

Box GeomBox(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    const GeosLibrary &geos = Geos();
    Box b{0, 0, 0, 0};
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

// The union of the holes' insides (rings 1 on) as polygons that meet at
// most at points. Holes whose insides overlap (simplified outlines crossing)
// are found pair by pair where their boxes meet and united group by group;
// the rest, which at most share edges (the two sides of a line one pixel
// wide), are united by one pass of snap rounding on a fine grid: a union
// two by two of thousands costs many times more. False when the engine
// fails.
bool HolesArea(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings, double grid, double fine,
               std::vector<GEOSGeometry *> &parts)
{
    const GeosLibrary &geos = Geos();
    const size_t n = rings.size() - 1;
    std::vector<GeosGeom> areas(n);
    std::vector<Box> boxes(n);
    std::vector<size_t> order(n), group(n);
    for (size_t i = 0; i < n; i++) {
        if (!(areas[i] = RingArea(h, rings[i + 1], grid)))
            return false;
        boxes[i] = GeomBox(h, areas[i].get());
        order[i] = group[i] = i;
    }
    std::vector<GEOSGeometry *> together;
    for (const GeosGeom &area : areas)
        CollectPolygons(h, area.get(), together);
    GeosGeom all = Collection(h, GEOS_MULTIPOLYGON, together);
    if (!all)
        return false;
    if (geos.GEOSisValid_r(h, all.get()) != 1) {
        std::sort(order.begin(), order.end(), [&boxes](size_t a, size_t b) { return boxes[a].x0 < boxes[b].x0; });
        for (size_t a = 0; a < n; a++) {
            const GEOSPreparedGeometry *prepared = nullptr;
            for (size_t b = a + 1; b < n && boxes[order[b]].x0 <= boxes[order[a]].x1; b++) {
                const Box &p = boxes[order[a]], &q = boxes[order[b]];
                if (q.y0 > p.y1 || p.y0 > q.y1)
                    continue;
                if (!prepared && !(prepared = geos.GEOSPrepare_r(h, areas[order[a]].get())))
                    return false;
                if (geos.GEOSPreparedIntersects_r(h, prepared, areas[order[b]].get()) == 1 &&
                    geos.GEOSRelatePattern_r(h, areas[order[a]].get(), areas[order[b]].get(), "T********") == 1)
                    group[GroupRoot(group, order[a])] = GroupRoot(group, order[b]);
            }
            if (prepared)
                geos.GEOSPreparedGeom_destroy_r(h, prepared);
        }
        std::vector<std::vector<size_t>> members(n);
        for (size_t i = 0; i < n; i++)
            members[GroupRoot(group, i)].push_back(i);
        for (const std::vector<size_t> &overlapping : members) {
            if (overlapping.size() < 2)
                continue;
            for (size_t i : overlapping)
                CollectPolygons(h, areas[i].get(), together);
            const GeosGeom mixed = Collection(h, GEOS_GEOMETRYCOLLECTION, together);
            areas[overlapping[0]] = GeosGeom(mixed ? geos.GEOSUnaryUnion_r(h, mixed.get()) : nullptr);
            if (!areas[overlapping[0]])
                return false;
            for (size_t k = 1; k < overlapping.size(); k++)
                areas[overlapping[k]].reset();
        }
        for (const GeosGeom &area : areas)
            if (area)
                CollectPolygons(h, area.get(), together);
        all = Collection(h, GEOS_MULTIPOLYGON, together);
        all = OnGrid(h, GeosGeom(all ? geos.GEOSGeom_setPrecision_r(h, all.get(), fine, 0) : nullptr), grid);
        if (!all)
            return false;
    }
    CollectPolygons(h, all.get(), parts);
    return true;
}

// The holes (polygons meeting at most at points) put into the parts of the
// outer ring's inside that cover them, as rings of those parts, without an
// overlay: the engine places the holes of an overlay's result one by one
// against every ring, which on a sheet's frame with thousands of holes
// costs seconds. A hole goes in when it lies inside a part, touching its
// edge at most where touching allows it. Holes that no part takes are
// moved to across and the result is then null, as it is when the polygons
// so made are not valid.
GeosGeom PlaceHoles(GEOSContextHandle_t h, const GEOSGeometry *shell, bool touching, std::vector<GEOSGeometry *> &holes,
                    std::vector<GEOSGeometry *> &across)
{
    const GeosLibrary &geos = Geos();
    // What a hole encloses (holes uniting round a piece) is an island, which
    // takes the holes inside it; islands are looked at before the parts
    // that hold them.
    std::vector<GEOSGeometry *> parts;
    for (const GEOSGeometry *hole : holes)
        for (int i = 0; i < geos.GEOSGetNumInteriorRings_r(h, hole); i++)
            if (GEOSGeometry *island = geos.GEOSGeom_clone_r(h, geos.GEOSGetInteriorRingN_r(h, hole, i)))
                if (GEOSGeometry *polygon = geos.GEOSGeom_createPolygon_r(h, island, nullptr, 0))
                    parts.push_back(polygon);
    CollectPolygons(h, shell, parts);
    std::vector<std::vector<const GEOSGeometry *>> placed(parts.size());
    std::vector<Box> partBoxes;
    std::vector<const GEOSPreparedGeometry *> prepared(parts.size(), nullptr);
    for (GEOSGeometry *part : parts)
        partBoxes.push_back(GeomBox(h, part));
    std::vector<GEOSGeometry *> kept;
    for (GEOSGeometry *hole : holes) {
        const Box b = GeomBox(h, hole);
        size_t found = parts.size();
        for (size_t k = 0; k < parts.size() && found == parts.size(); k++) {
            const Box &p = partBoxes[k];
            if (b.x0 < p.x0 || b.x1 > p.x1 || b.y0 < p.y0 || b.y1 > p.y1)
                continue;
            if (!prepared[k])
                prepared[k] = geos.GEOSPrepare_r(h, parts[k]);
            if (prepared[k] && (touching ? geos.GEOSPreparedCovers_r(h, prepared[k], hole)
                                         : geos.GEOSPreparedContainsProperly_r(h, prepared[k], hole)) == 1)
                found = k;
        }
        if (found == parts.size()) {
            across.push_back(hole);
            continue;
        }
        placed[found].push_back(hole);
        kept.push_back(hole);
    }
    holes = std::move(kept);
    bool ok = across.empty();
    std::vector<GEOSGeometry *> made;
    for (size_t k = 0; k < parts.size(); k++) {
        if (prepared[k])
            geos.GEOSPreparedGeom_destroy_r(h, prepared[k]);
        if (!ok)
            continue;
        // The part's own holes (loops of the outer ring turning back) and those placed in it.
        std::vector<GEOSGeometry *> rings;
        const int own = geos.GEOSGetNumInteriorRings_r(h, parts[k]);
        for (int i = 0; i < own; i++)
            rings.push_back(geos.GEOSGeom_clone_r(h, geos.GEOSGetInteriorRingN_r(h, parts[k], i)));
        for (const GEOSGeometry *hole : placed[k])
            rings.push_back(geos.GEOSGeom_clone_r(h, geos.GEOSGetExteriorRing_r(h, hole)));
        GEOSGeometry *outer = geos.GEOSGeom_clone_r(h, geos.GEOSGetExteriorRing_r(h, parts[k]));
        made.push_back(geos.GEOSGeom_createPolygon_r(h, outer, rings.data(), static_cast<unsigned>(rings.size())));
        ok = made.back() != nullptr;
    }
    for (GEOSGeometry *g : parts)
        geos.GEOSGeom_destroy_r(h, g);
    GeosGeom all = ok ? Collection(h, GEOS_MULTIPOLYGON, made) : nullptr;
    for (GEOSGeometry *g : made)
        if (g)
            geos.GEOSGeom_destroy_r(h, g);
    if (all && geos.GEOSisValid_r(h, all.get()) != 1)
        all.reset();
    return all;
}

// The polygon repaired keeping its structure: the inside of its outer ring
// less the union of its holes' insides. Holes that touch or cross the
// outer ring's parts are cut out of them by an overlay, the others placed
// as they are. Vertices go on the grid of the file's decimals, the polygon
// valid there; in doubles, a result the engine itself still finds invalid
// is noded once more on a power-of-two grid fine for the coordinates' size.
GeosGeom Repaired(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings, int decimals, double largest)
{
    const GeosLibrary &geos = Geos();
    const double grid = decimals >= 0 ? std::pow(10.0, -std::min(decimals, 15)) : 0.0;
    GeosGeom shell = RingArea(h, rings[0], grid);
    std::vector<GEOSGeometry *> holes, across;
    const double fine = grid > 0.0 ? grid : std::ldexp(1.0, std::ilogb(std::max(largest, 1.0)) - 40);
    if (!shell || !HolesArea(h, rings, grid, fine, holes))
        return nullptr;
    GeosGeom fixed;
    if (holes.empty()) {
        fixed = std::move(shell);
    } else if (!(fixed = PlaceHoles(h, shell.get(), false, holes, across)) && !across.empty()) {
        // Those touching or crossing the parts' edges are cut out, and the
        // others, which may now touch the new edges at points, put in.
        const GeosGeom cut = Collection(h, GEOS_MULTIPOLYGON, across);
        shell.reset(cut ? (grid > 0 ? geos.GEOSDifferencePrec_r(h, shell.get(), cut.get(), grid)
                                    : geos.GEOSDifference_r(h, shell.get(), cut.get()))
                        : nullptr);
        if (shell)
            fixed = PlaceHoles(h, shell.get(), true, holes, across);
    }
    if (!fixed && shell) {
        // Everything at once.
        holes.insert(holes.end(), across.begin(), across.end());
        across.clear();
        fixed = OnGrid(h, GeosGeom(geos.GEOSDifference_r(h, shell.get(), Collection(h, GEOS_MULTIPOLYGON, holes).get())), grid);
    }
    for (GEOSGeometry *g : holes)
        geos.GEOSGeom_destroy_r(h, g);
    for (GEOSGeometry *g : across)
        geos.GEOSGeom_destroy_r(h, g);
    if (fixed && grid <= 0.0 && geos.GEOSisValid_r(h, fixed.get()) != 1)
        fixed.reset(geos.GEOSGeom_setPrecision_r(h, fixed.get(), std::ldexp(1.0, std::ilogb(std::max(largest, 1.0)) - 40), 0));
    return fixed;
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
    const GeosGeom polygon = h ? MakePolygon(h, clean, clean.size()) : nullptr;
    if (polygon && Geos().GEOSisValid_r(h, polygon.get()) != 1) {
        const GeosGeom fixed = Repaired(h, clean, options.decimals, largest);
        if (fixed) {
            // Each outer ring followed by its holes.
            std::vector<GEOSGeometry *> parts;
            CollectPolygons(h, fixed.get(), parts);
            for (GEOSGeometry *part : parts) {
                AddGeosRing(out, h, Geos().GEOSGetExteriorRing_r(h, part), true, options.orient);
                for (int i = 0; i < Geos().GEOSGetNumInteriorRings_r(h, part); i++)
                    AddGeosRing(out, h, Geos().GEOSGetInteriorRingN_r(h, part, i), false, options.orient);
                Geos().GEOSGeom_destroy_r(h, part);
            }
            return out;
        }
    }
    // Valid as it stands; or, without the engine or when it failed, the
    // rings as they came: a polygon a strict reader may question is better
    // than one lost.
    for (size_t r = 0; r < clean.size(); r++)
        AddRing(out, clean[r].data(), clean[r].size() / 2, r == 0, options.orient);
    return out;
}
