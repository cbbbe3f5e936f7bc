// What the view shows: set-up, zoom sequences, scrolling, re-centring,
// resizing, the scroll bar divisor and the coordinate modes.
#include <gtest/gtest.h>

#include <cstring>

#include "app/ZelDoc.h"
#include "support/TestDocs.h"
#include "support/TestRect.h"
#include "view/Viewport.h"

namespace {

void GiveClearedImage(CZelDoc &doc, int width, int height, int bits = 8, int planes = 1,
                      int kind = RI_KIND_BLACK_IS_ZERO)
{
    GiveImage(doc, width, height, bits, planes, kind);
    if (::testing::Test::HasFatalFailure())
        return;
    std::memset(doc.Raster().Image().pixels, 0, static_cast<size_t>(doc.Raster().Image().GetBlockBytes()));
    doc.SetWorkspace(RECT{0, 0, width - 1, height - 1});
}

// A 1000 x 800 image shown in a 500 x 400 client area.
class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GiveClearedImage(doc, 1000, 800);
        port.InitialLayout(SIZE{500, 400});
    }
    CZelDoc doc;
    CViewport port{&doc};
};

} // namespace

TEST_F(ViewportTest, InitialLayoutShowsTheWorkspace)
{
    EXPECT_EQ(port.m_display.cx, 500);
    EXPECT_EQ(port.m_display.cy, 400);
    EXPECT_TRUE(RectIs(port.m_window, 0, 0, 999, 799));
    EXPECT_TRUE(RectIs(port.m_previous, 0, 0, 999, 799));
    // The window's last column and row are shown too: 1000 x 800 pixels.
    EXPECT_DOUBLE_EQ(port.GetScaleX(), 0.5);
    EXPECT_DOUBLE_EQ(port.GetScaleY(), 0.5);
    EXPECT_EQ(port.m_scrollDivisor, 1);
    EXPECT_EQ(port.m_hbar.maximum, 999);
    EXPECT_EQ(port.m_hbar.page, 999);
    EXPECT_EQ(port.m_hbar.position, 0);

    // The display width of an image is a multiple of 4 (after adding 3).
    CViewport other(&doc);
    other.InitialLayout(SIZE{502, 500});
    EXPECT_EQ(other.m_display.cx, 504);
    EXPECT_EQ(other.m_display.cy, 402);
    EXPECT_EQ(other.AlignDisplayWidth(501), 504);
    EXPECT_EQ(other.AlignDisplayWidth(500), 500);
}

TEST_F(ViewportTest, ZoomInAroundTheMouseThenOutAndBack)
{
    port.m_cursor = POINT{600, 400};
    ASSERT_TRUE(port.ZoomIn());
    // Half the window, centred on the mouse.
    EXPECT_TRUE(RectIs(port.m_window, 350, 200, 851, 601));
    EXPECT_NEAR(port.GetScaleX(), 1.0, 0.01);
    EXPECT_TRUE(RectIs(port.m_previous, 0, 0, 999, 799));

    // Zoom Out doubles the window around its centre inside the workspace:
    // wider than half the workspace, so Full View must run instead.
    const RECT zoomed = port.m_window;
    EXPECT_FALSE(port.ZoomOut());
    EXPECT_TRUE(RectIs(port.m_window, zoomed.left, zoomed.top, zoomed.right, zoomed.bottom));

    // From a smaller window it doubles.
    port.m_cursor = POINT{600, 400};
    ASSERT_TRUE(port.ZoomIn());
    const RECT small = port.m_window;
    ASSERT_TRUE(port.ZoomOut());
    EXPECT_EQ(RectWidth(port.m_window), 2 * RectWidth(small));
    EXPECT_EQ(RectHeight(port.m_window), 2 * RectHeight(small));
    EXPECT_TRUE(RectIs(port.m_previous, small.left, small.top, small.right, small.bottom));
}

TEST_F(ViewportTest, ZoomInOnASelection)
{
    // 7 pixels wide: ignored, the zoom goes around the mouse position.
    port.SetSelectionRect(RECT{107, 100, 100, 200});
    EXPECT_TRUE(RectIs(port.m_selection, 100, 100, 107, 200));
    port.m_cursor = POINT{500, 400};
    ASSERT_TRUE(port.ZoomIn());
    EXPECT_TRUE(RectIs(port.m_window, 250, 200, 751, 601));
    EXPECT_FALSE(port.HasSelection());

    // 8 x 8 and more: the window becomes the selection grown to the aspect.
    port.FullView(SIZE{500, 400});
    port.SetSelectionRect(RECT{100, 100, 300, 180});
    ASSERT_TRUE(port.ZoomIn());
    // 200 x 80 grows to 200 x 160 around its centre.
    EXPECT_TRUE(RectIs(port.m_window, 100, 60, 300, 220));
    EXPECT_NEAR(static_cast<double>(RectWidth(port.m_window)) / RectHeight(port.m_window), 999.0 / 799.0, 0.02);
    EXPECT_FALSE(port.HasSelection());

    // A selection outside the window changes nothing.
    const RECT before = port.m_window;
    port.SetSelectionRect(RECT{900, 700, 950, 790});
    EXPECT_FALSE(port.ZoomIn());
    EXPECT_TRUE(RectIs(port.m_window, before.left, before.top, before.right, before.bottom));
}

TEST_F(ViewportTest, PreviousViewTwiceReturns)
{
    port.m_cursor = POINT{600, 400};
    ASSERT_TRUE(port.ZoomIn());
    const RECT zoomed = port.m_window;
    ASSERT_TRUE(port.PreviousView());
    EXPECT_TRUE(RectIs(port.m_window, 0, 0, 999, 799));
    ASSERT_TRUE(port.PreviousView());
    EXPECT_TRUE(RectIs(port.m_window, zoomed.left, zoomed.top, zoomed.right, zoomed.bottom));

    // Nothing to go back to after Full View from the full view.
    port.FullView(SIZE{500, 400});
    port.FullView(SIZE{500, 400});
    EXPECT_FALSE(port.PreviousView());
}

TEST_F(ViewportTest, ScrollCodes)
{
    port.m_cursor = POINT{500, 400};
    ASSERT_TRUE(port.ZoomIn()); // (250, 200, 751, 601): 501 x 401
    struct Case {
        int code, position;
        BOOL moved;
        LONG left;
    };
    const Case cases[] = {
        {kScrollLineDown, 0, TRUE, 375},  // a quarter
        {kScrollLineUp, 0, TRUE, 250},
        {kScrollPageDown, 0, TRUE, 498},  // half, stopped at the right edge
        {kScrollPageDown, 0, FALSE, 498}, // at the edge: nothing
        {kScrollPageUp, 0, TRUE, 248},
        {kScrollThumbTrack, 10, FALSE, 248}, // dragging does not scroll
        {kScrollThumbPosition, 10, TRUE, 10},
        {kScrollBottom, 0, TRUE, 498},    // right edge of the image
        {kScrollTop, 0, TRUE, 0},
        {kScrollEnd, 0, FALSE, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(port.HScroll(c.code, c.position), c.moved) << c.code;
        EXPECT_EQ(port.m_window.left, c.left) << c.code;
        EXPECT_EQ(RectWidth(port.m_window), 501);
        EXPECT_EQ(port.m_hbar.position, port.m_window.left);
    }
    // Vertically the same with tops.
    EXPECT_TRUE(port.VScroll(kScrollBottom, 0));
    EXPECT_EQ(port.m_window.bottom, 799);
    EXPECT_TRUE(port.VScroll(kScrollTop, 0));
    EXPECT_EQ(port.m_window.top, 0);
    EXPECT_FALSE(port.VScroll(kScrollLineUp, 0));
}

TEST(Viewport, HugeWorkspaceDividesTheScrollRange)
{
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 100000, 5000});
    CViewport port(&doc);
    port.InitialLayout(SIZE{800, 600});
    EXPECT_EQ(port.m_scrollDivisor, 4);
    EXPECT_EQ(port.m_hbar.maximum, 25000);
    EXPECT_EQ(port.m_vbar.maximum, 1250);
    // A thumb position counts in divided units.
    port.m_cursor = POINT{50000, 2500};
    ASSERT_TRUE(port.ZoomIn());
    ASSERT_TRUE(port.ZoomIn());
    ASSERT_TRUE(port.HScroll(kScrollThumbPosition, 1000));
    EXPECT_EQ(port.m_window.left, 4000);
    EXPECT_EQ(port.m_hbar.position, 1000);

    doc.SetWorkspace(RECT{0, 0, 32765, 100});
    port.SetScrollRanges();
    EXPECT_EQ(port.m_scrollDivisor, 1);
    doc.SetWorkspace(RECT{0, 0, 32767, 100});
    port.SetScrollRanges();
    EXPECT_EQ(port.m_scrollDivisor, 2);
}

TEST(Viewport, WorkspaceAwayFromTheOriginScrollsToItsEdges)
{
    CZelDoc doc;
    doc.SetWorkspace(RECT{1000, 2000, 1400, 2300});
    CViewport port(&doc);
    port.InitialLayout(SIZE{400, 300});
    port.m_cursor = POINT{1200, 2150};
    ASSERT_TRUE(port.ZoomIn());
    port.HScroll(kScrollBottom, 0);
    EXPECT_EQ(port.m_window.right, 1400);
    port.HScroll(kScrollTop, 0);
    EXPECT_EQ(port.m_window.left, 1000);
    port.VScroll(kScrollBottom, 0);
    EXPECT_EQ(port.m_window.bottom, 2300);
}

TEST_F(ViewportTest, ScrollToPointNearTheEdge)
{
    port.m_cursor = POINT{500, 400};
    ASSERT_TRUE(port.ZoomIn()); // (250, 200, 751, 601)
    // The middle three quarters: nothing.
    EXPECT_FALSE(port.ScrollToPoint(POINT{500, 400}, TRUE));
    EXPECT_FALSE(port.ScrollToPoint(POINT{313, 250}, TRUE));
    EXPECT_TRUE(RectIs(port.m_window, 250, 200, 751, 601));
    // Near the edge: re-centred.
    EXPECT_TRUE(port.ScrollToPoint(POINT{740, 400}, TRUE));
    EXPECT_TRUE(RectIs(port.m_window, 490, 200, 991, 601));
    // Without the flag a point in the middle re-centres too; at the
    // workspace's edge nothing moves any more.
    EXPECT_TRUE(port.ScrollToPoint(POINT{700, 400}, FALSE));
    EXPECT_TRUE(RectIs(port.m_window, 450, 200, 951, 601));
    EXPECT_TRUE(port.ScrollToPoint(POINT{999, 400}, FALSE));
    EXPECT_FALSE(port.ScrollToPoint(POINT{999, 400}, FALSE));

    EXPECT_TRUE(port.ScrollByQuarter(0));
    EXPECT_EQ(port.m_window.left, 373); // centre 748 - 125, less half the width
    EXPECT_TRUE(port.ScrollByQuarter(2));
    EXPECT_EQ(port.m_window.top, 100);
}

TEST_F(ViewportTest, ResizeKeepsThePlaceAndIgnoresMaximizing)
{
    EXPECT_FALSE(port.Resize(kSizeMaximized, 800, 600, TRUE));
    EXPECT_FALSE(port.Resize(kSizeRestored, 0, 600, TRUE));
    EXPECT_FALSE(port.Resize(kSizeRestored, 800, 600, FALSE)); // no valid display of the image yet
    EXPECT_EQ(port.m_display.cx, 500);

    port.m_cursor = POINT{500, 400};
    ASSERT_TRUE(port.ZoomIn()); // (250, 200, 751, 601)
    ASSERT_TRUE(port.Resize(kSizeRestored, 301, 400, TRUE));
    EXPECT_EQ(port.m_display.cx, 304);
    EXPECT_EQ(port.m_display.cy, 400);
    // The narrower display keeps the width that was shown and its centre,
    // and shows more rows at the display's aspect.
    EXPECT_TRUE(RectIs(port.m_window, 250, 71, 751, 730));
    EXPECT_TRUE(RectIs(port.m_previous, 250, 200, 751, 601));
}

TEST_F(ViewportTest, ClampWindowToImage)
{
    port.m_window = RECT{-5, -3, 1200, 900};
    const CImageArea a = port.ClampWindowToImage();
    EXPECT_TRUE(RectIs(port.m_window, 0, 0, 999, 799));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.width, 1000);
    EXPECT_EQ(a.height, 800);
    EXPECT_EQ(a.plane, 0);
}

TEST_F(ViewportTest, CoordinateModes)
{
    EXPECT_FALSE(port.CanUseGeoCoordinates());
    EXPECT_FALSE(port.CanUsePaperCoordinates());
    doc.Raster().EditImage()->xResolution = 200.0f;
    EXPECT_TRUE(port.CanUsePaperCoordinates());

    double X, Y;
    port.m_window = RECT{100, 200, 599, 599};
    port.m_display = SIZE{500, 400};
    port.UpdateScales(); // scale 1
    port.CursorPosition(POINT{50, 30}, &X, &Y);
    EXPECT_DOUBLE_EQ(X, 150.0);
    EXPECT_DOUBLE_EQ(Y, 230.0);
    EXPECT_EQ(port.m_cursor.x, 150);

    port.TogglePaperCoordinates();
    EXPECT_EQ(port.m_coordMode, kCoordPaper);
    port.CursorPosition(POINT{50, 30}, &X, &Y);
    EXPECT_DOUBLE_EQ(X, 0.75);
    EXPECT_DOUBLE_EQ(Y, 1.15);
    EXPECT_TRUE(port.ImageToPaper(300, 100, &X, &Y));
    EXPECT_DOUBLE_EQ(X, 1.5);
    port.TogglePaperCoordinates();
    EXPECT_EQ(port.m_coordMode, kCoordImage);

    // The world transform when there are not 3 control points.
    doc.Georef().EditWorldFile()->Set(2.0, 0.0, 1000.0, 0.0, -2.0, 5000.0);
    EXPECT_TRUE(port.CanUseGeoCoordinates());
    port.ToggleGeoCoordinates();
    EXPECT_EQ(port.m_coordMode, kCoordGeo);
    EXPECT_EQ(port.m_geoOrder, 3);
    EXPECT_TRUE(port.ImageToGeo(10, 20, &X, &Y));
    EXPECT_DOUBLE_EQ(X, 1020.0);
    EXPECT_DOUBLE_EQ(Y, 4960.0);
    port.CursorPosition(POINT{50, 30}, &X, &Y); // image (150, 230), unrounded
    EXPECT_DOUBLE_EQ(X, 1300.0);
    EXPECT_DOUBLE_EQ(Y, 4540.0);
    port.ToggleGeoCoordinates();
    EXPECT_EQ(port.m_coordMode, kCoordImage);

    // Three control points: their bilinear fit.
    const double pts[3][4] = {{0, 0, 500, 900}, {100, 0, 600, 900}, {0, 100, 500, 800}};
    for (const auto &p : pts) {
        CControlPt *cp = doc.Georef().EditControlPoints()->AddNew();
        cp->m_sourceX = p[0];
        cp->m_sourceY = p[1];
        cp->m_targetX = p[2];
        cp->m_targetY = p[3];
    }
    port.ToggleGeoCoordinates();
    EXPECT_EQ(port.m_geoOrder, 4);
    EXPECT_TRUE(port.ImageToGeo(50, 50, &X, &Y));
    EXPECT_NEAR(X, 550.0, 1e-6);
    EXPECT_NEAR(Y, 850.0, 1e-6);
}
