/*
 * Fits the control points once, maps the four image corners through the fit and keeps their
 * extremes; corners are enough because a bilinear function over a rectangle is extreme at a
 * corner.
 */
#include "georef/WarpBounds.h"

#include <algorithm>

int ComputeWarpBounds(const CRasterImage &image, const CControlPtList &points, RECT *rect)
{
    if (!rect || points.GetCount() < 3)
        return 0;
    double x[4], y[4];
    if (!points.FitTransform(x, y, kTransformBilinear, FALSE))
        return 0;
    const double right = static_cast<double>(image.width) - 1.0;
    const double bottom = static_cast<double>(image.height) - 1.0;
    const double corners[4][2] = {{0.0, 0.0}, {right, 0.0}, {0.0, bottom}, {right, bottom}};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; i++) {
        double mx, my;
        ApplyTransformRecord(x, y, kTransformBilinear, corners[i][0], corners[i][1], &mx, &my);
        // The first corner seeds both extremes; starting from the zeros would pull the origin into
        // a rectangle lying at, say, x 120 to 340.
        if (i == 0) {
            minX = maxX = mx;
            minY = maxY = my;
        } else {
            minX = std::min(minX, mx);
            maxX = std::max(maxX, mx);
            minY = std::min(minY, my);
            maxY = std::max(maxY, my);
        }
    }
    SetRect(rect, TruncToInt(minX), TruncToInt(minY), TruncToInt(maxX), TruncToInt(maxY));
    return 1;
}
