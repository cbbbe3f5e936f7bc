// The main program's own geometry: the size a rotation gives (checked
// against the size Pixkit's rotation really makes) and resampling by an
// integer factor, with its refusals leaving the image as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// Copies the bytes out, padding bits included, so that a snapshot survives operations that change
// or replace the image's own block.
std::vector<BYTE> Block(const CRasterImage &img)
{
    return std::vector<BYTE>(img.pixels, img.pixels + img.GetBlockBytes());
}

} // namespace

TEST(RotatedSize, TableAndThePixkitRotation)
{
    // The expected sizes are the rotated extent cut to a whole number, plus one. For 100 x 50 at
    // 30 degrees the width is 100 * 0.866 + 50 * 0.5 = 111.6, giving 112, and the height 50 + 43.3
    // = 93.3, giving 94. The sign of the angle makes no difference, and an empty image gives 1 x
    // 1.
    struct Case {
        float angle;
        int w, h, nw, nh;
    } cases[] = {
        {0, 100, 50, 101, 51}, {90, 100, 50, 51, 101}, {180, 100, 50, 101, 51},
        {270, 100, 50, 51, 101}, {360, 100, 50, 101, 51}, {45, 100, 100, 142, 142},
        {30, 100, 50, 112, 94}, {-30, 100, 50, 112, 94}, {0, 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        int nw = -1, nh = -1;
        ASSERT_EQ(GetRotatedSize(c.angle, c.w, c.h, &nw, &nh), 1) << c.angle;
        EXPECT_EQ(nw, c.nw) << c.angle;
        EXPECT_EQ(nh, c.nh) << c.angle;
        if (c.w == 0)
            continue;
        // The dialog's forecast is the size the rotation makes.
        auto img = MakeImage(c.w, c.h);
        ASSERT_TRUE(img);
        ASSERT_EQ(RotateImage(img.get(), c.angle, 0), 1) << c.angle;
        EXPECT_EQ(img->width, nw) << c.angle;
        EXPECT_EQ(img->height, nh) << c.angle;
    }
    // Both start at 7, so the 0 read after the refusal must have been written by the call.
    int nw = 7, nh = 7;
    EXPECT_EQ(GetRotatedSize(NAN, 10, 10, &nw, &nh), 0);
    EXPECT_EQ(nw, 0);
    EXPECT_EQ(GetRotatedSize(45, 2000000000, 2000000000, &nw, &nh), 0); // no int holds it
    EXPECT_EQ(GetRotatedSize(10, -1, 10, &nw, &nh), 0);
}

TEST(ZoomImage, ShrinkKeepsTheTopLeftOfEveryBlock)
{
    auto img = MakeImage(10, 7);
    ASSERT_TRUE(img);
    Fill8(*img, [](int x, int y) { return y * 10 + x; });
    img->xResolution = 300;
    // 10 / 3 and 7 / 3 round down to 3 x 2, so column 9 and row 6 fall away. The samples kept are
    // those at columns 0, 3, 6 of rows 0 and 3.
    ASSERT_EQ(ZoomImageByFactor(img.get(), TRUE, 3), 1);
    ASSERT_EQ(img->width, 3);
    ASSERT_EQ(img->height, 2);
    EXPECT_EQ(Block(*img), (std::vector<BYTE>{0, 3, 6, 30, 33, 36}));
    EXPECT_EQ(img->xResolution, 300); // georeferencing and resolution stay

    // Every plane of an RGB image, each its own.
    auto rgb = MakeImage(4, 2, 8, 3, RI_KIND_RGB);
    ASSERT_TRUE(rgb);
    for (int p = 0; p < 3; p++)
        Fill8(*rgb, [p](int x, int y) { return p * 100 + y * 4 + x; }, p);
    ASSERT_EQ(ZoomImageByFactor(rgb.get(), TRUE, 2), 1);
    // Planes lie one after the other in the block: 0, 2 for the first, then 100, 102 and 200, 202.
    EXPECT_EQ(Block(*rgb), (std::vector<BYTE>{0, 2, 100, 102, 200, 202}));

    auto bits = MakeImage(16, 2, 1, 1, RI_KIND_WHITE_IS_ZERO);
    ASSERT_TRUE(bits);
    bits->pixels[0] = 0xA5; // 1010 0101
    bits->pixels[1] = 0xFF;
    ASSERT_EQ(ZoomImageByFactor(bits.get(), TRUE, 2), 1);
    EXPECT_EQ(bits->width, 8);
    EXPECT_EQ(bits->height, 1);
    EXPECT_EQ(bits->pixels[0], 0xCF); // bits 0, 2, 4, 6 of the first byte: 1100, then 1111
}

TEST(ZoomImage, EnlargeRepeatsEveryPixel)
{
    auto bits = MakeImage(3, 2, 1, 1, RI_KIND_WHITE_IS_ZERO);
    ASSERT_TRUE(bits);
    // A 3-pixel row takes one byte, filled from the high bit, so pixels[1] is already row 1.
    bits->pixels[0] = 0xA0; // 101
    bits->pixels[1] = 0x40; // 010
    ASSERT_EQ(ZoomImageByFactor(bits.get(), FALSE, 3), 1);
    ASSERT_EQ(bits->width, 9);
    ASSERT_EQ(bits->height, 6);
    // Nine pixels need two bytes, and the second holds one pixel in its top bit; the other seven
    // bits are padding, which the 0x80 mask below leaves out.
    ASSERT_EQ(bits->GetRowBytes(), 2);
    for (int y = 0; y < 6; y++) {
        const BYTE *row = bits->pixels + y * 2;
        if (y < 3) {
            EXPECT_EQ(row[0], 0xE3) << y; // 111 000 11
            EXPECT_EQ(row[1] & 0x80, 0x80) << y;
        } else {
            EXPECT_EQ(row[0], 0x1C) << y; // 000 111 00
            EXPECT_EQ(row[1] & 0x80, 0x00) << y;
        }
    }

    auto grey = MakeImage(2, 1);
    ASSERT_TRUE(grey);
    grey->pixels[0] = 10;
    grey->pixels[1] = 20;
    ASSERT_EQ(ZoomImageByFactor(grey.get(), FALSE, 2), 1);
    EXPECT_EQ(Block(*grey), (std::vector<BYTE>{10, 10, 20, 20, 10, 10, 20, 20}));
}

TEST(ZoomImage, RefusalsLeaveTheImageAsItWas)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Bad factors, empty results and unsupported depths are refused silently; the message is kept
    // for results too large to hold. 40000 * 40000 is 1.6e9, still an int, but with 80000 rows no
    // block can hold it, whereas 50000 * 50000 = 2.5e9 is past the int limit already.
    struct Case {
        const char *name;
        int width, height, bits, shrink, factor;
        bool message;
    } cases[] = {
        {"factor 0", 8, 8, 8, 1, 0, false},
        {"negative factor", 8, 8, 8, 0, -2, false},
        {"shrunk to width 0", 5, 50, 8, 1, 6, false},
        {"shrunk to height 0", 50, 5, 1, 1, 6, false},
        {"16 bits", 4, 4, 16, 0, 2, false},
        {"beyond any block", 40000, 2, 8, 0, 40000, true},
        {"beyond int width", 50000, 1, 1, 0, 50000, true},
    };
    for (const Case &c : cases) {
        ui.events.clear();
        auto img = MakeImage(c.width, c.height, c.bits, 1, RI_KIND_BLACK_IS_ZERO, 7);
        ASSERT_TRUE(img) << c.name;
        const std::vector<BYTE> before = Block(*img);
        EXPECT_EQ(ZoomImageByFactor(img.get(), c.shrink, c.factor), 0) << c.name;
        EXPECT_EQ(img->width, c.width) << c.name;
        EXPECT_EQ(img->height, c.height) << c.name;
        EXPECT_EQ(Block(*img), before) << c.name;
        EXPECT_EQ(ui.Saw("Not enough memory for this operation."), c.message) << c.name;
    }

    auto img = MakeImage(6, 6, 8, 1, RI_KIND_BLACK_IS_ZERO, 9);
    ASSERT_TRUE(img);
    ui.events.clear();
    {
        // With the allocation failing, the image must still have its 36 old bytes of 9, so the old
        // block may not be given up first.
        InjectAllocFailure fail(1);
        EXPECT_EQ(ZoomImageByFactor(img.get(), FALSE, 2), 0);
    }
    EXPECT_TRUE(ui.Saw("Not enough memory for this operation."));
    EXPECT_EQ(img->width, 6);
    EXPECT_EQ(Block(*img), std::vector<BYTE>(36, 9));
}

TEST(TurnImage, QuarterTurnsAreExactAndFourGiveTheImageBack)
{
    struct Case {
        int bits, planes;
    } kinds[] = {{1, 1}, {8, 1}, {8, 3}, {16, 1}};
    for (const Case &k : kinds) {
        SCOPED_TRACE(std::to_string(k.bits) + " bits, " + std::to_string(k.planes) + " planes");
        auto img = MakeImage(13, 7, k.bits, k.planes, RI_KIND_BLACK_IS_ZERO);
        ASSERT_TRUE(img);
        // The factor 37 is odd, so byte values repeat only after 256 bytes and misplaced pixels
        // show. For 1-bit rows of 13 pixels the 0xF8 mask then clears the last three bits of the
        // second byte, which a turn need not carry over and which would spoil the comparison of
        // whole blocks.
        for (int64_t i = 0; i < img->GetBlockBytes(); i++)
            img->pixels[i] = static_cast<BYTE>(i * 37 + 11);
        // The padding bits of a 1-bit row's last byte are no pixels.
        if (k.bits == 1)
            for (int y = 0; y < 7; y++)
                img->pixels[y * 2 + 1] &= 0xF8;
        const std::vector<BYTE> before = Block(*img);
        for (int quarters : {1, 2, 3}) {
            // Each count starts from a fresh copy, so img stays unturned as the reference.
            auto turned = MakeImage(13, 7, k.bits, k.planes, RI_KIND_BLACK_IS_ZERO);
            std::copy(before.begin(), before.end(), turned->pixels);
            ASSERT_EQ(TurnImageQuarters(turned.get(), quarters), 1);
            EXPECT_EQ(turned->width, quarters == 2 ? 13 : 7);
            EXPECT_EQ(turned->height, quarters == 2 ? 7 : 13);
            // The top-left pixel goes to the bottom-left (one quarter, turned
            // counter-clockwise), the bottom-right (two) or the top-right (three).
            const int x = quarters == 3 ? turned->width - 1 : quarters == 2 ? 12 : 0;
            const int y = quarters == 1 ? 12 : quarters == 2 ? 6 : 0;
            EXPECT_EQ(turned->GetSampleValue(x, y), img->GetSampleValue(0, 0)) << quarters;
        }
        for (int i = 0; i < 4; i++)
            ASSERT_EQ(TurnImageQuarters(img.get(), 1), 1);
        EXPECT_EQ(img->width, 13);
        EXPECT_EQ(Block(*img), before);
        // Four quarters in one call are refused rather than treated as nothing to do.
        EXPECT_EQ(TurnImageQuarters(img.get(), 4), 0);
    }
}

TEST(TurnImage, CornersTakeThePapersValueWhateverThePalette)
{
    // A 1-bit palette image whose index 1 is white, and one whose index 0
    // is: the corners a rotation adds are white either way.
    for (int white : {0, 1}) {
        auto img = MakeImage(20, 10, 1, 1, RI_KIND_PALETTE, 0);
        ASSERT_TRUE(img);
        AddPalette(*img);
        // Sets the chosen entry to pure white; the pixels then all get the other index, so an
        // added corner differs from the image itself.
        img->red[white] = img->green[white] = img->blue[white] = 255;
        for (int64_t i = 0; i < img->GetBlockBytes(); i++)
            img->pixels[i] = white ? 0x00 : 0xFF; // all black
        EXPECT_EQ(PaperValue(*img), white);
        // At 30 degrees the first and last pixels of the grown image lie outside the turned
        // picture, so they show the fill value.
        ASSERT_EQ(RotateImageInSteps(img.get(), 30.0f), 1);
        EXPECT_EQ(img->GetPixel1(0, 0), white) << white;
        EXPECT_EQ(img->GetPixel1(img->width - 1, img->height - 1), white) << white;
    }
    // An 8-bit palette image: the lightest entry, wherever it is.
    auto img = MakeImage(20, 10, 8, 1, RI_KIND_PALETTE, 3);
    AddPalette(*img);
    img->red[3] = 10;
    img->red[42] = img->green[42] = img->blue[42] = 250;
    EXPECT_EQ(PaperValue(*img), 42);
    ASSERT_EQ(RotateImageInSteps(img.get(), 45.0f), 1);
    // The pixels all held index 3, so a 42 in the corner can come only from the fill.
    EXPECT_EQ(img->GetPixel8(0, 0), 42);
    // Grey and bi-level images by their kind, as before.
    EXPECT_EQ(PaperValue(*MakeImage(2, 2, 8, 1, RI_KIND_WHITE_IS_ZERO)), 0);
    // The paper is 0 where white is zero, otherwise the highest value the depth holds: 255 for 8
    // bits, 1 for one bit.
    EXPECT_EQ(PaperValue(*MakeImage(2, 2, 8, 1, RI_KIND_BLACK_IS_ZERO)), 255);
    EXPECT_EQ(PaperValue(*MakeImage(2, 2, 1, 1, RI_KIND_BLACK_IS_ZERO)), 1);
}
