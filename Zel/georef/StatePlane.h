// US State Plane zones of NAD27 and NAD83 and the projection of one zone,
// computed by GCTP's transverse Mercator, Lambert conformal conic, polyconic
// and oblique Mercator routines. The datum selects the zone table and with
// it the ellipsoid; there is no datum shift.
#ifndef ZEL_GEOREF_STATEPLANE_H
#define ZEL_GEOREF_STATEPLANE_H

#include <string>
#include <vector>

#include "platform/WinTypes.h"

// Projection types of a zone; 0 where the zone has no projection for the datum.
enum StatePlaneType {
    kStatePlaneUndefined = 0,
    kStatePlaneTransverseMercator = 1,
    kStatePlaneLambert = 2,
    kStatePlanePolyconic = 3,
    kStatePlaneObliqueMercator = 4,
};

// One zone. p[0] semi-major axis (metres), p[1] eccentricity squared, then
// by type (angles packed sDDDMMSS.ss, west and south negative; lengths metres):
//   1: central meridian, scale, -, -, latitude of origin, false E, false N
//   2: central meridian, -, northern parallel, southern parallel,
//      latitude of origin, false E, false N
//   3: central meridian, latitude of origin, false E, false N
//   4: longitude of origin, scale, -, azimuth of the central line,
//      latitude of origin, false E, false N
struct StatePlaneZone {
    const char *name; // upper case
    int type;
    int code;
    double p[9];
};

constexpr int kStatePlaneZoneCount = 134;
constexpr int kStatePlaneNAD27 = 0; // any other datum flag means NAD83
extern const StatePlaneZone g_StatePlaneNAD27[kStatePlaneZoneCount];
extern const StatePlaneZone g_StatePlaneNAD83[kStatePlaneZoneCount];

// Metres to the converter's feet: US survey feet (1200/3937 metre), the
// foot the State Plane zones are published in. A rounder 3.2808 would put
// every coordinate 10 parts in a million off, 2 m at an easting of
// 656166 ft, and match no other program's feet.
constexpr double kFeetPerMetre = 3937.0 / 1200.0;
// The unit text that selects feet (compared exactly); any other means metres.
constexpr const char *kStatePlaneFeet = "Feet";

// The text a zone is listed and chosen by: "ALABAMA EAST - 101".
std::string ZoneListText(const StatePlaneZone &zone);
// One entry per NAD83 row in order; the same list serves both datums.
void FillZoneList(std::vector<std::string> &list);
// The first NAD83 row whose list text occurs in text; 0 when none does.
int FindZoneIndex(const std::string &text);

// Packed sDDDMMSS.ss to decimal degrees through GCTP; FALSE for minutes or
// seconds above 60 or degrees above 360.
BOOL PackedDmsToDegrees(double packed, double *degrees);

// The GCTP text for one of its error codes.
std::string GctpErrorText(long code);

class CStatePlaneProjection {
public:
    int m_datum = kStatePlaneNAD27;
    int m_reserved = 0;
    StatePlaneZone m_zone{"", kStatePlaneUndefined, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}};

    // Chooses the first zone of the datum's table whose list text occurs in
    // the upper-cased zone text and prepares its projection. FALSE when no
    // zone matches (the projection then has none), the zone has no
    // projection for the datum, or a packed angle of it is invalid.
    BOOL InitZone(int datum, const std::string &zoneText, BOOL forward);
    // Whether InitZone prepared a projection.
    bool HasProjection() const { return m_ready; }

    // Longitude and latitude in radians to easting and northing in metres,
    // and back. GCTP holds one zone's state at a time in its own statics, so
    // each call initialises it for this zone first. FALSE without a
    // projection (silently) or when GCTP reports an error (its text is shown
    // as a message); the outputs stay unchanged on FALSE.
    BOOL Forward(double longitude, double latitude, double *easting, double *northing) const;
    BOOL Inverse(double easting, double northing, double *longitude, double *latitude) const;

private:
    long InitGctp(bool forward) const;
    BOOL Convert(bool forward, double in1, double in2, double *out1, double *out2) const;

    bool m_ready = false;
    bool m_forward = true;
    double m_a = 0, m_b = 0;
    double m_angle[4] = {0, 0, 0, 0}; // the zone's packed angles in radians, by type
};

#endif
