/*
 * Checks CTfw, a six-coefficient transform from pixel (col, row) to map: X = A*col + B*row + C and
 * Y = D*col + E*row + F. MakeTfw fills one through Set, and the tests read it back through the
 * public coefficients or through GetAffine and GetAffine4, whose last argument selects the inverse
 * (TRUE) or forward (FALSE) form. Values that are only copied or scaled are compared exactly,
 * while inverted or refitted ones get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "georef/ControlPt.h"
#include "georef/Tfw.h"

namespace {

CTfw MakeTfw(double a, double b, double c, double d, double e, double f)
{
    CTfw t;
    t.Set(a, b, c, d, e, f);
    return t;
}

} // namespace

TEST(Tfw, ResetAndForwardCoefficients)
{
    CTfw t = MakeTfw(2, 0.5, 100, -0.25, -2, 900);
    double x[3], y[3];
    ASSERT_TRUE(t.GetAffine(x, y, FALSE));
    EXPECT_EQ(x[0], 2); EXPECT_EQ(x[1], 0.5); EXPECT_EQ(x[2], 100);
    EXPECT_EQ(y[0], -0.25); EXPECT_EQ(y[1], -2); EXPECT_EQ(y[2], 900);
    double x4[4], y4[4];
    // The four-term record holds the x*y term at index 2, zero for an affine map, which moves the
    // constant to index 3.
    ASSERT_TRUE(t.GetAffine4(x4, y4, FALSE));
    EXPECT_EQ(x4[2], 0.0); EXPECT_EQ(x4[3], 100); EXPECT_EQ(y4[3], 900);

    t.Reset();
    EXPECT_EQ(t.m_type, 0);
    EXPECT_EQ(t.m_A, 1); EXPECT_EQ(t.m_E, 1); EXPECT_EQ(t.m_C, 0);
    EXPECT_FALSE(t.GetAffine(x, y, FALSE));
    EXPECT_FALSE(t.GetAffine4(x4, y4, TRUE));
}

TEST(Tfw, InverseRoundTripsIncludingRotatedWorldFiles)
{
    struct Case {
        const char *name;
        CTfw t;
    } cases[] = {
        {"north-up", MakeTfw(0.5, 0, 452000, 0, -0.5, 5412000)},
        {"rotated 90 degrees (A = 0)", MakeTfw(0, 0.5, 452000, 0.5, 0, 5412000)},
        {"rotated 30 degrees", MakeTfw(0.433, 0.25, 1000, 0.25, -0.433, 2000)},
        {"south-up", MakeTfw(1, 0, 0, 0, 1, 0)},
    };
    for (const Case &c : cases) {
        double ix[3], iy[3], ix4[4], iy4[4];
        // In the 90 degree case A and E are both 0, yet A*E - B*D = -0.25, so an inverse exists;
        // dividing by A alone would break here.
        ASSERT_TRUE(c.t.GetAffine(ix, iy, TRUE)) << c.name;
        ASSERT_TRUE(c.t.GetAffine4(ix4, iy4, TRUE)) << c.name;
        for (double col : {0.0, 17.5, 1234.0})
            for (double row : {0.0, 3.25, 987.0}) {
                double X, Y, bc, br, bc4, br4;
                c.t.Map(col, row, &X, &Y);
                ApplyTransformRecord(ix, iy, kTransformAffine, X, Y, &bc, &br);
                ApplyTransformRecord(ix4, iy4, kTransformBilinear, X, Y, &bc4, &br4);
                EXPECT_NEAR(bc, col, 1e-6) << c.name;
                EXPECT_NEAR(br, row, 1e-6) << c.name;
                // With a zero x*y term both records must agree exactly, not just within the
                // tolerance.
                EXPECT_EQ(bc4, bc) << c.name;
                EXPECT_EQ(br4, br) << c.name;
            }
    }
    double x[3], y[3];
    EXPECT_FALSE(MakeTfw(1, 2, 0, 2, 4, 0).GetAffine(x, y, TRUE)); // A E - B D = 0
    EXPECT_FALSE(MakeTfw(0, 0, 5, 0, 0, 5).GetAffine(x, y, TRUE));
    // The forward form needs no division, so a singular transform still yields it.
    EXPECT_TRUE(MakeTfw(1, 2, 0, 2, 4, 0).GetAffine(x, y, FALSE));
}

TEST(Tfw, ArchiveBytesAndRoundTrip)
{
    CTfw t = MakeTfw(2, 0.5, 100, -0.25, -2, 900);
    CArchive out;
    t.Serialize(out);
    const std::vector<uint8_t> &b = out.GetBuffer();
    // A four-byte type, low byte first (3, 0, 0, 0), precedes six eight-byte doubles in A to F
    // order: 52 bytes.
    ASSERT_EQ(b.size(), 4u + 48u);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1] | b[2] | b[3], 0);
    double v[6];
    std::memcpy(v, &b[4], sizeof v);
    const double want[6] = {2, 0.5, 100, -0.25, -2, 900};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(v[i], want[i]) << i;

    CTfw back;
    CArchive in(b);
    back.Serialize(in);
    EXPECT_EQ(back.m_type, 3);
    EXPECT_EQ(back.m_B, 0.5);
    EXPECT_EQ(back.m_F, 900);

    // Dropping one byte cuts into the last double, F, so loading must throw.
    CArchive shortIn(std::vector<uint8_t>(b.begin(), b.end() - 1));
    CTfw untouched;
    EXPECT_THROW(untouched.Serialize(shortIn), CArchiveException);
}

TEST(Tfw, CropOfTheWholeImageKeepsTheTransform)
{
    CTfw t = MakeTfw(0.5, 0.1, 452000, -0.05, -0.5, 5412000);
    ASSERT_TRUE(t.RefitForCrop(RECT{0, 0, 300, 200}));
    EXPECT_NEAR(t.m_A, 0.5, 1e-12);
    EXPECT_NEAR(t.m_B, 0.1, 1e-12);
    EXPECT_NEAR(t.m_C, 452000, 1e-8);
    EXPECT_NEAR(t.m_D, -0.05, 1e-12);
    EXPECT_NEAR(t.m_E, -0.5, 1e-12);
    EXPECT_NEAR(t.m_F, 5412000, 1e-8);

    // An empty crop rectangle cannot be fitted: unchanged.
    CTfw u = t;
    EXPECT_FALSE(u.RefitForCrop(RECT{10, 10, 10, 50}));
    EXPECT_EQ(u.m_C, t.m_C);
    EXPECT_EQ(u.m_A, t.m_A);
}

TEST(Tfw, ScalePixelSize)
{
    CTfw t = MakeTfw(2, 0.5, 100, -0.25, -2, 900);
    t.ScalePixelSize(0, TRUE);
    EXPECT_EQ(t.m_A, 2);
    // TRUE multiplies and FALSE divides A, B, D and E, while the origin C, F stays put: A goes 2 *
    // 2 = 4, then 4 / 4 = 1.
    t.ScalePixelSize(2, TRUE);
    EXPECT_EQ(t.m_A, 4); EXPECT_EQ(t.m_B, 1); EXPECT_EQ(t.m_D, -0.5); EXPECT_EQ(t.m_E, -4);
    EXPECT_EQ(t.m_C, 100); EXPECT_EQ(t.m_F, 900);
    t.ScalePixelSize(4, FALSE);
    EXPECT_EQ(t.m_A, 1); EXPECT_EQ(t.m_E, -1);
}
