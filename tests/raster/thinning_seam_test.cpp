// Thinning by tiles against thinning the whole area at once by the same
// rules: strokes of many widths crossing the tiles' seams, rings, crossings,
// images of the tile size and one pixel either side, odd sizes, both edge
// modes and any number of threads must give identical pixels. The skeleton
// of a 2000 x 2000 map must also be one pixel thin, keep every stroke in one
// piece and leave the rectangle's frame alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ThinningChecks.h"
#include "raster/Thinning.h"
#include "support/TestImages.h"

namespace {

const int kSize = 2000;
const int kStep = 62; // seams every 62 and 64 pixels: the map crosses both

// All pixels whose centre lies within half the width of the segment.
void DrawStroke(CRasterImage &img, double x0, double y0, double x1, double y1, double width)
{
    const double r = width / 2.0;
    const int minX = static_cast<int>(std::floor(std::min(x0, x1) - r - 1));
    const int maxX = static_cast<int>(std::ceil(std::max(x0, x1) + r + 1));
    const int minY = static_cast<int>(std::floor(std::min(y0, y1) - r - 1));
    const int maxY = static_cast<int>(std::ceil(std::max(y0, y1) + r + 1));
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = std::max(minY, 0); y <= std::min(maxY, img.height - 1); y++)
        for (int x = std::max(minX, 0); x <= std::min(maxX, img.width - 1); x++) {
            double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
            if (ex * ex + ey * ey <= r * r)
                SetForeground(img, x, y, true);
        }
}

void DrawRing(CRasterImage &img, double cx, double cy, double radius, double width)
{
    const int reach = static_cast<int>(radius + width + 1);
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; y++)
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; x++) {
            const double d = std::hypot(x - cx, y - cy);
            if (std::fabs(d - radius) <= width / 2.0)
                SetForeground(img, x, y, true);
        }
}

// Strokes near and across the seams in every direction, one column of
// 280 pixels for each width; each stroke a component of its own.
void DrawSeamMap(CRasterImage &img)
{
    for (int w = 1; w <= 7; w++) {
        const double x = 20 + (w - 1) * 280.0;
        // Rows just before, on and after the starts of tile rows.
        for (int k = 0; k < 4; k++) {
            const double row = kStep * (2 + k) + k - 1;
            DrawStroke(img, x + 10, row, x + 250, row, w);
        }
        // A column on or beside a tile column's start, and diagonals.
        const double column = kStep * std::ceil((x + 20) / kStep) + (w % 4) - 1;
        DrawStroke(img, column, 400, column, 880, w);
        DrawStroke(img, x + 140, 400, x + 270, 530, w);
        DrawStroke(img, x + 140, 560, x + 270, 635, w);
        DrawStroke(img, x + 140, 660, x + 200, 880, w);
        // A ring cut by seams.
        DrawRing(img, x + 140, kStep * 17 + 0.5 * (w % 2), 30 + 5 * w, w);
        // A long, shallow stroke across the whole map.
        const double y0 = 1200 + 30 * w;
        DrawStroke(img, 30, y0, 1970, y0 + 40, w);
        // A steep stroke and a filled area across a seam corner.
        DrawStroke(img, x + 20, 1510, x + 120, 1980, w);
        for (int fy = 1700; fy < 1760 + 5 * w; fy++)
            for (int fx = static_cast<int>(x) + 160; fx < static_cast<int>(x) + 180 + 10 * w; fx++)
                SetForeground(img, fx, fy, true);
    }
}

// The straightforward version: every step decides every pixel of the core
// from a copy of the whole image taken before the step; pixels outside the
// readable rectangle read as background.
void ReferenceThin(CRasterImage &img, const RECT &rect, ThinEdges edges)
{
    const int w = img.width, h = img.height;
    const RECT read{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, w - 1),
                    std::min<LONG>(rect.bottom, h - 1)};
    const int inset = edges == ThinEdges::KeepFrame ? 1 : 0;
    std::vector<unsigned char> now(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            now[static_cast<size_t>(y) * w + x] = IsForeground(img, x, y);
    auto at = [&](const std::vector<unsigned char> &v, int x, int y) -> int {
        if (x < read.left || x > read.right || y < read.top || y > read.bottom)
            return 0;
        return v[static_cast<size_t>(y) * w + x];
    };
    BYTE tables[2][256];
    BuildThinningTable1(tables[0]);
    BuildThinningTable2(tables[1]);
    for (bool changed = true; changed;) {
        changed = false;
        for (const BYTE *table : tables) {
            const std::vector<unsigned char> before = now;
            for (int y = read.top + inset; y <= read.bottom - inset; y++)
                for (int x = read.left + inset; x <= read.right - inset; x++) {
                    if (!at(before, x, y))
                        continue;
                    const int index = at(before, x + 1, y) | at(before, x + 1, y - 1) << 1 |
                                      at(before, x, y - 1) << 2 | at(before, x - 1, y - 1) << 3 |
                                      at(before, x - 1, y) << 4 | at(before, x - 1, y + 1) << 5 |
                                      at(before, x, y + 1) << 6 | at(before, x + 1, y + 1) << 7;
                    if (!table[index]) {
                        now[static_cast<size_t>(y) * w + x] = 0;
                        changed = true;
                    }
                }
        }
    }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            SetForeground(img, x, y, now[static_cast<size_t>(y) * w + x] != 0);
}

// The first pixel where two images differ, or "".
std::string FirstDifference(const CRasterImage &a, const CRasterImage &b)
{
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            if (IsForeground(a, x, y) != IsForeground(b, x, y))
                return std::to_string(x) + "," + std::to_string(y);
    return "";
}

std::unique_ptr<CRasterImage> Blank(int w, int h, int bits)
{
    return MakeImage(w, h, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
}

std::unique_ptr<CRasterImage> Copy(const CRasterImage &img)
{
    auto c = Blank(img.width, img.height, img.bitsPerSample);
    std::memcpy(c->pixels, img.pixels, static_cast<size_t>(img.GetBlockBytes()));
    return c;
}

// Thins copies of img by tiles (on 1, 2 and 8 threads, the bands of even a
// small image shared between them) and by the reference; all must agree
// pixel for pixel.
void ExpectSameAsReference(const CRasterImage &img, const RECT &rect, ThinEdges edges, const std::string &what)
{
    auto expected = Copy(img);
    ReferenceThin(*expected, rect, edges);
    SetThinningTilesPerThread(1);
    for (int threads : {1, 2, 8}) {
        SetThinningThreads(threads);
        auto tiled = Copy(img);
        ASSERT_EQ(ThinImageArea(*tiled, rect, edges), 1);
        EXPECT_EQ(FirstDifference(*tiled, *expected), "") << what << ", " << threads << " threads";
    }
    SetThinningThreads(0);
    SetThinningTilesPerThread(0);
}

void CheckThinning(int bits)
{
    auto img = MakeImage(kSize, kSize, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
    ASSERT_TRUE(img);
    DrawSeamMap(*img);
    // A stroke through the frame of the rectangle.
    RECT r;
    SetRect(&r, 7, 9, kSize - 8, kSize - 5);
    DrawStroke(*img, 0, 1480, 200, 1485, 5);
    DrawStroke(*img, 1690, 1985, 1692, kSize - 1, 4);

    const CRasterImage &c = *img;
    const int components = CountComponents(c);
    const long before = CountForeground(c);
    std::vector<unsigned char> outside;
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++)
            if (x <= r.left || x >= r.right || y <= r.top || y >= r.bottom)
                outside.push_back(IsForeground(c, x, y));

    ASSERT_EQ(img->ThinRegion(r), 1);

    EXPECT_LT(CountForeground(c), before / 2);
    int bx = -1, by = -1;
    // Inside the rectangle's interior (the frame holds strokes that stay thick).
    EXPECT_FALSE(HasFullBlock2x2(c, &bx, &by, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1)) << "at " << bx << "," << by;
    EXPECT_EQ(CountComponents(c), components);
    size_t i = 0;
    bool frameKept = true;
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++)
            if (x <= r.left || x >= r.right || y <= r.top || y >= r.bottom)
                frameKept = frameKept && outside[i++] == IsForeground(c, x, y);
    EXPECT_TRUE(frameKept);
}

} // namespace

TEST(ThinRegionSeams, EightBitMap)
{
    CheckThinning(8);
}

TEST(ThinRegionSeams, BilevelMap)
{
    CheckThinning(1);
}

TEST(ThinRegionSeams, TilesGiveTheWholeImageResult)
{
    // Bars of widths 1 to 100 in both directions and diagonally, rings and
    // crossings, on images of the tile size and one pixel either side, and
    // of odd sizes; both edge modes, both depths.
    for (int side : {63, 64, 65, 127, 128, 129, 301}) {
        for (int bits : {8, 1}) {
            auto img = Blank(side + 6, side, bits);
            const int n = img->width, m = img->height;
            for (int w = 1, x = 2; x + w < n; x += w + 3, w = w * 2 + 1)
                DrawStroke(*img, x + w / 2.0, 0, x + w / 2.0, m - 1, w); // vertical bars reaching both edges
            DrawStroke(*img, 0, m * 0.3, n - 1, m * 0.35, 5);
            DrawStroke(*img, 0, m - 1, n - 1, 0, 3);
            DrawRing(*img, n * 0.6, m * 0.6, m * 0.2, 4);
            const std::string what = std::to_string(side) + " px, " + std::to_string(bits) + " bits";
            ExpectSameAsReference(*img, RECT{0, 0, n - 1, m - 1}, ThinEdges::KeepFrame, what + " frame kept");
            ExpectSameAsReference(*img, RECT{0, 0, n - 1, m - 1}, ThinEdges::Padded, what + " padded");
            ExpectSameAsReference(*img, RECT{5, 3, n - 4, m - 2}, ThinEdges::Padded, what + " inner rectangle");
        }
    }
    // Tees and crosses of 1 to 9 px with ragged edges (random one-pixel bites
    // along strokes of 3 px and more, random pixels beside thinner ones),
    // across the seams.
    uint32_t seed = 20261215;
    for (int bits : {8, 1}) {
        auto img = Blank(400, 140, bits);
        for (int w = 1; w <= 9; w++) {
            const double x = 10 + (w - 1) * 43.0;
            DrawStroke(*img, x, 60 + w, x + 40, 64 + w, w);   // the bar
            DrawStroke(*img, x + 20, 62 + w, x + 22, 135, w); // the stem
            DrawStroke(*img, x + 5, 5, x + 35, 50, w);        // and a cross
            DrawStroke(*img, x + 35, 5, x + 5, 50, w);
        }
        std::vector<std::pair<int, int>> edge;
        for (int y = 1; y + 1 < img->height; y++)
            for (int x = 1; x + 1 < img->width; x++) {
                const int column = (x - 10) / 43 + 1, inked = IsForeground(*img, x - 1, y) + IsForeground(*img, x + 1, y) +
                                                            IsForeground(*img, x, y - 1) + IsForeground(*img, x, y + 1);
                if (column >= 3 ? IsForeground(*img, x, y) && inked < 4 : !IsForeground(*img, x, y) && inked > 0)
                    edge.emplace_back(x, y);
            }
        for (const auto &p : edge) {
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 8) % 4 == 0)
                SetForeground(*img, p.first, p.second, (p.first - 10) / 43 + 1 < 3);
        }
        ExpectSameAsReference(*img, RECT{0, 0, img->width - 1, img->height - 1}, ThinEdges::Padded,
                              "ragged tees and crosses, " + std::to_string(bits) + " bits");
    }
    // Wide bars over many tiles.
    auto wide = Blank(460, 420, 8);
    for (int w : {100, 81, 64, 63, 33})
        DrawStroke(*wide, 10, 10 + 80 * (w % 5) + w / 2.0, 440, 20 + 80 * (w % 5) + w / 2.0, w);
    DrawStroke(*wide, 230, 0, 240, 419, 45);
    ExpectSameAsReference(*wide, RECT{0, 0, 459, 419}, ThinEdges::Padded, "wide bars");
    // Thick ink: a solid sheet with holes and a notch, whose fronts cross
    // tiles in every direction for a hundred steps.
    for (int bits : {8, 1}) {
        auto solid = Blank(330, 270, bits);
        for (int y = 0; y < 270; y++)
            for (int x = 0; x < 330; x++) {
                const bool hole = std::hypot(x - 200.0, y - 90.0) < 17 || (x > 60 && x < 64 && y > 150 && y < 220) ||
                                  (x > 250 && y > 200 && x - 250 > y - 200);
                SetForeground(*solid, x, y, !hole);
            }
        const std::string what = "solid sheet, " + std::to_string(bits) + " bits";
        ExpectSameAsReference(*solid, RECT{0, 0, 329, 269}, ThinEdges::Padded, what + " padded");
        ExpectSameAsReference(*solid, RECT{0, 0, 329, 269}, ThinEdges::KeepFrame, what + " frame kept");
        ExpectSameAsReference(*solid, RECT{70, 1, 300, 268}, ThinEdges::KeepFrame, what + " inner rectangle");
    }
}

TEST(ThinRegionSeams, WideBarThinsToItsCentre)
{
    // An 81-pixel bar across many tiles: away from its ends the centre line
    // is the bar's middle row (column), straight across every seam.
    for (bool vertical : {false, true}) {
        auto img = Blank(vertical ? 300 : 1000, vertical ? 1000 : 300, 8);
        for (int a = 20; a < 980; a++)
            for (int b = 100; b < 181; b++)
                SetForeground(*img, vertical ? b : a, vertical ? a : b, true);
        ASSERT_EQ(img->ThinRegion(RECT{0, 0, img->width - 1, img->height - 1}), 1);
        for (int a = 100; a < 900; a++) {
            std::vector<int> set;
            for (int b = 0; b < 300; b++)
                if (IsForeground(*img, vertical ? b : a, vertical ? a : b))
                    set.push_back(b);
            ASSERT_EQ(set, std::vector<int>{140}) << (vertical ? "column " : "row ") << a;
        }
    }
}

TEST(ThinRegionSeams, PaddedEdgesAreThinnedToo)
{
    // A bar along the top edge: with the frame kept its first row stays;
    // padded, it thins to its middle row.
    for (ThinEdges edges : {ThinEdges::KeepFrame, ThinEdges::Padded}) {
        auto img = Blank(200, 50, 1);
        for (int y = 0; y < 5; y++)
            for (int x = 20; x < 180; x++)
                SetForeground(*img, x, y, true);
        ASSERT_EQ(ThinImageArea(*img, RECT{0, 0, 199, 49}, edges), 1);
        const bool top = IsForeground(*img, 100, 0), middle = IsForeground(*img, 100, 2);
        EXPECT_EQ(top, edges == ThinEdges::KeepFrame);
        EXPECT_EQ(middle, edges == ThinEdges::Padded);
        EXPECT_FALSE(HasFullBlock2x2(*img, nullptr, nullptr, 0, 0, 199, 49) && edges == ThinEdges::Padded);
    }
}

TEST(ThinRegionSeams, NoiseGivesTheWholeImageResult)
{
    // Random pixels meet every neighbourhood many times over, at every
    // position in a word of pixels and across the rows of a tile. Sizes
    // either side of the word and tile size, rectangles that start between
    // bytes and words or reach past the image; ink of 8-bit images is 1 or
    // 255, and what stays keeps its value.
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int bits : {1, 8})
        for (const auto &size : {std::pair<int, int>{70, 67}, {129, 130}, {200, 71}})
            for (int density : {30, 50, 75}) {
                auto img = Blank(size.first, size.second, bits);
                const int w = img->width, h = img->height;
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++)
                        if (static_cast<int>(next() >> 8) % 100 < density) {
                            if (bits == 1)
                                img->SetPixel1(x, y, 1);
                            else
                                img->SetPixel8(x, y, next() >> 31 ? 255 : 1);
                        }
                const std::string what = std::to_string(w) + "x" + std::to_string(h) + ", " + std::to_string(bits) +
                                         " bits, " + std::to_string(density) + "% ink";
                ExpectSameAsReference(*img, RECT{0, 0, w - 1, h - 1}, ThinEdges::Padded, what + " padded");
                ExpectSameAsReference(*img, RECT{0, 0, w - 1, h - 1}, ThinEdges::KeepFrame, what + " frame kept");
                ExpectSameAsReference(*img, RECT{9, 2, w - 12, h - 3}, ThinEdges::Padded, what + " inner rectangle");
                ExpectSameAsReference(*img, RECT{-3, -2, w + 5, h + 1}, ThinEdges::KeepFrame, what + " past the image");
                if (bits == 8) {
                    auto thin = Copy(*img);
                    ASSERT_EQ(ThinImageArea(*thin, RECT{0, 0, w - 1, h - 1}, ThinEdges::Padded), 1);
                    bool kept = true;
                    for (int64_t i = 0; i < static_cast<int64_t>(w) * h; i++)
                        kept = kept && (thin->pixels[i] == 0 || thin->pixels[i] == img->pixels[i]);
                    EXPECT_TRUE(kept) << what;
                }
            }
}

TEST(ThinRegionSeams, StripsGiveTheWholeImageResult)
{
    // Cores one to four pixels high or wide: a band of one row, whose row
    // below is the ring's, a single column of words that is also the last,
    // across many tiles the other way; padded and with the frame kept.
    uint32_t seed = 4242;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int bits : {1, 8})
        for (const auto &size : {std::pair<int, int>{1, 300}, {300, 1}, {2, 200}, {200, 2}, {3, 129}, {129, 3}, {4, 65}, {65, 4}}) {
            auto img = Blank(size.first, size.second, bits);
            const int w = img->width, h = img->height;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    SetForeground(*img, x, y, static_cast<int>(next() >> 8) % 100 < 70);
            const std::string what = std::to_string(w) + "x" + std::to_string(h) + ", " + std::to_string(bits) + " bits";
            ExpectSameAsReference(*img, RECT{0, 0, w - 1, h - 1}, ThinEdges::Padded, what + " padded");
            ExpectSameAsReference(*img, RECT{0, 0, w - 1, h - 1}, ThinEdges::KeepFrame, what + " frame kept");
        }
}
