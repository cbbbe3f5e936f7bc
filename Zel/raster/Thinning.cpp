#include "raster/Thinning.h"

#include <algorithm>
#include <cstring>

#include "platform/UiHelpers.h"
#include "raster/GlobalScratch.h"

namespace {

// Tiles are at most this many pixels across; neighbouring tiles overlap by
// two rows or columns, so that every pixel is the interior of one tile.
const int kTileSize = 64;
// The run ends when the number of live tiles has not changed for this many iterations.
const int kMaxStableIterations = 21;

enum Neighbour { E = 1, NE = 2, N = 4, NW = 8, W = 16, SW = 32, S = 64, SE = 128 };

int SetBits(int index)
{
    int n = 0;
    for (; index; index &= index - 1)
        n++;
    return n;
}

// 0-to-1 changes met walking E, NE, N, NW, W, SW, S, SE and back to E.
int Changes(int index)
{
    int n = 0;
    for (int i = 0; i < 8; i++)
        if (!(index >> i & 1) && (index >> ((i + 1) & 7) & 1))
            n++;
    return n;
}

bool All(int index, int mask)
{
    return (index & mask) == mask;
}

// A pixel may go when it lies on the edge of its stroke (2 to 7 set
// neighbours), removing it keeps its neighbours connected (one change), and
// the step's own condition holds.
void BuildTable(BYTE *table, int mask1, int mask2)
{
    for (int i = 0; i < 256; i++) {
        const int b = SetBits(i);
        const bool del = b >= 2 && b <= 7 && Changes(i) == 1 && !All(i, mask1) && !All(i, mask2);
        table[i] = static_cast<BYTE>(!del);
    }
}

} // namespace

void BuildThinningTable1(BYTE *table)
{
    BuildTable(table, E | N | W, E | N | S);
}

void BuildThinningTable2(BYTE *table)
{
    BuildTable(table, E | W | S, N | W | S);
}

int ThinningPass(const unsigned char *source, int w, int h, unsigned char *destination, const BYTE *table)
{
    if (w < 1 || h < 1)
        return 0;
    std::memcpy(destination, source, w);
    if (h > 1)
        std::memcpy(destination + static_cast<size_t>(h - 1) * w, source + static_cast<size_t>(h - 1) * w, w);
    int count = 0;
    for (int y = 1; y < h - 1; y++) {
        const unsigned char *up = source + static_cast<size_t>(y - 1) * w;
        const unsigned char *row = up + w;
        const unsigned char *down = row + w;
        unsigned char *out = destination + static_cast<size_t>(y) * w;
        out[0] = row[0];
        out[w - 1] = row[w - 1];
        for (int x = 1; x < w - 1; x++) {
            if (!row[x]) {
                out[x] = 0;
                continue;
            }
            const int index = (row[x + 1] != 0) | (up[x + 1] != 0) << 1 | (up[x] != 0) << 2 | (up[x - 1] != 0) << 3 |
                              (row[x - 1] != 0) << 4 | (down[x - 1] != 0) << 5 | (down[x] != 0) << 6 |
                              (down[x + 1] != 0) << 7;
            const BYTE keep = table[index];
            out[x] = keep;
            count += (index == 255) + !keep;
        }
    }
    return count;
}

void DrawRectFrame8(unsigned char *pixels, int width, int height, const RECT &rect, int value)
{
    if (!pixels || rect.right < rect.left || rect.bottom < rect.top)
        return;
    const unsigned char v = static_cast<unsigned char>(value);
    const int x0 = std::max<int>(rect.left, 0), x1 = std::min<int>(rect.right, width - 1);
    const int y0 = std::max<int>(rect.top, 0), y1 = std::min<int>(rect.bottom, height - 1);
    for (int y : {rect.top, rect.bottom})
        if (y >= 0 && y < height && x0 <= x1)
            std::memset(pixels + static_cast<int64_t>(y) * width + x0, v, x1 - x0 + 1);
    for (int x : {rect.left, rect.right})
        if (x >= 0 && x < width)
            for (int y = y0; y <= y1; y++)
                pixels[static_cast<int64_t>(y) * width + x] = v;
}

void DrawRectFrame1(unsigned char *pixels, int width, int height, const RECT &rect, int bit)
{
    if (!pixels || rect.right < rect.left || rect.bottom < rect.top)
        return;
    const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
    const auto put = [&](int x, int y) {
        unsigned char &b = pixels[static_cast<int64_t>(y) * rowBytes + x / 8];
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (x % 8));
        b = bit ? (b | mask) : (b & ~mask);
    };
    const int x0 = std::max<int>(rect.left, 0), x1 = std::min<int>(rect.right, width - 1);
    const int y0 = std::max<int>(rect.top, 0), y1 = std::min<int>(rect.bottom, height - 1);
    for (int y : {rect.top, rect.bottom})
        if (y >= 0 && y < height)
            for (int x = x0; x <= x1; x++)
                put(x, y);
    for (int x : {rect.left, rect.right})
        if (x >= 0 && x < width)
            for (int y = y0; y <= y1; y++)
                put(x, y);
}

// Each tile is copied out as 0/1 bytes, thinned by one two-step iteration
// and written back without its outer ring, which the steps never change.
// Tiles go one after another on the image itself, so a tile sees what the
// tiles before it changed in their overlap. A tile whose steps deleted
// fewer than three pixels and held fewer than three fully surrounded ones
// has converged and is not visited again.
int CRasterImage::ThinRegion(const RECT &rect)
{
    if (!pixels || (bitsPerSample != 1 && bitsPerSample != 8))
        return 0;
    const int left = std::max<int>(rect.left, 0), top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, width - 1), bottom = std::min<int>(rect.bottom, height - 1);
    const int rows = bottom - top + 1, cols = right - left + 1;
    // Without an interior there is nothing to thin.
    if (rows < 3 || cols < 3)
        return 1;

    // Tile sizes come from the image, not the rectangle.
    const int a = std::min(height, kTileSize), b = std::min(width, kTileSize);
    const int tileRows = rows / (a - 2) + 1, tileCols = cols / (b - 2) + 1;

    BYTE table1[256], table2[256];
    BuildThinningTable1(table1);
    BuildThinningTable2(table2);
    CGlobalScratch<unsigned char> tile(static_cast<int64_t>(a) * b), work(static_cast<int64_t>(a) * b);
    CGlobalScratch<BYTE> live(static_cast<int64_t>(tileRows) * tileCols);
    if (!tile || !work || !live)
        return 0;
    std::memset(live.Get(), 1, static_cast<size_t>(tileRows) * tileCols);

    CZelProgress progress;
    progress.SetRange(0, tileRows);
    int previousLive = -1, stableIterations = 0;
    for (;;) {
        for (int i = 0; i < tileRows; i++) {
            progress.StepIt();
            // A cancelled thinning leaves the image half thinned; the caller puts it back.
            if (progress.Cancelled())
                return 1;
            const int y = top + i * (a - 2);
            // A tile reaches down to the rectangle's bottom at most, so the
            // tiles' interiors together cover every interior row.
            const int th = std::min(a, bottom - y + 1);
            for (int j = 0; j < tileCols; j++) {
                BYTE &flag = live.Get()[static_cast<int64_t>(i) * tileCols + j];
                if (!flag)
                    continue;
                const int x = left + j * (b - 2);
                const int tw = std::min(b, right - x + 1);
                if (th <= 2 || tw <= 2) {
                    flag = 0;
                    continue;
                }
                GetBlock(x, y, tile.Get(), tw, th);
                const int first = ThinningPass(tile.Get(), tw, th, work.Get(), table1);
                const int second = ThinningPass(work.Get(), tw, th, tile.Get(), table2);
                PutBlock(x, y, tile.Get(), tw, th, 1);
                if (first + second < 3)
                    flag = 0;
            }
        }
        const int liveTiles =
            static_cast<int>(std::count(live.Get(), live.Get() + static_cast<int64_t>(tileRows) * tileCols, 1));
        if (liveTiles == 0)
            break;
        stableIterations = liveTiles == previousLive ? stableIterations + 1 : 0;
        if (stableIterations >= kMaxStableIterations)
            break;
        previousLive = liveTiles;
    }
    return 1;
}
