/*
 * Turns numbers into dialog text and typed text back into numbers, and gives the coordinate
 * dialogs their shared checks and help text. Refused entries and missing points are reported to
 * the user here, so a caller only has to stop on false.
 */
#include "georef/CoordDlgSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "georef/ControlPt.h"
#include "platform/UiServices.h"

double &CoordFieldValue(CoordField field, double &northing, double &easting, double &latitude, double &longitude)
{
    switch (field) {
    case CoordField::Northing:
        return northing;
    case CoordField::Easting:
        return easting;
    case CoordField::Latitude:
        return latitude;
    case CoordField::Longitude:
        break;
    }
    return longitude;
}

std::string FormatCoordNumber(double value)
{
    char text[40];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

bool ParseCoordNumber(const std::string &text, double *value)
{
    const char *start = text.c_str();
    char *end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const double v = std::strtod(start, &end);
    bool ok = end != start && errno != ERANGE && std::isfinite(v);
    // Only blanks may follow the number: "12.5 " passes, "12.5m" is refused.
    for (const char *p = end; ok && *p; ++p)
        ok = *p == ' ' || *p == '\t';
    if (!ok) {
        Ui().Message("Please enter a number.", MsgIcon::Warning);
        return false;
    }
    *value = v;
    return true;
}

bool CheckConverterPoints(const CControlPtList *points)
{
    if (!points)
        return false;
    if (points->IsEmpty()) {
        Ui().Message("No control point has been defined. Please use control point editor to define.", MsgIcon::Error);
        return false;
    }
    return true;
}

std::string ConverterHelpText(const char *first)
{
    return std::string(first) + "East Longitudes are positive, West longitudes are negative. " +
           "North latitudes are positive, South latitudes are negative. " + "Lat and Long are in decimal degrees.";
}
