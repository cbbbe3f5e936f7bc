/*
 * Runs pixkit's pixel-level calls on images of a few bytes and compares return codes and buffer
 * contents with values worked out by hand. A typical test builds a record, paints it with Fill8, a
 * setter or a fill value, makes the call and then reads the bytes, so the layout of rows, planes
 * and bits is checked along with the result. Several tests reuse one record or output buffer, so a
 * later check can depend on what an earlier call left there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pixkit.h"
#include "support/PixkitImages.h"
#include "support/TestSupport.h"

TEST(PixkitFrame, AreaCheckAtTheEdges)
{
    auto img = MakeRecord(10, 5);
    // GetRGBFeature24 takes an area: it passes or fails the check as a whole.
    auto rgb = MakeRecord(10, 5, 8, 3, RI_KIND_RGB, 7);
    // Only the return code matters in this test; the values written to f are compared in the mean
    // and deviation test.
    tagRGBFEATURE f;
    struct Case {
        int x, y, w, h;
        int ok;
    } cases[] = {
        {0, 0, 10, 5, 1},  // the whole image
        {9, 4, 1, 1, 1},   // ends exactly at the right and bottom edges
        {9, 4, 2, 1, 0},   // one column further
        {0, 4, 1, 2, 0},   // one row further
        {10, 0, 1, 1, 0},  // starts past the right edge
        {-1, 0, 2, 2, 0},  // negative x refused
        {0, -1, 2, 2, 0},  // negative y refused
        {0x7FFFFFF0, 0, 0x20, 1, 0}, // x + width overflows 32 bits
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageGetRGBFeature24(rgb->pixels, 10, 5, c.x, c.y, c.w, c.h, &f), c.ok)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    (void)img;
}

TEST(PixkitFrame, PlaneOffsetsAndRows)
{
    // Planes follow one another at 10 x 4 = 40 bytes each, which gives the offsets 40 and 80.
    auto rgb = MakeRecord(10, 4, 8, 3, RI_KIND_RGB);
    EXPECT_EQ(PlaneOffset(rgb.get(), 0), 0);
    EXPECT_EQ(PlaneOffset(rgb.get(), 1), 40);
    EXPECT_EQ(PlaneOffset(rgb.get(), 2), 80);
    EXPECT_EQ(PlaneOffset(rgb.get(), 3), 0); // not below the plane count
    // Row comes before plane in the arguments: row 2 of plane 1 is 40 bytes of plane 0 plus two
    // rows of 10.
    EXPECT_EQ(RowPtr(rgb.get(), 2, 1), rgb->pixels + 40 + 20);

    // Nine one-bit pixels need two bytes, so row 2 starts at byte 4.
    auto bits = MakeRecord(9, 3, 1);
    EXPECT_EQ(RowPtr(bits.get(), 2, 0), bits->pixels + 4);
    auto deep = MakeRecord(5, 2, 16);
    EXPECT_EQ(RowPtr(deep.get(), 1, 0), deep->pixels + 10);
    WEP(0);
}

TEST(PixkitPixels, GetPixelByDepth)
{
    auto bits = MakeRecord(9, 2, 1);
    // Pixel 8 is the first bit of the row's second byte and pixel 7 the last bit of the first, so
    // a wrong byte step shows up here.
    bits->SetPixel1(8, 1, 1);
    EXPECT_EQ(TSGetPixel(bits.get(), 8, 1, 0), 1);
    EXPECT_EQ(TSGetPixel(bits.get(), 7, 1, 0), 0);

    auto rgb = MakeRecord(3, 2, 8, 3, RI_KIND_RGB);
    rgb->SetPlanePixel8(2, 1, 2, 200);
    EXPECT_EQ(TSGetPixel(rgb.get(), 2, 1, 2), 200);

    auto deep = MakeRecord(3, 2, 16);
    // Index 4 is y * width + x = 1 * 3 + 1, pixel (1,1). 60000 is above 32767, so a signed 16-bit
    // read would come back negative.
    reinterpret_cast<uint16_t *>(deep->pixels)[4] = 60000;
    EXPECT_EQ(TSGetPixel(deep.get(), 1, 1, 0), 60000);

    // Coordinates outside the image read 0 instead of memory beside it.
    EXPECT_EQ(TSGetPixel(deep.get(), 3, 0, 0), 0);
    EXPECT_EQ(TSGetPixel(deep.get(), 0, -1, 0), 0);
}

TEST(PixkitPixels, SetImageAreaClipsAsThePixelPen)
{
    auto img = MakeRecord(30, 5);
    CImageArea a;
    a = {10, 1, 20, 2, 0};
    EXPECT_EQ(SetImageArea(img.get(), &a, 9, 0, 0), 1);
    // The fill ends before column 29, so 29 - 10 = 19 columns remain, and the clipped width is
    // written back into the caller's area.
    EXPECT_EQ(a.width, 19);
    EXPECT_EQ(img->GetPixel8(10, 1), 9);
    EXPECT_EQ(img->GetPixel8(28, 2), 9);
    EXPECT_EQ(img->GetPixel8(29, 1), 0); // the last column is never filled
    EXPECT_EQ(img->GetPixel8(9, 1), 0);

    // A negative x is moved to 0 without shortening the width: columns 0 to 3 are filled, not just
    // column 0.
    a = {-3, 0, 4, 1, 0};
    SetImageArea(img.get(), &a, 5, 0, 0);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(img->GetPixel8(3, 0), 5);
    EXPECT_EQ(img->GetPixel8(4, 0), 0);

    auto rgb = MakeRecord(4, 4, 8, 3, RI_KIND_RGB);
    a = {0, 0, 2, 2, 0};
    EXPECT_EQ(SetImageArea(rgb.get(), &a, 1, 2, 3), 1);
    EXPECT_EQ(rgb->GetRgb(1, 1), 0x010203);

    auto bits = MakeRecord(16, 3, 1);
    // Columns 3 to 8 cross a byte boundary. The leftmost pixel is the highest bit, so pixels 3 to
    // 7 give 0x1F and pixel 8 gives 0x80.
    a = {3, 0, 6, 2, 0};
    SetImageArea(bits.get(), &a, 1, 0, 0);
    EXPECT_EQ(bits->pixels[0], 0x1F);
    EXPECT_EQ(bits->pixels[1], 0x80);

    auto twoPlanes = MakeRecord(4, 4, 8, 2);
    a = {0, 0, 2, 2, 0};
    EXPECT_EQ(SetImageArea(twoPlanes.get(), &a, 1, 2, 3), 0);
}

TEST(PixkitPixels, ClearImageBounds)
{
    unsigned char one = 0;
    // In a single-pixel image all four borders are the same byte.
    ClearImageBounds8(&one, 1, 1, 255);
    EXPECT_EQ(one, 255);
    std::vector<unsigned char> buf(4 * 3, 0);
    ClearImageBounds8(buf.data(), 4, 3, 7);
    EXPECT_EQ(buf, (std::vector<unsigned char>{7, 7, 7, 7, 7, 0, 0, 7, 7, 7, 7, 7}));
}

TEST(PixkitPixels, CopyImageRules)
{
    auto src = MakeRecord(4, 3, 8, 1, 1, 9);
    auto shorter = MakeRecord(4, 2, 8, 1, 1, 0);
    // The heights differ, so the copy is refused and the target keeps its zeros.
    EXPECT_EQ(CopyImage(src.get(), shorter.get()), 0);
    EXPECT_EQ(shorter->pixels[0], 0);
    auto deeper = MakeRecord(4, 3, 16, 1, 1, 0);
    // A different depth does not stop the copy. The source's 4 x 3 = 12 bytes go into a 24-byte
    // target, so byte 11 is the last one changed.
    EXPECT_EQ(CopyImage(src.get(), deeper.get()), 1);
    EXPECT_EQ(deeper->pixels[11], 9); // raw bytes, nothing converted
    EXPECT_EQ(deeper->pixels[12], 0);
    auto narrower = MakeRecord(3, 3, 8, 1, 1, 0);
    EXPECT_EQ(CopyImage(src.get(), narrower.get()), 0);
}

TEST(PixkitPixels, UnpackBits)
{
    const unsigned char bits[] = {0xA0, 0x80, 0x40, 0x00}; // width 9: rows of two bytes
    std::vector<unsigned char> out(9 * 2);
    // 0xA0 is 1010 0000, which sets pixels 0 and 2; the top bit of 0x80 is pixel 8. The other
    // seven bits of that byte are padding and must not reach the output.
    CopyImage1to8(bits, 9, 2, out.data(), 0);
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    CopyImage1to8(bits, 9, 2, out.data(), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    std::vector<unsigned char> rect(2 * 2, 9);
    // The 2 x 2 rectangle at x = 7 takes pixels 7 and 8 from different bytes. The fill of 9 shows
    // that all four targets are written.
    CopyImage1to8Rect(bits, 9, 2, 7, 0, 2, 2, rect.data(), 0);
    EXPECT_EQ(rect, (std::vector<unsigned char>{0, 1, 0, 0}));
}

TEST(PixkitRegions, ClassBoundaries)
{
    // Class 1 on the left half, class 2 on the right half of a 6 x 4 image.
    auto img = MakeRecord(6, 4, 8, 1, RI_KIND_CLASSIFIED);
    Fill8(*img, [](int x, int) { return x < 3 ? 1 : 2; });
    std::vector<unsigned char> out(6 * 4, 9);
    ASSERT_EQ(Classified8ToBinary(img.get(), 0, 0, 6, 4, out.data()), 1);
    // Columns 2 and 3 touch across the class border, and without a chosen class both sides are
    // marked.
    for (int y = 1; y < 3; y++)
        for (int x = 1; x < 5; x++)
            EXPECT_EQ(out[y * 6 + x], (x == 2 || x == 3) ? 1 : 0) << x << "," << y;
    EXPECT_EQ(out[0], 9); // the frame of the target is not written

    std::fill(out.begin(), out.end(), 9);
    // With a class given, only its own side is marked: column 3 belongs to class 2, column 2 to
    // class 1.
    ASSERT_EQ(Classified8ToBinary1(img.get(), 2, 0, 0, 6, 4, out.data()), 1);
    EXPECT_EQ(out[1 * 6 + 2], 0);
    EXPECT_EQ(out[1 * 6 + 3], 1);
    // The low byte of 258 is 2, so a comparison cut to eight bits would match. The zero also shows
    // that the 1 from the previous call was overwritten.
    ASSERT_EQ(Classified8ToBinary1(img.get(), 258, 0, 0, 6, 4, out.data()), 1); // 258 never matches class 2
    EXPECT_EQ(out[1 * 6 + 3], 0);

    ASSERT_EQ(Image1Reg8ToBinary(img.get(), 1, 0, 4, out.data()), 1);
    EXPECT_EQ(out[2 * 6 + 2], 1);

    Fill8(*img, [](int, int) { return 4; });
    ASSERT_EQ(ImageReg8ToBinary(img.get(), 0, 4, out.data()), 1);
    for (int y = 1; y < 3; y++)
        for (int x = 1; x < 5; x++)
            EXPECT_EQ(out[y * 6 + x], 0);

    // Refused: not classified, or an area outside the image.
    auto grey = MakeRecord(6, 4);
    EXPECT_EQ(Classified8ToBinary(grey.get(), 0, 0, 6, 4, out.data()), 0);
    EXPECT_EQ(Classified8ToBinary(img.get(), 1, 0, 6, 4, out.data()), 0);
    // Rows 2 to 4 are asked for, but the last row is 3.
    EXPECT_EQ(ImageReg8ToBinary(img.get(), 2, 3, out.data()), 0);
}

TEST(PixkitRegions, RemoveSinglePixelsUsesValuesBeforeThePass)
{
    const int w = 5, h = 4;
    std::vector<unsigned char> img(w * h);
    // On this checkerboard the four direct neighbours of an interior pixel all hold the other
    // value, so comparing with the left one stands for any of them. Working in place would fail:
    // (1,1) turns to 20, and (2,1) would then copy 20 instead of 10.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            img[y * w + x] = ((x + y) % 2) ? 20 : 10;
    std::vector<unsigned char> before = img;
    ImageRmSinglePix8(img.data(), w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool interior = x > 0 && x < w - 1 && y > 0 && y < h - 1;
            EXPECT_EQ(img[y * w + x], interior ? before[y * w + x - 1] : before[y * w + x]) << x << "," << y;
        }

    // Too small: untouched. Scratch memory refused: untouched.
    std::vector<unsigned char> tiny = {1, 2, 1, 2};
    ImageRmSinglePix8(tiny.data(), 2, 2);
    EXPECT_EQ(tiny, (std::vector<unsigned char>{1, 2, 1, 2}));
    // The first pass changed img, so the pattern is restored before the refused run.
    img = before;
    {
        InjectAllocFailure fail(2);
        ImageRmSinglePix8(img.data(), w, h);
    }
    EXPECT_EQ(img, before);
}

TEST(PixkitFeatures, MeanAndDeviation)
{
    auto rgb = MakeRecord(4, 2, 8, 3, RI_KIND_RGB);
    Fill8(*rgb, [](int, int) { return 100; }, 0);
    // Every green value lies 10 from the mean of 20, so the deviation is exactly 10 when dividing
    // by the pixel count of 8; dividing by 7 would give about 10.69.
    Fill8(*rgb, [](int x, int) { return x < 2 ? 10 : 30; }, 1);
    Fill8(*rgb, [](int, int y) { return y * 50; }, 2);
    tagRGBFEATURE f;
    ASSERT_EQ(ImageGetRGBFeature24(rgb->pixels, 4, 2, 0, 0, 4, 2, &f), 1);
    EXPECT_FLOAT_EQ(f.meanRed, 100);
    EXPECT_FLOAT_EQ(f.sdRed, 0);
    EXPECT_FLOAT_EQ(f.meanGreen, 20);
    EXPECT_FLOAT_EQ(f.sdGreen, 10);
    EXPECT_FLOAT_EQ(f.meanBlue, 25);
    EXPECT_FLOAT_EQ(f.sdBlue, 25);
    // A width or height below 1 counts as 1.
    ASSERT_EQ(ImageGetRGBFeature24(rgb->pixels, 4, 2, 3, 1, 0, -5, &f), 1);
    // The area shrinks to the single pixel (3,1), whose green value is 30.
    EXPECT_FLOAT_EQ(f.meanGreen, 30);
}
