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

#endif
