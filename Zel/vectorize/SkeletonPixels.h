// The skeleton's pixels as the centre-line walk and the junction finder
// read them: an 8-bit or a 1-bit image limited to the traced area, each
// pixel's eight neighbours read as one byte (its ring), and what a ring
// tells about the pixel (its crossing number, its first step).
#ifndef ZEL_VECTORIZE_SKELETONPIXELS_H
#define ZEL_VECTORIZE_SKELETONPIXELS_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"

namespace skeleton {

// Pixel access of the two depths, limited to the traced area: reads outside
// it give 0 and erasing there does nothing. The area's edge is thus padded
// with background, so the walk follows lines right up to the edge pixels
// without ever reading past them (or out of the pixel block).
struct AreaBounds {
    int left, top, right, bottom; // inclusive, inside the image
    bool Inside(int x, int y) const { return x >= left && y >= top && x <= right && y <= bottom; }
};

inline AreaBounds ImageBounds(const CRasterImage &img)
{
    return AreaBounds{0, 0, img.width - 1, img.height - 1};
}

// Neighbour offsets in the order the next step is chosen: the four side
// neighbours before the diagonal ones (N, W, E, S, NW, NE, SW, SE).
constexpr int kStepDx[8] = {0, -1, 1, 0, -1, 1, -1, 1};
constexpr int kStepDy[8] = {-1, 0, 0, 1, -1, -1, 1, 1};

// The ring walked for the crossing number: E, NE, N, NW, W, SW, S, SE. A
// pixel's ring is the 8-bit number of its neighbours in that order, bit 0 east.
constexpr int kRingDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kRingDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// What the tracer asks of a ring, for every ring: its crossing number (the
// 0-to-1 changes walking round it); its runs when it is a junction's core
// (below, 0 when not); its first set neighbour in the order of the steps (8
// for none); and the ring of a 3 x 3 block given as three rows of three
// bits, the west pixel highest (the centre ignored).
//
// A core is a pixel with three or more runs of neighbours round it, or a
// pixel of a 2 x 2 block with three or more neighbours (thinning leaves a
// crossing of thick strokes as such a block, each of its pixels seeing two
// runs). The corners of 4-connected staircases beside a pixel need no
// looking at: such a corner only lengthens the run of the diagonal
// neighbour it touches, so it never adds or removes a run.
struct Neighbourhoods {
    unsigned char crossings[256];
    unsigned char coreRuns[256];
    unsigned char firstStep[256];
    unsigned char ring[512];
    // For a 3 x 3 block as ring takes it: its ring (bits 0 to 7), its first
    // step (bits 8 to 11) and that step's offsets plus one (x bits 12 to
    // 13, y bits 14 to 15), read at once by a walk.
    uint16_t walk[512];
    constexpr Neighbourhoods() : crossings(), coreRuns(), firstStep(), ring(), walk()
    {
        for (int r = 0; r < 256; r++) {
            int c = 0;
            for (int i = 0; i < 8; i++)
                if (!(r >> i & 1) && (r >> ((i + 1) % 8) & 1))
                    c++;
            crossings[r] = static_cast<unsigned char>(c);
            int set = 0;
            for (int i = 0; i < 8; i++)
                set += r >> i & 1;
            // N, NE and E; N, NW and W; W, SW and S; S, SE and E.
            const bool block = (r & 0x07) == 0x07 || (r & 0x1C) == 0x1C || (r & 0x70) == 0x70 || (r & 0xC1) == 0xC1;
            coreRuns[r] = static_cast<unsigned char>(set < 3 ? 0 : block ? (c > 2 ? c : 2) : c >= 3 ? c : 0);
            firstStep[r] = 8;
            for (int s = 7; s >= 0; s--)
                for (int i = 0; i < 8; i++)
                    if (kRingDx[i] == kStepDx[s] && kRingDy[i] == kStepDy[s] && (r >> i & 1))
                        firstStep[r] = static_cast<unsigned char>(s);
        }
        for (int b = 0; b < 512; b++) {
            const int top = b >> 6, mid = b >> 3 & 7, bottom = b & 7;
            ring[b] = static_cast<unsigned char>((mid & 1) | (top & 1) << 1 | (top >> 1 & 1) << 2 | (top >> 2 & 1) << 3 |
                                                 (mid >> 2 & 1) << 4 | (bottom >> 2 & 1) << 5 |
                                                 (bottom >> 1 & 1) << 6 | (bottom & 1) << 7);
            const int step = firstStep[ring[b]];
            walk[b] = static_cast<uint16_t>(ring[b] | step << 8 |
                                            (step < 8 ? (kStepDx[step] + 1) << 12 | (kStepDy[step] + 1) << 14 : 0));
        }
    }
};
constexpr Neighbourhoods kNeighbourhoods;

// Eight bytes of memory as one number, to pass over empty stretches of a row.
inline uint64_t Load8(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Of a word of 64 pixels from column x on (the first in the highest bit),
// those of the area's columns first to last.
inline uint64_t ColumnsMask(int x, int first, int last)
{
    const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(first) - x);
    const int64_t hi = std::min<int64_t>(63, static_cast<int64_t>(last) - x);
    if (lo > hi)
        return 0;
    const uint64_t fromLo = ~uint64_t{0} >> lo;                 // bits 63 - lo and below
    const uint64_t toHi = hi == 63 ? ~uint64_t{0} : ~(~uint64_t{0} >> (hi + 1)); // bits 63 - hi and above
    return fromLo & toHi;
}

// Of the word of 64 pixels from (x, y) on, those inside the area.
inline uint64_t WordMask(const AreaBounds &area, int x, int y)
{
    if (y < area.top || y > area.bottom)
        return 0;
    if (x >= area.left && static_cast<int64_t>(x) + 63 <= area.right)
        return ~uint64_t{0};
    return ColumnsMask(x, area.left, area.right);
}

// The ring of (x, y) pixel by pixel, for pixels on the area's edge.
template <class Pix> int SlowRing(const Pix &pix, int x, int y)
{
    int r = 0;
    for (int i = 0; i < 8; i++)
        r |= pix.Get(x + kRingDx[i], y + kRingDy[i]) << i;
    return r;
}

// NextInk(x, y, end): the first x' from x on (before end, inside the area's
// columns) whose pixel is set, or end. Within(bounds) gives the same pixels
// limited to other bounds.
struct Bytes8 {
    unsigned char *pixels;
    int64_t rowBytes;
    AreaBounds area;
    Bytes8(CRasterImage &img, const AreaBounds &bounds) : pixels(img.pixels), rowBytes(img.width), area(bounds) {}
    Bytes8 Within(const AreaBounds &bounds) const
    {
        Bytes8 p = *this;
        p.area = bounds;
        return p;
    }
    bool Get(int x, int y) const { return area.Inside(x, y) && pixels[static_cast<int64_t>(y) * rowBytes + x] != 0; }
    // The ring of (x, y); its rows read directly away from the area's edge.
    int Ring(int x, int y) const
    {
        if (x <= area.left || y <= area.top || x >= area.right || y >= area.bottom)
            return SlowRing(*this, x, y);
        const unsigned char *m = pixels + static_cast<int64_t>(y) * rowBytes + x;
        auto three = [](const unsigned char *p) { return (p[-1] != 0) << 2 | (p[0] != 0) << 1 | (p[1] != 0); };
        return kNeighbourhoods.ring[three(m - rowBytes) << 6 | three(m) << 3 | three(m + rowBytes)];
    }
    void Clear(int x, int y)
    {
        if (area.Inside(x, y))
            pixels[static_cast<int64_t>(y) * rowBytes + x] = 0;
    }
    // The pixels x to x + 63 of row y, x in the highest bit; 0 outside the area.
    uint64_t Word(int x, int y) const
    {
        const uint64_t mask = WordMask(area, x, y);
        if (!mask)
            return 0;
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        uint64_t v = 0;
        if (x >= 0 && static_cast<int64_t>(x) + 64 <= rowBytes) {
            for (int k = 0; k < 64; k += 8) {
                uint64_t t = Load8(row + x + k);
                t |= t >> 4;
                t |= t >> 2;
                t |= t >> 1;
                // The lowest bit of each byte, set when the byte is, gathered first highest.
                v = v << 8 | ((t & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56;
            }
        } else {
            for (int k = 0; k < 64; k++)
                v = v << 1 | static_cast<uint64_t>(x + k >= 0 && x + k < rowBytes && row[x + k] != 0);
        }
        return v & mask;
    }
    // The count words of row y from the area's first column on, as Word reads them.
    void Words(int y, uint64_t *out, int64_t count) const
    {
        for (int64_t w = 0; w < count; w++)
            out[w] = Word(static_cast<int>(area.left + w * 64), y);
    }
    int NextInk(int x, int y, int end) const
    {
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        while (x < end) {
            if (end - x >= 8 && Load8(row + x) == 0) {
                x += 8;
                continue;
            }
            if (row[x])
                return x;
            x++;
        }
        return end;
    }
};

struct Bits1 {
    unsigned char *pixels;
    int64_t rowBytes;
    AreaBounds area;
    Bits1(unsigned char *bits, int64_t bytesPerRow, const AreaBounds &bounds)
        : pixels(bits), rowBytes(bytesPerRow), area(bounds)
    {
    }
    Bits1(CRasterImage &img, const AreaBounds &bounds) : Bits1(img.pixels, img.GetRowBytes(), bounds) {}
    Bits1 Within(const AreaBounds &bounds) const
    {
        Bits1 p = *this;
        p.area = bounds;
        return p;
    }
    bool Get(int x, int y) const
    {
        return area.Inside(x, y) && (pixels[static_cast<int64_t>(y) * rowBytes + (x >> 3)] >> (7 - (x & 7)) & 1);
    }
    // The ring of (x, y); its rows read directly away from the area's edge.
    int Ring(int x, int y) const
    {
        if (x <= area.left || y <= area.top || x >= area.right || y >= area.bottom)
            return SlowRing(*this, x, y);
        const int64_t first = x - 1, a = first >> 3, b = (x + 1) >> 3;
        const int shift = 13 - static_cast<int>(first & 7);
        const unsigned char *m = pixels + static_cast<int64_t>(y) * rowBytes;
        auto three = [&](const unsigned char *row) { return (static_cast<unsigned>(row[a]) << 8 | row[b]) >> shift & 7; };
        return kNeighbourhoods.ring[three(m - rowBytes) << 6 | three(m) << 3 | three(m + rowBytes)];
    }
    void Set(int x, int y)
    {
        if (area.Inside(x, y))
            pixels[static_cast<int64_t>(y) * rowBytes + (x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    void Clear(int x, int y)
    {
        if (area.Inside(x, y))
            pixels[static_cast<int64_t>(y) * rowBytes + (x >> 3)] &= static_cast<unsigned char>(~(0x80 >> (x & 7)));
    }
    // The pixels x to x + 63 of row y, x in the highest bit; 0 outside the area.
    // Always inline: a walk reads a row with it at most of its steps, and a
    // call there costs more than the read.
    __attribute__((always_inline)) uint64_t Word(int x, int y) const
    {
        const uint64_t mask = WordMask(area, x, y);
        if (!mask)
            return 0;
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        const int64_t first = static_cast<int64_t>(x) >> 3; // floor, also below 0
        const int shift = static_cast<int>(static_cast<int64_t>(x) - first * 8);
        auto byteAt = [&](int64_t b) -> uint64_t { return b >= 0 && b < rowBytes ? row[b] : 0; };
        uint64_t hi;
        if (first >= 0 && first + 8 <= rowBytes) {
            std::memcpy(&hi, row + first, 8);
            hi = __builtin_bswap64(hi);
        } else {
            hi = 0;
            for (int k = 0; k < 8; k++)
                hi = hi << 8 | byteAt(first + k);
        }
        const uint64_t v = shift ? (hi << shift | byteAt(first + 8) >> (8 - shift)) : hi;
        return v & mask;
    }
    // The count words of row y from the area's first column on, as Word
    // reads them; where the area starts on a byte, those wholly inside it
    // straight from the row's bytes.
    void Words(int y, uint64_t *out, int64_t count) const
    {
        int64_t w = 0;
        if ((area.left & 7) == 0 && y >= area.top && y <= area.bottom) {
            const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes + (area.left >> 3);
            for (; w < count && area.left + w * 64 + 63 <= area.right; w++) {
                uint64_t v;
                std::memcpy(&v, row + w * 8, 8);
                out[w] = __builtin_bswap64(v);
            }
        }
        for (; w < count; w++)
            out[w] = Word(static_cast<int>(area.left + w * 64), y);
    }
    int NextInk(int x, int y, int end) const
    {
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        while (x < end) {
            // Whole bytes (and runs of eight of them) at a time where the row is empty.
            if ((x & 7) == 0 && end - x >= 64 && Load8(row + (x >> 3)) == 0) {
                x += 64;
                continue;
            }
            if ((x & 7) == 0 && end - x >= 8 && row[x >> 3] == 0) {
                x += 8;
                continue;
            }
            if (row[x >> 3] >> (7 - (x & 7)) & 1)
                return x;
            x++;
        }
        return end;
    }
};

// The ring bit of each step's neighbour (steps in the order of kStepDx).
constexpr int kStepRingBit[8] = {2, 4, 0, 6, 3, 1, 5, 7};

// Five rows of 64 pixels round a walk's position, as Word reads them, kept
// as the walk steps: a step reads at most one new row, two rows ahead of
// the position, so that the ring of the next position is already at hand
// when the walk gets there and the walk does not wait on memory at each
// step. Erasing the position's pixel goes to the image and to the rows
// here alike; the image changes nowhere else while the walk runs.
template <class Pix> class WalkWindow {
public:
    explicit WalkWindow(const Pix &pix) : m_pix(pix) {}
    void MoveTo(int x, int y)
    {
        m_left = x - 32;
        m_y = y;
        for (int k = 0; k < 5; k++)
            m_rows[k] = m_pix.Word(m_left, y - 2 + k);
    }
    // What Neighbourhoods::walk tells of (x, m_y), x within the window's columns.
    int Walk(int x) const
    {
        const int shift = 62 - (x - m_left);
        auto three = [shift](uint64_t row) { return static_cast<int>(row >> shift & 7); };
        return kNeighbourhoods.walk[three(m_rows[1]) << 6 | three(m_rows[2]) << 3 | three(m_rows[3])];
    }
    void Clear(int x) { m_rows[2] &= ~(uint64_t{1} << (63 - (x - m_left))); }
    // To (x, y), a neighbour of the position (inline at every step).
    __attribute__((always_inline)) void Step(int x, int y)
    {
        if (x - m_left < 2 || x - m_left > 61) {
            MoveTo(x, y);
            return;
        }
        if (y > m_y) {
            for (int k = 0; k < 4; k++)
                m_rows[k] = m_rows[k + 1];
            m_rows[4] = m_pix.Word(m_left, y + 2);
        } else if (y < m_y) {
            for (int k = 4; k > 0; k--)
                m_rows[k] = m_rows[k - 1];
            m_rows[0] = m_pix.Word(m_left, y - 2);
        }
        m_y = y;
    }

private:
    const Pix &m_pix;
    int m_left = 0, m_y = 0; // the first column; the position's row (the middle one)
    uint64_t m_rows[5] = {};
};

template <class Pix> int CrossingNumber(const Pix &pix, int x, int y)
{
    return kNeighbourhoods.crossings[pix.Ring(x, y)];
}

template <class Pix> bool NextPixel(const Pix &pix, int x, int y, int *nx, int *ny)
{
    const int i = kNeighbourhoods.firstStep[pix.Ring(x, y)];
    if (i == 8)
        return false;
    *nx = x + kStepDx[i];
    *ny = y + kStepDy[i];
    return true;
}

} // namespace skeleton

#endif
