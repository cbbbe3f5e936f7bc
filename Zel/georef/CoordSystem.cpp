#include "georef/CoordSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include ZEL_PROJ_HEADER

#include "georef/Ellipsoid.h"
#include "georef/StatePlane.h"
#include "platform/SharedLibrary.h"

namespace {

// The projection library is large and brings its database and network
// libraries along: it is opened only when a coordinate system is converted.
#define ZEL_PROJ_FUNCTIONS(X) \
    X(proj_context_create) X(proj_create) X(proj_destroy) X(proj_get_type) X(proj_as_wkt) \
    X(proj_get_id_auth_name) X(proj_get_id_code) X(proj_identify) X(proj_list_get_count) X(proj_list_get) \
    X(proj_list_destroy) X(proj_int_list_destroy) X(proj_is_equivalent_to_with_ctx) X(proj_get_name) \
    X(proj_crs_get_coordoperation) X(proj_coordoperation_get_method_info) X(proj_coordoperation_get_param_count) \
    X(proj_coordoperation_get_param) X(proj_crs_get_datum_forced) X(proj_crs_get_coordinate_system) \
    X(proj_cs_get_axis_info) X(proj_crs_get_geodetic_crs) X(proj_log_level)
ZEL_SHARED_LIBRARY(ProjLibrary, ProjTable, ZEL_PROJ_FUNCTIONS, ZEL_PROJ_SONAME)

// The library's functions with the program's one context, or null when the
// library cannot be opened. Every call runs on the user-interface thread.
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

bool IsGeographicType(PJ_TYPE type)
{
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_GEOGRAPHIC_CRS;
}

bool IsCrsType(PJ_TYPE type)
{
    return IsGeographicType(type) || type == PJ_TYPE_PROJECTED_CRS;
}

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The ellipsoid of a table row as PROJ parameters: the named ellipsoids of
// the datums PROJ knows, else the radius and eccentricity of the row.
std::string EllipsoidTerms(int row)
{
    const std::string name = g_Ellipsoids[row].name;
    if (name == "Clarke 1866")
        return "+datum=NAD27";
    if (name == "GRS 1980")
        return "+datum=NAD83";
    if (name == "WGS-84")
        return "+datum=WGS84";
    return "+a=" + Number(g_Ellipsoids[row].radius) + " +es=" + Number(g_Ellipsoids[row].eccSquared);
}

// The MIF datum number of the common datums, by the datum's name; 0 for
// any other.
int MifDatum(const std::string &name)
{
    if (name.find("North American Datum 1927") != std::string::npos)
        return 62;
    if (name.find("North American Datum 1983") != std::string::npos)
        return 74;
    if (name.find("World Geodetic System 1984") != std::string::npos || name.find("WGS_1984") != std::string::npos ||
        name.find("WGS 84") != std::string::npos)
        return 104;
    return 0;
}

// The MIF name of a linear unit given in metres; "" when MIF has none.
const char *MifUnit(double metres)
{
    struct Unit {
        double metres;
        const char *name;
    };
    static const Unit kUnits[] = {{1.0, "m"}, {0.3048, "ft"}, {1200.0 / 3937.0, "survey ft"}, {1000.0, "km"}};
    for (const Unit &u : kUnits)
        if (std::fabs(metres - u.metres) < 1e-9 * u.metres)
            return u.name;
    return "";
}

// The parameters of a projection by their EPSG codes, in degrees for angles
// and in the system's unit for lengths.
class CProjParams {
public:
    CProjParams(const ProjLibrary *lib, PJ_CONTEXT *ctx, PJ *operation, double unitMetres)
    {
        const int count = lib->proj_coordoperation_get_param_count(ctx, operation);
        for (int i = 0; i < count && i < kMax; i++) {
            const char *code = nullptr;
            double value = 0, factor = 1;
            if (!lib->proj_coordoperation_get_param(ctx, operation, i, nullptr, nullptr, &code, &value, nullptr,
                                                    &factor, nullptr, nullptr, nullptr, nullptr) ||
                !code)
                continue;
            const int epsg = std::atoi(code);
            m_codes[m_count] = epsg;
            // The factor takes angles to radians and lengths to metres.
            const double si = value * factor;
            if (epsg == kScaleCode)
                m_values[m_count] = value;
            else if (IsLengthCode(epsg))
                m_values[m_count] = si / unitMetres;
            else
                m_values[m_count] = si * kRadToDeg;
            m_count++;
        }
    }
    bool Get(int code, double *value) const
    {
        for (int i = 0; i < m_count; i++)
            if (m_codes[i] == code) {
                *value = m_values[i];
                return true;
            }
        return false;
    }

private:
    static constexpr int kScaleCode = 8805;
    // False eastings and northings, at the natural or the false origin.
    static bool IsLengthCode(int code) { return code == 8806 || code == 8807 || code == 8826 || code == 8827; }
    static constexpr int kMax = 16;
    int m_codes[kMax] = {};
    double m_values[kMax] = {};
    int m_count = 0;
};

// The ellipsoid of a State Plane table row: one of the two datums, or
// Michigan's enlarged Clarke 1866.
std::string ZoneEllipsoidTerms(const StatePlaneZone &zone)
{
    if (zone.p[0] == 6378137.0)
        return "+datum=NAD83";
    if (zone.p[0] == 6378206.4)
        return "+datum=NAD27";
    return "+a=" + Number(zone.p[0]) + " +es=" + Number(zone.p[1]);
}

// The DEM's horizontal datum code of the datum's name; 0 for any other.
int DemDatum(const std::string &name)
{
    if (name.find("North American Datum 1927") != std::string::npos)
        return 1;
    if (name.find("World Geodetic System 1972") != std::string::npos)
        return 2;
    if (name.find("World Geodetic System 1984") != std::string::npos)
        return 3;
    if (name.find("North American Datum 1983") != std::string::npos)
        return 4;
    return 0;
}

bool Near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// Whether the projection (EPSG method code, parameters in degrees and
// metres) is the zone's of the converter's table.
bool IsZoneProjection(const StatePlaneZone &zone, int method, const CProjParams &params)
{
    constexpr double kDeg = 1e-6, kMetres = 0.01;
    const double *p = zone.p;
    double deg[4] = {0, 0, 0, 0}, v[6];
    switch (zone.type) {
    case kStatePlaneTransverseMercator:
        return method == 9807 && PackedDmsToDegrees(p[2], &deg[0]) && PackedDmsToDegrees(p[6], &deg[1]) &&
               params.Get(8802, &v[0]) && params.Get(8801, &v[1]) && params.Get(8805, &v[2]) &&
               params.Get(8806, &v[3]) && params.Get(8807, &v[4]) && Near(v[0], deg[0], kDeg) &&
               Near(v[1], deg[1], kDeg) && Near(v[2], p[3], 1e-9) && Near(v[3], p[7], kMetres) &&
               Near(v[4], p[8], kMetres);
    case kStatePlaneLambert:
        // The two parallels may come in either order.
        return method == 9802 && PackedDmsToDegrees(p[2], &deg[0]) && PackedDmsToDegrees(p[4], &deg[1]) &&
               PackedDmsToDegrees(p[5], &deg[2]) && PackedDmsToDegrees(p[6], &deg[3]) && params.Get(8822, &v[0]) &&
               params.Get(8821, &v[1]) && params.Get(8823, &v[2]) && params.Get(8824, &v[3]) &&
               params.Get(8826, &v[4]) && params.Get(8827, &v[5]) && Near(v[0], deg[0], kDeg) &&
               Near(v[1], deg[3], kDeg) && Near(std::min(v[2], v[3]), std::min(deg[1], deg[2]), kDeg) &&
               Near(std::max(v[2], v[3]), std::max(deg[1], deg[2]), kDeg) && Near(v[4], p[7], kMetres) &&
               Near(v[5], p[8], kMetres);
    case kStatePlanePolyconic:
        return method == 9818 && PackedDmsToDegrees(p[2], &deg[0]) && PackedDmsToDegrees(p[3], &deg[1]) &&
               params.Get(8802, &v[0]) && params.Get(8801, &v[1]) && params.Get(8806, &v[2]) &&
               params.Get(8807, &v[3]) && Near(v[0], deg[0], kDeg) && Near(v[1], deg[1], kDeg) &&
               Near(v[2], p[4], kMetres) && Near(v[3], p[5], kMetres);
    default:
        return false;
    }
}

std::string LonLatWith(const std::string &ellipsoid)
{
    return "+proj=longlat " + ellipsoid + " +no_defs +type=crs";
}

} // namespace

std::string CoordSysFromEpsg(int code)
{
    return code > 0 ? "EPSG:" + std::to_string(code) : std::string();
}

std::string CoordSysLonLat()
{
    return CoordSysFromEpsg(4326);
}

std::string CoordSysGeographic(int ellipsoidRow)
{
    if (ellipsoidRow < 1 || ellipsoidRow > kEllipsoidLast)
        return "";
    return LonLatWith(EllipsoidTerms(ellipsoidRow));
}

std::string CoordSysStatePlaneGeographic(const StatePlaneZone &zone)
{
    return LonLatWith(ZoneEllipsoidTerms(zone));
}

std::string CoordSysUtm(int ellipsoidRow, int zone, bool south)
{
    if (ellipsoidRow < 1 || ellipsoidRow > kEllipsoidLast || zone < 1 || zone > 60)
        return "";
    return "+proj=utm +zone=" + std::to_string(zone) + (south ? " +south " : " ") + EllipsoidTerms(ellipsoidRow) +
           " +units=m +no_defs +type=crs";
}

std::string CoordSysStatePlane(const StatePlaneZone &zone, bool feet)
{
    const double *p = zone.p;
    double deg[4] = {0, 0, 0, 0};
    std::string terms;
    switch (zone.type) {
    case kStatePlaneTransverseMercator:
        if (!PackedDmsToDegrees(p[2], &deg[0]) || !PackedDmsToDegrees(p[6], &deg[1]))
            return "";
        terms = "+proj=tmerc +lat_0=" + Number(deg[1]) + " +lon_0=" + Number(deg[0]) + " +k=" + Number(p[3]) +
                " +x_0=" + Number(p[7]) + " +y_0=" + Number(p[8]);
        break;
    case kStatePlaneLambert:
        if (!PackedDmsToDegrees(p[2], &deg[0]) || !PackedDmsToDegrees(p[4], &deg[1]) ||
            !PackedDmsToDegrees(p[5], &deg[2]) || !PackedDmsToDegrees(p[6], &deg[3]))
            return "";
        terms = "+proj=lcc +lat_1=" + Number(deg[1]) + " +lat_2=" + Number(deg[2]) + " +lat_0=" + Number(deg[3]) +
                " +lon_0=" + Number(deg[0]) + " +x_0=" + Number(p[7]) + " +y_0=" + Number(p[8]);
        break;
    case kStatePlanePolyconic:
        if (!PackedDmsToDegrees(p[2], &deg[0]) || !PackedDmsToDegrees(p[3], &deg[1]))
            return "";
        terms = "+proj=poly +lat_0=" + Number(deg[1]) + " +lon_0=" + Number(deg[0]) + " +x_0=" + Number(p[4]) +
                " +y_0=" + Number(p[5]);
        break;
    default:
        return "";
    }
    terms += " " + ZoneEllipsoidTerms(zone);
    terms += feet ? " +units=us-ft" : " +units=m";
    return terms + " +no_defs +type=crs";
}

std::string CanonicalCoordSys(const std::string &definition)
{
    PJ_CONTEXT *ctx = nullptr;
    const ProjLibrary *lib = definition.empty() ? nullptr : Proj(&ctx);
    if (!lib)
        return definition;
    CProjObject crs(lib, lib->proj_create(ctx, definition.c_str()));
    if (!crs.Get() || !IsCrsType(lib->proj_get_type(crs.Get())))
        return definition;
    const char *auth = lib->proj_get_id_auth_name(crs.Get(), 0);
    const char *code = lib->proj_get_id_code(crs.Get(), 0);
    if (auth && code && std::strcmp(auth, "EPSG") == 0)
        return "EPSG:" + std::string(code);
    int *confidence = nullptr;
    PJ_OBJ_LIST *candidates = lib->proj_identify(ctx, crs.Get(), "EPSG", nullptr, &confidence);
    std::string result = definition;
    if (candidates) {
        const int count = lib->proj_list_get_count(candidates);
        for (int i = 0; i < count && result == definition; i++) {
            CProjObject candidate(lib, lib->proj_list_get(ctx, candidates, i));
            const char *id = candidate.Get() ? lib->proj_get_id_code(candidate.Get(), 0) : nullptr;
            // Only a system that converts exactly like the definition takes
            // its place: identification by name alone is not enough.
            if (id && lib->proj_is_equivalent_to_with_ctx(ctx, candidate.Get(), crs.Get(),
                                                           PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
                result = "EPSG:" + std::string(id);
        }
        lib->proj_list_destroy(candidates);
    }
    if (confidence)
        lib->proj_int_list_destroy(confidence);
    return result;
}

int CoordSysEpsgCode(const std::string &definition, bool *geographic)
{
    if (geographic)
        *geographic = CoordSysIsGeographic(definition);
    const std::string canonical = CanonicalCoordSys(definition);
    if (canonical.compare(0, 5, "EPSG:") != 0)
        return 0;
    return std::atoi(canonical.c_str() + 5);
}

bool CoordSysIsGeographic(const std::string &definition)
{
    PJ_CONTEXT *ctx = nullptr;
    const ProjLibrary *lib = definition.empty() ? nullptr : Proj(&ctx);
    if (!lib)
        return false;
    CProjObject crs(lib, lib->proj_create(ctx, definition.c_str()));
    return crs.Get() && IsGeographicType(lib->proj_get_type(crs.Get()));
}

bool CoordSysUnit(const std::string &definition, bool *degrees, double *metres)
{
    PJ_CONTEXT *ctx = nullptr;
    const ProjLibrary *lib = definition.empty() ? nullptr : Proj(&ctx);
    if (!lib)
        return false;
    CProjObject crs(lib, lib->proj_create(ctx, definition.c_str()));
    if (!crs.Get() || !IsCrsType(lib->proj_get_type(crs.Get())))
        return false;
    CProjObject cs(lib, lib->proj_crs_get_coordinate_system(ctx, crs.Get()));
    double factor = 0;
    if (!cs.Get() ||
        !lib->proj_cs_get_axis_info(ctx, cs.Get(), 0, nullptr, nullptr, nullptr, &factor, nullptr, nullptr, nullptr) ||
        !(factor > 0.0) || !std::isfinite(factor))
        return false;
    // A geographic system's factor is radians per unit.
    const bool geographic = IsGeographicType(lib->proj_get_type(crs.Get()));
    if (geographic && !Near(factor * kRadToDeg, 1.0, 1e-8))
        return false;
    *degrees = geographic;
    *metres = geographic ? 0.0 : factor;
    return true;
}

std::string CoordSysEsriWkt(const std::string &definition)
{
    PJ_CONTEXT *ctx = nullptr;
    const ProjLibrary *lib = definition.empty() ? nullptr : Proj(&ctx);
    if (!lib)
        return "";
    CProjObject crs(lib, lib->proj_create(ctx, definition.c_str()));
    if (!crs.Get() || !IsCrsType(lib->proj_get_type(crs.Get())))
        return "";
    const char *wkt = lib->proj_as_wkt(ctx, crs.Get(), PJ_WKT1_ESRI, nullptr);
    return wkt ? wkt : "";
}

std::string CoordSysMifClause(const std::string &definition)
{
    PJ_CONTEXT *ctx = nullptr;
    const ProjLibrary *lib = definition.empty() ? nullptr : Proj(&ctx);
    if (!lib)
        return "";
    CProjObject crs(lib, lib->proj_create(ctx, definition.c_str()));
    if (!crs.Get())
        return "";
    const PJ_TYPE type = lib->proj_get_type(crs.Get());
    if (!IsCrsType(type))
        return "";
    CProjObject datum(lib, lib->proj_crs_get_datum_forced(ctx, crs.Get()));
    const char *datumName = datum.Get() ? lib->proj_get_name(datum.Get()) : nullptr;
    const int mifDatum = datumName ? MifDatum(datumName) : 0;
    if (!mifDatum)
        return "";
    if (IsGeographicType(type))
        return "CoordSys Earth Projection 1, " + std::to_string(mifDatum);

    CProjObject cs(lib, lib->proj_crs_get_coordinate_system(ctx, crs.Get()));
    double unitMetres = 0;
    if (!cs.Get() || !lib->proj_cs_get_axis_info(ctx, cs.Get(), 0, nullptr, nullptr, nullptr, &unitMetres, nullptr,
                                                  nullptr, nullptr))
        return "";
    const char *unit = MifUnit(unitMetres);
    CProjObject operation(lib, lib->proj_crs_get_coordoperation(ctx, crs.Get()));
    const char *methodCode = nullptr;
    if (!*unit || !operation.Get() ||
        !lib->proj_coordoperation_get_method_info(ctx, operation.Get(), nullptr, nullptr, &methodCode) || !methodCode)
        return "";
    const CProjParams params(lib, ctx, operation.Get(), unitMetres);
    const std::string head = std::to_string(mifDatum) + ", \"" + unit + "\", ";
    double v[6];
    switch (std::atoi(methodCode)) {
    case 9807: // transverse Mercator: origin longitude, latitude, scale, false easting, northing
        if (params.Get(8802, &v[0]) && params.Get(8801, &v[1]) && params.Get(8805, &v[2]) &&
            params.Get(8806, &v[3]) && params.Get(8807, &v[4]))
            return "CoordSys Earth Projection 8, " + head + Number(v[0]) + ", " + Number(v[1]) + ", " +
                   Number(v[2]) + ", " + Number(v[3]) + ", " + Number(v[4]);
        return "";
    case 9802: // Lambert conformal conic with two parallels
        if (params.Get(8822, &v[0]) && params.Get(8821, &v[1]) && params.Get(8823, &v[2]) &&
            params.Get(8824, &v[3]) && params.Get(8826, &v[4]) && params.Get(8827, &v[5]))
            return "CoordSys Earth Projection 3, " + head + Number(v[0]) + ", " + Number(v[1]) + ", " +
                   Number(v[2]) + ", " + Number(v[3]) + ", " + Number(v[4]) + ", " + Number(v[5]);
        return "";
    case 9818: // American polyconic
        if (params.Get(8802, &v[0]) && params.Get(8801, &v[1]) && params.Get(8806, &v[2]) &&
            params.Get(8807, &v[3]))
            return "CoordSys Earth Projection 27, " + head + Number(v[0]) + ", " + Number(v[1]) + ", " +
                   Number(v[2]) + ", " + Number(v[3]);
        return "";
    default:
        return "";
    }
}

bool CoordSysDemReference(const std::string &definition, DemReferenceSystem *out)
{
    PJ_CONTEXT *ctx = nullptr;
    const ProjLibrary *lib = definition.empty() ? nullptr : Proj(&ctx);
    if (!lib)
        return false;
    CProjObject crs(lib, lib->proj_create(ctx, definition.c_str()));
    if (!crs.Get())
        return false;
    const PJ_TYPE type = lib->proj_get_type(crs.Get());
    if (!IsCrsType(type))
        return false;
    CProjObject datum(lib, lib->proj_crs_get_datum_forced(ctx, crs.Get()));
    const char *datumName = datum.Get() ? lib->proj_get_name(datum.Get()) : nullptr;
    DemReferenceSystem ref;
    ref.datum = datumName ? DemDatum(datumName) : 0;
    if (!ref.datum)
        return false;
    CProjObject cs(lib, lib->proj_crs_get_coordinate_system(ctx, crs.Get()));
    double unit = 0;
    if (!cs.Get() ||
        !lib->proj_cs_get_axis_info(ctx, cs.Get(), 0, nullptr, nullptr, nullptr, &unit, nullptr, nullptr, nullptr))
        return false;
    if (IsGeographicType(type)) {
        // Geographic DEMs count in arc-seconds.
        if (!Near(unit * kRadToDeg, 1.0, 1e-8))
            return false;
        ref.system = 0;
        ref.groundUnits = 3;
        ref.scale = 3600.0;
        *out = ref;
        return true;
    }
    // A DEM's lengths are metres or US survey feet (readers take its feet
    // for those); coordinates in any other unit are converted to metres.
    if (!(unit > 0.0) || !std::isfinite(unit))
        return false;
    constexpr double kUsFoot = 1200.0 / 3937.0;
    const bool usFeet = Near(unit, kUsFoot, 1e-12);
    const bool metres = Near(unit, 1.0, 1e-12);
    ref.groundUnits = usFeet ? 1 : 2;
    ref.scale = usFeet || metres ? 1.0 : unit;
    CProjObject operation(lib, lib->proj_crs_get_coordoperation(ctx, crs.Get()));
    const char *methodCode = nullptr;
    if (!operation.Get() ||
        !lib->proj_coordoperation_get_method_info(ctx, operation.Get(), nullptr, nullptr, &methodCode) || !methodCode)
        return false;
    const int method = std::atoi(methodCode);
    const CProjParams params(lib, ctx, operation.Get(), 1.0);
    double v[5];
    // UTM: a southern zone is coded as its negative.
    if (method == 9807 && params.Get(8802, &v[0]) && params.Get(8801, &v[1]) && params.Get(8805, &v[2]) &&
        params.Get(8806, &v[3]) && params.Get(8807, &v[4]) && Near(v[1], 0.0, 1e-9) && Near(v[2], 0.9996, 1e-12) &&
        Near(v[3], 500000.0, 1e-6) && (Near(v[4], 0.0, 1e-6) || Near(v[4], 10000000.0, 1e-6))) {
        const double zone = (v[0] + 183.0) / 6.0;
        if (Near(zone, std::round(zone), 1e-6) && zone >= 1 && zone <= 60) {
            ref.system = 1;
            ref.zone = static_cast<int>(std::lround(zone)) * (v[4] > 0.0 ? -1 : 1);
            *out = ref;
            return true;
        }
    }
    const StatePlaneZone *table = ref.datum == 1 ? g_StatePlaneNAD27 : ref.datum == 4 ? g_StatePlaneNAD83 : nullptr;
    for (int i = 0; table && i < kStatePlaneZoneCount; i++)
        if (table[i].code > 0 && IsZoneProjection(table[i], method, params)) {
            ref.system = 2;
            ref.zone = table[i].code;
            // Readers lay NAD27 zones out in US survey feet whatever the
            // units code says.
            if (ref.datum == 1) {
                ref.groundUnits = 1;
                ref.scale = usFeet ? 1.0 : unit / kUsFoot;
            }
            *out = ref;
            return true;
        }
    return false;
}

std::string CoordSysFromWkt(const std::string &wkt)
{
    // Only a system the exports can name again in a .prj is taken.
    return CoordSysEsriWkt(wkt).empty() ? std::string() : CanonicalCoordSys(wkt);
}

std::string CoordSysFromMifClause(const std::string &clause)
{
    const size_t at = clause.find("Earth Projection");
    if (at == std::string::npos)
        return "";
    std::string rest = clause.substr(at + std::strlen("Earth Projection"));
    // Cut a Bounds part off.
    const size_t bounds = rest.find("Bounds");
    if (bounds != std::string::npos)
        rest.resize(bounds);
    int projection = 0, datum = 0;
    if (std::sscanf(rest.c_str(), " %d , %d", &projection, &datum) != 2)
        return "";
    const char *datumTerms = datum == 62 ? "+datum=NAD27" : datum == 74 ? "+datum=NAD83" : datum == 104 ? "+datum=WGS84"
                                                                                                      : nullptr;
    if (!datumTerms)
        return "";
    if (projection == 1)
        return CanonicalCoordSys(LonLatWith(datumTerms));
    if (projection != 8)
        return "";
    const size_t open = rest.find('"');
    const size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
    if (close == std::string::npos)
        return "";
    const std::string unit = rest.substr(open + 1, close - open - 1);
    double v[5];
    if (std::sscanf(rest.c_str() + close + 1, " , %lf , %lf , %lf , %lf , %lf", &v[0], &v[1], &v[2], &v[3], &v[4]) !=
        5)
        return "";
    // The clause gives the false origin in its own unit, PROJ in metres.
    const char *units = unit == "m" ? "+units=m" : unit == "ft" ? "+units=ft" : unit == "survey ft" ? "+units=us-ft"
                                                                                                    : nullptr;
    const double metres = unit == "m" ? 1.0 : unit == "ft" ? 0.3048 : 1200.0 / 3937.0;
    if (!units)
        return "";
    return CanonicalCoordSys("+proj=tmerc +lat_0=" + Number(v[1]) + " +lon_0=" + Number(v[0]) + " +k=" +
                             Number(v[2]) + " +x_0=" + Number(v[3] * metres) + " +y_0=" + Number(v[4] * metres) +
                             " " + datumTerms + " " + units + " +no_defs +type=crs");
}
