#include "formats/DxfGroups.h"

#include <cctype>
#include <cfloat>
#include <cmath>

namespace dxf {

// Doubles from the file become floats of the model: non-numbers read as 0,
// and values beyond the float range are held at its ends rather than
// converted undefined.
float ToFloat(double v)
{
    if (std::isnan(v))
        return 0.0f;
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

// A value as a number: the leading number of the text, 0 for none (a
// malformed value reads as 0, infinities and NaN too).
double NumberValue(const std::string &value)
{
    char *end = nullptr;
    const double v = StrToDoubleC(value.c_str(), &end);
    if (end == value.c_str() || !std::isfinite(v))
        return 0.0;
    return v;
}

std::string UpperName(const std::string &name)
{
    std::string upper = name;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

EntityKind KindOf(const std::string &name)
{
    static const struct {
        const char *name;
        EntityKind kind;
    } kNames[] = {{"LINE", EntityKind::Line},       {"POLYLINE", EntityKind::Polyline},
                  {"VERTEX", EntityKind::Vertex},   {"TEXT", EntityKind::Text},
                  {"POINT", EntityKind::Point},     {"CIRCLE", EntityKind::Circle},
                  {"ARC", EntityKind::Arc},         {"LWPOLYLINE", EntityKind::LwPolyline},
                  {"HATCH", EntityKind::Hatch},     {"SEQEND", EntityKind::SeqEnd},
                  {"ELLIPSE", EntityKind::Ellipse}, {"SPLINE", EntityKind::Spline},
                  {"INSERT", EntityKind::Insert},   {"MTEXT", EntityKind::MText},
                  {"ATTRIB", EntityKind::Attrib},   {"ATTDEF", EntityKind::AttDef},
                  {"DIMENSION", EntityKind::Dimension}, {"LEADER", EntityKind::Leader}};
    for (const auto &n : kNames)
        if (NamesEqual(name, n.name))
            return n.kind;
    return EntityKind::Other;
}

} // namespace dxf
