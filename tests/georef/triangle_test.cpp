#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/UiServices.h"

namespace {

void Target(double x, double y, double *X, double *Y)
{
    *X = 0.5 * x + 0.02 * y + 1000.0;
    *Y = -0.03 * x - 0.5 * y + 2000.0;
}

CControlPtList &AddMapped(CControlPtList &list, std::initializer_list<std::pair<double, double>> sources)
{
    for (const auto &s : sources) {
        CControlPt *pt = list.AddNew();
        pt->m_sourceX = s.first;
        pt->m_sourceY = s.second;
        Target(s.first, s.second, &pt->m_targetX, &pt->m_targetY);
    }
    return list;
}

// A control point whose target is off the affine map, so that each triangle
// carries its own transform.
void Bend(CControlPt *pt, double dx, double dy)
{
    pt->m_targetX += dx;
    pt->m_targetY += dy;
}

const RECT kWorkspace = {0, 0, 300, 200};

} // namespace

TEST(Triangulation, ThreePointsAndCornersCoverEveryPixelAndHitEveryControlPoint)
{
    CControlPtList points;
    AddMapped(points, {{60, 50}, {220, 70}, {140, 160}});
    Bend(points.GetAt(2), 7.0, -4.0);
    CTriangleList triangles;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    ASSERT_TRUE(triangles.Triangulate(points, kWorkspace, FALSE));
    EXPECT_TRUE(ui.events.empty());
    // Seven vertices, none on the hull's inside but the three: 2 * 7 - 4 - 2 = 8 triangles.
    EXPECT_EQ(triangles.GetCount(), 8);

    for (int y = 0; y <= 200; y++)
        for (int x = 0; x <= 300; x++) {
            bool inside = false;
            for (int i = 0; i < triangles.GetCount() && !inside; i++)
                inside = triangles.GetAt(i)->ContainsPointf(static_cast<float>(x), static_cast<float>(y));
            ASSERT_TRUE(inside) << x << "," << y;
            double X, Y;
            ASSERT_TRUE(triangles.MapPixel(x, y, &X, &Y));
        }

    for (const CControlPt *pt : points) {
        double X, Y;
        ASSERT_TRUE(triangles.MapPoint(pt->m_sourceX, pt->m_sourceY, &X, &Y));
        EXPECT_NEAR(X, pt->m_targetX, 1e-9);
        EXPECT_NEAR(Y, pt->m_targetY, 1e-9);
        ASSERT_TRUE(triangles.MapPixel(static_cast<int>(pt->m_sourceX), static_cast<int>(pt->m_sourceY), &X, &Y));
        EXPECT_NEAR(X, pt->m_targetX, 1e-9);
        EXPECT_NEAR(Y, pt->m_targetY, 1e-9);
    }
    // The triangles' own corners are exact too.
    for (int i = 0; i < triangles.GetCount(); i++)
        for (const CControlPt &v : triangles.GetAt(i)->m_vertex) {
            double X, Y;
            triangles.GetAt(i)->Map(v.m_sourceX, v.m_sourceY, &X, &Y);
            EXPECT_NEAR(X, v.m_targetX, 1e-9);
            EXPECT_NEAR(Y, v.m_targetY, 1e-9);
        }
}

TEST(Triangulation, EstimatedCornersAndACornerHeldByAControlPoint)
{
    // On an affine map the estimate from the two nearest points (differing
    // in x and y) follows the map's diagonal slopes.
    CControlPtList points;
    AddMapped(points, {{0, 0}, {100, 50}, {200, 150}, {50, 120}});
    CControlPtList work(points);
    ASSERT_TRUE(work.AddWorkspaceCorners(kWorkspace));
    // (0, 0) is a control point: only three corners are added, in the order
    // top-right, bottom-left, bottom-right.
    ASSERT_EQ(work.GetCount(), 7);
    EXPECT_EQ(work.GetAt(4)->m_sourceX, 300);
    EXPECT_EQ(work.GetAt(4)->m_sourceY, 0);
    EXPECT_EQ(work.GetAt(5)->m_sourceX, 0);
    EXPECT_EQ(work.GetAt(5)->m_sourceY, 200);
    EXPECT_EQ(work.GetAt(6)->m_sourceX, 300);
    EXPECT_EQ(work.GetAt(6)->m_sourceY, 200);

    // Top-right (300, 0): nearest (200, 150), then (100, 50).
    const CControlPt &p = *points.GetAt(2), &q = *points.GetAt(1);
    const double kx = (p.m_targetX - q.m_targetX) / (p.m_sourceX - q.m_sourceX);
    const double ky = (p.m_targetY - q.m_targetY) / (p.m_sourceY - q.m_sourceY);
    EXPECT_DOUBLE_EQ(work.GetAt(4)->m_targetX, p.m_targetX + (300 - p.m_sourceX) * kx);
    EXPECT_DOUBLE_EQ(work.GetAt(4)->m_targetY, p.m_targetY + (0 - p.m_sourceY) * ky);

    CControlPtList two;
    AddMapped(two, {{1, 1}, {5, 5}});
    EXPECT_FALSE(two.AddWorkspaceCorners(kWorkspace));
    EXPECT_EQ(two.GetCount(), 2);
}

TEST(Triangulation, FailuresLeaveTheListEmpty)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CTriangleList triangles;
    CControlPtList good;
    AddMapped(good, {{60, 50}, {220, 70}, {140, 160}});
    ASSERT_TRUE(triangles.Triangulate(good, kWorkspace, FALSE));

    // Fewer than 3 points.
    CControlPtList two;
    AddMapped(two, {{60, 50}, {220, 70}});
    EXPECT_FALSE(triangles.Triangulate(two, kWorkspace, FALSE));
    EXPECT_TRUE(triangles.IsEmpty());

    // Sources on one vertical line: no corner can be estimated, no triple is
    // accepted, and nothing maps.
    ASSERT_TRUE(triangles.Triangulate(good, kWorkspace, FALSE));
    CControlPtList line;
    AddMapped(line, {{100, 10}, {100, 90}, {100, 150}});
    EXPECT_FALSE(triangles.Triangulate(line, kWorkspace, FALSE));
    EXPECT_TRUE(triangles.IsEmpty());
    double X = -1, Y = -1;
    EXPECT_FALSE(triangles.MapPoint(100, 50, &X, &Y));
    EXPECT_FALSE(triangles.MapPixel(100, 50, &X, &Y));
    EXPECT_EQ(X, -1);
    EXPECT_EQ(Y, -1);
    EXPECT_TRUE(ui.events.empty());

    // Inverse with two control points on one target: a triangle whose map
    // corners lie on a line cannot be fitted.
    CControlPtList shared;
    AddMapped(shared, {{60, 50}, {220, 70}, {140, 160}});
    shared.GetAt(1)->m_targetX = shared.GetAt(0)->m_targetX;
    shared.GetAt(1)->m_targetY = shared.GetAt(0)->m_targetY;
    EXPECT_FALSE(triangles.Triangulate(shared, kWorkspace, TRUE));
    EXPECT_TRUE(triangles.IsEmpty());
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[0], "Can not calculate transformation parameters.");
    EXPECT_EQ(ui.Messages()[1], "Reselect control points.");
}

TEST(Triangulation, InverseListMapsMapPointsBackToPixels)
{
    // A map without shear: the corners' estimated targets (separate x and y
    // slopes) then fit it, and only the bent point makes the map piecewise.
    CControlPtList points;
    const double sources[4][2] = {{60, 50}, {220, 70}, {140, 160}, {30, 170}};
    for (const auto &s : sources)
        points.AddCopy(CControlPt(s[0], s[1], 0.5 * s[0] + 1000, -0.5 * s[1] + 2000));
    Bend(points.GetAt(3), -3.0, 2.0);
    CTriangleList forward, inverse;
    ASSERT_TRUE(forward.Triangulate(points, kWorkspace, FALSE));
    ASSERT_TRUE(inverse.Triangulate(points, kWorkspace, TRUE));
    ASSERT_EQ(inverse.GetCount(), forward.GetCount());
    // The inverse triangles hold map corners.
    EXPECT_EQ(inverse.GetAt(0)->m_vertex[0].m_sourceX, forward.GetAt(0)->m_vertex[0].m_targetX);
    // Where the piecewise map does not fold over (every triangle keeps its
    // orientation), the inverse list undoes the forward one.
    for (int i = 0; i < forward.GetCount(); i++) {
        const CControlPt *v = forward.GetAt(i)->m_vertex;
        const double pixelArea = (v[1].m_sourceX - v[0].m_sourceX) * (v[2].m_sourceY - v[0].m_sourceY) -
                                 (v[2].m_sourceX - v[0].m_sourceX) * (v[1].m_sourceY - v[0].m_sourceY);
        const double mapArea = (v[1].m_targetX - v[0].m_targetX) * (v[2].m_targetY - v[0].m_targetY) -
                               (v[2].m_targetX - v[0].m_targetX) * (v[1].m_targetY - v[0].m_targetY);
        ASSERT_LT(pixelArea * mapArea, 0) << "triangle " << i << " folds";
    }
    for (double x : {5.0, 61.0, 150.5, 290.0})
        for (double y : {3.0, 99.0, 180.25}) {
            double X, Y, bx, by;
            ASSERT_TRUE(forward.MapPoint(x, y, &X, &Y));
            ASSERT_TRUE(inverse.MapPoint(X, Y, &bx, &by));
            EXPECT_NEAR(bx, x, 1e-6) << x << "," << y;
            EXPECT_NEAR(by, y, 1e-6) << x << "," << y;
        }
}

TEST(Triangulation, OutsideTheHullTheNearestCentroidMapsWithinItsLimit)
{
    CControlPtList points;
    AddMapped(points, {{60, 50}, {220, 70}, {140, 160}});
    Bend(points.GetAt(0), 5, 5);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(points, kWorkspace, FALSE));
    for (const auto &p : {std::pair<double, double>{-50, -20}, {400, 100}, {150, 260}}) {
        for (int i = 0; i < triangles.GetCount(); i++)
            ASSERT_FALSE(triangles.GetAt(i)->ContainsPoint(p.first, p.second));
        const CTriangle *nearest = triangles.FindNearestCentroid(p.first, p.second);
        ASSERT_NE(nearest, nullptr);
        // No other centroid is nearer.
        double cx, cy;
        nearest->GetCentroid(&cx, &cy);
        const double best = (p.first - cx) * (p.first - cx) + (p.second - cy) * (p.second - cy);
        for (int i = 0; i < triangles.GetCount(); i++) {
            triangles.GetAt(i)->GetCentroid(&cx, &cy);
            EXPECT_GE((p.first - cx) * (p.first - cx) + (p.second - cy) * (p.second - cy), best);
        }
        double X, Y, wantX, wantY;
        ASSERT_TRUE(triangles.MapPoint(p.first, p.second, &X, &Y));
        nearest->Map(p.first, p.second, &wantX, &wantY);
        EXPECT_EQ(X, wantX);
        EXPECT_EQ(Y, wantY);
    }
    // Beyond 10^4 pixels (squared distance 99999999) nothing maps.
    double X = 7, Y = 7;
    EXPECT_FALSE(triangles.MapPoint(20000, 100, &X, &Y));
    EXPECT_EQ(X, 7);
    EXPECT_TRUE(triangles.MapPoint(9000, 100, &X, &Y));
}

TEST(Triangulation, CoCircularPointsGiveBothDiagonalsAndTheFirstTriangleWins)
{
    // The four corners of the workspace are control points, all on one circle.
    CControlPtList points;
    AddMapped(points, {{0, 0}, {300, 0}, {0, 200}, {300, 200}});
    Bend(points.GetAt(3), 10, 10);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(points, kWorkspace, FALSE));
    EXPECT_EQ(triangles.GetCount(), 4);
    // (100, 60) lies in two overlapping triangles; the first in list order maps it.
    int first = -1, containing = 0;
    for (int i = 0; i < triangles.GetCount(); i++)
        if (triangles.GetAt(i)->ContainsPoint(100, 60)) {
            containing++;
            if (first < 0)
                first = i;
        }
    EXPECT_EQ(containing, 2);
    double X, Y, wantX, wantY;
    ASSERT_TRUE(triangles.MapPoint(100, 60, &X, &Y));
    triangles.GetAt(first)->Map(100, 60, &wantX, &wantY);
    EXPECT_EQ(X, wantX);
    EXPECT_EQ(Y, wantY);
}

TEST(Triangulation, FastSearchEqualsTheReferenceOnRandomSets)
{
    std::mt19937 rng(20240611u);
    for (int set = 0; set < 50; set++) {
        const int n = 3 + set % 37;
        std::vector<double> x, y;
        // Every fifth set on a coarse lattice, where co-circular ties abound.
        const bool lattice = set % 5 == 0;
        std::uniform_real_distribution<double> u(0.0, 500.0);
        std::uniform_int_distribution<int> g(0, 6);
        for (int i = 0; i < n; i++) {
            x.push_back(lattice ? 50.0 * g(rng) : u(rng));
            y.push_back(lattice ? 50.0 * g(rng) : u(rng));
        }
        std::vector<int> fast, reference;
        ASSERT_TRUE(FindDelaunayTriples(x, y, &fast));
        ASSERT_TRUE(FindDelaunayTriplesReference(x, y, &reference));
        EXPECT_EQ(fast, reference) << "set " << set << " of " << n << " points";
    }
}

TEST(Triangulation, DrawJoinsTheCornersOfEveryTriangle)
{
    CControlPtList points;
    AddMapped(points, {{60, 50}, {220, 70}, {140, 160}});
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(points, kWorkspace, FALSE));
    RecordingDrawContext dc;
    triangles.Draw(dc, [](const CPointf &p) { return CPointf(p.x / 2, p.y / 2); });
    ASSERT_EQ(dc.ops.size(), 3u * static_cast<size_t>(triangles.GetCount()));
    const CTriangle &t = *triangles.GetAt(0);
    EXPECT_EQ(dc.ops[0].points[0].x, static_cast<int>(t.m_vertex[0].m_sourceX / 2 + 0.5));
    EXPECT_EQ(dc.ops[0].points[1].y, static_cast<int>(t.m_vertex[1].m_sourceY / 2 + 0.5));
    EXPECT_EQ(dc.ops[2].points[1].x, dc.ops[0].points[0].x);
    for (const auto &op : dc.ops) {
        EXPECT_EQ(op.kind, "polyline");
        EXPECT_EQ(op.pen.colour, RGB(50, 50, 250));
    }
}
