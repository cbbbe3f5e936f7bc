/*
 * Projects points of one US State Plane zone between longitude/latitude and easting/northing with
 * GCTP routines. InitZone finds the zone's row by its list text, turns its packed angles into
 * radians and derives the ellipsoid axes. Forward and Inverse share Convert, which loads the zone
 * into GCTP again before each point, since another object may have replaced it there. Until
 * InitZone has prepared a zone, both return FALSE and show no message.
 */
#include "georef/StatePlane.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "georef/Ellipsoid.h"
#include "platform/SharedLibrary.h"
#include "platform/UiServices.h"

// GCTP's header declares one static function it never defines and names its
// constants by plain macros (TM, UTM, FEET...): it stays inside this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
extern "C" {
#include <gctp/proj.h>
}
#pragma GCC diagnostic pop

namespace {

// GCTP is opened the first time a zone's angles or points are projected, so
// that a run which projects none never maps it.
#define ZEL_GCTP_FUNCTIONS(X) \
    X(paksz) X(pakcz) X(tmforint) X(tminvint) X(tmfor) X(tminv) X(lamccforint) X(lamccinvint) X(lamccfor) \
    X(lamccinv) X(polyforint) X(polyinvint) X(polyfor) X(polyinv) X(omerforint) X(omerinvint) X(omerfor) X(omerinv)
ZEL_SHARED_LIBRARY(GctpLibrary, Gctp, ZEL_GCTP_FUNCTIONS, ZEL_GCTP_SONAME)

const StatePlaneZone *ZoneTable(int datum)
{
    return datum == kStatePlaneNAD27 ? g_StatePlaneNAD27 : g_StatePlaneNAD83;
}

// The whole list text has to occur in text, with the same case and spacing; other words around it
// do no harm. The lowest matching row wins, and -1 reports a miss, which empty text also gives.
int FindInTable(const StatePlaneZone *table, const std::string &text)
{
    for (int i = 0; i < kStatePlaneZoneCount; i++)
        if (text.find(ZoneListText(table[i])) != std::string::npos)
            return i;
    return -1;
}

} // namespace

std::string ZoneListText(const StatePlaneZone &zone)
{
    char code[32];
    std::snprintf(code, sizeof code, " - %d", zone.code);
    return std::string(zone.name) + code;
}

void FillZoneList(std::vector<std::string> &list)
{
    list.clear();
    list.reserve(kStatePlaneZoneCount);
    for (const StatePlaneZone &zone : g_StatePlaneNAD83)
        list.push_back(ZoneListText(zone));
}

int FindZoneIndex(const std::string &text)
{
    const int index = FindInTable(g_StatePlaneNAD83, text);
    // A miss becomes row 0 so that the result is usable as a list position. InitZone calls
    // FindInTable itself because it must tell a miss from the first zone.
    return index < 0 ? 0 : index;
}

// pakcz widens the minute and second fields and paksz reads the result: -863000 becomes -86030000,
// then -86.5 degrees. On a nonzero flag *degrees is left as it was.
BOOL PackedDmsToDegrees(double packed, double *degrees)
{
    const GctpLibrary &gctp = Gctp();
    if (!std::isfinite(packed) || !gctp.paksz)
        return FALSE;
    long flag = 0;
    // Our tables pack DDDMMSS.ss; GCTP reads DDDMMMSSS.ss, in degrees.
    const double value = gctp.paksz(gctp.pakcz(packed), &flag);
    if (flag != 0)
        return FALSE;
    *degrees = value;
    return TRUE;
}

// Convert also passes its own -1, for a result that is not finite; it gets the default text.
std::string GctpErrorText(long code)
{
    switch (code) {
    case 2:
        return "Convergence error";
    case 4:
    case 95:
        return "Latitude failed to converge";
    case 93:
    case 205:
        return "Point projects into infinity";
    case 1116:
        return "Illegal DMS field";
    default:
        return "Point can not be projected";
    }
}

BOOL CStatePlaneProjection::InitZone(int datum, const std::string &zoneText, BOOL forward)
{
    std::string upper = zoneText;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    m_datum = datum;
    // Stays false through the early returns below, so a failed call also withdraws a zone prepared
    // earlier.
    m_ready = false;
    m_forward = forward != FALSE;

    const StatePlaneZone *table = ZoneTable(datum);
    const int index = FindInTable(table, upper);
    if (index < 0) {
        m_zone = StatePlaneZone{"", kStatePlaneUndefined, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
        return FALSE;
    }
    m_zone = table[index];

    // Which of p2 to p8 are packed angles, in the order m_angle keeps them.
    int angleParams[4] = {0, 0, 0, 0};
    int count = 0;
    // InitGctp relies on this order. Slots 0 and 1 of m_angle hold the longitude and latitude of
    // the origin for each type. Lambert adds p[5] and then p[4], the southern parallel before the
    // northern; the oblique Mercator adds its azimuth in slot 2.
    switch (m_zone.type) {
    case kStatePlaneTransverseMercator:
        angleParams[0] = 2, angleParams[1] = 6, count = 2;
        break;
    case kStatePlaneLambert:
        angleParams[0] = 2, angleParams[1] = 6, angleParams[2] = 5, angleParams[3] = 4, count = 4;
        break;
    case kStatePlanePolyconic:
        angleParams[0] = 2, angleParams[1] = 3, count = 2;
        break;
    case kStatePlaneObliqueMercator:
        angleParams[0] = 2, angleParams[1] = 6, angleParams[2] = 5, count = 3;
        break;
    default:
        return FALSE;
    }
    // Collected locally, so that m_angle keeps its earlier values if a later angle is refused.
    double angle[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; i++) {
        double degrees = 0;
        if (!PackedDmsToDegrees(m_zone.p[angleParams[i]], &degrees))
            return FALSE;
        angle[i] = degrees * kDegToRad;
    }
    const double a = m_zone.p[0], e2 = m_zone.p[1];
    // The negated tests refuse NaN as well, and e2 below 1 keeps the square root real and above
    // zero. With e2 = 0.0068, b is about 0.9966 times a.
    if (!(a > 0) || !(e2 >= 0 && e2 < 1))
        return FALSE;
    m_a = a;
    m_b = a * std::sqrt(1.0 - e2);
    for (int i = 0; i < 4; i++)
        m_angle[i] = angle[i];
    // Says that axes and angles are valid, not that GCTP took them: if InitGctp fails here the
    // call gives FALSE, yet Convert will try the set-up again.
    m_ready = true;
    return InitGctp(m_forward) == 0 ? TRUE : FALSE;
}

// Gives 0 when GCTP accepted the zone, and -1 when the library is absent or the type has no
// projection.
long CStatePlaneProjection::InitGctp(bool forward) const
{
    const GctpLibrary &g = Gctp();
    if (!g.paksz)
        return -1;
    const double *p = m_zone.p;
    switch (m_zone.type) {
    case kStatePlaneTransverseMercator:
        return forward ? g.tmforint(m_a, m_b, p[3], m_angle[0], m_angle[1], p[7], p[8])
                       : g.tminvint(m_a, m_b, p[3], m_angle[0], m_angle[1], p[7], p[8]);
    case kStatePlaneLambert:
        return forward ? g.lamccforint(m_a, m_b, m_angle[2], m_angle[3], m_angle[0], m_angle[1], p[7], p[8])
                       : g.lamccinvint(m_a, m_b, m_angle[2], m_angle[3], m_angle[0], m_angle[1], p[7], p[8]);
    // Polyconic rows have no scale, so the false easting and northing sit in p[4] and p[5] instead
    // of p[7] and p[8].
    case kStatePlanePolyconic:
        return forward ? g.polyforint(m_a, m_b, m_angle[0], m_angle[1], p[4], p[5])
                       : g.polyinvint(m_a, m_b, m_angle[0], m_angle[1], p[4], p[5]);
    case kStatePlaneObliqueMercator:
        // The azimuth form: the two-point parameters stay 0.
        return forward
                   ? g.omerforint(m_a, m_b, p[3], m_angle[2], m_angle[0], m_angle[1], p[7], p[8], 0, 0, 0, 0, 1)
                   : g.omerinvint(m_a, m_b, p[3], m_angle[2], m_angle[0], m_angle[1], p[7], p[8], 0, 0, 0, 0, 1);
    default:
        return -1;
    }
}

BOOL CStatePlaneProjection::Convert(bool forward, double in1, double in2, double *out1, double *out2) const
{
    using Conversion = long (*)(double, double, double *, double *);
    // By type: GCTP's forward and inverse routine of the zone's projection.
    const GctpLibrary &g = Gctp();
    const Conversion kForward[] = {nullptr, g.tmfor, g.lamccfor, g.polyfor, g.omerfor};
    const Conversion kInverse[] = {nullptr, g.tminv, g.lamccinv, g.polyinv, g.omerinv};
    const int type = m_zone.type;
    // The order of the tests matters: InitGctp runs only for a prepared zone, and the type range
    // keeps the null entry 0 of the tables from being called.
    if (!m_ready || type < kStatePlaneTransverseMercator || type > kStatePlaneObliqueMercator || InitGctp(forward) != 0)
        return FALSE;
    // GCTP may write into its outputs before it gives up: keep ours intact.
    double r1 = 0, r2 = 0;
    long code = (forward ? kForward : kInverse)[type](in1, in2, &r1, &r2);
    if (code == 0 && (!std::isfinite(r1) || !std::isfinite(r2)))
        code = -1;
    if (code != 0) {
        Ui().Message(GctpErrorText(code), MsgIcon::Error);
        return FALSE;
    }
    *out1 = r1;
    *out2 = r2;
    return TRUE;
}

BOOL CStatePlaneProjection::Forward(double longitude, double latitude, double *easting, double *northing) const
{
    return Convert(true, longitude, latitude, easting, northing);
}

BOOL CStatePlaneProjection::Inverse(double easting, double northing, double *longitude, double *latitude) const
{
    return Convert(false, easting, northing, longitude, latitude);
}
