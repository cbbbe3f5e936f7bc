// GEOS, the geometry engine, through its reentrant C interface: it mends the
// region polygons the exact overlay cannot, finds a polygon layer's faces
// and clips regions of interest to the image. Opened the first time one of
// these is needed, so that a run which exports no regions and clips no region
// of interest never maps it. Each thread works in a context of its own.
#ifndef ZEL_GEOMETRY_GEOSLIBRARY_H
#define ZEL_GEOMETRY_GEOSLIBRARY_H

#include <geos_c.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/SharedLibrary.h"

#define ZEL_GEOS_FUNCTIONS(X) \
    X(GEOS_init_r) X(GEOS_finish_r) X(GEOSContext_setErrorMessageHandler_r) X(GEOSCoordSeq_copyFromBuffer_r) \
    X(GEOSCoordSeq_copyToBuffer_r) X(GEOSCoordSeq_getSize_r) X(GEOSCoordSeq_destroy_r) \
    X(GEOSGeom_createLinearRing_r) X(GEOSGeom_createPolygon_r) X(GEOSGeom_createCollection_r) \
    X(GEOSGeom_destroy_r) X(GEOSGeom_getCoordSeq_r) X(GEOSGeomTypeId_r) X(GEOSGetNumGeometries_r) \
    X(GEOSGetGeometryN_r) X(GEOSGetExteriorRing_r) X(GEOSGetNumInteriorRings_r) X(GEOSGetInteriorRingN_r) \
    X(GEOSisValid_r) X(GEOSisEmpty_r) X(GEOSMakeValidParams_create_r) X(GEOSMakeValidParams_destroy_r) \
    X(GEOSMakeValidParams_setMethod_r) X(GEOSMakeValidParams_setKeepCollapsed_r) X(GEOSMakeValidWithParams_r) \
    X(GEOSGeom_setPrecision_r) X(GEOSIntersection_r) X(GEOSDifference_r) X(GEOSDifferencePrec_r) \
    X(GEOSSymDifference_r) X(GEOSUnaryUnion_r) X(GEOSUnaryUnionPrec_r) X(GEOSGeom_clone_r) X(GEOSArea_r) \
    X(GEOSGeom_createLineString_r) X(GEOSPolygonize_r) X(GEOS_interruptRegisterCallback) X(GEOS_interruptRequest) \
    X(GEOS_interruptCancel)

struct GeosLibrary {
    ZEL_GEOS_FUNCTIONS(ZEL_LIBRARY_POINTER)
};

// The library's functions; all null when it cannot be opened.
const GeosLibrary &Geos();
// The library's file name.
const char *GeosFileName();
// Tests: Geos() answers as though the library could not be opened while
// missing is true.
void PretendGeosMissing(bool missing);

// While one lives, the engine's operations on every thread end early
// (failing) once stop is set: a region export the person or the run's time
// budget stops. One at a time.
class CGeosStopScope {
public:
    explicit CGeosStopScope(const std::atomic<bool> &stop);
    ~CGeosStopScope();
    CGeosStopScope(const CGeosStopScope &) = delete;
    CGeosStopScope &operator=(const CGeosStopScope &) = delete;
};

// The calling thread's context; null when the library cannot be opened.
GEOSContextHandle_t GeosContext();

// Owns a geometry made in the calling thread's context.
struct GeosGeomDeleter {
    void operator()(GEOSGeometry *g) const;
};
using GeosGeom = std::unique_ptr<GEOSGeometry, GeosGeomDeleter>;

// The helpers below work in the calling thread's context h.

// The polygon of a closed ring of x, y pairs; null when the engine cannot
// make it.
GeosGeom GeosRingPolygon(GEOSContextHandle_t h, const std::vector<double> &xy);

// A polygon of copies of an outer ring and holes; null when the engine fails.
GeosGeom GeosPolygonOfRings(GEOSContextHandle_t h, const GEOSGeometry *outer,
                            const std::vector<const GEOSGeometry *> &holes = {});

// The geometries geoms own, in their order.
std::vector<const GEOSGeometry *> GeosViews(const std::vector<GeosGeom> &geoms);

// The x, y pairs of a ring; empty when the engine fails.
std::vector<double> GeosRingXy(GEOSContextHandle_t h, const GEOSGeometry *ring);

// Copies of the polygons of geom, a polygon or a collection, appended to parts.
void GeosCollectPolygons(GEOSContextHandle_t h, const GEOSGeometry *geom, std::vector<GeosGeom> &parts);

// A collection (type) of copies of the geometries' polygons; null when the
// engine fails.
GeosGeom GeosCollection(GEOSContextHandle_t h, int type, const std::vector<const GEOSGeometry *> &geoms);

// a less b, its vertices on the grid when grid > 0.
GeosGeom GeosDifference(GEOSContextHandle_t h, const GEOSGeometry *a, const GEOSGeometry *b, double grid);

// The geometry made valid keeping its structure: a ring crossing itself
// encloses all its lobes, a loop of an outer ring turning back inside it
// is a hole, what collapses to lines or points goes. Where the engine finds
// its repair invalid, the geometry's vertices are put on the grid fine
// (when above 0), or up to four ever coarser ones (each 16 times the last),
// first. Null when the engine fails.
GeosGeom GeosMakeValid(GEOSContextHandle_t h, const GEOSGeometry *g, double fine);

// The geometry with its vertices on the grid (grid <= 0: as it is), valid
// there: each vertex rounded where that keeps it valid, else noded again on
// the grid.
GeosGeom GeosOnGrid(GEOSContextHandle_t h, GeosGeom g, double grid);

#endif
