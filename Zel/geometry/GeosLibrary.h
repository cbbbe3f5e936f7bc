// GEOS, the geometry library, through its reentrant C interface: it finds
// the faces of a polygon layer's lines (polygonize), and the tests check
// our polygons with it. Opened the first time a polygon layer's regions
// are exported, so that any other run never maps it. Each thread works in
// a context of its own.
#ifndef ZEL_GEOMETRY_GEOSLIBRARY_H
#define ZEL_GEOMETRY_GEOSLIBRARY_H

#include <geos_c.h>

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

// The calling thread's context; null when the library cannot be opened.
GEOSContextHandle_t GeosContext();

// Owns a geometry made in the calling thread's context.
struct GeosGeomDeleter {
    void operator()(GEOSGeometry *g) const;
};
using GeosGeom = std::unique_ptr<GEOSGeometry, GeosGeomDeleter>;

// The helpers below work in the calling thread's context h.

// The x, y pairs of a ring; empty when the engine fails.
std::vector<double> GeosRingXy(GEOSContextHandle_t h, const GEOSGeometry *ring);

// Copies of the polygons of geom, a polygon or a collection, appended to parts.
void GeosCollectPolygons(GEOSContextHandle_t h, const GEOSGeometry *geom, std::vector<GeosGeom> &parts);

#endif
