/*
 * Holds the converter's zone, datum, unit and coordinates and carries out its buttons. The values
 * start from the two globals and return to them through Keep, which carries them to the next
 * opening. A single-point conversion prepares m_projection for the current zone, projects the
 * point and changes the target fields only on success. The control-point conversions hand the same
 * projection to m_points instead.
 */
#include "georef/StatePlaneDlgModel.h"

#include <cctype>

#include "georef/ControlPt.h"
#include "georef/Ellipsoid.h"
#include "platform/UiServices.h"

std::string g_StatePlaneZoneText;
StatePlaneConverterValues g_StatePlaneValues;

CStatePlaneDlgModel::CStatePlaneDlgModel(CControlPtTargets *points)
    : m_zone(g_StatePlaneZoneText), m_datum(g_StatePlaneValues.datum), m_easting(g_StatePlaneValues.easting),
      m_northing(g_StatePlaneValues.northing), m_latitude(g_StatePlaneValues.latitude),
      m_longitude(g_StatePlaneValues.longitude), m_points(points)
{
    FillZoneList(m_zoneList);
    if (!m_zone.empty()) {
        // Upper-cased as the conversions read it, so that a zone typed in
        // lower case is the one selected, not the first of the list.
        std::string upper = m_zone;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Text that matches no row selects entry 0 but stays in m_zone, so the conversions still
        // look for the kept text and not for the entry selected.
        m_selected = FindZoneIndex(upper);
    } else {
        m_selected = 0;
        m_zone = m_zoneList.front();
    }
}

double &CStatePlaneDlgModel::Field(CoordField field)
{
    return CoordFieldValue(field, m_northing, m_easting, m_latitude, m_longitude);
}

bool CStatePlaneDlgModel::TakeField(CoordField field, const std::string &text)
{
    return ParseCoordNumber(text, &Field(field));
}

void CStatePlaneDlgModel::Keep() const
{
    g_StatePlaneZoneText = m_zone;
    // The values follow the member order of StatePlaneConverterValues, easting before northing.
    // The unit is not among them.
    g_StatePlaneValues = {m_datum, m_easting, m_northing, m_latitude, m_longitude};
}

// Multiply metres by this to get the chosen unit, divide to get back: 200000 m is 656166.67 ft.
double CStatePlaneDlgModel::UnitFactor() const
{
    return m_unit == kStatePlaneFeet ? kFeetPerMetre : 1.0;
}

bool CStatePlaneDlgModel::LLToSpl()
{
    Keep();
    // Any answer but Yes goes on with the positive longitude.
    if (m_longitude > 0 &&
        Ui().AskYesNo("West longitude should be negative. Do you want to change to negative?") == Answer::Yes) {
        m_longitude = -m_longitude;
        // Stores the new sign at once, so that it is kept even if the projection below fails.
        Keep();
    }
    // The result is not needed here: without a prepared zone Forward returns FALSE and the fields
    // stay as they are.
    m_projection.InitZone(m_datum, m_zone, TRUE);
    double easting = 0, northing = 0;
    if (!m_projection.Forward(m_longitude * kDegToRad, m_latitude * kDegToRad, &easting, &northing))
        return false;
    m_easting = easting * UnitFactor();
    m_northing = northing * UnitFactor();
    Keep();
    return true;
}

bool CStatePlaneDlgModel::SplToLL()
{
    Keep();
    m_projection.InitZone(m_datum, m_zone, FALSE);
    double longitude = 0, latitude = 0;
    if (!m_projection.Inverse(m_easting / UnitFactor(), m_northing / UnitFactor(), &longitude, &latitude))
        return false;
    m_longitude = longitude * kRadToDeg;
    m_latitude = latitude * kRadToDeg;
    Keep();
    return true;
}

void CStatePlaneDlgModel::HelpSpl() const
{
    Keep();
    Ui().Message(ConverterHelpText(
                     "Select State Plane and NA Datum, enter state plane coords in correct unit to convert to lat/long."),
                 MsgIcon::Information);
}

void CStatePlaneDlgModel::HelpLL() const
{
    Keep();
    Ui().Message(ConverterHelpText("Enter lat/long then convert to state plane coords. "), MsgIcon::Information);
}

bool CStatePlaneDlgModel::HasControlPoints() const
{
    return m_points && !m_points->Points().IsEmpty();
}

bool CStatePlaneDlgModel::ConvertControlPointsToSpl()
{
    Keep();
    // m_points is used below without a test of its own, so this check has to turn null away.
    if (!CheckConverterPoints(m_points ? &m_points->Points() : nullptr))
        return false;
    m_projection.InitZone(m_datum, m_zone, TRUE);
    if (!m_points->Convert(Conversion(CTargetConversion::Kind::GeographicToStatePlane)))
        return false;
    Ui().Message("Control points have been converted to state plane coordinates.", MsgIcon::Information);
    return true;
}

bool CStatePlaneDlgModel::ConvertControlPointsToLL()
{
    Keep();
    if (!CheckConverterPoints(m_points ? &m_points->Points() : nullptr))
        return false;
    m_projection.InitZone(m_datum, m_zone, FALSE);
    if (!m_points->Convert(Conversion(CTargetConversion::Kind::StatePlaneToGeographic)))
        return false;
    Ui().Message(kConvertedToLL, MsgIcon::Information);
    return true;
}

// The result points to m_projection and does not copy it: prepare the zone first, and do not let
// the conversion outlive this model. The unit goes along as text, not as a factor.
CTargetConversion CStatePlaneDlgModel::Conversion(CTargetConversion::Kind kind) const
{
    CTargetConversion conversion;
    conversion.kind = kind;
    conversion.projection = &m_projection;
    conversion.unit = m_unit;
    return conversion;
}
