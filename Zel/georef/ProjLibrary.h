// What the coordinate-system code shares of the projection library: its
// functions, opened the first time a system is converted (runs that write
// no georeferenced file never map it), the program's one context, objects
// destroyed with their holder, and a conversion's parameters by their EPSG
// codes. Only georef's coordinate-system files include this header; the
// rest of the program sees CoordSystem.h.
#ifndef ZEL_GEOREF_PROJLIBRARY_H
#define ZEL_GEOREF_PROJLIBRARY_H

#include <string>

#include ZEL_PROJ_HEADER
#include ZEL_PROJ_BUILDER_HEADER

#include "platform/SharedLibrary.h"

#define ZEL_PROJ_FUNCTIONS(X) \
    X(proj_context_create) X(proj_create) X(proj_destroy) X(proj_get_type) X(proj_as_wkt) \
    X(proj_get_id_auth_name) X(proj_get_id_code) X(proj_identify) X(proj_list_get_count) X(proj_list_get) \
    X(proj_list_destroy) X(proj_int_list_destroy) X(proj_is_equivalent_to_with_ctx) X(proj_get_name) \
    X(proj_crs_get_coordoperation) X(proj_coordoperation_get_method_info) X(proj_coordoperation_get_param_count) \
    X(proj_coordoperation_get_param) X(proj_crs_get_datum_forced) X(proj_crs_get_coordinate_system) \
    X(proj_cs_get_axis_info) X(proj_crs_get_geodetic_crs) X(proj_log_level) X(proj_create_conversion) \
    X(proj_create_projected_crs) X(proj_create_cartesian_2D_cs)
struct ProjLibrary {
    ZEL_PROJ_FUNCTIONS(ZEL_LIBRARY_POINTER)
};

// The library's functions with the program's one context, or null when the
// library cannot be opened. Every call runs on the user-interface thread.
const ProjLibrary *Proj(PJ_CONTEXT **context);

// One object of the library, destroyed with it.
class CProjObject {
public:
    CProjObject(const ProjLibrary *lib, PJ *object) : m_lib(lib), m_object(object) {}
    ~CProjObject()
    {
        if (m_object)
            m_lib->proj_destroy(m_object);
    }
    CProjObject(const CProjObject &) = delete;
    CProjObject &operator=(const CProjObject &) = delete;
    PJ *Get() const { return m_object; }

private:
    const ProjLibrary *m_lib;
    PJ *m_object;
};

bool IsGeographicType(PJ_TYPE type);
bool IsCrsType(PJ_TYPE type);

// "%.15g" of a value.
std::string ProjNumber(double value);

// The parameters of a conversion by their EPSG codes, in degrees for
// angles and in the system's unit for lengths.
class CProjParams {
public:
    CProjParams(const ProjLibrary *lib, PJ_CONTEXT *ctx, PJ *operation, double unitMetres);
    bool Get(int code, double *value) const;

private:
    static constexpr int kMax = 16;
    int m_codes[kMax] = {};
    double m_values[kMax] = {};
    int m_count = 0;
};

// The unit of a system's first axis, in metres (radians per unit for a
// geographic one); false when the library cannot tell.
bool ProjAxisUnit(const ProjLibrary *lib, PJ_CONTEXT *ctx, PJ *crs, double *factor);

// The EPSG code of a system equivalent to crs (its own when it has one);
// "" when the library finds none.
std::string ProjEquivalentEpsg(const ProjLibrary *lib, PJ_CONTEXT *ctx, PJ *crs);

#endif
