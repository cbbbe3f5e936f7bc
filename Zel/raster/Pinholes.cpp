#include "raster/Pinholes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Workers.h"

namespace {

// Eight bytes of memory as one number, to pass over paper quickly.
uint64_t Load8(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

struct Place {
    int x, y;
};

} // namespace

int64_t FillPinholes(CRasterImage &image, const RECT &rect)
{
    if (!image.pixels || (image.bitsPerSample != 1 && image.bitsPerSample != 8))
        return 0;
    // Only pixels with four side neighbours inside the rectangle can be pinholes.
    const int left = std::max<int>(rect.left, 0) + 1, top = std::max<int>(rect.top, 0) + 1;
    const int right = std::min<int>(rect.right, image.width - 1) - 1, bottom = std::min<int>(rect.bottom, image.height - 1) - 1;
    if (right < left || bottom < top)
        return 0;
    const bool bits = image.bitsPerSample == 1;
    const int64_t rowBytes = bits ? image.GetRowBytes() : image.width;
    const unsigned char *pixels = image.pixels;
    auto ink = [&](int x, int y) {
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        return bits ? (row[x >> 3] >> (7 - (x & 7)) & 1) != 0 : row[x] != 0;
    };
    // Found first on every core, the image only read; then filled. (Filling
    // one never makes another: a pinhole's side neighbours are all ink.)
    const int kRowsPerPiece = 64;
    const int64_t rows = static_cast<int64_t>(bottom) - top + 1;
    const int64_t pieces = (rows + kRowsPerPiece - 1) / kRowsPerPiece;
    std::vector<std::vector<Place>> found(static_cast<size_t>(pieces));
    ForEachPiece(pieces, 0, [&](int64_t piece) {
        const int y0 = static_cast<int>(top + piece * kRowsPerPiece);
        const int y1 = static_cast<int>(std::min<int64_t>(bottom, y0 + kRowsPerPiece - 1));
        std::vector<Place> &mine = found[static_cast<size_t>(piece)];
        for (int y = y0; y <= y1; y++) {
            const unsigned char *above = pixels + static_cast<int64_t>(y - 1) * rowBytes;
            for (int x = left; x <= right;) {
                // Where the row above is paper for eight bytes, no pixel below it is a pinhole.
                if (bits) {
                    if ((x & 7) == 0 && right - x >= 63 && Load8(above + (x >> 3)) == 0) {
                        x += 64;
                        continue;
                    }
                } else if (right - x >= 7 && Load8(above + x) == 0) {
                    x += 8;
                    continue;
                }
                if (!ink(x, y) && ink(x, y - 1) && ink(x - 1, y) && ink(x + 1, y) && ink(x, y + 1))
                    mine.push_back(Place{x, y});
                x++;
            }
        }
    });
    int64_t filled = 0;
    for (const std::vector<Place> &mine : found)
        for (const Place &p : mine) {
            if (bits)
                image.pixels[static_cast<int64_t>(p.y) * rowBytes + (p.x >> 3)] |= static_cast<unsigned char>(0x80 >> (p.x & 7));
            else
                image.pixels[static_cast<int64_t>(p.y) * rowBytes + p.x] = 1;
            filled++;
        }
    return filled;
}
