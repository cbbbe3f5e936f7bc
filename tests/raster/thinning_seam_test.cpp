// Strokes of widths 1 to 7 crossing the seams of the 64-pixel tiles of a
// 2000 x 2000 map: the skeleton must be one pixel thin everywhere, keep
// every stroke in one piece and leave the rectangle's frame alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ThinningChecks.h"
#include "support/TestImages.h"

namespace {

const int kSize = 2000;
const int kStep = 62; // tiles of 64 overlapping by 2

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
