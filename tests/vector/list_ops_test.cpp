// Operations on whole line lists: IDs, colours and layers, clean-up and
// deletion by criterion, and the transforms that follow the image.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <random>
#include <vector>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "georef/ControlPt.h"
#include "georef/ImageWarp.h"
#include "georef/Triangle.h"
#include "georef/WarpBounds.h"
#include "raster/ImageGeometry.h"
#include "support/TestImages.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"

// This test program replaces the plain allocation functions (chain_test.cpp)
// with malloc and free. The nothrow forms, which the control-point fit uses,
// must take the same road: otherwise a sanitizer sees its own new[] memory
// released by free.
void *operator new(std::size_t n, const std::nothrow_t &) noexcept
{
    // The plain form is called so that the memory comes from whatever replacement the program has
    // installed. This function is noexcept, so a bad_alloc leaving it would end the program;
    // catching it turns a failed allocation into the null result that nothrow callers test for.
    try {
        return ::operator new(n);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t n, const std::nothrow_t &) noexcept
{
    // Forwards to the array form, not to the single-object one above, so that memory from new[]
    // still pairs with delete[].
    try {
        return ::operator new[](n);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

namespace {


} // namespace

TEST(ListIds, RenumberOnlyUnnumbered)
{
    CChainList list;
    list.m_idColors.SetRange(9, 12, 0x0000FF);
    CChain *a = AddLine(list, {{0, 0}, {1, 1}}, 0, 0.0f);
    CChain *b = AddLine(list, {{0, 0}, {1, 1}}, 0, 7.0f);
    CChain *c = AddLine(list, {{0, 0}, {1, 1}}, 0, 0.0f);
    // TRUE skips lines that already have an ID, and the run advances only on a line that gets one:
    // a takes 10, b keeps 7 and c takes 10 + 5 = 15. The colour follows the new ID, hence the
    // checks on m_color below.
    EXPECT_EQ(list.RenumberIds(10, 5, TRUE), 2);
    EXPECT_EQ(a->m_id, 10.0f);
    EXPECT_EQ(b->m_id, 7.0f);
    EXPECT_EQ(c->m_id, 15.0f);
    EXPECT_EQ(a->m_color, list.m_idColors.GetColor(10));
    EXPECT_EQ(c->m_color, list.m_idColors.GetColor(15));
    EXPECT_NE(a->m_color, c->m_color);
    // With FALSE the existing IDs are overwritten too, so the run 1, 2, 3 gives b the value 2.
    EXPECT_EQ(list.RenumberIds(1, 1, FALSE), 3);
    EXPECT_EQ(b->m_id, 2.0f);
    // A run past the int range stops at its end instead of wrapping.
    EXPECT_EQ(list.RenumberIds(2147483000, 1000, FALSE), 3);
    // Starting at 2147483000, one step of 1000 would already pass 2147483647. A wrapped number
    // would be negative and fail this check.
    EXPECT_GT(c->m_id, 2.0e9f);
}

TEST(ListIds, ConvertAndColour)
{
    CChainList list;
    list.m_idColors.SetRange(0, 5, 0x0000FF);
    CChain *a = AddLine(list, {{0, 0}}, 1, 2.5f);
    CChain *b = AddLine(list, {{0, 0}}, 2, 4.0f);
    // The first argument multiplies and the second is added afterwards: 2.5 * 2 + 1 = 6 and 4 * 2
    // + 1 = 9.
    list.ConvertIds(2.0f, 1.0f);
    EXPECT_EQ(a->m_id, 6.0f);
    EXPECT_EQ(b->m_id, 9.0f);
    a->m_id = 4.9f; // truncated to 4
    // Both lines start from the same neutral colour, so a change that leaks from layer 1 to the
    // line on layer 2 shows up.
    a->m_color = b->m_color = 0x00FF00;
    list.ApplyIdColorsOnLayer(1);
    EXPECT_EQ(a->m_color, 0x0000FFu);
    EXPECT_EQ(b->m_color, 0x00FF00u); // another layer
    CIDColorList other;
    other.SetRange(8, 10, 0x112233);
    list.ApplyIdColorsOnLayerWith(2, other);
    EXPECT_EQ(b->m_color, other.GetColor(9));
    list.SetLayerColor(1, 0xABCDEF);
    EXPECT_EQ(a->m_color, 0xABCDEFu);
}

TEST(ListLayers, ColoursAndAssignment)
{
    CLayerList layers;
    CLayer *one = layers.AddNewLayer();
    ASSERT_NE(one, nullptr);
    CChainList list;
    CChain *onCurrent = AddLine(list, {{0, 0}, {5, 5}}, 0);
    CChain *onOne = AddLine(list, {{100, 100}, {105, 105}}, one->m_id);
    onCurrent->m_color = 0x010101;
    // FALSE passes over lines on layer 0, so the hand-set colour survives; the later call with
    // TRUE recolours them as well.
    list.ApplyLayerColors(layers, FALSE);
    EXPECT_EQ(onCurrent->m_color, 0x010101u);
    EXPECT_EQ(onOne->m_color, layers.GetLayerColor(one->m_id));
    list.ApplyLayerColors(layers, TRUE);
    EXPECT_EQ(onCurrent->m_color, layers.GetLayerColor(0));

    list.SetLayerInRect(7, 0x222222, 2, Rect(-10, -10, 10, 10));
    EXPECT_EQ(onCurrent->m_layer, 7);
    EXPECT_EQ(onCurrent->m_penStyle, 2);
    EXPECT_EQ(onOne->m_layer, one->m_id);
    // A rectangle of zeros stands for no limit by place. The line at (100, 100) lies far outside
    // it and still moves to layer 8, and so does the other one.
    list.SetLayerInRect(8, 0x333333, 1, Rect(0, 0, 0, 0));
    EXPECT_EQ(onOne->m_layer, 8);

    CChainList empty;
    // There is nothing to compare here: the step passes if the call on a list without lines
    // returns normally.
    empty.SetLayerInRect(8, 0, 0, Rect(0, 0, 0, 0));

    onCurrent->m_measuredWidth = 3;
    onOne->m_measuredWidth = 6;
    // The upper limit belongs to the range: a width of 3 matches 2.5 to 3.0, while 6 does not and
    // that line stays on layer 8.
    EXPECT_EQ(list.SetLayerByMeasuredWidth(2.5f, 3.0f, 9, 0x444444), 1);
    EXPECT_EQ(onCurrent->m_layer, 9);
    EXPECT_EQ(onOne->m_layer, 8);
}

TEST(ListCleanUp, CloseAndStraightness)
{
    CChainList list;
    CChain *nearlyClosed = AddLine(list, {{0, 0}, {10, 0}, {10, 10}, {0.5f, 0.5f}});
    CChain *open = AddLine(list, {{0, 0}, {10, 0}, {10, 10}, {0, 9}});
    // The first line's ends are about 0.71 apart, within the limit of 1, so it is closed onto its
    // first point. The second line's ends are 9 apart and it keeps its four vertices.
    EXPECT_EQ(list.CloseChains(1.0f), 1);
    EXPECT_EQ(nearlyClosed->GetLastPoint(), CPointf(0, 0));
    EXPECT_EQ(open->GetCount(), 4);

    CChainList lines;
    AddLine(lines, {{3, 3}});                           // r² 0
    CChain *diagonal = AddLine(lines, {{0, 0}, {1, 1}, {2, 2}}); // r² 1
    // TRUE deletes lines whose r² is below the limit and FALSE those above it. The single vertex
    // (0) goes first, a repeat finds nothing more, and the diagonal (1) goes only with FALSE.
    EXPECT_EQ(lines.DeleteChainsByStraightness(TRUE, 0.9), 1);
    EXPECT_EQ(Lines(lines), (std::vector<CChain *>{diagonal}));
    EXPECT_EQ(lines.DeleteChainsByStraightness(TRUE, 0.9), 0);
    EXPECT_EQ(lines.DeleteChainsByStraightness(FALSE, 0.9), 1);
    EXPECT_TRUE(lines.IsEmpty());
}

TEST(ListCleanUp, DuplicatesMatchBruteForce)
{
    std::mt19937 rng(31);
    // Small ranges are chosen on purpose: with coordinates 0 to 3, at most three vertices and
    // three IDs and layers, 300 lines are bound to repeat each other often.
    std::uniform_int_distribution<int> coord(0, 3), count(1, 3), pick(0, 2);
    for (int trial = 0; trial < 30; trial++) {
        CChainList list;
        for (int i = 0; i < 300; i++) {
            CChain *c = list.NewChain();
            const int n = count(rng);
            for (int k = 0; k < n; k++)
                c->AddPoint(static_cast<float>(coord(rng)), static_cast<float>(coord(rng)));
            c->m_id = static_cast<float>(pick(rng));
            c->m_layer = pick(rng);
            if (i % 7 == 0)
                c->m_id = -0.0f; // equal to 0
            c->RecalcRect();
        }
        const std::vector<CChain *> before = Lines(list);
        std::vector<CChain *> expected;
        for (size_t i = 0; i < before.size(); i++) {
            bool dup = false;
            // A line is a duplicate when a later line equals it, so the last of a group of equal
            // lines survives. The expected list is built before the deletion, because
            // IsDuplicateOf needs the lines alive; afterwards only pointers are compared.
            for (size_t j = i + 1; j < before.size() && !dup; j++)
                dup = before[i]->IsDuplicateOf(*before[j]) != FALSE;
            if (!dup)
                expected.push_back(before[i]);
        }
        const int deleted = list.DeleteDuplicates();
        EXPECT_EQ(deleted, static_cast<int>(before.size() - expected.size()));
        EXPECT_GT(deleted, 0);
        EXPECT_EQ(Lines(list), expected) << trial;
        EXPECT_EQ(list.DeleteDuplicates(), 0);
    }
}

TEST(ListCleanUp, NegativeAreaAndShortLines)
{
    CChainList list;
    CChain *positive = AddLine(list, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    AddLine(list, {{0, 0}, {10, 10}, {10, 0}, {0, 0}});
    // The two triangles have the same corners in opposite order. Their signed areas are +50 and
    // -50, so the direction of travel alone decides which one is deleted.
    list.DeleteNegativeAreaChains();
    EXPECT_EQ(Lines(list), (std::vector<CChain *>{positive}));

    CChainList lines;
    CChain *shortLine = AddLine(lines, {{0, 0}, {3, 4}}); // 5
    CChain *longLine = AddLine(lines, {{0, 0}, {6, 8}});  // 10
    CChainList out;
    // Removed lines are handed to the output list as the same objects. With nullptr, as below,
    // they just leave the list.
    EXPECT_EQ(lines.RemoveShortChains(6, &out), 1);
    EXPECT_EQ(Lines(out), (std::vector<CChain *>{shortLine}));
    EXPECT_EQ(Lines(lines), (std::vector<CChain *>{longLine}));
    EXPECT_EQ(lines.RemoveShortChains(10, nullptr), 0); // 10 is not below 10
    EXPECT_EQ(lines.RemoveShortChains(11, nullptr), 1);
    EXPECT_TRUE(lines.IsEmpty());
}

TEST(ListCleanUp, RemoveChainsModes)
{
    // Lines: a closed 10 x 10 square (length 40, 5 vertices, area 100), an
    // open line of length 5 (2 vertices), one vertex, and far away a closed
    // 2 x 2 square (length 8, area 4).
    struct Case {
        const char *name;
        int low, high, mode;
        RECT area;
        std::vector<int> kept; // indexes of the lines left
    };
    // Mode 0 measures length, 1 counts vertices, and 2 and 7 both measure area; a zero rectangle
    // sets no limit by place. Lines within low to high are removed, so kept holds the others. Area
    // modes leave the open line and the single vertex alone even for 0 to 1000. In the last case
    // the small square has area 4 but lies outside the rectangle, and the large one has area 100,
    // so nothing goes.
    const std::vector<Case> cases = {
        {"length 0..10", 0, 10, 0, Rect(0, 0, 0, 0), {0}},
        {"length 30..50", 30, 50, 0, Rect(0, 0, 0, 0), {1, 3}}, // one vertex: always in range
        {"length 0..10 in area", 0, 10, 0, Rect(-5, -5, 20, 20), {0, 3}},
        {"vertices 0..1", 0, 1, 1, Rect(0, 0, 0, 0), {0, 1, 3}},
        {"vertices 2..5", 2, 5, 1, Rect(0, 0, 0, 0), {2}},
        {"vertices 2..5 in area", 2, 5, 1, Rect(500, 500, 600, 600), {0, 1, 2}},
        {"area 0..1000", 0, 1000, 2, Rect(0, 0, 0, 0), {1, 2}},
        {"area 50..150", 50, 150, 7, Rect(0, 0, 0, 0), {1, 2, 3}},
        {"area 0..10 in area", 0, 10, 2, Rect(-5, -5, 20, 20), {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        CChainList list;
        // Elements of a braced list are evaluated from left to right, so the lines enter the list
        // in the order that the indexes in kept refer to.
        std::vector<CChain *> made = {
            AddLine(list, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
            AddLine(list, {{0, 0}, {3, 4}}),
            AddLine(list, {{1, 1}}),
            AddLine(list, {{550, 550}, {552, 550}, {552, 552}, {550, 552}, {550, 550}}),
        };
        RemoveLinesCriteria crit;
        crit.low = c.low;
        crit.high = c.high;
        crit.mode = c.mode;
        crit.area = c.area;
        list.RemoveChains(crit);
        std::vector<CChain *> expected;
        for (int k : c.kept)
            expected.push_back(made[static_cast<size_t>(k)]);
        EXPECT_EQ(Lines(list), expected) << c.name;
    }
}

TEST(ListTransforms, FlipsAndSwap)
{
    CChainList list;
    CChain *c = AddLine(list, {{10, 5}, {20.5f, 40}});
    // A flip maps x to left + right - x, with no extra pixel taken off: 10 becomes 90 and 20.5
    // becomes 79.5. FlipVertical does the same with y, so 5 becomes 45.
    list.FlipHorizontal(Rect(0, 0, 100, 50));
    EXPECT_EQ(c->Points(), (std::vector<CPointf>{{90, 5}, {79.5f, 40}}));
    EXPECT_EQ(c->m_bounds.left, 79); // recomputed: (int)(79.5 + 0.5) - 1
    list.FlipVertical(Rect(0, 0, 100, 50));
    EXPECT_EQ(c->Points(), (std::vector<CPointf>{{90, 45}, {79.5f, 10}}));
    list.SwapXY();
    EXPECT_EQ(c->Points(), (std::vector<CPointf>{{45, 90}, {10, 79.5f}}));
    EXPECT_EQ(c->m_bounds.top, 79);

    list.Offset(1, 2);
    EXPECT_EQ(c->At(0), CPointf(46, 92));
    // The offset is subtracted before scaling: (46 - 6) * 0.5 = 20 and (92 - 2) * 2 = 180.
    list.OffsetAndScale(6, 2, 0.5f, 2.0f);
    EXPECT_EQ(c->At(0), CPointf(20, 180));
}

TEST(ListTransforms, FollowImageMapMovesEveryVertexWhereTheMapPutsIt)
{
    CChainList list;
    CChain *c = AddLine(list, {{10.5f, 20.5f}, {90, 40}});
    // A quarter turn of a 100 x 50 image: (x, y) to (y, 100 - x), exactly.
    list.FollowImageMap(CImagePositionMap::QuarterTurn(1, 100, 50));
    EXPECT_EQ(c->Points(), (std::vector<CPointf>{{20.5f, 89.5f}, {40, 10}}));
    EXPECT_EQ(c->m_bounds.top, 9); // recomputed
    // A crop from (10, 5), then a halving: centres of kept pixels stay centres.
    list.FollowImageMap(CImagePositionMap::Crop(10, 5));
    EXPECT_EQ(c->At(0), CPointf(10.5f, 84.5f));
    list.FollowImageMap(CImagePositionMap::Zoom(1, 2));
    // Plain halving would turn 10.5 into 5.25. The map works from pixel centres, so the centre of
    // pixel 10 becomes the centre of pixel 5, and 84.5 becomes 42.5 likewise.
    EXPECT_EQ(c->At(0), CPointf(5.5f, 42.5f));
    // An empty list stays unmodified.
    CChainList empty;
    empty.FollowImageMap(CImagePositionMap::Crop(1, 1));
}

namespace {

// A bilinear map of the image onto the map frame, known in closed form.
void Bilinear(double x, double y, double *X, double *Y)
{
    *X = 1.5 * x + 0.25 * y + 0.001 * x * y + 300.3;
    *Y = -0.2 * x + 1.25 * y + 0.0005 * x * y - 40.3;
}

void AddPoint(CControlPtList &pts, double x, double y, double dx = 0.0, double dy = 0.0)
{
    CControlPt *p = pts.AddNew();
    p->m_sourceX = x;
    p->m_sourceY = y;
    Bilinear(x, y, &p->m_targetX, &p->m_targetY);
    // The shift moves the target off the bilinear surface, which lets a test build triangles that
    // no single bilinear fit reproduces.
    p->m_targetX += dx;
    p->m_targetY += dy;
}

// The origin the image warp puts pixel (0, 0) of the warped image at: the
// truncated extremes of the mapped corners.
void WarpOrigin(int width, int height, double *ox, double *oy)
{
    double minX = 1e300, minY = 1e300;
    // The corners are the outermost pixels, hence width - 1 and height - 1. For 200 x 100 the
    // smallest X is 300.3 and the smallest Y is -80.1, giving the origin (300, -80): truncation
    // goes towards zero, where floor would give -81.
    for (int cy : {0, height - 1})
        for (int cx : {0, width - 1}) {
            double X, Y;
            Bilinear(cx, cy, &X, &Y);
            minX = std::min(minX, X);
            minY = std::min(minY, Y);
        }
    *ox = std::trunc(minX);
    *oy = std::trunc(minY);
}

} // namespace

TEST(ListWarp, BilinearLandsOnTheWarpedImage)
{
    auto image = MakeImage(200, 100);
    ASSERT_NE(image, nullptr);
    CControlPtList pts;
    // Nine points taken exactly from the bilinear function, so the fit should return that function
    // and the closed form can serve as the reference.
    for (double x : {0.0, 199.0, 60.0})
        for (double y : {0.0, 99.0, 30.0})
            AddPoint(pts, x, y);
    double ox, oy;
    WarpOrigin(200, 100, &ox, &oy);
    RECT bounds;
    ASSERT_TRUE(ComputeWarpBounds(*image, pts, &bounds));
    EXPECT_EQ(bounds.left, static_cast<int>(ox));
    EXPECT_EQ(bounds.top, static_cast<int>(oy));

    CChainList list;
    CChain *c = AddLine(list, {{10, 20}, {150.5f, 80.25f}, {0, 0}});
    const std::vector<CPointf> before = c->Points();
    CWarpPositionMap warp;
    ASSERT_TRUE(warp.Build(*image, pts, FALSE));
    list.FollowImageMap(warp);
    for (size_t i = 0; i < before.size(); i++) {
        double X, Y;
        Bilinear(before[i].x, before[i].y, &X, &Y);
        EXPECT_NEAR(c->Points()[i].x, X - ox, 2e-3) << i;
        EXPECT_NEAR(c->Points()[i].y, Y - oy, 2e-3) << i;
    }
    // The image's pixel (0, 0) lands inside the warped image's first column
    // or row: the corner with the smallest x is at x' in [0, 1).
    EXPECT_GE(c->Points()[2].x, 0.0f);
    // X at pixel (0, 0) is 300.3 and the origin 300, which leaves about 0.3.
    EXPECT_LT(c->Points()[2].x, 1.0f);
}

TEST(ListWarp, TriangulatedSubtractsTheSameOrigin)
{
    auto image = MakeImage(200, 100);
    ASSERT_NE(image, nullptr);
    CControlPtList pts;
    // The workspace corners (so no corner is estimated) and two inner
    // points off the bilinear map, so the triangles differ.
    AddPoint(pts, 0, 0);
    AddPoint(pts, 200, 0);
    AddPoint(pts, 0, 100);
    AddPoint(pts, 200, 100);
    AddPoint(pts, 70, 40, 6.0, -4.0);
    AddPoint(pts, 140, 60, -3.0, 5.0);
    // The origin is the triangulated image warp's own: its corners mapped
    // through the triangles, not through the bilinear fit.
    CWarpFrame frame;
    ASSERT_TRUE(ComputeWarpFrame(*image, pts, TRUE, &frame));
    RECT bounds;
    ASSERT_TRUE(ComputeWarpBounds(*image, pts, &bounds));
    EXPECT_NE(frame.originX, bounds.left); // the fit's corners lie elsewhere
    // From here on bounds holds the origin of the triangulated warp, because the checks below
    // subtract it from the triangles' own results.
    bounds.left = static_cast<LONG>(frame.originX);
    bounds.top = static_cast<LONG>(frame.originY);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(pts, Rect(0, 0, 200, 100), FALSE));

    CChainList list;
    // The second vertex sits on the bent control point (70, 40), the fifth one added, so its
    // target is known without any interpolation.
    CChain *c = AddLine(list, {{10, 20}, {70, 40}, {150.5f, 80.25f}, {199, 99}});
    const std::vector<CPointf> before = c->Points();
    CWarpPositionMap warp;
    ASSERT_TRUE(warp.Build(*image, pts, TRUE));
    list.FollowImageMap(warp);
    for (size_t i = 0; i < before.size(); i++) {
        double X, Y;
        ASSERT_TRUE(triangles.MapPoint(before[i].x, before[i].y, &X, &Y));
        // The origin is taken off in double, before the vertex is a float.
        EXPECT_EQ(c->Points()[i].x, static_cast<float>(X - bounds.left)) << i;
        EXPECT_EQ(c->Points()[i].y, static_cast<float>(Y - bounds.top)) << i;
    }
    // The bent control point is met exactly, less the origin.
    EXPECT_NEAR(c->Points()[1].x, pts.GetAt(4)->m_targetX - bounds.left, 1e-3);
    EXPECT_NEAR(c->Points()[1].y, pts.GetAt(4)->m_targetY - bounds.top, 1e-3);
    RECT expectBounds = c->m_bounds;
    // Recomputing must change nothing: the bounds saved before this call show that FollowImageMap
    // had already brought them up to date.
    c->RecalcRect();
    EXPECT_EQ(c->m_bounds.left, expectBounds.left);
}

TEST(ListWarp, NoMapWithoutATransform)
{
    auto image = MakeImage(200, 100);
    ASSERT_NE(image, nullptr);
    CControlPtList pts;
    AddPoint(pts, 0, 0);
    AddPoint(pts, 100, 50);
    // Two points are too few for either method. Build reports failure, and Map on the unbuilt map
    // must then refuse as well.
    for (BOOL tri : {FALSE, TRUE}) {
        CWarpPositionMap warp;
        EXPECT_FALSE(warp.Build(*image, pts, tri));
        double x = 0, y = 0;
        EXPECT_FALSE(warp.Map(10, 20, &x, &y));
    }
}

TEST(ListTransforms, ExtremeValuesStayDefined)
{
    CChainList list;
    AddLine(list, {{1e30f, -1e30f}, {std::nanf(""), 0}});
    AddLine(list, {{1, 2}, {3, 4}}, 0, 3e38f);
    // The width of this rectangle does not fit in an int, and coordinates such as 1e30 or NaN have
    // no int value, so the calls below exercise arithmetic at and beyond the int range.
    const RECT huge = Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    list.FlipHorizontal(huge);
    list.FlipVertical(huge);
    list.SwapXY();
    list.FollowImageMap(CImagePositionMap::Rotation(1e38f, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX));
    list.FollowImageMap(CImagePositionMap::Rotation(std::nanf(""), 10, 10, 10, 10));
    list.ConvertIds(1e10f, 0);
    list.ApplyIdColorsOnLayer(0);
    // The first number is already the largest int, so the second would overflow. The run stays at
    // its end and both lines count as renumbered.
    EXPECT_EQ(list.RenumberIds(INT32_MAX, INT32_MAX, FALSE), 2);
    EXPECT_EQ(list.GetTail()->m_id, static_cast<float>(INT32_MAX));
    list.SetLayerInRect(1, 0, 0, huge);
    RemoveLinesCriteria crit;
    crit.low = INT32_MIN;
    crit.high = INT32_MAX;
    crit.mode = 0;
    list.RemoveChains(crit);
    EXPECT_LE(list.GetCount(), 2);
}
