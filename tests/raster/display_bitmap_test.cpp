// Image palettes, device bitmaps of display buffers and whole images, and
// the RGB reads of a rectangle for every kind of image.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/UiServices.h"
#include "raster/DisplayBitmap.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

const RECT kWorkspace{0, 0, 7, 5}; // an 8 x 6 image, right and bottom inclusive

// Widens the bytes to int, so a result can be compared with a list of plain numbers and a mismatch
// prints as numbers.
std::vector<int> ByteValues(const BYTE *p, size_t n)
{
    return std::vector<int>(p, p + n);
}

} // namespace

TEST(ImagePalette, RulesByKind)
{
    CImagePalette pal;
    // A 1-bit image gets two entries instead of 256, light before dark because its kind makes 0
    // white. Both carry the reserved flag, which the 256 entries for RGB do not need.
    auto bilevel = MakeImage(8, 8, 1, 1, RI_KIND_WHITE_IS_ZERO);
    ASSERT_EQ(CreateImagePalette(*bilevel, &pal), 1);
    EXPECT_EQ(pal.version, 0x300);
    EXPECT_EQ(pal.count, 2);
    EXPECT_EQ(pal.entries[0].red, 200);
    EXPECT_EQ(pal.entries[1].blue, 50);
    EXPECT_EQ(pal.entries[1].flags, kPaletteReserved);

    auto rgb = MakeImage(8, 8, 8, 3, RI_KIND_RGB);
    CreateImagePalette(*rgb, &pal);
    EXPECT_EQ(pal.count, 256);
    // 73 is 1 + 1 x 8 + 1 x 64. The expected colour fits an index with red in the low three bits,
    // green in the next three and blue in the top two: one step of 32, one of 32 and one of 64.
    EXPECT_EQ(pal.entries[73].red, 32);
    EXPECT_EQ(pal.entries[73].green, 32);
    EXPECT_EQ(pal.entries[73].blue, 64);
    EXPECT_EQ(pal.entries[73].flags, 0);
}

TEST(DeviceBitmap, FromDisplayBuffer)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto grey = MakeImage(4, 2);
    const BYTE buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // bottom row first
    auto bitmap = CreateDisplayBitmap(buffer, 4, 2, *grey);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->BitCount(), 8);
    EXPECT_EQ(bitmap->ColourTableCount(), 256);
    // The buffer's second group of four, 5 to 8, is the upper row, so TopRow(0) starts with 5
    // although the buffer starts with 1.
    EXPECT_EQ(bitmap->TopRow(0)[0], 5);
    PaletteEntry palette[256];
    // Pixel (1, 0) holds the value 6, so its colour must come from entry 6 of the palette passed
    // in.
    palette[6].green = 99;
    EXPECT_EQ(bitmap->PixelColour(1, 0, palette), RGB(0, 99, 0));

    auto bits = MakeImage(4, 2, 1, 1);
    EXPECT_EQ(CreateDisplayBitmap(buffer, 4, 2, *bits)->ColourTableCount(), 2);

    auto rgb = MakeImage(2, 1, 8, 3, RI_KIND_RGB);
    // The bytes lie blue, green, red. The second pixel, 40, 50, 60, therefore reads as RGB(60, 50,
    // 40), and no palette is needed to look it up.
    const BYTE bgr[6] = {10, 20, 30, 40, 50, 60};
    auto colour = CreateDisplayBitmap(bgr, 2, 1, *rgb);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->BitCount(), 24);
    EXPECT_EQ(colour->PixelColour(1, 0, nullptr), RGB(60, 50, 40));
    // Must stand before the refusals below, which add messages to the same recorder.
    EXPECT_TRUE(ui.events.empty());

    EXPECT_FALSE(CreateDisplayBitmap(buffer, 0, 2, *grey));
    EXPECT_TRUE(ui.Saw("Error creating bitmap for display."));
    // A null buffer is no refusal: a bitmap of zeros comes back, together with a message whose
    // text differs from the one for a zero width.
    auto cleared = CreateDisplayBitmap(nullptr, 4, 2, *grey);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->TopRow(1)[3], 0);
    EXPECT_TRUE(ui.Saw("Error creating bitmap."));
}

TEST(DeviceBitmap, WholeImageWidthIsCutToFour)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto img = MakeImage(1001, 3);
    // Columns 0 to 255 give every grey level, so the histogram reaches from 0 to 255 and the
    // stretch maps each value to itself. A narrower range would change the values expected below.
    Fill8(*img, [](int x, int) { return x % 256; });
    auto bitmap = CreateImageBitmap(*img);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 1000);
    EXPECT_EQ(bitmap->Height(), 3);
    // Stretched between the histogram's ends (0 and 255 here): unchanged.
    EXPECT_EQ(bitmap->TopRow(0)[10], 10);
    // 300 % 256 = 44, read in the last row.
    EXPECT_EQ(bitmap->TopRow(2)[300], 44);

    auto rgb = MakeImage(6, 2, 8, 3, RI_KIND_RGB);
    // Plane 0 alone is filled, as the checks concern the size and depth. Width 6 is cut to 4, the
    // next lower multiple of four.
    Fill8(*rgb, [](int x, int) { return x * 40; }, 0);
    auto colour = CreateImageBitmap(*rgb);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->Width(), 4);
    EXPECT_EQ(colour->BitCount(), 24);

    CRasterImage empty;
    EXPECT_FALSE(CreateImageBitmap(empty));
}

// Each kind of image read as RGB: the rectangle (2, 1) - (4, 2) holds two pixels.
TEST(ImageRectRGB, EveryKind)
{
    // Each bilevel image has one set bit, at the rectangle's first pixel. With kind 1 the set bit
    // reads as 255 and the clear one beside it as 20; with kind 0 the two change places.
    auto bits = MakeImage(8, 6, 1, 1, RI_KIND_BLACK_IS_ZERO);
    bits->SetPixel1(2, 1, 1);
    auto bitsKind0 = MakeImage(8, 6, 1, 1, RI_KIND_WHITE_IS_ZERO);
    bitsKind0->SetPixel1(2, 1, 1);
    auto grey = MakeImage(8, 6, 8, 1, RI_KIND_BLACK_IS_ZERO, 30);
    // Kind 0 inverts grey on reading: 255 - 30 = 225.
    auto greyKind0 = MakeImage(8, 6, 8, 1, RI_KIND_WHITE_IS_ZERO, 30);
    auto pal = MakeImage(8, 6, 8, 1, RI_KIND_PALETTE, 4);
    AddPalette(*pal);
    pal->red[4] = 1;
    pal->green[4] = 2;
    pal->blue[4] = 3;
    auto classes = MakeImage(8, 6, 8, 1, RI_KIND_CLASSIFIED, 4);
    AddPalette(*classes);
    classes->blue[4] = 9;
    auto rgb = MakeImage(8, 6, 8, 3, RI_KIND_RGB);
    // Every plane and column gets its own value, 10 * p + x, so swapped planes or a shifted column
    // would show. Column 2 reads 2, 12, 22 and column 3 reads 3, 13, 23.
    for (int p = 0; p < 3; p++)
        Fill8(*rgb, [p](int x, int) { return 10 * p + x; }, p);

    struct Case {
        const char *name;
        CRasterImage *img;
        std::vector<int> expected;
    } cases[] = {
        {"bilevel", bits.get(), {255, 255, 255, 20, 20, 20}},
        {"bilevel kind 0", bitsKind0.get(), {20, 20, 20, 255, 255, 255}},
        {"grey", grey.get(), {30, 30, 30, 30, 30, 30}},
        {"grey kind 0", greyKind0.get(), {225, 225, 225, 225, 225, 225}},
        {"palette", pal.get(), {1, 2, 3, 1, 2, 3}},
        {"classified", classes.get(), {0, 0, 9, 0, 0, 9}},
        {"rgb", rgb.get(), {2, 12, 22, 3, 13, 23}},
    };
    for (const Case &c : cases) {
        // Room for exactly two pixels of three bytes: the right and bottom edges of the rectangle
        // are exclusive, unlike those of the workspace.
        BYTE out[6] = {};
        RECT r{4, 2, 2, 1}; // given reversed
        ASSERT_EQ(ReadImageRectRGB(*c.img, kWorkspace, &r, out), 1) << c.name;
        // The caller's rectangle is put in order in place, which is why each case starts from a
        // fresh one.
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.bottom, 2);
        EXPECT_EQ(ByteValues(out, 6), c.expected) << c.name;
    }
}

TEST(ImageRectRGB, RefusalsWriteNothing)
{
    auto grey = MakeImage(8, 6);
    BYTE out[64];
    // A marker value: any write at the start or the end of the buffer would replace it, which the
    // last two checks look for.
    std::fill(out, out + 64, 0xEE);
    RECT outside{-1, 0, 3, 3};
    EXPECT_EQ(ReadImageRectRGB(*grey, kWorkspace, &outside, out), 0);
    RECT beyond{0, 0, 8, 3}; // right of the workspace's right edge
    EXPECT_EQ(ReadImageRectRGB(*grey, kWorkspace, &beyond, out), 0);
    // A workspace larger than the image does not open the way past it.
    RECT past{0, 0, 9, 3};
    EXPECT_EQ(ReadImageRectRGB(*grey, RECT{0, 0, 20, 20}, &past, out), 0);
    // This rectangle is acceptable and its 12 bytes fit the buffer, so each refusal below comes
    // from the one thing that is wrong: the null output, the 16-bit samples or the palette kind
    // without a palette.
    RECT fine{0, 0, 2, 2};
    EXPECT_EQ(ReadImageRectRGB(*grey, kWorkspace, &fine, nullptr), 0);
    auto deep = MakeImage(8, 6, 16, 1);
    EXPECT_EQ(ReadImageRectRGB(*deep, kWorkspace, &fine, out), 0);
    auto barePalette = MakeImage(8, 6, 8, 1, RI_KIND_PALETTE);
    EXPECT_EQ(ReadImageRectRGB(*barePalette, kWorkspace, &fine, out), 0);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[63], 0xEE);
}

TEST(ImageRectRGB, ScaledSamplesEveryTenthColumn)
{
    auto img = MakeImage(120, 120);
    // Rows weigh twice as much as columns, so exchanging x and y would change the samples.
    Fill8(*img, [](int x, int y) { return (x + 2 * y) % 256; });
    std::vector<BYTE> out(10 * 10 * 3);
    // 100 x 100 pixels go into 10 x 10, a step of ten. Output (j, i) reads column 5 + 10j and row
    // 7 + 10i; the last one, (95, 97), holds 289 % 256 = 33.
    RECT r{5, 7, 105, 107};
    ASSERT_EQ(ReadImageRectRGBScaled(*img, RECT{0, 0, 119, 119}, &r, out.data(), 10, 10), 1);
    for (int i = 0; i < 10; i++)
        for (int j = 0; j < 10; j++)
            EXPECT_EQ(out[(i * 10 + j) * 3], (5 + 10 * j + 2 * (7 + 10 * i)) % 256) << j << "," << i;

    // Enlarging a rectangle at the image's edge rounds onto its far side:
    // the samples stay on the image.
    auto small = MakeImage(4, 4, 8, 1, RI_KIND_BLACK_IS_ZERO, 50);
    std::vector<BYTE> big(16 * 16 * 3, 0);
    // Four columns spread over 16 give a step of 0.25. Output column 15 lies at 3.75, which rounds
    // to 4, one past the last column 3. The last sample must still be 50 and not the 0 the buffer
    // began with.
    RECT edge{0, 0, 4, 4};
    ASSERT_EQ(ReadImageRectRGBScaled(*small, RECT{0, 0, 4, 4}, &edge, big.data(), 16, 16), 1);
    EXPECT_EQ(big.back(), 50);
    EXPECT_EQ(ReadImageRectRGBScaled(*small, RECT{0, 0, 4, 4}, &edge, big.data(), 0, 16), 0);
}
