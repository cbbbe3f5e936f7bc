// The drawing context on an image: the platform's edge rules, inversion,
// brushes, text placement.
#include <gtest/gtest.h>

#include <QImage>

#include "view/window/QtDrawContext.h"

namespace {

// The fill is needed because QImage leaves new pixels uninitialised. Format_RGB32 keeps alpha at
// 0xFF, so pixel() compares directly with qRgb().
QImage White(int w = 40, int h = 40)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

bool IsWhite(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

// QRect's bottom() and right() are the last row and column inside it, hence the inclusive loops:
// QRect(0, 0, 120, 20) scans rows 0 to 19. The area must lie within the image.
int CountNonWhite(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y++)
        for (int x = area.left(); x <= area.right(); x++)
            n += !IsWhite(image, x, y);
    return n;
}

} // namespace

TEST(QtDrawContext, RectangleExcludesRightAndBottomEdges)
{
    QImage image = White();
    {
        // The inner block ends the context's life before the image is read; the other tests do the
        // same.
        QtDrawContext dc(&image);
        dc.SetPen(Pen{PenStyle::Solid, 1, RGB(255, 0, 0)});
        dc.Rectangle(RECT{5, 5, 15, 12});
    }
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(14, 11), qRgb(255, 0, 0)); // right-1, bottom-1
    EXPECT_TRUE(IsWhite(image, 15, 8));
    EXPECT_TRUE(IsWhite(image, 10, 12));
    EXPECT_TRUE(IsWhite(image, 10, 8)); // hollow inside
}

TEST(QtDrawContext, FillsAndBrushes)
{
    QImage image = White();
    {
        QtDrawContext dc(&image);
        dc.FillRect(RECT{0, 0, 4, 3}, RGB(0, 0, 255));
        dc.SetPixel(20, 20, RGB(0, 255, 0));
        dc.SetPen(Pen{PenStyle::Null, 1, 0});
        dc.SetBrush(Brush{Brush::Solid, RGB(10, 20, 30), HatchStyle::Horizontal});
        dc.Rectangle(RECT{30, 30, 36, 36});
    }
    EXPECT_EQ(image.pixel(3, 2), qRgb(0, 0, 255));
    EXPECT_TRUE(IsWhite(image, 4, 2));
    EXPECT_TRUE(IsWhite(image, 3, 3));
    EXPECT_EQ(image.pixel(20, 20), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(30, 30), qRgb(10, 20, 30));
    // Without a pen the filled rectangle is one pixel smaller each way.
    EXPECT_EQ(image.pixel(34, 34), qRgb(10, 20, 30));
    // With a pen, RECT{30, 30, 36, 36} would reach column 35; without one it stops at 34.
    EXPECT_TRUE(IsWhite(image, 35, 34));

    QImage hatched = White();
    {
        QtDrawContext dc(&hatched);
        dc.SetPen(Pen{PenStyle::Null, 1, 0});
        dc.SetBrush(Brush{Brush::Hatch, RGB(0, 0, 0), HatchStyle::Horizontal});
        dc.Rectangle(RECT{0, 0, 32, 32});
    }
    // Horizontal hatch: whole rows black, the rows between untouched.
    int blackRows = 0;
    // The null pen cuts the 32-pixel rectangle to rows and columns 0 to 30, so a full hatch row
    // counts 31 pixels.
    for (int y = 0; y < 31; y++)
        blackRows += CountNonWhite(hatched, QRect(0, y, 31, 1)) == 31;
    // Hatch spacing and phase are left open: at least one row is black and at least one is not.
    EXPECT_GT(blackRows, 0);
    EXPECT_LT(blackRows, 31);
}

TEST(QtDrawContext, InvertingTwiceRestores)
{
    QImage image = White();
    {
        QtDrawContext dc(&image);
        dc.FillRect(RECT{5, 5, 35, 35}, RGB(200, 100, 50));
    }
    const QImage before = image.copy();
    {
        QtDrawContext dc(&image);
        dc.SetInvert(true);
        POINT line[3] = {{2, 2}, {35, 20}, {5, 38}};
        dc.Polyline(line, 3);
        dc.Rectangle(RECT{8, 8, 32, 32});
    }
    // Without this check, a context that drew nothing would pass the final comparison.
    EXPECT_NE(image, before);
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0)); // white inverted
    // Column 31 is the rectangle's right edge, clear of the polyline. XOR turns (200, 100, 50)
    // into (55, 155, 205) but also clears alpha, so the OR puts it back.
    EXPECT_EQ(image.pixel(31, 20), (qRgb(255, 255, 255) ^ qRgb(200, 100, 50)) | 0xFF000000u);
    {
        QtDrawContext dc(&image);
        dc.SetInvert(true);
        // The shapes must match the first pass exactly: a pixel restores only if both passes
        // invert it equally often, crossings included.
        POINT line[3] = {{2, 2}, {35, 20}, {5, 38}};
        dc.Polyline(line, 3);
        dc.Rectangle(RECT{8, 8, 32, 32});
    }
    EXPECT_EQ(image, before);
}

TEST(QtDrawContext, TextByItsTopLeftCorner)
{
    QImage image = White(120, 60);
    {
        QtDrawContext dc(&image);
        FontSpec font;
        font.height = 16;
        dc.SetFont(font);
        dc.SetTextColour(RGB(0, 0, 0));
        dc.SetTransparentBackground(true);
        dc.Text(10, 20, "Zel 42");
    }
    EXPECT_EQ(CountNonWhite(image, QRect(0, 0, 120, 20)), 0); // nothing above the top
    // Rows 20 to 37 hold the text; the low threshold avoids depending on one font's glyph shapes.
    EXPECT_GT(CountNonWhite(image, QRect(10, 20, 100, 18)), 20);

    QImage opaque = White(120, 60);
    {
        QtDrawContext dc(&opaque);
        // No background mode is set here, so the test also relies on a new context being opaque.
        dc.SetBackgroundColour(RGB(255, 255, 0));
        dc.SetTextColour(RGB(0, 0, 255));
        dc.Text(10, 20, "Zel");
    }
    // An opaque background fills the text's cell.
    EXPECT_EQ(opaque.pixel(11, 21), qRgb(255, 255, 0));
}

TEST(QtDrawContext, NullPenAndDegenerateShapesDrawNothing)
{
    QImage image = White();
    {
        QtDrawContext dc(&image);
        dc.SetPen(Pen{PenStyle::Null, 1, 0});
        POINT line[2] = {{0, 0}, {39, 39}};
        dc.Polyline(line, 2);
        // A visible pen returns, so the shapes below must stay blank because of their geometry:
        // one point, null points, zero width, or right less than left.
        dc.SetPen(Pen{PenStyle::Solid, 1, 0});
        dc.Polyline(line, 1);
        dc.Polyline(nullptr, 5);
        dc.Rectangle(RECT{5, 5, 5, 20});
        dc.Ellipse(RECT{20, 20, 10, 10});
        dc.FillRect(RECT{10, 10, 5, 5}, 0);
    }
    EXPECT_EQ(CountNonWhite(image, image.rect()), 0);
}

TEST(QtDrawContext, ColourReferences)
{
    EXPECT_EQ(ColorFromRef(RGB(1, 2, 3)), QColor(1, 2, 3));
    // COLORREF keeps red in the low byte, so pure red 250 is just 250; swapped channels would give
    // 250 << 16.
    EXPECT_EQ(RefFromColor(QColor(250, 0, 0)), COLORREF(250));
}

TEST(QtDrawContext, LinesLeaveOutTheirLastPoint)
{
    QImage image = White();
    {
        QtDrawContext dc(&image);
        // No pen is set, so the default one must leave a visible mark. Columns 1 to 5 are drawn
        // and 6 is left out.
        dc.Line(1, 1, 6, 1);
        dc.Line(1, 3, 1, 8);
    }
    EXPECT_FALSE(IsWhite(image, 1, 1));
    EXPECT_FALSE(IsWhite(image, 5, 1));
    EXPECT_TRUE(IsWhite(image, 6, 1));
    EXPECT_FALSE(IsWhite(image, 1, 7));
    EXPECT_TRUE(IsWhite(image, 1, 8));
}
