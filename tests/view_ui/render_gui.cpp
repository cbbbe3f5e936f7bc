// What the view draws: a fixture document rendered offscreen against a
// golden picture, the threshold previews through the view, and zooming,
// scrolling and keys through the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QKeyEvent>
#include <QScrollBar>

#include "ViewFixture.h"
#include "raster/Threshold.h"
#include "res/Resource.h"

namespace {

std::unique_ptr<CChain> Line(std::initializer_list<CPointf> pts, int layer, float id, COLORREF colour)
{
    auto c = std::make_unique<CChain>(1, id, colour);
    c->m_layer = layer;
    for (const CPointf &p : pts)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

// A grey image with a dark block, lines on layer "0" (width 2) and on a
// hidden layer, a dashed region of interest and a control point.
void MakeFixture(CZelDoc &doc)
{
    GiveGreyImage(doc, 96, 64, [](int x, int y) {
        if (x >= 60 && x < 80 && y >= 30 && y < 50)
            return 20;
        return 60 + x + y;
    });
    doc.Vectors().EditLayers()->GetAt(0).m_width = 2;
    CLayer *hidden = doc.Vectors().EditLayers()->AddNewLayer();
    hidden->m_width = 4;
    hidden->SetOn(FALSE);
    doc.Vectors().EditLines()->AddTail(Line({{5.5f, 5.5f}, {90.5f, 10.5f}, {60.5f, 55.5f}}, 0, 1.0f, RGB(255, 0, 0)));
    doc.Vectors().EditLines()->AddTail(
        Line({{10, 30}, {30, 30}, {30, 50}, {10, 50}, {10, 30}}, 0, 2.0f, RGB(0, 0, 255)));
    doc.Vectors().EditLines()->AddTail(Line({{5, 60}, {90, 40}}, hidden->m_id, 3.0f, RGB(255, 255, 0)));
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
    auto roi = std::make_unique<CChain>(1, 0.0f, RGB(0, 160, 0));
    for (const CPointf &p : {CPointf(40, 20), CPointf(55, 20), CPointf(55, 35), CPointf(40, 35), CPointf(40, 20)})
        roi->AddPoint(p);
    roi->RecalcRect();
    doc.Vectors().EditROI()->AddTail(std::move(roi));
    CControlPt *cp = doc.Georef().EditControlPoints()->AddNew();
    cp->m_sourceX = 85;
    cp->m_sourceY = 55;
}

std::string GoldenPath()
{
    return std::string(ZEL_TEST_DATA) + "/view/fixture_render.png";
}

} // namespace

TEST(ViewRender, FixtureMatchesTheGolden)
{
    CZelDoc doc;
    MakeFixture(doc);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 2);
    ASSERT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetCount(), 1);
    auto view = ShowView(doc, 192, 128);
    view->Options().lineEnds = TRUE;
    view->Invalidate();
    ASSERT_EQ(view->ClientSize().cx, 192);
    ASSERT_EQ(view->Port().m_display.cx, 192);
    ASSERT_EQ(view->Port().m_display.cy, 128);
    const QImage frame = view->RenderToImage();
    ASSERT_EQ(frame.size(), QSize(192, 128));

    if (std::getenv("ZEL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(frame.save(QString::fromStdString(GoldenPath())));
    }
    const QImage golden(QString::fromStdString(GoldenPath()));
    ASSERT_FALSE(golden.isNull()) << GoldenPath();
    // A few pixels of the antialiased-free drawing may move between Qt builds.
    EXPECT_LE(CountDifferent(frame, golden, 48), 192 * 128 / 100);

    // What the golden must show: the stretched image, the lines of the
    // visible layer at width 2, nothing of the hidden layer's line.
    const QImage img = frame.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(qRed(img.pixel(125, 95)), qGreen(img.pixel(125, 95))); // the dark block is grey
    EXPECT_LT(qRed(img.pixel(125, 95)), 40);
    int yellow = 0, red = 0, blue = 0;
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++) {
            const QRgb p = img.pixel(x, y);
            yellow += p == qRgb(255, 255, 0);
            red += p == qRgb(255, 0, 0);
            blue += p == qRgb(0, 0, 255);
        }
    EXPECT_EQ(yellow, 0);
    EXPECT_GT(red, 200);
    EXPECT_GT(blue, 200);

    // Every switch off but Image: the image alone.
    view->Options().lines = FALSE;
    view->Options().imageROI = FALSE;
    view->Options().controlPoints = FALSE;
    view->Invalidate();
    const QImage plain = view->RenderToImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < plain.height(); y += 7)
        for (int x = 0; x < plain.width(); x += 5) {
            const QRgb p = plain.pixel(x, y);
            ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
        }
}

TEST(ViewRender, GreyThresholdPreviewTurnsTheRangeRed)
{
    CZelDoc doc;
    GiveGreyImage(doc, 64, 32, [](int x, int) { return x < 32 ? 50 : 200; });
    auto view = ShowView(doc, 128, 64);
    ASSERT_TRUE(view->SaveDisplayCopy());
    ThresholdRanges r;
    r.redLow = 40;
    r.redHigh = 60;
    view->PreviewThreshold(&r, TRUE);
    const QImage shown = view->DisplayBitmap().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(qRed(shown.pixel(100, 10)), qGreen(shown.pixel(100, 10)));
    view->PreviewThreshold(&r, FALSE);
    EXPECT_EQ(view->DisplayBitmap().convertToFormat(QImage::Format_RGB32).pixel(100, 10), qRgb(255, 255, 255));

    // The palette form, then off again.
    view->PreviewGreyThreshold(0, 255, TRUE);
    EXPECT_EQ(view->DisplayBitmap().convertToFormat(QImage::Format_RGB32).pixel(100, 10), qRgb(255, 0, 0));
    view->DropDisplayCopy();
    view->BuildPalette();
    ASSERT_TRUE(view->RedrawDisplay());
    const QImage back = view->DisplayBitmap().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(back.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_GE(qRed(back.pixel(100, 10)), 250); // the stretch's top step
    EXPECT_EQ(qRed(back.pixel(100, 10)), qBlue(back.pixel(100, 10)));
}

TEST(ViewRender, ContrastRangeAndCancel)
{
    CZelDoc doc;
    GiveGreyImage(doc, 64, 32, [](int x, int) { return 100 + x; });
    auto view = ShowView(doc, 128, 64);
    // The display shows columns 0 .. 63, the window's last column included.
    EXPECT_EQ(view->Display().m_range, (100 << 8) | 163);
    const QImage first = view->DisplayBitmap();
    ASSERT_TRUE(view->SetDisplayRange(0, 255));
    EXPECT_GT(CountDifferent(view->DisplayBitmap(), first), 0);
    view->CancelDisplayRange();
    EXPECT_EQ(CountDifferent(view->DisplayBitmap(), first), 0);
    ASSERT_TRUE(view->SetDisplayRange(0, 255));
    view->CommitDisplayRange();
    EXPECT_EQ(view->Display().m_committedRange, 255);
}

TEST(ViewRender, ZoomScrollAndKeysThroughTheWindow)
{
    CZelDoc doc;
    GiveGreyImage(doc, 400, 300, [](int x, int y) { return (x ^ y) & 255; });
    auto view = ShowView(doc, 200, 150);
    EXPECT_TRUE(RectsEqual(view->Port().m_window, RECT{0, 0, 399, 299}));
    EXPECT_EQ(view->DisplayBitmap().width(), view->Port().m_display.cx);

    view->Port().m_cursor = POINT{100, 100};
    ASSERT_TRUE(view->OnCommand(ID_VIEW_ZOOMIN));
    const RECT zoomed = view->Port().m_window;
    EXPECT_LT(RectWidth(zoomed), 399);
    EXPECT_EQ(view->horizontalScrollBar()->value(), zoomed.left);

    // Right arrow: half a window to the right; Home and End vertically.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &right);
    EXPECT_EQ(view->Port().m_window.left, zoomed.left + RectWidth(zoomed) / 2);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &end);
    EXPECT_EQ(view->Port().m_window.bottom, 299);
    EXPECT_EQ(view->verticalScrollBar()->value(), view->Port().m_window.top);

    // The scroll bar's page step scrolls half a window.
    const LONG before = view->Port().m_window.left;
    view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(view->Port().m_window.left, before - RectWidth(zoomed) / 2);
    EXPECT_EQ(view->horizontalScrollBar()->value(), view->Port().m_window.left);

    // F6 twice returns; Zoom Out of a large window is Full View.
    const RECT now = view->Port().m_window;
    view->OnCommand(ID_VIEW_PREVIOUS);
    view->OnCommand(ID_VIEW_PREVIOUS);
    EXPECT_TRUE(RectsEqual(view->Port().m_window, now));
    view->OnCommand(ID_VIEW_ZOOMOUT);
    EXPECT_TRUE(RectsEqual(view->Port().m_window, RECT{0, 0, 399, 299}));

    // The overlay commands toggle their switch and know their state.
    CCmdUI ui(ID_OVERLAY_LINES);
    ASSERT_TRUE(view->OnUpdateCommand(ui));
    EXPECT_FALSE(ui.IsEnabled()); // no lines
    CCmdUI image(ID_OVERLAY_IMAGE);
    view->OnUpdateCommand(image);
    EXPECT_TRUE(image.IsEnabled());
    EXPECT_EQ(image.GetCheck(), 1);
    view->OnCommand(ID_OVERLAY_IMAGE);
    EXPECT_FALSE(view->GetDisplayOptions().image);
}

TEST(ViewRender, ControlPointNumbersFollowTheList)
{
    CZelDoc doc;
    GiveGreyImage(doc, 100, 100, [](int, int) { return 128; });
    const double sources[3][2] = {{10, 10}, {90, 90}, {20, 30}};
    for (const auto &s : sources) {
        CControlPt *cp = doc.Georef().EditControlPoints()->AddNew();
        cp->m_sourceX = s[0];
        cp->m_sourceY = s[1];
    }
    auto view = ShowView(doc, 100, 100);
    view->Options().controlPointIds = TRUE;
    // A clip showing only the first and the third point: they keep numbers 0 and 2.
    RecordingDrawContext dc;
    view->DrawControlPoints(dc, RECT{0, 0, 50, 50});
    std::vector<std::string> texts;
    for (const auto &op : dc.ops)
        if (op.kind == "text")
            texts.push_back(op.text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "0");
    EXPECT_EQ(texts[1], "2");
    // A point on the clip's right or bottom edge is outside it.
    RecordingDrawContext edge;
    view->DrawControlPoints(edge, RECT{0, 0, 90, 91});
    EXPECT_EQ(edge.Count("text"), 2u);
    RecordingDrawContext inside;
    view->DrawControlPoints(inside, RECT{0, 0, 91, 91});
    EXPECT_EQ(inside.Count("text"), 3u);
}
