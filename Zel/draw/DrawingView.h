// What the model drawers (lines, points, control points, notes) need of the
// window they draw in: its coordinate conversion, its overlay switches and
// display modes, the document's colours and layers, and the window's own
// drawing surface for inverted feedback. The view implements it; tests use
// a small stand-in. Header only and free of Qt, so that the core library's
// drawers can use it.
#ifndef ZEL_DRAW_DRAWINGVIEW_H
#define ZEL_DRAW_DRAWINGVIEW_H

#include <cmath>

#include "platform/DrawContext.h"
#include "draw/DisplayOptions.h"
#include "draw/Scalable.h"

class CLayerList;

// Coordinate modes of the view (status bar and line widths).
enum ViewCoordinateMode { kCoordImage = 0, kCoordGeo = 1, kCoordPaper = 2 };

class DrawingView : public Scalable {
public:
    virtual const DisplayOptions &GetDisplayOptions() const = 0;
    virtual int GetCoordinateMode() const = 0;
    // Line nodes and ends in the document's node and end colours instead of
    // the line's own.
    virtual BOOL UseNodeColor() const = 0;
    virtual BOOL UseEndColor() const = 0;
    virtual COLORREF GetNodeColor() const = 0;
    virtual COLORREF GetEndColor() const = 0;
    // The document's layers; null when there is no document.
    virtual const CLayerList *GetLayers() const = 0;
    // The window's own surface, for feedback drawn outside a repaint
    // (inverted, so that drawing it twice removes it). Null when the window
    // cannot be drawn on; every surface handed out goes back through
    // EndWindowDrawing, which shows what was drawn.
    virtual DrawContext *BeginWindowDrawing() = 0;
    virtual void EndWindowDrawing(DrawContext *dc) = 0;
};

// The three corners of an arrow head: the tip, and the two ends of a base
// size pixels long lying size pixels from the tip towards dir. Computed in
// double and truncated toward zero; dir equal to tip points the base to +x.
inline void ArrowHeadPoints(POINT tip, POINT dir, int size, POINT out[3])
{
    const double a = std::atan2(static_cast<double>(dir.y - tip.y), static_cast<double>(dir.x - tip.x));
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double h = size;
    out[0] = tip;
    out[1].x = tip.x + static_cast<LONG>(h * c - 0.5 * h * s + 0.5);
    out[1].y = tip.y + static_cast<LONG>(h * s + 0.5 * h * c + 0.5);
    out[2].x = tip.x + static_cast<LONG>(0.5 * h * s + h * c + 0.5);
    out[2].y = tip.y - static_cast<LONG>(0.5 * h * c - h * s + 0.5);
}

// A filled triangle in the current pen and brush (line ends, direction arrows).
inline void DrawArrowHead(DrawContext &dc, POINT tip, POINT dir, int size)
{
    POINT p[3];
    ArrowHeadPoints(tip, dir, size, p);
    dc.Polygon(p, 3);
}

#endif
