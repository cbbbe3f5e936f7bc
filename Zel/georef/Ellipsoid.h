// Reference ellipsoids and the angle factors of the geographic conversions.
// A datum name only selects an ellipsoid here: no conversion in this program
// shifts between datums.
#ifndef ZEL_GEOREF_ELLIPSOID_H
#define ZEL_GEOREF_ELLIPSOID_H

#include <string>

// Degrees to radians and back. Full double precision: a π cut to eight
// decimals would move a UTM northing by up to a centimetre at high latitudes.
constexpr double kGeoPi = 3.14159265358979323846;
constexpr double kDegToRad = kGeoPi / 180.0;
constexpr double kRadToDeg = 180.0 / kGeoPi;

struct Ellipsoid {
    int id;
    const char *name;
    double radius;      // equatorial radius, metres
    double eccSquared;  // first eccentricity squared
};

// Row 0 is a placeholder (radius 0); rows 1 to kEllipsoidLast are real
// ellipsoids, addressed by row number.
constexpr int kEllipsoidCount = 24;
constexpr int kEllipsoidLast = kEllipsoidCount - 1;
extern const Ellipsoid g_Ellipsoids[kEllipsoidCount];

// The row whose name occurs in the datum text (case-sensitive), the longest
// such name winning so "Modified Everest" is not taken for "Everest"; 0 when
// no name occurs.
int FindEllipsoid(const std::string &datum);

// Whether row addresses a real ellipsoid. Otherwise shows "Unknown datum.
// Please select a datum from the list." and returns FALSE: converting with
// the placeholder's zero radius would write NaN into coordinates.
bool CheckEllipsoidRow(int row);

// The datum names the converter offers, in order ("Clarke 1866 (NAD27)", ...,
// "WGS-84 (NAD83)"); each resolves to its row through FindEllipsoid.
extern const char *const g_DatumChoices[kEllipsoidLast];

#endif
