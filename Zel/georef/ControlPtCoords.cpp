// Conversions of the control points' targets between latitude/longitude,
// UTM and State Plane coordinates.
#include "georef/ControlPt.h"

#include "georef/Ellipsoid.h"
#include "georef/StatePlane.h"
#include "georef/Utm.h"

namespace {

// Each target through convert (degrees or scaled metres in, out); a target
// convert refuses stays as it was. A changed target marks the list modified,
// so closing the project offers to keep the conversion.
template <typename Convert>
void ConvertEachTarget(const std::vector<CControlPt *> &points, int &modified, Convert convert)
{
    for (CControlPt *pt : points) {
        double x = 0, y = 0;
        if (convert(pt->m_targetX, pt->m_targetY, &x, &y)) {
            if (x != pt->m_targetX || y != pt->m_targetY)
                modified = 1;
            pt->m_targetX = x;
            pt->m_targetY = y;
        }
    }
}

double UnitFactor(const std::string &unit)
{
    return unit == kStatePlaneFeet ? kFeetPerMetre : 1.0;
}

} // namespace

BOOL CControlPtList::ConvertTargetsToUtm(int row)
{
    if (IsEmpty() || !CheckEllipsoidRow(row))
        return FALSE;
    // One sheet, one system: every point goes into the zone and hemisphere
    // of the first, which the document's coordinate system names, even
    // where the sheet runs over into the next zone.
    const CControlPt *first = GetAt(0);
    const int zone = UtmZoneOf(first->m_targetY, first->m_targetX);
    const bool south = first->m_targetY < 0;
    ConvertEachTarget(m_points, m_modified, [&](double lon, double lat, double *x, double *y) {
        return ConvertGeographicToUtmZone(row, lat, lon, zone, south, y, x) != FALSE;
    });
    return TRUE;
}

BOOL CControlPtList::ConvertTargetsFromUtm(int row, const std::string &zone)
{
    if (IsEmpty() || !CheckEllipsoidRow(row) || !CheckUtmZone(zone))
        return FALSE;
    ConvertEachTarget(m_points, m_modified, [&](double easting, double northing, double *x, double *y) {
        return ConvertUtmToGeographic(row, northing, easting, zone, y, x) != FALSE;
    });
    return TRUE;
}

BOOL CControlPtList::ConvertTargetsToStatePlane(const CStatePlaneProjection *projection, const std::string &unit)
{
    if (IsEmpty() || !projection || !projection->HasProjection())
        return FALSE;
    const double factor = UnitFactor(unit);
    ConvertEachTarget(m_points, m_modified, [&](double lon, double lat, double *x, double *y) {
        if (!projection->Forward(lon * kDegToRad, lat * kDegToRad, x, y))
            return false;
        *x *= factor;
        *y *= factor;
        return true;
    });
    return TRUE;
}

BOOL CControlPtList::ConvertTargetsFromStatePlane(const CStatePlaneProjection *projection, const std::string &unit)
{
    if (IsEmpty() || !projection || !projection->HasProjection())
        return FALSE;
    const double factor = UnitFactor(unit);
    ConvertEachTarget(m_points, m_modified, [&](double easting, double northing, double *x, double *y) {
        if (!projection->Inverse(easting / factor, northing / factor, x, y))
            return false;
        *x *= kRadToDeg;
        *y *= kRadToDeg;
        return true;
    });
    return TRUE;
}
