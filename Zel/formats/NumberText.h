// Coordinates written with the decimals their spacing needs: a grid of
// 0.0006-degree cells needs ten decimals where one of 5-metre cells needs
// three, and a reader that counts rows or columns by the differences
// between coordinates must see the same step every time.
#ifndef ZEL_FORMATS_NUMBERTEXT_H
#define ZEL_FORMATS_NUMBERTEXT_H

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

#endif
