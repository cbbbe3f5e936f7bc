// Pixel-level editing helpers shared by the pixel tools and the line followers.
#pragma once

#include "platform/WinTypes.h"

// On entry points[0] is the start and points[1] the end of a segment. The
// array is overwritten with the integer points of the segment from the start,
// the end itself excluded: max(|dx|, |dy|) points, which is the count
// returned. The caller's array must hold at least that many (and two).
int BresenhamLine(POINT *points);
