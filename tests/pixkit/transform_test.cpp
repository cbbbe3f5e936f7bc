/*
 * Tests GetTransform, which fits x and y coefficients to pairs of source and target points,
 * without any outside solver. Exact inputs are mapped back through the fitted coefficients or
 * compared with the known ones, for three pairs, four pairs and an overdetermined set. The order
 * argument selects the affine layout (x, y, constant) or the bilinear one (x, y, x y, constant),
 * so the constant changes place with it. Inputs that cannot be fitted must return 0 and leave both
 * coefficient arrays as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pixkit.h"

namespace {

// Takes the source point and then the target point, and reorders them to the struct's layout of
// sourceX, targetX, sourceY, targetY. Pair(1, 0, 12, 20) is stored as {1, 12, 0, 20}.
TransformPair Pair(double sx, double sy, double tx, double ty)
{
    return TransformPair{sx, tx, sy, ty};
}

// Valid for order 4 coefficients only; with order 3 the constant sits at index 2 and index 3 is
// not written.
double Bilinear(const double *c, double x, double y)
{
    return c[0] * x + c[1] * y + c[2] * x * y + c[3];
}

} // namespace

TEST(PixkitTransform, ThreePairsGiveTheExactAffine)
{
    // These pairs describe x' = 2x + 10 and y' = 3y + 20.
    const TransformPair p[3] = {Pair(0, 0, 10, 20), Pair(1, 0, 12, 20), Pair(0, 1, 10, 23)};
    double cx[4] = {9, 9, 9, 9}, cy[4] = {9, 9, 9, 9};
    int order = 3;
    ASSERT_EQ(GetTransform(p, 3, cx, cy, &order), 1);
    EXPECT_NEAR(cx[0], 2, 1e-12);
    EXPECT_NEAR(cx[1], 0, 1e-12);
    EXPECT_NEAR(cx[2], 10, 1e-12);
    EXPECT_NEAR(cy[0], 0, 1e-12);
    EXPECT_NEAR(cy[1], 3, 1e-12);
    EXPECT_NEAR(cy[2], 20, 1e-12);
    EXPECT_EQ(cx[3], 9); // order 3 writes three coefficients
    EXPECT_EQ(order, 3);

    order = 4;
    ASSERT_EQ(GetTransform(p, 3, cx, cy, &order), 1);
    // Three pairs cannot determine a fourth coefficient, so order 4 gives the same affine map with
    // an x y term of 0 and the constant moved to index 3.
    const double ex[4] = {2, 0, 0, 10}, ey[4] = {0, 3, 0, 20};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(cx[i], ex[i], 1e-12) << i;
        EXPECT_NEAR(cy[i], ey[i], 1e-12) << i;
    }
}

TEST(PixkitTransform, SquareOntoQuadrilateralIsExact)
{
    const double sq[4][2] = {{100, 100}, {900, 100}, {900, 700}, {100, 700}};
    const double quad[4][2] = {{512345.5, 4100020.25}, {513210.0, 4100111.0}, {513150.75, 4100840.5},
                               {512301.0, 4100700.0}};
    std::vector<TransformPair> p;
    for (int i = 0; i < 4; i++)
        p.push_back(Pair(sq[i][0], sq[i][1], quad[i][0], quad[i][1]));
    double cx[4], cy[4];
    int order = 4;
    ASSERT_EQ(GetTransform(p.data(), 4, cx, cy, &order), 1);
    for (int i = 0; i < 4; i++) {
        // Near 4100000 neighbouring doubles are about 5e-10 apart, so this tolerance allows only a
        // couple of rounding steps.
        EXPECT_NEAR(Bilinear(cx, sq[i][0], sq[i][1]), quad[i][0], 1e-9) << i;
        EXPECT_NEAR(Bilinear(cy, sq[i][0], sq[i][1]), quad[i][1], 1e-9) << i;
    }
    EXPECT_NE(cx[2], 0.0); // a true bilinear term

    // And back: map coordinates to pixels, the inverse fit the exports use.
    std::vector<TransformPair> inv;
    for (int i = 0; i < 4; i++)
        inv.push_back(Pair(quad[i][0], quad[i][1], sq[i][0], sq[i][1]));
    ASSERT_EQ(GetTransform(inv.data(), 4, cx, cy, &order), 1);
    for (int i = 0; i < 4; i++) {
        // The inverse fit works with x y products near 2e12, so more rounding is allowed here: a
        // millionth of a pixel.
        EXPECT_NEAR(Bilinear(cx, quad[i][0], quad[i][1]), sq[i][0], 1e-6) << i;
        EXPECT_NEAR(Bilinear(cy, quad[i][0], quad[i][1]), sq[i][1], 1e-6) << i;
    }
}

TEST(PixkitTransform, LeastSquaresRecoversAKnownMappingUsingAllPairs)
{
    // 150 exact pairs of a known bilinear mapping over a scan-sized frame.
    const double tx[4] = {0.5, -0.25, 1e-4, 300}, ty[4] = {0.125, 0.75, -2e-4, -40};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(0, 2000);
    std::vector<TransformPair> p;
    for (int i = 0; i < 150; i++) {
        const double x = coord(rng), y = coord(rng);
        p.push_back(Pair(x, y, Bilinear(tx, x, y), Bilinear(ty, x, y)));
    }
    double cx[4], cy[4];
    int order = 4;
    ASSERT_EQ(GetTransform(p.data(), 150, cx, cy, &order), 1);
    for (int i = 0; i < 4; i++) {
        // The tolerance is relative for large coefficients and absolute for small ones: 3e-7 for
        // the constant 300, 1e-9 for the term 1e-4.
        EXPECT_NEAR(cx[i], tx[i], 1e-9 * std::max(1.0, std::fabs(tx[i]))) << i;
        EXPECT_NEAR(cy[i], ty[i], 1e-9 * std::max(1.0, std::fabs(ty[i]))) << i;
    }
    // Moving pair 120 changes the fit: every pair takes part.
    double before = cx[3];
    // The other pairs are exact, so only this one can shift the result; a fit using just the first
    // few pairs would not notice it.
    p[120].targetX += 50;
    ASSERT_EQ(GetTransform(p.data(), 150, cx, cy, &order), 1);
    EXPECT_GT(std::fabs(cx[3] - before), 1e-3);

    // Order 3 over the same pairs fits a plane; no fourth coefficient is written.
    double ax[4] = {0, 0, 0, 77}, ay[4] = {0, 0, 0, 77};
    order = 3;
    ASSERT_EQ(GetTransform(p.data(), 150, ax, ay, &order), 1);
    EXPECT_EQ(ax[3], 77);
}

TEST(PixkitTransform, RefusesWhatCannotBeFitted)
{
    // A refused fit must write nothing, not even part of a result, so the arrays are preset to
    // this value and compared exactly.
    const double untouched = 42;
    double cx[4], cy[4];
    auto reset = [&] {
        for (int i = 0; i < 4; i++)
            cx[i] = cy[i] = untouched;
    };
    auto unchanged = [&] {
        for (int i = 0; i < 4; i++)
            if (cx[i] != untouched || cy[i] != untouched)
                return false;
        return true;
    };
    int order3 = 3, order4 = 4, order5 = 5;

    const TransformPair collinear[3] = {Pair(0, 0, 1, 1), Pair(1, 1, 2, 2), Pair(2, 2, 3, 3)};
    const TransformPair two[2] = {Pair(0, 0, 1, 1), Pair(1, 0, 2, 2)};
    // Four points on a line for the bilinear form, and a near-collinear triple.
    const TransformPair line4[4] = {Pair(0, 0, 0, 0), Pair(1, 2, 1, 1), Pair(2, 4, 2, 2), Pair(3, 6, 3, 3)};
    // The determinant here is about 1e-4 against products of 2e6, so a plain comparison with zero
    // would let this triple through.
    const TransformPair nearly[3] = {Pair(0, 0, 0, 0), Pair(1000, 1000, 1, 1), Pair(2000, 2000.0000001, 2, 2)};
    // Four points whose x y products are all 0: the bilinear term is undetermined.
    const TransformPair plus[4] = {Pair(-1, 0, 0, 0), Pair(1, 0, 1, 0), Pair(0, -1, 0, 1), Pair(0, 1, 1, 1)};
    // The source points form a proper triangle, so only the NaN in a target can cause the refusal.
    const TransformPair nan3[3] = {Pair(0, 0, 1, 1), Pair(1, 0, NAN, 2), Pair(0, 1, 3, 3)};
    struct Case {
        const char *what;
        const TransformPair *pairs;
        int count;
        int *order;
    } cases[] = {
        {"collinear affine", collinear, 3, &order3},
        {"collinear in bilinear layout", collinear, 3, &order4},
        {"two pairs", two, 2, &order3},
        {"no pairs", two, 0, &order4},
        {"order 5", collinear, 3, &order5},
        {"four on a line", line4, 4, &order4},
        {"nearly collinear", nearly, 3, &order3},
        {"x y term undetermined", plus, 4, &order4},
        {"not a number", nan3, 3, &order3},
    };
    for (const Case &c : cases) {
        // Preset again for each case, so a stray write in one cannot spoil or hide the next.
        reset();
        EXPECT_EQ(GetTransform(c.pairs, c.count, cx, cy, c.order), 0) << c.what;
        EXPECT_TRUE(unchanged()) << c.what;
    }
    // The order is passed by address and shared between cases; a refusal must not lower it to 3.
    EXPECT_EQ(order4, 4);
    EXPECT_EQ(GetTransform(nullptr, 3, cx, cy, &order3), 0);
}
