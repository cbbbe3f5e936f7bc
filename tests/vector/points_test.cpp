// Point features: the list's defaults and operations, drawing and the
// archive record in its three forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../support/TestImages.h"
#include "VectorTestSupport.h"
#include "georef/ImageWarp.h"
#include "raster/ImageGeometry.h"
#include "support/TestArchive.h"
#include "vector/Layer.h"
#include "vector/PtList.h"

namespace {

// The IDs come in list order, so comparing them checks both which points remain and where they
// stand.
std::vector<float> PointIds(const CPtList &list)
{
    std::vector<float> ids;
    for (const PtItem *p : list)
        ids.push_back(p->id);
    return ids;
}

CPointf Pos(const PtItem *p)
{
    return CPointf(p->x, p->y);
}

} // namespace

TEST(PtList, NewListDefaults)
{
    CPtList list;
    EXPECT_EQ(list.CurrentId(), 0.0f);
    EXPECT_EQ(list.IdStep(), 0.0f);
    EXPECT_EQ(list.AutoIncrement(), 0);
    EXPECT_EQ(list.SymbolSize(), 11);
    EXPECT_EQ(list.m_color, 0x0000FFu);
    EXPECT_FALSE(list.m_labelFont);
    EXPECT_EQ(list.LabelColor(), 0u);
    ASSERT_EQ(list.m_idColors.GetCount(), 1);
    EXPECT_EQ(list.m_idColors.GetAt(0).m_from, 0);
    EXPECT_EQ(list.m_idColors.GetAt(0).m_to, 0);
    EXPECT_EQ(list.m_idColors.GetAt(0).m_color, 0x0000FFu);
    // The one default range covers ID 0 only. An ID outside the ranges, such as 1, gets 0x00FF00.
    EXPECT_EQ(list.GetIdColor(0), 0x0000FFu);
    EXPECT_EQ(list.GetIdColor(1), 0x00FF00u);
}

TEST(PtList, AddingPoints)
{
    CPtList list;
    list.SetSymbolSize(5);
    list.m_color = 0x123456;
    // The size and colour passed in win over the list's own 5 and 0x123456.
    PtItem *p = list.AddPoint(1.5f, 2.5f, 7.0f, 9, 0xABCDEF);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->layer, 0);
    EXPECT_EQ(p->symbolSize, 9);
    EXPECT_EQ(p->color, 0xABCDEFu);
    EXPECT_TRUE(p->attributes.empty());

    p->layer = 4;
    p->attributes = {"a", "b"};
    // A copy takes the position, ID, size and colour, but starts on layer 0 with no attributes,
    // whatever the source had.
    PtItem *copy = list.AddPointCopy(*p);
    EXPECT_EQ(Pos(copy), CPointf(1.5f, 2.5f));
    EXPECT_EQ(copy->id, 7.0f);
    EXPECT_EQ(copy->symbolSize, 9);
    EXPECT_EQ(copy->color, 0xABCDEFu);
    EXPECT_EQ(copy->layer, 0);
    EXPECT_TRUE(copy->attributes.empty());

    // An empty point takes the list's symbol size but not its colour: it gets the fixed 0x0000FA,
    // one shade off the default 0x0000FF.
    PtItem *empty = list.AddEmptyPoint();
    EXPECT_EQ(Pos(empty), CPointf(0, 0));
    EXPECT_EQ(empty->color, 0x0000FAu);
    EXPECT_EQ(empty->symbolSize, 5);
    EXPECT_EQ(list.GetTail(), empty);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(PtList, AddPointWithCurrentIdStepsFirstWhenAutoIncrementIsOn)
{
    CPtList list;
    list.SetCurrentId(10.0f);
    list.SetIdStep(2.5f);
    list.SetAutoIncrement(1);
    // The step is added before the ID is used, so the first point gets 10 + 2.5 = 12.5 and the
    // starting value 10 is not given out. With auto-increment off, the step is ignored and points
    // share the current ID.
    list.AddPointWithCurrentId(0, 0);
    list.AddPointWithCurrentId(1, 1);
    EXPECT_EQ(PointIds(list), (std::vector<float>{12.5f, 15.0f}));
    EXPECT_EQ(list.GetHead()->color, list.m_color);
    EXPECT_EQ(list.GetHead()->symbolSize, list.SymbolSize());

    CPtList off;
    off.SetCurrentId(10.0f);
    off.SetIdStep(2.5f);
    off.AddPointWithCurrentId(0, 0);
    off.AddPointWithCurrentId(1, 1);
    EXPECT_EQ(PointIds(off), (std::vector<float>{10.0f, 10.0f}));
}

TEST(PtList, AddPointOutOfMemoryLeavesTheListAsItWas)
{
    CPtList list;
    list.AddPoint(1, 1, 1, 11, 0);
    {
        // The scope ends the injected failure before the list is used again. AddPoint answers it
        // with a null pointer rather than an exception, and no half-added point stays in the list.
        InjectNewFailure fail(1);
        EXPECT_EQ(list.AddPoint(2, 2, 2, 11, 0), nullptr);
    }
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(PtList, RenumberIds)
{
    CPtList list;
    for (float id : {0.0f, 7.0f, 0.0f})
        list.AddPoint(0, 0, id, 11, 0);
    // TRUE renumbers only the points whose ID is 0, and the counter advances only when it is used:
    // 100 and then 110, with 7 left alone. The result is the number of points changed.
    EXPECT_EQ(list.RenumberIds(100, 10, TRUE), 2);
    EXPECT_EQ(PointIds(list), (std::vector<float>{100, 7, 110}));

    EXPECT_EQ(list.RenumberIds(5, -2, FALSE), 3);
    EXPECT_EQ(PointIds(list), (std::vector<float>{5, 3, 1}));

    // A run past the int range stops at its end instead of wrapping.
    EXPECT_EQ(list.RenumberIds(2147483600, 100, FALSE), 3);
    EXPECT_EQ(list.GetTail()->id, 2147483647.0f);
}

TEST(PtList, NearestPointTakesTheFirstOfEqualsAndDeletes)
{
    CPtList list;
    EXPECT_EQ(list.FindNearestPosition(CPointf(0, 0)), list.end());
    EXPECT_EQ(list.FindNearestPoint(CPointf(0, 0)), nullptr);
    // An empty list: a defined no-op.
    POINT none = list.DeleteNearestPoint(CPointf(3, 3));
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);

    PtItem *a = list.AddPoint(10, 0, 1, 11, 0);
    list.AddPoint(-10, 0, 2, 11, 0);
    PtItem *c = list.AddPoint(30.9f, -7.6f, 3, 11, 0);
    // The points at x = 10 and x = -10 are equally far from the origin; the one added first wins.
    EXPECT_EQ(list.FindNearestPoint(CPointf(0, 0)), a);
    EXPECT_EQ(list.FindNearestPoint(CPointf(31, -7)), c);

    POINT at = list.DeleteNearestPoint(CPointf(31, -7));
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, -7); // truncated toward zero
    EXPECT_EQ(PointIds(list), (std::vector<float>{1, 2}));
}

TEST(PtList, BoundingRectangles)
{
    CPtList list;
    RECT r = list.GetBoundingRect();
    // The OR of the four edges is zero only if each of them is zero.
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
    CRectf f = list.GetBoundingRectF();
    EXPECT_EQ(f.left, 0.0f);
    EXPECT_EQ(f.bottom, 0.0f);

    list.AddPoint(10.7f, 20.2f, 0, 11, 0);
    // The integer rectangle truncates the extremes and then widens them by one on each side: 10.7
    // gives 10 and so 9 to 11, 20.2 gives 20 and so 19 to 21. The float rectangle below has no
    // such margin.
    r = list.GetBoundingRect();
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.top, 19);
    EXPECT_EQ(r.right, 11);
    EXPECT_EQ(r.bottom, 21);

    list.AddPoint(-3.5f, 40.0f, 0, 11, 0);
    f = list.GetBoundingRectF();
    EXPECT_EQ(f.left, -3.5f);
    EXPECT_EQ(f.top, 20.2f);
    EXPECT_EQ(f.right, 10.7f);
    EXPECT_EQ(f.bottom, 40.0f);
    r = list.GetBoundingRect();
    EXPECT_EQ(r.left, -4); // -3 truncated toward zero, then one more
    EXPECT_EQ(r.bottom, 41);

    // Extreme coordinates saturate instead of overflowing.
    list.AddPoint(1e30f, -1e30f, 0, 11, 0);
    // Both the conversion and the extra unit of margin must stop at the int limits; adding one to
    // a saturated right edge would otherwise wrap to a negative number.
    r = list.GetBoundingRect();
    EXPECT_EQ(r.right, INT32_MAX);
    EXPECT_EQ(r.top, INT32_MIN);
}

TEST(PtList, RectangleTestsUseRoundedPositionsAndExcludeRightAndBottom)
{
    CPtList list;
    list.m_idColors.SetRange(5, 9, 0x00AA00);
    list.AddPoint(9.5f, 0.0f, 0, 11, 0);   // rounds to 10: inside
    list.AddPoint(9.49f, 5.0f, 0, 11, 0);  // rounds to 9: outside
    list.AddPoint(19.49f, 9.4f, 0, 11, 0); // 19, 9: inside
    list.AddPoint(19.5f, 5.0f, 0, 11, 0);  // 20: outside (right excluded)
    const RECT rect{10, 0, 20, 10};
    // The two points whose rounded positions lie inside are counted and changed. Setting an ID
    // also recolours the point from the ID ranges, here 5 to 9.
    EXPECT_EQ(list.SetIdInRect(7.9f, rect), 2);
    EXPECT_EQ(PointIds(list), (std::vector<float>{7.9f, 0, 7.9f, 0}));
    EXPECT_EQ(list.GetHead()->color, 0x00AA00u); // the colour of ID 7

    CPtList other;
    other.AddPoint(0, 0, 99, 11, 0);
    // Moved points are appended behind what the other list holds, in their old order. Rounding
    // serves the test only: the moved point still has x = 19.49.
    list.MovePointsInRect(rect, other);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(PointIds(other), (std::vector<float>{99, 7.9f, 7.9f}));
    EXPECT_EQ(other.GetTail()->x, 19.49f);
}

TEST(PtList, LayersAndColours)
{
    CLayerList layers;
    CLayer *l1 = layers.AddNewLayer();
    ASSERT_NE(l1, nullptr);
    l1->m_color = 0x111111;
    layers.GetAt(0).m_color = 0x222222; // layer "0", the current one

    CPtList list;
    list.AddPoint(0, 0, 0, 11, 0xAAAAAA);             // layer 0
    list.AddPoint(0, 0, 0, 11, 0xAAAAAA)->layer = l1->m_id;
    list.AddPoint(0, 0, 0, 11, 0xAAAAAA)->layer = 77; // no such layer
    // With FALSE the point on layer 0 keeps its own colour, while a layer missing from the table
    // gives 0x00FF00. Passing TRUE below colours the layer 0 point as well.
    list.ApplyLayerColors(layers, FALSE);
    std::vector<COLORREF> colors;
    for (const PtItem *p : list)
        colors.push_back(p->color);
    EXPECT_EQ(colors, (std::vector<COLORREF>{0xAAAAAA, 0x111111, 0x00FF00}));
    list.ApplyLayerColors(layers, TRUE);
    EXPECT_EQ(list.GetHead()->color, 0x222222u);

    // This works on the layer number stored in the points, so it reaches layer 77 although the
    // table has no such entry.
    list.SetLayerColor(77, 0x333333);
    EXPECT_EQ(list.GetTail()->color, 0x333333u);

    // The all-zero rectangle takes the three points at (0, 0) here, so it does not behave like the
    // rectangle in SetIdInRect, which leaves out its right and bottom edges.
    list.SetLayerInRect(5, RECT{0, 0, 0, 0});
    for (const PtItem *p : list)
        EXPECT_EQ(p->layer, 5);
    EXPECT_EQ(list.GetTail()->color, 0x333333u); // colours stay

    list.DeletePointsOfLayer(5);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(PtList, CopyAndMoveLayerPoints)
{
    CPtList list;
    list.AddPoint(1, 1, 1, 11, 0)->layer = 2;
    list.AddPoint(2, 2, 2, 11, 0)->layer = 3;
    PtItem *third = list.AddPoint(3, 3, 3, 4, 0);
    third->layer = 2;
    third->attributes = {"kept"};

    // TRUE copies: the two points of layer 2 stay where they are, and their duplicates are
    // appended in the same order with the new layer and colour. The symbol size is carried over,
    // the attributes are not.
    list.CopyLayerPoints(2, 9, 0x0000AA, TRUE);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(PointIds(list), (std::vector<float>{1, 2, 3, 1, 3}));
    const PtItem *copy = list.GetTail();
    EXPECT_EQ(copy->layer, 9);
    EXPECT_EQ(copy->color, 0x0000AAu);
    EXPECT_EQ(copy->symbolSize, 4);
    EXPECT_TRUE(copy->attributes.empty());
    EXPECT_EQ(third->layer, 2);

    // Moving marks the list modified too, so that closing asks to save.
    list.CopyLayerPoints(3, 8, 0x00BB00, FALSE);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ((*std::next(list.begin()))->layer, 8);
    EXPECT_EQ((*std::next(list.begin()))->color, 0x00BB00u);
}

TEST(PtList, IdsAndIdColours)
{
    CPtList list;
    list.m_idColors.SetRange(10, 20, 0x00CC00);
    list.AddPoint(0, 0, 2.0f, 11, 0);
    list.AddPoint(0, 0, -1.0f, 11, 0);
    // Each ID becomes ID x 5 + 1.5: 2 gives 11.5 and -1 gives -3.5. The first then falls in the
    // range 10 to 20; the second matches no range and gets 0x00FF00.
    list.ConvertIds(5.0f, 1.5f);
    EXPECT_EQ(PointIds(list), (std::vector<float>{11.5f, -3.5f}));
    list.ApplyIdColors();
    EXPECT_EQ(list.GetHead()->color, 0x00CC00u);
    EXPECT_EQ(list.GetTail()->color, 0x00FF00u);
}

TEST(PtList, FlipsSwapAndOffset)
{
    CPtList list;
    list.AddPoint(10.5f, 3.25f, 0, 11, 0);
    // A flip mirrors within the rectangle: x becomes 0 + 100 - 10.5 = 89.5. The vertical flip
    // below uses a top of 10 and so gives 10 + 50 - 3.25 = 56.75, which shows that the near edge
    // counts too.
    list.FlipHorizontal(RECT{0, 0, 100, 50});
    EXPECT_EQ(Pos(list.GetHead()), CPointf(89.5f, 3.25f));
    list.FlipVertical(RECT{0, 10, 100, 50});
    EXPECT_EQ(Pos(list.GetHead()), CPointf(89.5f, 56.75f));
    list.GetHead()->x = 10.5f;
    list.GetHead()->y = 3.25f;
    list.SwapXY();
    EXPECT_EQ(Pos(list.GetHead()), CPointf(3.25f, 10.5f));

    // The offset is subtracted before scaling: (3.25 - 1.25) x 2 = 4 and (10.5 - 0.5) x -1 = -10.
    // Scaling first would give other numbers.
    list.OffsetAndScale(1.25f, 0.5f, 2.0f, -1.0f);
    EXPECT_EQ(Pos(list.GetHead()), CPointf(4.0f, -10.0f));
}

TEST(PtList, FollowImageMapMovesEveryPoint)
{
    CPtList list;
    list.AddPoint(60.5f, 25.5f, 0, 11, 0);
    // Three quarter turns of a 100 x 50 image: (x, y) to (50 - y, x).
    list.FollowImageMap(CImagePositionMap::QuarterTurn(3, 100, 50));
    EXPECT_EQ(Pos(list.GetHead()), CPointf(24.5f, 60.5f));
}

TEST(PtList, WarpBilinearMatchesTheHandComputedTransform)
{
    // X = 2x + 0.5y + 0.01xy + 10.25, Y = -0.3x + 1.5y + 0.02xy + 20.25 on
    // a 101 x 51 image: the corners map to (10.25, 20.25), (210.25, -9.75),
    // (35.25, 95.25) and (285.25, 165.25), so the warped frame starts at
    // (10, -9), the extremes truncated.
    auto X = [](double x, double y) { return 2 * x + 0.5 * y + 0.01 * x * y + 10.25; };
    auto Y = [](double x, double y) { return -0.3 * x + 1.5 * y + 0.02 * x * y + 20.25; };
    CControlPtList cps;
    // The corner points use 100 and 50, the last pixel positions of a 101 x 51 image. The fifth
    // point lies on the same surface, so it does not pull the fitted transform away from the
    // formula.
    for (auto s : {std::pair<double, double>{0, 0}, {100, 0}, {0, 50}, {100, 50}, {50, 25}}) {
        CControlPt *cp = cps.AddNew();
        cp->m_sourceX = s.first;
        cp->m_sourceY = s.second;
        cp->m_targetX = X(s.first, s.second);
        cp->m_targetY = Y(s.first, s.second);
    }
    auto image = MakeImage(101, 51);
    ASSERT_TRUE(image);

    CPtList list;
    list.AddPoint(30.0f, 40.0f, 0, 11, 0);
    list.AddPoint(0.5f, 12.25f, 0, 11, 0);
    CWarpPositionMap warp;
    // Build has to succeed before the map is applied. FALSE selects the bilinear transform and
    // TRUE, in the next test, the triangles.
    ASSERT_TRUE(warp.Build(*image, cps, FALSE));
    list.FollowImageMap(warp);
    // For (30, 40), X = 60 + 20 + 12 + 10.25 = 102.25 and Y = -9 + 60 + 24 + 20.25 = 95.25.
    // Subtracting the frame's origin (10, -9) leaves 92.25 and 104.25.
    EXPECT_NEAR(list.GetHead()->x, 102.25 - 10.0, 1e-3);
    EXPECT_NEAR(list.GetHead()->y, 95.25 + 9.0, 1e-3);
    EXPECT_NEAR(list.GetTail()->x, X(0.5, 12.25) - 10.0, 1e-3);
    EXPECT_NEAR(list.GetTail()->y, Y(0.5, 12.25) + 9.0, 1e-3);
}

TEST(PtList, WarpTriangulatedAndWarpWithoutEnoughControlPoints)
{
    // An affine map is reproduced exactly by every triangle.
    CControlPtList cps;
    for (auto s : {std::pair<double, double>{0, 0}, {101, 0}, {0, 51}, {101, 51}, {40, 20}}) {
        CControlPt *cp = cps.AddNew();
        cp->m_sourceX = s.first;
        cp->m_sourceY = s.second;
        cp->m_targetX = 2 * s.first + 10.5;
        cp->m_targetY = 3 * s.second + 5.5;
    }
    auto image = MakeImage(101, 51);
    ASSERT_TRUE(image);
    CPtList list;
    list.AddPoint(30.0f, 40.0f, 0, 11, 0);
    CWarpPositionMap warp;
    ASSERT_TRUE(warp.Build(*image, cps, TRUE));
    list.FollowImageMap(warp);
    // x = 2 x 30 + 10.5 = 70.5 and y = 3 x 40 + 5.5 = 125.5. The frame starts where corner (0, 0)
    // lands, (10.5, 5.5), truncated to (10, 5).
    EXPECT_NEAR(list.GetHead()->x, 60.5, 1e-3);  // 70.5 - bounds left 10
    EXPECT_NEAR(list.GetHead()->y, 120.5, 1e-3); // 125.5 - bounds top 5

    CControlPtList two;
    two.AddNew();
    two.AddNew()->m_sourceX = 5;
    // Two control points are too few for either method, so Build must refuse in both modes.
    for (BOOL tri : {FALSE, TRUE}) {
        CWarpPositionMap none;
        EXPECT_FALSE(none.Build(*image, two, tri));
    }
}

TEST(PtList, AttributeColumns)
{
    CPtList list;
    PtItem *p = list.AddPoint(0, 0, 0, 11, 0);
    PtItem *q = list.AddPoint(0, 0, 0, 11, 0);
    // Adding a column also lengthens the attribute values of points already in the list, not just
    // the list of names.
    list.AddAttributeColumn("Name");
    list.AddAttributeColumn("Kind");
    EXPECT_EQ(p->attributes.size(), 2u);
    p->SetAttribute(0, "well");
    p->SetAttribute(1, "deep");
    q->SetAttribute(3, "far"); // grows the values
    EXPECT_EQ(q->attributes.size(), 4u);
    p->SetAttribute(-1, "never"); // a defined no-op
    EXPECT_EQ(p->GetAttribute(-1), "");
    EXPECT_EQ(p->GetAttribute(7), "");

    // Removing a column drops its name and that value from each point, so later values move down
    // by one: "deep" goes from 1 to 0 and "far" from 3 to 2, even though no column is named for
    // it.
    list.RemoveAttributeColumn(0);
    EXPECT_EQ(list.m_columnNames, (std::vector<std::string>{"Kind"}));
    EXPECT_EQ(p->GetAttribute(0), "deep");
    EXPECT_EQ(q->GetAttribute(2), "far");
    list.RemoveAttributeColumn(5); // nothing
    EXPECT_EQ(list.m_columnNames.size(), 1u);

    // Shrinking cuts off the surplus values; a negative count is treated as zero.
    list.ResizeAttributes(1);
    EXPECT_EQ(q->attributes.size(), 1u);
    list.ResizeAttributes(-3);
    EXPECT_TRUE(p->attributes.empty());
}

TEST(PtList, DeleteAndDetach)
{
    CPtList owner;
    owner.AddPoint(1, 1, 1, 11, 0);
    owner.AddPoint(2, 2, 2, 11, 0);
    {
        // The view only borrows the points. When it goes out of scope the owner must still hold
        // both, so the view's destructor must not delete them.
        PointView borrowed;
        borrowed.AddAll(owner);
        EXPECT_EQ(borrowed.GetCount(), 2);
    }
    EXPECT_EQ(owner.GetCount(), 2);
    // Detach hands over ownership, so the point lives on in the unique_ptr until AddTail gives it
    // back, now at the end. Detaching at end() yields null instead of touching the list.
    std::unique_ptr<PtItem> taken = owner.Detach(owner.Find(owner.GetHead()));
    EXPECT_EQ(taken->id, 1.0f);
    EXPECT_EQ(owner.Detach(owner.end()), nullptr);
    owner.AddTail(std::move(taken));
    EXPECT_EQ(PointIds(owner), (std::vector<float>{2, 1}));
    owner.DeleteAll();
    EXPECT_TRUE(owner.IsEmpty());
}

// --- Drawing ---

namespace {

// Image and client positions coincide, so the expected pixels follow directly from the point's own
// coordinates.
const ImageToClientFn kIdentity = [](const CPointf &p) { return p; };

} // namespace

TEST(PtDraw, CrossOfSymbolSize11Measures23Pixels)
{
    RecordingDrawContext dc;
    PtItem p;
    p.x = 10.4f;
    p.y = 20.6f;
    p.color = 0x0000FF;
    // The symbol size is left at the item's default of 11. The centre is rounded from (10.4, 20.6)
    // to (10, 21), so the horizontal arm runs from 10 - 11 = -1 to 10 + 12 = 22 and the vertical
    // one from 10 to 33.
    ASSERT_TRUE(p.Draw(dc, kIdentity, FALSE, FALSE));
    ASSERT_EQ(dc.ops.size(), 2u);
    // End pixels excluded: from 11 left of the centre to 12 right of it.
    const auto &h = dc.ops[0].points;
    const auto &v = dc.ops[1].points;
    EXPECT_EQ(h[0].x, -1);
    EXPECT_EQ(h[1].x, 22);
    EXPECT_EQ(h[0].y, 21);
    EXPECT_EQ(h[1].x - h[0].x, 23);
    EXPECT_EQ(v[0].y, 10);
    EXPECT_EQ(v[1].y, 33);
    EXPECT_EQ(v[0].x, 10);
    EXPECT_EQ(dc.ops[0].pen.colour, 0x0000FFu);
    EXPECT_EQ(dc.ops[0].pen.width, 1);
    EXPECT_EQ(dc.ops[0].pen.style, PenStyle::Solid);
}

TEST(PtDraw, LabelsAndView)
{
    const ImageToClientFn zoom2 = [](const CPointf &p) { return CPointf(p.x * 2 - 5, p.y * 2); };
    PtItem p;
    p.x = 10.0f;
    p.y = 3.0f;
    p.id = -12.756f;
    struct Case {
        BOOL decimals;
        const char *text;
    } cases[] = {{TRUE, "-12.76"}, {FALSE, "-12"}};
    for (const Case &c : cases) {
        RecordingDrawContext dc;
        p.Draw(dc, zoom2, TRUE, c.decimals);
        ASSERT_EQ(dc.Count("text"), 1u);
        // The label is the last operation recorded, after the cross.
        const auto &t = dc.ops.back();
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.points[0].x, 17); // client (15, 6) + 2
        EXPECT_EQ(t.points[0].y, 8);
        EXPECT_FALSE(dc.transparent); // restored after the label
    }
}

TEST(PtDraw, InvertedForPrintAndScaled)
{
    PtItem p;
    p.x = 10.0f;
    p.y = 20.0f;
    p.symbolSize = 2;
    RecordingDrawContext dc;
    // Without a mapping function there is nothing to draw with: the call returns FALSE, and the
    // recorder still holds only the two lines of the next call.
    EXPECT_FALSE(p.DrawInverted(dc, nullptr));
    EXPECT_TRUE(p.DrawInverted(dc, kIdentity));
    ASSERT_EQ(dc.Count("polyline"), 2u);
    EXPECT_TRUE(dc.ops[0].invert);
    // The inverting mode is switched back off, so later drawing on the same context is not
    // affected.
    EXPECT_FALSE(dc.invert);
    EXPECT_EQ(dc.Count("text"), 0u);

    RecordingDrawContext print;
    p.DrawForPrint(print, kIdentity, 2.0f, 3.0f, 4, 5, FALSE, FALSE);
    // ((10 - 4) x 2, (20 - 5) x 3) = (12, 45); cross length 30, h 15.
    EXPECT_EQ(print.ops[0].points[0].x, 12 - 15);
    EXPECT_EQ(print.ops[0].points[1].x, 12 + 16);
    EXPECT_EQ(print.ops[1].points[0].y, 45 - 15);

    CPtList list;
    list.m_color = 0x00ABCD;
    list.AddPoint(10.0f, 20.0f, 0, 3, 0x111111);
    RecordingDrawContext bitmap;
    // The offset comes off before scaling: (10 - 2) x 0.5 = 4 and (20 - 4) x 0.5 = 8. The list's
    // colour is used in place of the point's 0x111111, and the far end is 4 + 4 + 1 = 9 because
    // the end pixel is not drawn.
    list.DrawScaled(bitmap, 0.5f, 0.5f, 2, 4);
    // Centre (4, 8); each arm reaches 4 pixels.
    ASSERT_EQ(bitmap.Count("polyline"), 2u);
    EXPECT_EQ(bitmap.ops[0].pen.colour, 0x00ABCDu);
    EXPECT_EQ(bitmap.ops[0].points[0].x, 0);
    EXPECT_EQ(bitmap.ops[0].points[1].x, 9);
}

TEST(PtDraw, ListDrawsLabelsInItsFontAndColour)
{
    CPtList list;
    list.SetLabelColor(0x445566);
    FontSpec spec;
    spec.face = "Courier New";
    spec.height = 18;
    spec.weight = 700;
    spec.italic = true;
    list.SetLabelFont(spec);
    list.AddPoint(1, 1, 3, 11, 0);
    list.AddPoint(5, 5, 4, 11, 0);
    RecordingDrawContext dc;
    list.Draw(dc, kIdentity, TRUE, FALSE);
    ASSERT_EQ(dc.Count("text"), 2u);
    // The crosses are recorded among the labels, so operations of other kinds are skipped.
    for (const auto &op : dc.ops) {
        if (op.kind != "text")
            continue;
        EXPECT_EQ(op.font.face, "Courier New");
        EXPECT_EQ(op.font.height, 18);
        EXPECT_EQ(op.font.weight, 700);
        EXPECT_TRUE(op.font.italic);
        EXPECT_EQ(op.textColour, 0x445566u);
    }

    // Huge symbol sizes stay inside the int range.
    list.GetHead()->symbolSize = INT32_MAX;
    RecordingDrawContext big;
    list.Draw(big, kIdentity, FALSE, FALSE);
    EXPECT_LT(big.ops[0].points[0].x, 0);
    EXPECT_GT(big.ops[0].points[1].x, 0);
}

// --- Archive ---

namespace {

// The length takes a single byte, so this helper suits only short strings.
void PutString(std::vector<uint8_t> &b, const std::string &s)
{
    b.push_back(static_cast<uint8_t>(s.size()));
    AppendBytes(b, s.data(), s.size());
}

// A 16-bit count comes first, so an empty set of strings is still two bytes in the record.
void PutStrings(std::vector<uint8_t> &b, std::initializer_list<std::string> strings)
{
    AppendLE<uint16_t>(b, static_cast<uint16_t>(strings.size()));
    for (const std::string &s : strings)
        PutString(b, s);
}

// A font description: height -16, weight 700, italic, face "Courier New".
std::vector<uint8_t> FontBytes(size_t length = 60)
{
    // The block is zero-filled, so the face name is terminated. A length under 60 returns early,
    // because the face field occupies bytes 28 to 59 and the copies below need room.
    std::vector<uint8_t> f(length, 0);
    if (length < 60)
        return f;
    const int32_t height = -16, weight = 700;
    std::memcpy(&f[0], &height, 4);
    std::memcpy(&f[16], &weight, 4);
    f[20] = 1;
    std::memcpy(&f[28], "Courier New", 11);
    if (length > 60)
        for (size_t i = 60; i < length; i++)
            f[i] = 0xEE; // must be passed over
    return f;
}

// Newest and NoAttributes open with their own marker number and hold IDs as floats; only Newest
// has attribute strings and column names. Oldest has no marker and holds IDs as integers.
enum class Form { Newest, NoAttributes, Oldest };

// The fields up to the point count. The oldest form starts with the
// current ID and the step as integers.
void PutHead(std::vector<uint8_t> &b, Form form, size_t fontLength)
{
    if (form == Form::Oldest) {
        AppendLE<int32_t>(b, 42);
        AppendLE<int32_t>(b, 3);
    } else {
        AppendLE<int32_t>(b, form == Form::Newest ? 99999993 : 99999992);
        AppendLE<float>(b, 5.5f);
        AppendLE<float>(b, 1.25f);
    }
    AppendLE<uint16_t>(b, 1);          // auto-increment
    AppendLE<uint16_t>(b, 7);          // symbol size
    AppendLE<int32_t>(b, 0x00ABCDEF);  // colour
    // The font's length is part of the record: 0 means that no font bytes follow, and the label
    // colour comes straight after.
    AppendLE<uint16_t>(b, static_cast<uint16_t>(fontLength));
    const std::vector<uint8_t> font = FontBytes(fontLength);
    if (fontLength)
        AppendBytes(b, font.data(), font.size());
    AppendLE<int32_t>(b, 0x00112233); // label colour
}

// Writes the 22 bytes shared by the three forms. Callers of the newest form must add the point's
// strings right after it, even if there are none.
void PutPoint(std::vector<uint8_t> &b, Form form, uint16_t size, float id, int32_t color, int32_t layer, float x,
              float y)
{
    AppendLE<uint16_t>(b, size);
    if (form == Form::Oldest)
        AppendLE<int32_t>(b, static_cast<int32_t>(id));
    else
        AppendLE<float>(b, id);
    AppendLE<int32_t>(b, color);
    AppendLE<int32_t>(b, layer);
    AppendLE<float>(b, x);
    AppendLE<float>(b, y);
}

std::vector<uint8_t> Record(Form form, size_t fontLength = 60)
{
    std::vector<uint8_t> b;
    PutHead(b, form, fontLength);
    // The count is followed by the points, and the column names come after the last one. With a
    // 60-byte font the newest form is 86 bytes of head, 4 of count, 34 and 24 for the points and
    // 12 for the names: 160 in all.
    AppendLE<int32_t>(b, 2);
    PutPoint(b, form, 7, 12.5f, 0x0000FF, 3, 1.5f, 2.25f);
    if (form == Form::Newest)
        PutStrings(b, {"well", "deep"});
    PutPoint(b, form, 7, -3.0f, 0x00FF00, 0, 100.0f, 200.0f);
    if (form == Form::Newest)
        PutStrings(b, {});
    if (form == Form::Newest)
        PutStrings(b, {"Name", "Kind"});
    return b;
}

} // namespace

TEST(PtListArchive, NewestFormLoadsAndResavesByteIdentical)
{
    const std::vector<uint8_t> bytes = Record(Form::Newest);
    CPtList list;
    LoadAllBytes(list, bytes);
    EXPECT_EQ(list.CurrentId(), 5.5f);
    EXPECT_EQ(list.IdStep(), 1.25f);
    EXPECT_EQ(list.AutoIncrement(), 1);
    EXPECT_EQ(list.SymbolSize(), 7);
    EXPECT_EQ(list.m_color, 0x00ABCDEFu);
    EXPECT_EQ(list.LabelColor(), 0x00112233u);
    ASSERT_TRUE(list.m_labelFont);
    const FontSpec font = list.GetLabelFontSpec();
    EXPECT_EQ(font.face, "Courier New");
    // The stored height is -16 and the description gives it without the sign. The stored block
    // must still keep the -16, or the byte comparison at the end would fail.
    EXPECT_EQ(font.height, 16);
    EXPECT_EQ(font.weight, 700);
    EXPECT_TRUE(font.italic);
    ASSERT_EQ(list.GetCount(), 2);
    const PtItem *p = list.GetHead();
    EXPECT_EQ(Pos(p), CPointf(1.5f, 2.25f));
    EXPECT_EQ(p->id, 12.5f);
    EXPECT_EQ(p->color, 0x0000FFu);
    EXPECT_EQ(p->layer, 3);
    EXPECT_EQ(p->symbolSize, 7);
    EXPECT_EQ(p->attributes, (std::vector<std::string>{"well", "deep"}));
    EXPECT_TRUE(list.GetTail()->attributes.empty());
    EXPECT_EQ(list.m_columnNames, (std::vector<std::string>{"Name", "Kind"}));

    EXPECT_EQ(StoreToBytes(list), bytes);
}

TEST(PtListArchive, OlderForms)
{
    CPtList noAttributes;
    LoadAllBytes(noAttributes, Record(Form::NoAttributes));
    EXPECT_EQ(noAttributes.CurrentId(), 5.5f);
    ASSERT_EQ(noAttributes.GetCount(), 2);
    EXPECT_EQ(noAttributes.GetHead()->id, 12.5f);
    EXPECT_TRUE(noAttributes.GetHead()->attributes.empty());
    EXPECT_TRUE(noAttributes.m_columnNames.empty());
    EXPECT_EQ(noAttributes.GetLabelFontSpec().face, "Courier New");

    CPtList oldest;
    LoadAllBytes(oldest, Record(Form::Oldest));
    EXPECT_EQ(oldest.CurrentId(), 42.0f);
    EXPECT_EQ(oldest.IdStep(), 3.0f);
    EXPECT_EQ(oldest.SymbolSize(), 7);
    ASSERT_EQ(oldest.GetCount(), 2);
    EXPECT_EQ(oldest.GetHead()->id, 12.0f); // stored as the integer 12
    EXPECT_EQ(oldest.GetTail()->id, -3.0f);
    EXPECT_EQ(Pos(oldest.GetTail()), CPointf(100.0f, 200.0f));
    EXPECT_EQ(oldest.GetTail()->layer, 0);

    // Both are written back in the newest form.
    CPtList again;
    // Saving the oldest form turns its integer IDs into floats; reading that back must give the
    // same IDs and current ID.
    LoadAllBytes(again, StoreToBytes(oldest));
    EXPECT_EQ(PointIds(again), PointIds(oldest));
    EXPECT_EQ(again.CurrentId(), 42.0f);
}

TEST(PtListArchive, EachPointKeepsItsOwnSymbolSize)
{
    std::vector<uint8_t> b;
    // The head holds symbol size 7 and no font. The points carry 9 and 3, so a loader that used
    // the list's size for them would be noticed, also in the resaved bytes.
    PutHead(b, Form::Newest, 0);
    AppendLE<int32_t>(b, 2);
    PutPoint(b, Form::Newest, 9, 1, 0, 0, 0, 0);
    PutStrings(b, {});
    PutPoint(b, Form::Newest, 3, 2, 0, 0, 0, 0);
    PutStrings(b, {});
    PutStrings(b, {});
    CPtList list;
    LoadAllBytes(list, b);
    EXPECT_EQ(list.SymbolSize(), 7);
    EXPECT_EQ(list.GetHead()->symbolSize, 9);
    EXPECT_EQ(list.GetTail()->symbolSize, 3);
    EXPECT_FALSE(list.m_labelFont);
    EXPECT_EQ(StoreToBytes(list), b);
}

TEST(PtListArchive, LongFontBlockKeeps60BytesAndFaceNamesAreBounded)
{
    CPtList list;
    LoadAllBytes(list, Record(Form::Newest, 64));
    // If the 4 bytes beyond 60 were not skipped, the label colour would be read from the 0xEE
    // filling. Saving writes the length as 60 again.
    EXPECT_EQ(list.LabelColor(), 0x00112233u); // the 4 extra bytes were passed over
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(StoreToBytes(list), Record(Form::Newest, 60));

    // A face name filling its field without a terminator gives 31 characters.
    std::memset(list.m_labelFont->faceName, 'A', 32);
    EXPECT_EQ(list.GetLabelFontSpec().face, std::string(31, 'A'));
    FontSpec longFace;
    longFace.face = std::string(40, 'B');
    list.SetLabelFont(longFace);
    EXPECT_EQ(list.GetLabelFontSpec().face, std::string(31, 'B'));
    EXPECT_EQ(list.m_labelFont->faceName[31], 0);
}

TEST(PtListArchive, DamagedRecordsThrowAndLeaveTheListAsItWas)
{
    const std::vector<uint8_t> full = Record(Form::Newest);
    // Each shorter length of the 160-byte record must fail. At 159 bytes both points have been
    // read and only the column names are cut, so a loader must hold back what it has read until
    // the record is complete.
    for (size_t n = 0; n < full.size(); n++) {
        CPtList list;
        list.AddPoint(9, 9, 9, 11, 0);
        list.SetCurrentId(77.0f);
        CArchive ar(full.data(), n);
        EXPECT_THROW(list.Serialize(ar), CArchiveException) << "prefix of " << n << " bytes";
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.CurrentId(), 77.0f);
        EXPECT_FALSE(list.m_labelFont);
    }

    // A count the bytes cannot hold, and a negative count.
    for (int32_t count : {1000000, -1}) {
        std::vector<uint8_t> b;
        PutHead(b, Form::Newest, 0);
        AppendLE<int32_t>(b, count);
        PutPoint(b, Form::Newest, 7, 1, 0, 0, 0, 0);
        PutStrings(b, {});
        PutStrings(b, {});
        CPtList list;
        CArchive ar(b);
        EXPECT_THROW(list.Serialize(ar), CArchiveException);
        EXPECT_TRUE(list.IsEmpty());
    }
}

TEST(PtListArchive, EmptyListAndClassTag)
{
    CPtList list;
    const std::vector<uint8_t> b = StoreToBytes(list);
    CPtList back;
    back.AddPoint(1, 1, 1, 11, 0);
    LoadAllBytes(back, b);
    EXPECT_EQ(back.GetCount(), 1); // loading appends

    // The list travels as a tagged object of its own class.
    CArchive out;
    list.AddPoint(3, 4, 5, 11, 0);
    // WriteObject records the class along with the data, which lets ReadOwned create the list
    // itself and hand it over as a unique_ptr, unlike Serialize, which fills a list that already
    // exists.
    out.WriteObject(&list);
    CArchive in(out.GetBuffer());
    std::unique_ptr<CPtList> read = in.ReadOwned<CPtList>();
    ASSERT_TRUE(read);
    EXPECT_EQ(PointIds(*read), (std::vector<float>{5}));
}

// --- IDs from text notes ---

TEST(PtList, ApplyNotesTable)
{
    struct NoteSpec {
        RECT rect;
        const char *text;
    };
    struct Case {
        const char *name;
        CPointf point;
        std::vector<NoteSpec> notes;
        // The point starts with ID 5, so an expected 5 means that the notes left it unchanged.
        // Notes containing the point are tried first, in order, for an integer; failing that, the
        // nearest note decides, and if it has no integer nothing farther away is tried.
        float id;
    } cases[] = {
        {"inside a note reading 12", {15, 15}, {{{10, 10, 20, 20}, "12"}}, 12},
        {"inside a note reading A7, nearer to a note reading 8",
         {15, 15},
         {{{10, 10, 100, 100}, "A7"}, {{20, 0, 30, 10}, "8"}},
         8},
        {"no notes", {15, 15}, {}, 5},
        {"the nearest note has no integer", {15, 15}, {{{16, 16, 18, 18}, "x"}, {{90, 90, 99, 99}, "4"}}, 5},
        {"inside takes the first integer note in order", {5, 5},
         {{{0, 0, 10, 10}, "12.9"}, {{4, 4, 6, 6}, "3"}}, 12},
        {"the rounded position decides inside", {9.5f, 5}, {{{0, 0, 10, 10}, "1"}, {{10, 0, 20, 10}, "2"}}, 2},
        {"strictly nearer replaces: the first of equals stays", {10, 10},
         {{{0, 0, 10, 10}, "6"}, {{10, 0, 20, 10}, " 7"}},
         6},
        {"an integer beyond the int range is no integer", {0, 0}, {{{-5, -5, 5, 5}, "99999999999"}}, 5},
    };
    for (const Case &c : cases) {
        CPtList list;
        list.AddPoint(c.point.x, c.point.y, 5, 11, 0);
        CNoteList notes;
        for (const NoteSpec &n : c.notes)
            notes.AddNote(n.rect, n.text);
        // At (10, 10) the point lies outside both notes of the equal-distance case, since the
        // bottom edge at 10 is excluded. Neither is nearer, so the first note's 6 stands. In the
        // rounding case 9.5 becomes 10 and falls in the second note.
        list.ApplyNotes(notes);
        EXPECT_EQ(list.GetHead()->id, c.id) << c.name;
    }
}
