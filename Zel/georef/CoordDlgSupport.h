// What the two coordinate converters share: their number fields, the
// messages they give and the control-point checks of their buttons.
#ifndef ZEL_GEOREF_COORDDLGSUPPORT_H
#define ZEL_GEOREF_COORDDLGSUPPORT_H

#include <string>

class CControlPtList;

// The converters' number fields, in the order the dialogs lay them out.
enum class CoordField { Northing, Easting, Latitude, Longitude };

// The one of the four values a field is bound to.
double &CoordFieldValue(CoordField field, double &northing, double &easting, double &latitude, double &longitude);

// The text a number field shows: up to 15 significant digits, C locale.
std::string FormatCoordNumber(double value);
// A typed number (blanks around it allowed); false, value unchanged, with
// "Please enter a number." shown when the text is no finite number.
bool ParseCoordNumber(const std::string &text, double *value);

// Said after the control points were converted to geographic coordinates,
// as the other directions say theirs.
inline constexpr char kConvertedToLL[] = "Control points have been converted to longitude and latitude.";

// The control points a converter button may change: false for no owning
// view (null, silently) or no points ("No control point has been defined.
// Please use control point editor to define.").
bool CheckConverterPoints(const CControlPtList *points);

// The help text of a converter: its first sentence, then the sign rules.
std::string ConverterHelpText(const char *first);

#endif
