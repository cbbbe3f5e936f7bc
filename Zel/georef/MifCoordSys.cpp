// The CoordSys clause of MIF and TAB files: "CoordSys Earth Projection p,
// d, "unit", parameters..." with MIF's numbers of projections and datums.
// A system is written when MIF has its projection and its datum, and read
// back into the projection library's system built from the same numbers.
#include "georef/CoordSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "georef/Ellipsoid.h"
#include "georef/ProjLibrary.h"

namespace {

// The datums MIF numbers, by the EPSG codes of their geographic systems.
struct MifDatum {
    int mif;
    int geographic;
};
const MifDatum kMifDatums[] = {
    {104, 4326}, // WGS 84
    {74, 4269},  // NAD83
    {62, 4267},  // NAD27
    {79, 4277},  // OSGB36
    {33, 4171},  // RGF93
    {115, 4258}, // ETRS89
    {116, 4283}, // GDA94
    {117, 4167}, // NZGD2000
    {28, 4230},  // ED50
    {103, 4322}, // WGS 72
    {102, 4760}, // WGS 66
    {150, 4148}, // Hartebeesthoek94
    {97, 4301},  // Tokyo
    {152, 4612}, // JGD2000
    {12, 4202},  // AGD66
    {13, 4203},  // AGD84
    {92, 4618},  // SAD69
    {1001, 4284}, // Pulkovo 1942
    {154, 4214}, // Beijing 1954
    {112, 4124}, // RT90
    {25, 4211},  // Batavia
    {39, 4236},  // Hu Tzu Shan 1950
};

// MIF's linear units: their names in a clause, their numbers in the
// projection files' form, and their length.
struct MifUnit {
    const char *name;
    int number;
    double metres;
    const char *projName; // the unit's name in the library
};
const MifUnit kMifUnits[] = {
    {"m", 7, 1.0, "metre"},
    {"ft", 3, 0.3048, "foot"},
    {"survey ft", 8, 1200.0 / 3937.0, "US survey foot"},
    {"km", 1, 1000.0, "kilometre"},
    {"mi", 0, 1609.344, "Statute mile"},
    {"yd", 4, 0.9144, "yard"},
    {"in", 2, 0.0254, "inch"},
    {"cm", 6, 0.01, "centimetre"},
    {"mm", 5, 0.001, "millimetre"},
    {"nmi", 9, 1852.0, "nautical mile"},
    {"li", 30, 0.201168, "US survey link"},
    {"ch", 31, 20.1168, "US survey chain"},
    {"rd", 32, 5.0292, "rod"},
};

const MifUnit *UnitOfLength(double metres)
{
    for (const MifUnit &u : kMifUnits)
        if (std::fabs(metres - u.metres) < 1e-9 * u.metres)
            return &u;
    return nullptr;
}

// EPSG's codes of the parameters a clause carries.
enum : int {
    kLatOrigin = 8801,
    kLonOrigin = 8802,
    kScale = 8805,
    kFalseEasting = 8806,
    kFalseNorthing = 8807,
    kLatFalseOrigin = 8821,
    kLonFalseOrigin = 8822,
    kParallel1 = 8823,
    kParallel2 = 8824,
    kEastingFalseOrigin = 8826,
    kNorthingFalseOrigin = 8827,
};

struct ParamName {
    int code;
    const char *codeText;
    const char *name;
};
// In the order the library's own systems list them: it tells a system
// built from a clause equal to one of them only when the parameters come
// in that order.
const ParamName kParamNames[] = {
    {kLatFalseOrigin, "8821", "Latitude of false origin"},
    {kLonFalseOrigin, "8822", "Longitude of false origin"},
    {kParallel1, "8823", "Latitude of 1st standard parallel"},
    {kParallel2, "8824", "Latitude of 2nd standard parallel"},
    {kEastingFalseOrigin, "8826", "Easting at false origin"},
    {kNorthingFalseOrigin, "8827", "Northing at false origin"},
    {kLatOrigin, "8801", "Latitude of natural origin"},
    {kLonOrigin, "8802", "Longitude of natural origin"},
    {kScale, "8805", "Scale factor at natural origin"},
    {kFalseEasting, "8806", "False easting"},
    {kFalseNorthing, "8807", "False northing"},
};

size_t ParamRank(int code)
{
    for (size_t i = 0; i < std::size(kParamNames); i++)
        if (kParamNames[i].code == code)
            return i;
    return std::size(kParamNames);
}

const ParamName &ParamNameOf(int code)
{
    for (const ParamName &p : kParamNames)
        if (p.code == code)
            return p;
    return kParamNames[0];
}

bool IsLength(int code)
{
    return code == kFalseEasting || code == kFalseNorthing || code == kEastingFalseOrigin ||
           code == kNorthingFalseOrigin;
}

bool IsScale(int code)
{
    return code == kScale;
}

// A projection MIF has: its number, the method (by EPSG code, or by the
// library's name for the methods EPSG lacks), the parameters in the
// clause's order, and those the clause cannot carry, which the system
// must have at the value given (the clause's projection assumes them).
struct MifProjection {
    int mif;
    int method; // 0: by name
    const char *name;
    std::vector<int> params;
    std::vector<std::pair<int, double>> fixed;
};

const std::vector<MifProjection> &MifProjections()
{
    const std::vector<int> conic = {kLonFalseOrigin, kLatFalseOrigin, kParallel1, kParallel2, kEastingFalseOrigin,
                                    kNorthingFalseOrigin};
    const std::vector<std::pair<int, double>> noFalseOrigin = {{kFalseEasting, 0.0}, {kFalseNorthing, 0.0}};
    static const std::vector<MifProjection> table = {
        {8, 9807, "Transverse Mercator", {kLonOrigin, kLatOrigin, kScale, kFalseEasting, kFalseNorthing}, {}},
        {3, 9802, "Lambert Conic Conformal (2SP)", conic, {}},
        {19, 9803, "Lambert Conic Conformal (2SP Belgium)", conic, {}},
        {9, 9822, "Albers Equal Area", conic, {}},
        {6, 1119, "Equidistant Conic", conic, {}},
        {27, 9818, "American Polyconic", {kLonOrigin, kLatOrigin, kFalseEasting, kFalseNorthing}, {}},
        {30, 9806, "Cassini-Soldner", {kLonOrigin, kLatOrigin, kFalseEasting, kFalseNorthing}, {}},
        {31, 9809, "Oblique Stereographic", {kLonOrigin, kLatOrigin, kScale, kFalseEasting, kFalseNorthing}, {}},
        {18, 9811, "New Zealand Map Grid", {kLonOrigin, kLatOrigin, kFalseEasting, kFalseNorthing}, {}},
        {10, 9804, "Mercator (variant A)", {kLonOrigin},
         {{kLatOrigin, 0.0}, {kScale, 1.0}, {kFalseEasting, 0.0}, {kFalseNorthing, 0.0}}},
        {26, 9805, "Mercator (variant B)", {kLonOrigin, kParallel1}, noFalseOrigin},
        {2, 9835, "Lambert Cylindrical Equal Area", {kLonOrigin, kParallel1}, noFalseOrigin},
        {11, 0, "Miller Cylindrical", {kLonOrigin}, noFalseOrigin},
        {12, 0, "Robinson", {kLonOrigin}, noFalseOrigin},
        {13, 0, "Mollweide", {kLonOrigin}, noFalseOrigin},
        {14, 0, "Eckert IV", {kLonOrigin}, noFalseOrigin},
        {15, 0, "Eckert VI", {kLonOrigin}, noFalseOrigin},
        {16, 0, "Sinusoidal", {kLonOrigin}, noFalseOrigin},
        {17, 0, "Gall Stereographic", {kLonOrigin}, noFalseOrigin},
    };
    return table;
}

const MifProjection *ProjectionOfMethod(int method, const char *name)
{
    for (const MifProjection &p : MifProjections())
        if (p.method ? p.method == method : name && std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

const MifProjection *ProjectionOfNumber(int mif)
{
    for (const MifProjection &p : MifProjections())
        if (p.mif == mif)
            return &p;
    return nullptr;
}

// The MIF number of the system's datum: the datum of one of the table's
// geographic systems; 0 for any other.
int MifDatumOf(const ProjLibrary *lib, PJ_CONTEXT *ctx, PJ *crs)
{
    CProjObject geodetic(lib, lib->proj_crs_get_geodetic_crs(ctx, crs));
    if (!geodetic.Get())
        return 0;
    const char *auth = lib->proj_get_id_auth_name(geodetic.Get(), 0);
    const char *code = lib->proj_get_id_code(geodetic.Get(), 0);
    if (auth && code && std::strcmp(auth, "EPSG") == 0)
        for (const MifDatum &d : kMifDatums)
            if (d.geographic == std::atoi(code))
                return d.mif;
    // A system described by its parameters: the table's system it equals.
    for (const MifDatum &d : kMifDatums) {
        CProjObject known(lib, lib->proj_create(ctx, ("EPSG:" + std::to_string(d.geographic)).c_str()));
        if (known.Get() && lib->proj_is_equivalent_to_with_ctx(ctx, known.Get(), geodetic.Get(),
                                                                PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
            return d.mif;
    }
    return 0;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

// --- Reading a clause ---

// The comma-separated fields after "Earth Projection": numbers, and a unit
// in quotes. False for a clause of another form.
bool ClauseFields(const std::string &clause, std::vector<std::string> *fields)
{
    const size_t at = clause.find("Earth Projection");
    if (at == std::string::npos)
        return false;
    std::string rest = clause.substr(at + std::strlen("Earth Projection"));
    const size_t bounds = rest.find("Bounds");
    if (bounds != std::string::npos)
        rest.resize(bounds);
    std::string field;
    bool quoted = false;
    for (char c : rest) {
        if (c == '"') {
            quoted = !quoted;
            field += c;
        } else if (c == ',' && !quoted) {
            fields->push_back(field);
            field.clear();
        } else if (quoted || (c != ' ' && c != '\t' && c != '\r' && c != '\n')) {
            field += c;
        }
    }
    fields->push_back(field);
    return !quoted;
}

bool FieldNumber(const std::string &field, double *value)
{
    char *end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (field.empty() || *end || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

const MifUnit *FieldUnit(const std::string &field)
{
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        const std::string name = field.substr(1, field.size() - 2);
        for (const MifUnit &u : kMifUnits)
            if (name == u.name)
                return &u;
        return nullptr;
    }
    double number;
    if (!FieldNumber(field, &number))
        return nullptr;
    for (const MifUnit &u : kMifUnits)
        if (number == u.number)
            return &u;
    return nullptr;
}

PJ_PARAM_DESCRIPTION Parameter(int code, double value, const MifUnit &unit)
{
    PJ_PARAM_DESCRIPTION p{};
    p.name = ParamNameOf(code).name;
    p.auth_name = "EPSG";
    p.code = ParamNameOf(code).codeText;
    p.value = value;
    if (IsLength(code)) {
        p.unit_name = unit.projName;
        p.unit_conv_factor = unit.metres;
        p.unit_type = PJ_UT_LINEAR;
    } else if (IsScale(code)) {
        p.unit_name = "unity";
        p.unit_conv_factor = 1.0;
        p.unit_type = PJ_UT_SCALE;
    } else {
        p.unit_name = "degree";
        p.unit_conv_factor = 1.0 / kRadToDeg;
        p.unit_type = PJ_UT_ANGULAR;
    }
    return p;
}

} // namespace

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
    const int datum = MifDatumOf(lib, ctx, crs.Get());
    if (!datum)
        return "";
    if (IsGeographicType(type))
        return "CoordSys Earth Projection 1, " + std::to_string(datum);

    double unitMetres = 0;
    if (!ProjAxisUnit(lib, ctx, crs.Get(), &unitMetres))
        return "";
    const MifUnit *unit = UnitOfLength(unitMetres);
    CProjObject operation(lib, lib->proj_crs_get_coordoperation(ctx, crs.Get()));
    const char *methodName = nullptr, *methodCode = nullptr;
    if (!unit || !operation.Get() ||
        !lib->proj_coordoperation_get_method_info(ctx, operation.Get(), &methodName, nullptr, &methodCode))
        return "";
    const MifProjection *projection = ProjectionOfMethod(methodCode ? std::atoi(methodCode) : 0, methodName);
    if (!projection)
        return "";
    const CProjParams params(lib, ctx, operation.Get(), unitMetres);
    for (const auto &[code, value] : projection->fixed) {
        double v;
        if (!params.Get(code, &v) || !Near(v, value))
            return "";
    }
    std::string clause = "CoordSys Earth Projection " + std::to_string(projection->mif) + ", " +
                         std::to_string(datum) + ", \"" + unit->name + "\"";
    for (int code : projection->params) {
        double v;
        if (!params.Get(code, &v))
            return "";
        clause += ", " + ProjNumber(v);
    }
    return clause;
}

std::string CoordSysFromMifClause(const std::string &clause)
{
    std::vector<std::string> fields;
    double number[2];
    if (!ClauseFields(clause, &fields) || fields.size() < 2 || !FieldNumber(fields[0], &number[0]) ||
        !FieldNumber(fields[1], &number[1]))
        return "";
    const int projectionNumber = static_cast<int>(number[0]);
    int geographic = 0;
    for (const MifDatum &d : kMifDatums)
        if (d.mif == number[1])
            geographic = d.geographic;
    if (!geographic)
        return "";
    const std::string base = CoordSysFromEpsg(geographic);
    if (projectionNumber == 1)
        return base;
    const MifProjection *projection = ProjectionOfNumber(projectionNumber);
    const MifUnit *unit = fields.size() > 2 ? FieldUnit(fields[2]) : nullptr;
    if (!projection || !unit || fields.size() < 3 + projection->params.size())
        return "";
    std::vector<PJ_PARAM_DESCRIPTION> params;
    for (size_t i = 0; i < projection->params.size(); i++) {
        double v;
        if (!FieldNumber(fields[3 + i], &v))
            return "";
        params.push_back(Parameter(projection->params[i], v, *unit));
    }
    for (const auto &[code, value] : projection->fixed)
        params.push_back(Parameter(code, value, *unit));
    std::stable_sort(params.begin(), params.end(), [](const PJ_PARAM_DESCRIPTION &a, const PJ_PARAM_DESCRIPTION &b) {
        return ParamRank(std::atoi(a.code)) < ParamRank(std::atoi(b.code));
    });

    PJ_CONTEXT *ctx = nullptr;
    const ProjLibrary *lib = Proj(&ctx);
    if (!lib)
        return "";
    CProjObject geodetic(lib, lib->proj_create(ctx, base.c_str()));
    const std::string methodCode = std::to_string(projection->method);
    CProjObject conversion(lib, lib->proj_create_conversion(
                                    ctx, "MIF CoordSys", nullptr, nullptr, projection->name, projection->method ? "EPSG" : nullptr,
                                    projection->method ? methodCode.c_str() : nullptr, static_cast<int>(params.size()),
                                    params.data()));
    if (!geodetic.Get() || !conversion.Get())
        return "";
    // MIF's coordinates are eastings and northings; systems such as New
    // Zealand's list the northing first, and the library tells a system
    // equal to them only with its axes in their order.
    std::string wkt;
    for (const PJ_CARTESIAN_CS_2D_TYPE axes : {PJ_CART2D_EASTING_NORTHING, PJ_CART2D_NORTHING_EASTING}) {
        CProjObject cs(lib, lib->proj_create_cartesian_2D_cs(ctx, axes, unit->projName, unit->metres));
        CProjObject crs(lib, cs.Get() ? lib->proj_create_projected_crs(ctx, "MIF CoordSys", geodetic.Get(),
                                                                         conversion.Get(), cs.Get())
                                      : nullptr);
        if (!crs.Get())
            return "";
        const std::string epsg = ProjEquivalentEpsg(lib, ctx, crs.Get());
        if (!epsg.empty())
            return "EPSG:" + epsg;
        if (wkt.empty()) {
            const char *text = lib->proj_as_wkt(ctx, crs.Get(), PJ_WKT2_2019, nullptr);
            wkt = text ? text : "";
        }
    }
    // A system EPSG lacks keeps its whole description.
    return wkt;
}
