/*
 * Moves a line's vertices through a triangle list's mapping; a vertex that MapPoint rejects keeps
 * its old position.
 */
#include "vector/Chain.h"

#include "georef/Triangle.h"

void CChain::TransformByTriangles(const CTriangleList *triangles)
{
    if (!triangles)
        return;
    for (CPointf &p : m_points) {
        double x, y;
        if (triangles->MapPoint(p.x, p.y, &x, &y)) {
            p.x = static_cast<float>(x);
            p.y = static_cast<float>(y);
        }
    }
}
