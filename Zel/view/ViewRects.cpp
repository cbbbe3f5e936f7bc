/*
 * Fits sizes and rectangles to an aspect, grows or moves them inside bounds, and maps between a
 * workspace, its thumbnail and a printed page. The functions share no state and build on one
 * another: FitRectInto intersects and then grows the result through GrowRectToAspect, which takes
 * the new size from GrowSizeToAspect and applies it with GrowRectClamped. CentreRectAt places one
 * axis at a time, both through PlaceSpan.
 */
#include "view/ViewRects.h"

POINT RectCentre(const RECT &r)
{
    return POINT{(r.right - r.left) / 2 + r.left, (r.bottom - r.top) / 2 + r.top};
}

SIZE FitSizeToAspect(SIZE size, SIZE reference)
{
    if (reference.cx <= 0 || reference.cy <= 0)
        return size;
    // The width that size's full height would need. For size 800 x 600 and reference 400 x 200 it
    // is 1200, more than the 800 available, so the width stays and the height becomes 800 / 1200 *
    // 600 = 400. Adding 0.5 before truncating rounds to the nearest pixel.
    const int w = TruncToInt(static_cast<double>(reference.cx) / reference.cy * size.cy + 0.5);
    SIZE out = size;
    if (size.cx < w) {
        out.cx = size.cx;
        out.cy = TruncToInt(static_cast<double>(size.cx) / w * size.cy + 0.5);
    } else {
        out.cx = w;
    }
    return out;
}

RECT AspectFitRect(const RECT &rect, SIZE size)
{
    const LONG width = RectWidth(rect);
    const LONG height = RectHeight(rect);
    if (size.cx == 0 || size.cy == 0 || width == 0 || height == 0)
        return RECT{0, 0, 0, 0};
    const double r = static_cast<double>(size.cx) / size.cy;
    const double g = static_cast<double>(width) / height;
    RECT out = rect;
    // Aspects within 0.05 of each other leave rect whole. For a 1000 x 500 rect and a square size,
    // r is 1 and g is 2, so the right edge moves in to left + 500.
    if (r > g + 0.05)
        out.bottom = out.top + TruncToInt(width / r);
    else if (r < g - 0.05)
        out.right = out.left + TruncToInt(height * r);
    return out;
}

void GrowSizeToAspect(SIZE *size, SIZE target)
{
    if (target.cx <= 0 || target.cy <= 0 || size->cy == 0)
        return;
    const double x = static_cast<double>(target.cx) / target.cy;
    // Only the side that is too short changes: 100 x 50 with a square target becomes 100 x 100.
    if (static_cast<double>(size->cx) / size->cy > x)
        size->cy = TruncToInt(size->cx / x + 0.5);
    else
        size->cx = TruncToInt(size->cy * x + 0.5);
}

void GrowRectClamped(RECT *r, SIZE delta, const RECT &bounds)
{
    r->left -= delta.cx / 2;
    // Halving drops the odd pixel, so the remainder is added here: a delta of 5 moves left by 2
    // and right by 3.
    r->right += delta.cx / 2 + delta.cx % 2;
    r->top -= delta.cy / 2;
    r->bottom += delta.cy / 2 + delta.cy % 2;
    if (RectWidth(*r) > RectWidth(bounds) || RectHeight(*r) > RectHeight(bounds))
        *r = bounds;
    // The size fits the bounds by now, so moving in from one side cannot push the opposite edge
    // out.
    if (r->left < bounds.left || r->top < bounds.top) {
        const LONG dx = r->left < bounds.left ? bounds.left - r->left : 0;
        const LONG dy = r->top < bounds.top ? bounds.top - r->top : 0;
        OffsetRect(r, dx, dy);
    }
    if (r->right > bounds.right || r->bottom > bounds.bottom) {
        const LONG dx = r->right > bounds.right ? r->right - bounds.right : 0;
        const LONG dy = r->bottom > bounds.bottom ? r->bottom - bounds.bottom : 0;
        OffsetRect(r, -dx, -dy);
    }
}

void GrowRectToAspect(RECT *rect, const RECT &bounds)
{
    SIZE size{RectWidth(*rect), RectHeight(*rect)};
    const SIZE old = size;
    GrowSizeToAspect(&size, SIZE{RectWidth(bounds), RectHeight(bounds)});
    GrowRectClamped(rect, SIZE{size.cx - old.cx, size.cy - old.cy}, bounds);
}

BOOL FitRectInto(RECT *rect, const RECT &area)
{
    if (RectWidth(area) <= 0 || RectHeight(area) <= 0)
        return FALSE;
    RECT t;
    // Works on a copy, so rect keeps its value on failure. Without an overlap t is empty, growing
    // gives it no size, and the test below returns FALSE.
    IntersectRect(&t, rect, &area);
    GrowRectToAspect(&t, *rect);
    if (RectWidth(t) <= 0 || RectHeight(t) <= 0)
        return FALSE;
    *rect = t;
    return TRUE;
}

namespace {

bool Inside(const RECT &r, const RECT &bounds)
{
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

// The new low edge of a span [low, low + extent) placed at v inside [lo, hi].
bool PlaceSpan(LONG *low, LONG *high, int v, LONG lo, LONG hi, int placement)
{
    const LONG extent = *high - *low;
    LONG target;
    switch (placement) {
    case kPlaceEdge: target = v; break;
    case kPlaceFarEdge: target = v - extent; break;
    case kPlaceCentre: target = v - extent / 2; break;
    default: return false;
    }
    // A span of 100 centred on 980 inside 0 to 1000 wants to start at 930 and gets 900. Both
    // limits can hold together because the callers first check that the span lies inside the
    // bounds.
    LONG left = target > lo ? target : lo;
    if (left > hi - extent)
        left = hi - extent;
    *low = left;
    *high = left + extent;
    return true;
}

} // namespace

BOOL PlaceRectX(RECT *rect, int x, const RECT &bounds, int placement)
{
    if (!Inside(*rect, bounds))
        return FALSE;
    return PlaceSpan(&rect->left, &rect->right, x, bounds.left, bounds.right, placement) ? TRUE : FALSE;
}

BOOL PlaceRectY(RECT *rect, int y, const RECT &bounds, int placement)
{
    if (!Inside(*rect, bounds))
        return FALSE;
    return PlaceSpan(&rect->top, &rect->bottom, y, bounds.top, bounds.bottom, placement) ? TRUE : FALSE;
}

void CentreRectAt(RECT *rect, POINT p, const RECT &bounds, int placement)
{
    // The results are ignored: a rect outside bounds stays where it is. Placing y keeps the rect
    // inside, so the check in the x step still passes.
    PlaceRectY(rect, p.y, bounds, placement);
    PlaceRectX(rect, p.x, bounds, placement);
}

SIZE BirdsEyeSize(const RECT &workspace)
{
    const SIZE box{256, 256};
    if (IsRectEmpty(&workspace))
        return box;
    return FitSizeToAspect(box, SIZE{RectWidth(workspace), RectHeight(workspace)});
}

BOOL BirdsEyeViewRect(const RECT &workspace, const RECT &window, int width, int height, RECT *out)
{
    if (!out || RectWidth(workspace) <= 0 || RectHeight(workspace) <= 0)
        return FALSE;
    const float g = 1.0f / static_cast<float>(RectWidth(workspace));
    const float h = 1.0f / static_cast<float>(RectHeight(workspace));
    const float w = static_cast<float>(width), t = static_cast<float>(height);
    // Edges are measured from the workspace's corner: with 1024 pixels shown 256 wide, an edge at
    // offset 256 lands on thumbnail column 64. A window reaching past the workspace is not
    // clipped.
    out->left = static_cast<LONG>(static_cast<float>(window.left - workspace.left) * g * w);
    out->top = static_cast<LONG>(static_cast<float>(window.top - workspace.top) * h * t);
    out->right = static_cast<LONG>(static_cast<float>(window.right - workspace.left) * g * w);
    out->bottom = static_cast<LONG>(static_cast<float>(window.bottom - workspace.top) * h * t);
    return TRUE;
}

POINT BirdsEyeRectToImage(const RECT &rect, int width, int height, const RECT &workspace)
{
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    if (width <= 0 || height <= 0)
        return POINT{workspace.left, workspace.top};
    // The reverse mapping for the centre: column 64 of 256 over a workspace 1024 wide is offset
    // 256, to which the workspace's left edge is added.
    const float x = static_cast<float>(cx) / static_cast<float>(width) * static_cast<float>(RectWidth(workspace)) +
                    static_cast<float>(workspace.left);
    const float y = static_cast<float>(cy) / static_cast<float>(height) * static_cast<float>(RectHeight(workspace)) +
                    static_cast<float>(workspace.top);
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

BOOL ComputePrintLayout(SIZE drawArea, const RECT &workspace, PrintLayout *out)
{
    const LONG w = RectWidth(workspace), h = RectHeight(workspace);
    if (!out || w <= 0 || h <= 0 || drawArea.cx <= 0 || drawArea.cy <= 0)
        return FALSE;
    out->page = FitSizeToAspect(drawArea, SIZE{w, h});
    // Each axis gets its own scale because the page size was rounded to whole units, so the two
    // can differ slightly.
    out->scaleX = static_cast<float>(out->page.cx) / static_cast<float>(w);
    out->scaleY = static_cast<float>(out->page.cy) / static_cast<float>(h);
    out->originX = workspace.left;
    out->originY = workspace.top;
    return TRUE;
}
