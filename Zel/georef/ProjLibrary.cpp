#include "georef/ProjLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "georef/Ellipsoid.h"

namespace {

// The projection library is large and brings its database and network
// libraries along: it is opened only when a coordinate system is converted.
const ProjLibrary &ProjTable()
{
    static const ProjLibrary library = ZEL_LOAD_LIBRARY(ProjLibrary, ZEL_PROJ_FUNCTIONS, ZEL_PROJ_SONAME);
    return library;
}

// Scale factors at the natural origin and on the initial line.
bool IsScaleCode(int code)
{
    return code == 8805 || code == 8815;
}

// False eastings and northings, at the natural, the false origin or the
// projection centre.
bool IsLengthCode(int code)
{
    return code == 8806 || code == 8807 || code == 8826 || code == 8827 || code == 8816 || code == 8817;
}

} // namespace

const ProjLibrary *Proj(PJ_CONTEXT **context)
{
    const ProjLibrary &lib = ProjTable();
    if (!lib.proj_create)
        return nullptr;
    static PJ_CONTEXT *const shared = [&lib] {
        PJ_CONTEXT *c = lib.proj_context_create();
        // A definition it cannot read is answered by an empty result, not
        // by text on stderr.
        if (c)
            lib.proj_log_level(c, PJ_LOG_NONE);
        return c;
    }();
    if (!shared)
        return nullptr;
    *context = shared;
    return &lib;
}

bool IsGeographicType(PJ_TYPE type)
{
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_GEOGRAPHIC_CRS;
}

bool IsCrsType(PJ_TYPE type)
{
    return IsGeographicType(type) || type == PJ_TYPE_PROJECTED_CRS;
}

std::string ProjNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

CProjParams::CProjParams(const ProjLibrary *lib, PJ_CONTEXT *ctx, PJ *operation, double unitMetres)
{
    const int count = lib->proj_coordoperation_get_param_count(ctx, operation);
    for (int i = 0; i < count && m_count < kMax; i++) {
        const char *code = nullptr;
        double value = 0, factor = 1;
        if (!lib->proj_coordoperation_get_param(ctx, operation, i, nullptr, nullptr, &code, &value, nullptr, &factor,
                                                nullptr, nullptr, nullptr, nullptr) ||
            !code)
            continue;
        const int epsg = std::atoi(code);
        m_codes[m_count] = epsg;
        // The factor takes angles to radians and lengths to metres.
        const double si = value * factor;
        if (IsScaleCode(epsg))
            m_values[m_count] = value;
        else if (IsLengthCode(epsg))
            m_values[m_count] = si / unitMetres;
        else
            m_values[m_count] = si * kRadToDeg;
        m_count++;
    }
}

bool CProjParams::Get(int code, double *value) const
{
    for (int i = 0; i < m_count; i++)
        if (m_codes[i] == code) {
            *value = m_values[i];
            return true;
        }
    return false;
}

bool ProjAxisUnit(const ProjLibrary *lib, PJ_CONTEXT *ctx, PJ *crs, double *factor)
{
    CProjObject cs(lib, lib->proj_crs_get_coordinate_system(ctx, crs));
    double f = 0;
    if (!cs.Get() || !lib->proj_cs_get_axis_info(ctx, cs.Get(), 0, nullptr, nullptr, nullptr, &f, nullptr, nullptr,
                                                  nullptr) ||
        !(f > 0.0) || !std::isfinite(f))
        return false;
    *factor = f;
    return true;
}

std::string ProjEquivalentEpsg(const ProjLibrary *lib, PJ_CONTEXT *ctx, PJ *crs)
{
    const char *auth = lib->proj_get_id_auth_name(crs, 0);
    const char *code = lib->proj_get_id_code(crs, 0);
    if (auth && code && std::strcmp(auth, "EPSG") == 0)
        return code;
    int *confidence = nullptr;
    PJ_OBJ_LIST *candidates = lib->proj_identify(ctx, crs, "EPSG", nullptr, &confidence);
    std::string result;
    if (candidates) {
        const int count = lib->proj_list_get_count(candidates);
        for (int i = 0; i < count && result.empty(); i++) {
            CProjObject candidate(lib, lib->proj_list_get(ctx, candidates, i));
            const char *id = candidate.Get() ? lib->proj_get_id_code(candidate.Get(), 0) : nullptr;
            // Only a system that converts exactly like the definition takes
            // its place: identification by name alone is not enough.
            if (id && lib->proj_is_equivalent_to_with_ctx(ctx, candidate.Get(), crs,
                                                           PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
                result = id;
        }
        lib->proj_list_destroy(candidates);
    }
    if (confidence)
        lib->proj_int_list_destroy(confidence);
    return result;
}
