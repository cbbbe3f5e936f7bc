// GEOS, the geometry engine, through its reentrant C interface: opened the
// first time a region polygon is made valid, so that a run which exports no
// regions never maps it. Each thread works in a context of its own.
#ifndef ZEL_FORMATS_GEOSLIBRARY_H
#define ZEL_FORMATS_GEOSLIBRARY_H

#include <geos_c.h>

#include <memory>

#include "platform/SharedLibrary.h"

#define ZEL_GEOS_FUNCTIONS(X) \
    X(GEOS_init_r) X(GEOS_finish_r) X(GEOSContext_setErrorMessageHandler_r) X(GEOSCoordSeq_copyFromBuffer_r) \
    X(GEOSCoordSeq_copyToBuffer_r) X(GEOSCoordSeq_getSize_r) X(GEOSCoordSeq_destroy_r) \
    X(GEOSGeom_createLinearRing_r) X(GEOSGeom_createPolygon_r) X(GEOSGeom_createCollection_r) \
    X(GEOSGeom_destroy_r) X(GEOSGeom_getCoordSeq_r) X(GEOSGeomTypeId_r) X(GEOSGetNumGeometries_r) \
    X(GEOSGetGeometryN_r) X(GEOSGetExteriorRing_r) X(GEOSGetNumInteriorRings_r) X(GEOSGetInteriorRingN_r) \
    X(GEOSisValid_r) X(GEOSisEmpty_r) X(GEOSMakeValidParams_create_r) X(GEOSMakeValidParams_destroy_r) \
    X(GEOSMakeValidParams_setMethod_r) X(GEOSMakeValidParams_setKeepCollapsed_r) X(GEOSMakeValidWithParams_r) \
    X(GEOSGeom_setPrecision_r) X(GEOSIntersection_r) X(GEOSDifference_r) X(GEOSDifferencePrec_r) X(GEOSUnion_r) X(GEOSSymDifference_r) \
    X(GEOSUnaryUnion_r) X(GEOSUnaryUnionPrec_r) X(GEOSGeom_clone_r) X(GEOSArea_r) \
    X(GEOSPrepare_r) X(GEOSPreparedGeom_destroy_r) X(GEOSPreparedCovers_r) X(GEOSPreparedContainsProperly_r) X(GEOSPreparedIntersects_r) X(GEOSRelatePattern_r) X(GEOSGeom_getXMin_r) X(GEOSGeom_getYMin_r) \
    X(GEOSGeom_getXMax_r) X(GEOSGeom_getYMax_r)

struct GeosLibrary {
    ZEL_GEOS_FUNCTIONS(ZEL_LIBRARY_POINTER)
};

// The library's functions; all null when it cannot be opened.
const GeosLibrary &Geos();

// The calling thread's context; null when the library cannot be opened.
GEOSContextHandle_t GeosContext();

// Owns a geometry made in the calling thread's context.
struct GeosGeomDeleter {
    void operator()(GEOSGeometry *g) const;
};
using GeosGeom = std::unique_ptr<GEOSGeometry, GeosGeomDeleter>;

// Owns a prepared geometry made in the calling thread's context.
struct GeosPreparedDeleter {
    void operator()(const GEOSPreparedGeometry *g) const;
};
using GeosPrepared = std::unique_ptr<const GEOSPreparedGeometry, GeosPreparedDeleter>;

#endif
