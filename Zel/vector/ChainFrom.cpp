#include "vector/Chain.h"

#include "georef/Triangle.h"
#include "vectorize/Simplify.h"

BOOL CChain::CopyFromPointChain(PointChain &chain)
{
    if (chain.m_closed && chain.m_head)
        chain.AppendPoint(chain.m_head->x, chain.m_head->y);
    std::vector<CPointf> points;
    points.reserve(static_cast<size_t>(chain.m_count > 0 ? chain.m_count : 0));
    for (const PointChainNode *n = chain.m_head; n; n = n->next)
        points.push_back(CPointf{static_cast<float>(n->x), static_cast<float>(n->y)});
    m_points = std::move(points);
    RecalcRect();
    return TRUE;
}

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
