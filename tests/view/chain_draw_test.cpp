// Drawing of lines: pens and their widths, markers, labels, fills, the
// scaled forms, inverted drawing on the window, and the arrow head.
#include <gtest/gtest.h>

#include <memory>

#include "FakeView.h"
#include "vector/Chain.h"
#include "vector/ChainList.h"
#include "vector/ChainPickedList.h"

namespace {

// Draws small lines into a recording surface and compares the recorded operations with points,
// pens and brushes worked out by hand. Line builds the subject, a FakeView supplies the scale,
// origin and switches, and PointsAre compares recorded vertices with the expected ones. Operations
// are looked up by index, so the drawing order is checked too: the polyline first, then the node
// strokes, the arrow head and the circle. A recording surface collects operations until it goes
// away, which is why most steps start with a new one.
std::unique_ptr<CChain> Line(std::initializer_list<CPointf> pts, int width = 1, COLORREF colour = RGB(0, 200, 0))
{
    auto c = std::make_unique<CChain>(width, 0.0f, colour);
    for (const CPointf &p : pts)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

::testing::AssertionResult PointsAre(const std::vector<POINT> &pts, std::initializer_list<POINT> expected)
{
    // The sizes are compared first because the loop below indexes pts by the number of expected
    // points, and a shorter pts would be read past its end.
    if (pts.size() != expected.size())
        return ::testing::AssertionFailure() << pts.size() << " points";
    size_t i = 0;
    for (const POINT &e : expected) {
        if (pts[i].x != e.x || pts[i].y != e.y)
            return ::testing::AssertionFailure()
                   << "point " << i << " is (" << pts[i].x << "," << pts[i].y << "), not (" << e.x << "," << e.y << ")";
        i++;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ArrowHead, VerticesInFourDirections)
{
    struct Case {
        POINT dir;
        POINT p1, p2;
    };
    // Tip (100, 100), size 6: the base lies 6 pixels towards dir; the
    // corners are truncated toward zero, so they are not quite symmetric.
    const Case cases[] = {
        {{200, 100}, {106, 103}, {106, 97}}, // +x
        {{100, 200}, {98, 106}, {103, 105}}, // +y (down)
        {{0, 100}, {95, 98}, {95, 102}},     // -x
        {{100, 0}, {103, 95}, {98, 94}},     // -y (up)
        {{100, 100}, {106, 103}, {106, 97}}, // dir at the tip: angle 0
    };
    for (const Case &c : cases) {
        POINT p[3];
        // The second argument is a point on the shaft's side, not a vector, so the head points
        // away from it. For (200, 100) the base lies at x = 106 with its corners at y = 103 and y
        // = 97, 3 pixels to either side of the axis.
        ArrowHeadPoints(POINT{100, 100}, c.dir, 6, p);
        EXPECT_EQ(p[0].x, 100);
        EXPECT_EQ(p[0].y, 100);
        EXPECT_EQ(p[1].x, c.p1.x) << c.dir.x << "," << c.dir.y;
        EXPECT_EQ(p[1].y, c.p1.y) << c.dir.x << "," << c.dir.y;
        EXPECT_EQ(p[2].x, c.p2.x) << c.dir.x << "," << c.dir.y;
        EXPECT_EQ(p[2].y, c.p2.y) << c.dir.x << "," << c.dir.y;
    }
    RecordingDrawContext dc;
    DrawArrowHead(dc, POINT{100, 100}, POINT{200, 100}, 6);
    ASSERT_EQ(dc.Count("polygon"), 1u);
    // The polygon holds the tip first and then the two corners in the order ArrowHeadPoints gives
    // them.
    EXPECT_TRUE(PointsAre(dc.ops[0].points, {{100, 100}, {106, 103}, {106, 97}}));
}

TEST(ChainDraw, PenWidthRules)
{
    struct Case {
        // The line's own width counts unless measuredShown is set; then the measured one takes its
        // place, as the first two rows show with 4 and 1.
        int width, measured;
        BOOL measuredShown;
        int mode;
        // Paper mode multiplies the width by the scale: 4 * 0.5 = 2 and 2 * 3.0 = 6. The last row
        // is in geo mode and keeps its 5 at scale 2.0.
        double scale;
        int pen;
    };
    const Case cases[] = {
        {1, 4, TRUE, kCoordImage, 1.0, 4}, // measured width shown
        {1, 4, FALSE, kCoordImage, 1.0, 1},
        {1, 4, TRUE, kCoordPaper, 0.5, 2}, // paper: times the x scale, rounded
        {2, 1, FALSE, kCoordPaper, 3.0, 6},
        {3, 1, FALSE, kCoordPaper, 0.1, 1}, // 0.3 rounds to 0: at least 1
        {0, 1, FALSE, kCoordImage, 1.0, 1}, // width 0: a 1-pixel pen
        {5, 1, FALSE, kCoordGeo, 2.0, 5},
    };
    for (const Case &c : cases) {
        FakeView view;
        view.options.lineWidth = c.measuredShown;
        view.mode = c.mode;
        view.scale = c.scale;
        auto line = Line({{0, 0}, {10, 10}}, c.width);
        line->m_measuredWidth = c.measured;
        RecordingDrawContext dc;
        // With the four marker and label switches off the polyline is the sole operation, so
        // ops[0] carries the line's pen.
        ASSERT_TRUE(line->Draw(dc, view, FALSE, FALSE, FALSE, FALSE));
        ASSERT_EQ(dc.Count("polyline"), 1u);
        EXPECT_EQ(dc.ops[0].pen.width, c.pen) << c.width << " " << c.measured << " mode " << c.mode;
        EXPECT_EQ(dc.ops[0].pen.colour, RGB(0, 200, 0));
    }
}

TEST(ChainDraw, VerticesMapThroughTheView)
{
    FakeView view;
    view.scale = 3.0;
    // The origin is taken off in image units before the scale is applied: (12.5 - 10) * 3 = 7.5.
    // Scaling first would give 12.5 * 3 - 10 = 27.5.
    view.originX = 10;
    view.originY = 20;
    auto line = Line({{12.5f, 22.25f}, {11.0f, 20.0f}, {10.1f, 19.9f}});
    line->m_penStyle = 2;
    RecordingDrawContext dc;
    ASSERT_TRUE(line->Draw(dc, view, FALSE, FALSE, FALSE, FALSE));
    ASSERT_EQ(dc.ops.size(), 1u);
    // 7.5 -> 8, 6.75 -> 7; 3, 0; 0.3 -> 0 and -0.3 + 0.5 -> 0.
    EXPECT_TRUE(PointsAre(dc.ops[0].points, {{8, 7}, {3, 0}, {0, 0}}));
    EXPECT_EQ(dc.ops[0].pen.style, PenStyle::Dot);

    // No vertices: nothing drawn, success. An unknown pen style: failure.
    CChain empty;
    RecordingDrawContext none;
    EXPECT_TRUE(empty.Draw(none, view, TRUE, TRUE, TRUE, TRUE));
    EXPECT_TRUE(none.ops.empty());
    line->m_penStyle = 9;
    // All switches are on to show that the pen style is checked before anything is drawn: a bad
    // style leaves no markers or label behind either.
    EXPECT_FALSE(line->Draw(none, view, TRUE, TRUE, TRUE, TRUE));
    EXPECT_TRUE(none.ops.empty());
}

TEST(ChainDraw, NodeAndEndMarkers)
{
    FakeView view;
    auto line = Line({{10, 10}, {30, 10}, {30, 40}}, 2);
    RecordingDrawContext dc;
    // The first switch asks for the end markers, the second for the node strokes.
    ASSERT_TRUE(line->Draw(dc, view, TRUE, TRUE, FALSE, FALSE));
    // Polyline, two strokes per vertex, the arrow head, the circle.
    ASSERT_EQ(dc.ops.size(), 1u + 6u + 2u);
    const int h = 4; // twice the pen width
    // The far end is one pixel further, 15 and not 14, after the GDI rule that a line leaves out
    // its last pixel. The stroke so covers 6 to 14, 4 pixels on both sides of the vertex.
    EXPECT_TRUE(PointsAre(dc.ops[1].points, {{10 - h, 10}, {10 + h + 1, 10}}));
    EXPECT_TRUE(PointsAre(dc.ops[2].points, {{10, 10 - h}, {10, 10 + h + 1}}));
    EXPECT_EQ(dc.ops[1].pen.colour, RGB(0, 200, 0)); // the line's own colour
    EXPECT_EQ(dc.ops[1].pen.width, 2);
    // Index 7 follows the polyline (0) and the six strokes (1 to 6).
    const auto &head = dc.ops[7];
    ASSERT_EQ(head.kind, "polygon");
    POINT expected[3];
    // The tip sits on the last vertex and the vertex before it gives the direction. The size is
    // six times the pen width, 6 * 2 = 12; the one-vertex line below, with width 1, gets 6.
    ArrowHeadPoints(POINT{30, 40}, POINT{30, 10}, 12, expected);
    EXPECT_TRUE(PointsAre(head.points, {expected[0], expected[1], expected[2]}));
    EXPECT_EQ(head.brush.kind, Brush::Solid);
    const auto &circle = dc.ops[8];
    ASSERT_EQ(circle.kind, "ellipse");
    // The circle marks the first vertex, (10, 10), while the arrow head marks the last.
    EXPECT_EQ(circle.rect.left, 10 - h);
    EXPECT_EQ(circle.rect.top, 10 - h);
    EXPECT_EQ(circle.rect.right, 10 + h + 1);
    EXPECT_EQ(circle.rect.bottom, 10 + h + 1);

    // The user's node and end colours.
    view.nodeColourOn = TRUE;
    view.endColourOn = TRUE;
    RecordingDrawContext coloured;
    line->Draw(coloured, view, TRUE, TRUE, FALSE, FALSE);
    EXPECT_EQ(coloured.ops[1].pen.colour, view.nodeColour);
    EXPECT_EQ(coloured.ops[7].pen.colour, view.endColour);

    // One vertex: the head points from the vertex itself (angle 0).
    auto dot = Line({{5, 5}});
    RecordingDrawContext single;
    dot->Draw(single, view, TRUE, FALSE, FALSE, FALSE);
    ASSERT_EQ(single.Count("polygon"), 1u);
    ArrowHeadPoints(POINT{5, 5}, POINT{5, 5}, 6, expected);
    // Without node strokes the head comes right after the polyline, at index 1.
    EXPECT_TRUE(PointsAre(single.ops[1].points, {expected[0], expected[1], expected[2]}));
}

TEST(ChainDraw, LabelTextsAndAnchors)
{
    FakeView view;
    auto two = Line({{10, 10}, {50, 30}});
    two->m_id = 12.5f;
    RecordingDrawContext dc;
    two->DrawLabel(dc, view, FALSE);
    two->DrawLabel(dc, view, TRUE);
    ASSERT_EQ(dc.Count("text"), 2u);
    // The number is cut, not rounded, when decimals are off; with them on it has three places.
    EXPECT_EQ(dc.ops[0].text, "12");
    EXPECT_EQ(dc.ops[1].text, "12.500");
    // The midpoint (30, 20), moved by (-20, -20).
    EXPECT_TRUE(PointsAre(dc.ops[0].points, {{10, 0}}));

    // The middle vertex (100, 100) lies far from the others, so an anchor taken between the two
    // ends, at (15, 0), would show up at once.
    auto five = Line({{0, 0}, {10, 0}, {100, 100}, {20, 0}, {30, 0}});
    five->m_id = -3.75f;
    RecordingDrawContext dc5;
    ASSERT_TRUE(five->Draw(dc5, view, FALSE, FALSE, TRUE, FALSE));
    ASSERT_EQ(dc5.Count("text"), 1u);
    EXPECT_EQ(dc5.ops.back().text, "-3"); // truncated toward zero
    EXPECT_TRUE(PointsAre(dc5.ops.back().points, {{80, 80}})); // vertex 2

    // The list labels as decimals.
    CChainList list;
    // The list takes the line over here, so two must not be used after this.
    list.AddTail(std::move(two));
    RecordingDrawContext dl;
    EXPECT_TRUE(list.Draw(dl, view, FALSE, FALSE, TRUE));
    ASSERT_EQ(dl.Count("text"), 1u);
    EXPECT_EQ(dl.ops.back().text, "12.500");
}

TEST(ChainDraw, FilledWithTheLayerHatch)
{
    FakeView view;
    CLayer *layer = view.layers.AddNewLayer();
    ASSERT_NE(layer, nullptr);
    auto line = Line({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 3, RGB(10, 20, 30));
    // The line refers to its layer by id, so the drawing code has to find the layer through the
    // view's list. A hatch changed in the loop below therefore counts from the next draw.
    line->m_layer = layer->m_id;
    line->m_measuredWidth = 7;
    view.options.lineWidth = TRUE; // a fill ignores the measured width
    struct Case {
        int hatch;
        Brush::Kind kind;
        HatchStyle style;
    };
    // The numbers 0, 3 and 5 follow the GDI hatch constants; 6 and 9 lie beyond them and give a
    // solid brush. The style in the two solid rows is a filler that is not compared.
    const Case cases[] = {
        {0, Brush::Hatch, HatchStyle::Horizontal},
        {3, Brush::Hatch, HatchStyle::BDiagonal},
        {5, Brush::Hatch, HatchStyle::DiagCross},
        {6, Brush::Solid, HatchStyle::Horizontal},
        {9, Brush::Solid, HatchStyle::Horizontal},
    };
    for (const Case &c : cases) {
        layer->m_hatch = c.hatch;
        RecordingDrawContext dc;
        ASSERT_TRUE(line->DrawFilled(dc, view));
        ASSERT_EQ(dc.Count("polygon"), 1u);
        const auto &op = dc.ops[0];
        EXPECT_EQ(op.brush.kind, c.kind) << c.hatch;
        if (c.kind == Brush::Hatch) {
            EXPECT_EQ(op.brush.hatch, c.style) << c.hatch;
        }
        EXPECT_EQ(op.brush.colour, RGB(10, 20, 30));
        // The pen keeps the line's own width of 3 although the measured width is 7 and its switch
        // is on.
        EXPECT_EQ(op.pen.width, 3);
        EXPECT_TRUE(dc.transparent);
        // The closing vertex, equal to the first, is passed on and not dropped.
        EXPECT_EQ(op.points.size(), 4u);
    }
}

TEST(ChainDraw, WithPenScaledAndForPrint)
{
    FakeView view;
    auto line = Line({{10.6f, 20.4f}, {20.0f, 30.0f}, {30.2f, 40.7f}}, 2, RGB(0, 0, 255));
    RecordingDrawContext dc;
    // The pen style is given by number, and 1 means dashes. The colour replaces the line's own for
    // this call; DrawScaled below uses blue again.
    ASSERT_TRUE(line->DrawWithPen(dc, view, RGB(255, 0, 0), 1));
    ASSERT_EQ(dc.ops.size(), 1u);
    EXPECT_EQ(dc.ops[0].pen.colour, RGB(255, 0, 0));
    EXPECT_EQ(dc.ops[0].pen.style, PenStyle::Dash);
    EXPECT_TRUE(PointsAre(dc.ops[0].points, {{11, 20}, {20, 30}, {30, 41}}));

    RecordingDrawContext scaled;
    // Rounding comes before the move and scale: 40.7 becomes 41 and (41 - 10) * 2 = 62, where the
    // raw value would give 61. The final cut turns (20 - 5) * 0.5 = 7.5 into 7.
    ASSERT_TRUE(line->DrawScaled(scaled, 0.5f, 2.0f, 5, 10));
    // Rounded, moved by (-5, -10), scaled, truncated.
    EXPECT_TRUE(PointsAre(scaled.ops[0].points, {{3, 20}, {7, 40}, {12, 62}}));
    EXPECT_EQ(scaled.ops[0].pen.colour, RGB(0, 0, 255));

    RecordingDrawContext print;
    // In print the circle and the cross reach 2 pixels out for a width of 2, where the screen
    // markers reach 4. The circle at (11, 20) runs from 11 - 2 = 9 to 20 + 2 + 1 = 23.
    ASSERT_TRUE(line->DrawForPrint(print, 1.0f, 1.0f, 0, 0, TRUE));
    ASSERT_EQ(print.ops.size(), 1u + 1u + 2u); // polyline, circle, one inner cross
    EXPECT_EQ(print.ops[1].kind, "ellipse");
    EXPECT_EQ(print.ops[1].rect.left, 9);
    EXPECT_EQ(print.ops[1].rect.bottom, 23);
    EXPECT_TRUE(PointsAre(print.ops[2].points, {{18, 30}, {23, 30}}));
    EXPECT_TRUE(PointsAre(print.ops[3].points, {{20, 28}, {20, 33}}));
    RecordingDrawContext plain;
    line->DrawForPrint(plain, 1.0f, 1.0f, 0, 0, FALSE);
    // The circle at the start stays when the node crosses are switched off.
    EXPECT_EQ(plain.ops.size(), 2u);
}

TEST(ChainDraw, InvertedOnTheWindow)
{
    FakeView view;
    auto line = Line({{0, 0}, {10, 10}});
    ASSERT_TRUE(line->DrawInverted(&view, FALSE, FALSE, FALSE, FALSE));
    EXPECT_EQ(view.begun, 1);
    EXPECT_EQ(view.ended, 1);
    ASSERT_EQ(view.window.ops.size(), 1u);
    EXPECT_TRUE(view.window.ops[0].invert);
    // The surface is the view's own and outlives the call, so an inverted mode left on would spoil
    // whatever is drawn next.
    EXPECT_FALSE(view.window.invert); // restored afterwards

    EXPECT_FALSE(line->DrawInverted(nullptr, FALSE, FALSE, FALSE, FALSE));
    view.windowAvailable = false;
    EXPECT_FALSE(line->DrawInverted(&view, FALSE, FALSE, FALSE, FALSE));

    // Picked lines take the view's marker switches and no label.
    FakeView pickView;
    pickView.options.lineEnds = TRUE;
    // The picked list refers to lines that owner holds, so owner is declared first and destroyed
    // last.
    CChainList owner;
    owner.AddTail(Line({{0, 0}, {10, 0}}));
    CChainPickedList list(&owner);
    list.AddSorted(owner.GetHead(), 5);
    list.DrawInverted(&pickView);
    EXPECT_EQ(pickView.window.Count("polyline"), 1u);
    EXPECT_EQ(pickView.window.Count("polygon"), 1u); // the end's arrow head
    EXPECT_EQ(pickView.window.Count("text"), 0u);
    for (const auto &op : pickView.window.ops)
        EXPECT_TRUE(op.invert);
    list.Draw(&pickView);
    // The window still holds the operations of the inverted draw, so the newest one is looked at.
    EXPECT_FALSE(pickView.window.ops.back().invert);
    EXPECT_EQ(pickView.ended, 2);
}
