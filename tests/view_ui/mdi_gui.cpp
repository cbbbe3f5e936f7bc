// The view as the widget of an image window in a multiple-document area:
// its first display fills the area, then the window shrinks so that the
// client area is the display size.
#include <gtest/gtest.h>

#include <QMdiArea>

#include "ViewFixture.h"
#include "app/ui/ChildFrame.h"

TEST(ViewInWindow, FirstDisplayFitsTheWindowToTheImage)
{
    ImageViewFactory saved = ImageViewFactoryHook();
    ImageViewFactoryHook() = &CZelView::Create;
    {
        QMdiArea area;
        area.resize(900, 700);
        area.show();
        auto doc = std::make_unique<CZelDoc>();
        GiveGreyImage(*doc, 300, 200, [](int x, int y) { return 40 + (x + y) % 150; });
        auto *frame = new CImageFrame(std::move(doc), "fixture");
        area.addSubWindow(frame);
        frame->resize(400, 300);
        frame->show();
        Pump(50);
        auto *view = qobject_cast<CZelView *>(frame->widget());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->IsInitialised());
        EXPECT_EQ(frame->ViewTarget(), static_cast<CCmdTarget *>(view));
        // The display fits the area's client size at the image's aspect,
        // and the window was sized so that the client area equals it.
        const SIZE display = view->Port().m_display;
        EXPECT_GT(display.cx, 400);
        EXPECT_EQ(display.cx % 4, 0);
        EXPECT_NEAR(static_cast<double>(display.cx) / display.cy, 1.5, 0.02);
        EXPECT_EQ(view->ClientSize().cx, display.cx);
        EXPECT_EQ(view->ClientSize().cy, display.cy);
        EXPECT_EQ(frame->pos(), QPoint(0, 0));
        EXPECT_TRUE(view->Display().IsValid());
        EXPECT_EQ(view->DisplayBitmap().width(), display.cx);

        // Resizing the window fits the display again.
        frame->resize(frame->width() - 101, frame->height() - 50);
        Pump(20);
        EXPECT_EQ(view->Port().m_display.cx % 4, 0);
        EXPECT_LE(view->Port().m_display.cx, view->ClientSize().cx + 3);
        EXPECT_EQ(view->Port().m_display.cy, view->ClientSize().cy);
        EXPECT_TRUE(view->Display().IsValid());

        // Maximising the window fits the display to the larger client area
        // as well, and the picture reaches its right and bottom edges.
        frame->showMaximized();
        Pump(20);
        ASSERT_TRUE(frame->isMaximized());
        EXPECT_GT(view->ClientSize().cx, 800);
        EXPECT_LE(view->Port().m_display.cx, view->ClientSize().cx + 3);
        EXPECT_GE(view->Port().m_display.cx, view->ClientSize().cx);
        EXPECT_EQ(view->Port().m_display.cy, view->ClientSize().cy);
        EXPECT_EQ(view->DisplayBitmap().width(), view->Port().m_display.cx);
        const QImage shown = view->RenderToImage();
        const QRgb white = qRgb(255, 255, 255);
        int whiteAtEdges = 0;
        for (int y = 0; y < shown.height(); y++)
            whiteAtEdges += shown.pixel(shown.width() - 1, y) == white;
        for (int x = 0; x < shown.width(); x++)
            whiteAtEdges += shown.pixel(x, shown.height() - 1) == white;
        EXPECT_EQ(whiteAtEdges, 0);
        area.closeAllSubWindows();
        Pump();
    }
    ImageViewFactoryHook() = saved;
}
