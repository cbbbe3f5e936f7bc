// Geographic coordinates (decimal degrees, east and north positive) to UTM
// (metres) and back on one of the ellipsoids of Ellipsoid.h, by the
// transverse Mercator series with the UTM constants and zone exceptions.
#ifndef ZEL_GEOREF_UTM_H
#define ZEL_GEOREF_UTM_H

#include <string>

#include "platform/WinTypes.h"

constexpr double kUtmScale = 0.9996;
constexpr double kUtmFalseEasting = 500000.0;
constexpr double kUtmFalseNorthingSouth = 10000000.0;

// The latitude band letter: 'C' to 'X' from 80 south to 84 north, 'Z'
// outside.
char UtmBandLetter(double latitude);

// The zone of the longitude (1 to 60, wrapped) with the exceptions of
// south-west Norway (32V) and Svalbard (31X, 33X, 35X, 37X).
int UtmZoneOf(double latitude, double longitude);

// Forward conversion with the ellipsoid of row; the zone text is the zone
// number and band letter ("32V"). FALSE, the outputs unchanged, for an
// unknown ellipsoid row (with a message) or a point with no finite result.
BOOL ConvertGeographicToUtm(int row, double latitude, double longitude, double *northing, double *easting,
                            std::string *zone);
// The same in the given zone and hemisphere, wherever the point lies.
BOOL ConvertGeographicToUtmZone(int row, double latitude, double longitude, int zoneNumber, bool south,
                                double *northing, double *easting);

// The zone number at the start of the text (blanks skipped) and whether the
// letter after it (blanks skipped, either case) marks the northern
// hemisphere: one that sorts after 'M', or none at all. FALSE for no number or one outside 1 to
// 60.
BOOL ParseUtmZone(const std::string &zone, int *number, bool *north);
// ParseUtmZone, with "Invalid UTM zone. Please enter a zone number from 1 to
// 60." when it fails.
bool CheckUtmZone(const std::string &zone);

// Inverse conversion. The zone text's leading number is the zone; the
// letter after it marks the northern hemisphere when it sorts after 'M'
// ("33N", "33n", "33U") or when there is none ("33"), the southern one when
// it is 'M' or before ("33M", "33C", "33m"). FALSE, the outputs unchanged, for an unknown ellipsoid row, a zone
// outside 1 to 60 (both with a message) or no finite result.
BOOL ConvertUtmToGeographic(int row, double northing, double easting, const std::string &zone, double *latitude,
                            double *longitude);

#endif
