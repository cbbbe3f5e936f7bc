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

// The highest bit of each of the eight bytes of v that is not 0.
uint64_t Inked(uint64_t v)
{
    const uint64_t low = 0x7F7F7F7F7F7F7F7FULL;
    return (v | ((v & low) + low)) & ~low;
}

struct Place {
    int x, y;
};

// 64 pixels of a 1-bit row (rows of rowBytes bytes, first pixel in a byte's
// highest bit) from pixel 64 * j on, first pixel in the highest bit; bytes
// past the row read as paper.
uint64_t RowWord(const unsigned char *row, int64_t rowBytes, int64_t j)
{
    const int64_t at = 8 * j;
    if (at + 8 <= rowBytes)
        return __builtin_bswap64(Load8(row + at));
    uint64_t v = 0;
    for (int i = 0; i < 8; i++)
        v = v << 8 | (at + i < rowBytes ? row[at + i] : 0);
    return v;
}

// The pinholes of a 1-bit area, 64 pixels a word. A word of places to fill.
struct HoleWord {
    int64_t at; // offset of the word's first byte in the plane
    uint64_t bits;
};

int64_t FillPinholes1(CRasterImage &image, int left, int top, int right, int bottom)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel bytes are read as little-endian words");
    const int64_t rowBytes = image.GetRowBytes();
    unsigned char *pixels = image.pixels;
    const int64_t j0 = left / 64, j1 = right / 64;
    const int kRowsPerPiece = 64;
    const int64_t rows = static_cast<int64_t>(bottom) - top + 1;
    const int64_t pieces = (rows + kRowsPerPiece - 1) / kRowsPerPiece;
    std::vector<std::vector<HoleWord>> found(static_cast<size_t>(pieces));
    ForEachPiece(pieces, 0, [&](int64_t piece) {
        const int y0 = static_cast<int>(top + piece * kRowsPerPiece);
        const int y1 = static_cast<int>(std::min<int64_t>(bottom, y0 + kRowsPerPiece - 1));
        std::vector<HoleWord> &mine = found[static_cast<size_t>(piece)];
        for (int y = y0; y <= y1; y++) {
            const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
            const unsigned char *above = row - rowBytes, *below = row + rowBytes;
            uint64_t west = j0 > 0 ? RowWord(row, rowBytes, j0 - 1) : 0;
            uint64_t here = RowWord(row, rowBytes, j0);
            for (int64_t j = j0; j <= j1; j++) {
                const uint64_t east = RowWord(row, rowBytes, j + 1);
                const uint64_t paper = ~here;
                // Paper with ink on both sides, then ink above and below.
                uint64_t holes = paper & (here >> 1 | west << 63) & (here << 1 | east >> 63);
                if (holes)
                    holes &= RowWord(above, rowBytes, j);
                if (holes)
                    holes &= RowWord(below, rowBytes, j);
                if (holes) {
                    // Only pixels left..right of the row are asked about.
                    const int64_t x0 = 64 * j;
                    if (x0 < left)
                        holes &= ~uint64_t(0) >> (left - x0);
                    if (x0 + 63 > right)
                        holes &= ~uint64_t(0) << (x0 + 63 - right);
                }
                if (holes)
                    mine.push_back(HoleWord{static_cast<int64_t>(y) * rowBytes + 8 * j, holes});
                west = here;
                here = east;
            }
        }
    });
    int64_t filled = 0;
    for (const std::vector<HoleWord> &mine : found)
        for (const HoleWord &h : mine) {
            for (int i = 0; i < 8; i++)
                if (const unsigned char m = static_cast<unsigned char>(h.bits >> (56 - 8 * i)))
                    pixels[h.at + i] |= m;
            filled += __builtin_popcountll(h.bits);
        }
    return filled;
}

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
    if (image.bitsPerSample == 1)
        return FillPinholes1(image, left, top, right, bottom);
    const int64_t rowBytes = image.width;
    const unsigned char *pixels = image.pixels;
    auto ink = [&](int x, int y) { return pixels[static_cast<int64_t>(y) * rowBytes + x] != 0; };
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
            const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
            const unsigned char *above = row - rowBytes, *below = row + rowBytes;
            int x = left;
            // Eight pixels at a time while the east neighbours of all eight lie in the row.
            for (; right - x >= 7; x += 8) {
                const uint64_t north = Load8(above + x);
                // Where the row above is paper for eight bytes, no pixel below it is a pinhole.
                if (!north)
                    continue;
                const uint64_t holes = ~Inked(Load8(row + x)) & Inked(north) & Inked(Load8(row + x - 1)) &
                                       Inked(Load8(row + x + 1)) & Inked(Load8(below + x));
                for (uint64_t h = holes; h; h &= h - 1)
                    mine.push_back(Place{x + __builtin_ctzll(h) / 8, y});
            }
            for (; x <= right; x++)
                if (!ink(x, y) && ink(x, y - 1) && ink(x - 1, y) && ink(x + 1, y) && ink(x, y + 1))
                    mine.push_back(Place{x, y});
        }
    });
    int64_t filled = 0;
    for (const std::vector<Place> &mine : found)
        for (const Place &p : mine) {
            image.pixels[static_cast<int64_t>(p.y) * rowBytes + p.x] = 1;
            filled++;
        }
    return filled;
}
