// Pixel editing helpers: the integer points of a segment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "raster/PixelEdit.h"

namespace {

struct BresCase {
    POINT a, b;
    std::vector<POINT> want;
};

TEST(BresenhamLine, PointsFromTheStartWithoutTheEnd)
{
    const BresCase cases[] = {
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}}},
        {{0, 0}, {0, 0}, {}},
        {{5, 5}, {5, 2}, {{5, 5}, {5, 4}, {5, 3}}},
        {{2, 0}, {-2, -2}, {{2, 0}, {1, -1}, {0, -1}, {-1, -2}}},
        {{0, 0}, {2, 2}, {{0, 0}, {1, 1}}},
    };
    for (const BresCase &c : cases) {
        std::vector<POINT> pts(std::max<size_t>(2, c.want.size()));
        pts[0] = c.a;
        pts[1] = c.b;
        const int n = BresenhamLine(pts.data());
        ASSERT_EQ(n, int(c.want.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(pts[i].x, c.want[i].x) << i;
            EXPECT_EQ(pts[i].y, c.want[i].y) << i;
        }
    }
}

TEST(BresenhamLine, EveryStepIsToANeighbourAndTheEndFollows)
{
    for (int ex = -9; ex <= 9; ++ex)
        for (int ey = -9; ey <= 9; ++ey) {
            std::vector<POINT> pts(20);
            pts[0] = {0, 0};
            pts[1] = {ex, ey};
            const int n = BresenhamLine(pts.data());
            ASSERT_EQ(n, std::max(std::abs(ex), std::abs(ey)));
            pts.resize(n);
            pts.push_back({ex, ey});
            for (size_t i = 1; i < pts.size(); ++i) {
                EXPECT_LE(std::abs(pts[i].x - pts[i - 1].x), 1);
                EXPECT_LE(std::abs(pts[i].y - pts[i - 1].y), 1);
            }
        }
}

} // namespace
