/*
 * Checks the control-point list: fitting a transform to its points, editing and moving them,
 * storing them in an archive and drawing them. The fit tests make points from a map with known
 * coefficients and expect the fit to give those back, in either direction, or to refuse points
 * that fix no map. The residual report goes through the same fit and keeps its coefficients in the
 * list's cache, which the tests read afterwards. The archive tests compare single bytes as well as
 * a round trip, so a change of the stored form fails even when writing and reading still agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "georef/ControlPt.h"
#include "platform/UiServices.h"

namespace {

// Coefficients are in the order that a fit of the affine type returns them: factor of x, factor of
// y, then the constant.
struct Affine {
    double x[3];
    double y[3];
    void Map(double sx, double sy, double *tx, double *ty) const
    {
        *tx = x[0] * sx + x[1] * sy + x[2];
        *ty = y[0] * sx + y[1] * sy + y[2];
    }
};

// The product term sits before the constant, so index 2 means something else here than in the
// affine form, and the constant moves to index 3.
struct Bilinear {
    double x[4];
    double y[4];
    void Map(double sx, double sy, double *tx, double *ty) const
    {
        *tx = x[0] * sx + x[1] * sy + x[2] * sx * sy + x[3];
        *ty = y[0] * sx + y[1] * sy + y[2] * sx * sy + y[3];
    }
};

// A UTM-like north-up map with a little rotation and shear.
const Affine kAffine = {{0.51, 0.02, 452000.25}, {-0.013, -0.49, 5412000.5}};
// The product factors look tiny but matter: at source (2000, 2000) the first adds 2.5e-5 * 4e6 =
// 100 to x, so an affine fit could not pass for this map.
const Bilinear kBilinear = {{0.5, 0.03, 2.5e-5, 452000.0}, {-0.01, -0.5, -1.5e-5, 5412000.0}};

// Appends n points with random sources between 0 and 2000 and targets computed by the map. A fixed
// seed makes the same points on each run. With noise above 0 a normal error of that size is added
// to each target coordinate.
template <class Map> void AddPoints(CControlPtList &list, const Map &map, int n, unsigned seed, double noise = 0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0.0, 2000.0);
    // The distribution requires a deviation above 0, so 1.0 fills in when there is no noise; err
    // is not drawn from in that case.
    std::normal_distribution<double> err(0.0, noise > 0 ? noise : 1.0);
    for (int i = 0; i < n; i++) {
        CControlPt *pt = list.AddNew();
        ASSERT_NE(pt, nullptr);
        pt->m_sourceX = coord(rng);
        pt->m_sourceY = coord(rng);
        map.Map(pt->m_sourceX, pt->m_sourceY, &pt->m_targetX, &pt->m_targetY);
        if (noise > 0) {
            pt->m_targetX += err(rng);
            pt->m_targetY += err(rng);
        }
    }
}

// The tolerance is relative for large coefficients and absolute below 1: with 1e-9, a constant of
// 452000.25 may be off by about 4.5e-4, a factor of 0.51 by 1e-9.
void ExpectNear(const double *got, const double *want, int n, double tol, const std::string &what)
{
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::fabs(want[i]))) << what << " coefficient " << i;
}

// An archive made without bytes is for writing, one made from bytes is for reading. Serialize
// serves both directions, so the list cannot be const here.
std::vector<uint8_t> Store(CControlPtList &list)
{
    CArchive ar;
    list.Serialize(ar);
    return ar.GetBuffer();
}

} // namespace

TEST(ControlPtFit, RecoversKnownAffineFromThreeFourTenAndManyPoints)
{
    // Three points are the fewest that fix an affine map, with three unknowns for each axis; with
    // more points the system is overdetermined, yet the exact targets must still give the same
    // coefficients.
    for (int n : {3, 4, 10, 150}) {
        CControlPtList list;
        AddPoints(list, kAffine, n, 7u + static_cast<unsigned>(n));
        double x[3], y[3];
        ASSERT_TRUE(list.FitTransform(x, y, kTransformAffine, FALSE)) << n;
        ExpectNear(x, kAffine.x, 3, 1e-9, "affine x, n=" + std::to_string(n));
        ExpectNear(y, kAffine.y, 3, 1e-9, "affine y, n=" + std::to_string(n));

        // The bilinear fit of an affine map puts 0 in the x y place.
        double bx[4], by[4];
        // This must also work for n = 3, where the points cannot fix four unknowns; the answer is
        // then the affine map in bilinear layout.
        ASSERT_TRUE(list.FitTransform(bx, by, kTransformBilinear, FALSE)) << n;
        const double wantX[4] = {kAffine.x[0], kAffine.x[1], 0.0, kAffine.x[2]};
        const double wantY[4] = {kAffine.y[0], kAffine.y[1], 0.0, kAffine.y[2]};
        // The product term gets a tighter bound of its own, because it is multiplied by up to 4e6:
        // an error of 1e-12 moves a target by at most 4e-6.
        EXPECT_NEAR(bx[2], 0.0, 1e-12) << n;
        EXPECT_NEAR(by[2], 0.0, 1e-12) << n;
        ExpectNear(bx, wantX, 4, 1e-8, "bilinear layout x, n=" + std::to_string(n));
        ExpectNear(by, wantY, 4, 1e-8, "bilinear layout y, n=" + std::to_string(n));
    }
}

TEST(ControlPtFit, RecoversKnownBilinearFromFourTenAndManyPoints)
{
    // Starts at 4, as each axis has four unknowns. Three points would give an affine answer and
    // not these coefficients.
    for (int n : {4, 10, 150}) {
        CControlPtList list;
        AddPoints(list, kBilinear, n, 100u + static_cast<unsigned>(n));
        double x[4], y[4];
        ASSERT_TRUE(list.FitTransform(x, y, kTransformBilinear, FALSE)) << n;
        ExpectNear(x, kBilinear.x, 4, 1e-8, "bilinear x, n=" + std::to_string(n));
        ExpectNear(y, kBilinear.y, 4, 1e-8, "bilinear y, n=" + std::to_string(n));
        // Every point lands on its target.
        for (const CControlPt *pt : list) {
            double tx, ty;
            ApplyTransformRecord(x, y, kTransformBilinear, pt->m_sourceX, pt->m_sourceY, &tx, &ty);
            EXPECT_NEAR(tx, pt->m_targetX, 1e-6);
            EXPECT_NEAR(ty, pt->m_targetY, 1e-6);
        }
    }
}

TEST(ControlPtFit, InverseMapsTargetsBackToSources)
{
    for (int n : {3, 10}) {
        CControlPtList list;
        AddPoints(list, kAffine, n, 3u);
        double x[4], y[4];
        // TRUE swaps the roles: the record maps target to source. The inputs are then as large as
        // 5.4 million, while the result must still be right to 1e-6, which tests the numerical
        // care of the fit.
        ASSERT_TRUE(list.FitTransform(x, y, kTransformBilinear, TRUE)) << n;
        for (const CControlPt *pt : list) {
            double sx, sy;
            ApplyTransformRecord(x, y, kTransformBilinear, pt->m_targetX, pt->m_targetY, &sx, &sy);
            EXPECT_NEAR(sx, pt->m_sourceX, 1e-6) << n;
            EXPECT_NEAR(sy, pt->m_sourceY, 1e-6) << n;
        }
    }
}

TEST(ControlPtFit, ThreePointsAreSolvedExactlyEvenWithEqualX)
{
    // The first two share their source x: no nudge, the exact transform.
    CControlPtList list;
    list.AddCopy(CControlPt(10, 20, 0, 0));
    list.AddCopy(CControlPt(10, 80, 0, 0));
    list.AddCopy(CControlPt(70, 20, 0, 0));
    // The targets were left at zero above and are computed here, so that they match kAffine
    // exactly up to rounding.
    for (CControlPt *pt : list)
        kAffine.Map(pt->m_sourceX, pt->m_sourceY, &pt->m_targetX, &pt->m_targetY);
    double x[3], y[3];
    ASSERT_TRUE(list.FitTransform(x, y, kTransformAffine, FALSE));
    // The targets themselves carry rounding of about 1e-9 at 5e6.
    ExpectNear(x, kAffine.x, 3, 1e-10, "x");
    ExpectNear(y, kAffine.y, 3, 1e-10, "y");
}

TEST(ControlPtFit, RefusesCollinearPointsBadTypesAndTooFewPoints)
{
    // No set fixes a map, since the sources lie on one line or take only two distinct places. The
    // targets of each set lie on one line as well, so the inverse fit has to fail too.
    struct Case {
        const char *name;
        std::vector<CControlPt> points;
    } sets[] = {
        {"three on a diagonal", {{0, 0, 0, 0}, {1, 1, 5, 5}, {2, 2, 9, 9}}},
        {"three with one repeated", {{5, 5, 1, 1}, {5, 5, 2, 2}, {9, 1, 3, 3}}},
        {"ten on a line", {}},
        {"nearly collinear by rounding", {{0.1, 0.1, 0.1, 0.2}, {0.2, 0.2, 0.3, 0.4}, {0.3, 0.3, 0.5, 0.6}}},
    };
    // Fills the set left empty in the table with sources on the line through (0, 1) and (3, 3).
    // Index 2 depends on the order of the rows above.
    for (int i = 0; i < 10; i++)
        sets[2].points.emplace_back(3.0 * i, 2.0 * i + 1.0, i, 7.0 * i);
    for (const Case &c : sets) {
        CControlPtList list;
        for (const CControlPt &p : c.points)
            list.AddCopy(p);
        double x[4], y[4];
        EXPECT_FALSE(list.FitTransform(x, y, kTransformAffine, FALSE)) << c.name;
        EXPECT_FALSE(list.FitTransform(x, y, kTransformBilinear, FALSE)) << c.name;
        EXPECT_FALSE(list.FitTransform(x, y, kTransformBilinear, TRUE)) << c.name;
    }

    // These five points can be fitted, so each refusal below comes from the type or the null
    // output.
    CControlPtList good;
    AddPoints(good, kAffine, 5, 1u);
    double x[4], y[4];
    for (int type : {0, 1, 2, 5, -3})
        EXPECT_FALSE(good.FitTransform(x, y, type, FALSE)) << type;
    EXPECT_FALSE(good.FitTransform(nullptr, y, 4, FALSE));
    EXPECT_FALSE(good.FitTransform(x, nullptr, 4, FALSE));

    CControlPtList two;
    // Two points leave an affine map open, one short of the three needed.
    AddPoints(two, kAffine, 2, 1u);
    EXPECT_FALSE(two.FitTransform(x, y, kTransformAffine, FALSE));
    CControlPtList empty;
    EXPECT_FALSE(empty.FitTransform(x, y, kTransformBilinear, FALSE));
}

TEST(ControlPtFit, CacheAndResidualReport)
{
    CControlPtList list;
    std::string text;
    list.FormatResidual(nullptr, text);
    EXPECT_EQ(text, "No data available");

    // With four points the report prints a fixed zero residual and no total, and it runs no fit:
    // the cache type stays 0, the mark of an empty cache.
    AddPoints(list, kBilinear, 4, 9u);
    list.FormatResidual(list.GetAt(1), text);
    const CControlPt &p = *list.GetAt(1);
    char want[256];
    std::snprintf(want, sizeof want, "Source X=%f Y=%f\nDestination X=%f Y=%f\nResidual Error X=0.0 Y=0.0",
                  p.m_sourceX, p.m_sourceY, p.m_targetX, p.m_targetY);
    EXPECT_EQ(text, want);
    EXPECT_EQ(list.m_cacheType, 0); // fewer than 5 points fit nothing

    // Five points: one moved off the bilinear surface shows a residual.
    AddPoints(list, kBilinear, 1, 10u);
    // The fit takes up part of the shift of 3, so the residual is smaller than the shift; the test
    // asks only that it is clearly above zero.
    list.GetAt(4)->m_targetX += 3.0;
    // This call fits the points and fills the cache, so the expected numbers below must be
    // computed after it.
    list.FormatResidual(list.GetAt(4), text);
    EXPECT_EQ(list.m_cacheType, kTransformBilinear);
    double fx, fy;
    const CControlPt &q = *list.GetAt(4);
    ApplyTransformRecord(list.m_cacheX, list.m_cacheY, 4, q.m_sourceX, q.m_sourceY, &fx, &fy);
    const double rx = std::fabs(q.m_targetX - fx), ry = std::fabs(q.m_targetY - fy);
    EXPECT_GT(rx, 0.01);
    std::snprintf(want, sizeof want,
                  "Source X=%f Y=%f\nDestination X=%f Y=%f\nResidual Error X=%f Y=%f\nTotal Error=%f", q.m_sourceX,
                  q.m_sourceY, q.m_targetX, q.m_targetY, rx, ry, std::sqrt(rx * rx + ry * ry));
    EXPECT_EQ(text, want);

    // A failed fit says so and marks the cache empty.
    CControlPtList line;
    // Six points are enough to start a fit, but they all lie on one line, so it fails.
    for (int i = 0; i < 6; i++)
        line.AddCopy(CControlPt(i, i, i, i));
    line.FormatResidual(line.GetAt(0), text);
    EXPECT_EQ(text, "Bad control points");
    EXPECT_EQ(line.m_cacheType, 0);
    EXPECT_FALSE(line.FitBilinear());
    EXPECT_TRUE(list.FitBilinear());
    EXPECT_EQ(list.m_cacheType, kTransformBilinear);
}

TEST(ControlPtList, MembershipAndModifiedFlag)
{
    CControlPtList list;
    CControlPt *a = list.AddNew();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_sourceX, 0.0);
    CControlPt *b = list.AddCopy(CControlPt(1, 2, 3, 4));
    CControlPt *c = list.AddCopy(CControlPt(5, 6, 7, 8));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(b->m_targetY, 4.0);

    // A point moves between lists whole (an undo record keeps a deleted
    // one so): the same object, marked on both sides, never in neither.
    CControlPtList kept;
    ASSERT_TRUE(list.MoveTo(kept, b));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.IndexOf(b), -1);
    EXPECT_FALSE(list.MoveTo(kept, b)); // not held any more
    // Moving a point into the list that already holds it is refused, and the point stays: the
    // count below is still 1.
    EXPECT_FALSE(kept.MoveTo(kept, b));
    EXPECT_EQ(kept.GetCount(), 1);
    // A moved point goes to the end of its new list. The order was a, b, c, and after both moves
    // it is a, c, b.
    ASSERT_TRUE(kept.MoveTo(list, kept.GetAt(0)));
    EXPECT_EQ(list.IndexOf(b), 2);
    EXPECT_EQ(list.GetAt(2), b);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    list.Delete(c);
    EXPECT_EQ(list.GetCount(), 2);
    list.Delete(c); // gone already: nothing changes

    // Copying makes new points with the same values: deleting from or editing the copy cannot
    // reach b, which stands second in both lists.
    CControlPtList copy(list);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_NE(copy.GetAt(1), b);
    EXPECT_EQ(copy.GetAt(1)->m_sourceY, 2.0);
    EXPECT_EQ(copy.InOrder(), (std::vector<const CControlPt *>{copy.GetAt(0), copy.GetAt(1)}));

    copy.RemoveAll();
    EXPECT_TRUE(copy.IsEmpty());
}

// Reading a list that is const gives points that are const: a change goes
// through the list's holder, never through a read.
static_assert(std::is_same_v<decltype(*std::declval<const CControlPtList &>().begin()), const CControlPt *>);
static_assert(std::is_same_v<decltype(std::declval<const CControlPtList &>().GetAt(0)), const CControlPt *>);
static_assert(std::is_same_v<decltype(std::declval<const CControlPtList &>().FindNearest(CPointf())),
                             const CControlPt *>);
// A list that is not const hands out points that can be changed, so the checks above hold for
// const reads alone.
static_assert(std::is_same_v<decltype(*std::declval<CControlPtList &>().begin()), CControlPt *>);

TEST(ControlPtList, FindNearestTakesTheFirstOfEqualDistancesWithinItsLimit)
{
    CControlPtList list;
    EXPECT_EQ(list.FindNearest(CPointf(0, 0)), nullptr);
    list.AddCopy(CControlPt(10, 0, 0, 0));
    list.AddCopy(CControlPt(-10, 0, 0, 0));
    list.AddCopy(CControlPt(3, 4, 0, 0));
    EXPECT_EQ(list.FindNearestIndex(CPointf(0, 0)), 2);
    // From (0, -4) the point (3, 4) is about 8.5 away and (10, 0) about 10.8, so the third is
    // still the nearest.
    EXPECT_EQ(list.FindNearestIndex(CPointf(0, -4)), 2);
    // Moves the third point out of reach, leaving the first two at an equal distance of 10.
    list.GetAt(2)->m_sourceY = 40;
    EXPECT_EQ(list.FindNearestIndex(CPointf(0, 0)), 0); // a tie: the first wins
    EXPECT_EQ(list.FindNearest(CPointf(0, 0)), list.GetAt(0));

    CControlPtList far;
    // The only point lies beyond the search limit, so the answer is null even though the list is
    // not empty.
    far.AddCopy(CControlPt(2e6, 0, 0, 0));
    EXPECT_EQ(far.FindNearest(CPointf(0, 0)), nullptr);
    EXPECT_FLOAT_EQ(far.GetAt(0)->DistanceToSource(CPointf(0, 0)), 2e6f);
}

TEST(ControlPtList, SourceAndTargetEditsWithTheirNoOpCases)
{
    CControlPtList list;
    list.AddCopy(CControlPt(10.5, 20.25, 100, 200));
    list.AddCopy(CControlPt(-3, 7, -1, 2));
    // Copies of the values, not pointers, so that later edits of the list cannot change what
    // same() compares with.
    const std::vector<CControlPt> before = {*list.GetAt(0), *list.GetAt(1)};
    auto same = [&]() {
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(list.GetAt(i)->m_sourceX, before[static_cast<size_t>(i)].m_sourceX);
            EXPECT_EQ(list.GetAt(i)->m_sourceY, before[static_cast<size_t>(i)].m_sourceY);
            EXPECT_EQ(list.GetAt(i)->m_targetX, before[static_cast<size_t>(i)].m_targetX);
            EXPECT_EQ(list.GetAt(i)->m_targetY, before[static_cast<size_t>(i)].m_targetY);
        }
    };
    // A scale of 0, a negative target scale and a turn by 0 degrees must leave the points exactly
    // as they were.
    list.ScaleSource(0, TRUE);
    list.ScaleSource(0, FALSE);
    list.ScaleTarget(0.0f);
    list.ScaleTarget(-2.0f);
    RECT r = {0, 0, 100, 50};
    list.RotateSource(0.0f, 0, 0, 100, 50, r);
    same();

    // The offset is subtracted, 10.5 - 10 = 0.5, and the call returns 2, the number of points
    // here. From here on each edit works on the result of the one before, so the order of these
    // calls fixes the expected numbers.
    EXPECT_EQ(list.OffsetSource(POINT{10, 20}), 2);
    EXPECT_EQ(list.GetAt(0)->m_sourceX, 0.5);
    EXPECT_EQ(list.GetAt(0)->m_sourceY, 0.25);
    // Mode 1 mirrors y within the height, 50 - 0.25 = 49.75; mode 0 below mirrors x within the
    // width, 100 - 0.5 = 99.5.
    list.FlipSource(1, RECT{0, 0, 100, 50});
    EXPECT_EQ(list.GetAt(0)->m_sourceY, 49.75);
    list.FlipSource(0, RECT{0, 0, 100, 50});
    EXPECT_EQ(list.GetAt(0)->m_sourceX, 99.5);
    list.ScaleSource(2, FALSE);
    EXPECT_EQ(list.GetAt(0)->m_sourceX, 199.0);
    // TRUE divides by the factor where FALSE multiplies: 99.5 * 2 = 199, then 199 / 4 = 49.75.
    list.ScaleSource(4, TRUE);
    EXPECT_EQ(list.GetAt(0)->m_sourceX, 49.75);
    list.ScaleTarget(2.0f);
    EXPECT_EQ(list.GetAt(0)->m_targetX, 200.0);
    EXPECT_EQ(list.GetAt(1)->m_targetY, 4.0);
}

TEST(ControlPtList, RotateSourceTurnsAboutTheCentresInSinglePrecision)
{
    // 90 degrees from a 100 x 50 image into a 50 x 100 one: the corners of
    // the old image land on the corners of the new one.
    CControlPtList list;
    list.AddCopy(CControlPt(0, 0, 0, 0));
    list.AddCopy(CControlPt(100, 0, 0, 0));
    list.AddCopy(CControlPt(100, 50, 0, 0));
    list.RotateSource(90.0f, 0, 0, 100, 50, RECT{0, 0, 50, 100});
    // Relative to the centres, (dx, dy) becomes (dy, -dx). The point (0, 0) is (-50, -25) from the
    // old centre (50, 25), turns into (-25, 50), and from the new centre (25, 50) lands on (0,
    // 100).
    const double want[3][2] = {{0, 100}, {0, 0}, {50, 0}};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(list.GetAt(i)->m_sourceX, want[i][0], 1e-3) << i;
        EXPECT_NEAR(list.GetAt(i)->m_sourceY, want[i][1], 1e-3) << i;
        // Each coordinate went through a float sum.
        EXPECT_EQ(list.GetAt(i)->m_sourceX, static_cast<double>(static_cast<float>(list.GetAt(i)->m_sourceX)));
    }
}

TEST(ControlPtArchive, ListFormBytesAndRoundTrip)
{
    CControlPtList list;
    list.AddCopy(CControlPt(1.5, -2.0, 452000.125, 5412000.75));
    list.AddCopy(CControlPt(0, 0, 0, 0));
    const std::vector<uint8_t> bytes = Store(list);

    // Count 2; new-class tag, schema 1, name; 32 data bytes; class reference
    // 0x8001; 32 data bytes.
    const std::string name = "CControlPt";
    // With the ten letters of the name this is 84 bytes. The name is written once; the second
    // point refers back to the class with two bytes.
    ASSERT_EQ(bytes.size(), 2u + 2 + 2 + 2 + name.size() + 32 + 2 + 32);
    // Numbers are stored low byte first, so the count 2 is the bytes 2, 0 and the class reference
    // 0x8001 ends the test as 0x01, 0x80.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[6], name.size());
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 8 + static_cast<long>(name.size())), name);
    double first;
    // Copied out byte by byte because the double starts at offset 18, which is not aligned for it.
    std::memcpy(&first, &bytes[8 + name.size()], 8);
    EXPECT_EQ(first, 1.5);
    const size_t second = 8 + name.size() + 32;
    EXPECT_EQ(bytes[second], 0x01);
    EXPECT_EQ(bytes[second + 1], 0x80);

    CArchive in(bytes);
    CControlPtList back;
    back.AddCopy(CControlPt(9, 9, 9, 9)); // replaced by the loaded points
    back.Serialize(in);
    // Reading must use up exactly the bytes that writing made, or data following the list in an
    // archive would be read from the wrong place.
    EXPECT_EQ(in.BytesLeft(), 0u);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(0)->m_sourceY, -2.0);
    EXPECT_EQ(back.GetAt(0)->m_targetX, 452000.125);
    EXPECT_EQ(back.GetAt(0)->m_targetY, 5412000.75);
}

TEST(ControlPtArchive, DamagedArchivesRaiseAndLeaveTheListAlone)
{
    CControlPtList list;
    list.AddCopy(CControlPt(1, 2, 3, 4));
    list.AddCopy(CControlPt(5, 6, 7, 8));
    const std::vector<uint8_t> bytes = Store(list);

    // The cuts fall inside the count, inside the class name and inside the last coordinate of the
    // second point. In the last case one point has already been read whole, so loaded points may
    // replace the old ones only after the whole list has been read.
    for (size_t cut : {size_t(1), size_t(10), bytes.size() - 1}) {
        CArchive in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        CControlPtList target;
        target.AddCopy(CControlPt(9, 9, 9, 9));
        EXPECT_THROW(target.Serialize(in), CArchiveException) << cut;
        ASSERT_EQ(target.GetCount(), 1) << cut;
        EXPECT_EQ(target.GetAt(0)->m_sourceX, 9.0);
    }
    // A count far beyond the bytes is refused before anything is allocated.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    // The first two bytes, 0xFFFF, announce a 32-bit count, here 0x7FFFFFFF, or 2147483647 points
    // with no bytes behind them.
    CArchive in(huge);
    CControlPtList target;
    EXPECT_THROW(target.Serialize(in), CArchiveException);
    // A null element is refused.
    std::vector<uint8_t> null = {1, 0, 0, 0};
    // The bytes give a count of 1 and then the tag 0, which stands for a null object.
    CArchive in2(null);
    EXPECT_THROW(target.Serialize(in2), CArchiveException);
}

TEST(ControlPtDraw, RedCircleWithCrossAtTheRoundedClientPoint)
{
    CControlPtList list;
    list.AddCopy(CControlPt(10.2, 20.6, 0, 0));
    // This point maps to (-10, -10). Adding 0.5 and truncating gives -9, so its circle starts at
    // -9 - 3 = -12; rounding to the nearest would give -13.
    list.AddCopy(CControlPt(0, 0, 0, 0));
    RecordingDrawContext dc;
    // Zoom 2, origin (5, 5): client = 2 (image - 5).
    ImageToClientFn toClient = [](const CPointf &p) { return CPointf(2 * (p.x - 5), 2 * (p.y - 5)); };
    ASSERT_TRUE(list.Draw(dc, toClient));
    // Each point makes three operations in a fixed order: circle, horizontal line, vertical line.
    // The second point therefore starts at index 3. The assertion must come before any indexing.
    ASSERT_EQ(dc.ops.size(), 6u);
    // (10.2, 20.6) -> (10.4, 31.2) -> (10, 31).
    EXPECT_EQ(dc.ops[0].kind, "ellipse");
    // The box reaches 3 to the left of and above the centre (10, 31) and 4 to the right and below,
    // giving 7 to 14 and 28 to 35. The cross lines span the same ranges.
    EXPECT_EQ(dc.ops[0].rect.left, 7);
    EXPECT_EQ(dc.ops[0].rect.top, 28);
    EXPECT_EQ(dc.ops[0].rect.right, 14);
    EXPECT_EQ(dc.ops[0].rect.bottom, 35);
    EXPECT_EQ(dc.ops[1].points[0].x, 7);
    EXPECT_EQ(dc.ops[1].points[1].x, 14);
    EXPECT_EQ(dc.ops[1].points[0].y, 31);
    EXPECT_EQ(dc.ops[2].points[0].y, 28);
    EXPECT_EQ(dc.ops[2].points[1].y, 35);
    for (const auto &op : dc.ops) {
        EXPECT_EQ(op.pen.colour, RGB(255, 0, 0));
        EXPECT_EQ(op.pen.width, 1);
        EXPECT_EQ(op.pen.style, PenStyle::Solid);
    }
    // (0, 0) -> (-10, -10): rounding truncates toward zero after adding 0.5.
    EXPECT_EQ(dc.ops[3].rect.left, -12);
}
