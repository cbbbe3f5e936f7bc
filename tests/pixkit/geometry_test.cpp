#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixkit.h"
#include "support/PixkitImages.h"
#include "support/TestSupport.h"

namespace {

uint16_t *Words(TestRecord &img)
{
    return reinterpret_cast<uint16_t *>(img.pixels);
}

std::vector<int> Row8(const TestRecord &img, int y, int plane = 0)
{
    std::vector<int> r;
    for (int x = 0; x < img.width; x++)
        r.push_back(img.GetPlanePixel8(x, y, plane));
    return r;
}

} // namespace

TEST(PixkitGeometry, RotationSizesAndFill)
{
    struct Case {
        float angle;
        int width, height;
    } cases[] = {{0, 101, 51}, {90, 51, 101}, {450, 51, 101}, {-90, 51, 101}, {180, 101, 51}, {360, 101, 51}};
    for (const Case &c : cases) {
        auto img = MakeRecord(100, 50, 8, 1, RI_KIND_BLACK_IS_ZERO, 7);
        ASSERT_EQ(RotateImage(img.get(), c.angle, 0), 1) << c.angle;
        EXPECT_EQ(img->width, c.width) << c.angle;
        EXPECT_EQ(img->height, c.height) << c.angle;
        EXPECT_EQ(GlobalSize(img->hPixels), (size_t)c.width * c.height);
    }

    // Unrotated: the picture stays, the new last column and row take white.
    auto img = MakeRecord(100, 50);
    Fill8(*img, [](int x, int y) { return (x * 7 + y * 3) % 200; });
    ASSERT_EQ(RotateImage(img.get(), 0, 0), 1);
    for (int y = 0; y < 51; y++)
        for (int x = 0; x < 101; x++)
            ASSERT_EQ(img->GetPixel8(x, y), x == 100 || y == 50 ? 255 : (x * 7 + y * 3) % 200) << x << "," << y;

    // White by kind in each layout: grey kinds, RGB, bits, and 0 for 16-bit.
    struct Fill {
        int bits, planes, kind;
        unsigned expected;
    } fills[] = {
        {8, 1, RI_KIND_BLACK_IS_ZERO, 255}, {8, 1, RI_KIND_WHITE_IS_ZERO, 0}, {8, 3, RI_KIND_RGB, 255},
        {1, 1, RI_KIND_BLACK_IS_ZERO, 1},   {1, 1, RI_KIND_WHITE_IS_ZERO, 0}, {16, 1, RI_KIND_BLACK_IS_ZERO, 0},
    };
    for (const Fill &f : fills) {
        auto im = MakeRecord(10, 4, f.bits, f.planes, f.kind, 0x55);
        ASSERT_EQ(RotateImage(im.get(), 45, 0), 1) << f.bits << "/" << f.kind;
        // The new top-left corner lies outside the rotated picture.
        for (int p = 0; p < f.planes; p++)
            EXPECT_EQ((unsigned)TSGetPixel(im.get(), 0, 0, p), f.expected) << f.bits << "/" << f.kind << " plane " << p;
    }
}

TEST(PixkitGeometry, RotationMovesPixelsAndFollowsTheAngleRules)
{
    // A 3 x 3 mark centred on (80, 10) of a 100 x 50 image turns by 90
    // degrees to around (10, 20) of the 51 x 101 result.
    auto img = MakeRecord(100, 50, 8, 1, RI_KIND_BLACK_IS_ZERO, 200);
    for (int y = 9; y <= 11; y++)
        for (int x = 79; x <= 81; x++)
            img->SetPixel8(x, y, 0);
    ASSERT_EQ(RotateImage(img.get(), 90, 0), 1);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++)
            if (img->GetPixel8(x, y) == 0) {
                sx += x;
                sy += y;
                n++;
            }
    ASSERT_GE(n, 6);
    EXPECT_NEAR(sx / n, 10, 1.0);
    EXPECT_NEAR(sy / n, 20, 1.0);

    // 450 degrees is 90 degrees exactly.
    auto a = MakeRecord(30, 20);
    Fill8(*a, [](int x, int y) { return x * 8 + y; });
    auto b = MakeRecord(30, 20);
    Fill8(*b, [](int x, int y) { return x * 8 + y; });
    ASSERT_EQ(RotateImage(a.get(), 90, 0), 1);
    ASSERT_EQ(RotateImage(b.get(), 450, 0), 1);
    ASSERT_EQ(a->width, b->width);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, (size_t)a->width * a->height), 0);

    // Refusals leave the record as it was.
    auto c = MakeRecord(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 3);
    unsigned char *before = c->pixels;
    EXPECT_EQ(RotateImage(c.get(), NAN, 0), 0);
    EXPECT_EQ(RotateImage(c.get(), INFINITY, 0), 0);
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(RotateImage(c.get(), 30, 0), 0);
    }
    EXPECT_EQ(c->pixels, before);
    EXPECT_EQ(c->width, 10);
    auto twoPlanes = MakeRecord(4, 4, 8, 2);
    EXPECT_EQ(RotateImage(twoPlanes.get(), 10, 0), 0);
    auto deep = MakeRecord(4, 4, 32);
    EXPECT_EQ(RotateImage(deep.get(), 10, 0), 0);
}

TEST(PixkitGeometry, MirrorAreasPlanesAndDepths)
{
    auto img = MakeRecord(8, 2);
    Fill8(*img, [](int x, int) { return x; });
    EXPECT_EQ(MirrorInPlace(img.get(), 2, 0, 4, 1, 0, 0), 1);
    EXPECT_EQ(Row8(*img, 0), (std::vector<int>{0, 1, 5, 4, 3, 2, 6, 7}));
    EXPECT_EQ(Row8(*img, 1), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Top to bottom over the area's columns.
    Fill8(*img, [](int x, int y) { return x + 10 * y; });
    EXPECT_EQ(MirrorInPlace(img.get(), 1, 0, 2, 2, 0, 1), 1);
    EXPECT_EQ(Row8(*img, 0), (std::vector<int>{0, 11, 12, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Row8(*img, 1), (std::vector<int>{10, 1, 2, 13, 14, 15, 16, 17}));

    // An area beyond the image is refused; other modes do nothing.
    EXPECT_EQ(MirrorInPlace(img.get(), 4, 0, 5, 1, 0, 0), 0);
    EXPECT_EQ(MirrorInPlace(img.get(), 0, 0, 8, 2, 0, 7), 1);
    EXPECT_EQ(Row8(*img, 0), (std::vector<int>{0, 11, 12, 3, 4, 5, 6, 7}));

    // Every plane of an RGB image.
    auto rgb = MakeRecord(3, 1, 8, 3, RI_KIND_RGB);
    for (int p = 0; p < 3; p++)
        Fill8(*rgb, [p](int x, int) { return x + 10 * p; }, p);
    EXPECT_EQ(MirrorInPlace(rgb.get(), 0, 0, 3, 1, 0, 0), 1);
    for (int p = 0; p < 3; p++)
        EXPECT_EQ(Row8(*rgb, 0, p), (std::vector<int>{2 + 10 * p, 1 + 10 * p, 10 * p})) << p;

    // 4-bit samples are bytes, 12-bit samples words.
    auto nibble = MakeRecord(4, 1, 4);
    Fill8(*nibble, [](int x, int) { return x + 1; });
    EXPECT_EQ(MirrorInPlace(nibble.get(), 0, 0, 4, 1, 0, 0), 1);
    EXPECT_EQ(Row8(*nibble, 0), (std::vector<int>{4, 3, 2, 1}));
    auto deep = MakeRecord(3, 2, 12);
    for (int i = 0; i < 6; i++)
        Words(*deep)[i] = (uint16_t)(1000 + i);
    EXPECT_EQ(MirrorInPlace(deep.get(), 0, 0, 3, 2, 0, 0), 1);
    EXPECT_EQ(Words(*deep)[0], 1002);
    EXPECT_EQ(Words(*deep)[5], 1003);
    EXPECT_EQ(MirrorInPlace(deep.get(), 0, 0, 3, 2, 0, 1), 1);
    EXPECT_EQ(Words(*deep)[0], 1005);

    // Bits: the whole image, a row of 10 pixels reversed.
    auto bits = MakeRecord(10, 2, 1);
    bits->SetPixel1(0, 0, 1);
    bits->SetPixel1(3, 0, 1);
    bits->SetPixel1(9, 1, 1);
    EXPECT_EQ(MirrorInPlace(bits.get(), 5, 5, 1, 1, 0, 0), 1); // area ignored
    EXPECT_EQ(bits->GetPixel1(9, 0), 1);
    EXPECT_EQ(bits->GetPixel1(6, 0), 1);
    EXPECT_EQ(bits->GetPixel1(0, 0), 0);
    EXPECT_EQ(bits->GetPixel1(0, 1), 1);
    EXPECT_EQ(bits->pixels[1] & 0x3F, 0); // padding bits stay clear
    EXPECT_EQ(MirrorInPlace(bits.get(), 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(bits->GetPixel1(0, 0), 1);
    EXPECT_EQ(bits->GetPixel1(9, 1), 1);

    auto wide = MakeRecord(2, 2, 32);
    EXPECT_EQ(MirrorInPlace(wide.get(), 0, 0, 2, 2, 0, 0), 0);
}

TEST(PixkitGeometry, CropKeepsPlanesAndBits)
{
    auto rgb = MakeRecord(5, 4, 8, 3, RI_KIND_RGB);
    for (int p = 0; p < 3; p++)
        Fill8(*rgb, [p](int x, int y) { return 100 * p + 10 * y + x; }, p);
    ASSERT_EQ(CropImage(rgb.get(), 1, 2, 3, 2), 1);
    EXPECT_EQ(rgb->width, 3);
    EXPECT_EQ(rgb->height, 2);
    EXPECT_EQ(rgb->planes, 3);
    EXPECT_EQ(GlobalSize(rgb->hPixels), 18u);
    for (int p = 0; p < 3; p++)
        for (int y = 0; y < 2; y++)
            EXPECT_EQ(Row8(*rgb, y, p), (std::vector<int>{100 * p + 10 * (y + 2) + 1, 100 * p + 10 * (y + 2) + 2,
                                                          100 * p + 10 * (y + 2) + 3}));

    // Bits from an unaligned column, rows of (width + 7) / 8 bytes, padding clear.
    auto bits = MakeRecord(20, 3, 1);
    auto on = [](int x, int y) { return (x * 3 + y) % 4 == 0; };
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 20; x++)
            bits->SetPixel1(x, y, on(x, y));
    ASSERT_EQ(CropImage(bits.get(), 3, 1, 10, 2), 1);
    EXPECT_EQ(GlobalSize(bits->hPixels), 4u);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 10; x++)
            EXPECT_EQ(bits->GetPixel1(x, y), on(x + 3, y + 1) ? 1 : 0) << x << "," << y;
        EXPECT_EQ(bits->pixels[y * 2 + 1] & 0x3F, 0);
    }

    // Refusals leave the record alone.
    auto img = MakeRecord(6, 6);
    unsigned char *before = img->pixels;
    EXPECT_EQ(CropImage(img.get(), 4, 0, 3, 2), 0);
    EXPECT_EQ(CropImage(img.get(), -1, 0, 3, 2), 0);
    EXPECT_EQ(CropImage(img.get(), 0, 0, 0, 2), 0);
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(CropImage(img.get(), 0, 0, 2, 2), 0);
    }
    EXPECT_EQ(img->pixels, before);
    EXPECT_EQ(img->width, 6);
    auto deep = MakeRecord(4, 4, 16);
    EXPECT_EQ(CropImage(deep.get(), 0, 0, 2, 2), 0);
}

TEST(PixkitGeometry, TransposeRecordsAndAreas)
{
    auto bits = MakeRecord(3, 2, 1);
    bits->SetPixel1(2, 0, 1);
    bits->SetPixel1(0, 1, 1);
    ASSERT_EQ(TransposeImage(bits.get()), 1);
    EXPECT_EQ(bits->width, 2);
    EXPECT_EQ(bits->height, 3);
    EXPECT_EQ(bits->GetPixel1(0, 2), 1);
    EXPECT_EQ(bits->GetPixel1(1, 0), 1);
    EXPECT_EQ(bits->GetPixel1(0, 0), 0);
    EXPECT_EQ(bits->GetPixel1(1, 2), 0);

    auto rgb = MakeRecord(70, 3, 8, 3, RI_KIND_RGB);
    for (int p = 0; p < 3; p++)
        Fill8(*rgb, [p](int x, int y) { return (x + 70 * y + p) % 251; }, p);
    ASSERT_EQ(TransposeImage(rgb.get()), 1);
    ASSERT_EQ(rgb->width, 3);
    ASSERT_EQ(rgb->height, 70);
    for (int p = 0; p < 3; p++)
        for (int y = 0; y < 70; y++)
            for (int x = 0; x < 3; x++)
                ASSERT_EQ(rgb->GetPlanePixel8(x, y, p), (y + 70 * x + p) % 251);
    auto deep = MakeRecord(4, 4, 16);
    EXPECT_EQ(TransposeImage(deep.get()), 0);

    // Area form: target (i, j) = source (x + j, y + i).
    auto src = MakeRecord(5, 4, 8, 2);
    for (int p = 0; p < 2; p++)
        Fill8(*src, [p](int x, int y) { return 50 * p + 10 * y + x; }, p);
    auto dst = MakeRecord(3, 4, 8, 2);
    CImageArea a;
    a = {1, 1, 4, 3, 1};
    ASSERT_EQ(ImageTranspose(src.get(), &a, dst.get(), 0), 1);
    EXPECT_EQ(dst->GetPlanePixel8(0, 0, 0), 50 + 11);
    EXPECT_EQ(dst->GetPlanePixel8(2, 3, 0), 50 + 10 * 3 + 4);
    EXPECT_EQ(dst->GetPlanePixel8(0, 0, 1), 0);
    ASSERT_EQ(ImageTranspose(src.get(), &a, dst.get(), -1), 1);
    EXPECT_EQ(dst->GetPlanePixel8(1, 2, 0), 10 * 2 + 3);
    EXPECT_EQ(dst->GetPlanePixel8(1, 2, 1), 50 + 10 * 2 + 3);

    auto small = MakeRecord(2, 4, 8, 2);
    EXPECT_EQ(ImageTranspose(src.get(), &a, small.get(), 0), 0); // too narrow for 3 rows
    auto onePlane = MakeRecord(3, 4);
    EXPECT_EQ(ImageTranspose(src.get(), &a, onePlane.get(), -1), 0);
    EXPECT_EQ(onePlane->GetPixel8(0, 0), 0); // refused before writing
    auto other = MakeRecord(3, 4, 16, 2);
    EXPECT_EQ(ImageTranspose(src.get(), &a, other.get(), 0), 0);
    a = {3, 0, 4, 3, 0};
    EXPECT_EQ(ImageTranspose(src.get(), &a, dst.get(), 0), 0);
}

TEST(PixkitGeometry, ResamplingKeepsEveryRowAndBlendsBetweenThem)
{
    // Two rows enlarged to four: both source rows appear.
    const unsigned char two[2 * 3] = {1, 2, 3, 4, 5, 6};
    std::vector<unsigned char> four(6 * 4, 0);
    ASSERT_EQ(SizeImage8(two, 3, 2, 0, 0, 3, 2, four.data(), 6, 4, 0, 0, 6, 4, 0), 1);
    EXPECT_EQ(four, (std::vector<unsigned char>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                                4, 4, 5, 5, 6, 6}));

    // Bilinear: halfway values between the rows and columns, truncated, and
    // a flat area stays flat at the top of the range.
    ASSERT_EQ(SizeImage8(two, 3, 2, 0, 0, 3, 2, four.data(), 6, 4, 0, 0, 6, 4, 1), 1);
    EXPECT_EQ(four[0], 1);
    EXPECT_EQ(four[1], 1);            // 1.5 truncated
    EXPECT_EQ(four[6 + 0], 2);        // between rows: 2.5
    EXPECT_EQ(four[6 * 3 + 5], 6);    // last row and column: nothing beyond them
    std::vector<unsigned char> flat(7 * 5, 255), big(13 * 11, 0);
    ASSERT_EQ(SizeImage8(flat.data(), 7, 5, 0, 0, 7, 5, big.data(), 13, 11, 0, 0, 13, 11, 1), 1);
    EXPECT_EQ(big, std::vector<unsigned char>(13 * 11, 255));

    // Into a target area, leaving the rest of the target alone.
    std::vector<unsigned char> t(5 * 3, 9);
    ASSERT_EQ(SizeImage8(two, 3, 2, 1, 0, 2, 2, t.data(), 5, 3, 2, 1, 2, 2, 0), 1);
    EXPECT_EQ(t, (std::vector<unsigned char>{9, 9, 9, 9, 9, 9, 9, 2, 3, 9, 9, 9, 5, 6, 9}));

    // Areas that do not fit.
    EXPECT_EQ(SizeImage8(two, 3, 2, 1, 0, 3, 2, t.data(), 5, 3, 0, 0, 2, 2, 0), 0);
    EXPECT_EQ(SizeImage8(two, 3, 2, 0, 0, 3, 2, t.data(), 5, 3, 4, 0, 2, 2, 0), 0);
    EXPECT_EQ(SizeImage8(two, 3, 2, 0, 0, 0, 2, t.data(), 5, 3, 0, 0, 2, 2, 0), 0);

    // 16-bit, source area from row 5 on; the row after the last is not read.
    std::vector<uint16_t> deep(4 * 8);
    for (int i = 0; i < 32; i++)
        deep[i] = (uint16_t)(1000 * (i / 4) + i % 4);
    std::vector<uint16_t> d(2 * 3, 0);
    ASSERT_EQ(SizeImage16(deep.data(), 4, 8, 0, 5, 4, 3, 0, d.data(), 2, 3, 0, 0, 2, 3, 0), 1);
    EXPECT_EQ(d, (std::vector<uint16_t>{5000, 5002, 6000, 6002, 7000, 7002}));
    ASSERT_EQ(SizeImage16(deep.data(), 4, 8, 0, 5, 4, 3, 0, d.data(), 2, 3, 0, 0, 2, 3, 1), 1);
    EXPECT_EQ(d[5], 7002);

    // Bits: the target is cleared whole, its x rounded down to a byte.
    const unsigned char src1[2] = {0xA0, 0x40}; // 4 x 2: 1010 / 0100
    std::vector<unsigned char> t1(2 * 4, 0xFF);
    ASSERT_EQ(SizeImage1(src1, 4, 2, 0, 0, 4, 2, t1.data(), 16, 4, 11, 0, 4, 4, 0), 1);
    EXPECT_EQ(t1, (std::vector<unsigned char>{0x00, 0xA0, 0x00, 0xA0, 0x00, 0x40, 0x00, 0x40}));
    ASSERT_EQ(SizeImage1(src1, 4, 2, 0, 0, 4, 2, t1.data(), 16, 4, 0, 0, 8, 4, 0), 1);
    EXPECT_EQ(t1, (std::vector<unsigned char>{0xCC, 0x00, 0xCC, 0x00, 0x30, 0x00, 0x30, 0x00}));
    EXPECT_EQ(SizeImage1(src1, 4, 2, 0, 0, 4, 2, t1.data(), 16, 4, 13, 0, 4, 4, 0), 0);
}

TEST(PixkitGeometry, TranslateMovesAnArea)
{
    auto img = MakeRecord(6, 4);
    Fill8(*img, [](int x, int y) { return 1 + x + 10 * y; });
    CImageArea a;
    a = {0, 0, 3, 2, 0};
    const int32_t to[3] = {2, 1, 0};
    // Moved within the image onto an overlapping place: the moved pixels
    // survive where the old and new places overlap.
    ASSERT_EQ(TranslateImage(img.get(), &a, img.get(), to, 1), 1);
    EXPECT_EQ(Row8(*img, 0), (std::vector<int>{0, 0, 0, 4, 5, 6}));
    EXPECT_EQ(Row8(*img, 1), (std::vector<int>{0, 0, 1, 2, 3, 16}));
    EXPECT_EQ(Row8(*img, 2), (std::vector<int>{21, 22, 11, 12, 13, 26}));

    // Copy without clearing, between planes, and at 16 bits.
    auto rgb = MakeRecord(2, 2, 8, 3, RI_KIND_RGB);
    Fill8(*rgb, [](int x, int y) { return 5 + x + y; }, 0);
    a = {0, 0, 2, 2, 0};
    const int32_t toBlue[3] = {0, 0, 2};
    ASSERT_EQ(TranslateImage(rgb.get(), &a, rgb.get(), toBlue, 0), 1);
    EXPECT_EQ(Row8(*rgb, 1, 2), (std::vector<int>{6, 7}));
    EXPECT_EQ(Row8(*rgb, 1, 0), (std::vector<int>{6, 7}));
    auto d1 = MakeRecord(2, 1, 16), d2 = MakeRecord(3, 1, 16);
    Words(*d1)[0] = 40000;
    Words(*d1)[1] = 50000;
    a = {0, 0, 2, 1, 0};
    const int32_t right[3] = {1, 0, 0};
    ASSERT_EQ(TranslateImage(d1.get(), &a, d2.get(), right, 1), 1);
    EXPECT_EQ(Words(*d2)[2], 50000);
    EXPECT_EQ(Words(*d1)[0], 0);

    // A target rectangle beyond the target is refused.
    const int32_t beyond[3] = {2, 0, 0};
    EXPECT_EQ(TranslateImage(d1.get(), &a, d2.get(), beyond, 0), 0);
    a = {1, 0, 2, 1, 0};
    EXPECT_EQ(TranslateImage(d1.get(), &a, d2.get(), right, 0), 0);
}

// The record's pixel block allocated by the main program, replaced by Pixkit
// and freed again by the main program: one allocator, one lock protocol.
TEST(PixkitGeometry, BlocksCrossTheLibraryBoundary)
{
    {
        TestRecord img;
        img.width = 40;
        img.height = 30;
        img.bitsPerSample = 8;
        img.planes = 1;
        ASSERT_EQ(img.Alloc(), 1);
        std::memset(img.pixels, 100, 1200);
        ASSERT_EQ(CropImage(&img, 5, 5, 20, 10), 1);
        EXPECT_EQ(GlobalLockCount(img.hPixels), 1u);
        EXPECT_EQ(GlobalData_(img.hPixels), img.pixels);
        ASSERT_EQ(RotateImage(&img, 30, 0), 1);
        EXPECT_EQ(GlobalLockCount(img.hPixels), 1u);
        ASSERT_EQ(TransposeImage(&img), 1);
        EXPECT_EQ(img.GetBlockBytes(), (int64_t)GlobalSize(img.hPixels));
    } // the destructor frees what Pixkit left

    auto *img = new TestRecord;
    img->width = 17;
    img->height = 9;
    img->bitsPerSample = 1;
    ASSERT_EQ(img->Alloc(), 1);
    ASSERT_EQ(RotateImage(img, 45, 0), 1);
    ASSERT_EQ(CropImage(img, 1, 1, 9, 3), 1);
    img->Free();
    EXPECT_EQ(img->pixels, nullptr);
    EXPECT_EQ(img->hPixels, nullptr);
    delete img;
}
