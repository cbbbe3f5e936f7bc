// Small images for tests. Header-only: only tests that link the image record include it.
#ifndef ZEL_TESTS_TESTIMAGES_H
#define ZEL_TESTS_TESTIMAGES_H

#include "raster/RasterImage.h"
#include "support/PixkitImages.h"

// A record of the given geometry with allocated pixels, all bytes set to fill.
inline std::unique_ptr<CRasterImage> MakeImage(int width, int height, int bits = 8, int planes = 1,
                                               int kind = RI_KIND_BLACK_IS_ZERO, unsigned char fill = 0)
{
    return MakeImageOf<CRasterImage>(width, height, bits, planes, kind, fill);
}

#endif
