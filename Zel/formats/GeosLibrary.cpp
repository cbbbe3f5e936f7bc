#include "formats/GeosLibrary.h"

const GeosLibrary &Geos()
{
    static const GeosLibrary library = ZEL_LOAD_LIBRARY(GeosLibrary, ZEL_GEOS_FUNCTIONS, ZEL_GEOS_SONAME);
    return library;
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

void GeosPreparedDeleter::operator()(const GEOSPreparedGeometry *g) const
{
    if (g)
        Geos().GEOSPreparedGeom_destroy_r(GeosContext(), g);
}
