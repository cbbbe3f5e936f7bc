// The rectangle a warp by control points gives the image, needed by the
// image, line and point warps before they move anything.
#ifndef ZEL_GEOREF_WARPBOUNDS_H
#define ZEL_GEOREF_WARPBOUNDS_H

#include "georef/ControlPt.h"
#include "raster/RasterImage.h"

// The image's corners (0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1) mapped by
// the bilinear fit of the targets on the sources; the rectangle gets the
// truncated smallest and largest x and y. 0 with fewer than 3 control points
// or when the fit fails (the rectangle is then unchanged); else 1.
int ComputeWarpBounds(const CRasterImage &image, const CControlPtList &points, RECT *rect);

#endif
