// Thresholds, selection tables, in-place binarisation, range tests and the
// colour-feature list with its file and archive block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "support/TestImages.h"
#include "support/TestRect.h"
#include "support/TestSupport.h"
#include "platform/Archive.h"
#include "raster/ColourFeatures.h"
#include "raster/Threshold.h"

namespace {

std::vector<int> SetEntries(const BYTE *table)
{
    std::vector<int> v;
    for (int i = 0; i < 256; i++)
        if (table[i])
            v.push_back(i);
    return v;
}

std::vector<int> Span(int lo, int hi)
{
    std::vector<int> v;
    for (int i = lo; i <= hi; i++)
        v.push_back(i);
    return v;
}

std::vector<uint8_t> FirstPlane(const CRasterImage &img)
{
    const size_t n = img.bitsPerSample == 1 ? static_cast<size_t>(img.GetRowBytes()) * img.height
                                            : static_cast<size_t>(img.width) * img.height;
    return std::vector<uint8_t>(img.pixels, img.pixels + n);
}

std::unique_ptr<CRasterImage> MakeRgb(int w, int h, int r, int g, int b)
{
    auto img = MakeImage(w, h, 8, 3, RI_KIND_RGB);
    Fill8(*img, [&](int, int) { return r; }, 0);
    Fill8(*img, [&](int, int) { return g; }, 1);
    Fill8(*img, [&](int, int) { return b; }, 2);
    return img;
}

} // namespace

// ---- Tables ----

TEST(RangeTable, LimitsAndOrder)
{
    BYTE t[256];
    BuildRangeTable(PackRange(0, 65535), t);
    EXPECT_EQ(SetEntries(t), Span(0, 255));
    // Low above high is limited to high.
    BuildRangeTable(PackRange(200, 100), t);
    EXPECT_EQ(SetEntries(t), std::vector<int>{100});
    BuildRangeTable(PackRange(10, 20), t);
    EXPECT_EQ(SetEntries(t), Span(10, 20));
    // High beyond 255 with low beyond it too: only 255.
    BuildRangeTable(PackRange(300, 400), t);
    EXPECT_EQ(SetEntries(t), std::vector<int>{255});
}

TEST(ThresholdRanges, LookupTablesInsideOrOutside)
{
    ThresholdRanges r;
    r.Set(10, 20, 0, 255, 100, 100);
    BYTE red[256], green[256], blue[256];
    r.BuildLookupTables(red, green, blue);
    EXPECT_EQ(SetEntries(red), Span(10, 20));
    EXPECT_EQ(SetEntries(green), Span(0, 255));
    EXPECT_EQ(SetEntries(blue), std::vector<int>{100});

    r.invert = 1;
    std::memset(green, 7, sizeof green);
    r.BuildLookupTables(red, nullptr, blue); // a null table is skipped
    std::vector<int> outside = Span(0, 9);
    for (int v : Span(21, 255))
        outside.push_back(v);
    EXPECT_EQ(SetEntries(red), outside);
    EXPECT_EQ(blue[100], 0);
    EXPECT_EQ(blue[99], 1);
    EXPECT_EQ(green[0], 7);
    // Set leaves the invert flag.
    r.Set(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(r.invert, 1);
}

TEST(ClippedRange, RunningCountsFromBothEnds)
{
    int h[8] = {0, 1, 3, 0, 5, 0, 2, 1};
    int lo, hi;
    FindClippedRange(h, 8, 1, 1, &lo, &hi);
    EXPECT_EQ(lo, 2); // 1 at bin 1 does not exceed 1
    EXPECT_EQ(hi, 6); // 1 at bin 7, then 3 at bin 6
    FindClippedRange(h, 8, 0, 0, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 7);
    // Nothing above low exceeds b: high falls back to low.
    FindClippedRange(h, 8, 0, 100, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 1);
    // No bin exceeds a: both stay inside the histogram.
    FindClippedRange(h, 8, 1000, 0, &lo, &hi);
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(hi, 7);
}

TEST(TrainingTable, OnePercentCutOnEachSide)
{
    // A 10 x 10 training area: c = 1. Its lowest value held by one pixel
    // drops out; its highest value held by two pixels stays.
    auto img = MakeImage(20, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 10); // 10 outside the area
    Fill8(*img, [](int x, int y) { return x >= 5 && x < 15 && y >= 5 && y < 15 ? 100 : 10; });
    img->SetPixel8(5, 5, 50);
    img->SetPixel8(6, 5, 200);
    img->SetPixel8(7, 5, 200);
    img->SetPixel8(8, 5, 150);
    BYTE t[256];
    ASSERT_EQ(BuildTrainingTable(img.get(), Rect(5, 5, 15, 15), t), 1);
    EXPECT_EQ(SetEntries(t), Span(100, 200));

    // Two pixels of the lowest value keep it.
    img->SetPixel8(9, 5, 50);
    ASSERT_EQ(BuildTrainingTable(img.get(), Rect(5, 5, 15, 15), t), 1);
    EXPECT_EQ(SetEntries(t), Span(50, 200));
}

TEST(TrainingTable, ClippedToImage)
{
    // A rectangle reaching past the image counts only its pixels inside.
    auto img = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 80);
    img->SetPixel8(9, 9, 90);
    BYTE t[256];
    ASSERT_EQ(BuildTrainingTable(img.get(), Rect(5, 5, 50, 50), t), 1); // 25 pixels: c = 0
    EXPECT_EQ(SetEntries(t), Span(80, 90));
    // Nothing left after clipping: refused, table untouched.
    std::memset(t, 9, sizeof t);
    EXPECT_EQ(BuildTrainingTable(img.get(), Rect(20, 20, 30, 30), t), 0);
    EXPECT_EQ(t[0], 9);
    auto rgbNo = MakeImage(10, 10, 16);
    EXPECT_EQ(BuildTrainingTable(rgbNo.get(), Rect(0, 0, 5, 5), t), 0);
}

TEST(ColorLUTFromRect, ByImageType)
{
    BYTE t[256];
    tagRGBFEATURE f{};

    auto grey = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 60);
    grey->SetPixel8(0, 0, 61);
    EXPECT_EQ(GetColorLUTFromRect(grey.get(), Rect(0, 0, 0, 0), PackRange(5, 7), t, &f), 1);
    EXPECT_EQ(SetEntries(t), Span(5, 7));
    EXPECT_EQ(GetColorLUTFromRect(grey.get(), Rect(0, 0, 5, 5), PackRange(5, 7), t, &f), 1);
    EXPECT_EQ(SetEntries(t), Span(60, 61));
    // A training rectangle outside the image falls back to the range.
    EXPECT_EQ(GetColorLUTFromRect(grey.get(), Rect(40, 40, 50, 50), PackRange(5, 7), t, &f), 1);
    EXPECT_EQ(SetEntries(t), Span(5, 7));

    auto pal = MakeImage(10, 10, 8, 1, RI_KIND_PALETTE, 3);
    pal->SetPixel8(2, 2, 9);
    pal->SetPixel8(8, 8, 4); // outside the rectangle
    EXPECT_EQ(GetColorLUTFromRect(pal.get(), Rect(1, 1, 4, 4), 0, t, &f), 1);
    EXPECT_EQ(SetEntries(t), (std::vector<int>{3, 9}));
    EXPECT_EQ(GetColorLUTFromRect(pal.get(), Rect(-5, -5, 50, 50), 0, t, &f), 1);
    EXPECT_EQ(SetEntries(t), (std::vector<int>{3, 4, 9}));
    EXPECT_EQ(GetColorLUTFromRect(pal.get(), Rect(20, 20, 30, 30), 0, t, &f), 0);

    auto rgb = MakeRgb(6, 6, 10, 20, 30);
    rgb->SetPlanePixel8(0, 0, 0, 30);
    EXPECT_EQ(GetColorLUTFromRect(rgb.get(), Rect(0, 0, 2, 1), 0, t, &f), 1);
    EXPECT_FLOAT_EQ(f.meanRed, 20.0f);
    EXPECT_FLOAT_EQ(f.sdRed, 10.0f);
    EXPECT_FLOAT_EQ(f.meanGreen, 20.0f);
    EXPECT_FLOAT_EQ(f.sdBlue, 0.0f);

    auto bilevel = MakeImage(16, 2, 1);
    std::memset(t, 9, sizeof t);
    EXPECT_EQ(GetColorLUTFromRect(bilevel.get(), Rect(0, 0, 0, 0), 0, t, &f), 1);
    EXPECT_EQ(t[0], 9); // nothing built
    auto deep = MakeImage(4, 4, 16);
    EXPECT_EQ(GetColorLUTFromRect(deep.get(), Rect(0, 0, 2, 2), 0, t, &f), 0);
    CRasterImage empty;
    EXPECT_EQ(GetColorLUTFromRect(&empty, Rect(0, 0, 2, 2), 0, t, &f), 0);
}

// ---- In-place binarisation ----

TEST(Binarise, TableOverInclusiveAreaClipped)
{
    auto img = MakeImage(6, 4);
    Fill8(*img, [](int x, int y) { return x + 10 * y; });
    BYTE t[256] = {};
    for (int v = 0; v < 256; v++)
        t[v] = v % 2;
    ASSERT_EQ(img->ToBinary(Rect(4, 2, 99, 99), nullptr, t), 1); // reaches past the image
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(img->GetPixel8(x, y), x >= 4 && y >= 2 ? (x + 10 * y) % 2 : x + 10 * y) << x << "," << y;
    EXPECT_EQ(img->ToBinary(Rect(0, 0, 3, 3), nullptr, nullptr), 0);
    EXPECT_EQ(img->ApplyTable8(Rect(7, 0, 9, 3), t), 0); // wholly outside
}

TEST(Binarise, RGBFeatureBoundsAcceptTwoDeviations)
{
    // Mean 100, deviation 10: red values 79 to 120 are accepted.
    auto img = MakeRgb(6, 1, 0, 100, 100);
    const int reds[6] = {78, 79, 100, 120, 121, 255};
    for (int x = 0; x < 6; x++)
        img->SetPlanePixel8(x, 0, 0, reds[x]);
    const tagRGBFEATURE f{100, 10, 100, 10, 100, 10};
    ASSERT_EQ(img->ToBinary(Rect(0, 0, 5, 0), &f, nullptr), 1);
    const int want[6] = {0, 1, 1, 1, 0, 0};
    for (int x = 0; x < 6; x++)
        EXPECT_EQ(img->GetPlanePixel8(x, 0, 0), want[x]) << x;
    EXPECT_EQ(img->GetPlanePixel8(0, 0, 1), 100); // other planes unchanged
    EXPECT_EQ(img->ToBinary(Rect(0, 0, 5, 0), nullptr, nullptr), 0);
}

TEST(Binarise, RGBFeatureListAnyMatch)
{
    auto img = MakeRgb(4, 2, 10, 10, 10);
    img->SetPlanePixel8(1, 0, 0, 200); // matches the second feature only
    img->SetPlanePixel8(2, 0, 1, 200); // matches neither
    const tagRGBFEATURE fs[2] = {{10, 0, 10, 0, 10, 0}, {200, 1, 10, 1, 10, 1}};
    ASSERT_EQ(img->RGBFeaturesToBinary(Rect(0, 0, 3, 0), fs, 2), 1);
    EXPECT_EQ(img->GetPlanePixel8(0, 0, 0), 1);
    EXPECT_EQ(img->GetPlanePixel8(1, 0, 0), 1);
    EXPECT_EQ(img->GetPlanePixel8(2, 0, 0), 0);
    EXPECT_EQ(img->GetPlanePixel8(0, 1, 0), 10); // outside the area

    // A feature that is not a number accepts nothing and does not trap.
    const tagRGBFEATURE odd{NAN, 1, INFINITY, 1, -INFINITY, 1e30f};
    auto img2 = MakeRgb(2, 1, 10, 10, 10);
    ASSERT_EQ(img2->RGBFeaturesToBinary(Rect(0, 0, 1, 0), &odd, 1), 1);
    EXPECT_EQ(img2->GetPlanePixel8(0, 0, 0), 0);

    // An empty list clears the whole first plane.
    auto img3 = MakeRgb(4, 2, 10, 10, 10);
    ASSERT_EQ(img3->RGBFeaturesToBinary(Rect(0, 0, 0, 0), nullptr, 0), 1);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(img3->GetPlanePixel8(x, y, 0), 0);
    EXPECT_EQ(img3->GetPlanePixel8(3, 1, 1), 10);
}

TEST(Binarise, RGBFeatureListMemoryFailureChangesNothing)
{
    auto img = MakeRgb(4, 2, 10, 10, 10);
    const auto before = FirstPlane(*img);
    const tagRGBFEATURE f{10, 0, 10, 0, 10, 0};
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(img->RGBFeaturesToBinary(Rect(0, 0, 3, 1), &f, 1), 0);
    }
    EXPECT_EQ(FirstPlane(*img), before);
}

TEST(Binarise, RGBByTables)
{
    auto img = MakeRgb(3, 1, 50, 50, 50);
    img->SetPlanePixel8(1, 0, 2, 51);
    ThresholdRanges r;
    r.Set(0, 60, 40, 50, 50, 50);
    BYTE tr[256], tg[256], tb[256];
    r.BuildLookupTables(tr, tg, tb);
    ASSERT_EQ(img->RGBToBinaryByLUT(Rect(0, 0, 2, 0), tr, tg, tb), 1);
    EXPECT_EQ(img->GetPlanePixel8(0, 0, 0), 1);
    EXPECT_EQ(img->GetPlanePixel8(1, 0, 0), 0);
    EXPECT_EQ(img->GetPlanePixel8(2, 0, 0), 1);
    auto grey = MakeImage(3, 1);
    EXPECT_EQ(grey->RGBToBinaryByLUT(Rect(0, 0, 2, 0), tr, tg, tb), 0);
}

TEST(Binarise, InvertBilevelWholeBytes)
{
    // Columns 3 to 8 of a kind-1 image complement bytes 0 and 1 of each
    // row, column 8 included; byte 2 and rows outside stay.
    auto img = MakeImage(24, 4, 1, 1, RI_KIND_BLACK_IS_ZERO, 0x5A);
    ASSERT_EQ(img->ToBinary(Rect(3, 1, 8, 2), nullptr, nullptr), 1);
    for (int y = 0; y < 4; y++)
        for (int b = 0; b < 3; b++)
            EXPECT_EQ(img->pixels[y * 3 + b], (y == 1 || y == 2) && b < 2 ? 0xA5 : 0x5A) << y << "," << b;

    // Wide rows, eight bytes at a time, and rows enough for several pieces:
    // each byte the area's columns touch is complemented, and no other.
    auto wide = MakeImage(203, 150, 1, 1, RI_KIND_BLACK_IS_ZERO, 0);
    const int64_t rowBytes = wide->GetRowBytes();
    for (int64_t i = 0; i < rowBytes * wide->height; i++)
        wide->pixels[i] = static_cast<unsigned char>(i * 37 + 11);
    const auto original = FirstPlane(*wide);
    ASSERT_EQ(wide->ToBinary(Rect(13, 2, 190, 140), nullptr, nullptr), 1);
    for (int y = 0; y < wide->height; y++)
        for (int b = 0; b < rowBytes; b++) {
            const size_t i = static_cast<size_t>(y * rowBytes + b);
            const bool inside = y >= 2 && y <= 140 && b >= 13 / 8 && b <= 190 / 8;
            ASSERT_EQ(wide->pixels[i], inside ? static_cast<unsigned char>(~original[i]) : original[i]) << y << "," << b;
        }

    auto kind0 = MakeImage(24, 4, 1, 1, RI_KIND_WHITE_IS_ZERO, 0x5A);
    const auto before = FirstPlane(*kind0);
    EXPECT_EQ(kind0->InvertBilevelRect(Rect(0, 0, 23, 3)), 1);
    EXPECT_EQ(FirstPlane(*kind0), before);
}

TEST(Binarise, RegionBoundariesFromOriginalValues)
{
    // One class over the area: the interior becomes 0, the outer ring stays.
    auto img = MakeImage(6, 5, 8, 1, RI_KIND_CLASSIFIED, 7);
    ASSERT_EQ(img->MarkRegionBoundaries(Rect(0, 0, 5, 4)), 1);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(img->GetPixel8(x, y), (x == 0 || y == 0 || x == 5 || y == 4) ? 7 : 0) << x << "," << y;

    // Two classes side by side: both columns at the border are marked, in
    // every interior row, the last one included.
    auto two = MakeImage(6, 5, 8, 1, RI_KIND_PALETTE);
    Fill8(*two, [](int x, int) { return x < 3 ? 1 : 2; });
    ASSERT_EQ(two->MarkRegionBoundaries(Rect(0, 0, 5, 4)), 1);
    for (int y = 1; y < 4; y++)
        for (int x = 1; x < 5; x++)
            EXPECT_EQ(two->GetPixel8(x, y), x == 2 || x == 3 ? 1 : 0) << x << "," << y;

    // A pixel differing only from the row below it is marked.
    auto below = MakeImage(5, 5, 8, 1, RI_KIND_PALETTE, 4);
    below->SetPixel8(2, 4, 9);
    ASSERT_EQ(below->MarkRegionBoundaries(Rect(0, 0, 4, 4)), 1);
    EXPECT_EQ(below->GetPixel8(2, 3), 1);
    EXPECT_EQ(below->GetPixel8(1, 3), 0);
    EXPECT_EQ(below->GetPixel8(2, 4), 9);

    auto failing = MakeImage(6, 5, 8, 1, RI_KIND_CLASSIFIED, 7);
    const auto before = FirstPlane(*failing);
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(failing->MarkRegionBoundaries(Rect(0, 0, 5, 4)), 0);
    }
    EXPECT_EQ(FirstPlane(*failing), before);
}

// ---- Range tests ----

TEST(RangeTest, Luminance)
{
    EXPECT_EQ(RGBLuminance(0xFFFFFF), 255);
    EXPECT_EQ(RGBLuminance(100 * 65536 + 150 * 256 + 200), 140); // 140.75 truncated
    EXPECT_EQ(RGBLuminance(0), 0);
}

TEST(RangeTest, PixelInRangeByImageType)
{
    auto bil1 = MakeImage(8, 1, 1, 1, RI_KIND_BLACK_IS_ZERO, 0x80); // pixel 0 set
    auto bil0 = MakeImage(8, 1, 1, 1, RI_KIND_WHITE_IS_ZERO, 0x80);
    auto grey = MakeImage(4, 1, 8, 1, RI_KIND_BLACK_IS_ZERO, 100);
    auto pal = MakeImage(4, 1, 8, 1, RI_KIND_PALETTE, 12);
    auto rgb = MakeRgb(4, 1, 100, 150, 200); // luminance 140
    auto deep = MakeImage(4, 1, 16);
    struct Case {
        const CRasterImage *img;
        int x, y;
        int32_t range;
        int want;
    } cases[] = {
        {bil1.get(), 0, 0, 0, 0}, // a set bit is white in kind 1
        {bil1.get(), 1, 0, 0, 1},
        {bil0.get(), 0, 0, 0, 1},
        {bil0.get(), 1, 0, 0, 0},
        {grey.get(), 0, 0, PackRange(100, 100), 1},
        {grey.get(), 0, 0, PackRange(0, 99), 0},
        {grey.get(), 4, 0, PackRange(0, 255), 0}, // outside the image
        {grey.get(), -1, 0, PackRange(0, 255), 0},
        {pal.get(), 0, 0, 12, 1},
        {pal.get(), 0, 0, PackRange(1, 12), 0}, // the whole packed value must match
        {rgb.get(), 0, 0, PackRange(140, 140), 1},
        {rgb.get(), 0, 0, PackRange(141, 255), 0},
        {deep.get(), 0, 0, PackRange(0, 65535), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.img->IsPixelInRange(c.x, c.y, c.range), c.want) << &c - cases;

    grey->SetPixel8(2, 0, 5);
    const POINT pts[4] = {{0, 0}, {2, 0}, {9, 9}, {3, 0}};
    std::unique_ptr<BYTE[]> flags(grey->SamplePointsInRange(pts, 4, PackRange(50, 150)));
    ASSERT_TRUE(flags);
    EXPECT_EQ(std::vector<int>(flags.get(), flags.get() + 4), (std::vector<int>{1, 0, 0, 1}));
}

// ---- The document's threshold state ----

TEST(ThresholdSettings, RangesAndGreyThreshold)
{
    CThresholdSettings s;
    ThresholdRanges in;
    in.Set(-20, 300, 1, 2, 3, 4);
    in.invert = 1;
    s.SetThresholdRanges(in);
    EXPECT_EQ(s.greyLow, 0);
    EXPECT_EQ(s.greyHigh, 255);
    ThresholdRanges out;
    s.GetThresholdRanges(out);
    EXPECT_EQ(out.redLow, 0);
    EXPECT_EQ(out.redHigh, 255);
    EXPECT_EQ(out.greenHigh, 2);
    EXPECT_EQ(out.invert, 1);

    // Without a grey threshold the stored red range comes back as it is.
    s.greyLow = s.greyHigh = 0;
    s.GetThresholdRanges(out);
    EXPECT_EQ(out.redLow, -20);
    EXPECT_EQ(out.redHigh, 300);
    EXPECT_EQ(s.GetPackedGreyRange(), 0);

    EXPECT_EQ(s.AddSelectedClass(4), 1);
    EXPECT_EQ(s.AddSelectedClass(9), 1);
    EXPECT_EQ(s.selectedClasses, (std::vector<int>{4, 9}));
    EXPECT_EQ(s.ClearSelectedClasses(), 1);
    EXPECT_TRUE(s.selectedClasses.empty());
}

TEST(ThresholdSettings, GreyThresholdsComputedOnTheDarkSide)
{
    // Two populations, 20 and 220: the optimal split is 20.
    auto img = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO);
    Fill8(*img, [](int x, int) { return x < 3 ? 20 : 220; });
    CThresholdSettings s;
    int low = -1, high = -1;
    ASSERT_EQ(s.GetGreyThresholds(*img, low, high), 1);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 20);
    EXPECT_EQ(s.greyHigh, 20);

    // Where 0 shows white the ink is the upper class, above the split:
    // [20, 255] would take the whole page.
    img->kind = RI_KIND_WHITE_IS_ZERO;
    CThresholdSettings s0;
    ASSERT_EQ(s0.GetGreyThresholds(*img, low, high), 1);
    EXPECT_EQ(low, 21);
    EXPECT_EQ(high, 255);

    // A stored pair is returned as it is.
    s0.greyLow = 7;
    s0.greyHigh = 0;
    ASSERT_EQ(s0.GetGreyThresholds(*img, low, high), 1);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 0);

    // Not grey: outputs untouched.
    auto rgb = MakeRgb(2, 2, 1, 2, 3);
    low = high = -5;
    EXPECT_EQ(s.GetGreyThresholds(*rgb, low, high), 1);
    EXPECT_EQ(low, -5);

    CThresholdSettings failing;
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(failing.GetGreyThresholds(*img, low, high), 0);
    }
    EXPECT_EQ(failing.greyHigh, 0);
}

TEST(ThresholdSettings, TraceRangeAtPixel)
{
    CThresholdSettings s;
    // RGB whose neighbours all match: low = high = its luminance.
    auto rgb = MakeRgb(5, 5, 100, 150, 200);
    EXPECT_EQ(s.GetTraceRangeAt(*rgb, 2, 2), PackRange(140, 140));
    // A neighbour 30 darker: d = 30, low limited to 0 only when below.
    rgb->SetPlanePixel8(2, 1, 0, 0); // luminance 110 above
    rgb->SetPlanePixel8(2, 1, 1, 99);
    rgb->SetPlanePixel8(2, 1, 2, 200);
    const int above = RGBLuminance(0 * 65536 + 99 * 256 + 200);
    const int d = 140 - above;
    EXPECT_EQ(s.GetTraceRangeAt(*rgb, 2, 2), PackRange(std::max(140 - 2 * d, 0), 140 + 2 * d));
    // Corner pixel: neighbours limited to the image.
    auto uniform = MakeRgb(3, 3, 100, 150, 200);
    EXPECT_EQ(s.GetTraceRangeAt(*uniform, 0, 0), PackRange(140, 140));

    auto grey = MakeImage(4, 4, 8, 1, RI_KIND_BLACK_IS_ZERO, 77);
    EXPECT_EQ(s.GetTraceRangeAt(*grey, 1, 1), 77);
    EXPECT_EQ(s.GetTraceRangeAt(*grey, 100, -3), 77); // clicked outside: limited
    s.greyLow = 3;
    s.greyHigh = 90;
    EXPECT_EQ(s.GetTraceRangeAt(*grey, 1, 1), PackRange(3, 90));

    auto pal = MakeImage(4, 4, 8, 1, RI_KIND_CLASSIFIED, 6);
    EXPECT_EQ(s.GetTraceRangeAt(*pal, 1, 1), 6);
    auto bil = MakeImage(8, 4, 1);
    EXPECT_EQ(s.GetTraceRangeAt(*bil, 1, 1), 0);

    int value = -1;
    CThresholdSettings::GetPixelValue(*rgb, 2, 2, value);
    EXPECT_EQ(value, 100 * 65536 + 150 * 256 + 200);
    CRasterImage empty;
    value = -1;
    CThresholdSettings::GetPixelValue(empty, 0, 0, value);
    EXPECT_EQ(value, -1);
}

TEST(ThresholdSettings, GreyToBilevelByStoredRange)
{
    // Width 10: rows of 2 bytes; pixels in the range become clear bits.
    auto img = MakeImage(10, 2, 8, 1, RI_KIND_BLACK_IS_ZERO, 200);
    img->SetPixel8(0, 0, 10);
    img->SetPixel8(9, 0, 50);
    img->SetPixel8(8, 1, 51);
    CThresholdSettings s;
    s.greyLow = 0;
    s.greyHigh = 50;
    ASSERT_EQ(s.GreyToBilevel(*img, Rect(0, 0, 0, 0)), 1);
    EXPECT_EQ(img->bitsPerSample, 1);
    EXPECT_EQ(img->kind, RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(GlobalSize(img->hPixels), 4u);
    // Row 0: pixel 0 and 9 black (clear); bits after pixel 9 are 0.
    EXPECT_EQ(img->pixels[0], 0x7F);
    EXPECT_EQ(img->pixels[1], 0x80);
    EXPECT_EQ(img->pixels[2], 0xFF);
    EXPECT_EQ(img->pixels[3], 0xC0);
    EXPECT_EQ(img->IsPixelInRange(0, 0, 0), 1); // black in kind 1
}

TEST(ThresholdSettings, GreyToBilevelComputesOrTrains)
{
    // Kind 0 (0 shows white): the dark side is the high values.
    auto img = MakeImage(8, 1, 8, 1, RI_KIND_WHITE_IS_ZERO);
    Fill8(*img, [](int x, int) { return x < 4 ? 30 : 230; });
    CThresholdSettings s;
    ASSERT_EQ(s.GreyToBilevel(*img, Rect(0, 0, 0, 0)), 1);
    EXPECT_EQ(s.greyLow, 31);
    EXPECT_EQ(s.greyHigh, 255);
    EXPECT_EQ(img->kind, RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(img->pixels[0], 0xF0); // the 230s are the ink (black, clear bits)

    // A training rectangle over the dark pixels alone.
    auto img2 = MakeImage(8, 1, 8, 1, RI_KIND_BLACK_IS_ZERO);
    Fill8(*img2, [](int x, int) { return x < 4 ? 30 : 230; });
    CThresholdSettings s2;
    ASSERT_EQ(s2.GreyToBilevel(*img2, Rect(0, 0, 4, 1)), 1);
    EXPECT_EQ(img2->pixels[0], 0x0F);
    EXPECT_EQ(s2.greyHigh, 0); // the stored threshold was not needed

    auto rgb = MakeRgb(2, 2, 1, 2, 3);
    EXPECT_EQ(s.GreyToBilevel(*rgb, Rect(0, 0, 0, 0)), 0);

    auto img3 = MakeImage(8, 2, 8, 1, RI_KIND_BLACK_IS_ZERO, 40);
    const auto before = FirstPlane(*img3);
    s.greyLow = 0;
    s.greyHigh = 50;
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(s.GreyToBilevel(*img3, Rect(0, 0, 0, 0)), 0);
    }
    EXPECT_EQ(img3->bitsPerSample, 8);
    EXPECT_EQ(FirstPlane(*img3), before);
}

// ---- Colour-feature file and archive block ----

TEST(ColourFeatureFile, RoundTripSixDecimalsCrLf)
{
    TempDir dir;
    const std::string path = dir.File("features.clf");
    const CColorFeatureArray out = {{12.3456789f, 1.5f, 200.25f, 0.125f, 3.0f, 64.0000004f},
                                    {0.0f, 0.0f, 255.0f, 100.5f, 1e-7f, 2.0f}};
    ASSERT_EQ(WriteColorFeatureFile(out, path), 1);
    EXPECT_EQ(ReadFileBytes(path), "#ZEL COLOR FEATURE FILE\r\n"
                               "12.345679 200.250000 3.000000 1.500000 0.125000 64.000000\r\n"
                               "0.000000 255.000000 0.000000 0.000000 100.500000 2.000000\r\n");
    CColorFeatureArray in = {{1, 1, 1, 1, 1, 1}};
    ASSERT_EQ(ReadColorFeatureFile(in, path), 1);
    ASSERT_EQ(in.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        const float *a = &out[i].meanRed, *b = &in[i].meanRed;
        for (int k = 0; k < 6; k++)
            EXPECT_NEAR(a[k], b[k], 5e-7 * std::max(1.0f, std::fabs(a[k]))) << i << "," << k;
    }
}

TEST(ColourFeatureFile, HeaderAndLinesChecked)
{
    TempDir dir;
    const std::string path = dir.File("f.clf");
    CColorFeatureArray list = {{1, 1, 1, 1, 1, 1}};

    WriteFileBytes(path, "1 2 3 4 5 6\n7 8 9 10 11 12\n");
    EXPECT_EQ(ReadColorFeatureFile(list, path), 0);
    EXPECT_TRUE(list.empty());

    // Any first line containing the tag; LF ends; blank, short and other lines skipped.
    WriteFileBytes(path, "xx #ZEL COLOR v2\n\n1 2 3 4 5 6\n1 2 3 4 5\nnan 1 1 1 1 1\nhello\n 10 20 30 1 2 3 extra\n");
    ASSERT_EQ(ReadColorFeatureFile(list, path), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FLOAT_EQ(list[0].meanGreen, 2.0f);
    EXPECT_FLOAT_EQ(list[0].sdRed, 4.0f);
    EXPECT_FLOAT_EQ(list[1].meanBlue, 30.0f);
    EXPECT_FLOAT_EQ(list[1].sdBlue, 3.0f);

    WriteFileBytes(path, "#ZEL COLOR FEATURE FILE\r\n1 2 3 4 5\r\n");
    EXPECT_EQ(ReadColorFeatureFile(list, path), 1);
    EXPECT_TRUE(list.empty());

    WriteFileBytes(path, "");
    EXPECT_EQ(ReadColorFeatureFile(list, path), 0);
    EXPECT_EQ(ReadColorFeatureFile(list, dir.File("missing.clf")), 0);
    EXPECT_EQ(WriteColorFeatureFile(list, dir.File("no/such/folder/x.clf")), 0);
}

TEST(ColourFeatureArchive, ExactBytesAndRoundTrip)
{
    CColorFeatureArray list = {{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}};
    CArchive store;
    SerializeColorFeatures(list, store);
    const std::vector<uint8_t> want = {
        0xE8, 0x03, 0x00, 0x00,                         // 1000
        0x01, 0x00,                                     // one element
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, // 1.0, 2.0
        0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40, // 3.0, 4.0
        0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40, // 5.0, 6.0
    };
    EXPECT_EQ(store.GetBuffer(), want);

    CArchive load(want.data(), want.size());
    CColorFeatureArray back;
    SerializeColorFeatures(back, load);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(std::memcmp(&back[0], &list[0], sizeof(tagRGBFEATURE)), 0);
    EXPECT_EQ(load.BytesLeft(), 0u);

    // Another marker: the list is left alone and only the marker is read.
    const std::vector<uint8_t> other = {0xE7, 0x03, 0x00, 0x00, 0x05, 0x00};
    CArchive loadOther(other.data(), other.size());
    SerializeColorFeatures(back, loadOther);
    EXPECT_EQ(back.size(), 1u);
    EXPECT_EQ(loadOther.BytesLeft(), 2u);

    // A count beyond the bytes left is refused before anything is allocated.
    const std::vector<uint8_t> bad = {0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    CArchive loadBad(bad.data(), bad.size());
    EXPECT_THROW(SerializeColorFeatures(back, loadBad), CArchiveException);
    EXPECT_EQ(back.size(), 1u);
}

TEST(ColourFeatureArchive, LargeCountEscape)
{
    CColorFeatureArray list(70000, tagRGBFEATURE{1, 2, 3, 4, 5, 6});
    CArchive store;
    SerializeColorFeatures(list, store);
    const auto &buf = store.GetBuffer();
    ASSERT_EQ(buf.size(), 4u + 2u + 4u + 70000u * 24u);
    EXPECT_EQ(buf[4], 0xFF);
    EXPECT_EQ(buf[5], 0xFF);
    EXPECT_EQ(buf[6] | buf[7] << 8 | buf[8] << 16 | buf[9] << 24, 70000);
    CArchive load(buf.data(), buf.size());
    CColorFeatureArray back;
    SerializeColorFeatures(back, load);
    EXPECT_EQ(back.size(), 70000u);
}
