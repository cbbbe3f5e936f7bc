// Pinholes: single paper pixels whose four side neighbours are ink. A scan
// or a threshold leaves them inside strokes (in the crotch of two strokes
// crossing at an acute angle, on the rough ink of a fax), and thinning keeps
// each as a hole, so the skeleton would ring it with a knot of short lines.
#ifndef ZEL_RASTER_PINHOLES_H
#define ZEL_RASTER_PINHOLES_H

#include <cstdint>

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"

// Sets every pinhole of the rectangle (limited to the image) of a 1-bit or
// an 8-bit 0/1 image to ink (1), on every core; pixels outside the rectangle
// read as paper, so its edge pixels are never pinholes. Returns the number
// of pixels filled (0 for another depth or no pixels).
int64_t FillPinholes(CRasterImage &image, const RECT &rect);

#endif
