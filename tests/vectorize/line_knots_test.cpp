// Knots of the centre lines untied on the binary image: a short closed line
// or a second line between two places goes where it holds no paper and
// stays where it does; lines meeting where no other line ends become one;
// pinholes read as ink, for the knots as for the thinning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "raster/Pinholes.h"
#include "support/TestImages.h"
#include "vectorize/LineKnots.h"
#include "vectorize/VectorizeStages.h"

namespace {

const RECT kKnotArea{0, 0, 39, 39};

// A sheet of ink, but for the paper pixels given.
std::unique_ptr<CRasterImage> InkSheet(int bits, const std::vector<POINT> &paper = {})
{
    auto img = MakeImage(40, 40, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            bool ink = true;
            for (const POINT &p : paper)
                ink = ink && !(p.x == x && p.y == y);
            if (bits == 1)
                img->SetPixel1(x, y, ink);
            else
                img->SetPixel8(x, y, ink);
        }
    return img;
}

CChain *Add(CChainList &list, std::vector<CPointf> points)
{
    CChain *c = list.NewChain();
    c->SetPoints(std::move(points));
    c->RecalcRect();
    return c;
}

std::vector<std::vector<CPointf>> Lines(const CChainList &list)
{
    std::vector<std::vector<CPointf>> out;
    for (const CChain *c : list)
        out.push_back(c->Points());
    return out;
}

} // namespace

TEST(LineKnots, ShortLoopsAndDoublesGoUnlessTheyHoldPaper)
{
    // A junction at (10.5, 10.5) with three arms, one more line coming
    // back to it round (12, 8) and a second line beside the arm to (16.5,
    // 10.5); all ink, or a hole of two pixels inside each knot.
    for (int bits : {1, 8})
        for (bool holes : {false, true}) {
            const auto img = holes ? InkSheet(bits, {{12, 8}, {12, 9}, {14, 11}, {15, 11}}) : InkSheet(bits);
            CChainList lines;
            Add(lines, {{10.5f, 10.5f}, {2.5f, 10.5f}});
            Add(lines, {{10.5f, 10.5f}, {10.5f, 30.5f}});
            Add(lines, {{10.5f, 10.5f}, {16.5f, 10.5f}});
            Add(lines, {{16.5f, 10.5f}, {30.5f, 10.5f}});
            Add(lines, {{16.5f, 10.5f}, {16.5f, 25.5f}});
            Add(lines, {{10.5f, 10.5f}, {11.5f, 7.5f}, {13.5f, 8.5f}, {13.5f, 9.5f}, {10.5f, 10.5f}});
            Add(lines, {{10.5f, 10.5f}, {13.5f, 12.5f}, {16.5f, 11.5f}, {16.5f, 10.5f}});
            const auto before = Lines(lines);
            UntieKnots(*img, kKnotArea, lines, 50, 1);
            if (holes) {
                EXPECT_EQ(Lines(lines), before) << bits;
            } else {
                // The loop and the longer of the two lines between the places go.
                EXPECT_EQ(Lines(lines), std::vector<std::vector<CPointf>>(before.begin(), before.begin() + 5)) << bits;
            }
        }

    // A pinhole is no paper: the knot round it goes.
    const auto pinhole = InkSheet(1, {{12, 9}});
    CChainList lines;
    Add(lines, {{10.5f, 10.5f}, {2.5f, 10.5f}});
    Add(lines, {{10.5f, 10.5f}, {10.5f, 30.5f}});
    Add(lines, {{10.5f, 10.5f}, {11.5f, 7.5f}, {13.5f, 8.5f}, {13.5f, 9.5f}, {10.5f, 10.5f}});
    Add(lines, {{10.5f, 10.5f}, {30.5f, 10.5f}});
    UntieKnots(*pinhole, kKnotArea, lines, 50, 1);
    EXPECT_EQ(lines.GetCount(), 3);
    EXPECT_TRUE(PaperInRing(*InkSheet(8, {{12, 9}, {13, 9}}), kKnotArea,
                            {{10.5f, 10.5f}, {11.5f, 7.5f}, {13.5f, 8.5f}, {13.5f, 9.5f}}));
}

TEST(LineKnots, LinesMeetingWhereNoOtherEndsBecomeOne)
{
    // A chain of three pieces (the middle one reversed), a ring of two and
    // a junction of three that stays: each chain is one line at the place
    // of its first piece, in that piece's direction, its straight-on
    // vertices dropped and its width measured on the image.
    auto img = MakeImage(40, 40, 8, 1, RI_KIND_BLACK_IS_ZERO);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            img->SetPixel8(x, y, y >= 2 && y <= 4);
    CChainList lines;
    Add(lines, {{1.5f, 20.5f}, {1.5f, 30.5f}}); // not a chain: three ends at (1.5, 20.5)
    Add(lines, {{1.5f, 20.5f}, {10.5f, 20.5f}});
    Add(lines, {{1.5f, 3.5f}, {5.5f, 3.5f}});
    Add(lines, {{1.5f, 20.5f}, {1.5f, 10.5f}});
    Add(lines, {{9.5f, 3.5f}, {7.5f, 3.5f}, {5.5f, 3.5f}});
    Add(lines, {{20.5f, 30.5f}, {30.5f, 30.5f}, {30.5f, 20.5f}});
    Add(lines, {{9.5f, 3.5f}, {14.5f, 2.5f}});
    Add(lines, {{20.5f, 30.5f}, {20.5f, 20.5f}, {30.5f, 20.5f}});
    for (CChain *c : lines)
        c->m_measuredWidth = 7;
    UntieKnots(*img, kKnotArea, lines, 50, 1);
    const std::vector<std::vector<CPointf>> expected = {{{1.5f, 20.5f}, {1.5f, 30.5f}},
                                                        {{1.5f, 20.5f}, {10.5f, 20.5f}},
                                                        {{1.5f, 3.5f}, {9.5f, 3.5f}, {14.5f, 2.5f}},
                                                        {{1.5f, 20.5f}, {1.5f, 10.5f}},
                                                        {{20.5f, 30.5f}, {30.5f, 30.5f}, {30.5f, 20.5f}, {20.5f, 20.5f}, {20.5f, 30.5f}}};
    EXPECT_EQ(Lines(lines), expected);
    auto it = lines.begin();
    std::advance(it, 2);
    // Measured anew (two segments of a stroke 3 pixels high: too few to trim, 1).
    EXPECT_EQ((*it)->m_measuredWidth, 1);
    EXPECT_GE((*it)->m_bounds.right, 14);
    EXPECT_EQ(lines.GetHead()->m_measuredWidth, 7);
}

// A ring that starts where two lines meet (a bowl on its stem, a ring
// road on the road past it, joined through solid ink) keeps that place a
// junction of four ends: the two lines stay apart and the ring's end is
// theirs. A ring with no paper inside is a knot: it goes and they join.
TEST(LineKnots, ARingEndingWhereTwoLinesMeetKeepsTheJunction)
{
    for (bool hole : {true, false}) {
        const auto img = hole ? InkSheet(1, {{16, 12}, {17, 12}}) : InkSheet(1);
        CChainList lines;
        Add(lines, {{10.5f, 2.5f}, {10.5f, 10.5f}});
        Add(lines, {{10.5f, 10.5f}, {20.5f, 10.5f}, {20.5f, 14.5f}, {12.5f, 14.5f}, {10.5f, 10.5f}});
        Add(lines, {{10.5f, 10.5f}, {10.5f, 30.5f}});
        const auto before = Lines(lines);
        UntieKnots(*img, kKnotArea, lines, 50, 1);
        if (hole)
            EXPECT_EQ(Lines(lines), before);
        else
            EXPECT_EQ(Lines(lines), (std::vector<std::vector<CPointf>>{{{10.5f, 2.5f}, {10.5f, 30.5f}}}));
    }
}

TEST(Pinholes, SinglePaperPixelsInsideInkAreFilled)
{
    for (int bits : {1, 8}) {
        // Pinholes at (5, 5) and (70, 3); (8, 5) has a paper neighbour, (0, 3)
        // and (79, 4) lie on the area's edge.
        auto img = MakeImage(80, 10, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 80; x++) {
                const bool paper = (x == 5 && y == 5) || (x == 70 && y == 3) || (x == 8 && y == 5) ||
                                   (x == 9 && y == 5) || (x == 0 && y == 3) || (x == 79 && y == 4);
                if (bits == 1)
                    img->SetPixel1(x, y, !paper);
                else
                    img->SetPixel8(x, y, !paper);
            }
        EXPECT_EQ(FillPinholes(*img, RECT{0, 0, 79, 9}), 2) << bits;
        auto ink = [&](int x, int y) { return bits == 1 ? img->GetPixel1(x, y) != 0 : img->GetPixel8(x, y) == 1; };
        EXPECT_TRUE(ink(5, 5) && ink(70, 3)) << bits;
        EXPECT_FALSE(ink(8, 5) || ink(9, 5) || ink(0, 3) || ink(79, 4)) << bits;
        // Outside the area nothing is read as ink: (70, 3) on its edge stays.
        if (bits == 1)
            img->SetPixel1(70, 3, 0);
        else
            img->SetPixel8(70, 3, 0);
        EXPECT_EQ(FillPinholes(*img, RECT{70, 0, 79, 9}), 0) << bits;
    }
}

// Pinholes are found a word at a time (64 pixels of a 1-bit image, 8 of an
// 8-bit one): the same pixels as the rule pixel by pixel, on rough ink of
// any sample values, for areas starting and ending on and beside the words'
// edges and 1-bit rows whose padding bits are set.
TEST(Pinholes, WordsFindThePixelRulesHoles)
{
    std::mt19937 random(86);
    for (int bits : {1, 8})
        for (int width : {3, 8, 9, 15, 63, 64, 65, 127, 128, 129, 200}) {
            const int height = 9;
            auto img = MakeImage(width, height, bits, 1, RI_KIND_WHITE_IS_ZERO);
            for (int64_t i = 0; i < img->GetBlockBytes(); i++) // padding bits too
                img->pixels[i] = bits == 1 ? static_cast<unsigned char>(random() | random() | random())
                                           : static_cast<unsigned char>(random() % 4 ? random() % 255 + 1 : 0);
            const std::vector<unsigned char> before(img->pixels, img->pixels + img->GetBlockBytes());
            const std::vector<RECT> areas = {{0, 0, width - 1, height - 1},         {1, 1, width - 2, height - 2},
                                             {-5, -5, width + 5, height + 5},       {63, 0, width - 1, height - 1},
                                             {0, 2, std::min(64, width - 1), 6},    {64, 1, std::min(191, width - 1), 8},
                                             {6, 0, std::min(20, width - 1), 8}};
            for (const RECT &area : areas) {
                std::memcpy(img->pixels, before.data(), before.size());
                auto ink = [&](int x, int y) { return (bits == 1 ? img->GetPixel1(x, y) : img->GetPixel8(x, y)) != 0; };
                std::vector<POINT> expected;
                for (int y = std::max<int>(area.top, 0) + 1; y < std::min<int>(area.bottom, height - 1); y++)
                    for (int x = std::max<int>(area.left, 0) + 1; x < std::min<int>(area.right, width - 1); x++)
                        if (!ink(x, y) && ink(x - 1, y) && ink(x + 1, y) && ink(x, y - 1) && ink(x, y + 1))
                            expected.push_back(POINT{x, y});
                const std::string where = std::to_string(bits) + " bits, " + std::to_string(width) +
                                          " wide, area from " + std::to_string(area.left) + "," +
                                          std::to_string(area.top) + " to " + std::to_string(area.right) + "," +
                                          std::to_string(area.bottom);
                ASSERT_EQ(FillPinholes(*img, area), static_cast<int64_t>(expected.size())) << where;
                std::vector<unsigned char> filled = before;
                const int64_t rowBytes = img->GetRowBytes();
                for (const POINT &p : expected)
                    if (bits == 1)
                        filled[p.y * rowBytes + p.x / 8] |= static_cast<unsigned char>(0x80 >> (p.x % 8));
                    else
                        filled[p.y * rowBytes + p.x] = 1;
                EXPECT_EQ(std::memcmp(img->pixels, filled.data(), filled.size()), 0) << where;
            }
        }
}

TEST(LineKnots, SameOnOneThreadAsOnSeveral)
{
    // A generated map's traced lines, knots untied on 1, 3 and every thread.
    std::vector<std::vector<CPointf>> reference;
    for (int threads : {1, 3, 0}) {
        CRasterImage img;
        ASSERT_TRUE(GenerateMap(img, 3000, 3000, MapPixels::Binary8));
        const RECT area{0, 0, img.width - 1, img.height - 1};
        std::unique_ptr<CPlaneCopy> binary;
        CChainList lines;
        ThinArea(img, area, binary);
        TraceCentreLines(img, area, lines);
        DropShortLines(lines, 1);
        MeasureWidths(img, *binary, lines, 50);
        const int before = lines.GetCount();
        UntieKnots(img, area, lines, 50, threads);
        std::vector<std::vector<CPointf>> untied = Lines(lines);
        if (threads == 1) {
            EXPECT_GT(before - lines.GetCount(), 50) << "too few knots to share out";
            reference = std::move(untied);
            continue;
        }
        EXPECT_TRUE(untied == reference) << threads << " threads";
    }
}
