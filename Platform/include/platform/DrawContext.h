// The drawing surface the model classes draw on: pens, brushes, lines,
// polygons, ellipses and text in device (client) coordinates. The Qt
// implementation lives with the view; tests use the recording one.
#ifndef PLATFORM_DRAWCONTEXT_H
#define PLATFORM_DRAWCONTEXT_H

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };

// Hatch patterns numbered as the platform numbers them.
enum class HatchStyle { Horizontal = 0, Vertical = 1, FDiagonal = 2, BDiagonal = 3, Cross = 4, DiagCross = 5 };

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    COLORREF colour = 0;
};

struct Brush {
    enum Kind { Hollow, Solid, Hatch } kind = Hollow;
    COLORREF colour = 0;
    HatchStyle hatch = HatchStyle::Horizontal;
};

struct FontSpec {
    std::string face = "Arial";
    int height = 12; // pixels
    int weight = 400;
    bool italic = false;
    int escapement = 0; // tenths of a degree, counter-clockwise
};

class DrawContext {
public:
    virtual ~DrawContext() = default;

    virtual void SetPen(const Pen &pen) = 0;
    virtual void SetBrush(const Brush &brush) = 0;
    virtual void SetFont(const FontSpec &font) = 0;
    virtual void SetTextColour(COLORREF colour) = 0;
    // Text drawn without filling its background.
    virtual void SetTransparentBackground(bool transparent) = 0;
    // Inverting raster operation: lines drawn twice leave no trace.
    virtual void SetInvert(bool invert) = 0;

    virtual void Polyline(const POINT *pts, int count) = 0;
    virtual void Polygon(const POINT *pts, int count) = 0;
    virtual void Ellipse(const RECT &bounds) = 0;
    virtual void Rectangle(const RECT &bounds) = 0;
    // Text with its top-left corner at (x, y).
    virtual void Text(int x, int y, const std::string &text) = 0;
    virtual void FillRect(const RECT &r, COLORREF colour) = 0;
    virtual void SetPixel(int x, int y, COLORREF colour) = 0;

    void Line(int x1, int y1, int x2, int y2)
    {
        POINT p[2] = {{x1, y1}, {x2, y2}};
        Polyline(p, 2);
    }
};

// A drawing context over 24-bit pixels the caller owns (rows top down, blue,
// green, red bytes, stride bytes a row): what a memory device context with a
// bitmap section selected gives. The application installs the maker; where
// none is installed (batch runs) no such context can be had.
using PixelCanvasMaker = std::unique_ptr<DrawContext> (*)(BYTE *bits, int width, int height, int stride);
// Installs a maker (null removes it); returns the previous one.
PixelCanvasMaker SetPixelCanvasMaker(PixelCanvasMaker maker);
// Null when no maker is installed or it fails.
std::unique_ptr<DrawContext> CreatePixelCanvas(BYTE *bits, int width, int height, int stride);

// Records every call, for tests.
class RecordingDrawContext : public DrawContext {
public:
    struct Op {
        std::string kind; // "polyline", "polygon", "ellipse", "rectangle", "text", "fill", "pixel"
        std::vector<POINT> points;
        RECT rect{0, 0, 0, 0};
        std::string text;
        Pen pen;
        Brush brush;
        FontSpec font;
        COLORREF textColour = 0;
        bool invert = false;
    };

    std::vector<Op> ops;
    Pen pen;
    Brush brush;
    FontSpec font;
    COLORREF textColour = 0;
    bool transparent = false;
    bool invert = false;

    void SetPen(const Pen &p) override { pen = p; }
    void SetBrush(const Brush &b) override { brush = b; }
    void SetFont(const FontSpec &f) override { font = f; }
    void SetTextColour(COLORREF c) override { textColour = c; }
    void SetTransparentBackground(bool t) override { transparent = t; }
    void SetInvert(bool i) override { invert = i; }

    void Polyline(const POINT *pts, int count) override { Add("polyline", pts, count); }
    void Polygon(const POINT *pts, int count) override { Add("polygon", pts, count); }
    void Ellipse(const RECT &r) override { Add("ellipse", nullptr, 0).rect = r; }
    void Rectangle(const RECT &r) override { Add("rectangle", nullptr, 0).rect = r; }
    void Text(int x, int y, const std::string &t) override
    {
        POINT p{x, y};
        Add("text", &p, 1).text = t;
    }
    void FillRect(const RECT &r, COLORREF c) override
    {
        Op &op = Add("fill", nullptr, 0);
        op.rect = r;
        op.brush.kind = Brush::Solid;
        op.brush.colour = c;
    }
    void SetPixel(int x, int y, COLORREF c) override
    {
        POINT p{x, y};
        Add("pixel", &p, 1).pen.colour = c;
    }

    size_t Count(const std::string &kind) const
    {
        size_t n = 0;
        for (const Op &op : ops)
            n += op.kind == kind;
        return n;
    }

private:
    Op &Add(const char *kind, const POINT *pts, int count)
    {
        Op op;
        op.kind = kind;
        if (pts && count > 0)
            op.points.assign(pts, pts + count);
        op.pen = pen;
        op.brush = brush;
        op.font = font;
        op.textColour = textColour;
        op.invert = invert;
        ops.push_back(op);
        return ops.back();
    }
};

#endif
