// Small images for tests. Header-only: only tests that link the image record include it.
#ifndef ZEL_TESTS_TESTIMAGES_H
#define ZEL_TESTS_TESTIMAGES_H

#include <gtest/gtest.h>

#include <string>

#include "raster/RasterImage.h"
#include "raster/TiffFile.h"
#include "support/PixkitImages.h"
#include "support/TestSupport.h"

// A record of the given geometry with allocated pixels, all bytes set to fill.
inline std::unique_ptr<CRasterImage> MakeImage(int width, int height, int bits = 8, int planes = 1,
                                               int kind = RI_KIND_BLACK_IS_ZERO, unsigned char fill = 0)
{
    return MakeImageOf<CRasterImage>(width, height, bits, planes, kind, fill);
}

// A grey TIFF of the given size in the folder.
inline std::string WriteGreyTiff(const TempDir &dir, const char *name, int w, int h)
{
    auto img = MakeImage(w, h, 8, 1, RI_KIND_BLACK_IS_ZERO, 200);
    const std::string path = dir.File(name);
    EXPECT_EQ(WriteTiffImage(path.c_str(), img.get(), 1), 1);
    return path;
}

#endif
