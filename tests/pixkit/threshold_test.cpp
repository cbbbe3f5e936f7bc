/*
 * Checks the thresholding side of the library against values worked out by hand and against a slow
 * reference. Histograms go to GetOptimalThresh, whose split is compared with an independent
 * search, and small images go through the routines that turn grey, palette or RGB pixels into 0/1
 * bytes or change an image in place. One test chains histogram, threshold and binary image, where
 * the threshold has to be raised by one between the steps. Output buffers are often filled with a
 * value the routine would not write, so an untouched byte shows. Refusals are tested by their
 * return code, and in several cases by the buffer staying as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pixkit.h"
#include "support/PixkitImages.h"

namespace {

// Otsu's method written the textbook way: the split that maximises the
// between-class variance w0 w1 (m0 - m1)^2, dark class at or below t, the
// first of equal maxima; long double sums.
int ReferenceOtsu(const std::vector<int> &h)
{
    // Total count and index-weighted sum over all bins; the upper class is later found by
    // subtracting the running lower class from these.
    long double n = 0, s = 0;
    for (size_t i = 0; i < h.size(); i++) {
        n += h[i];
        s += (long double)i * h[i];
    }
    if (n == 0)
        return -1;
    int first = -1, last = -1;
    for (size_t i = 0; i < h.size(); i++)
        if (h[i]) {
            if (first < 0)
                first = (int)i;
            last = (int)i;
        }
    long double w0 = 0, s0 = 0, best = -1;
    // A histogram with one occupied bin never scores a split, because the loop breaks at once, so
    // that bin itself is the answer: a lone count in bin 77 returns 77.
    int t = last;
    for (int i = first; i <= last; i++) {
        w0 += h[i];
        s0 += (long double)i * h[i];
        const long double w1 = n - w0;
        // At the last occupied bin the upper class is empty and m1 would divide by zero. w0 cannot
        // be zero, since the loop starts at an occupied bin.
        if (w1 == 0)
            break;
        const long double m0 = s0 / w0, m1 = (s - s0) / w1;
        const long double between = w0 * w1 * (m0 - m1) * (m0 - m1);
        // The strict comparison keeps the lowest of equal splits. With bins 10 and 200 occupied,
        // the splits 10 to 199 all score the same and 10 stays.
        if (between > best) {
            best = between;
            t = i;
        }
    }
    return t;
}

} // namespace

TEST(PixkitThreshold, OptimalThresholdEqualsOtsu)
{
    // The fixed seed repeats the same histograms on each run, so the trial number printed on a
    // failure can be followed up.
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 200; trial++) {
        std::vector<int> h(256, 0);
        // Kinds 0 and 1 give two populations, kind 2 gives three and kind 3 the sparse histogram,
        // 50 trials of each.
        const int kind = trial % 4;
        if (kind == 3) {
            // Sparse: a handful of occupied bins.
            std::uniform_int_distribution<int> bin(0, 255), count(1, 5000);
            // Adding rather than assigning matters because the same bin may be drawn twice; the
            // histogram then has fewer than six occupied bins.
            for (int k = 0; k < 6; k++)
                h[bin(rng)] += count(rng);
        } else {
            // Two or three grey populations, as ink and paper give.
            std::uniform_real_distribution<double> mean(10, 245), spread(2, 40);
            std::uniform_int_distribution<int> size(500, 200000);
            for (int k = 0; k < 2 + (kind == 2); k++) {
                std::normal_distribution<double> g(mean(rng), spread(rng));
                // Each draw counts for 50 pixels, so a population of 200000 needs 4000 draws and
                // one of 500 needs 10.
                const int samples = size(rng) / 50;
                for (int i = 0; i < samples; i++) {
                    const int v = (int)g(rng);
                    // Wide spreads near either end draw values outside the table; they are
                    // dropped, not clamped, so bins 0 and 255 gain no false peak.
                    if (v >= 0 && v < 256)
                        h[v] += 50;
                }
            }
        }
        EXPECT_EQ(GetOptimalThresh(h.data(), 256), ReferenceOtsu(h)) << "trial " << trial;
    }
}

TEST(PixkitThreshold, OptimalThresholdEdgeCases)
{
    std::vector<int> h(256, 0);
    EXPECT_EQ(GetOptimalThresh(h.data(), 256), -1);
    h[77] = 9;
    EXPECT_EQ(GetOptimalThresh(h.data(), 256), 77);
    h.assign(256, 0);
    h[10] = 100;
    h[200] = 300;
    // An empty stretch between two peaks gives equal scores, and the threshold is the lower peak
    // itself, not the middle of the gap.
    EXPECT_EQ(GetOptimalThresh(h.data(), 256), 10);
    // Bins 0, 10 and 20 of one count each: splitting after 0 and after 10
    // score alike; the lower split wins.
    h.assign(256, 0);
    h[0] = h[10] = h[20] = 1;
    // After 0 the score is 1 * 2 * (0 - 15)^2 = 450, and after 10 it is 2 * 1 * (5 - 20)^2 = 450.
    EXPECT_EQ(GetOptimalThresh(h.data(), 256), 0);
    // No bins and a null table give the same -1 as a histogram without counts.
    EXPECT_EQ(GetOptimalThresh(h.data(), 0), -1);
    EXPECT_EQ(GetOptimalThresh(nullptr, 256), -1);
    // 65536 bins of a 16-bit histogram.
    std::vector<int> deep(65536, 0);
    deep[1000] = 5;
    deep[1001] = 5;
    deep[50000] = 7;
    // Splitting between the two close bins scores about 4.9e10, splitting after both about 1.7e11,
    // so 1001 is the first bin of the best stretch.
    EXPECT_EQ(GetOptimalThresh(deep.data(), 65536), 1001);
}

TEST(PixkitThreshold, HistogramOfAnArea)
{
    auto img = MakeRecord(6, 4);
    Fill8(*img, [](int x, int y) { return x + 10 * y; });
    std::vector<int> h(256, 0);
    CImageArea a;
    // The area reads as x, y, width, height, plane. This one covers the values 11, 12, 21 and 22,
    // so 10, just left of it, must not be counted.
    a = {1, 1, 2, 2, 0};
    EXPECT_EQ(GenHistogram(img.get(), &a, h.data()), 1);
    EXPECT_EQ(h[11], 1);
    EXPECT_EQ(h[22], 1);
    EXPECT_EQ(h[10], 0);
    int total = 0;
    for (int c : h)
        total += c;
    EXPECT_EQ(total, 4);

    // One column too wide: refused, the counts cleared.
    h.assign(256, 99);
    // Column 1 plus width 6 ends at 7 in an image 6 wide. The 99s set before show that the refusal
    // still clears the table.
    a = {1, 0, 6, 1, 0};
    EXPECT_EQ(GenHistogram(img.get(), &a, h.data()), 0xFFFF);
    EXPECT_EQ(h, std::vector<int>(256, 0));

    // The area's plane of an RGB image.
    auto rgb = MakeRecord(3, 2, 8, 3, RI_KIND_RGB);
    // The last argument of Fill8 is the plane, matching the 2 in the area below; all 3 * 2 samples
    // there are 7.
    Fill8(*rgb, [](int, int) { return 7; }, 2);
    a = {0, 0, 3, 2, 2};
    EXPECT_EQ(GenHistogram(rgb.get(), &a, h.data()), 1);
    EXPECT_EQ(h[7], 6);

    // 16-bit samples take 65536 counts.
    auto deep = MakeRecord(3, 1, 16);
    auto *w = reinterpret_cast<uint16_t *>(deep->pixels);
    w[0] = 40000;
    w[1] = 40000;
    w[2] = 3;
    // The counts start at 5, so the zero expected in bin 4 proves that the table is cleared before
    // counting.
    std::vector<int> h16(65536, 5);
    a = {0, 0, 3, 1, 0};
    EXPECT_EQ(GenHistogram(deep.get(), &a, h16.data()), 1);
    EXPECT_EQ(h16[40000], 2);
    EXPECT_EQ(h16[3], 1);
    EXPECT_EQ(h16[4], 0);

    // Bit rows and deep samples are refused.
    auto bits = MakeRecord(16, 2, 1);
    a = {0, 0, 16, 2, 0};
    EXPECT_EQ(GenHistogram(bits.get(), &a, h.data()), 0xFFFF);
    auto wide = MakeRecord(2, 2, 32);
    a = {0, 0, 2, 2, 0};
    EXPECT_EQ(GenHistogram(wide.get(), &a, h.data()), 0xFFFF);
}

TEST(PixkitThreshold, HistogramThenThresholdOfAScan)
{
    // The vectorizer's road: histogram of the whole page, optimal threshold,
    // binary image of the dark side.
    auto img = MakeRecord(40, 30);
    // Blocks of 5 x 5 pixels are either dark, 30 to 32, or light, 217 to 220, with nothing
    // between.
    Fill8(*img, [](int x, int y) { return (x / 5 + y / 5) % 3 == 0 ? 30 + (x % 3) : 220 - (y % 4); });
    std::vector<int> h(256);
    CImageArea a;
    a = {0, 0, 40, 30, 0};
    ASSERT_EQ(GenHistogram(img.get(), &a, h.data()), 1);
    const int t = GetOptimalThresh(h.data(), 256);
    // Any threshold from 32 to 216 parts the two groups, so the test does not depend on which of
    // them is chosen.
    EXPECT_GE(t, 32);
    EXPECT_LT(t, 217);
    std::vector<unsigned char> table(256), out(40 * 30);
    // The optimal threshold belongs to the dark class, while this routine marks values below its
    // argument; without the + 1, a threshold of 32 would lose the dark pixels of value 32. The
    // result is the pixel count, 40 * 30.
    EXPECT_EQ(ThresholdImage8ToBinary(img->pixels, 40, 30, t + 1, out.data(), table.data()), 1200);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++)
            ASSERT_EQ(out[y * 40 + x], img->GetPixel8(x, y) < 100 ? 1 : 0);
}

TEST(PixkitThreshold, BinaryTables)
{
    unsigned char t[256];
    EXPECT_EQ(PrepareImage8ToBinaryLUT(300, t, 1), 1);
    EXPECT_EQ(t[154], 1);
    EXPECT_EQ(t[155], 0);
    EXPECT_EQ(t[255], 0);
    // No value lies below 0, so the whole table is 0.
    PrepareImage8ToBinaryLUT(0, t, 1);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(t[i], 0);
    // A last argument of 0 turns the table round: entries from the threshold up are 1 instead of
    // those below it.
    PrepareImage8ToBinaryLUT(0x10000 + 10, t, 0); // low 16 bits: 10
    EXPECT_EQ(t[9], 0);
    EXPECT_EQ(t[10], 1);

    std::vector<unsigned char> px = {0, 1, 127, 128, 255, 200};
    std::vector<unsigned char> out(6, 9);
    struct {
        int threshold;
        std::vector<unsigned char> expected;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {128, {1, 1, 1, 0, 0, 0}},
        {256, {1, 1, 1, 1, 1, 1}},
        {5000, {1, 1, 1, 1, 1, 1}}, // beyond the table: limited to 256
    };
    for (const auto &c : cases) {
        // The return value is the number of pixels, 3 * 2, and t serves as the caller's buffer for
        // the table.
        EXPECT_EQ(ThresholdImage8ToBinary(px.data(), 3, 2, c.threshold, out.data(), t), 6);
        EXPECT_EQ(out, c.expected) << c.threshold;
    }

    // Caller-made tables through the look-up routines.
    PrepareImage8ToBinaryLUT(128, t, 1);
    EXPECT_EQ(ConvertImage8ToBinaryByLUT(px.data(), 3, 2, out.data(), t), 6);
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 1, 1, 0, 0, 0}));
    out.assign(6, 9);
    // The same six bytes are taken as one row of 6, and this routine answers 1 for success instead
    // of the pixel count.
    EXPECT_EQ(ImageBufColor8ToBinary(px.data(), 6, 1, out.data(), t), 1);
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 1, 1, 0, 0, 0}));

    // The area form: area (1, 0, 2, 2) of the 3 x 2 buffer.
    std::vector<unsigned char> area(4, 9);
    // The area picks 1 and 127 from the first row and 255 and 200 from the second. The result is
    // packed two to a row, without the source's row width.
    Grey8ToBinary(px.data(), 3, 2, 1, 0, 2, 2, area.data(), t);
    EXPECT_EQ(area, (std::vector<unsigned char>{1, 1, 0, 0}));
    area.assign(4, 9);
    Grey8ToBinary(px.data(), 3, 2, 2, 0, 2, 2, area.data(), t); // one column too wide
    EXPECT_EQ(area, std::vector<unsigned char>(4, 9));
}

TEST(PixkitThreshold, ColourTableFromASampleArea)
{
    auto img = MakeRecord(4, 3, 8, 1, RI_KIND_PALETTE);
    Fill8(*img, [](int x, int y) { return x * 10 + y; });
    unsigned char t[256];
    memset(t, 7, sizeof t);
    // The sample covers (1, 1) and (2, 1), which hold 11 and 21. The 7s set before prove that the
    // zeros are written too.
    EXPECT_EQ(PrepareImageColor8LUT(img.get(), 1, 1, 2, 1, t), 1);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(t[i], (i == 11 || i == 21) ? 1 : 0) << i;
    // A width of 0 counts as 1.
    EXPECT_EQ(PrepareImageColor8LUT(img.get(), 3, 2, 0, 0, t), 1);
    // Pixel (3, 2) holds 32. Entry 11 going back to 0 shows that each call builds the table afresh
    // and does not add to it.
    EXPECT_EQ(t[32], 1);
    EXPECT_EQ(t[11], 0);
    memset(t, 7, sizeof t);
    // Column 3 plus width 2 passes the 4 columns, and the refusal comes before the table is
    // touched.
    EXPECT_EQ(PrepareImageColor8LUT(img.get(), 3, 2, 2, 1, t), 0);
    EXPECT_EQ(t[0], 7);
}

TEST(PixkitThreshold, RgbBands)
{
    auto rgb = MakeRecord(5, 1, 8, 3, RI_KIND_RGB);
    const int reds[5] = {98, 99, 100, 101, 102};
    for (int x = 0; x < 5; x++) {
        rgb->SetPlanePixel8(x, 0, 0, reds[x]);
        rgb->SetPlanePixel8(x, 0, 1, 100);
        rgb->SetPlanePixel8(x, 0, 2, 100);
    }
    tagRGBFEATURE f = {100.6f, 0.0f, 100.6f, 0.0f, 100.6f, 0.0f};
    std::vector<unsigned char> out(5, 9);
    // Reds 99 to 101 pass while 98 and 102 do not: the mean 100.6 acts as 100, and a deviation of
    // 0 still leaves one step either way.
    EXPECT_EQ(ImageBufRGBToBinary(rgb.get(), 0, 0, 5, 1, &f, out.data()), 1);
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 1, 1, 1, 0}));
    // A blue far from the feature rejects every pixel.
    f.meanBlue = 200;
    EXPECT_EQ(ImageBufRGBToBinary(rgb.get(), 0, 0, 5, 1, &f, out.data()), 1);
    EXPECT_EQ(out, std::vector<unsigned char>(5, 0));
    // An area beyond the image, and a grey image, are refused.
    EXPECT_EQ(ImageBufRGBToBinary(rgb.get(), 1, 0, 5, 1, &f, out.data()), 0);
    auto grey = MakeRecord(5, 1);
    EXPECT_EQ(ImageBufRGBToBinary(grey.get(), 0, 0, 5, 1, &f, out.data()), 0);

    // Measured from a sample: the pixels of the sample's colour are found all over.
    auto page = MakeRecord(6, 4, 8, 3, RI_KIND_RGB, 255);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            if ((x + y) % 3 == 0) {
                page->SetPlanePixel8(x, y, 0, 200);
                page->SetPlanePixel8(x, y, 1, 30);
                page->SetPlanePixel8(x, y, 2, 40);
            }
    std::vector<unsigned char> all(24, 9);
    // The sample is the single pixel (0, 0), which lies on the coloured diagonals, but the result
    // covers the full 6 x 4 page.
    EXPECT_EQ(ExtractImageRGBToBinary(page.get(), 0, 0, 1, 1, all.data()), 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            ASSERT_EQ(all[y * 6 + x], (x + y) % 3 == 0 ? 1 : 0);
    EXPECT_EQ(ExtractImageRGBToBinary(page.get(), 6, 0, 1, 1, all.data()), 0);
}

TEST(PixkitThreshold, IndexedColoursThroughThePalette)
{
    auto img = MakeRecord(4, 2, 8, 1, RI_KIND_PALETTE);
    // The loop below writes through the record's colour arrays, so the palette has to be added
    // first.
    AddPalette(*img);
    // Entries 1 and 2 are near reds, 3 is blue, 0 white.
    const int pal[4][3] = {{255, 255, 255}, {200, 10, 10}, {204, 14, 10}, {0, 0, 250}};
    for (int i = 0; i < 4; i++) {
        img->red[i] = (unsigned char)pal[i][0];
        img->green[i] = (unsigned char)pal[i][1];
        img->blue[i] = (unsigned char)pal[i][2];
    }
    const unsigned char px[8] = {1, 2, 0, 3, 2, 1, 3, 0};
    memcpy(img->pixels, px, 8);
    std::vector<unsigned char> out(8, 9);
    unsigned char t[256];
    // Sample: the two reds (one pixel of each). Mean (202, 12, 10), deviation (2, 2, 0).
    EXPECT_EQ(ExtractImageColor8ToBinary(img.get(), 0, 0, 2, 1, out.data(), t), 1);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[2], 1);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[3], 0);
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 1, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(ExtractImageColor8ToBinary(img.get(), 3, 1, 2, 1, out.data(), t), 0);
    auto noPalette = MakeRecord(4, 2, 8, 1, RI_KIND_PALETTE);
    EXPECT_EQ(ExtractImageColor8ToBinary(noPalette.get(), 0, 0, 1, 1, out.data(), t), 0);
}

TEST(PixkitThreshold, ThresholdAndNegateInPlace)
{
    auto img = MakeRecord(4, 2);
    Fill8(*img, [](int x, int y) { return x * 60 + y; }); // 0 60 120 180 / 1 61 121 181
    unsigned char t8[256];
    CImageArea a;
    a = {1, 0, 3, 2, 0};
    // Samples in the area become 255 from the threshold up and 0 below it; the first column is
    // outside and keeps its values.
    EXPECT_EQ(ThresholdImage(img.get(), 121, &a, t8), 1);
    EXPECT_EQ(img->GetPixel8(0, 0), 0);  // outside the area
    EXPECT_EQ(img->GetPixel8(0, 1), 1);  // outside the area
    EXPECT_EQ(img->GetPixel8(2, 0), 0);  // 120 < 121
    EXPECT_EQ(img->GetPixel8(2, 1), 255); // 121
    EXPECT_EQ(img->GetPixel8(3, 0), 255);

    // A refused area changes nothing and says so.
    Fill8(*img, [](int x, int) { return x; });
    // Column 2 plus width 3 ends at 5 in an image 4 wide.
    a = {2, 0, 3, 1, 0};
    EXPECT_EQ(ThresholdImage(img.get(), 1, &a, t8), 0);
    EXPECT_EQ(NegateImage(img.get(), 0, &a, t8), 0);
    EXPECT_EQ(img->GetPixel8(3, 0), 3);

    // Negation from the first value on.
    Fill8(*img, [](int x, int y) { return y == 0 ? x * 85 : 127 + x; }); // 0 85 170 255 / 127 128 129 130
    a = {0, 0, 4, 2, 0};
    // Values from 128 up become 255 minus themselves and lower ones stay. So 170 turns into 85 and
    // 128 into 127, while 127 is left alone.
    EXPECT_EQ(NegateImage(img.get(), 128, &a, t8), 1);
    EXPECT_EQ(img->GetPixel8(1, 0), 85);
    EXPECT_EQ(img->GetPixel8(3, 0), 0);
    EXPECT_EQ(img->GetPixel8(0, 1), 127);
    EXPECT_EQ(img->GetPixel8(1, 1), 127);
    EXPECT_EQ(img->GetPixel8(2, 0), 85);

    // 16-bit samples through a table of 65536 words.
    auto deep = MakeRecord(3, 1, 16);
    auto *w = reinterpret_cast<uint16_t *>(deep->pixels);
    w[0] = 999;
    w[1] = 1000;
    w[2] = 65535;
    // The table has one word for each 16-bit value; the 256-byte t8 would be far too small here.
    std::vector<uint16_t> t16(65536);
    a = {0, 0, 3, 1, 0};
    EXPECT_EQ(ThresholdImage(deep.get(), 1000, &a, t16.data()), 1);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0xFFFF);
    w[0] = 10;
    w[1] = 60000;
    EXPECT_EQ(NegateImage(deep.get(), 0, &a, t16.data()), 1);
    // For 16-bit samples the inversion is taken from 65535: 65535 - 10 = 65525 and 65535 - 60000 =
    // 5535.
    EXPECT_EQ(w[0], 65525);
    EXPECT_EQ(w[1], 5535);

    // 1-bit: negation inverts the whole image; thresholding is refused.
    auto bits = MakeRecord(10, 2, 1);
    bits->pixels[0] = 0xF0;
    // The 1-bit path needs neither an area nor a table, so both may be null.
    EXPECT_EQ(NegateImage(bits.get(), 0, nullptr, nullptr), 1);
    EXPECT_EQ(bits->pixels[0], 0x0F);
    EXPECT_EQ(bits->pixels[3], 0xFF);
    a = {0, 0, 10, 2, 0};
    EXPECT_EQ(ThresholdImage(bits.get(), 1, &a, t8), 0);
    EXPECT_EQ(bits->pixels[0], 0x0F);

    auto wide = MakeRecord(2, 1, 32);
    a = {0, 0, 2, 1, 0};
    // An unsupported depth answers 0xFFFF, unlike the 0 for a bad area or a 1-bit image, so
    // callers cannot test for non-zero alone.
    EXPECT_EQ(ThresholdImage(wide.get(), 1, &a, t8), 0xFFFF);
    EXPECT_EQ(NegateImage(wide.get(), 1, &a, t8), 0xFFFF);
}
