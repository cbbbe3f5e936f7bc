#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pixkit.h"
#include "support/PixkitImages.h"
#include "support/TestSupport.h"

namespace {

// The median filter written out: every sample at least half a window from
// the area's edges takes element n / 2 of its sorted window.
template <class T>
std::vector<T> ReferenceMedian(const std::vector<T> &in, int w, int h, int ww, int wh)
{
    std::vector<T> out = in;
    const int hw = ww / 2, hh = wh / 2;
    std::vector<T> win;
    for (int y = hh; y <= h - 1 - hh; y++)
        for (int x = hw; x <= w - 1 - hw; x++) {
            win.clear();
            for (int r = 0; r < wh; r++)
                for (int c = 0; c < ww; c++)
                    win.push_back(in[(size_t)(y - hh + r) * w + (x - hw + c)]);
            std::sort(win.begin(), win.end());
            out[(size_t)y * w + x] = win[win.size() / 2];
        }
    return out;
}

template <class T> std::vector<T> Samples(const TestRecord &img)
{
    const T *p = reinterpret_cast<const T *>(img.pixels);
    return std::vector<T>(p, p + (size_t)img.width * img.height);
}

template <class T> void RandomFill(TestRecord &img, unsigned seed, int top)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> v(0, top);
    T *p = reinterpret_cast<T *>(img.pixels);
    for (size_t i = 0; i < (size_t)img.width * img.height; i++)
        p[i] = (T)v(rng);
}

} // namespace

TEST(PixkitMedian, EqualsTheStraightforwardFilter)
{
    struct Case {
        int bits, width, height, ww, wh;
    } cases[] = {
        {8, 500, 500, 3, 3},   // the main program's filter, one block
        {8, 61, 47, 5, 3},     // wider than high
        {8, 40, 30, 4, 4},     // even window: the upper middle of 16
        {16, 120, 90, 3, 3},
        {16, 50, 40, 7, 5},    // large window: selection instead of sorting
        {8, 1200, 1000, 3, 3}, // over 1 MB: strips
        {16, 800, 700, 5, 5},  // over 1 MB of words, a taller overlap
        {8, 3000, 400, 3, 4},  // strips with an even window height
    };
    for (const Case &c : cases) {
        auto img = MakeRecord(c.width, c.height, c.bits);
        CImageArea a;
        a = {0, 0, c.width, c.height, 0};
        if (c.bits == 8) {
            RandomFill<unsigned char>(*img, 11 + c.width, 255);
            const auto expected = ReferenceMedian(Samples<unsigned char>(*img), c.width, c.height, c.ww, c.wh);
            std::vector<unsigned char> window((size_t)c.ww * c.wh);
            ASSERT_EQ(MedianFilterInPlace(img.get(), &a, c.ww, c.wh, window.data()), 1);
            EXPECT_TRUE(Samples<unsigned char>(*img) == expected) << c.width << "x" << c.height;
        } else {
            RandomFill<uint16_t>(*img, 5 + c.width, 65535);
            const auto expected = ReferenceMedian(Samples<uint16_t>(*img), c.width, c.height, c.ww, c.wh);
            ASSERT_EQ(MedianFilterInPlace(img.get(), &a, c.ww, c.wh, nullptr), 1);
            EXPECT_TRUE(Samples<uint16_t>(*img) == expected) << c.width << "x" << c.height;
        }
    }
}

TEST(PixkitMedian, WorksWithinItsAreaAndPlane)
{
    // A bright pixel on a dark area disappears; outside the area, and on
    // its outermost rows and columns, nothing changes.
    auto img = MakeRecord(8, 6, 8, 1, RI_KIND_BLACK_IS_ZERO, 10);
    img->SetPixel8(3, 2, 250);
    img->SetPixel8(1, 1, 250); // on the area's edge
    img->SetPixel8(7, 5, 250); // outside the area
    CImageArea a;
    a = {1, 1, 5, 4, 0};
    unsigned char window[9];
    ASSERT_EQ(MedianFilterInPlace(img.get(), &a, 3, 3, window), 1);
    EXPECT_EQ(img->GetPixel8(3, 2), 10);
    EXPECT_EQ(img->GetPixel8(1, 1), 250);
    EXPECT_EQ(img->GetPixel8(7, 5), 250);

    // The area's plane of an RGB image.
    auto rgb = MakeRecord(5, 5, 8, 3, RI_KIND_RGB, 0);
    rgb->SetPlanePixel8(2, 2, 1, 200);
    rgb->SetPlanePixel8(2, 2, 0, 200);
    a = {0, 0, 5, 5, 1};
    ASSERT_EQ(MedianFilterInPlace(rgb.get(), &a, 3, 3, window), 1);
    EXPECT_EQ(rgb->GetPlanePixel8(2, 2, 1), 0);
    EXPECT_EQ(rgb->GetPlanePixel8(2, 2, 0), 200);

    // An area narrower than the window changes nothing and succeeds.
    img->SetPixel8(3, 2, 250);
    a = {2, 0, 2, 6, 0};
    EXPECT_EQ(MedianFilterInPlace(img.get(), &a, 3, 3, window), 1);
    EXPECT_EQ(img->GetPixel8(3, 2), 250);
}

TEST(PixkitMedian, Refusals)
{
    CImageArea a;
    unsigned char window[9];
    auto img = MakeRecord(6, 6, 8, 1, RI_KIND_BLACK_IS_ZERO, 1);
    img->SetPixel8(2, 2, 99);
    a = {1, 0, 6, 6, 0};
    EXPECT_EQ(MedianFilterInPlace(img.get(), &a, 3, 3, window), 0);
    a = {0, 0, 6, 6, 0};
    EXPECT_EQ(MedianFilterInPlace(img.get(), &a, 0, 3, window), 0);
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(MedianFilterInPlace(img.get(), &a, 3, 3, window), 0xFFFF);
    }
    EXPECT_EQ(img->GetPixel8(2, 2), 99);
    auto bits = MakeRecord(16, 6, 1);
    a = {0, 0, 16, 6, 0};
    EXPECT_EQ(MedianFilterInPlace(bits.get(), &a, 3, 3, window), 0);
    auto wide = MakeRecord(4, 4, 32);
    a = {0, 0, 4, 4, 0};
    EXPECT_EQ(MedianFilterInPlace(wide.get(), &a, 3, 3, window), 0xFFFF);
    // Rows so long that a 1 MB strip cannot hold the window's height.
    auto longRows = MakeRecord(600000, 3, 8, 1, RI_KIND_BLACK_IS_ZERO, 4);
    a = {0, 0, 600000, 3, 0};
    EXPECT_EQ(MedianFilterInPlace(longRows.get(), &a, 3, 3, window), 0xFFFF);
}

TEST(PixkitMedian, TinyImagesStayInsideTheirPixels)
{
    // Every size up to 8 pixels a side and windows up to 4: no access
    // outside the block (checked by the sanitizer build), interior as the
    // straightforward filter.
    for (int w = 1; w <= 8; w++)
        for (int h = 1; h <= 8; h++)
            for (int ww = 1; ww <= 4; ww++)
                for (int wh = 1; wh <= 4; wh++) {
                    auto img = MakeRecord(w, h);
                    RandomFill<unsigned char>(*img, (unsigned)(w * 1000 + h * 100 + ww * 10 + wh), 255);
                    const auto expected = (w >= ww && h >= wh)
                                              ? ReferenceMedian(Samples<unsigned char>(*img), w, h, ww, wh)
                                              : Samples<unsigned char>(*img);
                    CImageArea a;
                    a = {0, 0, w, h, 0};
                    ASSERT_EQ(MedianFilterInPlace(img.get(), &a, ww, wh, nullptr), 1);
                    ASSERT_TRUE(Samples<unsigned char>(*img) == expected) << w << "x" << h << " " << ww << "x" << wh;
                }
}

TEST(PixkitBackground, FlattensAShadedPage)
{
    // A page lit unevenly, as a scanner's lamp and a yellowed sheet give:
    // 215 at the top left falling to about 140 at the bottom right, with a
    // wavy stain, under dark strokes 1 to 5 rows thick and columns 6 wide.
    const int W = 400, H = 300;
    auto page = MakeRecord(W, H);
    auto paper = [&](int x, int y) {
        return 215.0 - 45.0 * x / W - 25.0 * y / H + 8.0 * std::sin(x / 60.0) * std::cos(y / 45.0);
    };
    std::vector<unsigned char> ink((size_t)W * H, 0);
    for (int y = 20; y < H - 20; y += 25)
        for (int x = 15; x < W - 15; x++)
            for (int t = 0; t < 1 + (x / 50) % 5; t++) // strokes 1 to 5 rows thick
                if ((x / 12) % 3 != 2)
                    ink[(size_t)(y + t) * W + x] = 1;
    for (int x = 30; x < W; x += 47)
        for (int y = 5; y < H - 5; y++)
            for (int t = 0; t < 6; t++)
                if (x + t < W)
                    ink[(size_t)y * W + x + t] = 1;
    Fill8(*page, [&](int x, int y) { return ink[(size_t)y * W + x] ? 30 : (int)paper(x, y); });

    ASSERT_EQ(BackCorrect(page.get(), 20, 20), 1);
    int worst = 0, darkInk = 0, inkCount = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const int v = page->GetPixel8(x, y);
            if (ink[(size_t)y * W + x]) {
                inkCount++;
                darkInk += v < 100;
            } else {
                worst = std::max(worst, 255 - v);
            }
        }
    EXPECT_LE(worst, 5) << "background pixel furthest from white";
    EXPECT_EQ(darkInk, inkCount) << "strokes stay dark";
}

TEST(PixkitBackground, SubtractsForWhiteIsZero)
{
    // Kind 0: marks are high values on a background that drifts from 20 to 80.
    const int W = 160, H = 120;
    auto page = MakeRecord(W, H, 8, 1, RI_KIND_WHITE_IS_ZERO);
    Fill8(*page, [&](int x, int y) { return (x % 40 < 3) ? 220 : 20 + 60 * x / W + (y % 7 == 0); });
    ASSERT_EQ(BackCorrect(page.get(), 20, 20), 1);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            if (x % 40 < 3)
                ASSERT_GE(page->GetPixel8(x, y), 130) << x << "," << y;
            else
                ASSERT_LE(page->GetPixel8(x, y), 5) << x << "," << y;
        }
}

TEST(PixkitBackground, UniformImagesAndWindowRules)
{
    struct Case {
        int kind, value, expected;
    } cases[] = {
        {RI_KIND_BLACK_IS_ZERO, 137, 255}, {RI_KIND_BLACK_IS_ZERO, 1, 255}, {RI_KIND_BLACK_IS_ZERO, 0, 0},
        {RI_KIND_WHITE_IS_ZERO, 137, 0},   {RI_KIND_PALETTE, 90, 255},
    };
    for (const Case &c : cases) {
        auto img = MakeRecord(37, 23, 8, 1, c.kind, (unsigned char)c.value);
        ASSERT_EQ(BackCorrect(img.get(), 20, 20), 1);
        for (int i = 0; i < 37 * 23; i++)
            ASSERT_EQ(img->pixels[i], c.expected) << c.kind << "/" << c.value;
    }

    // Windows below 8 pixels all work as windows of 2 background samples.
    auto make = [] {
        auto img = MakeRecord(50, 40);
        Fill8(*img, [](int x, int y) { return (x % 9 == 0 || y % 13 == 0) ? 20 : 150 + x % 5; });
        return img;
    };
    auto ref = make();
    ASSERT_EQ(BackCorrect(ref.get(), 4, 4), 1);
    for (int win : {0, 1, 7}) {
        auto img = make();
        ASSERT_EQ(BackCorrect(img.get(), win, win), 1);
        EXPECT_EQ(std::memcmp(img->pixels, ref->pixels, 2000), 0) << win;
    }

    // 16-bit images divide up to their own highest sample, not to the
    // record's display maximum.
    auto deep = MakeRecord(30, 20, 16);
    for (int i = 0; i < 600; i++)
        reinterpret_cast<uint16_t *>(deep->pixels)[i] = 1000;
    reinterpret_cast<uint16_t *>(deep->pixels)[0] = 1200;
    deep->maxValue = 255;
    ASSERT_EQ(BackCorrect(deep.get(), 20, 20), 1);
    EXPECT_EQ(reinterpret_cast<uint16_t *>(deep->pixels)[599], 1200);
}

TEST(PixkitBackground, RefusalsAndTinyImages)
{
    auto bits = MakeRecord(16, 16, 1, 1, RI_KIND_BLACK_IS_ZERO, 0x0F);
    EXPECT_EQ(BackCorrect(bits.get(), 20, 20), 0);
    EXPECT_EQ(bits->pixels[0], 0x0F);
    auto rgb = MakeRecord(16, 16, 8, 3, RI_KIND_RGB, 9);
    EXPECT_EQ(BackCorrect(rgb.get(), 20, 20), 0);
    EXPECT_EQ(rgb->pixels[0], 9);
    auto img = MakeRecord(16, 16, 8, 1, RI_KIND_BLACK_IS_ZERO, 9);
    for (long n = 1; n <= 4; n++) {
        InjectAllocFailure fail(n);
        EXPECT_EQ(BackCorrect(img.get(), 20, 20), 0) << n;
        EXPECT_EQ(img->pixels[5], 9);
    }

    // One-row, one-column and small images: lines shorter than the window
    // or than 2 samples, all inside their blocks.
    for (int w = 1; w <= 9; w++)
        for (int h = 1; h <= 9; h++) {
            auto im = MakeRecord(w, h, 8, 1, RI_KIND_BLACK_IS_ZERO, 120);
            im->pixels[0] = 40;
            ASSERT_EQ(BackCorrect(im.get(), 20, 20), 1) << w << "x" << h;
            auto deep = MakeRecord(w, h, 16);
            ASSERT_EQ(BackCorrect(deep.get(), 3, 50), 1) << w << "x" << h;
        }
}
