// The model of the "State Plane Coordinate Conversion" dialog: the zone,
// the datum (NAD27 or NAD83), the unit and the four coordinates, and what
// each of its buttons does. Zone, datum and coordinates live for the whole
// run; the unit is "Meters" at every opening.
#ifndef ZEL_GEOREF_STATEPLANEDLGMODEL_H
#define ZEL_GEOREF_STATEPLANEDLGMODEL_H

#include <string>
#include <vector>

#include "georef/CoordDlgSupport.h"
#include "georef/StatePlane.h"
#include "georef/TargetConversion.h"


// The converter's values for the run (datum choice initially 1, NAD83).
extern std::string g_StatePlaneZoneText;
struct StatePlaneConverterValues {
    int datum = 1; // 0 NAD27, 1 NAD83
    double easting = 0, northing = 0, latitude = 0, longitude = 0;
};
extern StatePlaneConverterValues g_StatePlaneValues;

class CStatePlaneDlgModel {
public:
    static constexpr const char *kMeters = "Meters";

    // points: the owning view's document's control points, which the
    // control-point buttons convert (with the document's coordinate system);
    // null without an owning view, when those buttons do nothing. Fills the
    // zone list and selects the zone kept from the last opening (in any
    // case), or the first entry (whose text becomes the zone text) when
    // there is none.
    explicit CStatePlaneDlgModel(CControlPtTargets *points = nullptr);

    std::vector<std::string> m_zoneList;
    int m_selected = 0; // the list entry selected at opening
    std::string m_zone;
    int m_datum;
    std::string m_unit = kMeters; // "Feet" (exactly) selects feet
    double m_easting, m_northing, m_latitude, m_longitude;

    // Keeps the values for the run (every button and OK do).
    void Keep() const;

    double &Field(CoordField field);
    bool TakeField(CoordField field, const std::string &text);

    // Each button first keeps the values for the run. The conversions give
    // true when they put new values into the fields; a zone that names no
    // zone of the datum, or one without a projection for it, converts
    // nothing and says nothing.
    bool LLToSpl();
    bool SplToLL();
    void HelpSpl() const;
    void HelpLL() const;
    // The document has control points to convert (the buttons are enabled).
    bool HasControlPoints() const;
    bool ConvertControlPointsToSpl();
    bool ConvertControlPointsToLL();

    const CStatePlaneProjection &Projection() const { return m_projection; }

private:
    double UnitFactor() const;
    // The control-point conversion of the kind through the zone's projection.
    CTargetConversion Conversion(CTargetConversion::Kind kind) const;
    CControlPtTargets *m_points;
    CStatePlaneProjection m_projection;
};

#endif
