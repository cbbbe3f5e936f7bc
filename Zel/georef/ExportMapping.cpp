/*
 * Carries a vertex from image pixels to the coordinates an export writes. A factory function fixes
 * the kind and its parameters, and Map or MapPixel then switches on that kind. MapRectExtents
 * sends a rectangle's corners through MapPixel, so extents agree with corners mapped singly.
 * TruncateId stands apart and makes IDs whole.
 */
#include "georef/ExportMapping.h"

#include <algorithm>
#include <cmath>
#include <climits>

#include "georef/ControlPt.h"
#include "georef/Triangle.h"

CExportMapping CExportMapping::Scaled(float sx, float sy, float ox, float oy)
{
    CExportMapping m;
    m.kind = kScaled;
    m.sx = sx;
    m.sy = sy;
    m.ox = ox;
    m.oy = oy;
    return m;
}

// With top 0 and bottom 100, y = 30 becomes 70. The sum is formed in integers and converted to
// float once.
CExportMapping CExportMapping::VerticalFlip(const RECT &workspace)
{
    return Scaled(1.0f, -1.0f, 0.0f, static_cast<float>(workspace.top + workspace.bottom));
}

// The four coefficients of each axis are copied, so the caller's arrays may go away afterwards.
CExportMapping CExportMapping::Records(const double *xCoef, const double *yCoef, int order)
{
    CExportMapping m;
    if (!xCoef || !yCoef || order == 0)
        return m;
    m.kind = kRecords;
    std::copy(xCoef, xCoef + 4, m.xCoef);
    std::copy(yCoef, yCoef + 4, m.yCoef);
    m.order = order;
    return m;
}

// The shift is folded into the third coefficient: with scale 2 and left 100, x = 150 gives 300 -
// 200 = 100. The display flag is set after Records has filled in the rest, and keeps IsMapped
// false.
CExportMapping CExportMapping::Display(double scale, double left, double top)
{
    const double x[4] = {scale, 0.0, -left * scale, 0.0};
    const double y[4] = {0.0, scale, -top * scale, 0.0};
    CExportMapping m = Records(x, y, kTransformAffine);
    m.display = true;
    return m;
}

// Only the pointer is kept, so the list must outlive the mapping. A null list is accepted here,
// but then every vertex fails to map.
CExportMapping CExportMapping::Triangles(const CTriangleList *triangles)
{
    CExportMapping m;
    m.kind = kTriangles;
    m.triangles = triangles;
    return m;
}

bool CExportMapping::Map(float x, float y, double *outX, double *outY) const
{
    switch (kind) {
    case kImage:
        *outX = x;
        *outY = y;
        return true;
    case kScaled: {
        // Single precision on purpose: the flip and the DXF scales have
        // always been computed in float, and a flip must give top + bottom - y
        // exactly as the image flip does.
        const float fx = x * sx + ox;
        const float fy = y * sy + oy;
        *outX = fx;
        *outY = fy;
        return true;
    }
    case kRecords:
        ApplyTransformRecord(xCoef, yCoef, order, x, y, outX, outY);
        return true;
    case kTriangles:
        return triangles && triangles->MapPoint(x, y, outX, outY);
    }
    return false;
}

// Records take the integers straight to double. Going through Map would round them to float first,
// and 16777217 would arrive as 16777216.
bool CExportMapping::MapPixel(int x, int y, double *outX, double *outY) const
{
    if (kind == kTriangles)
        return triangles && triangles->MapPixel(x, y, outX, outY);
    if (kind == kRecords) {
        ApplyTransformRecord(xCoef, yCoef, order, x, y, outX, outY);
        return true;
    }
    return Map(static_cast<float>(x), static_cast<float>(y), outX, outY);
}

// All four corners are needed, since a turned or mirrored mapping can put an extreme at any of
// them. The outputs count only when the result is true: a failure at a later corner leaves them
// covering the earlier ones.
bool CExportMapping::MapRectExtents(const RECT &r, double *minX, double *minY, double *maxX, double *maxY) const
{
    const int xs[4] = {r.left, r.right, r.left, r.right};
    const int ys[4] = {r.top, r.bottom, r.bottom, r.top};
    for (int i = 0; i < 4; i++) {
        double X = 0.0, Y = 0.0;
        if (!MapPixel(xs[i], ys[i], &X, &Y))
            return false;
        if (i == 0) {
            *minX = *maxX = X;
            *minY = *maxY = Y;
        } else {
            *minX = std::min(*minX, X);
            *maxX = std::max(*maxX, X);
            *minY = std::min(*minY, Y);
            *maxY = std::max(*maxY, Y);
        }
    }
    return true;
}

int TruncateId(float id)
{
    // NaN must be caught first, as it fails both range comparisons below and would reach the cast.
    if (std::isnan(id))
        return 0;
    // The bound is 2^31 because float cannot hold INT_MAX; the largest float below it, 2147483520,
    // still converts.
    if (id >= 2147483648.0f)
        return INT_MAX;
    if (id <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(id);
}
