// What the centre-line tests share: strokes drawn on a binary image, and
// the vectorizer's centre-line stages run on it.
#ifndef ZEL_TESTS_VECTORIZE_CENTRELINESTAGES_H
#define ZEL_TESTS_VECTORIZE_CENTRELINESTAGES_H

#include <algorithm>
#include <cmath>
#include <memory>

#include "vectorize/JoinEnds.h"
#include "vectorize/LineKnots.h"
#include "vectorize/VectorizeStages.h"

inline void SetBinaryPixel(CRasterImage &img, int x, int y, bool ink)
{
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return;
    if (img.bitsPerSample == 1)
        img.SetPixel1(x, y, ink ? 1 : 0);
    else
        img.SetPixel8(x, y, ink ? 1 : 0);
}

// Every pixel whose centre lies within radius of the segment.
inline void DrawStrokeOfRadius(CRasterImage &img, double x0, double y0, double x1, double y1, double radius)
{
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    const int xa = std::max(0, static_cast<int>(std::min(x0, x1) - radius - 1)),
              xb = std::min(img.width - 1, static_cast<int>(std::max(x0, x1) + radius + 1)),
              ya = std::max(0, static_cast<int>(std::min(y0, y1) - radius - 1)),
              yb = std::min(img.height - 1, static_cast<int>(std::max(y0, y1) + radius + 1));
    for (int y = ya; y <= yb; y++)
        for (int x = xa; x <= xb; x++) {
            const double t = len2 > 0 ? std::clamp(((x + 0.5 - x0) * dx + (y + 0.5 - y0) * dy) / len2, 0.0, 1.0) : 0.0;
            if (std::hypot(x0 + t * dx - x - 0.5, y0 + t * dy - y - 0.5) <= radius)
                SetBinaryPixel(img, x, y, true);
        }
}

// The vectorizer's centre-line stages on a binary image (left binary).
inline std::unique_ptr<CChainList> CentreLinesInArea(CRasterImage &img, const RECT &area, bool join = true)
{
    auto lines = std::make_unique<CChainList>();
    std::unique_ptr<CPlaneCopy> binary;
    ThinArea(img, area, binary);
    TraceCentreLines(img, area, *lines);
    DropShortLines(*lines, 1);
    MeasureWidths(img, *binary, *lines, 50);
    UntieKnots(img, area, *lines, 50);
    ExtendEndsToEdge(img, area, *lines, 50);
    if (join)
        JoinEnds(img, area, *lines);
    return lines;
}

#endif
