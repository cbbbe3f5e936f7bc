// A real scan in the view: opened, vectorized, zoomed in and out and
// scrolled, with the lines over the image. With ZEL_SCREENSHOT_DIR set the
// steps are saved as PNG files there (run under Xvfb with
// QT_QPA_PLATFORM=xcb to see real windows).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "ViewFixture.h"
#include "res/Resource.h"
#include "support/TestSupport.h"

namespace {

void Save(const QImage &image, const char *name)
{
    const char *dir = std::getenv("ZEL_SCREENSHOT_DIR");
    if (dir && *dir)
        image.save(QString::fromUtf8(dir) + "/" + name);
}

} // namespace

TEST(ViewScan, OpensZoomsScrollsAndShowsTheLines)
{
    const std::string path = SharedDataFile("libtiff/test/images/testfax4.tiff");
    if (path.empty())
        GTEST_SKIP() << "../shared/data is absent";
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str())) << path;
    ASSERT_TRUE(doc.Raster().Image().pixels);
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    ASSERT_GT(doc.Vectors().Lines().GetCount(), 100);
    for (CChain *c : doc.Vectors().Lines())
        c->m_color = RGB(255, 0, 0);

    auto view = ShowView(doc, 700, 900);
    const QImage full = view->grab().toImage();
    Save(full, "scan_full.png");
    EXPECT_GT(CountColour(full, qRgb(255, 0, 0)), 1000);

    // Zoom in twice around a point of the page, then look around.
    view->Port().m_cursor = POINT{doc.Raster().Image().width / 3, doc.Raster().Image().height / 4};
    view->OnCommand(ID_VIEW_ZOOMIN);
    view->OnCommand(ID_VIEW_ZOOMIN);
    const RECT zoomed = view->Port().m_window;
    EXPECT_LT(RectWidth(zoomed), doc.Raster().Image().width / 3);
    const QImage in = view->grab().toImage();
    Save(in, "scan_zoomed.png");
    EXPECT_GT(CountColour(in, qRgb(255, 0, 0)), 500);

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &down);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &right);
    EXPECT_EQ(view->Port().m_window.top, zoomed.top + RectHeight(zoomed) / 2);
    EXPECT_EQ(view->Port().m_window.left, zoomed.left + RectWidth(zoomed) / 2);
    Save(view->grab().toImage(), "scan_scrolled.png");

    view->OnCommand(ID_VIEW_ZOOMOUT);
    view->OnCommand(ID_VIEW_ZOOMOUT);
    view->OnCommand(ID_VIEW_ZOOMOUT);
    EXPECT_GT(RectWidth(view->Port().m_window), RectWidth(zoomed));
    Save(view->grab().toImage(), "scan_zoomed_out.png");
    if (QScreen *screen = QGuiApplication::primaryScreen())
        Save(screen->grabWindow(0).toImage(), "scan_screen.png");
}
