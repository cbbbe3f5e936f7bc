/*
 * Two ways a CChain takes its vertices from other modules are checked here. The first copies a
 * traced PointChain into a line. The second maps a line's vertices through triangles spanned over
 * control points, which must exist before Triangulate runs.
 */
#include <gtest/gtest.h>

#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "vector/Chain.h"
#include "vectorize/Simplify.h"

TEST(ChainFrom, PointChainOfAClosedTrace)
{
    PointChain traced;
    traced.AppendFirstMidpoint(2, 2, 2, 2);
    traced.AppendPoint(6, 2);
    traced.AppendPoint(6, 5);
    traced.m_closed = TRUE;
    CChain line;
    // A vertex set beforehand shows that the copy replaces the contents: four vertices come out,
    // not five.
    line.AddPoint(100, 100);
    ASSERT_TRUE(CopyPointChainToChain(traced, line));
    ASSERT_EQ(line.GetCount(), 4);
    EXPECT_EQ(line.GetPoint(0).x, 2.0f);
    EXPECT_EQ(line.GetPoint(3).x, 2.0f); // closed: the first point again
    EXPECT_EQ(line.GetPoint(3).y, 2.0f);
    EXPECT_EQ(traced.m_count, 4);
}

TEST(ChainFrom, TrianglesMapEveryVertexTheyReach)
{
    // An affine map x' = 2x + 10, y' = 3y - 5 through four control points.
    CControlPtList points;
    const double src[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    for (const auto &s : src) {
        CControlPt *p = points.AddNew();
        p->m_sourceX = s[0];
        p->m_sourceY = s[1];
        p->m_targetX = 2 * s[0] + 10;
        p->m_targetY = 3 * s[1] - 5;
    }
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(points, RECT{0, 0, 100, 100}, FALSE));
    CChain line;
    line.AddPoint(10, 20);
    line.AddPoint(50, 60);
    line.TransformByTriangles(&triangles);
    // The affine map gives 2 * 10 + 10 = 30 and 3 * 20 - 5 = 55 for (10, 20).
    EXPECT_NEAR(line.GetPoint(0).x, 30.0f, 1e-3);
    EXPECT_NEAR(line.GetPoint(0).y, 55.0f, 1e-3);
    EXPECT_NEAR(line.GetPoint(1).x, 110.0f, 1e-3);
    line.TransformByTriangles(nullptr); // nothing without a list
    EXPECT_NEAR(line.GetPoint(1).y, 175.0f, 1e-3);
}
