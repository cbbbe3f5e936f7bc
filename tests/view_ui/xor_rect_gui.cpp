// Inverted drawing: the selection outline and lines drawn on the window's
// surface; drawing twice restores the picture.
#include <gtest/gtest.h>

#include <QPainter>

#include "ViewFixture.h"
#include "view/window/QtDrawContext.h"
#include "vector/Chain.h"

namespace {

QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            image.setPixel(x, y, qRgb((x * 13) & 255, (y * 29) & 255, ((x + y) * 7) & 255));
    return image;
}

QRgb Inverted(QRgb p)
{
    return qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p));
}

} // namespace

TEST(DrawXorRect, StripsCornersAndRestore)
{
    const QImage before = Pattern(40, 30);
    QImage image = before;
    const RECT r{5, 6, 20, 16};
    DrawXorRect(&image, &r);
    // The top-left pixel lies in two strips: unchanged.
    EXPECT_EQ(image.pixel(5, 6), before.pixel(5, 6));
    // (right, bottom) is not touched.
    EXPECT_EQ(image.pixel(20, 16), before.pixel(20, 16));
    // The top row, the right column at x = right, the left column, the bottom row at y = bottom.
    EXPECT_EQ(image.pixel(12, 6), Inverted(before.pixel(12, 6)));
    EXPECT_EQ(image.pixel(19, 6), Inverted(before.pixel(19, 6)));
    EXPECT_EQ(image.pixel(20, 6), Inverted(before.pixel(20, 6)));
    EXPECT_EQ(image.pixel(20, 15), Inverted(before.pixel(20, 15)));
    EXPECT_EQ(image.pixel(5, 10), Inverted(before.pixel(5, 10)));
    EXPECT_EQ(image.pixel(5, 16), Inverted(before.pixel(5, 16)));
    EXPECT_EQ(image.pixel(19, 16), Inverted(before.pixel(19, 16)));
    // Inside and outside untouched.
    EXPECT_EQ(image.pixel(12, 10), before.pixel(12, 10));
    EXPECT_EQ(image.pixel(21, 6), before.pixel(21, 6));
    EXPECT_EQ(CountDifferent(image, before), 2 * 15 + 2 * 10 - 2);

    DrawXorRect(&image, &r);
    EXPECT_EQ(CountDifferent(image, before), 0);

    // A reversed rectangle is the same rectangle.
    const RECT reversed{20, 16, 5, 6};
    DrawXorRect(&image, &reversed);
    DrawXorRect(&image, &r);
    EXPECT_EQ(CountDifferent(image, before), 0);
}

TEST(InvertedDrawing, LinesTwiceRestoreTheWindow)
{
    CZelDoc doc;
    GiveGreyImage(doc, 64, 48, [](int x, int y) { return (x * 4 + y * 2) & 255; });
    auto view = ShowView(doc, 128, 96);
    const QImage before = view->RenderToImage();

    CChain line(3, 7.0f, RGB(255, 0, 0));
    for (const CPointf &p : {CPointf(5, 5), CPointf(40, 10), CPointf(30, 40), CPointf(10, 30)})
        line.AddPoint(p);
    line.RecalcRect();
    ASSERT_TRUE(line.DrawInverted(view.get(), TRUE, TRUE, FALSE, FALSE));
    const QImage once = view->RenderToImage();
    EXPECT_GT(CountDifferent(once, before), 100);
    ASSERT_TRUE(line.DrawInverted(view.get(), TRUE, TRUE, FALSE, FALSE));
    EXPECT_EQ(CountDifferent(view->RenderToImage(), before), 0);

    // The selection outline is drawn at each repaint, inverted.
    RECT sel{10, 10, 30, 30};
    view->SetSelectionRect(&sel);
    const QImage selected = view->RenderToImage();
    const RECT client = view->ImageToClientRect(sel);
    QImage expected = before;
    DrawXorRect(&expected, &client);
    EXPECT_EQ(CountDifferent(selected, expected), 0);
    view->SetSelectionRect(nullptr);
    EXPECT_EQ(CountDifferent(view->RenderToImage(), before), 0);

    // An outline inverted on the window twice.
    view->InvertClientRect(RECT{3, 3, 50, 40});
    EXPECT_GT(CountDifferent(view->RenderToImage(), before), 0);
    view->InvertClientRect(RECT{3, 3, 50, 40});
    EXPECT_EQ(CountDifferent(view->RenderToImage(), before), 0);
}

TEST(InvertedDrawing, QtContextOnAnImage)
{
    const QImage before = Pattern(50, 50);
    QImage image = before;
    for (int pass = 0; pass < 2; pass++) {
        QtDrawContext dc(&image);
        dc.SetInvert(true);
        dc.SetPen(Pen{PenStyle::Solid, 4, RGB(0, 0, 255)});
        POINT pts[3] = {{2, 2}, {45, 20}, {10, 45}};
        dc.Polyline(pts, 3);
        dc.SetBrush(Brush{Brush::Solid, RGB(255, 255, 255), HatchStyle::Horizontal});
        dc.Polygon(pts, 3);
    }
    EXPECT_EQ(CountDifferent(image, before), 0);
}
