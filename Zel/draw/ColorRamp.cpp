/*
 * Builds a 256-entry colour table and maps heights to its entries. Channels are computed in double
 * on a 0..255 scale and divided by 256 at the end, so the largest value is 255/256, just below 1.
 * Any type other than grey gives the terrain ramp.
 */
#include "draw/ColorRamp.h"

#include <cmath>

ColorRamp BuildColorRamp(int type)
{
    ColorRamp ramp{};
    double rgb[kColorRampSize][3] = {};
    if (type == kRampGrey) {
        for (int i = 0; i < kColorRampSize; i++)
            rgb[i][0] = rgb[i][1] = rgb[i][2] = (i * 255) / 256;
    } else {
        // The four bands start at 0, 25, 50 and 150.
        for (int j = 0; j < 25; j++) {
            rgb[j][0] = 10 + 1.6 * j;
            rgb[j][1] = 50 + 2.0 * j;
            rgb[j][2] = 100 + 6.2 * j;
        }
        for (int j = 0; j < 25; j++) {
            rgb[25 + j][0] = 50 + 2.0 * j;
            rgb[25 + j][1] = 100 + 6.2 * j;
            rgb[25 + j][2] = 255 - 6.2 * j;
        }
        for (int j = 0; j < 100; j++) {
            rgb[50 + j][0] = 150 + j;
            rgb[50 + j][1] = 255 - 1.55 * j;
            rgb[50 + j][2] = 50;
        }
        for (int j = 0; j < 105; j++) {
            rgb[150 + j][0] = 255 - 0.7619047619047619 * j;
            rgb[150 + j][1] = 60 + 1.8095238095238095 * j;
            rgb[150 + j][2] = 10 + 2.3333333333333335 * j;
        }
        for (int c = 0; c < 3; c++)
            rgb[255][c] = rgb[254][c];
    }
    for (int i = 0; i < kColorRampSize; i++)
        ramp[i] = RampColor{static_cast<float>(rgb[i][0] / 256.0), static_cast<float>(rgb[i][1] / 256.0),
                            static_cast<float>(rgb[i][2] / 256.0)};
    return ramp;
}

int RampIndex(float scaledHeight, float heightRange, float verticalScale)
{
    // Written as negated comparisons so that NaN is caught too.
    if (!(heightRange > 0.0f) || !(verticalScale > 0.0f))
        return 0;
    // A scaled height of 100 with range 100 and vertical scale 2 gives 128.
    const double index = std::floor(double(scaledHeight) * 256.0 / heightRange / verticalScale);
    if (!(index > 0.0))
        return 0;
    // The limit is tested before the cast, because converting a double beyond int's range is
    // undefined.
    return index >= kColorRampSize - 1 ? kColorRampSize - 1 : static_cast<int>(index);
}
