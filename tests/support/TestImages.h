// Small images for tests. Header-only: only tests that link the image record include it.
#ifndef ZEL_TESTS_TESTIMAGES_H
#define ZEL_TESTS_TESTIMAGES_H

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "raster/RasterImage.h"

// A record of the given geometry with allocated pixels, all bytes set to fill.
inline std::unique_ptr<CRasterImage> MakeImage(int width, int height, int bits = 8, int planes = 1,
                                               int kind = RI_KIND_BLACK_IS_ZERO, unsigned char fill = 0)
{
    auto img = std::make_unique<CRasterImage>();
    img->width = width;
    img->height = height;
    img->bitsPerSample = bits;
    img->planes = planes;
    img->kind = kind;
    if (!img->Alloc())
        return nullptr;
    if (img->pixels)
        std::memset(img->pixels, fill, static_cast<size_t>(img->GetBlockBytes()));
    return img;
}

// Sets every 8-bit sample of plane 0 from f(x, y).
inline void Fill8(CRasterImage &img, const std::function<int(int, int)> &f, int plane = 0)
{
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            img.SetPlanePixel8(x, y, plane, f(x, y));
}

// The 256-entry table that maps every level to itself.
inline std::array<BYTE, 256> IdentityTable()
{
    std::array<BYTE, 256> t{};
    for (int i = 0; i < 256; i++)
        t[static_cast<size_t>(i)] = static_cast<BYTE>(i);
    return t;
}

// Gives the record a palette block.
inline void AddPalette(CRasterImage &img)
{
    img.red = static_cast<unsigned char *>(GlobalAllocLocked(GMEM_MOVEABLE | GMEM_ZEROINIT, RI_PALETTE_BYTES,
                                                              &img.hPalette));
    img.green = img.red + 256;
    img.blue = img.red + 512;
}

#endif
