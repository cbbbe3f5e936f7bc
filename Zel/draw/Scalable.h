// Scalable: how a window converts between its client pixels and image
// pixels. The view implements the eight operations; every drawer and tool
// converts through the non-virtual functions below, so that one rule holds
// everywhere: image = origin + (client + offset) / scale on each axis.
//
// Header only and free of Qt: the model drawers in the core library
// (lines, control points) convert through it as well.
#ifndef ZEL_DRAW_SCALABLE_H
#define ZEL_DRAW_SCALABLE_H

#include "platform/WinTypes.h"
#include "geometry/Geometry.h"

// A width and a height in pixels.
struct SIZE {
    LONG cx;
    LONG cy;
};

class Scalable {
public:
    virtual ~Scalable() = default;

    // Client pixels per image pixel.
    virtual double GetScaleX() const = 0;
    virtual double GetScaleY() const = 0;
    // The top-left corner of the document's workspace.
    virtual int GetWorkspaceLeft() const = 0;
    virtual int GetWorkspaceTop() const = 0;
    // Added to client coordinates before they are scaled (0 for the view).
    virtual int GetClientOffsetX() const = 0;
    virtual int GetClientOffsetY() const = 0;
    // The image pixel shown at the client origin.
    virtual int GetViewOriginX() const = 0;
    virtual int GetViewOriginY() const = 0;

    // All arithmetic is in double and truncates toward zero; values beyond
    // the int range saturate instead of overflowing.
    LONG ClientToImageX(double v) const { return TruncToInt(GetViewOriginX() + (v + GetClientOffsetX()) / GetScaleX()); }
    LONG ClientToImageY(double v) const { return TruncToInt(GetViewOriginY() + (v + GetClientOffsetY()) / GetScaleY()); }
    LONG ImageToClientX(double v) const
    {
        return TruncToInt(GetScaleX() * (v - GetViewOriginX()) + 0.5 - GetClientOffsetX());
    }
    LONG ImageToClientY(double v) const
    {
        return TruncToInt(GetScaleY() * (v - GetViewOriginY()) + 0.5 - GetClientOffsetY());
    }

    RECT ClientToImageRect(const RECT &r) const
    {
        return RECT{ClientToImageX(r.left), ClientToImageY(r.top), ClientToImageX(r.right), ClientToImageY(r.bottom)};
    }
    RECT ClientToImageRect(const RECT *r) const { return ClientToImageRect(*r); }
    RECT ImageToClientRect(const RECT &r) const
    {
        return RECT{ImageToClientX(r.left), ImageToClientY(r.top), ImageToClientX(r.right), ImageToClientY(r.bottom)};
    }
    RECT ImageToClientRect(const RECT *r) const { return ImageToClientRect(*r); }

    POINT ClientToImagePoint(POINT p) const { return POINT{ClientToImageX(p.x), ClientToImageY(p.y)}; }
    POINT ImageToClientPoint(POINT p) const { return POINT{ImageToClientX(p.x), ImageToClientY(p.y)}; }

    // The sum of offset and client coordinate is formed in float, as the
    // status bar and the tools have always shown it.
    CPointf ClientToImagePointf(POINT p) const
    {
        const float sx = static_cast<float>(GetClientOffsetX()) + static_cast<float>(p.x);
        const float sy = static_cast<float>(GetClientOffsetY()) + static_cast<float>(p.y);
        return CPointf(static_cast<float>(GetViewOriginX() + static_cast<double>(sx) / GetScaleX()),
                       static_cast<float>(GetViewOriginY() + static_cast<double>(sy) / GetScaleY()));
    }
    // No rounding: drawers add 0.5 and truncate (MapToClient).
    CPointf ImageToClientPointf(const CPointf &p) const
    {
        return CPointf(static_cast<float>(GetScaleX() * (static_cast<double>(p.x) - GetViewOriginX()) - GetClientOffsetX()),
                       static_cast<float>(GetScaleY() * (static_cast<double>(p.y) - GetViewOriginY()) - GetClientOffsetY()));
    }
    // An image point as the integer client point the drawers plot.
    POINT MapToClient(const CPointf &p) const
    {
        const CPointf c = ImageToClientPointf(p);
        return POINT{RoundToInt(c.x), RoundToInt(c.y)};
    }

    SIZE ImageToClientSize(SIZE s) const
    {
        return SIZE{TruncToInt(GetScaleX() * s.cx + 0.5), TruncToInt(GetScaleY() * s.cy + 0.5)};
    }
    SIZE ClientToImageSize(SIZE s) const
    {
        return SIZE{TruncToInt(s.cx / GetScaleX() + 0.5), TruncToInt(s.cy / GetScaleY() + 0.5)};
    }
};

#endif
