// The 3-D viewer's colour ramps: 256 entries of red, green and blue in
// 0..1, indexed by height, shared by the 3-D view and the model export.
#ifndef ZEL_DRAW_COLORRAMP_H
#define ZEL_DRAW_COLORRAMP_H

#include <array>

constexpr int kColorRampSize = 256;

enum ColorRampType {
    kRampGrey = 1,
    kRampTerrain = 5,
};

struct RampColor {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

using ColorRamp = std::array<RampColor, kColorRampSize>;

// Type 1 grey or type 5 terrain. The terrain bands end at entry 254; entry
// 255, the top of the height range, repeats entry 254.
ColorRamp BuildColorRamp(int type);

// The ramp entry of a height (relative to the grid's minimum) multiplied
// by the vertical scale: the integer part of height x 256 / range, held to
// 0..255; 0 for every height when the range is 0.
int RampIndex(float scaledHeight, float heightRange, float verticalScale);

#endif
