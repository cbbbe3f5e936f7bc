#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pixkit.h"
#include "support/PixkitImages.h"
#include "support/TestSupport.h"

namespace {

// The caller's side of a display call: output, histogram and table sized by
// the image's depth, as every caller must.
struct Display {
    std::vector<unsigned char> out;
    std::vector<int> histogram;
    std::vector<unsigned char> table;
    int range = 0;
    int result = 0;

    Display(TestRecord &img, CImageArea area, int w, int h, unsigned flags, int rangeIn, int interpolate = 0)
        : out(size_t(w > 0 ? w : 0) * (h > 0 ? h : 0) * 3, 0xCD),
          histogram(size_t(1) << (img.bitsPerSample <= 16 ? img.bitsPerSample : 8)),
          table(histogram.size()),
          range(rangeIn)
    {
        result = GetDisplayBuffer(&img, &area, out.data(), w, h, interpolate, histogram.data(), table.data(),
                                  &range, flags);
    }
};

CImageArea Whole(const TestRecord &img)
{
    CImageArea a;
    a = {0, 0, img.width, img.height, 0};
    return a;
}

} // namespace

TEST(PixkitDisplay, ClipStretchFindsTheLevelsShown)
{
    auto img = MakeRecord(10, 10);
    Fill8(*img, [](int x, int y) { return 40 + (x + y) * 10; });
    img->maxValue = 4095;
    Display d(*img, Whole(*img), 10, 10, PK_DISPLAY_CLIP_STRETCH, 0);
    ASSERT_EQ(d.result, 1);
    const int first = 40, last = 220;
    EXPECT_EQ(d.range, first * 256 + last);
    EXPECT_EQ(img->minValue, 0);
    EXPECT_EQ(img->maxValue, last);
    EXPECT_EQ(d.histogram[40], 1);
    EXPECT_EQ(d.histogram[50], 2);
    EXPECT_EQ(d.histogram[220], 1);
    EXPECT_EQ(d.table[first - 1], 0);
    EXPECT_EQ(d.table[first], 0);
    EXPECT_EQ(d.table[first + 1], 1); // steps of 256/181
    EXPECT_EQ(d.table[last], 254);    // the ramp stops short of 255...
    EXPECT_EQ(d.table[last + 1], 255); // ...which begins above the last level
    // Bottom-up: the first output row shows the area's last row.
    for (int r = 0; r < 10; r++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(d.out[r * 10 + x], d.table[40 + (x + 9 - r) * 10]) << r << "," << x;
}

TEST(PixkitDisplay, ClipStretchOfOneLevelKeepsItsBrightness)
{
    // A flat page has nothing to stretch: it must not turn black.
    for (int level : {0, 1, 128, 230, 255}) {
        auto img = MakeRecord(6, 4);
        Fill8(*img, [level](int, int) { return level; });
        Display d(*img, Whole(*img), 6, 4, PK_DISPLAY_CLIP_STRETCH, 0);
        ASSERT_EQ(d.result, 1);
        // Shown as it is, and the range says so for later builds.
        EXPECT_EQ(d.range, 0x00FF);
        for (int i = 0; i < 24; i++)
            ASSERT_EQ(d.out[i], level) << level;
        Display again(*img, Whole(*img), 6, 4, 0, d.range);
        ASSERT_EQ(again.result, 1);
        for (int i = 0; i < 24; i++)
            ASSERT_EQ(again.out[i], d.out[i]) << level;
    }
}

TEST(PixkitDisplay, ClipStretchPercentages)
{
    // 100 pixels, one each of levels 0..99; 10 percent is 10 pixels, and the
    // range ends where the running count from either end exceeds it.
    auto img = MakeRecord(10, 10);
    Fill8(*img, [](int x, int y) { return y * 10 + x; });
    Display d(*img, Whole(*img), 10, 10, PK_DISPLAY_CLIP_STRETCH, 10 << 8 | 10);
    ASSERT_EQ(d.result, 1);
    const int first = 10, last = 89;
    EXPECT_EQ(d.range, first * 256 + last);
    EXPECT_EQ(d.table[first - 1], 0);
    EXPECT_EQ(d.table[last + 1], 255);
    EXPECT_EQ(img->maxValue, 99);

    // Every pixel clipped at the dark end: the range shrinks to the top level.
    Display all(*img, Whole(*img), 10, 10, PK_DISPLAY_CLIP_STRETCH, 100 << 8 | 0);
    ASSERT_EQ(all.result, 1);
    EXPECT_EQ(all.range, 99 * 256 + 99);
    EXPECT_EQ(all.table[98], 0);
}

TEST(PixkitDisplay, StretchBetweenGivenLevels)
{
    auto img = MakeRecord(4, 4);
    Fill8(*img, [](int x, int y) { return 40 + 5 * (y * 4 + x); });
    Display d(*img, Whole(*img), 4, 4, 0, 50 << 8 | 50);
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.range, 50 << 8 | 50); // read only
    EXPECT_EQ(d.table[49], 0);
    EXPECT_EQ(d.table[50], 0);
    EXPECT_EQ(d.table[51], 255);
    // The table pass samples every row, bottom-up.
    for (int r = 0; r < 4; r++)
        for (int x = 0; x < 4; x++) {
            const int v = 40 + 5 * ((3 - r) * 4 + x);
            EXPECT_EQ(d.out[r * 4 + x], v > 50 ? 255 : 0);
        }

    Display full(*img, Whole(*img), 4, 4, 0, 0x00FF);
    for (int v = 0; v < 256; v++)
        ASSERT_EQ(full.table[v], v);
    // high below low: the range collapses onto high.
    Display swapped(*img, Whole(*img), 4, 4, 0, 200 << 8 | 100);
    EXPECT_EQ(swapped.table[99], 0);
    EXPECT_EQ(swapped.table[100], 0);
    EXPECT_EQ(swapped.table[101], 255);
}

TEST(PixkitDisplay, Curves)
{
    auto img = MakeRecord(2, 2);
    struct Case {
        unsigned flags;
        int level, shown;
    } cases[] = {
        {PK_DISPLAY_SQUARE_CURVE, 127, 63}, {PK_DISPLAY_SQUARE_CURVE, 255, 255}, {PK_DISPLAY_SQUARE_CURVE, 0, 0},
        {PK_DISPLAY_LOG_CURVE, 1, 0},       {PK_DISPLAY_LOG_CURVE, 2, 31},       {PK_DISPLAY_LOG_CURVE, 255, 255},
        // log first, then the square: 2 -> 31 -> 3
        {PK_DISPLAY_LOG_CURVE | PK_DISPLAY_SQUARE_CURVE, 2, 3},
    };
    for (const Case &c : cases) {
        Display d(*img, Whole(*img), 2, 2, c.flags, 0x00FF);
        ASSERT_EQ(d.result, 1);
        EXPECT_EQ(d.table[c.level], c.shown) << c.flags << " " << c.level;
    }
}

TEST(PixkitDisplay, NearestEnlargementRepeatsRows)
{
    auto img = MakeRecord(4, 4);
    Fill8(*img, [](int x, int y) { return y * 10 + x; });
    Display d(*img, Whole(*img), 8, 8, 0, 0x00FF);
    ASSERT_EQ(d.result, 1);
    for (int r = 0; r < 8; r++)
        for (int j = 0; j < 8; j++)
            ASSERT_EQ(d.out[r * 8 + j], (7 - r) / 2 * 10 + j / 2) << r << "," << j;

    // A sub-area: columns 1..2, rows 2..3.
    CImageArea a;
    a = {1, 2, 2, 2, 0};
    Display sub(*img, a, 2, 2, 0, 0x00FF);
    ASSERT_EQ(sub.result, 1);
    EXPECT_EQ(sub.out[0], 31);
    EXPECT_EQ(sub.out[1], 32);
    EXPECT_EQ(sub.out[2], 21);
    EXPECT_EQ(sub.out[3], 22);
}

TEST(PixkitDisplay, BilinearBlendsAndStopsAtTheLastColumn)
{
    auto img = MakeRecord(4, 4);
    const int column[4] = {0, 100, 200, 250};
    Fill8(*img, [&](int x, int) { return column[x]; });
    Display d(*img, Whole(*img), 8, 4, 0, 0x00FF, 1);
    ASSERT_EQ(d.result, 1);
    // Position 3.5 has no right neighbour: the sample itself.
    const int expected[8] = {0, 50, 100, 150, 200, 225, 250, 250};
    for (int r = 0; r < 4; r++)
        for (int j = 0; j < 8; j++)
            EXPECT_EQ(d.out[r * 8 + j], expected[j]) << r << "," << j;

    // Between rows: rows 0 and 1 blended half way.
    auto rows = MakeRecord(2, 3);
    Fill8(*rows, [](int, int y) { return y * 100; });
    Display v(*rows, Whole(*rows), 2, 6, 0, 0x00FF, 1);
    ASSERT_EQ(v.result, 1);
    // Output row 5 shows source position 0, row 0 position 2.5: past the
    // last row there is nothing to blend with.
    const int expected2[6] = {200, 200, 150, 100, 50, 0};
    for (int r = 0; r < 6; r++)
        EXPECT_EQ(v.out[r * 2 + 1], expected2[r]) << r;
}

TEST(PixkitDisplay, Rgb24IsBgrBottomUp)
{
    auto img = MakeRecord(3, 4, 8, 3, RI_KIND_RGB);
    Fill8(*img, [](int x, int y) { return 10 * y + x; }, 0);
    Fill8(*img, [](int x, int y) { return 100 + 10 * y + x; }, 1);
    Fill8(*img, [](int x, int y) { return 200 + 10 * y + x; }, 2);
    for (unsigned flags : {PK_DISPLAY_RGB24, PK_DISPLAY_RGB24 | PK_DISPLAY_CLIP_STRETCH}) {
        Display d(*img, Whole(*img), 3, 4, flags, 1234);
        ASSERT_EQ(d.result, 1);
        EXPECT_EQ(d.range, 1234);
        const int sourceRow[4] = {3, 2, 1, 0};
        for (int r = 0; r < 4; r++)
            for (int x = 0; x < 3; x++) {
                const unsigned char *p = &d.out[(r * 3 + x) * 3];
                const int y = sourceRow[r];
                EXPECT_EQ(p[0], 200 + 10 * y + x);
                EXPECT_EQ(p[1], 100 + 10 * y + x);
                EXPECT_EQ(p[2], 10 * y + x);
            }
    }
}

TEST(PixkitDisplay, RgbThroughInverseTable)
{
    auto img = MakeRecord(4, 4, 8, 3, RI_KIND_RGB);
    Fill8(*img, [](int x, int) { return x < 2 ? 200 : 16; }, 0);
    Fill8(*img, [](int x, int) { return x < 2 ? 40 : 160; }, 1);
    Fill8(*img, [](int, int y) { return y * 64; }, 2);
    ASSERT_EQ(Frequency24to8(img.get()), 1);
    Display d(*img, Whole(*img), 4, 4, 0, 0x00FF);
    ASSERT_EQ(d.result, 1);
    const int sourceRow[4] = {3, 2, 1, 0};
    for (int r = 0; r < 4; r++)
        for (int x = 0; x < 4; x++) {
            const int e = d.out[r * 4 + x];
            EXPECT_EQ(img->red[e], x < 2 ? 200 : 16);
            EXPECT_EQ(img->green[e], x < 2 ? 40 : 160);
            EXPECT_EQ(img->blue[e], sourceRow[r] * 64);
        }

    // Without a table the first plane shows as grey.
    GlobalRelease(img->hInverse);
    img->hInverse = nullptr;
    img->inverse = nullptr;
    Display grey(*img, Whole(*img), 4, 4, 0, 0x00FF);
    ASSERT_EQ(grey.result, 1);
    EXPECT_EQ(grey.out[0], 200);
    EXPECT_EQ(grey.out[3], 16);
}

TEST(PixkitDisplay, IndicesAndBitsAreNeverBlended)
{
    for (int kind : {RI_KIND_PALETTE, RI_KIND_CLASSIFIED}) {
        auto img = MakeRecord(4, 3, 8, 1, kind);
        Fill8(*img, [](int x, int y) { return x * 3 + y * 50; });
        Display d(*img, Whole(*img), 8, 3, 0, 0, 1);
        ASSERT_EQ(d.result, 1);
        const int sourceRow[3] = {2, 1, 0};
        for (int r = 0; r < 3; r++)
            for (int j = 0; j < 8; j++)
                EXPECT_EQ(d.out[r * 8 + j], (j / 2) * 3 + sourceRow[r] * 50) << kind << " " << r << "," << j;
    }

    // 16-bit indices have no palette entry above 255.
    auto wide = MakeRecord(2, 2, 16, 1, RI_KIND_CLASSIFIED);
    uint16_t *w16 = reinterpret_cast<uint16_t *>(wide->pixels);
    w16[0] = 3;
    w16[1] = 300;
    w16[2] = 255;
    w16[3] = 65535;
    Display d16(*wide, Whole(*wide), 2, 2, PK_DISPLAY_CLIP_STRETCH, 0, 1);
    ASSERT_EQ(d16.result, 1);
    EXPECT_EQ(d16.out[0], 255);
    EXPECT_EQ(d16.out[1], 255);
    EXPECT_EQ(d16.out[2], 3);
    EXPECT_EQ(d16.out[3], 255);

    auto bits = MakeRecord(10, 3, 1, 1, RI_KIND_WHITE_IS_ZERO);
    for (int x = 0; x < 10; x += 3) {
        bits->SetPixel1(x, 0, 1);
        bits->SetPixel1(x, 1, 1);
    }
    Display b(*bits, Whole(*bits), 10, 3, PK_DISPLAY_CLIP_STRETCH, 0);
    ASSERT_EQ(b.result, 1);
    for (int r = 0; r < 3; r++)
        for (int x = 0; x < 10; x++)
            EXPECT_EQ(b.out[r * 10 + x], r > 0 && x % 3 == 0 ? 1 : 0) << r << "," << x;
}

// Arrays sized by depth: 65536 entries for a 16-bit image.
TEST(PixkitDisplay, SixteenBitImages)
{
    auto img = MakeRecord(50, 40, 16);
    uint16_t *p = reinterpret_cast<uint16_t *>(img->pixels);
    for (int i = 0; i < 50 * 40; i++)
        p[i] = static_cast<uint16_t>(1000 + i * 20);
    for (int interpolate : {0, 1}) {
        Display d(*img, Whole(*img), 33, 27, PK_DISPLAY_CLIP_STRETCH, 0, interpolate);
        ASSERT_EQ(d.result, 1);
        // Each end of a deeper image's range takes 16 bits.
        EXPECT_GT(img->maxValue, 30000);
        EXPECT_EQ(static_cast<unsigned>(d.range), 1000u << 16 | static_cast<unsigned>(img->maxValue));
        EXPECT_EQ(d.table[1000], 0);
        EXPECT_EQ(d.table[65535], 255);

        // A later build through that range shows what the first one showed
        // (its ramp is summed in double precision: a level may differ by one).
        Display again(*img, Whole(*img), 33, 27, 0, d.range, interpolate);
        ASSERT_EQ(again.result, 1);
        for (int i = 0; i < 33 * 27; i++)
            ASSERT_LE(std::abs(again.out[i] - d.out[i]), 1) << i;
        EXPECT_EQ(again.range, d.range);

        // A range past 32767 at the dark end survives the packing too.
        Display high(*img, Whole(*img), 33, 27, 0, static_cast<int>(40000u << 16 | 50000u), interpolate);
        ASSERT_EQ(high.result, 1);
        EXPECT_EQ(high.table[39999], 0);
        EXPECT_EQ(high.table[45000], 127);
        EXPECT_EQ(high.table[50001], 255);
    }

    // A 12-bit image holds 4096 levels; a stray larger sample must not
    // reach past the caller's arrays.
    auto twelve = MakeRecord(8, 8, 12);
    reinterpret_cast<uint16_t *>(twelve->pixels)[0] = 60000;
    Display t(*twelve, Whole(*twelve), 8, 8, PK_DISPLAY_CLIP_STRETCH, 0);
    ASSERT_EQ(t.result, 1);
    ASSERT_EQ(t.histogram.size(), 4096u);
    EXPECT_EQ(t.histogram[4095], 1);
    EXPECT_EQ(twelve->maxValue, 4095);

    {
        InjectAllocFailure fail(1);
        Display nomem(*img, Whole(*img), 33, 27, PK_DISPLAY_CLIP_STRETCH, 0);
        EXPECT_EQ(nomem.result, -1);
    }
}

// The view's area of a one-pixel-wide image is zero columns wide: it shows
// that column on every path.
TEST(PixkitDisplay, ZeroWidthAreaShowsItsColumn)
{
    auto img = MakeRecord(1, 3);
    Fill8(*img, [](int, int y) { return 10 + y; });
    CImageArea a;
    a = {0, 0, 0, 3, 0};
    for (unsigned flags : {0u, PK_DISPLAY_CLIP_STRETCH}) {
        Display d(*img, a, 4, 3, flags, flags ? 0 : 0x00FF);
        ASSERT_EQ(d.result, 1) << flags;
        for (int r = 0; r < 3; r++)
            for (int j = 0; j < 4; j++)
                EXPECT_EQ(d.out[r * 4 + j], d.table[12 - r]) << flags << " " << r << "," << j;
    }
}

TEST(PixkitDisplay, Refusals)
{
    auto grey = MakeRecord(10, 10);
    auto rgb = MakeRecord(10, 10, 8, 3, RI_KIND_RGB);
    auto pal = MakeRecord(10, 10, 8, 1, RI_KIND_PALETTE);
    auto deep = MakeRecord(4, 4, 8);
    deep->bitsPerSample = 32; // header only: never read
    CImageArea wide;
    wide = {1, 0, 10, 10, 0};
    struct Case {
        TestRecord *img;
        CImageArea area;
        int w, h;
        unsigned flags;
        int result;
    } cases[] = {
        {deep.get(), Whole(*deep), 4, 4, 0, -1},
        {rgb.get(), wide, 5, 5, PK_DISPLAY_RGB24, 0}, // not a negative code
        {grey.get(), wide, 5, 5, PK_DISPLAY_CLIP_STRETCH, -2},
        {grey.get(), wide, 5, 5, 0, -4},
        {pal.get(), wide, 5, 5, 0, -2},
        {grey.get(), Whole(*grey), 0, 5, PK_DISPLAY_CLIP_STRETCH, -2},
        {grey.get(), Whole(*grey), 5, 0, 0, -2},
        {rgb.get(), Whole(*rgb), 0, 0, PK_DISPLAY_RGB24, -2},
    };
    for (const Case &c : cases) {
        Display d(*c.img, c.area, c.w, c.h, c.flags, 0);
        EXPECT_EQ(d.result, c.result) << c.img->kind << " " << c.flags << " " << c.w << "x" << c.h;
    }
    grey->maxValue = 77;
    Display refused(*grey, wide, 5, 5, PK_DISPLAY_CLIP_STRETCH, 3);
    EXPECT_EQ(refused.range, 3);
    EXPECT_EQ(grey->maxValue, 77);
}

// A bilevel fax page at full view, reduced to the sizes a window gives it:
// every output pixel must be the source bit at the nearest-sample position,
// as a plain reduction computes it (bottom-up). Whole columns that differ
// would show as stripes.
TEST(PixkitDisplay, BilevelFaxReducedLikeAPlainReduction)
{
    const int n = 1728;
    auto fax = MakeRecord(n, n, 1, 1, RI_KIND_WHITE_IS_ZERO);
    // Text-like content up to the left edge: short runs of black.
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            if (((x * 7 + y * 3) % 23) < 5 || x < 3)
                fax->SetPixel1(x, y, 1);
    for (int size : {500, 600, 800, 852, 864, 900, 1000, 1200}) {
        Display d(*fax, Whole(*fax), size, size, PK_DISPLAY_CLIP_STRETCH, 0);
        ASSERT_EQ(d.result, 1) << size;
        int worstColumn = -1, worstCount = 0;
        for (int x = 0; x < size; x++) {
            int wrong = 0;
            // Single-precision stepping may land just below a whole position.
            const double px = static_cast<double>(x) * n / size;
            const int x0 = static_cast<int>(px - 0.05), x1 = std::min(static_cast<int>(px + 0.05), n - 1);
            for (int r = 0; r < size; r++) {
                const double py = static_cast<double>(size - 1 - r) * n / size;
                const int y0 = static_cast<int>(py - 0.05), y1 = std::min(static_cast<int>(py + 0.05), n - 1);
                const int v = d.out[static_cast<size_t>(r) * size + x];
                if (v != fax->GetPixel1(x0, y0) && v != fax->GetPixel1(x1, y0) && v != fax->GetPixel1(x0, y1) &&
                    v != fax->GetPixel1(x1, y1))
                    wrong++;
            }
            if (wrong > worstCount) {
                worstCount = wrong;
                worstColumn = x;
            }
        }
        EXPECT_EQ(worstCount, 0) << "size " << size << ": column " << worstColumn;
    }
}
