/*
 * Checks the reduction of 24-bit RGB images to at most 256 colours. Frequency24to8 gives an image
 * a palette and an inverse table from colour cell to palette entry and leaves the pixels RGB;
 * QuickConvert24to8 puts a whole index image in that same inverse slot, so whichever ran last
 * decides what the slot holds. ImageCluster goes further: it turns the pixels themselves into
 * class indices and drops the inverse table. The tests build small images from a formula, run one
 * or two of these calls and compare palette, table and pixels with values worked out
 * independently; two of them make each allocation fail in turn.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "pixkit.h"
#include "support/PixkitImages.h"
#include "support/TestSupport.h"

namespace {

using Rgb = std::tuple<int, int, int>;

// Calls f once per pixel with column and row, so a test can state its image as a formula and
// recompute the colours expected.
std::unique_ptr<TestRecord> MakeRgb(int w, int h, const std::function<Rgb(int, int)> &f)
{
    auto img = MakeRecord(w, h, 8, 3, RI_KIND_RGB);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            auto [r, g, b] = f(x, y);
            img->SetPlanePixel8(x, y, 0, r);
            img->SetPlanePixel8(x, y, 1, g);
            img->SetPlanePixel8(x, y, 2, b);
        }
    return img;
}

// A cell keeps the top five bits of each channel, blue highest and red lowest, so channels of
// 0..255 give 0..32767. (224, 96, 0) becomes 0 << 10 | 12 << 5 | 28 = 412.
int InverseCell(int r, int g, int b)
{
    return (b >> 3) << 10 | (g >> 3) << 5 | (r >> 3);
}

// Two hundred distinct colours, all multiples of 8 (each its own colour cell).
Rgb Colour200(int i)
{
    // Red repeats every 32 steps, and green then moves on by 40 (0 to 240 for i below 200), so red
    // and green alone keep the colours apart: i = 1 gives (8, 0, 240), i = 33 gives (8, 40, 208).
    return {(i * 8) % 256, (i / 32) * 40 % 256, 248 - (i % 7) * 8};
}

} // namespace

TEST(PixkitMedianCut, FewColoursBecomeExactEntries)
{
    // y * 20 + x runs through 0..199, so each colour fills exactly one pixel.
    auto img = MakeRgb(20, 10, [](int x, int y) { return Colour200(y * 20 + x); });
    std::set<Rgb> distinct;
    for (int i = 0; i < 200; i++)
        distinct.insert(Colour200(i));
    // The premise of the test: fewer colours than the 256 entries, so none has to be merged.
    ASSERT_EQ(distinct.size(), 200u);

    ASSERT_EQ(Frequency24to8(img.get()), 1);
    ASSERT_TRUE(img->hPalette && img->red && img->hInverse && img->inverse);
    EXPECT_EQ(GlobalSize(img->hInverse), size_t(RI_INVERSE_TABLE_BYTES));
    std::set<Rgb> inPalette;
    for (int e = 0; e < 200; e++)
        inPalette.insert({img->red[e], img->green[e], img->blue[e]});
    EXPECT_EQ(inPalette, distinct);
    // Entries left over are white.
    for (int e = 200; e < 256; e++)
        EXPECT_EQ(Rgb(img->red[e], img->green[e], img->blue[e]), Rgb(255, 255, 255)) << e;

    // A cell no pixel fell into holds 0, which is also a real entry: the table alone can't tell an
    // unseen colour from one mapped to entry 0.
    std::set<int> cells;
    for (const Rgb &c : distinct) {
        auto [r, g, b] = c;
        const int cell = InverseCell(r, g, b);
        cells.insert(cell);
        const int e = img->inverse[cell];
        EXPECT_EQ(Rgb(img->red[e], img->green[e], img->blue[e]), c);
    }
    for (int cell = 0; cell < RI_INVERSE_TABLE_BYTES; cell++) {
        if (!cells.count(cell)) {
            ASSERT_EQ(img->inverse[cell], 0) << cell;
        }
    }
    // The pixels stay RGB.
    EXPECT_EQ(img->planes, 3);
    EXPECT_EQ(img->kind, RI_KIND_RGB);
}

// With more cells than entries every entry is a box: the count-weighted mean
// colour of the cells the inverse table sends to it.
TEST(PixkitMedianCut, ManyColoursEntriesAreBoxMeans)
{
    auto img = MakeRgb(64, 48, [](int x, int y) { return Rgb(x * 4, y * 5, (x * y) % 256); });
    ASSERT_EQ(Frequency24to8(img.get()), 1);
    // Keyed by palette entry: the sums of red, green and blue, then the pixel count.
    std::map<int, std::array<uint64_t, 4>> sums;
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++) {
            const int r = img->GetPlanePixel8(x, y, 0), g = img->GetPlanePixel8(x, y, 1),
                      b = img->GetPlanePixel8(x, y, 2);
            auto &s = sums[img->inverse[InverseCell(r, g, b)]];
            // The mean is taken over cell colours, not pixel colours, so the low three bits go
            // first: 203 counts as 200.
            s[0] += r & ~7;
            s[1] += g & ~7;
            s[2] += b & ~7;
            s[3]++;
        }
    EXPECT_EQ(sums.size(), 256u);
    for (auto &[e, s] : sums) {
        // Integer division: the expected mean is rounded down.
        EXPECT_EQ(img->red[e], s[0] / s[3]) << e;
        EXPECT_EQ(img->green[e], s[1] / s[3]) << e;
        EXPECT_EQ(img->blue[e], s[2] / s[3]) << e;
    }
}

TEST(PixkitMedianCut, OtherImagesAreLeftAlone)
{
    // Single-plane images count as success with nothing done, so callers need not test the kind
    // first.
    auto grey = MakeRecord(4, 4, 8, 1, RI_KIND_BLACK_IS_ZERO, 9);
    EXPECT_EQ(Frequency24to8(grey.get()), 1);
    EXPECT_EQ(QuickConvert24to8(grey.get()), 1);
    EXPECT_EQ(grey->hPalette, nullptr);
    EXPECT_EQ(grey->hInverse, nullptr);
    auto pal = MakeRecord(4, 4, 8, 1, RI_KIND_PALETTE, 9);
    EXPECT_EQ(Frequency24to8(pal.get()), 1);
    EXPECT_EQ(pal->hInverse, nullptr);
}

// The inverse-table slot may hold a smaller index image; a colour table never
// fits into it.
TEST(PixkitMedianCut, ReplacesTooSmallInverseBlock)
{
    auto img = MakeRgb(8, 8, [](int x, int y) { return Rgb(x * 32, y * 32, 0); });
    // The 64-byte block stands in the slot already locked, as a small index image would.
    img->inverse = static_cast<unsigned char *>(GlobalAllocLocked(GMEM_MOVEABLE, 64, &img->hInverse));
    ASSERT_EQ(Frequency24to8(img.get()), 1);
    EXPECT_EQ(GlobalSize(img->hInverse), size_t(RI_INVERSE_TABLE_BYTES));
    // The replacement is locked once, like the block it took over from.
    EXPECT_EQ(GlobalLockCount(img->hInverse), 1u);
    // The pixel at column 7, row 3: 7 * 32 = 224 and 3 * 32 = 96.
    const int e = img->inverse[InverseCell(224, 96, 0)];
    EXPECT_EQ(Rgb(img->red[e], img->green[e], img->blue[e]), Rgb(224, 96, 0));
}

TEST(PixkitMedianCut, MemoryFailureLeavesConsistentRecord)
{
    int failures = 0;
    for (long n = 1; n <= 6; n++) {
        auto img = MakeRgb(8, 8, [](int x, int y) { return Rgb(x * 32, y * 32, 7); });
        int result;
        {
            // The inner scope ends the injection before the record is checked.
            InjectAllocFailure fail(n);
            result = Frequency24to8(img.get());
        }
        if (result == 1) {
            EXPECT_TRUE(img->hPalette && img->hInverse) << n;
            continue;
        }
        // A failure leaves no half-made palette and no stale table behind.
        failures++;
        // Handle and pointer must agree, both set or both null; a pointer without its handle would
        // outlive its block.
        EXPECT_EQ(img->hPalette == nullptr, img->red == nullptr) << n;
        EXPECT_EQ(img->hInverse == nullptr, img->inverse == nullptr) << n;
        EXPECT_EQ(img->hPalette, nullptr) << n;
    }
    EXPECT_EQ(failures, 5); // the inverse table, three scratch blocks, the palette
}

TEST(PixkitQuickConvert, FixedPaletteAndDiffusion)
{
    auto white = MakeRecord(5, 3, 8, 3, RI_KIND_RGB, 255);
    ASSERT_EQ(QuickConvert24to8(white.get()), 1);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(white->inverse[i], 255);
    // Eight levels spread evenly over 0..255, i * 255 / 7 rounded. An index holds red in its top
    // three bits, green in the next three and blue in the lowest two, whose four levels are 85
    // apart.
    const int levels[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(white->red[i], levels[i >> 5]);
        EXPECT_EQ(white->green[i], levels[(i >> 2) & 7]);
        EXPECT_EQ(white->blue[i], (i & 3) * 85);
    }

    // (128,128,128) -> 0x92 = (146,146,170); errors -18,-18,-42 pass 7/16 to
    // the right: -8,-8,-18 gives (120,120,110) -> 0x6D.
    auto mid = MakeRecord(4, 2, 8, 3, RI_KIND_RGB, 128);
    ASSERT_EQ(QuickConvert24to8(mid.get()), 1);
    EXPECT_EQ(mid->inverse[0], 0x92);
    // 0x6D is 011 011 01, or (109, 109, 85): 120 lies nearer to 109 than to 146, and 110 nearer to
    // 85 than to 170.
    EXPECT_EQ(mid->inverse[1], 0x6D);
    // The last row passes no error along itself: a pixel that received none
    // from its left neighbour.
    auto one = MakeRecord(3, 1, 8, 3, RI_KIND_RGB, 128);
    ASSERT_EQ(QuickConvert24to8(one.get()), 1);
    EXPECT_EQ(one->inverse[0], 0x92);
    EXPECT_EQ(one->inverse[1], 0x92);
}

// The index image goes where the colour table lives: large images get a block
// of their own size, and the block never falls below a full table's size.
TEST(PixkitQuickConvert, IndexBlockSizedForBothUses)
{
    // 40000 pixels need a byte each, more than the 32768 cells a table covers, so the block from
    // the first call has to grow.
    auto big = MakeRecord(200, 200, 8, 3, RI_KIND_RGB, 255);
    ASSERT_EQ(Frequency24to8(big.get()), 1);
    ASSERT_EQ(GlobalSize(big->hInverse), size_t(RI_INVERSE_TABLE_BYTES));
    ASSERT_EQ(QuickConvert24to8(big.get()), 1);
    EXPECT_GE(GlobalSize(big->hInverse), size_t(40000));
    EXPECT_EQ(big->inverse[39999], 255);

    auto small = MakeRecord(3, 3, 8, 3, RI_KIND_RGB, 0);
    ASSERT_EQ(QuickConvert24to8(small.get()), 1);
    EXPECT_GE(GlobalSize(small->hInverse), size_t(RI_INVERSE_TABLE_BYTES));
}

TEST(PixkitCluster, TwoColoursSeparate)
{
    // The outcome must be the same whether or not the image brought a palette of its own.
    for (bool withPalette : {true, false}) {
        auto img = MakeRgb(10, 10, [](int x, int) { return x < 5 ? Rgb(203, 20, 30) : Rgb(10, 180, 250); });
        if (withPalette)
            AddPalette(*img);
        ASSERT_EQ(Frequency24to8(img.get()), 1);
        ASSERT_EQ(ImageCluster(img.get(), 2, 10), 1);
        EXPECT_EQ(img->planes, 1);
        EXPECT_EQ(img->kind, RI_KIND_PALETTE);
        EXPECT_EQ(img->colourCount, 2);
        EXPECT_EQ(img->hInverse, nullptr);
        EXPECT_EQ(img->inverse, nullptr);
        ASSERT_TRUE(img->hPalette && img->red);
        // Which class gets which number is left open, so both are read from the image.
        const int left = img->GetPixel8(0, 0), right = img->GetPixel8(9, 9);
        EXPECT_NE(left, right);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++)
                ASSERT_EQ(img->GetPixel8(x, y), x < 5 ? left : right);
        // The class colours are the colours reduced to their cells.
        EXPECT_EQ(Rgb(img->red[left], img->green[left], img->blue[left]), Rgb(200, 16, 24));
        // (10, 180, 250) with the low three bits cleared.
        EXPECT_EQ(Rgb(img->red[right], img->green[right], img->blue[right]), Rgb(8, 176, 248));
    }
}

TEST(PixkitCluster, Limits)
{
    auto grey = MakeRecord(4, 4, 8, 1, RI_KIND_BLACK_IS_ZERO, 5);
    // Here 0 is the refusal, and the image stays as it was; a greyscale image and a class count of
    // 0 are both refused.
    EXPECT_EQ(ImageCluster(grey.get(), 2, 5), 0);
    EXPECT_EQ(grey->kind, RI_KIND_BLACK_IS_ZERO);

    auto rgb = MakeRgb(6, 6, [](int x, int y) { return Rgb(x * 40, y * 40, 99); });
    EXPECT_EQ(ImageCluster(rgb.get(), 0, 5), 0);
    EXPECT_EQ(rgb->planes, 3);

    // No iteration: every cell stays without a class.
    auto none = MakeRgb(6, 6, [](int x, int y) { return Rgb(x * 40, y * 40, 99); });
    ASSERT_EQ(ImageCluster(none.get(), 3, 0), 1);
    // 255 marks a pixel without a class.
    for (int i = 0; i < 36; i++)
        EXPECT_EQ(none->pixels[i], 255);

    // x * 8 and y * 8 put each of the 1024 pixels in a cell of its own, more than the 300 classes
    // asked for.
    auto many = MakeRgb(32, 32, [](int x, int y) { return Rgb(x * 8, y * 8, (x + y) * 4); });
    ASSERT_EQ(ImageCluster(many.get(), 300, 3), 1);
    EXPECT_EQ(many->colourCount, 300);
    // The count is reported as 300, but the pixels are bytes and must stay below the 255 that
    // means no class.
    for (int i = 0; i < 32 * 32; i++)
        ASSERT_LT(many->pixels[i], 255);
}

TEST(PixkitCluster, IndexedImageMergesPaletteEntries)
{
    auto img = MakeRecord(8, 8, 8, 1, RI_KIND_PALETTE);
    AddPalette(*img);
    const Rgb entries[4] = {{10, 10, 10}, {20, 20, 20}, {240, 240, 240}, {250, 250, 250}};
    for (int e = 0; e < 4; e++)
        std::tie(img->red[e], img->green[e], img->blue[e]) = entries[e];
    // Rows of whole colours, so no pixel is isolated: values 0, 1, 2, 3 with
    // 2, 2, 2, 2 rows each.
    Fill8(*img, [](int, int y) { return y / 2; });
    ASSERT_EQ(ImageCluster(img.get(), 2, 10), 1);
    EXPECT_EQ(img->kind, RI_KIND_PALETTE);
    EXPECT_EQ(img->colourCount, 2);
    const int dark = img->GetPixel8(0, 0), light = img->GetPixel8(0, 7);
    EXPECT_NE(dark, light);
    for (int y = 0; y < 8; y++)
        EXPECT_EQ(img->GetPixel8(3, y), y < 4 ? dark : light);
    // Entries of an indexed image are averaged at full precision, not by cells: with equal rows,
    // 10 and 20 give 15, and 240 and 250 give 245.
    EXPECT_EQ(Rgb(img->red[dark], img->green[dark], img->blue[dark]), Rgb(15, 15, 15));
    EXPECT_EQ(Rgb(img->red[light], img->green[light], img->blue[light]), Rgb(245, 245, 245));

    // Without palette entries there are no colours to group, so the call refuses.
    auto noPalette = MakeRecord(4, 4, 8, 1, RI_KIND_PALETTE);
    EXPECT_EQ(ImageCluster(noPalette.get(), 2, 10), 0);
}

TEST(PixkitCluster, MemoryFailureLeavesImage)
{
    int failures = 0;
    for (long n = 1; n <= 5; n++) {
        auto img = MakeRgb(6, 6, [](int x, int) { return x < 3 ? Rgb(0, 0, 0) : Rgb(255, 255, 255); });
        // Comparing the address shows that a failed call has not swapped in its index image.
        unsigned char *before = img->pixels;
        int result;
        {
            InjectAllocFailure fail(n);
            result = ImageCluster(img.get(), 2, 5);
        }
        // The fifth run meets no failure, as only four allocations are made.
        if (result)
            continue;
        failures++;
        EXPECT_EQ(img->pixels, before) << n;
        EXPECT_EQ(img->planes, 3) << n;
        EXPECT_EQ(img->hPalette, nullptr) << n;
    }
    EXPECT_EQ(failures, 4); // index image, two scratch tables, palette
}
