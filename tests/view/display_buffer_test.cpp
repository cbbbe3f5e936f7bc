// The display buffer, the display palette and the threshold previews.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/UiServices.h"
#include "raster/Threshold.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "view/DisplayBuffer.h"

namespace {

// Compares the three colour channels and leaves the flags out, so a test that cares about
// kPaletteReserved has to check e.flags itself.
bool IsGreyEntry(const PaletteEntry &e, int v)
{
    return e.red == v && e.green == v && e.blue == v;
}

// The whole image as the area.
CImageArea Whole(const CRasterImage &img)
{
    // The right and bottom bounds are the width and height themselves: a 16 by 8 image gives {0,
    // 0, 16, 8, 0}.
    CImageArea a;
    a = {0, 0, img.width, img.height, 0};
    return a;
}

} // namespace

TEST(DisplayPalette, ByImageKind)
{
    PaletteEntry p[256];
    auto bilevel = MakeImage(8, 8, 1, 1, RI_KIND_BLACK_IS_ZERO);
    // A bilevel image fills two entries, with the greys 50 and 200 rather than 0 and 255. The kind
    // decides which of them is dark. The array p is reused through the whole test, so each later
    // check also shows that the new call overwrote the old entries.
    EXPECT_EQ(BuildImagePalette(*bilevel, p), 2);
    EXPECT_TRUE(IsGreyEntry(p[0], 50));
    EXPECT_TRUE(IsGreyEntry(p[1], 200));
    EXPECT_EQ(p[0].flags, kPaletteReserved);
    bilevel->kind = RI_KIND_WHITE_IS_ZERO;
    BuildImagePalette(*bilevel, p);
    EXPECT_TRUE(IsGreyEntry(p[0], 200));
    EXPECT_TRUE(IsGreyEntry(p[1], 50));

    auto grey = MakeImage(8, 8, 8, 1, RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(BuildImagePalette(*grey, p), 256);
    EXPECT_TRUE(IsGreyEntry(p[37], 37));
    grey->kind = RI_KIND_WHITE_IS_ZERO;
    BuildImagePalette(*grey, p);
    // The inverted ramp puts 255 - i into entry i, here 255 - 37 = 218.
    EXPECT_TRUE(IsGreyEntry(p[37], 218));

    // RGB without a palette: the colour cube.
    auto rgb = MakeImage(8, 8, 8, 3, RI_KIND_RGB);
    BuildImagePalette(*rgb, p);
    // 73 is 01 001 001 in binary. With two bits for blue and three each for green and red, every
    // channel stands at its first step: 64 for blue, 32 for the other two.
    EXPECT_EQ(p[73].red, 32);
    EXPECT_EQ(p[73].green, 32);
    EXPECT_EQ(p[73].blue, 64);
    EXPECT_EQ(p[73].flags, 0);

    auto pal = MakeImage(8, 8, 8, 1, RI_KIND_PALETTE);
    AddPalette(*pal);
    // Three different values, so that exchanged channels would show.
    pal->red[5] = 11;
    pal->green[5] = 22;
    pal->blue[5] = 33;
    BuildImagePalette(*pal, p);
    EXPECT_EQ(p[5].red, 11);
    EXPECT_EQ(p[5].green, 22);
    EXPECT_EQ(p[5].blue, 33);
}

TEST(DisplayBuffer, FirstBuildStretchesAndKeepsTheRange)
{
    // Declared before the scope that refers to it, so it is destroyed after it.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto img = MakeImage(16, 8, 8, 1, RI_KIND_BLACK_IS_ZERO);
    Fill8(*img, [](int x, int) { return 100 + x; }); // levels 100 .. 115
    CDisplayBuffer display;
    // The last argument asks for a first build, which measures the levels of the image and sets
    // m_range from them. With FALSE the build uses the m_range it finds.
    ASSERT_TRUE(display.Alloc(img.get(), Whole(*img), SIZE{16, 8}, TRUE));
    EXPECT_TRUE(display.IsValid());
    EXPECT_FALSE(display.IsRGB());
    // A range is one number, the low level times 256 plus the high level: 100 * 256 + 115 = 25715.
    EXPECT_EQ(display.m_range, 100 * 256 + 115);
    EXPECT_EQ(display.m_committedRange, display.m_range);
    // The stretch ramps from 0 at level 100 by 256 / 16 per level.
    EXPECT_EQ(display.Pixels()[0], 0);
    // Level 115 lies 15 steps above the low end, so it shows as 15 * 16 = 240. Levels above the
    // range, such as 116, go to 255.
    EXPECT_EQ(display.Pixels()[15], 240);
    EXPECT_EQ(display.LookupTable()[100], 0);
    EXPECT_EQ(display.LookupTable()[115], 240);
    EXPECT_EQ(display.LookupTable()[116], 255);

    // A later build stretches between the display range.
    display.m_range = (0 << 8) | 255;
    ASSERT_TRUE(display.Build(img.get(), Whole(*img), SIZE{16, 8}, FALSE));
    EXPECT_EQ(display.Pixels()[0], 100);
    // The committed range still holds the values of the first build: neither the assignment to
    // m_range nor the later build moves it.
    EXPECT_EQ(display.m_committedRange, 100 * 256 + 115);
    EXPECT_TRUE(ui.Messages().empty());

    // A document without pixels builds nothing and succeeds.
    CRasterImage none;
    EXPECT_TRUE(display.Build(&none, CImageArea{0, 0, 1, 1, 0}, SIZE{4, 4}, TRUE));
}

TEST(DisplayBuffer, RgbAsBlueGreenRed)
{
    auto img = MakeImage(4, 2, 8, 3, RI_KIND_RGB);
    // The last argument of Fill8 picks the plane. Red differs between the two rows, which makes
    // the order of rows visible; green and blue are constant.
    Fill8(*img, [](int, int y) { return y == 0 ? 10 : 20; }, 0);
    Fill8(*img, [](int, int) { return 30; }, 1);
    Fill8(*img, [](int, int) { return 40; }, 2);
    CDisplayBuffer display;
    ASSERT_TRUE(display.Alloc(img.get(), Whole(*img), SIZE{4, 2}, TRUE));
    EXPECT_TRUE(display.IsRGB());
    // The first row of the buffer is the image's last.
    EXPECT_EQ(display.Pixels()[0], 40);
    EXPECT_EQ(display.Pixels()[1], 30);
    EXPECT_EQ(display.Pixels()[2], 20);
    // A row takes 4 * 3 = 12 bytes, already a multiple of four, so the second buffer row starts at
    // byte 12 and its first red is at 12 + 2.
    EXPECT_EQ(display.Pixels()[4 * 3 + 2], 10);
}

TEST(DisplayBuffer, FailuresAreReported)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto img = MakeImage(16, 8);
    CDisplayBuffer display;
    {
        // The image exists before the failure is injected, and the block keeps the failure to this
        // one Alloc. The calls below have to fail because of their area, not because of memory.
        InjectAllocFailure fail(1);
        EXPECT_FALSE(display.Alloc(img.get(), Whole(*img), SIZE{16, 8}, TRUE));
    }
    EXPECT_TRUE(ui.Saw("Out of memory for display"));
    EXPECT_FALSE(display.IsValid());

    // An area outside the image: both messages of a failed first build, in order.
    ui.events.clear();
    EXPECT_FALSE(display.Alloc(img.get(), CImageArea{10, 0, 40, 8, 0}, SIZE{16, 8}, TRUE));
    const auto texts = ui.Messages();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Not enough memory to initialize display buffer");
    EXPECT_EQ(texts[1], "Display buffer not refreshed.");

    // A failed 24-bit rendering (result 0) is a failure too.
    auto rgb = MakeImage(4, 4, 8, 3, RI_KIND_RGB);
    ui.events.clear();
    // The right bound 40 exceeds the width of 4. The flag is FALSE, so this covers a build that is
    // not a first one.
    EXPECT_FALSE(display.Alloc(rgb.get(), CImageArea{2, 0, 40, 4, 0}, SIZE{4, 4}, FALSE));
    EXPECT_TRUE(ui.Saw("Display buffer not refreshed."));
    EXPECT_FALSE(display.IsValid());

    // Sizes beyond 32 bits are refused before any allocation.
    EXPECT_EQ(CDisplayBuffer::BufferBytes(SIZE{70000, 70000}, *img), -1);
    EXPECT_EQ(CDisplayBuffer::BufferBytes(SIZE{4, 4}, *rgb), 48);
}

TEST(DisplayBuffer, SixteenBitImagesUseTablesOfTheirDepth)
{
    auto img = MakeImage(8, 4, 16, 1, RI_KIND_BLACK_IS_ZERO);
    // Rows of 8 samples take 16 bytes, so the 32 samples can be written as one run. The largest,
    // 1000 + 31 * 1000 = 32000, fits in 16 bits.
    auto *samples = reinterpret_cast<uint16_t *>(img->pixels);
    for (int i = 0; i < 32; i++)
        samples[i] = static_cast<uint16_t>(1000 + i * 1000);
    CDisplayBuffer display;
    ASSERT_TRUE(display.Alloc(img.get(), Whole(*img), SIZE{8, 4}, TRUE));
    EXPECT_EQ(display.LookupTable().size(), 65536u);
    // Copied, because the next build writes into the display buffer again. The following check
    // makes sure the levels differ, as two flat pictures would compare equal without proving
    // anything.
    const std::vector<BYTE> first(display.Pixels(), display.Pixels() + 32);
    EXPECT_NE(*std::min_element(first.begin(), first.end()), *std::max_element(first.begin(), first.end()));

    // Every later build (a scroll, a zoom, a repaint) shows the same grey
    // levels as the first.
    ASSERT_TRUE(display.Build(img.get(), Whole(*img), SIZE{8, 4}, FALSE));
    EXPECT_EQ(std::vector<BYTE>(display.Pixels(), display.Pixels() + 32), first);
}

TEST(ThresholdPreview, GreyRangeThroughTheSavedCopy)
{
    auto img = MakeImage(4, 1, 8, 1, RI_KIND_BLACK_IS_ZERO);
    Fill8(*img, [](int x, int) { return x * 80; }); // 0, 80, 160, 240
    CDisplayBuffer display;
    // The range 0 .. 255 set by hand, together with FALSE in Alloc, shows each level unchanged, so
    // the buffer can be compared with the image values directly.
    display.m_range = 255;
    ASSERT_TRUE(display.Alloc(img.get(), Whole(*img), SIZE{4, 1}, FALSE));
    ASSERT_TRUE(display.SaveCopy(*img));
    ASSERT_TRUE(display.HasCopy());

    // 70 .. 170 marks the pixels of 80 and 160 with entry 128.
    display.PreviewGreyRange(*img, 70, 170, TRUE);
    const BYTE *d = display.Pixels();
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 128);
    EXPECT_EQ(d[2], 128);
    EXPECT_EQ(d[3], 240);
    EXPECT_EQ(display.Palette()[128].red, 255);
    EXPECT_EQ(display.Palette()[128].green, 0);
    EXPECT_TRUE(IsGreyEntry(display.Palette()[127], 127));

    // Exchanged bounds mark the same pixels; hidden image: the rest white.
    display.PreviewGreyRange(*img, 170, 70, FALSE);
    // The pointer d is still good: previews write into the same buffer. Each one starts from the
    // saved copy, so the result does not depend on the marks of the preview before.
    EXPECT_EQ(d[0], 255);
    EXPECT_EQ(d[1], 128);
    EXPECT_EQ(d[2], 128);
    EXPECT_EQ(d[3], 255);
    EXPECT_TRUE(IsGreyEntry(display.Palette()[0], 255));

    // White is zero: the ramp inverted.
    img->kind = RI_KIND_WHITE_IS_ZERO;
    display.PreviewGreyRange(*img, 70, 170, TRUE);
    EXPECT_TRUE(IsGreyEntry(display.Palette()[10], 245));
}

TEST(ThresholdPreview, GreyShadesStayAsDisplayedUnderAContrastStretch)
{
    auto img = MakeImage(4, 1, 8, 1, RI_KIND_BLACK_IS_ZERO);
    Fill8(*img, [](int x, int) { return 100 + x * 10; }); // 100 .. 130
    CDisplayBuffer display;
    ASSERT_TRUE(display.Alloc(img.get(), Whole(*img), SIZE{4, 1}, TRUE));
    std::vector<BYTE> shown(display.Pixels(), display.Pixels() + 4);
    ASSERT_TRUE(display.SaveCopy(*img));
    // The bounds are image levels. The stretch shows the four pixels at roughly 0, 82, 165 and
    // 247, none of them within 125 .. 140, so pixel 3 can be marked only if its image level 130 is
    // compared.
    display.PreviewGreyRange(*img, 125, 140, TRUE);
    // Only the marked pixel changes; the others keep their display values.
    EXPECT_EQ(display.Pixels()[0], shown[0]);
    EXPECT_EQ(display.Pixels()[1], shown[1]);
    EXPECT_EQ(display.Pixels()[2], shown[2]);
    EXPECT_EQ(display.Pixels()[3], 128);
}

TEST(ThresholdPreview, RgbRanges)
{
    auto img = MakeImage(2, 1, 8, 3, RI_KIND_RGB);
    // Pixel 0 (200, 50, 50), pixel 1 (50, 50, 50).
    img->SetPlanePixel8(0, 0, 0, 200);
    img->SetPlanePixel8(1, 0, 0, 50);
    for (int x = 0; x < 2; x++) {
        img->SetPlanePixel8(x, 0, 1, 50);
        img->SetPlanePixel8(x, 0, 2, 50);
    }
    CDisplayBuffer display;
    ASSERT_TRUE(display.Alloc(img.get(), Whole(*img), SIZE{2, 1}, TRUE));
    ASSERT_TRUE(display.SaveCopy(*img));
    ThresholdRanges r;
    // Green and blue accept every value, which leaves red to decide: 200 lies within 150 .. 255,
    // 50 does not.
    r.Set(150, 255, 0, 255, 0, 255);
    display.PreviewRGBRanges(r, TRUE);
    const BYTE *d = display.Pixels();
    EXPECT_EQ(d[0], 0);   // blue
    EXPECT_EQ(d[1], 0);   // green
    EXPECT_EQ(d[2], 255); // red: the preview colour
    EXPECT_EQ(d[3], 50);
    EXPECT_EQ(d[5], 50);  // unchanged
    display.PreviewRGBRanges(r, FALSE);
    EXPECT_EQ(d[2], 255);
    // With the image hidden, unmarked pixels turn to the light grey 250, not to 255.
    EXPECT_EQ(d[3], 250);
    EXPECT_EQ(d[4], 250);
    EXPECT_EQ(d[5], 250);

    // Other images keep no copy.
    auto pal = MakeImage(2, 1, 8, 1, RI_KIND_PALETTE);
    CDisplayBuffer other;
    ASSERT_TRUE(other.Alloc(pal.get(), Whole(*pal), SIZE{2, 1}, TRUE));
    // SaveCopy succeeds here although it keeps nothing, so callers need HasCopy to learn whether a
    // copy exists. It fails for a display that was never built.
    EXPECT_TRUE(other.SaveCopy(*pal));
    EXPECT_FALSE(other.HasCopy());
    CDisplayBuffer empty;
    EXPECT_FALSE(empty.SaveCopy(*img));
}

TEST(ThresholdPreview, PaletteForm)
{
    CDisplayBuffer display;
    // Each case gives a display range, the thresholds in image levels and the palette entries
    // expected in red. No image or buffer is needed, because this form of the preview changes the
    // palette alone.
    struct Case {
        int range;
        unsigned low, high;
        int kind;
        unsigned lower, upper; // red entries
    };
    const Case cases[] = {
        {(0 << 8) | 255, 100, 150, 1, 100, 150},
        {(50 << 8) | 150, 75, 125, 1, 63, 191},   // (75 - 50) * 255 / 100
        {(50 << 8) | 150, 20, 200, 1, 0, 255},    // clamped to the display range
        {(80 << 8) | 80, 80, 80, 1, 0, 0},        // low = high: one grey wide
        {(80 << 8) | 80, 0, 255, 1, 0, 255},
        {(0 << 8) | 255, 10, 20, 0, 10, 20},
    };
    for (const Case &c : cases) {
        display.m_range = c.range;
        // Thresholds are scaled from the display range to 0 .. 255 with the fraction dropped: for
        // 50 .. 150, level 125 gives 75 * 255 / 100 = 191.
        display.PreviewGreyThreshold(c.low, c.high, TRUE, c.kind);
        for (unsigned i = 0; i < 256; i++) {
            const PaletteEntry &e = display.Palette()[i];
            EXPECT_EQ(e.flags, kPaletteReserved);
            if (i >= c.lower && i <= c.upper) {
                EXPECT_TRUE(e.red == 255 && e.green == 0 && e.blue == 0) << c.range << " entry " << i;
            } else {
                // Kind 0 runs the grey ramp backwards; the position of the red band does not
                // change with it.
                const int v = c.kind == 0 ? 255 - static_cast<int>(i) : static_cast<int>(i);
                EXPECT_TRUE(IsGreyEntry(e, v)) << c.range << " entry " << i;
            }
        }
    }
    // Entry 15 lies within 10 .. 20 but stays grey, 255 - 15 = 240: FALSE takes the marking away.
    display.PreviewGreyThreshold(10, 20, FALSE, 0);
    EXPECT_TRUE(IsGreyEntry(display.Palette()[15], 240));
}

TEST(DisplayPalette, ImageColoursOfABilevelImage)
{
    CDisplayBuffer display;
    display.SetImageColors(RGB(255, 0, 0), RGB(0, 0, 255), RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(display.Palette()[0].red, 255);
    EXPECT_EQ(display.Palette()[1].blue, 255);
    EXPECT_EQ(display.Palette()[0].flags, kPaletteReserved);
    display.SetImageColors(RGB(255, 0, 0), RGB(0, 0, 255), RI_KIND_WHITE_IS_ZERO);
    EXPECT_EQ(display.Palette()[1].red, 255); // the foreground into entry 1
    EXPECT_EQ(display.Palette()[0].blue, 255);

    PaletteEntry e[2];
    e[0].red = 7;
    e[1].green = 9;
    // Five entries from 254 would run to 258. Two fit, which is also all that the array e holds.
    display.SetPaletteEntries(254, 5, e); // limited to the palette
    EXPECT_EQ(display.Palette()[254].red, 7);
    EXPECT_EQ(display.Palette()[255].green, 9);
}
