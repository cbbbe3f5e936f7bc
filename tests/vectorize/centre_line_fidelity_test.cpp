// Centre lines as the vectorizer makes them (the area thinned with its edge
// pixels, traced, short lines dropped, ends continued to the edge and joined) on generated strokes: a ring of ink
// gives one closed line whatever its width, radius and position, and a
// stroke running off the image reaches its border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "support/TestImages.h"
#include "CentreLineStages.h"

namespace {

void InkPixel(CRasterImage &img, int x, int y)
{
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return;
    if (img.bitsPerSample == 1)
        img.SetPixel1(x, y, 1);
    else
        img.SetPixel8(x, y, 1);
}

// Every pixel whose centre lies within half the width of the circle.
void DrawRing(CRasterImage &img, double cx, double cy, double radius, double width)
{
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius) <= width / 2.0)
                InkPixel(img, x, y);
}

void DrawStrokeOfWidth(CRasterImage &img, double x0, double y0, double x1, double y1, double width)
{
    DrawStrokeOfRadius(img, x0, y0, x1, y1, width / 2.0);
}

std::unique_ptr<CChainList> CentreLinesOfImage(CRasterImage &img)
{
    return CentreLinesInArea(img, RECT{0, 0, img.width - 1, img.height - 1});
}

std::string Describe(const CChainList &lines)
{
    std::ostringstream s;
    for (const CChain *c : lines) {
        const CPointf a = c->GetPoint(0), b = c->GetPoint(c->GetCount() - 1);
        s << " [" << c->GetCount() << " points (" << a.x << "," << a.y << ")..(" << b.x << "," << b.y << ")]";
        for (const CPointf &p : c->Points()) s << " " << p.x << "," << p.y;
    }
    return s.str();
}

} // namespace

TEST(CentreLineFidelity, RingsTraceToOneClosedLine)
{
    int rings = 0;
    for (int width = 1; width <= 8; width++)
        for (double radius : {3.0, 4.0, 5.5, 8.0, 13.0, 21.0, 50.0, 97.0, 200.0}) {
            if (radius - width / 2.0 < 1.5)
                continue; // no hole: a disc, not a ring
            const double reach = radius + width / 2.0;
            const int side = static_cast<int>(2 * reach) + 12;
            // Centres on, between and off pixel centres, and rings touching each border.
            const double inside[][2] = {{side / 2.0, side / 2.0},
                                        {side / 2.0 + 0.5, side / 2.0 + 0.25},
                                        {side / 2.0 + 0.3, side / 2.0 - 0.7},
                                        {side / 2.0, reach},
                                        {reach + 0.2, side / 2.0 + 0.4},
                                        {side / 2.0 - 0.3, side - reach},
                                        {side - reach - 0.1, side / 2.0}};
            for (const auto &c : inside)
                for (int bits : {8, 1}) {
                    auto img = MakeImage(side, side, bits, 1,
                                         bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
                    DrawRing(*img, c[0], c[1], radius, width);
                    const auto lines = CentreLinesOfImage(*img);
                    rings++;
                    ASSERT_EQ(lines->GetCount(), 1)
                        << "width " << width << " radius " << radius << " at " << c[0] << "," << c[1] << " "
                        << bits << " bits:" << Describe(*lines);
                    const CChain *line = lines->GetHead();
                    const CPointf a = line->GetPoint(0), b = line->GetPoint(line->GetCount() - 1);
                    EXPECT_TRUE(a.x == b.x && a.y == b.y)
                        << "width " << width << " radius " << radius << " at " << c[0] << "," << c[1] << " "
                        << bits << " bits:" << Describe(*lines);
                }
        }
    EXPECT_GT(rings, 600);
}

TEST(CentreLineFidelity, StrokesReachEveryBorder)
{
    // Strokes across the image, square and slanted, of several widths: the
    // ends of the line lie on the border pixels (pixel centres 0.5 from the edge).
    const int w = 160, h = 120;
    for (int width : {1, 2, 3, 5, 8})
        for (bool slanted : {false, true})
            for (int bits : {8, 1}) {
                const double s = slanted ? 17 : 0;
                // Across from left to right, and from top to bottom.
                for (bool across : {true, false}) {
                    auto img = MakeImage(w, h, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
                    if (across)
                        DrawStrokeOfWidth(*img, -10, 50 - s, w + 10, 60 + s, width);
                    else
                        DrawStrokeOfWidth(*img, 70 - s, -10, 80 + s, h + 10, width);
                    const auto lines = CentreLinesOfImage(*img);
                    ASSERT_EQ(lines->GetCount(), 1) << width << (slanted ? " slanted" : "") << Describe(*lines);
                    const CChain *line = lines->GetHead();
                    CPointf a = line->GetPoint(0), b = line->GetPoint(line->GetCount() - 1);
                    if (across) {
                        if (a.x > b.x)
                            std::swap(a, b);
                        EXPECT_LE(a.x, 0.5f) << width << (slanted ? " slanted " : " ") << bits;
                        EXPECT_GE(b.x, w - 0.5f) << width << (slanted ? " slanted " : " ") << bits << Describe(*lines);
                    } else {
                        if (a.y > b.y)
                            std::swap(a, b);
                        EXPECT_LE(a.y, 0.5f) << width << (slanted ? " slanted " : " ") << bits << Describe(*lines);
                        EXPECT_GE(b.y, h - 0.5f) << width << (slanted ? " slanted " : " ") << bits;
                    }
                }
            }
}

TEST(CentreLineFidelity, LinesStoppingShortOfTheBorderStayShort)
{
    // A stroke ending 4 pixels before the top border is not drawn on to it,
    // and a bar lying along the top border keeps its centre line in its middle.
    for (int bits : {8, 1}) {
        auto img = MakeImage(120, 100, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
        DrawStrokeOfWidth(*img, 80, 6.5, 80, 90, 5);
        DrawStrokeOfWidth(*img, 10, 2.5, 60, 2.5, 5);
        const auto lines = CentreLinesOfImage(*img);
        ASSERT_EQ(lines->GetCount(), 2) << Describe(*lines);
        for (const CChain *line : *lines)
            for (const CPointf &p : line->Points()) {
                if (p.x > 70)
                    EXPECT_GE(p.y, 5.5f) << Describe(*lines);
                else
                    EXPECT_EQ(p.y, 2.5f) << Describe(*lines);
            }
    }
}

TEST(CentreLineFidelity, PlaneCopyRestoresEveryByte)
{
    // The binarised plane kept aside for the width measurement comes back
    // byte for byte: 0/1 planes (kept as bits) of sizes that are no
    // multiple of eight, planes with other values, and 1-bit planes, the
    // last of each copied in several pieces.
    struct Case {
        int width, height, bits, top; // top: the largest value drawn
    };
    for (const Case &c : {Case{13, 7, 8, 1}, Case{1031, 509, 8, 1}, Case{64, 64, 8, 1}, Case{37, 11, 8, 255},
                          Case{2101, 1103, 8, 255}, Case{101, 33, 1, 1}, Case{5003, 4001, 1, 1}}) {
        auto img = MakeImage(c.width, c.height, c.bits, 1, RI_KIND_BLACK_IS_ZERO);
        ASSERT_TRUE(img);
        const size_t bytes = static_cast<size_t>(img->GetBlockBytes());
        uint32_t seed = static_cast<uint32_t>(c.width * 31 + c.height);
        for (size_t i = 0; i < bytes; i++) {
            seed = seed * 1664525u + 1013904223u;
            img->pixels[i] = static_cast<unsigned char>(c.bits == 1 ? seed >> 24 : (seed >> 24) % (c.top + 1));
        }
        const std::vector<unsigned char> before(img->pixels, img->pixels + bytes);
        // In memory, and in the temporary file that larger planes go to.
        for (int64_t limit : {CPlaneCopy::kPlaneInMemoryBytes, int64_t(0)}) {
            CPlaneCopy copy(*img, limit);
            ASSERT_TRUE(copy.Saved());
            EXPECT_EQ(copy.InMemory(), limit > 0);
            std::fill(img->pixels, img->pixels + bytes, 7);
            ASSERT_TRUE(copy.Restore(*img));
            EXPECT_TRUE(std::equal(before.begin(), before.end(), img->pixels))
                << c.width << "x" << c.height << ", " << c.bits << " bits, values up to " << c.top << ", limit "
                << limit;
        }
    }
}
