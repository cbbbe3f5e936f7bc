// Tiled thinning: the deletion tables, one deletion step, the tile walk and
// the frame drawing around it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "raster/Thinning.h"
#include "ThinningChecks.h"
#include "support/TestImages.h"
#include "support/TestRect.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

std::set<int> ZeroEntries(const BYTE *table)
{
    std::set<int> z;
    for (int i = 0; i < 256; i++)
        if (!table[i])
            z.insert(i);
    return z;
}

// An image from rows of '#' (set) and '.' (clear).
std::unique_ptr<CRasterImage> FromText(const std::vector<std::string> &rows, int bits)
{
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    auto img = MakeImage(w, h, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            SetForeground(*img, x, y, rows[y][x] == '#');
    return img;
}

std::vector<std::string> ToText(const CRasterImage &img)
{
    std::vector<std::string> rows(img.height, std::string(img.width, '.'));
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (IsForeground(img, x, y))
                rows[y][x] = '#';
    return rows;
}

} // namespace

TEST(ThinningTables, ThirtySixDeletionsEach)
{
    // The deletable neighbourhoods of the classic two-step tables, plus the
    // pixels with a single background neighbour that each step may take.
    const std::set<int> first = {3,   6,   7,   12,  14,  15,  24,  28,  30,  48,  56,  60,
                                 62,  96,  112, 120, 124, 126, 129, 131, 135, 143, 192, 193,
                                 195, 224, 225, 227, 240, 241, 243, 248, 249, 252, 251, 254};
    const std::set<int> second = {3,   6,   7,   12,  14,  15,  24,  28,  30,  31,  48,  56,
                                  60,  62,  63,  96,  112, 120, 129, 131, 135, 143, 159, 192,
                                  193, 195, 199, 207, 224, 225, 227, 231, 240, 248, 191, 239};
    BYTE t1[256], t2[256];
    BuildThinningTable1(t1);
    BuildThinningTable2(t2);
    EXPECT_EQ(ZeroEntries(t1), first);
    EXPECT_EQ(ZeroEntries(t2), second);
    for (int i = 0; i < 256; i++) {
        EXPECT_TRUE(t1[i] == 0 || t1[i] == 1);
        EXPECT_TRUE(t2[i] == 0 || t2[i] == 1);
    }
}

TEST(ThinningPass, RingCopiedAndCountsSurroundedAndDeleted)
{
    // A 3 x 3 block in a 5 x 5 buffer, with a value on the ring.
    unsigned char src[25] = {}, dst[25];
    std::memset(dst, 9, sizeof dst);
    for (int y = 1; y <= 3; y++)
        for (int x = 1; x <= 3; x++)
            src[y * 5 + x] = 1;
    src[0] = 1;
    src[24] = 1;
    BYTE t1[256];
    BuildThinningTable1(t1);
    // The count is the fully surrounded centre plus every deleted pixel.
    int deleted = 0;
    const int count = ThinningPass(src, 5, 5, dst, t1);
    for (int i = 0; i < 25; i++)
        deleted += src[i] && !dst[i];
    EXPECT_EQ(count, deleted + 1);
    EXPECT_GT(deleted, 0);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[24], 1);
    EXPECT_EQ(dst[12], 1);
    for (int i = 0; i < 25; i++)
        EXPECT_TRUE(src[i] || !dst[i]) << i;
}

TEST(ThinRegion, SquareThinsToItsCentre)
{
    for (int bits : {8, 1}) {
        auto img = FromText({".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}, bits);
        ASSERT_EQ(img->ThinRegion(Rect(0, 0, 6, 6)), 1);
        EXPECT_EQ(ToText(*img), (std::vector<std::string>{".......", ".......", ".......", "...#...", ".......",
                                                           ".......", "......."}))
            << bits;
    }
}

TEST(ThinRegion, StrokesBecomeOnePixelWide)
{
    // Two pixels wide and ten long: one pixel wide and eight long on the lower row.
    auto img = FromText({"............", ".##########.", ".##########.", "............"}, 8);
    ASSERT_EQ(img->ThinRegion(Rect(0, 0, 11, 3)), 1);
    EXPECT_EQ(ToText(*img), (std::vector<std::string>{"............", "............", "..########..",
                                                       "............"}));

    // A line one pixel wide stays as it is.
    const std::vector<std::string> line = {"..........", ".#........", "..######..", "........#.", ".........."};
    auto thin = FromText(line, 1);
    ASSERT_EQ(thin->ThinRegion(Rect(0, 0, 9, 4)), 1);
    EXPECT_EQ(ToText(*thin), line);
}

TEST(ThinRegion, EmptyAndUnsuitableImages)
{
    // No foreground: one pass over the 200 / 62 + 1 tile rows, then no tile is live.
    RecordingUiServices ui;
    {
        ScopedUi scoped(ui);
        auto blank = MakeImage(300, 200, 8);
        ASSERT_EQ(blank->ThinRegion(Rect(0, 0, 299, 199)), 1);
        for (int i = 0; i < 300 * 200; i++)
            ASSERT_EQ(blank->pixels[i], 0);
    }
    EXPECT_EQ(ui.progressUpper, 4);
    EXPECT_EQ(ui.progressPos, 4);

    // Fewer than three rows or columns, after clipping: nothing to do.
    auto img = FromText({"####", "####"}, 8);
    EXPECT_EQ(img->ThinRegion(Rect(0, 0, 3, 1)), 1);
    EXPECT_EQ(ToText(*img), (std::vector<std::string>{"####", "####"}));
    auto tall = FromText({"###", "###", "###", "###"}, 8);
    EXPECT_EQ(tall->ThinRegion(Rect(1, -5, 2, 10)), 1); // two columns left
    EXPECT_EQ(ToText(*tall), (std::vector<std::string>{"###", "###", "###", "###"}));

    auto deep = MakeImage(10, 10, 16);
    EXPECT_EQ(deep->ThinRegion(Rect(0, 0, 9, 9)), 0);
    CRasterImage none;
    EXPECT_EQ(none.ThinRegion(Rect(0, 0, 9, 9)), 0);
}

TEST(ThinRegion, MemoryFailureLeavesImage)
{
    for (long n : {1L, 2L, 3L}) {
        auto img = FromText({".....", ".###.", ".###.", ".###.", "....."}, 8);
        {
            InjectAllocFailure fail(n);
            EXPECT_EQ(img->ThinRegion(Rect(0, 0, 4, 4)), 0);
        }
        EXPECT_EQ(ToText(*img), (std::vector<std::string>{".....", ".###.", ".###.", ".###.", "....."}));
    }
}

TEST(ThinRegion, RectangleClippedAndFrameKept)
{
    // A bar crossing the rectangle's left and right frame: the frame and
    // everything outside the rectangle keep their values.
    auto img = MakeImage(40, 30, 8);
    for (int y = 12; y < 17; y++)
        for (int x = 2; x < 38; x++)
            img->SetPixel8(x, y, 1);
    std::vector<uint8_t> before(img->pixels, img->pixels + 40 * 30);
    const RECT r = Rect(10, 8, 30, 20);
    ASSERT_EQ(img->ThinRegion(r), 1);
    int changed = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            const bool interior = x > r.left && x < r.right && y > r.top && y < r.bottom;
            if (!interior) {
                EXPECT_EQ(img->GetPixel8(x, y), before[y * 40 + x]) << x << "," << y;
            }
            changed += img->GetPixel8(x, y) != before[y * 40 + x];
        }
    EXPECT_GT(changed, 0);

    // A rectangle reaching past the image is limited to it.
    auto big = FromText({".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}, 1);
    ASSERT_EQ(big->ThinRegion(Rect(-10, -10, 100, 100)), 1);
    EXPECT_EQ(CountForeground(*big), 1);
}

TEST(ThinRegion, LastTileRowsReachTheBottom)
{
    // Rows leaving a remainder of 0, 1 or 2 after division by the tile
    // step of 62: a bar near the bottom must still be thinned to one row.
    for (int height : {124, 125, 126, 127, 70}) {
        auto img = MakeImage(100, height, 8);
        for (int y = height - 6; y < height - 1; y++)
            for (int x = 10; x < 90; x++)
                img->SetPixel8(x, y, 1);
        ASSERT_EQ(img->ThinRegion(Rect(0, 0, 99, height - 1)), 1);
        int thickColumns = 0;
        for (int x = 0; x < 100; x++) {
            int n = 0;
            for (int y = 0; y < height; y++)
                n += img->GetPixel8(x, y);
            thickColumns += n > 1;
        }
        EXPECT_EQ(thickColumns, 0) << height;
        EXPECT_EQ(CountComponents(*img), 1) << height;
    }
    // The same across columns.
    for (int width : {124, 125, 126}) {
        auto img = MakeImage(width, 100, 1, 1, RI_KIND_WHITE_IS_ZERO);
        for (int y = 10; y < 90; y++)
            for (int x = width - 6; x < width - 1; x++)
                img->SetPixel1(x, y, 1);
        ASSERT_EQ(img->ThinRegion(Rect(0, 0, width - 1, 99)), 1);
        EXPECT_FALSE(HasFullBlock2x2(*img)) << width;
        for (int y = 0; y < 100; y++) {
            int n = 0;
            for (int x = 0; x < width; x++)
                n += img->GetPixel1(x, y);
            EXPECT_LE(n, 1) << width << " row " << y;
        }
    }
}

TEST(ThinRegion, SmallImageUsesItsOwnTileSize)
{
    // 20 x 9 pixels: one tile in each direction the size of the image.
    auto img = MakeImage(20, 9, 8);
    for (int y = 2; y <= 6; y++)
        for (int x = 2; x <= 17; x++)
            img->SetPixel8(x, y, 1);
    ASSERT_EQ(img->ThinRegion(Rect(0, 0, 19, 8)), 1);
    EXPECT_FALSE(HasFullBlock2x2(*img));
    EXPECT_EQ(CountComponents(*img), 1);
    for (int x = 0; x < 20; x++) {
        int n = 0;
        for (int y = 0; y < 9; y++)
            n += img->GetPixel8(x, y);
        EXPECT_LE(n, 1) << x;
    }
}

TEST(RectFrame, DrawsInsideImageOnly)
{
    auto img = MakeImage(8, 6, 8, 1, RI_KIND_BLACK_IS_ZERO, 5);
    DrawRectFrame8(img->pixels, 8, 6, Rect(1, 1, 6, 4), 0);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            const bool frame = (y == 1 || y == 4) && x >= 1 && x <= 6 ? true : (x == 1 || x == 6) && y >= 1 && y <= 4;
            EXPECT_EQ(img->GetPixel8(x, y), frame ? 0 : 5) << x << "," << y;
        }
    // Partly outside: only the frame pixels inside change.
    DrawRectFrame8(img->pixels, 8, 6, Rect(-3, 2, 20, 30), 7);
    EXPECT_EQ(img->GetPixel8(0, 2), 7);
    EXPECT_EQ(img->GetPixel8(7, 2), 7);
    EXPECT_EQ(img->GetPixel8(3, 3), 0 + 5); // inside the frame: untouched
    EXPECT_EQ(img->GetPixel8(1, 3), 0);

    auto bits = MakeImage(12, 4, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    DrawRectFrame1(bits->pixels, 12, 4, Rect(2, 0, 10, 3), 1);
    EXPECT_EQ(bits->pixels[0], 0x3F); // columns 2 to 7 of row 0
    EXPECT_EQ(bits->pixels[1], 0xE0); // columns 8 to 10
    EXPECT_EQ(bits->pixels[2], 0x20); // column 2 of row 1
    EXPECT_EQ(bits->pixels[3], 0x20); // column 10
    DrawRectFrame1(bits->pixels, 12, 4, Rect(2, 0, 10, 3), 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(bits->pixels[i], 0) << i;
}
