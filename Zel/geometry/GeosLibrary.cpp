#include "geometry/GeosLibrary.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> g_pretendMissing{false};

} // namespace

const GeosLibrary &Geos()
{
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

std::atomic<const std::atomic<bool> *> g_stop{nullptr};

// Called by the engine where its long operations look for a request to end.
void AskToEndWhenStopped()
{
    const std::atomic<bool> *stop = g_stop.load();
    if (stop && stop->load(std::memory_order_relaxed))
        Geos().GEOS_interruptRequest();
}

} // namespace

CGeosStopScope::CGeosStopScope(const std::atomic<bool> &stop)
{
    static const bool registered = Geos().GEOS_interruptRegisterCallback &&
                                   (Geos().GEOS_interruptRegisterCallback(AskToEndWhenStopped), true);
    (void)registered;
    g_stop = &stop;
}

CGeosStopScope::~CGeosStopScope()
{
    g_stop = nullptr;
    // A request made as the last operation ended would end the next one.
    if (Geos().GEOS_interruptCancel)
        Geos().GEOS_interruptCancel();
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
    CGeosThreadContext(const CGeosThreadContext &) = delete;
    CGeosThreadContext &operator=(const CGeosThreadContext &) = delete;

    GEOSContextHandle_t m_handle = nullptr;
};

} // namespace

GEOSContextHandle_t GeosContext()
{
    thread_local CGeosThreadContext context;
    return context.m_handle;
}

void GeosGeomDeleter::operator()(GEOSGeometry *g) const
{
    if (g)
        Geos().GEOSGeom_destroy_r(GeosContext(), g);
}

GeosGeom GeosRingPolygon(GEOSContextHandle_t h, const std::vector<double> &xy)
{
    const GeosLibrary &geos = Geos();
    // The ring takes the sequence over, the polygon the ring, also when it fails.
    GEOSCoordSequence *seq = geos.GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
    GEOSGeometry *ring = seq ? geos.GEOSGeom_createLinearRing_r(h, seq) : nullptr;
    return GeosGeom(ring ? geos.GEOSGeom_createPolygon_r(h, ring, nullptr, 0) : nullptr);
}

GeosGeom GeosPolygonOfRings(GEOSContextHandle_t h, const GEOSGeometry *outer, const std::vector<const GEOSGeometry *> &holes)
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

std::vector<const GEOSGeometry *> GeosViews(const std::vector<GeosGeom> &geoms)
{
    std::vector<const GEOSGeometry *> views;
    views.reserve(geoms.size());
    for (const GeosGeom &g : geoms)
        views.push_back(g.get());
    return views;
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
    return seq && geos.GEOSCoordSeq_copyToBuffer_r(h, seq, xy, 0, 0);
}

} // namespace

std::vector<double> GeosRingXy(GEOSContextHandle_t h, const GEOSGeometry *ring)
{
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
        if (geos.GEOSisEmpty_r(h, geom) == 0)
            parts.emplace_back(geos.GEOSGeom_clone_r(h, geom));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int count = geos.GEOSGetNumGeometries_r(h, geom);
        for (int i = 0; i < count; i++)
            GeosCollectPolygons(h, geos.GEOSGetGeometryN_r(h, geom, i), parts);
    }
}

GeosGeom GeosCollection(GEOSContextHandle_t h, int type, const std::vector<const GEOSGeometry *> &geoms)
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

GeosGeom GeosDifference(GEOSContextHandle_t h, const GEOSGeometry *a, const GEOSGeometry *b, double grid)
{
    if (!a || !b)
        return nullptr;
    return GeosGeom(grid > 0.0 ? Geos().GEOSDifferencePrec_r(h, a, b, grid) : Geos().GEOSDifference_r(h, a, b));
}

GeosGeom GeosOnGrid(GEOSContextHandle_t h, GeosGeom g, double grid)
{
    const GeosLibrary &geos = Geos();
    if (!g || grid <= 0.0)
        return g;
    GeosGeom rounded(geos.GEOSGeom_setPrecision_r(h, g.get(), grid, GEOS_PREC_NO_TOPO));
    if (rounded && geos.GEOSisValid_r(h, rounded.get()) == 1)
        return rounded;
    return GeosGeom(geos.GEOSGeom_setPrecision_r(h, g.get(), grid, 0));
}

GeosGeom GeosMakeValid(GEOSContextHandle_t h, const GEOSGeometry *g, double fine)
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
