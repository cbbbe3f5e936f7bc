/*
 * Converts the targets of a whole point list in place through the list's own converter for the
 * requested kind, then builds the name of the coordinate system they are now in. A refusal by the
 * list ends the call before the caller's name is touched.
 */
#include "georef/TargetConversion.h"

#include "georef/ControlPt.h"
#include "georef/CoordSystem.h"
#include "georef/StatePlane.h"
#include "georef/Utm.h"

bool ConvertTargets(CControlPtList &points, const CTargetConversion &c, std::string *coordSys)
{
    // Point 0 is read below without a null test, so an empty list has to stop here.
    if (points.IsEmpty())
        return false;
    std::string system;
    switch (c.kind) {
    case CTargetConversion::Kind::GeographicToUtm: {
        // The zone of the first point, before it is converted.
        const CControlPt *first = points.GetAt(0);
        const double latitude = first->m_targetY;
        const int zone = UtmZoneOf(latitude, first->m_targetX);
        if (!points.ConvertTargetsToUtm(c.row))
            return false;
        // The whole list is named after its first point: 50 north, 10 east gives zone 32, northern
        // half.
        system = CoordSysUtm(c.row, zone, latitude < 0);
        break;
    }
    case CTargetConversion::Kind::UtmToGeographic:
        if (!points.ConvertTargetsFromUtm(c.row, c.zone))
            return false;
        system = CoordSysGeographic(c.row);
        break;
    case CTargetConversion::Kind::GeographicToStatePlane:
        if (!points.ConvertTargetsToStatePlane(c.projection, c.unit))
            return false;
        system = CoordSysStatePlane(c.projection->m_zone, c.unit == kStatePlaneFeet);
        break;
    case CTargetConversion::Kind::StatePlaneToGeographic:
        if (!points.ConvertTargetsFromStatePlane(c.projection, c.unit))
            return false;
        system = CoordSysStatePlaneGeographic(c.projection->m_zone);
        break;
    }
    if (coordSys)
        *coordSys = CanonicalCoordSys(system);
    return true;
}
