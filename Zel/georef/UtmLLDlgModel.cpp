/*
 * Carries values between a dialog model and three globals that outlive it: the constructor copies
 * them in, Keep copies them back, and the button actions work on the members in between. Single
 * conversions go through Utm.h and write their results into those same members, while control
 * points are converted by filling a CTargetConversion and handing it to the points object. The
 * caller must have moved the dialog's text into the members before an action runs.
 */
#include "georef/UtmLLDlgModel.h"

#include "georef/ControlPt.h"
#include "georef/Ellipsoid.h"
#include "georef/TargetConversion.h"
#include "georef/Utm.h"
#include "platform/UiServices.h"

std::string g_UtmDatumText = "WGS-84 (NAD83)";
std::string g_UtmZoneText;
UtmConverterValues g_UtmValues;

namespace {

const char kNoZone[] = "Please enter UTMZone first then convert.";

} // namespace

CUtmLLDlgModel::CUtmLLDlgModel(CControlPtTargets *points)
    : m_datum(g_UtmDatumText), m_zone(g_UtmZoneText), m_easting(g_UtmValues.easting),
      m_northing(g_UtmValues.northing), m_latitude(g_UtmValues.latitude), m_longitude(g_UtmValues.longitude),
      m_points(points)
{
}

double &CUtmLLDlgModel::Field(CoordField field)
{
    return CoordFieldValue(field, m_northing, m_easting, m_latitude, m_longitude);
}

bool CUtmLLDlgModel::TakeField(CoordField field, const std::string &text)
{
    return ParseCoordNumber(text, &Field(field));
}

void CUtmLLDlgModel::Keep() const
{
    g_UtmDatumText = m_datum;
    g_UtmZoneText = m_zone;
    // The braces fill UtmConverterValues by position, so this order must match the struct's
    // declaration: easting before northing.
    g_UtmValues = {m_easting, m_northing, m_latitude, m_longitude};
}

int CUtmLLDlgModel::Row() const
{
    return FindEllipsoid(m_datum);
}

bool CUtmLLDlgModel::UtmToLL()
{
    // Kept before converting so that the typed input survives a failed conversion; the second Keep
    // below adds the computed latitude and longitude.
    Keep();
    if (m_zone.empty()) {
        Ui().Message(kNoZone, MsgIcon::Information);
        return false;
    }
    if (!ConvertUtmToGeographic(Row(), m_northing, m_easting, m_zone, &m_latitude, &m_longitude))
        return false;
    Keep();
    return true;
}

bool CUtmLLDlgModel::LLToUtm()
{
    Keep();
    // The zone is an output here: m_zone is replaced by the computed zone text.
    if (!ConvertGeographicToUtm(Row(), m_latitude, m_longitude, &m_northing, &m_easting, &m_zone))
        return false;
    Keep();
    return true;
}

void CUtmLLDlgModel::HelpUtm() const
{
    Keep();
    Ui().Message(ConverterHelpText("Enter UTM coords, select Datum and then convert to lat/long."),
                 MsgIcon::Information);
}

void CUtmLLDlgModel::HelpLL() const
{
    Keep();
    Ui().Message(ConverterHelpText("Enter lat/long then convert to UTM coords. "), MsgIcon::Information);
}

bool CUtmLLDlgModel::HasControlPoints() const
{
    return m_points && !m_points->Points().IsEmpty();
}

bool CUtmLLDlgModel::ConvertControlPointsToUtm()
{
    Keep();
    // m_points is dereferenced further down, so this check has to turn a null list away.
    if (!CheckConverterPoints(m_points ? &m_points->Points() : nullptr))
        return false;
    CTargetConversion conversion;
    conversion.kind = CTargetConversion::Kind::GeographicToUtm;
    conversion.row = Row();
    if (!m_points->Convert(conversion))
        return false;
    Ui().Message("Control points have been converted to UTM coordinates.", MsgIcon::Information);
    return true;
}

bool CUtmLLDlgModel::ConvertControlPointsToLL()
{
    Keep();
    if (!CheckConverterPoints(m_points ? &m_points->Points() : nullptr))
        return false;
    if (m_zone.empty()) {
        Ui().Message(kNoZone, MsgIcon::Information);
        return false;
    }
    CTargetConversion conversion;
    conversion.kind = CTargetConversion::Kind::UtmToGeographic;
    conversion.row = Row();
    conversion.zone = m_zone;
    if (!m_points->Convert(conversion))
        return false;
    Ui().Message(kConvertedToLL, MsgIcon::Information);
    return true;
}

// "33" gives the northern text, "33M" the southern one, and "61" gives an empty string because the
// zone is outside 1 to 60.
std::string CUtmLLDlgModel::HemisphereText(const std::string &zone)
{
    int number = 0;
    bool north = true;
    if (!ParseUtmZone(zone, &number, &north))
        return "";
    return north ? "Northern hemisphere" : "Southern hemisphere";
}
