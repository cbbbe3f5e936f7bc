// Coordinates written with the decimals their spacing needs: a grid of
// 0.0006-degree cells needs ten decimals where one of 5-metre cells needs
// three, and a reader that counts rows or columns by the differences
// between coordinates must see the same step every time.
#ifndef ZEL_FORMATS_NUMBERTEXT_H
#define ZEL_FORMATS_NUMBERTEXT_H

#include <cstdint>
#include <string>

// Decimals that show differences of `resolution` (a positive distance in
// the value's unit): at least minDecimals, at most 15.
int DecimalsFor(double resolution, int minDecimals);

// value in the C locale with DecimalsFor(resolution, minDecimals)
// decimals, then the zeros that end it dropped down to minDecimals; a
// zero has no sign.
std::string FormatResolved(double value, double resolution, int minDecimals);

// The decimals the vector text formats give a coordinate: enough to tell a
// hundredth of a pixel of pixelSize (its size in the written unit) apart,
// never fewer than the six the formats have always had. A sheet in degrees
// with pixels of 9e-7 degrees gets nine; pixels, metres and feet keep six.
constexpr int kCoordinateMinDecimals = 6;
int CoordinateDecimals(double pixelSize);

// --- Reading ---
// What a coordinate field of a text file holds. The workspace keeps
// positions in single precision, so a number beyond its range (3.4e38)
// is as unusable as NaN or an infinity: either would be read as 0, or
// turn every bound and drawing that meets it into nonsense.
enum class NumberRead {
    Number,    // a finite number single precision holds
    None,      // no number at all
    NotFinite, // "nan", "inf", "-infinity"
    TooLarge,  // "1e308", "-1e39": beyond what the workspace holds
};
// The number a text begins with (white space first), in the C locale, *s
// moved past it. *s and *out are left alone for None; for the refused
// kinds *s moves past the text and *out is not set.
NumberRead ScanNumber(const char **s, double *out);
// A file's line as a reader's message shows it: at most 60 characters,
// control characters as blanks.
std::string ShownLine(const std::string &line);
// Why a coordinate of a file's line number line was refused: "line 7:
// \"nan 5\" holds a coordinate that is not a finite number." (the line cut
// to 60 characters). "" for Number and None.
std::string RefusedNumberText(NumberRead what, int64_t line, const std::string &text);

#endif
