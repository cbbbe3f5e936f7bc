/*
 * Converts between latitude and longitude and UTM northing and easting with the transverse
 * Mercator series, on an ellipsoid chosen by its row. Going to UTM, the zone follows from the
 * position unless the caller gives it; coming back, the zone text supplies the central meridian
 * and the hemisphere. Both directions check the row before reading the ellipsoid table, and write
 * their results only when these are finite. They share the central meridian, the arc factor and
 * the scale and false origin constants, so a change to one of these affects both.
 */
#include "georef/Utm.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "georef/Ellipsoid.h"
#include "platform/UiServices.h"

namespace {

constexpr int kUtmZones = 60;

// The longitude brought into [-180, 180): truncation toward zero keeps the
// sign of the value it wraps, as the zone numbering expects.
double WrapLongitude(double longitude)
{
    // For 190 the shifted value is 370; one full turn comes off and the result is -170. 180
    // becomes -180 and so falls in zone 1, not in a zone 61.
    const double shifted = longitude + 180.0;
    return shifted - static_cast<int>(shifted / 360.0) * 360.0 - 180.0;
}

double CentralMeridian(int zone)
{
    // Zones are 6 degrees wide and start at 180 west, with the meridian in the middle: zone 32
    // gives 31 * 6 - 180 + 3 = 9 east.
    return (zone - 1) * 6.0 - 180.0 + 3.0;
}

// The meridian arc factor of the series, shared by both directions.
double ArcFactor(double e2)
{
    const double e4 = e2 * e2, e6 = e4 * e2;
    return 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
}

// The zone number at the start of the text (blanks skipped, decimal) and
// what follows it; -1 without a number or with one too long to be a zone.
int LeadingZone(const std::string &text, size_t *after)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        i++;
    if (i < text.size() && text[i] == '+')
        i++;
    const size_t start = i;
    long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Tested before the next digit is added, so value stays at 6009 or below and a long run of
        // digits cannot overflow it.
        if (value > kUtmZones * 10)
            return -1;
        value = value * 10 + (text[i] - '0');
        i++;
    }
    *after = i;
    return i == start ? -1 : static_cast<int>(value);
}

} // namespace

char UtmBandLetter(double latitude)
{
    // The northernmost band is 12 degrees high instead of 8, so it cannot come from the division
    // below.
    if (latitude >= 72 && latitude <= 84)
        return 'X';
    // Written as a negation so that a NaN latitude also ends here and never becomes an index.
    if (!(latitude >= -80 && latitude < 72))
        return 'Z';
    // Bands of 8 degrees from 80 south, without the letters I and O.
    static const char kBands[] = "CDEFGHJKLMNPQRSTUVW";
    // Latitude 50 gives 130 / 8 = 16.25, index 16, band U. The equator gives index 10, N, the
    // first northern letter.
    return kBands[static_cast<int>(std::floor((latitude + 80.0) / 8.0))];
}

int UtmZoneOf(double latitude, double longitude)
{
    const double lon = WrapLongitude(longitude);
    int zone = 1 + static_cast<int>((lon + 180.0) / 6.0);
    // The widened zone off south-west Norway: 60 north, 5 east would be zone 31 by the division
    // but belongs to 32.
    if (latitude >= 56.0 && latitude < 64.0 && lon >= 3.0 && lon < 12.0)
        zone = 32;
    // Around Svalbard zones 32, 34 and 36 are not used; their longitudes are shared out among 31,
    // 33, 35 and 37.
    if (latitude >= 72.0 && latitude < 84.0) {
        if (lon >= 0.0 && lon < 9.0)
            zone = 31;
        else if (lon >= 9.0 && lon < 21.0)
            zone = 33;
        else if (lon >= 21.0 && lon < 33.0)
            zone = 35;
        else if (lon >= 33.0 && lon < 42.0)
            zone = 37;
    }
    return zone;
}

BOOL ConvertGeographicToUtm(int row, double latitude, double longitude, double *northing, double *easting,
                            std::string *zone)
{
    const int zoneNumber = UtmZoneOf(latitude, longitude);
    if (!ConvertGeographicToUtmZone(row, latitude, longitude, zoneNumber, latitude < 0, northing, easting))
        return FALSE;
    char text[32];
    // 50 north, 10 east gives "32U", a form ParseUtmZone can read back.
    std::snprintf(text, sizeof text, "%d%c", zoneNumber, UtmBandLetter(latitude));
    *zone = text;
    return TRUE;
}

// Zone and hemisphere are the caller's choice, so points on both sides of a zone border or the
// equator can be put on one grid. The zone number is not checked here and must be from 1 to 60.
BOOL ConvertGeographicToUtmZone(int row, double latitude, double longitude, int zoneNumber, bool south,
                                double *northing, double *easting)
{
    if (!CheckEllipsoidRow(row))
        return FALSE;
    const double a = g_Ellipsoids[row].radius, e2 = g_Ellipsoids[row].eccSquared;
    const double e4 = e2 * e2, e6 = e4 * e2;

    const double lon = WrapLongitude(longitude);
    const double lon0 = CentralMeridian(zoneNumber);
    // The way round the globe from the zone's central meridian that is
    // shorter.
    double dLon = lon - lon0;
    // Longitude 179 seen from zone 1, whose meridian is -177, differs by 356; this turns it into
    // -4, four degrees west.
    if (dLon > 180.0)
        dLon -= 360.0;
    else if (dLon < -180.0)
        dLon += 360.0;

    const double phi = latitude * kDegToRad;
    const double ep2 = e2 / (1.0 - e2);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi), tanPhi = std::tan(phi);
    // N is the radius of curvature across the meridian. A is the longitude difference in radians,
    // shrunk by the cosine of the latitude; the series run in powers of A, so they are most
    // accurate near the central meridian.
    const double N = a / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    const double T = tanPhi * tanPhi;
    const double C = ep2 * cosPhi * cosPhi;
    const double A = cosPhi * dLon * kDegToRad;

    // Length of the meridian arc from the equator to this latitude, negative in the south.
    const double M = a * (ArcFactor(e2) * phi - (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                          (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                          (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));

    const double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
    const double x = kUtmScale * N * (A + (1.0 - T + C) * A3 / 6.0 + (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * ep2) * A5 / 120.0) +
                     kUtmFalseEasting;
    double y = kUtmScale * (M + N * tanPhi *
                                    (A2 / 2.0 + (5.0 - T + 9.0 * C + 4.0 * C * C) * A4 / 24.0 +
                                     (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * ep2) * A6 / 720.0));
    // Southern arcs are negative; the offset makes their northings count up from a false origin
    // instead.
    if (south)
        y += kUtmFalseNorthingSouth;
    if (!std::isfinite(x) || !std::isfinite(y))
        return FALSE;
    *northing = y;
    *easting = x;
    return TRUE;
}

BOOL ParseUtmZone(const std::string &zone, int *number, bool *north)
{
    size_t after = 0;
    const int value = LeadingZone(zone, &after);
    // Also catches the -1 that LeadingZone returns for text without a usable number. The outputs
    // are not touched then.
    if (value < 1 || value > kUtmZones)
        return FALSE;
    *number = value;
    // A band letter from C to M is southern, any later one northern; a
    // zone typed without a letter is taken as northern, where most maps
    // are, since a southern northing read as northern is off by ten
    // thousand kilometres, never near the place.
    while (after < zone.size() && (zone[after] == ' ' || zone[after] == '\t'))
        after++;
    // Letters count in either case: "33c" is band C, as "33C" is.
    *north = after == zone.size() || std::toupper(static_cast<unsigned char>(zone[after])) > 'M';
    return TRUE;
}

bool CheckUtmZone(const std::string &zone)
{
    int number = 0;
    bool north = false;
    if (ParseUtmZone(zone, &number, &north))
        return true;
    Ui().Message("Invalid UTM zone. Please enter a zone number from 1 to 60.", MsgIcon::Error);
    return false;
}

BOOL ConvertUtmToGeographic(int row, double northing, double easting, const std::string &zone, double *latitude,
                            double *longitude)
{
    if (!CheckEllipsoidRow(row))
        return FALSE;
    int zoneNumber = 0;
    bool north = false;
    // The first call shows the message for a bad zone, the second fetches the number and
    // hemisphere without one.
    if (!CheckUtmZone(zone) || !ParseUtmZone(zone, &zoneNumber, &north))
        return FALSE;

    const double a = g_Ellipsoids[row].radius, e2 = g_Ellipsoids[row].eccSquared;
    const double root = std::sqrt(1.0 - e2);
    const double e1 = (1.0 - root) / (1.0 + root);
    const double x = easting - kUtmFalseEasting;
    const double y = north ? northing : northing - kUtmFalseNorthingSouth;

    const double lon0 = CentralMeridian(zoneNumber);
    const double ep2 = e2 / (1.0 - e2);
    // The arc length turned into an angle, the reverse of the first term of M in the forward
    // direction. The sine series below corrects it to phi1, the latitude at which the central
    // meridian has this northing.
    const double mu = (y / kUtmScale) / (a * ArcFactor(e2));
    const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
    const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * std::sin(2.0 * mu) +
                        (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * std::sin(4.0 * mu) +
                        (151.0 * e1_3 / 96.0) * std::sin(6.0 * mu);

    const double sin1 = std::sin(phi1), cos1 = std::cos(phi1), tan1 = std::tan(phi1);
    const double w = 1.0 - e2 * sin1 * sin1;
    const double N1 = a / std::sqrt(w);
    const double T1 = tan1 * tan1;
    const double C1 = ep2 * cos1 * cos1;
    const double R1 = a * (1.0 - e2) / std::pow(w, 1.5);
    // Distance from the central meridian in units of N1. On the meridian it is 0, and the results
    // are exactly phi1 and lon0.
    const double D = x / (N1 * kUtmScale);
    const double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;

    const double lat = (phi1 - (N1 * tan1 / R1) *
                                   (D2 / 2.0 - (5.0 + 3.0 * T1 + 10.0 * C1 - 4.0 * C1 * C1 - 9.0 * ep2) * D4 / 24.0 +
                                    (61.0 + 90.0 * T1 + 298.0 * C1 + 45.0 * T1 * T1 - 252.0 * ep2 - 3.0 * C1 * C1) *
                                        D6 / 720.0)) *
                       kRadToDeg;
    // The offset is added without wrapping: 4 degrees east of zone 60's meridian, 177, comes out
    // as 181.
    const double lon = lon0 + ((D - (1.0 + 2.0 * T1 + C1) * D3 / 6.0 +
                                (5.0 - 2.0 * C1 + 28.0 * T1 - 3.0 * C1 * C1 + 8.0 * ep2 + 24.0 * T1 * T1) * D5 / 120.0) /
                               cos1) *
                                  kRadToDeg;
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return FALSE;
    *latitude = lat;
    *longitude = lon;
    return TRUE;
}
