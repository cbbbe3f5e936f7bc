// The model of the "UTM - Latitude/Longitude Conversion" dialog: the datum,
// the UTM zone and the four coordinates, and what each of its buttons does.
// The values live for the whole run so that they reappear when the dialog
// is opened again.
#ifndef ZEL_GEOREF_UTMLLDLGMODEL_H
#define ZEL_GEOREF_UTMLLDLGMODEL_H

#include <string>

#include "georef/CoordDlgSupport.h"

class CControlPtTargets;

// The converter's values for the run (datum initially "WGS-84 (NAD83)").
extern std::string g_UtmDatumText;
extern std::string g_UtmZoneText;
struct UtmConverterValues {
    double easting = 0, northing = 0, latitude = 0, longitude = 0;
};
extern UtmConverterValues g_UtmValues;

class CUtmLLDlgModel {
public:
    // points: the owning view's document's control points, which the
    // control-point buttons convert (with the document's coordinate system);
    // null without an owning view, when those buttons do nothing.
    explicit CUtmLLDlgModel(CControlPtTargets *points = nullptr);

    std::string m_datum, m_zone;
    double m_easting, m_northing, m_latitude, m_longitude;

    // Keeps the values for the run (every button and OK do).
    void Keep() const;

    double &Field(CoordField field);
    // Takes a typed number into a field; false with the message when the
    // text is no number (the field keeps its value).
    bool TakeField(CoordField field, const std::string &text);

    // Each button first keeps the values for the run. The conversions give
    // true when they put new values into the fields.
    bool UtmToLL();
    bool LLToUtm();
    void HelpUtm() const;
    void HelpLL() const;
    // The document has control points to convert (the buttons are enabled).
    bool HasControlPoints() const;
    // True when the control points' targets were converted.
    bool ConvertControlPointsToUtm();
    bool ConvertControlPointsToLL();

    // The hemisphere a zone text is read in, for the dialog to show beside
    // it as the zone is typed ("Northern hemisphere", "Southern
    // hemisphere"); "" when the text names no zone.
    static std::string HemisphereText(const std::string &zone);

private:
    int Row() const;
    CControlPtTargets *m_points;
};

#endif
