// The main program's own geometry: the size a rotation gives (checked
// against the size Pixkit's rotation really makes) and resampling by an
// integer factor, with its refusals leaving the image as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

std::vector<BYTE> Block(const CRasterImage &img)
{
    return std::vector<BYTE>(img.pixels, img.pixels + img.GetBlockBytes());
}

} // namespace

TEST(RotatedSize, TableAndThePixkitRotation)
{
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
    bits->pixels[0] = 0xA0; // 101
    bits->pixels[1] = 0x40; // 010
    ASSERT_EQ(ZoomImageByFactor(bits.get(), FALSE, 3), 1);
    ASSERT_EQ(bits->width, 9);
    ASSERT_EQ(bits->height, 6);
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
        InjectAllocFailure fail(1);
        EXPECT_EQ(ZoomImageByFactor(img.get(), FALSE, 2), 0);
    }
    EXPECT_TRUE(ui.Saw("Not enough memory for this operation."));
    EXPECT_EQ(img->width, 6);
    EXPECT_EQ(Block(*img), std::vector<BYTE>(36, 9));
}
