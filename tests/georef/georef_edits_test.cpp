// Image edits keep the georeference: after a crop, flip, rotation or
// resampling, the pixel that now shows a ground point maps to that same
// ground point, through the refitted control points and through the
// refitted world transform alike.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "georef/ControlPt.h"
#include "georef/GeorefEdits.h"
#include "georef/Tfw.h"
#include "pixkit.h"
#include "raster/ImageGeometry.h"
#include "support/TestImages.h"

namespace {

// The georeference before the edit: a rotated, sheared map of the image.
void Ground(double col, double row, double *X, double *Y)
{
    *X = 0.5 * col + 0.08 * row + 452000.0;
    *Y = 0.06 * col - 0.45 * row + 5412000.0;
}

CTfw GroundTfw()
{
    CTfw t;
    t.Set(0.5, 0.08, 452000.0, 0.06, -0.45, 5412000.0);
    return t;
}

void AddGroundPoints(CControlPtList &list)
{
    const double src[5][2] = {{12, 7}, {280, 15}, {150, 180}, {35, 160}, {240, 120}};
    for (const auto &s : src) {
        CControlPt *pt = list.AddNew();
        pt->m_sourceX = s[0];
        pt->m_sourceY = s[1];
        Ground(s[0], s[1], &pt->m_targetX, &pt->m_targetY);
    }
}

struct Edit {
    std::string name;
    // Applies the edit to the georeference.
    std::function<void(CControlPtList &, CTfw &)> apply;
    // Where an old pixel position is after the edit, worked out by hand.
    std::function<void(double, double, double *, double *)> moved;
    double tolerance; // map units
};

const RECT kImage = {0, 0, 300, 200};

std::vector<Edit> Edits()
{
    std::vector<Edit> edits;
    edits.push_back({"crop", [](CControlPtList &p, CTfw &t) { UpdateGeorefForCrop(p, t, RECT{40, 30, 260, 170}); },
                     [](double x, double y, double *nx, double *ny) { *nx = x - 40; *ny = y - 30; }, 1e-7});
    edits.push_back({"vertical flip", [](CControlPtList &p, CTfw &t) { UpdateGeorefForFlip(p, t, 1, kImage); },
                     [](double x, double y, double *nx, double *ny) { *nx = x; *ny = 200 - y; }, 1e-7});
    edits.push_back({"horizontal flip", [](CControlPtList &p, CTfw &t) { UpdateGeorefForFlip(p, t, 0, kImage); },
                     [](double x, double y, double *nx, double *ny) { *nx = 300 - x; *ny = y; }, 1e-7});
    // A quarter turn of the 300 x 200 image gives a 201 x 301 box whose
    // column j shows old row j and whose row i old column 300 - i: position
    // (x, y) goes to (y, 301 - x).
    edits.push_back({"rotate 90",
                     [](CControlPtList &p, CTfw &t) { UpdateGeorefForRotation(p, t, 90.0f, kImage, RECT{0, 0, 201, 301}); },
                     [](double x, double y, double *nx, double *ny) { *nx = y; *ny = 301 - x; }, 1e-7});
    for (float angle : {30.0f, -45.0f}) {
        // Other angles: a new pixel's centre shows the old image at its
        // index turned about the index of half the size.
        int w = 0, h = 0;
        GetRotatedSize(angle, 300, 200, &w, &h);
        const RECT after = {0, 0, w, h};
        edits.push_back({"rotate " + std::to_string(static_cast<int>(angle)),
                         [angle, after](CControlPtList &p, CTfw &t) {
                             UpdateGeorefForRotation(p, t, angle, kImage, after);
                         },
                         [angle, w, h](double x, double y, double *nx, double *ny) {
                             const double a = static_cast<double>(angle * 0.01745328f);
                             const double dx = x - 150, dy = y - 100;
                             *nx = dx * std::cos(a) + dy * std::sin(a) + w / 2 + 0.5;
                             *ny = -dx * std::sin(a) + dy * std::cos(a) + h / 2 + 0.5;
                         },
                         1e-7});
    }
    edits.push_back({"enlarge 2", [](CControlPtList &p, CTfw &t) { UpdateGeorefForResample(p, t, 2, FALSE); },
                     [](double x, double y, double *nx, double *ny) { *nx = 2 * x; *ny = 2 * y; }, 1e-7});
    // Reducing keeps the top-left pixel of each 4 x 4 block: old pixel 4 k
    // is new pixel k, centre on centre.
    edits.push_back({"reduce 4", [](CControlPtList &p, CTfw &t) { UpdateGeorefForResample(p, t, 4, TRUE); },
                     [](double x, double y, double *nx, double *ny) {
                         *nx = (x - 0.5) / 4 + 0.5;
                         *ny = (y - 0.5) / 4 + 0.5;
                     },
                     1e-7});
    return edits;
}

const double kProbes[][2] = {{0, 0}, {300, 200}, {57.5, 143.25}, {150, 100}, {299, 1}};

} // namespace

TEST(GeorefEdits, ControlPointsMapTheSameGroundPointAfterEachEdit)
{
    for (const Edit &e : Edits()) {
        CControlPtList points;
        AddGroundPoints(points);
        CTfw none;
        e.apply(points, none);
        EXPECT_FALSE(none.IsPresent()) << e.name;
        double x[4], y[4];
        ASSERT_TRUE(points.FitTransform(x, y, kTransformBilinear, FALSE)) << e.name;
        for (const auto &p : kProbes) {
            double nx, ny, X, Y, wantX, wantY;
            e.moved(p[0], p[1], &nx, &ny);
            ApplyTransformRecord(x, y, kTransformBilinear, nx, ny, &X, &Y);
            Ground(p[0], p[1], &wantX, &wantY);
            EXPECT_NEAR(X, wantX, e.tolerance) << e.name << " at " << p[0] << "," << p[1];
            EXPECT_NEAR(Y, wantY, e.tolerance) << e.name << " at " << p[0] << "," << p[1];
        }
    }
}

TEST(GeorefEdits, WorldTransformMapsTheSameGroundPointAfterEachEdit)
{
    for (const Edit &e : Edits()) {
        CControlPtList none;
        CTfw t = GroundTfw();
        e.apply(none, t);
        EXPECT_TRUE(none.IsEmpty()) << e.name;
        ASSERT_TRUE(t.IsPresent()) << e.name;
        for (const auto &p : kProbes) {
            double nx, ny, X, Y, wantX, wantY;
            e.moved(p[0], p[1], &nx, &ny);
            t.Map(nx, ny, &X, &Y);
            Ground(p[0], p[1], &wantX, &wantY);
            EXPECT_NEAR(X, wantX, e.tolerance) << e.name << " at " << p[0] << "," << p[1];
            EXPECT_NEAR(Y, wantY, e.tolerance) << e.name << " at " << p[0] << "," << p[1];
        }
    }
}

TEST(GeorefEdits, BothKindsPresentAreUpdatedTogether)
{
    for (const Edit &e : Edits()) {
        CControlPtList points;
        AddGroundPoints(points);
        CTfw t = GroundTfw();
        e.apply(points, t);
        double x[4], y[4];
        ASSERT_TRUE(points.FitTransform(x, y, kTransformBilinear, FALSE)) << e.name;
        double nx, ny, X1, Y1, X2, Y2;
        e.moved(57.5, 143.25, &nx, &ny);
        ApplyTransformRecord(x, y, kTransformBilinear, nx, ny, &X1, &Y1);
        t.Map(nx, ny, &X2, &Y2);
        EXPECT_NEAR(X1, X2, 2 * e.tolerance) << e.name;
        EXPECT_NEAR(Y1, Y2, 2 * e.tolerance) << e.name;
    }
}

TEST(GeorefEdits, FitBilinearTransformUsesAllPoints)
{
    CControlPtList points;
    double x[4], y[4];
    int order = 0;
    EXPECT_FALSE(FitBilinearTransform(points, x, y, &order));
    AddGroundPoints(points);
    ASSERT_TRUE(FitBilinearTransform(points, x, y, &order));
    EXPECT_EQ(order, 4);
    EXPECT_NEAR(x[0], 0.5, 1e-10);
    EXPECT_NEAR(x[2], 0.0, 1e-12);
    EXPECT_NEAR(y[3], 5412000.0, 1e-6);

    CControlPtList line;
    for (int i = 0; i < 5; i++)
        line.AddCopy(CControlPt(i, 2 * i, i, i));
    EXPECT_FALSE(FitBilinearTransform(line, x, y));
}

// The control points follow the image rotation itself: a control point on a
// marked pixel lands where the rotated image shows that pixel.
TEST(GeorefEdits, RotatedControlPointsFollowTheRotatedImage)
{
    for (float angle : {30.0f, 90.0f, -45.0f, 200.0f}) {
        auto img = MakeImage(61, 41, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
        ASSERT_TRUE(img);
        img->SetPixel8(20, 10, 200);
        ASSERT_EQ(RotateImage(img.get(), angle, 0), 1);
        CControlPtList points;
        points.AddCopy(CControlPt(20.5, 10.5, 0, 0));
        points.RotateSource(angle, 0, 0, 61, 41, RECT{0, 0, img->width, img->height});
        int found = 0;
        for (int y = 0; y < img->height; y++)
            for (int x = 0; x < img->width; x++)
                if (img->GetPixel8(x, y) == 200) {
                    found++;
                    EXPECT_NEAR(x + 0.5, points.GetAt(0)->m_sourceX, 1.5) << angle;
                    EXPECT_NEAR(y + 0.5, points.GetAt(0)->m_sourceY, 1.5) << angle;
                }
        EXPECT_GT(found, 0) << angle;
    }
}
