// The neighbourhood filters: values on small fixtures, pictures that show a
// filter reading its own output (impulses and checkerboards), the running
// minimum, despeckling and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/UiServices.h"
#include "raster/Filters.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

std::vector<int> RowValues(const CRasterImage &img, int y, int plane = 0)
{
    std::vector<int> v;
    for (int x = 0; x < img.width; x++)
        v.push_back(img.GetPlanePixel8(x, y, plane));
    return v;
}

// A bilevel image from text rows: '#' a set bit.
std::unique_ptr<CRasterImage> Bits(std::initializer_list<const char *> rows, int kind = RI_KIND_BLACK_IS_ZERO)
{
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(std::strlen(*rows.begin()));
    auto img = MakeImage(w, h, 1, 1, kind);
    int y = 0;
    for (const char *r : rows) {
        for (int x = 0; x < w; x++)
            img->SetPixel1(x, y, r[x] == '#');
        y++;
    }
    return img;
}

std::vector<std::string> Text(const CRasterImage &img)
{
    std::vector<std::string> out;
    for (int y = 0; y < img.height; y++) {
        std::string s;
        for (int x = 0; x < img.width; x++)
            s += img.GetPixel1(x, y) ? '#' : '.';
        out.push_back(s);
    }
    return out;
}

} // namespace

TEST(RunningMin, WindowsAndShortLines)
{
    const BYTE in[7] = {5, 4, 3, 2, 1, 0, 9};
    BYTE out[7];
    ASSERT_EQ(RunningMinFilter(in, 7, 3, out), 1);
    EXPECT_EQ(std::vector<int>(out, out + 7), (std::vector<int>{4, 3, 2, 1, 0, 0, 0}));

    // Shorter than the window: the minimum of the whole line everywhere.
    const BYTE shortLine[3] = {7, 2, 9};
    BYTE shortOut[3] = {0, 0, 0};
    ASSERT_EQ(RunningMinFilter(shortLine, 3, 5, shortOut), 1);
    EXPECT_EQ(std::vector<int>(shortOut, shortOut + 3), (std::vector<int>{2, 2, 2}));

    // The sliding minimum agrees with a plain search over each window
    // centred on its own sample, cut at the line's ends.
    BYTE longLine[40], longOut[40];
    for (int i = 0; i < 40; i++)
        longLine[i] = static_cast<BYTE>((i * 37 + 11) % 23);
    for (int w : {1, 2, 3, 4, 5, 7}) {
        ASSERT_EQ(RunningMinFilter(longLine, 40, w, longOut), 1);
        const int k = w / 2;
        for (int i = 0; i < 40; i++) {
            int m = 255;
            for (int j = std::max(0, i - k); j <= std::min(39, i - k + w - 1); j++)
                m = std::min<int>(m, longLine[j]);
            EXPECT_EQ(longOut[i], m) << "window " << w << " at " << i;
        }
    }

    BYTE untouched[7] = {1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(RunningMinFilter(in, 7, 0, untouched), 0);
    EXPECT_EQ(untouched[0], 1);
}

TEST(Filters, MinFilterRowsAndColumns)
{
    auto img = MakeImage(7, 7, 8, 1, RI_KIND_BLACK_IS_ZERO, 200);
    img->SetPixel8(3, 3, 10);
    ASSERT_EQ(MinFilterRows8(img.get(), 3), 1);
    ASSERT_EQ(MinFilterColumns8(img.get(), 3), 1);
    // The dark pixel grows by one on every side, around where it was.
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 7; x++)
            EXPECT_EQ(img->GetPixel8(x, y), (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1) ? 10 : 200)
                << x << "," << y;
}

TEST(Filters, GradientEdgeValues)
{
    auto flat = MakeImage(5, 4, 8, 1, RI_KIND_BLACK_IS_ZERO, 90);
    ASSERT_EQ(GradientEdge8(flat.get()), 1);
    EXPECT_EQ(RowValues(*flat, 1), (std::vector<int>{255, 255, 255, 255, 255}));
    EXPECT_EQ(RowValues(*flat, 0), (std::vector<int>{255, 255, 255, 255, 255}));

    // A step of 128 between columns 1 and 2: 0 just before it; a step of 100
    // between rows gives 255 - 200 above it. Kind 0 borders are 0.
    auto step = MakeImage(5, 5, 8, 1, RI_KIND_WHITE_IS_ZERO, 0);
    Fill8(*step, [](int x, int y) { return (x >= 2 ? 128 : 0) + (y >= 3 ? 100 : 0); });
    ASSERT_EQ(GradientEdge8(step.get()), 1);
    EXPECT_EQ(RowValues(*step, 1), (std::vector<int>{0, 0, 255, 255, 0}));
    EXPECT_EQ(RowValues(*step, 2), (std::vector<int>{0, 0, 55, 55, 0}));
    EXPECT_EQ(RowValues(*step, 4), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(Filters, LaplacianOfAnImpulse)
{
    auto img = MakeImage(5, 5);
    img->SetPixel8(2, 2, 255);
    ASSERT_EQ(LaplacianEdge8(img.get()), 1);
    EXPECT_EQ(img->GetPixel8(2, 2), 0); // |L| = 1020
    for (auto [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}})
        EXPECT_EQ(img->GetPixel8(x, y), 0); // |L| = 255
    EXPECT_EQ(img->GetPixel8(1, 1), 255);   // untouched by the impulse
    EXPECT_EQ(RowValues(*img, 0), (std::vector<int>{255, 255, 255, 255, 255}));
}

TEST(Filters, AverageReadsOldValues)
{
    // Every plane; a checkerboard averages to 4 x 255 / 9 or 5 x 255 / 9
    // only when no output feeds a later one.
    auto img = MakeImage(6, 5, 8, 3, RI_KIND_RGB);
    for (int p = 0; p < 3; p++)
        Fill8(*img, [](int x, int y) { return (x + y) % 2 ? 255 : 0; }, p);
    ASSERT_EQ(AverageFilter8(img.get()), 1);
    for (int p = 0; p < 3; p++) {
        EXPECT_EQ(RowValues(*img, 2, p), (std::vector<int>{255, 141, 113, 141, 113, 255})) << p;
        EXPECT_EQ(RowValues(*img, 3, p), (std::vector<int>{255, 113, 141, 113, 141, 255})) << p;
        EXPECT_EQ(RowValues(*img, 4, p), (std::vector<int>{255, 255, 255, 255, 255, 255})) << p;
    }
}

TEST(Filters, ConvolveEdgesAndImpulse)
{
    auto img = MakeImage(5, 5, 8, 1, RI_KIND_BLACK_IS_ZERO, 40);
    img->SetPixel8(2, 2, 200);
    ASSERT_EQ(SharpenImage8(img.get(), kSharpenKernel), 1);
    // Centre: 3 x 200 - 8 x 0.25 x 40 = 520 -> 255; its neighbours
    // 120 - 7 x 10 - 50 = 0; corners of the window 120 - 70 - 50 = 0.
    EXPECT_EQ(RowValues(*img, 2), (std::vector<int>{0, 0, 255, 0, 0}));
    EXPECT_EQ(RowValues(*img, 1), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(RowValues(*img, 3), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(RowValues(*img, 0), RowValues(*img, 1)); // the first row takes the new second
    EXPECT_EQ(RowValues(*img, 4), (std::vector<int>{40, 40, 40, 40, 40})); // the last row stays

    auto uniform = MakeImage(4, 4, 8, 1, RI_KIND_BLACK_IS_ZERO, 100);
    ASSERT_EQ(SharpenImage8(uniform.get(), kSharpenKernel), 1);
    EXPECT_EQ(RowValues(*uniform, 1), (std::vector<int>{100, 100, 100, 100}));

    auto deep = MakeImage(4, 4, 16, 1);
    const std::vector<BYTE> before(deep->pixels, deep->pixels + deep->GetBlockBytes());
    EXPECT_EQ(SharpenImage8(deep.get(), kSharpenKernel), 0);
    EXPECT_EQ(std::vector<BYTE>(deep->pixels, deep->pixels + deep->GetBlockBytes()), before);
}

TEST(Filters, DespeckleSpotsHolesAndLines)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (int kind : {RI_KIND_BLACK_IS_ZERO, RI_KIND_WHITE_IS_ZERO}) {
        // With kind 1 a clear bit is black: '.' is ink, '#' paper.
        const char ink = kind == RI_KIND_WHITE_IS_ZERO ? '#' : '.';
        const char paper = ink == '#' ? '.' : '#';
        auto in = [&](std::string s) {
            for (char &c : s)
                c = c == 'x' ? ink : paper;
            return s;
        };
        std::vector<std::string> rows = {
            in("          "), in("  x       "), in("          "), in("      xxxx"),
            in("      xxxx"), in("          "), in("xxxxx     "), in("xxx x     "),
            in("xxxxx     "), in("          "), in("          "),
        };
        auto img = MakeImage(10, static_cast<int>(rows.size()), 1, 1, kind);
        for (int y = 0; y < img->height; y++)
            for (int x = 0; x < 10; x++)
                img->SetPixel1(x, y, rows[y][x] == '#');
        ASSERT_EQ(img->Despeckle1(), 1);
        std::vector<std::string> expected = rows;
        expected[1] = in("          ");  // the lone spot goes
        expected[7] = in("xxxxx     ");  // the hole is filled
        EXPECT_EQ(Text(*img), expected) << "kind " << kind;
    }
    EXPECT_EQ(ui.progressUpper, 11);
    auto grey = MakeImage(4, 4);
    EXPECT_EQ(grey->Despeckle1(), 0);
}

TEST(Filters, DilateSpreadsSetBitsFromOldValuesOnly)
{
    auto img = Bits({"......", "......", "..#...", "......", "......", "......"});
    ASSERT_EQ(img->Dilate1(), 1);
    // Rows 1 .. height - 3 change; one pass, so the spot grows by one only.
    EXPECT_EQ(Text(*img), (std::vector<std::string>{"......", ".###..", ".###..", ".###..", "......", "......"}));
}

TEST(Filters, RefusalsAndMemory)
{
    auto rgb = MakeImage(4, 4, 8, 3, RI_KIND_RGB);
    EXPECT_EQ(GradientEdge8(rgb.get()), 0);
    EXPECT_EQ(LaplacianEdge8(rgb.get()), 0);
    auto bits = MakeImage(16, 4, 1, 1);
    EXPECT_EQ(AverageFilter8(bits.get()), 0);
    EXPECT_EQ(MinFilterRows8(bits.get(), 3), 0);

    auto img = MakeImage(6, 6);
    Fill8(*img, [](int x, int y) { return x * 40 + y; });
    const std::vector<BYTE> before(img->pixels, img->pixels + 36);
    InjectAllocFailure fail(1);
    EXPECT_EQ(AverageFilter8(img.get()), 0);
    EXPECT_EQ(std::vector<BYTE>(img->pixels, img->pixels + 36), before);
}
