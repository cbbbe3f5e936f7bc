/*
 * Hand-filled image records are turned into the document's georeference and back, with results
 * compared field by field. SetTies and SetScale fill the record's tie points and pixel scale, and
 * the matrix is copied in directly. SyncGeoTiffGeoreference then moves data between the record and
 * either the control points or the world transform, its last argument choosing the direction. A
 * nonzero result also covers the case where nothing was moved; zero is what a failed allocation
 * gives. The remaining tests take a transform straight from a record with GetRecordGeoTransform
 * and compute a warp's extent with ComputeWarpBounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/TestSupport.h"
#include "georef/ControlPt.h"
#include "georef/GeoTiffGeoref.h"
#include "georef/Tfw.h"
#include "georef/WarpBounds.h"
#include "raster/RasterImage.h"

namespace {

// Gives the record the tie points (6 doubles each) in a locked global block.
void SetTies(CRasterImage &image, const std::vector<double> &ties)
{
    // The previous block goes first, since the handle is about to be overwritten and nothing else
    // here would release it.
    GlobalRelease(image.hTiePoints);
    image.hTiePoints = nullptr;
    image.tiePoints = static_cast<double *>(
        GlobalAllocLocked(GMEM_FIXED, ties.size() * sizeof(double), &image.hTiePoints));
    ASSERT_NE(image.tiePoints, nullptr);
    std::copy(ties.begin(), ties.end(), image.tiePoints);
    // The count is in tie points, not doubles: a list of 18 values gives 3.
    image.tiePointCount = static_cast<int32_t>(ties.size() / RI_TIEPOINT_DOUBLES);
}

// Both scales are given as positive sizes. The flag is what makes the record count as having a
// scale, so the three values alone would not do.
void SetScale(CRasterImage &image, double sx, double sy)
{
    image.pixelScale[0] = sx;
    image.pixelScale[1] = sy;
    image.pixelScale[2] = 0;
    image.hasPixelScale = 1;
}

} // namespace

// The scale steps the tie back to pixel (0, 0): for the second record C = 120 - 2 * 10 = 100 and F
// = 860 + 2 * 20 = 900, the same as the first gives directly. E is -2 because rows run down while
// map y runs up.
TEST(GeoTiffGeoref, TieAndScaleBecomeTheWorldTransform)
{
    // The same georeference told by the tie at (0, 0) and by the tie at (10, 20).
    const std::vector<double> ties[] = {{0, 0, 0, 100, 900, 0}, {10, 20, 0, 120, 860, 0}};
    for (const auto &tie : ties) {
        CRasterImage image;
        SetTies(image, tie);
        SetScale(image, 2, 2);
        CControlPtList points;
        CTfw tfw;
        ASSERT_NE(SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffFromImage), 0);
        EXPECT_EQ(tfw.m_type, 3);
        EXPECT_EQ(tfw.m_A, 2);
        EXPECT_EQ(tfw.m_B, 0);
        EXPECT_EQ(tfw.m_C, 100);
        EXPECT_EQ(tfw.m_D, 0);
        EXPECT_EQ(tfw.m_E, -2);
        EXPECT_EQ(tfw.m_F, 900);
        // One tie point with a scale is a complete world transform, so it must not also turn up as
        // a control point.
        EXPECT_TRUE(points.IsEmpty());
    }
}

TEST(GeoTiffGeoref, ThreeTiePointsBecomeControlPointsAndGoBack)
{
    CRasterImage image;
    SetTies(image, {0, 0, 0, 452000, 5412000, 0, 300, 0, 0, 452150, 5411990, 0, 0, 200, 0, 452010, 5411900, 0});
    // With three tie points the scale must not win: they still become control points rather than a
    // world transform.
    SetScale(image, 0.5, 0.5);
    CControlPtList points;
    points.AddCopy(CControlPt(1, 1, 1, 1)); // replaced
    CTfw tfw;
    // The 7 and 9 are marker values, so that an unwanted write to the world transform would show.
    tfw.Set(1, 0, 7, 0, -1, 9);
    ASSERT_NE(SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffFromImage), 0);
    ASSERT_EQ(points.GetCount(), 3);
    EXPECT_EQ(points.GetAt(1)->m_sourceX, 300);
    EXPECT_EQ(points.GetAt(1)->m_targetX, 452150);
    EXPECT_EQ(points.GetAt(2)->m_sourceY, 200);
    EXPECT_EQ(points.GetAt(2)->m_targetY, 5411900);
    EXPECT_EQ(tfw.m_C, 7); // the world transform is not touched

    // Back into a fresh record.
    points.GetAt(0)->m_targetX = 451999.5;
    CRasterImage out;
    // The scale is set beforehand so that the check for its removal below means something.
    SetScale(out, 0.5, 0.5);
    // Both a world transform and three control points are on offer here, and the points take
    // precedence.
    ASSERT_NE(SyncGeoTiffGeoreference(out, points, tfw, kGeoTiffToImage), 0);
    ASSERT_EQ(out.tiePointCount, 3);
    // Each tie point is six doubles of 8 bytes, hence 48.
    EXPECT_EQ(GlobalSize(out.hTiePoints), 3u * 48u);
    // The block stays locked once, as SetTies leaves it too, because tiePoints points straight
    // into it.
    EXPECT_EQ(GlobalLockCount(out.hTiePoints), 1u);
    const double want[18] = {0, 0, 0, 451999.5, 5412000, 0, 300, 0, 0, 452150, 5411990, 0, 0, 200, 0, 452010, 5411900, 0};
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(out.tiePoints[i], want[i]) << i;
    // A scale beside them would make GDAL place the sheet by the first tie
    // point and the scale alone.
    EXPECT_EQ(out.hasPixelScale, 0);
    EXPECT_EQ(out.hasModelTransform, 0);
}

TEST(GeoTiffGeoref, MatrixPathAndRotatedWorldTransformsRoundTrip)
{
    CRasterImage image;
    // The matrix is stored row by row: A, B, 0, C, then D, E, 0, F. The third column belongs to
    // height and stays zero. The coefficients are copied and not computed, so exact comparison is
    // right.
    const double m[16] = {0.433, 0.25, 0, 1000, 0.25, -0.433, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, image.modelTransform);
    image.hasModelTransform = 1;
    CControlPtList points;
    CTfw tfw;
    ASSERT_NE(SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffFromImage), 0);
    EXPECT_EQ(tfw.m_type, 3);
    EXPECT_EQ(tfw.m_A, 0.433);
    EXPECT_EQ(tfw.m_B, 0.25);
    EXPECT_EQ(tfw.m_C, 1000);
    EXPECT_EQ(tfw.m_D, 0.25);
    EXPECT_EQ(tfw.m_E, -0.433);
    EXPECT_EQ(tfw.m_F, 2000);

    // A rotated world transform goes out as the matrix alone (a stale tie
    // point and scale are dropped) and comes back whole.
    CRasterImage out;
    SetTies(out, {0, 0, 0, 5, 5, 0});
    SetScale(out, 3, 3);
    ASSERT_NE(SyncGeoTiffGeoreference(out, points, tfw, kGeoTiffToImage), 0);
    EXPECT_EQ(out.tiePointCount, 0);
    EXPECT_EQ(out.hTiePoints, nullptr);
    EXPECT_EQ(out.hasPixelScale, 0);
    ASSERT_EQ(out.hasModelTransform, 1);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(out.modelTransform[i], m[i]) << i;
    // A fresh transform is read into, so its values can come from nothing but the matrix just
    // written.
    CTfw back;
    ASSERT_NE(SyncGeoTiffGeoreference(out, points, back, kGeoTiffFromImage), 0);
    EXPECT_EQ(back.m_B, 0.25);
    EXPECT_EQ(back.m_D, 0.25);
    EXPECT_EQ(back.m_F, 2000);

    // A north-up world transform goes out as one tie point and a scale, and
    // an older matrix is dropped.
    CTfw north;
    north.Set(2, 0, 100, 0, -2, 900);
    // The record still holds the matrix from the step above, which makes this a change from one
    // form to the other. E = -2 is stored as a scale of +2, and the tie puts pixel (0, 0) at (100,
    // 900).
    ASSERT_NE(SyncGeoTiffGeoreference(out, points, north, kGeoTiffToImage), 0);
    ASSERT_EQ(out.tiePointCount, 1);
    const double tie[6] = {0, 0, 0, 100, 900, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(out.tiePoints[i], tie[i]) << i;
    EXPECT_EQ(out.hasPixelScale, 1);
    EXPECT_EQ(out.pixelScale[0], 2);
    EXPECT_EQ(out.pixelScale[1], 2);
    EXPECT_EQ(out.pixelScale[2], 0);
    EXPECT_EQ(out.hasModelTransform, 0);
}

// One transform and one control point are handed to all the reads in turn and checked once at the
// end, so a stray write by one of them is caught there. Each call still reports success, since
// having no georeference is not a failure.
TEST(GeoTiffGeoref, RecordsWithoutUsableGeoreferenceChangeNothing)
{
    CTfw tfw;
    CControlPtList points;
    points.AddCopy(CControlPt(1, 2, 3, 4));
    // Two tie points and no matrix; one tie point without a scale; nothing;
    // a count the block does not hold.
    {
        CRasterImage image;
        SetTies(image, {0, 0, 0, 1, 1, 0, 5, 5, 0, 9, 9, 0});
        EXPECT_NE(SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffFromImage), 0);
    }
    {
        CRasterImage image;
        SetTies(image, {0, 0, 0, 1, 1, 0});
        EXPECT_NE(SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffFromImage), 0);
    }
    {
        CRasterImage image;
        EXPECT_NE(SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffFromImage), 0);
    }
    {
        CRasterImage image;
        SetTies(image, {0, 0, 0, 1, 1, 0, 5, 5, 0, 9, 9, 0});
        // The block holds two tie points, 12 doubles, while the count claims 18. Trusting the
        // count would read past the end of the block.
        image.tiePointCount = 3;
        EXPECT_NE(SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffFromImage), 0);
        double x[4], y[4];
        EXPECT_FALSE(GetRecordGeoTransform(image, x, y, FALSE));
    }
    EXPECT_FALSE(tfw.IsPresent());
    ASSERT_EQ(points.GetCount(), 1);
    EXPECT_EQ(points.GetAt(0)->m_targetY, 4);

    // Nothing to write leaves the record alone.
    CRasterImage image;
    SetTies(image, {0, 0, 0, 1, 1, 0});
    CControlPtList two;
    two.AddCopy(CControlPt(1, 2, 3, 4));
    two.AddCopy(CControlPt(5, 6, 7, 8));
    // Two points are too few to write and the world transform is not set, so the old tie point has
    // to survive. Element 3 is its map x.
    EXPECT_NE(SyncGeoTiffGeoreference(image, two, tfw, kGeoTiffToImage), 0);
    EXPECT_EQ(image.tiePointCount, 1);
    EXPECT_EQ(image.tiePoints[3], 1);
}

// The old tie point does not survive a failed write: pointer, handle and count are all cleared
// together, so the record never claims points it has no block for.
TEST(GeoTiffGeoref, NoMemoryForTiePointsLeavesTheRecordWithoutThem)
{
    CControlPtList points;
    points.AddCopy(CControlPt(0, 0, 10, 20));
    points.AddCopy(CControlPt(10, 0, 30, 20));
    points.AddCopy(CControlPt(0, 10, 10, 0));
    CTfw tfw;
    CRasterImage image;
    SetTies(image, {0, 0, 0, 1, 1, 0});
    {
        // The inner block ends the injected failure before the checks and the next allocation.
        InjectAllocFailure fail(1);
        EXPECT_EQ(SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffToImage), 0);
    }
    EXPECT_EQ(image.tiePointCount, 0);
    EXPECT_EQ(image.tiePoints, nullptr);
    EXPECT_EQ(image.hTiePoints, nullptr);

    // With no control points the north-up transform is written instead. It needs a block for its
    // single tie point, so it can fail in the same way.
    CControlPtList none;
    tfw.Set(2, 0, 100, 0, -2, 900);
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(SyncGeoTiffGeoreference(image, none, tfw, kGeoTiffToImage), 0);
    }
    EXPECT_EQ(image.tiePointCount, 0);
}

// Coefficients come in the four-term order column, row, column times row, constant. An affine
// georeference therefore has 0 in element 2 and its offset in element 3.
TEST(GeoTiffGeoref, RecordTransformForEachKindOfGeoreference)
{
    // Three tie points: the fit through them, both ways.
    CRasterImage ties;
    SetTies(ties, {0, 0, 0, 100, 900, 0, 50, 0, 0, 200, 900, 0, 0, 25, 0, 100, 850, 0});
    double x[4], y[4];
    ASSERT_TRUE(GetRecordGeoTransform(ties, x, y, FALSE));
    // From the ties, x grows by (200 - 100) / 50 = 2 per column and y by (850 - 900) / 25 = -2 per
    // row. These come out of a fit, hence the tolerances.
    EXPECT_NEAR(x[0], 2, 1e-12);
    EXPECT_NEAR(x[3], 100, 1e-9);
    EXPECT_NEAR(y[1], -2, 1e-12);
    EXPECT_NEAR(y[3], 900, 1e-9);
    ASSERT_TRUE(GetRecordGeoTransform(ties, x, y, TRUE));
    double col, row;
    // Map to pixel: (200 - 100) / 2 = 50 and (850 - 900) / -2 = 25, a corner that is not among the
    // tie points.
    ApplyTransformRecord(x, y, 4, 200, 850, &col, &row);
    EXPECT_NEAR(col, 50, 1e-9);
    EXPECT_NEAR(row, 25, 1e-9);

    // Tie and scale.
    CRasterImage scaled;
    SetTies(scaled, {10, 20, 0, 120, 860, 0});
    SetScale(scaled, 2, 2);
    ASSERT_TRUE(GetRecordGeoTransform(scaled, x, y, FALSE));
    const double wantX[4] = {2, 0, 0, 100}, wantY[4] = {0, -2, 0, 900};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(x[i], wantX[i]);
        EXPECT_EQ(y[i], wantY[i]);
    }

    // The matrix, inverted.
    CRasterImage matrix;
    // Rows drive x and columns drive y here, so A and E are both zero. An inverse that divided by
    // either would fail, though the determinant, -0.25, is sound. Row 7 and column 3 give (1003.5,
    // 2001.5).
    const double m[16] = {0, 0.5, 0, 1000, 0.5, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, matrix.modelTransform);
    matrix.hasModelTransform = 1;
    ASSERT_TRUE(GetRecordGeoTransform(matrix, x, y, TRUE));
    ApplyTransformRecord(x, y, 4, 1000 + 0.5 * 7, 2000 + 0.5 * 3, &col, &row);
    EXPECT_NEAR(col, 3, 1e-12);
    EXPECT_NEAR(row, 7, 1e-12);

    // Collinear tie points cannot be fitted; no georeference at all fails.
    CRasterImage line;
    SetTies(line, {0, 0, 0, 1, 1, 0, 1, 1, 0, 2, 2, 0, 2, 2, 0, 3, 3, 0});
    EXPECT_FALSE(GetRecordGeoTransform(line, x, y, FALSE));
    CRasterImage bare;
    EXPECT_FALSE(GetRecordGeoTransform(bare, x, y, FALSE));
}

TEST(WarpBounds, ThreePointsGiveTheExactAffineExtentTwoGiveNothing)
{
    CRasterImage image;
    // The far corner is the last pixel, (100, 50), not (101, 51), which is why the bounds below
    // come out in round numbers. No pixels are allocated, as the size is enough.
    image.width = 101;
    image.height = 51;
    CControlPtList points;
    // Rotation by 90 degrees with 2x scale and an offset: (x, y) -> (10 - 2y, 2x + 5.5).
    for (const auto &s : {std::pair<double, double>{0, 0}, {100, 0}, {0, 50}}) {
        CControlPt *pt = points.AddNew();
        pt->m_sourceX = s.first;
        pt->m_sourceY = s.second;
        pt->m_targetX = 10 - 2 * s.second;
        pt->m_targetY = 2 * s.first + 5.5;
    }
    RECT r = {-1, -1, -1, -1};
    ASSERT_EQ(ComputeWarpBounds(image, points, &r), 1);
    // Corners map to x in {10, -90}, y in {5.5, 205.5}; truncated toward zero.
    EXPECT_EQ(r.left, -90);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 205);

    // This removes the point at (0, 50) and leaves two on row 0. The rectangle's own values must
    // then outlast the refusal.
    points.Delete(points.GetAt(2));
    RECT untouched = {1, 2, 3, 4};
    EXPECT_EQ(ComputeWarpBounds(image, points, &untouched), 0);
    EXPECT_EQ(untouched.right, 3);

    // Three collinear points cannot be fitted either.
    points.AddCopy(CControlPt(200, 0, 5, 5));
    EXPECT_EQ(ComputeWarpBounds(image, points, &untouched), 0);
    EXPECT_EQ(untouched.left, 1);
}
