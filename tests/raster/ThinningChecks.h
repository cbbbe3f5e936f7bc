// Checks on thinned images shared by the thinning tests: foreground access
// for 1-bit and 8-bit images, connected components and 2 x 2 blocks.
#ifndef ZEL_TESTS_RASTER_THINNINGCHECKS_H
#define ZEL_TESTS_RASTER_THINNINGCHECKS_H

#include <vector>

#include "raster/RasterImage.h"

// Counts any non-zero sample as foreground, whichever depth the image has, so one test can run on
// 1-bit and 8-bit images alike. Counting, component search and block search read pixels through
// IsForeground and leave the image as it is; only SetForeground writes. Coordinates are not
// checked in these two accessors, so callers keep x and y inside the image.
inline bool IsForeground(const CRasterImage &img, int x, int y)
{
    return img.bitsPerSample == 1 ? img.GetPixel1(x, y) != 0 : img.GetPixel8(x, y) != 0;
}

inline void SetForeground(CRasterImage &img, int x, int y, bool on)
{
    if (img.bitsPerSample == 1)
        img.SetPixel1(x, y, on);
    else
        img.SetPixel8(x, y, on);
}

inline long CountForeground(const CRasterImage &img)
{
    long n = 0;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            n += IsForeground(img, x, y);
    return n;
}

// Connected sets of foreground pixels, neighbours in all eight directions.
inline int CountComponents(const CRasterImage &img)
{
    // The width also turns a pixel into one index, y * w + x, and back: with w = 5, pixel (3, 2)
    // is 13, and 13 % 5 = 3, 13 / 5 = 2.
    const int w = img.width, h = img.height;
    std::vector<unsigned char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<int> stack;
    int components = 0;
    for (int y0 = 0; y0 < h; y0++)
        for (int x0 = 0; x0 < w; x0++) {
            if (seen[static_cast<size_t>(y0) * w + x0] || !IsForeground(img, x0, y0))
                continue;
            components++;
            // Marked when pushed, not when popped, so a pixel with several foreground neighbours
            // goes on the stack only once.
            seen[static_cast<size_t>(y0) * w + x0] = 1;
            stack.assign(1, y0 * w + x0);
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % w, py = p / w;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        const int x = px + dx, y = py + dy;
                        if (x < 0 || y < 0 || x >= w || y >= h)
                            continue;
                        const size_t i = static_cast<size_t>(y) * w + x;
                        if (!seen[i] && IsForeground(img, x, y)) {
                            seen[i] = 1;
                            stack.push_back(static_cast<int>(i));
                        }
                    }
            }
        }
    return components;
}

// A 2 x 2 block of foreground pixels with its top-left corner in columns
// x0..x1 - 1 and rows y0..y1 - 1 (the whole image by default).
inline bool HasFullBlock2x2(const CRasterImage &img, int *atX = nullptr, int *atY = nullptr, int x0 = 0, int y0 = 0,
                            int x1 = -1, int y1 = -1)
{
    // The last possible corner is one short of the edge because the test reads x + 1 and y + 1. An
    // image one pixel wide gets x1 = 0, so the loop is empty and the answer false.
    if (x1 < 0)
        x1 = img.width - 1;
    if (y1 < 0)
        y1 = img.height - 1;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (IsForeground(img, x, y) && IsForeground(img, x + 1, y) && IsForeground(img, x, y + 1) &&
                IsForeground(img, x + 1, y + 1)) {
                if (atX)
                    *atX = x;
                if (atY)
                    *atY = y;
                return true;
            }
    return false;
}

#endif
