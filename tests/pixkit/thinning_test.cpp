#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "pixkit.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A 0/1 image from rows of '#' and '.'.
Bytes Parse(const std::vector<std::string> &rows)
{
    Bytes b;
    for (const std::string &r : rows)
        for (char c : r)
            b.push_back(c == '#' ? 1 : 0);
    return b;
}

std::vector<std::string> Show(const Bytes &b, int w)
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < b.size(); i += size_t(w)) {
        std::string r;
        for (int x = 0; x < w; x++)
            r += b[i + size_t(x)] == 1 ? '#' : b[i + size_t(x)] == 0 ? '.' : '?';
        rows.push_back(r);
    }
    return rows;
}

const std::set<int> kTableA = {3,   6,   7,   12,  14,  15,  24,  28,  30,  48,  56,  60,  62,  96,  112, 120, 124,
                               126, 129, 131, 135, 143, 192, 193, 195, 224, 225, 227, 240, 241, 243, 248, 249, 252};
const std::set<int> kTableB = {3,   6,   7,   12,  14,  15,  24,  28,  30,  31,  48,  56,  60,  62,  63,  96,  112,
                               120, 129, 131, 135, 143, 159, 192, 193, 195, 199, 207, 224, 225, 227, 231, 240, 248};

// The 3 x 3 image whose centre has the given neighbourhood code.
Bytes Neighbourhood(int code)
{
    static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    Bytes b(9, 0);
    b[4] = 1;
    for (int bit = 0; bit < 8; bit++)
        if (code >> bit & 1)
            b[size_t((1 + dy[bit]) * 3 + 1 + dx[bit])] = 1;
    return b;
}

} // namespace

TEST(PixkitThinning, TablesAreTheListedCodes)
{
    std::set<int> a, b;
    for (int n = 0; n < 256; n++) {
        if (PkThinningDeletable(n, 6, 0))
            a.insert(n);
        if (PkThinningDeletable(n, 6, 1))
            b.insert(n);
    }
    EXPECT_EQ(a, kTableA);
    EXPECT_EQ(b, kTableB);
    // The tiled thinning's wider limit admits a pixel with one unset neighbour.
    EXPECT_TRUE(PkThinningDeletable(0xFB, 7, 0));
    EXPECT_FALSE(PkThinningDeletable(0xFB, 6, 0));
}

// In a 3 x 3 image only the centre can go, and only in the first pass: it
// goes exactly for the codes of table A.
TEST(PixkitThinning, FirstPassUsesTableA)
{
    for (int code = 0; code < 256; code++) {
        Bytes b = Neighbourhood(code);
        const Bytes before = b;
        EXPECT_EQ(ImageThinning8(b.data(), 3, 3), 0);
        Bytes expected = before;
        expected[4] = kTableA.count(code) ? 0 : 1;
        ASSERT_EQ(b, expected) << "code " << code;
    }
}

TEST(PixkitThinning, Shapes)
{
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        {{".....", ".###.", ".###.", ".###.", "....."}, {".....", ".....", "..#..", ".....", "....."}},
        {{"..........", ".########.", ".########.", ".########.", ".........."},
         {"..........", "..........", "..#####...", "..........", ".........."}},
        // An isolated pixel, a line end and a diagonal stay.
        {{".......", ".#.....", ".......", "...##..", ".....#.", "......."},
         {".......", ".#.....", ".......", "...##..", ".....#.", "......."}},
        {{"......", ".#....", "..#...", "...#..", "....#.", "......"},
         {"......", ".#....", "..#...", "...#..", "....#.", "......"}},
        // Nothing to thin.
        {{"....", "....", "...."}, {"....", "....", "...."}},
    };
    for (const Case &c : cases) {
        Bytes b = Parse(c.in);
        const int w = int(c.in[0].size()), h = int(c.in.size());
        ImageThinning8(b.data(), w, h);
        EXPECT_EQ(Show(b, w), c.out);
    }
}

TEST(PixkitThinning, CountsProductiveIterations)
{
    Bytes empty(20 * 20, 0);
    EXPECT_EQ(ImageThinning8(empty.data(), 20, 20), 0);
    EXPECT_EQ(empty, Bytes(20 * 20, 0));

    // A filled 9 x 9 block loses one ring per iteration pair until a centre
    // is left: several productive iterations.
    Bytes block(11 * 11, 0);
    for (int y = 1; y < 10; y++)
        for (int x = 1; x < 10; x++)
            block[size_t(y * 11 + x)] = 1;
    EXPECT_GE(ImageThinning8(block.data(), 11, 11), 2);
    int left = 0;
    for (unsigned char v : block)
        left += v;
    EXPECT_EQ(left, 1);
    EXPECT_EQ(block[5 * 11 + 5], 1);
}

// Strips of 128 rows meet at rows 128 and 129; a line across the seam keeps
// one pixel in every row and stays connected.
TEST(PixkitThinning, LineSurvivesTheWindowSeam)
{
    const int w = 9, h = 300;
    for (int thickness : {1, 3}) {
        Bytes b(size_t(w * h), 0);
        for (int y = 0; y < h; y++)
            for (int x = 4 - thickness / 2; x <= 4 + thickness / 2; x++)
                b[size_t(y * w + x)] = 1;
        ImageThinning8(b.data(), w, h);
        int previous = -1;
        for (int y = 2; y < h - 2; y++) {
            int count = 0, at = -1;
            for (int x = 0; x < w; x++) {
                if (b[size_t(y * w + x)] == 1) {
                    count++;
                    at = x;
                } else {
                    ASSERT_EQ(b[size_t(y * w + x)], 0) << "marker left at " << x << "," << y;
                }
            }
            ASSERT_EQ(count, 1) << "thickness " << thickness << " row " << y;
            if (previous >= 0) {
                ASSERT_LE(std::abs(at - previous), 1) << "row " << y;
            }
            previous = at;
        }
    }
}

TEST(PixkitThinning, TinyImagesAreLeftAlone)
{
    for (auto [w, h] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
        Bytes b(size_t(w * h), 1);
        EXPECT_EQ(ImageThinning8(b.data(), w, h), 0);
        EXPECT_EQ(ImageBound8(b.data(), w, h), 1);
        EXPECT_EQ(b, Bytes(size_t(w * h), 1));
    }
}

TEST(PixkitBoundary, KeepsOutlines)
{
    Bytes b = Parse({"######", "######", "######", "######", "######"});
    ASSERT_EQ(ImageBound8(b.data(), 6, 5), 1);
    // The frame rows and columns are left; the inside is cleared.
    EXPECT_EQ(Show(b, 6), (std::vector<std::string>{"######", "#....#", "#....#", "#....#", "######"}));

    Bytes r = Parse({"........", ".######.", ".######.", ".######.", ".######.", "........"});
    ASSERT_EQ(ImageBound8(r.data(), 8, 6), 1);
    EXPECT_EQ(Show(r, 8),
              (std::vector<std::string>{"........", ".######.", ".#....#.", ".#....#.", ".######.", "........"}));

    Bytes keep = Parse({"......", ".####.", ".####.", "......"});
    const Bytes before = keep;
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(ImageBound8(keep.data(), 6, 4), 0);
    }
    EXPECT_EQ(keep, before);
}
