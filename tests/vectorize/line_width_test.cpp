// Line width measurement across strokes of a binary image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "CentreLineStages.h"
#include "support/BilevelSheets.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vectorize/LineWidth.h"

namespace {

// A horizontal stroke of `thickness` rows centred on row `centre` over the
// given columns, on a 0/1 image.
void DrawBar(CRasterImage &img, int x0, int x1, int centre, int thickness)
{
    const int top = centre - thickness / 2;
    for (int y = top; y < top + thickness; y++)
        for (int x = x0; x <= x1; x++)
            if (x >= 0 && y >= 0 && x < img.width && y < img.height) {
                if (img.bitsPerSample == 1)
                    img.SetPixel1(x, y, 1);
                else
                    img.SetPixel8(x, y, 1);
            }
}

CChain *HorizontalLine(CChainList &list, float y, std::vector<float> xs)
{
    CChain *c = list.NewChain();
    for (float x : xs)
        c->AddPoint(x, y);
    return c;
}

TEST(LineWidth, FivePixelStrokeMeasuresFour)
{
    for (int bits : {1, 8}) {
        auto img = MakeImage(100, 100, bits);
        DrawBar(*img, 0, 99, 50, 5); // rows 48 to 52
        CChainList list;
        CChain *line = HorizontalLine(list, 50.5f, {10.5f, 30.5f, 50.5f, 70.5f, 90.5f});
        for (size_t i = 0; i + 1 < line->Points().size(); i++) {
            CPointf a = line->Points()[i];
            const CPointf b = line->Points()[i + 1];
            float w = 0;
            ASSERT_TRUE(MeasureSegmentWidth(*img, &a, &b, 50, &w));
            EXPECT_NEAR(w, 4.0f, 1e-3f) << bits << " bits";
            EXPECT_EQ(a.x, (line->Points()[i].x + b.x) / 2); // the midpoint comes back in p1
        }
        ASSERT_TRUE(MeasureLineWidths(*img, &list, 50));
        EXPECT_EQ(line->m_measuredWidth, 4) << bits << " bits";
    }
}

TEST(LineWidth, OnePixelStrokeAndBackgroundMeasureOne)
{
    auto img = MakeImage(60, 60);
    DrawBar(*img, 0, 59, 20, 1);
    CChainList list;
    CChain *thin = HorizontalLine(list, 20.5f, {5.5f, 25.5f, 45.5f});
    CChain *nothing = HorizontalLine(list, 40.5f, {5.5f, 25.5f, 45.5f});
    nothing->m_measuredWidth = 9;
    MeasureLineWidths(*img, &list, 50);
    EXPECT_EQ(thin->m_measuredWidth, 1);
    EXPECT_EQ(nothing->m_measuredWidth, 1);
}

TEST(LineWidth, ThickStrokeIsCappedByTheRunLength)
{
    auto img = MakeImage(300, 300);
    DrawBar(*img, 0, 299, 150, 120);
    CPointf a(100.5f, 150.5f);
    const CPointf b(200.5f, 150.5f);
    float w = 0;
    ASSERT_TRUE(MeasureSegmentWidth(*img, &a, &b, 50, &w));
    EXPECT_NEAR(w, 99.0f, 1e-2f); // 49 steps back, 50 forward
    ASSERT_TRUE(MeasureSegmentWidth(*img, &a, &b, 10, &w));
    EXPECT_NEAR(w, 19.0f, 1e-2f);
}

TEST(LineWidth, RunsStopBeforeTheImageBorder)
{
    auto img = MakeImage(40, 40, 8, 1, RI_KIND_BLACK_IS_ZERO, 1); // all foreground
    CPointf a(10.5f, 2.5f);
    const CPointf b(30.5f, 2.5f);
    float w = 0;
    ASSERT_TRUE(MeasureSegmentWidth(*img, &a, &b, 50, &w));
    // Up to y = 0.5 (-0.5 is <= 0), down to y = 38.5 (39.5 >= height - 1).
    EXPECT_NEAR(w, 38.5f - 0.5f, 1e-2f);
}

TEST(LineWidth, DegenerateSegmentsAndShortLines)
{
    auto img = MakeImage(100, 100);
    DrawBar(*img, 0, 99, 50, 7);
    CChainList list;
    CChain *two = HorizontalLine(list, 50.5f, {10.5f, 90.5f});
    two->m_measuredWidth = 3;
    // Repeated vertices are skipped: three real segments remain, k = 1, the middle value.
    CChain *repeats = HorizontalLine(list, 50.5f, {10.5f, 10.5f, 30.5f, 50.5f, 50.5f, 70.5f});
    MeasureLineWidths(*img, &list, 50);
    EXPECT_EQ(two->m_measuredWidth, 3);
    EXPECT_EQ(repeats->m_measuredWidth, 6);
    int w = 0;
    CRasterImage empty;
    EXPECT_FALSE(MeasureChainWidth(empty, *repeats, 50, &w));
}

TEST(LineWidth, TrimmedMeanKeepsTheMiddleFortyPerCent)
{
    struct Case {
        std::vector<float> values;
        int width;
    } cases[] = {
        {{}, 1},
        {{5, 9}, 1},                                  // nothing left between the cuts
        {{2, 50, 7}, 7},                              // k = 1: the middle value
        {{1, 2, 4, 6, 8, 10, 12, 14, 20, 39}, 9},     // k = 3: 6, 8, 10, 12
        {{3.25f, 3.75f, 3.5f, 100, 0.5f}, 4},         // k = 1: mean 3.5 rounds up
        {{0.2f, 0.3f, 0.4f}, 1},                      // below 1
    };
    for (const Case &c : cases) {
        CQArray values;
        for (float v : c.values)
            values.Add(v);
        EXPECT_EQ(TrimmedMeanWidth(values), c.width) << c.values.size() << " values";
    }
}

TEST(LineWidth, SegmentWidthsVaryAlongTheLine)
{
    // Ten segments of 10 pixels, each over a stroke of its own thickness;
    // each measures its thickness less one.
    const int thickness[10] = {3, 21, 5, 7, 9, 11, 13, 40, 2, 15};
    auto img = MakeImage(110, 120);
    std::vector<float> xs;
    for (int i = 0; i < 10; i++) {
        DrawBar(*img, 10 * i + 2, 10 * i + 9, 60, thickness[i]);
        xs.push_back(10.0f * i + 0.5f);
    }
    xs.push_back(100.5f);
    CChainList list;
    CChain *line = HorizontalLine(list, 60.5f, xs);
    int w = 0;
    ASSERT_TRUE(MeasureChainWidth(*img, *line, 50, &w));
    EXPECT_EQ(w, 9); // the table case above
}

// The step across a segment between pixel centres comes from a table made
// once: every direction within and beyond its reach measures what the
// turned direction worked out for the segment gives, on a disc of ink.
TEST(LineWidth, StepsAcrossFromTheTableAreTheWorkedOutOnes)
{
    auto img = MakeImage(160, 160);
    for (int y = 0; y < 160; y++)
        for (int x = 0; x < 160; x++)
            img->SetPixel8(x, y, (x - 80) * (x - 80) + (y - 80) * (y - 80) <= 35 * 35);
    const CPointf from(70.5f, 76.5f);
    int checked = 0;
    for (int dy = -40; dy <= 40; dy++)
        for (int dx = -40; dx <= 40; dx++) {
            if (dx == 0 && dy == 0)
                continue;
            const CPointf to(from.x + static_cast<float>(dx), from.y + static_cast<float>(dy));
            const float a = static_cast<float>(std::atan2(static_cast<double>(to.y) - from.y,
                                                          static_cast<double>(to.x) - from.x) + 1.571);
            const float ux = static_cast<float>(std::cos(a)), uy = static_cast<float>(std::sin(a));
            const CPointf m((from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f);
            auto ink = [&](int i) {
                const CPointf q(m.x + i * ux, m.y + i * uy);
                return q.x > 0.0f && q.y > 0.0f && img->GetPixel8(static_cast<int>(q.x), static_cast<int>(q.y)) != 0;
            };
            int back = 0, ahead = 0;
            while (back + 1 < 50 && ink(-(back + 1)))
                back++;
            while (ahead < 50 && ink(ahead + 1))
                ahead++;
            const float expected = std::max(1.0f, PointDistanceF(CPointf(m.x - back * ux, m.y - back * uy),
                                                                 CPointf(m.x + ahead * ux, m.y + ahead * uy)));
            CPointf p = from;
            float w = 0;
            ASSERT_TRUE(MeasureSegmentWidth(*img, &p, &to, 50, &w));
            ASSERT_EQ(w, expected) << dx << ", " << dy;
            checked++;
        }
    EXPECT_EQ(checked, 81 * 81 - 1);
}

// The width of a line as the walk is described, every point asked
// whether it lies inside the border and read one pixel at a time: what the
// measurement, which leaves out the border test where no run can reach the
// border, must give.
int PlainWalkWidth(const CRasterImage &img, const CChain &line, int maxRun)
{
    const auto ink = [&](const CPointf &q) {
        if (!(q.x > 0.0f && q.x < img.width - 1 && q.y > 0.0f && q.y < img.height - 1))
            return false;
        const int x = static_cast<int>(q.x), y = static_cast<int>(q.y);
        return (img.bitsPerSample == 1 ? img.GetPixel1(x, y) : img.GetPixel8(x, y)) != 0;
    };
    const std::vector<CPointf> &p = line.Points();
    CQArray values;
    for (size_t i = 0; i + 1 < p.size(); i++) {
        if (p[i] == p[i + 1])
            continue;
        const float a = static_cast<float>(std::atan2(static_cast<double>(p[i + 1].y) - p[i].y,
                                                      static_cast<double>(p[i + 1].x) - p[i].x) + 1.571);
        const float ux = static_cast<float>(std::cos(a)), uy = static_cast<float>(std::sin(a));
        const CPointf m((p[i].x + p[i + 1].x) / 2.0f, (p[i].y + p[i + 1].y) / 2.0f);
        CPointf back = m, ahead = m;
        for (int k = 1; k < maxRun && ink(CPointf(m.x - k * ux, m.y - k * uy)); k++)
            back = CPointf(m.x - k * ux, m.y - k * uy);
        for (int k = 1; k <= maxRun && ink(CPointf(m.x + k * ux, m.y + k * uy)); k++)
            ahead = CPointf(m.x + k * ux, m.y + k * uy);
        values.Add(std::max(1.0f, PointDistanceF(back, ahead)));
    }
    return TrimmedMeanWidth(values);
}

// Traces the centre lines of a binary image as the vectorizer does and
// checks every line's width against the plain walk on the image as it was
// (which the measurement reads), at each depth asked for.
void ExpectPlainWalkWidths(const CRasterImage &binary, const std::string &what, std::vector<int> depths)
{
    for (int bits : depths) {
        auto img = MakeImage(binary.width, binary.height, bits, 1, RI_KIND_WHITE_IS_ZERO);
        for (int y = 0; y < binary.height; y++)
            for (int x = 0; x < binary.width; x++)
                if (binary.GetPixel1(x, y)) {
                    if (bits == 1)
                        img->SetPixel1(x, y, 1);
                    else
                        img->SetPixel8(x, y, 1);
                }
        const RECT area{0, 0, img->width - 1, img->height - 1};
        CChainList lines;
        std::unique_ptr<CPlaneCopy> copy;
        ThinArea(*img, area, copy);
        TraceCentreLines(*img, area, lines);
        ASSERT_TRUE(copy->Restore(*img));
        ASSERT_GT(lines.GetCount(), 0) << what;
        std::vector<int> plain;
        for (CChain *line : lines) {
            plain.push_back(PlainWalkWidth(*img, *line, 50));
            line->m_measuredWidth = -1;
        }
        // Each line alone, and all at once on every core.
        size_t i = 0, differ = 0;
        for (const CChain *line : lines) {
            int w = 0;
            if (line->GetCount() >= 3 && (!MeasureChainWidth(*img, *line, 50, &w) || w != plain[i]))
                differ++;
            i++;
        }
        MeasureLineWidths(*img, &lines, 50);
        i = 0;
        for (const CChain *line : lines) {
            if (line->GetCount() >= 3 && line->m_measuredWidth != plain[i])
                differ++;
            i++;
        }
        EXPECT_EQ(differ, 0u) << what << ", " << bits << " bits, " << lines.GetCount() << " lines";
    }
}

TEST(LineWidth, TracedLinesMeasureAsThePlainWalk)
{
    // Strokes 1 to 30 pixels wide at every angle, many running off the
    // sheet or along its border rows, where runs meet the border.
    auto img = MakeImage(600, 400, 1, 1, RI_KIND_WHITE_IS_ZERO);
    std::mt19937 random(86);
    std::uniform_real_distribution<double> x(-40.0, 640.0), y(-40.0, 440.0), width(1.0, 30.0);
    for (int i = 0; i < 60; i++)
        DrawStrokeOfRadius(*img, x(random), y(random), x(random), y(random), width(random) / 2.0);
    DrawStrokeOfRadius(*img, 0.0, 1.5, 600.0, 1.5, 3.0);
    DrawStrokeOfRadius(*img, 598.5, 0.0, 598.5, 400.0, 6.0);
    ExpectPlainWalkWidths(*img, "generated strokes", {1, 8});

    const auto sheetWidths = [](const char *sheet, const CRasterImage &page) {
        ExpectPlainWalkWidths(page, sheet, {1});
    };
    if (!ForEachBilevelSheet(sheetWidths))
        GTEST_SKIP() << "../shared/data is absent";
}

} // namespace

