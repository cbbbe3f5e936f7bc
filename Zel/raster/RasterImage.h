// The raster image record in memory. Its layout is declared in Pixkit's
// chief header so that Pixkit's routines and the main program share it; the
// member operations are defined in RasterImage.cpp.
#ifndef ZEL_RASTER_RASTERIMAGE_H
#define ZEL_RASTER_RASTERIMAGE_H

#include <type_traits>

#include "pixkit.h"

static_assert(std::is_standard_layout<CRasterImage>::value, "the image record is shared with Pixkit's C code");
static_assert(std::is_standard_layout<CImageArea>::value && sizeof(CImageArea) == 20,
              "an image area is five 32-bit integers");

// Frees every block the record holds and forgets its tie points.
void FreeRasterImage(CRasterImage *image);

#endif
