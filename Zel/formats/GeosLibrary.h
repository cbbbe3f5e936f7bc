// GEOS, the geometry engine, through its reentrant C interface: opened the
// first time a region polygon is made valid, so that a run which exports no
// regions never maps it. Each thread works in a context of its own.
#ifndef ZEL_FORMATS_GEOSLIBRARY_H
#define ZEL_FORMATS_GEOSLIBRARY_H

#include <geos_c.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/RingPredicates.h"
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
    X(GEOSGeom_getXMax_r) X(GEOSGeom_getYMax_r) X(GEOSGetNumCoordinates_r)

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

// Owns a prepared geometry made in the calling thread's context.
struct GeosPreparedDeleter {
    void operator()(const GEOSPreparedGeometry *g) const;
};
using GeosPrepared = std::unique_ptr<const GEOSPreparedGeometry, GeosPreparedDeleter>;

// make(own, i) for every i in [0, count) on up to threads threads (0: every
// usable core), each call in its own thread's context own; the results in
// the order of i, the same whatever the number of threads. Each call must
// touch only what belongs to its i; a thread without a context gives null.
std::vector<GeosGeom> GeosEach(size_t count, int threads,
                               const std::function<GeosGeom(GEOSContextHandle_t own, size_t i)> &make);

// The helpers below work in the calling thread's context h.

// A geometry's bounds.
struct GeosBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Holds(const GeosBox &b) const { return b.x0 >= x0 && b.x1 <= x1 && b.y0 >= y0 && b.y1 <= y1; }
};
GeosBox GeosBounds(GEOSContextHandle_t h, const GEOSGeometry *g);

// GEOS 3.11 works a geometry's bounds out the first time they are asked for
// and keeps them: asked for here, for every part and ring, so that threads
// sharing the geometry only read it.
void GeosKeepBounds(GEOSContextHandle_t h, const GEOSGeometry *g);

// A grid of side x side cells over a box.
class CellGrid {
public:
    CellGrid(const GeosBox &bounds, int side)
        : m_bounds(bounds), m_side(side), m_width((bounds.x1 - bounds.x0) / side),
          m_height((bounds.y1 - bounds.y0) / side)
    {
    }
    bool Usable() const { return m_width > 0.0 && m_height > 0.0; }
    size_t Cells() const { return static_cast<size_t>(m_side) * static_cast<size_t>(m_side); }
    // The cell holding the point (clamped to the grid).
    size_t CellOf(double x, double y) const { return static_cast<size_t>(Row(y)) * m_side + Column(x); }
    // How many cells the box reaches.
    size_t CellsReached(const GeosBox &b) const
    {
        return static_cast<size_t>(Row(b.y1) - Row(b.y0) + 1) * static_cast<size_t>(Column(b.x1) - Column(b.x0) + 1);
    }
    // fn(cell) for every cell the box, widened by margin, reaches; stops
    // when fn returns false.
    template <class Fn>
    void EachCell(const GeosBox &b, double margin, Fn fn) const
    {
        for (int r = Row(b.y0 - margin); r <= Row(b.y1 + margin); r++)
            for (int c = Column(b.x0 - margin); c <= Column(b.x1 + margin); c++)
                if (!fn(static_cast<size_t>(r) * m_side + c))
                    return;
    }

private:
    int Column(double x) const { return Clamped((x - m_bounds.x0) / m_width); }
    int Row(double y) const { return Clamped((y - m_bounds.y0) / m_height); }
    // A place along a side, in cells, clamped before it is made a whole
    // number (however far off the box lies).
    int Clamped(double cells) const
    {
        return cells > 0.0 ? static_cast<int>(std::min(cells, static_cast<double>(m_side - 1))) : 0;
    }

    GeosBox m_bounds;
    int m_side;
    double m_width, m_height;
};

// The box widened by margin on every side as a polygon; null when the
// engine fails.
GeosGeom GeosBoxPolygon(GEOSContextHandle_t h, const GeosBox &b, double margin);

// The polygon of a closed ring of x, y pairs; null when the engine cannot
// make it.
GeosGeom GeosRingPolygon(GEOSContextHandle_t h, const std::vector<double> &xy);

// A polygon of copies of an outer ring and holes; null when the engine fails.
GeosGeom GeosPolygonOfRings(GEOSContextHandle_t h, const GEOSGeometry *outer,
                            const std::vector<const GEOSGeometry *> &holes = {});

// The geometries geoms own, in their order.
std::vector<const GEOSGeometry *> GeosViews(const std::vector<GeosGeom> &geoms);

// The number of a ring's vertices (0 when the engine fails), and its x, y
// pairs copied to xy (false when the engine fails).
size_t GeosRingSize(GEOSContextHandle_t h, const GEOSGeometry *ring);
bool GeosRingCopy(GEOSContextHandle_t h, const GEOSGeometry *ring, double *xy);

// The x, y pairs of a ring; empty when the engine fails.
std::vector<double> GeosRingXy(GEOSContextHandle_t h, const GEOSGeometry *ring);

// fn(xy) for the x, y pairs of every ring of geom, a polygon or a
// collection of them, outer ring first.
void GeosEachRing(GEOSContextHandle_t h, const GEOSGeometry *geom,
                  const std::function<void(const std::vector<double> &xy)> &fn);

// The edges of every ring of geom (as GeosEachRing), finished for the
// exact tests.
CRingArea GeosRingArea(GEOSContextHandle_t h, const GEOSGeometry *geom);

// Copies of the polygons of geom, a polygon or a collection, appended to parts.
void GeosCollectPolygons(GEOSContextHandle_t h, const GEOSGeometry *geom, std::vector<GeosGeom> &parts);

// A collection (type) of copies of the geometries' polygons; null when the
// engine fails.
GeosGeom GeosCollection(GEOSContextHandle_t h, int type, const std::vector<const GEOSGeometry *> &geoms);

// a less b, its vertices on the grid when grid > 0.
GeosGeom GeosDifference(GEOSContextHandle_t h, const GEOSGeometry *a, const GEOSGeometry *b, double grid);

// The geometry made valid keeping its structure: a ring crossing itself
// encloses all its lobes, a loop of an outer ring turning back inside it
// is a hole, what collapses to lines or points goes; noded again on the
// grid fine (when above 0) where the engine still finds the repair invalid.
// Null when the engine fails.
GeosGeom GeosMakeValid(GEOSContextHandle_t h, const GEOSGeometry *g, double fine);

// The geometries grouped by meeting (crossing, sharing an edge or touching
// at a point), each group's members in a list; only pairs with a fresh
// member are looked at, each fresh one tested against those whose boxes
// meet its own, on up to threads threads (0: every usable core), the
// groups the same on any number. The tests are exact ones on the
// geometries' edges (areas[i] holds geoms[i]'s, taken from it where
// empty) or, where a coordinate is not finite, the engine's. overlapping
// tells for each group whether two of its members were found to overlap or
// to share a stretch of edge, so that they cannot stand as they are (0
// where they may only touch at points). Empty when the engine fails.
std::vector<std::vector<size_t>> GeosMeetingGroups(GEOSContextHandle_t h, const std::vector<GeosGeom> &geoms,
                                                   const std::vector<char> &fresh, std::vector<CRingArea> &areas,
                                                   std::vector<char> &overlapping, int threads = 1);

// For each of geoms, whether container holds it properly (1) or not (0, also
// when the engine fails on that one), tested on up to threads threads (0:
// every usable core), each preparing the container for itself. Empty when
// the container cannot be prepared.
std::vector<char> GeosHeldProperly(GEOSContextHandle_t h, const GEOSGeometry *container,
                                   const std::vector<const GEOSGeometry *> &geoms, int threads = 1);

// The geometry with its vertices on the grid (grid <= 0: as it is), valid
// there: each vertex rounded where that keeps it valid, else noded again on
// the grid.
GeosGeom GeosOnGrid(GEOSContextHandle_t h, GeosGeom g, double grid);

#endif
