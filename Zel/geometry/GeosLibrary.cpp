/*
 * Gives access to GEOS through one table of function pointers shared by all threads, and one
 * context per thread. Geos() supplies the table, GeosContext() builds the thread's handle from it,
 * and the deleter and ring helpers use both. The helpers call through the pointers unchecked, so a
 * caller must have a non-null context before using them.
 */
#include "geometry/GeosLibrary.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> g_pretendMissing{false};

} // namespace

const GeosLibrary &Geos()
{
    // A function-local static, so the library is opened once, even when several threads arrive
    // together.
    static const GeosLibrary library = ZEL_LOAD_LIBRARY(GeosLibrary, ZEL_GEOS_FUNCTIONS, ZEL_GEOS_SONAME);
    static const GeosLibrary none;
    return g_pretendMissing ? none : library;
}

const char *GeosFileName()
{
    return ZEL_GEOS_SONAME;
}

void PretendGeosMissing(bool missing)
{
    g_pretendMissing = missing;
}

namespace {

// GEOS reports a failed operation by its result (null, or 2 for a
// predicate); its texts would only reach a console nobody reads.
void QuietGeosMessage(const char *, void *) {}

class CGeosThreadContext {
public:
    CGeosThreadContext()
    {
        if (Geos().GEOS_init_r) {
            // Without the library this is skipped and the handle stays null.
            m_handle = Geos().GEOS_init_r();
            if (m_handle)
                Geos().GEOSContext_setErrorMessageHandler_r(m_handle, QuietGeosMessage, nullptr);
        }
    }
    ~CGeosThreadContext()
    {
        if (m_handle)
            Geos().GEOS_finish_r(m_handle);
    }
    // A copy would finish the same handle twice.
    CGeosThreadContext(const CGeosThreadContext &) = delete;
    CGeosThreadContext &operator=(const CGeosThreadContext &) = delete;

    GEOSContextHandle_t m_handle = nullptr;
};

} // namespace

GEOSContextHandle_t GeosContext()
{
    // Built on the thread's first call and kept until it ends, so a thread that found no library
    // then keeps a null context.
    thread_local CGeosThreadContext context;
    return context.m_handle;
}

void GeosGeomDeleter::operator()(GEOSGeometry *g) const
{
    // Uses the context of whichever thread runs the deleter, so a GeosGeom should be released on
    // the thread that made it.
    if (g)
        Geos().GEOSGeom_destroy_r(GeosContext(), g);
}

namespace {

size_t GeosRingSize(GEOSContextHandle_t h, const GEOSGeometry *ring)
{
    const GeosLibrary &geos = Geos();
    const GEOSCoordSequence *seq = ring ? geos.GEOSGeom_getCoordSeq_r(h, ring) : nullptr;
    unsigned int size = 0;
    if (!seq || !geos.GEOSCoordSeq_getSize_r(h, seq, &size))
        return 0;
    return size;
}

bool GeosRingCopy(GEOSContextHandle_t h, const GEOSGeometry *ring, double *xy)
{
    const GeosLibrary &geos = Geos();
    const GEOSCoordSequence *seq = ring ? geos.GEOSGeom_getCoordSeq_r(h, ring) : nullptr;
    // The two zeros ask for neither Z nor M, so xy receives packed pairs and needs room for twice
    // GeosRingSize doubles.
    return seq && geos.GEOSCoordSeq_copyToBuffer_r(h, seq, xy, 0, 0);
}

} // namespace

std::vector<double> GeosRingXy(GEOSContextHandle_t h, const GEOSGeometry *ring)
{
    // A ring of 5 points takes 10 doubles; a size of 0 means failure or no points, and nothing is
    // copied.
    std::vector<double> xy(2 * GeosRingSize(h, ring));
    if (xy.empty() || !GeosRingCopy(h, ring, xy.data()))
        return {};
    return xy;
}

void GeosCollectPolygons(GEOSContextHandle_t h, const GEOSGeometry *geom, std::vector<GeosGeom> &parts)
{
    const GeosLibrary &geos = Geos();
    const int type = geos.GEOSGeomTypeId_r(h, geom);
    if (type == GEOS_POLYGON) {
        // The test returns 2 on failure, so comparing with 0 drops failed polygons along with
        // empty ones.
        if (geos.GEOSisEmpty_r(h, geom) == 0)
            parts.emplace_back(geos.GEOSGeom_clone_r(h, geom));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int count = geos.GEOSGetNumGeometries_r(h, geom);
        // Members still belong to geom, which is why only clones enter parts. Recursion flattens
        // nested collections, and points or lines among them are passed over.
        for (int i = 0; i < count; i++)
            GeosCollectPolygons(h, geos.GEOSGetGeometryN_r(h, geom, i), parts);
    }
}

