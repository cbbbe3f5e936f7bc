// CPositionMap: where a change of the image's geometry (a flip, a turn, a
// crop, a resampling, a warp) puts each position of the image before it on
// the image after it. Positions are continuous image coordinates (pixel x
// spans x to x + 1, its centre at x + 0.5), in double precision. Every
// part of the sheet drawn on the image's positions (lines, points, notes,
// text blocks, regions of interest, control points, world file) follows
// the one map its pixels followed.
#ifndef ZEL_GEOMETRY_POSITIONMAP_H
#define ZEL_GEOMETRY_POSITIONMAP_H

#include <cfloat>
#include <climits>
#include <cmath>

#include "platform/WinTypes.h"

struct CImagePositionMap;

class CPositionMap {
public:
    virtual ~CPositionMap() = default;
    // The position (x, y) on the new image; false when the map has none
    // for it (the position then stays where it is).
    virtual bool Map(double x, double y, double *nx, double *ny) const = 0;
    // The map as an affine one when it is (flips, turns, crops, resampling):
    // a georeference can then follow it exactly. Null for a warp.
    virtual const CImagePositionMap *Affine() const { return nullptr; }
    // Whether the new image lies in the map's target coordinates, its pixel
    // (0, 0) at (originX, originY): after a warp by the control points each
    // point's image position is its map position less that origin.
    virtual bool TargetOrigin(double *originX, double *originY) const
    {
        (void)originX;
        (void)originY;
        return false;
    }
};

// A float position through the map (computed in double, stored as float);
// false, and the position as it was, where the map has none for it or the
// result does not fit a float.
inline bool MapFloatPosition(const CPositionMap &map, float *x, float *y)
{
    double nx = 0.0, ny = 0.0;
    if (!map.Map(*x, *y, &nx, &ny) || !(std::fabs(nx) <= FLT_MAX) || !(std::fabs(ny) <= FLT_MAX))
        return false;
    *x = static_cast<float>(nx);
    *y = static_cast<float>(ny);
    return true;
}

// A rectangle of whole positions (a note's, a text block's) through the
// map: its corners (left, top) and (right, bottom) mapped, rounded to the
// nearest whole position and put in order. False, and the rectangle as it
// was, where the map has no position for a corner or one lies beyond the
// int range.
inline bool FollowImageMapRect(const CPositionMap &map, RECT *r)
{
    double x[2] = {0, 0}, y[2] = {0, 0};
    if (!map.Map(r->left, r->top, &x[0], &y[0]) || !map.Map(r->right, r->bottom, &x[1], &y[1]))
        return false;
    LONG v[4];
    const double in[4] = {x[0], y[0], x[1], y[1]};
    for (int i = 0; i < 4; i++) {
        const double rounded = std::floor(in[i] + 0.5);
        if (!(rounded >= INT_MIN && rounded <= INT_MAX))
            return false;
        v[i] = static_cast<LONG>(rounded);
    }
    *r = RECT{v[0], v[1], v[2], v[3]};
    NormalizeRect(r);
    return true;
}

#endif
