// Conversions of the control points' targets between latitude/longitude,
// UTM and State Plane coordinates.
#include "georef/ControlPt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "georef/Ellipsoid.h"
#include "georef/StatePlane.h"
#include "georef/Utm.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {

// The eastings and northings a UTM zone holds: its false easting 500 km
// from a central meridian 3 degrees from either edge (334 km at the equator,
// where the zone is widest), and northings from the equator to 84 degrees
// north (9329 km) or from 80 degrees south (1117 km) to the equator (the
// false northing, 10000 km); with 100 km more for a sheet running over
// into the next zone or across the equator.
constexpr double kUtmEastingMin = 100000.0, kUtmEastingMax = 900000.0;
constexpr double kUtmNorthMin = -100000.0, kUtmNorthMax = 9400000.0;
constexpr double kUtmSouthMin = 1100000.0, kUtmSouthMax = 10100000.0;

bool IsLonLat(const CControlPt &pt)
{
    return std::fabs(pt.m_targetX) <= 180.0 && std::fabs(pt.m_targetY) <= 90.0;
}

void Refuse(const std::string &reason)
{
    Ui().Message(reason + " The control points are not converted.", MsgIcon::Warning);
}

// Targets to be read as longitude and latitude: refused, with the reason,
// when one is none (all of them none: they were converted already).
bool CheckLonLatTargets(const CControlPtList &points)
{
    int others = 0;
    const CControlPt *first = nullptr;
    for (const CControlPt *pt : points) {
        if (!IsLonLat(*pt)) {
            ++others;
            if (!first)
                first = pt;
        }
    }
    if (!first)
        return true;
    if (others == points.GetCount())
        Refuse("The control points are not in longitude and latitude: they have been converted already.");
    else
        Refuse(FormatC("Control point %d (%.6f, %.6f) is not a longitude and latitude.",
                       points.IndexOf(first) + 1,
                       first->m_targetX, first->m_targetY));
    return false;
}

// Targets to be read as projected coordinates: refused when every one is a
// longitude and latitude, which they are once converted.
bool CheckNotLonLatTargets(const CControlPtList &points)
{
    for (const CControlPt *pt : points)
        if (!IsLonLat(*pt))
            return true;
    Refuse("The control points are in longitude and latitude already.");
    return false;
}

// Every target through convert (degrees or scaled metres in, out), or none:
// when convert refuses one (and has said why) every target stays as it
// was. -1 refused, 0 nothing changed, 1 a target changed.
template <typename Convert> int ConvertEveryTarget(CControlPtList &points, Convert convert)
{
    std::vector<std::pair<double, double>> converted;
    converted.reserve(static_cast<size_t>(points.GetCount()));
    for (const CControlPt *pt : points) {
        double x = 0, y = 0;
        if (!convert(pt->m_targetX, pt->m_targetY, &x, &y))
            return -1;
        converted.emplace_back(x, y);
    }
    bool changed = false;
    size_t i = 0;
    for (CControlPt *pt : points) {
        changed = changed || converted[i].first != pt->m_targetX || converted[i].second != pt->m_targetY;
        pt->m_targetX = converted[i].first;
        pt->m_targetY = converted[i].second;
        i++;
    }
    return changed ? 1 : 0;
}

double UnitFactor(const std::string &unit)
{
    return unit == kStatePlaneFeet ? kFeetPerMetre : 1.0;
}

} // namespace

BOOL CControlPtList::ConvertTargetsToUtm(int row)
{
    if (IsEmpty() || !CheckEllipsoidRow(row) || !CheckLonLatTargets(*this))
        return FALSE;
    // One sheet, one system: every point goes into the zone and hemisphere
    // of the first, which the document's coordinate system names, even
    // where the sheet runs over into the next zone.
    const CControlPt *first = GetAt(0);
    const int zone = UtmZoneOf(first->m_targetY, first->m_targetX);
    const bool south = first->m_targetY < 0;
    return Converted(ConvertEveryTarget(*this, [&](double lon, double lat, double *x, double *y) {
        return ConvertGeographicToUtmZone(row, lat, lon, zone, south, y, x) != FALSE;
    }));
}

BOOL CControlPtList::ConvertTargetsFromUtm(int row, const std::string &zone)
{
    if (IsEmpty() || !CheckEllipsoidRow(row) || !CheckUtmZone(zone) || !CheckNotLonLatTargets(*this))
        return FALSE;
    int number = 0;
    bool north = true;
    ParseUtmZone(zone, &number, &north);
    const double northingMin = north ? kUtmNorthMin : kUtmSouthMin;
    const double northingMax = north ? kUtmNorthMax : kUtmSouthMax;
    for (int i = 0; i < GetCount(); i++) {
        const CControlPt *pt = GetAt(i);
        if (!(pt->m_targetX >= kUtmEastingMin && pt->m_targetX <= kUtmEastingMax)) {
            Refuse(FormatC("Control point %d has the easting %.3f, outside the range of a UTM zone (%.0f to %.0f m).",
                           i + 1, pt->m_targetX, kUtmEastingMin, kUtmEastingMax));
            return FALSE;
        }
        if (!(pt->m_targetY >= northingMin && pt->m_targetY <= northingMax)) {
            Refuse(FormatC("Control point %d has the northing %.3f, outside the range of a UTM zone of the %s "
                           "hemisphere (%.0f to %.0f m).",
                           i + 1, pt->m_targetY, north ? "northern" : "southern", northingMin, northingMax));
            return FALSE;
        }
    }
    return Converted(ConvertEveryTarget(*this, [&](double easting, double northing, double *x, double *y) {
        return ConvertUtmToGeographic(row, northing, easting, zone, y, x) != FALSE;
    }));
}

BOOL CControlPtList::ConvertTargetsToStatePlane(const CStatePlaneProjection *projection, const std::string &unit)
{
    if (IsEmpty() || !projection || !projection->HasProjection() || !CheckLonLatTargets(*this))
        return FALSE;
    const double factor = UnitFactor(unit);
    return Converted(ConvertEveryTarget(*this, [&](double lon, double lat, double *x, double *y) {
        if (!projection->Forward(lon * kDegToRad, lat * kDegToRad, x, y))
            return false;
        *x *= factor;
        *y *= factor;
        return true;
    }));
}

BOOL CControlPtList::ConvertTargetsFromStatePlane(const CStatePlaneProjection *projection, const std::string &unit)
{
    if (IsEmpty() || !projection || !projection->HasProjection() || !CheckNotLonLatTargets(*this))
        return FALSE;
    const double factor = UnitFactor(unit);
    return Converted(ConvertEveryTarget(*this, [&](double easting, double northing, double *x, double *y) {
        if (!projection->Inverse(easting / factor, northing / factor, x, y))
            return false;
        *x *= kRadToDeg;
        *y *= kRadToDeg;
        return true;
    }));
}
