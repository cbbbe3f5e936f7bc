// Line IDs taken from what lies over the lines: the text notes typed or
// recognised on the map, and point features placed inside closed lines.
#include "vector/ChainList.h"
#include "vector/PtList.h"

BOOL CChainList::LabelPolygonsWithPoints(const CPtList &points, BOOL closedOnly)
{
    if (points.IsEmpty() || IsEmpty())
        return FALSE;
    for (CChain *line : *this) {
        if (line->IsClosed(0)) {
            for (const PtItem *p : points) {
                if (line->PointInPolygon(CPointf(p->x, p->y))) {
                    line->m_id = p->id;
                    break;
                }
            }
            continue;
        }
        if (closedOnly || line->IsEmpty())
            continue;
        const PtItem *nearest = nullptr;
        float best = 0.0f;
        for (const PtItem *p : points) {
            const float d = line->DistanceToPoint(CPointf(p->x, p->y));
            if (!nearest || d < best) {
                nearest = p;
                best = d;
            }
        }
        line->m_id = nearest->id;
    }
    m_modified = TRUE;
    return TRUE;
}
