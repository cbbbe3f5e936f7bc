// Conversions of the control points' targets between latitude/longitude,
// UTM and State Plane coordinates.
#include "georef/ControlPt.h"

#include "georef/Ellipsoid.h"
#include "georef/StatePlane.h"
#include "georef/Utm.h"

BOOL CControlPtList::ConvertTargetsToUtm(int row)
{
    if (IsEmpty() || !CheckEllipsoidRow(row))
        return FALSE;
    for (CControlPt *pt : m_points) {
        double northing = 0, easting = 0;
        std::string zone;
        if (ConvertGeographicToUtm(row, pt->m_targetY, pt->m_targetX, &northing, &easting, &zone)) {
            pt->m_targetX = easting;
            pt->m_targetY = northing;
        }
    }
    return TRUE;
}

BOOL CControlPtList::ConvertTargetsFromUtm(int row, const std::string &zone)
{
    if (IsEmpty() || !CheckEllipsoidRow(row) || !CheckUtmZone(zone))
        return FALSE;
    for (CControlPt *pt : m_points) {
        double latitude = 0, longitude = 0;
        if (ConvertUtmToGeographic(row, pt->m_targetY, pt->m_targetX, zone, &latitude, &longitude)) {
            pt->m_targetX = longitude;
            pt->m_targetY = latitude;
        }
    }
    return TRUE;
}

BOOL CControlPtList::ConvertTargetsToStatePlane(const CStatePlaneProjection *projection, const std::string &unit)
{
    if (IsEmpty() || !projection || !projection->HasProjection())
        return FALSE;
    const double factor = unit == kStatePlaneFeet ? kFeetPerMetre : 1.0;
    for (CControlPt *pt : m_points) {
        double easting = 0, northing = 0;
        if (projection->Forward(pt->m_targetX * kDegToRad, pt->m_targetY * kDegToRad, &easting, &northing)) {
            pt->m_targetX = easting * factor;
            pt->m_targetY = northing * factor;
        }
    }
    return TRUE;
}

BOOL CControlPtList::ConvertTargetsFromStatePlane(const CStatePlaneProjection *projection, const std::string &unit)
{
    if (IsEmpty() || !projection || !projection->HasProjection())
        return FALSE;
    const double factor = unit == kStatePlaneFeet ? kFeetPerMetre : 1.0;
    for (CControlPt *pt : m_points) {
        double longitude = 0, latitude = 0;
        if (projection->Inverse(pt->m_targetX / factor, pt->m_targetY / factor, &longitude, &latitude)) {
            pt->m_targetX = longitude * kRadToDeg;
            pt->m_targetY = latitude * kRadToDeg;
        }
    }
    return TRUE;
}
