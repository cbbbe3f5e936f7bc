// Pixel-level editing helpers shared by the pixel tools and the line
// followers, and the records an edit leaves for its undo.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"

// One overwritten pixel. A bilevel or one-plane 8-bit image keeps its old
// value in all three bytes; an RGB image its old red, green and blue.
struct CPixelItem {
    int32_t x = 0;
    int32_t y = 0;
    BYTE value[3] = {0, 0, 0};
    BYTE spare = 0;
};

// One filled run of a row: columns left .. right, both inclusive.
struct CSpan {
    int32_t y = 0;
    int32_t left = 0;
    int32_t right = 0;
};

// What a flood fill leaves for its undo: the value the region had, the value
// it got, and every run it filled.
struct CFillRecord {
    BYTE oldValue = 0;
    BYTE newValue = 0;
    std::vector<CSpan> spans;
};

// The part of an area (x, y, w, h; the plane ignored) that lies in the
// image: columns x0 .. x1 - 1 and rows y0 .. y1 - 1. The one rule by which
// the brush paints and saves, so that its undo restores exactly the pixels
// it painted, also at negative origins and along the last row and column.
struct CPixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool IsEmpty() const { return x1 <= x0 || y1 <= y0; }
    int64_t Count() const { return IsEmpty() ? 0 : int64_t(x1 - x0) * (y1 - y0); }
};
CPixelRect ClipAreaToImage(const CRasterImage &image, const CImageArea &area);

// On entry points[0] is the start and points[1] the end of a segment. The
// array is overwritten with the integer points of the segment from the start,
// the end itself excluded: max(|dx|, |dy|) points, which is the count
// returned. The caller's array must hold at least that many (and two).
int BresenhamLine(POINT *points);
