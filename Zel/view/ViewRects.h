// The rectangle arithmetic that zooming, scrolling and sizing are built
// from. Integer RECTs and SIZEs; widths and heights are right - left and
// bottom - top; "/" truncates toward zero.
#ifndef ZEL_VIEW_VIEWRECTS_H
#define ZEL_VIEW_VIEWRECTS_H

#include "platform/WinTypes.h"
#include "draw/Scalable.h"

inline LONG RectWidth(const RECT &r) { return r.right - r.left; }
inline LONG RectHeight(const RECT &r) { return r.bottom - r.top; }
inline bool RectsEqual(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ((right - left) / 2 + left, (bottom - top) / 2 + top).
POINT RectCentre(const RECT &r);

// The largest size of the reference's aspect inside size. A reference
// without area leaves size as it is.
SIZE FitSizeToAspect(SIZE size, SIZE reference);

// rect cut at its bottom or right so that its aspect is that of size (to
// within 0.05); the top-left corner stays. A size or rect without width or
// height gives an all-zero rect.
RECT AspectFitRect(const RECT &rect, SIZE size);

// Grows one side of size so that it gets target's aspect.
void GrowSizeToAspect(SIZE *size, SIZE target);

// Grows rect by delta around its centre (the odd pixel on the right and
// bottom), takes the bounds when it no longer fits, and moves it back
// inside the bounds.
void GrowRectClamped(RECT *rect, SIZE delta, const RECT &bounds);

// Grows rect to the aspect of bounds, inside bounds.
void GrowRectToAspect(RECT *rect, const RECT &bounds);

// rect := the part of area inside rect, grown to rect's aspect within rect.
// FALSE, rect unchanged, when area or that part has no area.
BOOL FitRectInto(RECT *rect, const RECT &area);

// Placements of PlaceRectX, PlaceRectY and CentreRectAt.
enum { kPlaceEdge = 0, kPlaceFarEdge = 1, kPlaceCentre = 2 };

// Moves rect along x so that x is its left edge (0), right edge (1) or
// centre (2), kept inside bounds. Only for a rect wholly inside bounds
// (else FALSE and nothing moves); another placement moves nothing.
BOOL PlaceRectX(RECT *rect, int x, const RECT &bounds, int placement);
BOOL PlaceRectY(RECT *rect, int y, const RECT &bounds, int placement);
// PlaceRectY with p.y, then PlaceRectX with p.x.
void CentreRectAt(RECT *rect, POINT p, const RECT &bounds, int placement);

// --- The bird's-eye window and the printed page ---

// The thumbnail size of the bird's-eye window: the largest size of the
// workspace's aspect within 256 x 256 (256 x 256 for an empty workspace).
SIZE BirdsEyeSize(const RECT &workspace);
// The view's visible window (image pixels) as a rectangle of a thumbnail of
// width x height showing the workspace; computed in float and truncated.
// FALSE, out untouched, for an empty workspace.
BOOL BirdsEyeViewRect(const RECT &workspace, const RECT &window, int width, int height, RECT *out);
// The image point under the centre of a rectangle of that thumbnail.
POINT BirdsEyeRectToImage(const RECT &rect, int width, int height, const RECT &workspace);

// One printed page of the vector overlays: the workspace fitted with its
// aspect into the page's drawing area; a workspace point (x, y) is printed
// at ((x - originX) x scaleX, (y - originY) x scaleY).
struct PrintLayout {
    SIZE page{0, 0};
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    int originX = 0;
    int originY = 0;
};
// FALSE for a workspace or drawing area without width or height.
BOOL ComputePrintLayout(SIZE drawArea, const RECT &workspace, PrintLayout *out);

#endif
