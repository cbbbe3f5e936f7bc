#include "PixelEdit.h"

#include <cstdlib>

int BresenhamLine(POINT *points)
{
    if (!points)
        return 0;
    const long x0 = points[0].x, y0 = points[0].y;
    const long dx = long(points[1].x) - x0, dy = long(points[1].y) - y0;
    const long ax = std::labs(dx), ay = std::labs(dy);
    const long n = ax > ay ? ax : ay;
    const long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // The minor axis advances when the accumulated error passes the major
    // length; starting at half of it rounds each point to the nearest pixel.
    long x = x0, y = y0, acc = n / 2;
    for (long i = 0; i < n; ++i) {
        points[i].x = x;
        points[i].y = y;
        if (ax >= ay) {
            x += sx;
            acc += ay;
            if (acc >= n) { acc -= n; y += sy; }
        } else {
            y += sy;
            acc += ax;
            if (acc >= n) { acc -= n; x += sx; }
        }
    }
    return int(n);
}
