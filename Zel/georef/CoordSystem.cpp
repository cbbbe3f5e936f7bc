/*
 * Builds, recognises and describes coordinate systems as strings that PROJ reads: EPSG codes, PROJ
 * parameter strings or WKT. The builders assemble text from the ellipsoid and State Plane tables.
 * The queries parse a definition afresh at each call and fall back to the definition itself, false
 * or an empty string when PROJ is not there or cannot read it. For DEMs the matching runs the
 * other way: a parsed projection is compared with UTM's constants and the State Plane tables to
 * find its zone.
 */
#include "georef/CoordSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "georef/Ellipsoid.h"
#include "georef/ProjLibrary.h"
#include "georef/StatePlane.h"

namespace {

// The ellipsoid of a table row as PROJ parameters: the named ellipsoids of
// the datums PROJ knows, else the radius and eccentricity of the row.
std::string EllipsoidTerms(int row)
{
    // Callers must have checked the row, which is used as an index here. Naming the datum, not
    // just the ellipsoid, lets CoordSysDemReference recognise the system later; a row that falls
    // through to +a and +es carries no datum name it knows.
    const std::string name = g_Ellipsoids[row].name;
    if (name == "Clarke 1866")
        return "+datum=NAD27";
    if (name == "GRS 1980")
        return "+datum=NAD83";
    if (name == "WGS-84")
        return "+datum=WGS84";
    return "+a=" + ProjNumber(g_Ellipsoids[row].radius) + " +es=" + ProjNumber(g_Ellipsoids[row].eccSquared);
}

// The ellipsoid of a State Plane table row: one of the two datums, or
// Michigan's enlarged Clarke 1866.
std::string ZoneEllipsoidTerms(const StatePlaneZone &zone)
{
    if (zone.p[0] == 6378137.0)
        return "+datum=NAD83";
    if (zone.p[0] == 6378206.4)
        return "+datum=NAD27";
    return "+a=" + ProjNumber(zone.p[0]) + " +es=" + ProjNumber(zone.p[1]);
}

// The DEM's horizontal datum code of the datum's name; 0 for any other.
int DemDatum(const std::string &name)
{
    // A substring is enough, so a longer name such as "World Geodetic System 1984 ensemble" still
    // finds its code.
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
        // The order of the terms matters: the calls on the left fill deg and v before Near reads
        // them, and && stops at the first that fails, so v is not read unset. These rows hold the
        // central meridian in p[2], the scale in p[3], the origin latitude in p[6] and the false
        // easting and northing in p[7] and p[8].
        return method == 9807 && PackedDmsToDegrees(p[2], &deg[0]) && PackedDmsToDegrees(p[6], &deg[1]) &&
               params.Get(8802, &v[0]) && params.Get(8801, &v[1]) && params.Get(8805, &v[2]) &&
               params.Get(8806, &v[3]) && params.Get(8807, &v[4]) && Near(v[0], deg[0], kDeg) &&
               Near(v[1], deg[1], kDeg) && Near(v[2], p[3], 1e-9) && Near(v[3], p[7], kMetres) &&
               Near(v[4], p[8], kMetres);
    // Lambert rows keep the parallels in p[4] and p[5] and the origin latitude in p[6], so deg[3]
    // is compared with the latitude, deg[1] and deg[2] with the parallels.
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
    // +type=crs makes PROJ create a coordinate system; without it the string would be read as an
    // operation and fail the IsCrsType tests below.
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
    // Zone 33 south on the WGS-84 row gives "+proj=utm +zone=33 +south +datum=WGS84 +units=m
    // +no_defs +type=crs".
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
        terms = "+proj=tmerc +lat_0=" + ProjNumber(deg[1]) + " +lon_0=" + ProjNumber(deg[0]) + " +k=" + ProjNumber(p[3]) +
                " +x_0=" + ProjNumber(p[7]) + " +y_0=" + ProjNumber(p[8]);
        break;
    case kStatePlaneLambert:
        if (!PackedDmsToDegrees(p[2], &deg[0]) || !PackedDmsToDegrees(p[4], &deg[1]) ||
            !PackedDmsToDegrees(p[5], &deg[2]) || !PackedDmsToDegrees(p[6], &deg[3]))
            return "";
        terms = "+proj=lcc +lat_1=" + ProjNumber(deg[1]) + " +lat_2=" + ProjNumber(deg[2]) + " +lat_0=" + ProjNumber(deg[3]) +
                " +lon_0=" + ProjNumber(deg[0]) + " +x_0=" + ProjNumber(p[7]) + " +y_0=" + ProjNumber(p[8]);
        break;
    case kStatePlanePolyconic:
        if (!PackedDmsToDegrees(p[2], &deg[0]) || !PackedDmsToDegrees(p[3], &deg[1]))
            return "";
        terms = "+proj=poly +lat_0=" + ProjNumber(deg[1]) + " +lon_0=" + ProjNumber(deg[0]) + " +x_0=" + ProjNumber(p[4]) +
                " +y_0=" + ProjNumber(p[5]);
        break;
    default:
        return "";
    }
    terms += " " + ZoneEllipsoidTerms(zone);
    // Only the projected coordinates change unit: PROJ reads +x_0 and +y_0 in metres whatever
    // +units says, so the table's false origins go in unscaled for feet too.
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
    const std::string code = ProjEquivalentEpsg(lib, ctx, crs.Get());
    return code.empty() ? definition : "EPSG:" + code;
}

int CoordSysEpsgCode(const std::string &definition, bool *geographic)
{
    // Set before the code is looked up, so the caller gets it even when 0 is returned.
    if (geographic)
        *geographic = CoordSysIsGeographic(definition);
    const std::string canonical = CanonicalCoordSys(definition);
    // Without PROJ the canonical form is the definition itself, so "EPSG:32633" still gives 32633,
    // while geographic reads false.
    if (canonical.compare(0, 5, "EPSG:") != 0)
        return 0;
    return std::atoi(canonical.c_str() + 5);
}

std::string CoordSysName(const std::string &definition)
{
    PJ_CONTEXT *ctx = nullptr;
    const ProjLibrary *lib = definition.empty() ? nullptr : Proj(&ctx);
    if (!lib)
        return definition;
    CProjObject crs(lib, lib->proj_create(ctx, definition.c_str()));
    const char *name = crs.Get() ? lib->proj_get_name(crs.Get()) : nullptr;
    // The name belongs to the PROJ object, so it is copied into the returned string before crs
    // goes out of scope.
    return name && *name ? name : definition;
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
    // Only the first axis is asked for its factor, radians or metres per unit. The outputs are
    // still untouched here, so a false return leaves the caller's values alone.
    if (!cs.Get() ||
        !lib->proj_cs_get_axis_info(ctx, cs.Get(), 0, nullptr, nullptr, nullptr, &factor, nullptr, nullptr, nullptr) ||
        !(factor > 0.0) || !std::isfinite(factor))
        return false;
    // A geographic system's factor is radians per unit.
    const bool geographic = IsGeographicType(lib->proj_get_type(crs.Get()));
    // A factor of 0.0174532925 comes to 1 and passes; grads come to 0.9 and are refused, since the
    // outputs can only say degrees or a length in metres.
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
    // The forced query also gives a datum for a system defined on a datum ensemble, where the
    // plain one would give none.
    CProjObject datum(lib, lib->proj_crs_get_datum_forced(ctx, crs.Get()));
    const char *datumName = datum.Get() ? lib->proj_get_name(datum.Get()) : nullptr;
    // Built aside and copied to out only at a successful return, so a refusal leaves the caller's
    // value as it was.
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
        // The scale is what a coordinate is multiplied by to reach the ground units: 0.5 degrees
        // becomes 1800 arc-seconds.
        ref.scale = 3600.0;
        *out = ref;
        return true;
    }
    // A DEM's lengths are metres or US survey feet (readers take its feet
    // for those); coordinates in any other unit are converted to metres.
    if (!(unit > 0.0) || !std::isfinite(unit))
        return false;
    // About 0.3048006 m. The international foot, 0.3048 m, differs by 6e-7 and so fails the
    // tolerance below; its coordinates are scaled by 0.3048 into metres instead.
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
        // A UTM central meridian lies at 6 * zone - 183, so -117 gives 11 and 15 gives 33. A
        // meridian between zones, such as -116, gives 11.17 and goes on to the State Plane search.
        const double zone = (v[0] + 183.0) / 6.0;
        if (Near(zone, std::round(zone), 1e-6) && zone >= 1 && zone <= 60) {
            ref.system = 1;
            ref.zone = static_cast<int>(std::lround(zone)) * (v[4] > 0.0 ? -1 : 1);
            *out = ref;
            return true;
        }
    }
    // Only the two North American datums have a table; for the others it is null, the loop does
    // not run and the result is false.
    const StatePlaneZone *table = ref.datum == 1 ? g_StatePlaneNAD27 : ref.datum == 4 ? g_StatePlaneNAD83 : nullptr;
    for (int i = 0; table && i < kStatePlaneZoneCount; i++)
        if (table[i].code > 0 && IsZoneProjection(table[i], method, params)) {
            ref.system = 2;
            ref.zone = table[i].code;
            // Readers lay NAD27 zones out in US survey feet whatever the
            // units code says.
            if (ref.datum == 1) {
                // Replaces the units chosen above: coordinates in metres get the scale 1 /
                // 0.3048006 = 3.28083, those already in US survey feet stay at 1.
                ref.groundUnits = 1;
                ref.scale = usFeet ? 1.0 : unit / kUsFoot;
            }
            *out = ref;
            return true;
        }
    return false;
}

// An empty result means refused, as any text is when PROJ is not there, because CoordSysEsriWkt
// then returns nothing.
std::string CoordSysFromWkt(const std::string &wkt)
{
    // Only a system the exports can name again in a .prj is taken.
    return CoordSysEsriWkt(wkt).empty() ? std::string() : CanonicalCoordSys(wkt);
}
