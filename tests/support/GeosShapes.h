// Shapes made with GEOS for the tests that hold our polygons against it:
// polygons of rings, collections, and GEOS's own difference and repair.
#ifndef ZEL_TESTS_SUPPORT_GEOSSHAPES_H
#define ZEL_TESTS_SUPPORT_GEOSSHAPES_H

#include <algorithm>
#include <vector>

#include "geometry/GeosLibrary.h"

// The polygon of a closed ring of x, y pairs; null when GEOS cannot make it.
inline GeosGeom GeosRingPolygon(GEOSContextHandle_t h, const std::vector<double> &xy)
{
    const GeosLibrary &geos = Geos();
    // The ring takes the sequence over, the polygon the ring, also when it fails.
    GEOSCoordSequence *seq = geos.GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
    GEOSGeometry *ring = seq ? geos.GEOSGeom_createLinearRing_r(h, seq) : nullptr;
    return GeosGeom(ring ? geos.GEOSGeom_createPolygon_r(h, ring, nullptr, 0) : nullptr);
}

// A polygon of copies of an outer ring and holes; null when GEOS fails.
inline GeosGeom GeosPolygonOfRings(GEOSContextHandle_t h, const GEOSGeometry *outer, const std::vector<const GEOSGeometry *> &holes)
{
    const GeosLibrary &geos = Geos();
    std::vector<GEOSGeometry *> copies;
    for (const GEOSGeometry *ring : holes)
        copies.push_back(geos.GEOSGeom_clone_r(h, ring));
    GEOSGeometry *shell = geos.GEOSGeom_clone_r(h, outer);
    if (!shell || std::find(copies.begin(), copies.end(), nullptr) != copies.end()) {
        for (GEOSGeometry *g : copies)
            if (g)
                geos.GEOSGeom_destroy_r(h, g);
        if (shell)
            geos.GEOSGeom_destroy_r(h, shell);
        return nullptr;
    }
    // The polygon takes the rings over, also when it fails.
    return GeosGeom(geos.GEOSGeom_createPolygon_r(h, shell, copies.data(), static_cast<unsigned>(copies.size())));
}

// A collection (type) of copies of the geometries' polygons; null when
// GEOS fails.
inline GeosGeom GeosCollection(GEOSContextHandle_t h, int type, const std::vector<const GEOSGeometry *> &geoms)
{
    std::vector<GeosGeom> parts;
    for (const GEOSGeometry *g : geoms)
        GeosCollectPolygons(h, g, parts);
    std::vector<GEOSGeometry *> raw;
    for (GeosGeom &part : parts)
        if (part)
            raw.push_back(part.release());
    // The collection takes the parts over, also when it fails.
    return GeosGeom(Geos().GEOSGeom_createCollection_r(h, type, raw.data(), static_cast<unsigned>(raw.size())));
}

// a less b, its vertices on the grid when grid > 0.
inline GeosGeom GeosDifference(GEOSContextHandle_t h, const GEOSGeometry *a, const GEOSGeometry *b, double grid)
{
    if (!a || !b)
        return nullptr;
    return GeosGeom(grid > 0.0 ? Geos().GEOSDifferencePrec_r(h, a, b, grid) : Geos().GEOSDifference_r(h, a, b));
}

// The geometry made valid keeping its structure: a ring crossing itself
// encloses all its lobes, a loop of an outer ring turning back inside it
// is a hole, what collapses to lines or points goes. Where GEOS finds its
// repair invalid, the geometry's vertices are put on the grid fine (when
// above 0), or up to four ever coarser ones (each 16 times the last),
// first. Null when GEOS fails.
inline GeosGeom GeosMakeValid(GEOSContextHandle_t h, const GEOSGeometry *g, double fine)
{
    const GeosLibrary &geos = Geos();
    GEOSMakeValidParams *params = geos.GEOSMakeValidParams_create_r(h);
    if (!params)
        return nullptr;
    geos.GEOSMakeValidParams_setMethod_r(h, params, GEOS_MAKE_VALID_STRUCTURE);
    geos.GEOSMakeValidParams_setKeepCollapsed_r(h, params, 0);
    GeosGeom fixed(geos.GEOSMakeValidWithParams_r(h, g, params));
    // Noded in doubles, the repair may cross itself where the rounding of
    // its new vertices went the wrong way: the input's vertices moved to a
    // fine grid, then coarser ones, give the noding room.
    for (double grid = fine; grid > 0.0 && grid <= fine * 65536.0 && !(fixed && geos.GEOSisValid_r(h, fixed.get()) == 1);
         grid *= 16.0) {
        const GeosGeom rounded(geos.GEOSGeom_setPrecision_r(h, g, grid, GEOS_PREC_NO_TOPO));
        if (rounded)
            fixed = GeosGeom(geos.GEOSMakeValidWithParams_r(h, rounded.get(), params));
    }
    geos.GEOSMakeValidParams_destroy_r(h, params);
    return fixed;
}

#endif
