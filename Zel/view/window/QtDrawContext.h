// The drawing context on a QPainter: the pens, brushes, fonts and raster
// operations the model drawers use, with the platform's rules (rectangles
// and ellipses exclude their right and bottom edges, polygons fill by
// alternation, text is placed by its top-left corner). It draws on a widget
// being painted or on a QImage, which needs no display.
#ifndef ZEL_VIEW_QTDRAWCONTEXT_H
#define ZEL_VIEW_QTDRAWCONTEXT_H

#include <memory>

#include <QColor>
#include <QPainter>

#include "platform/DrawContext.h"
#include "raster/DisplayBitmap.h"

class QImage;

QColor ColorFromRef(COLORREF c);
COLORREF RefFromColor(const QColor &c);

class QtDrawContext : public DrawContext {
public:
    // Draws with a painter the caller owns and keeps active.
    explicit QtDrawContext(QPainter *painter);
    // Draws on an image with a painter of its own.
    explicit QtDrawContext(QImage *image);
    ~QtDrawContext() override;
    QtDrawContext(const QtDrawContext &) = delete;
    QtDrawContext &operator=(const QtDrawContext &) = delete;

    void SetPen(const Pen &pen) override;
    void SetBrush(const Brush &brush) override;
    void SetFont(const FontSpec &font) override;
    void SetTextColour(COLORREF colour) override;
    void SetTransparentBackground(bool transparent) override;
    void SetInvert(bool invert) override;

    void Polyline(const POINT *pts, int count) override;
    void Polygon(const POINT *pts, int count) override;
    void Ellipse(const RECT &bounds) override;
    void Rectangle(const RECT &bounds) override;
    void Text(int x, int y, const std::string &text) override;
    void FillRect(const RECT &r, COLORREF colour) override;
    void SetPixel(int x, int y, COLORREF colour) override;

    // The background colour of opaque text and of the gaps of hatches.
    void SetBackgroundColour(COLORREF colour);
    QPainter *Painter() { return m_painter; }

private:
    void Init();
    void ApplyPen();
    void ApplyBrush();

    std::unique_ptr<QPainter> m_own;
    QPainter *m_painter;
    Pen m_pen;
    Brush m_brush;
    FontSpec m_font;
    COLORREF m_textColour = 0;
    COLORREF m_backColour = RGB(255, 255, 255);
    bool m_transparent = false;
    bool m_invert = false;
};

// A device bitmap as a picture: 8-bit bitmaps through the palette given.
QImage DeviceBitmapToImage(const CDeviceBitmap &bitmap, const PaletteEntry *palette);

// The drawing context over caller-owned 24-bit pixels (CreatePixelCanvas)
// on a QImage that shares the pixels; installing it is idempotent.
void InstallQtPixelCanvas();

#endif
