// Line IDs taken from what lies over the lines: the text notes typed or
// recognised on the map, and point features placed inside closed lines.
#include "vector/ChainList.h"

#include <cfloat>
#include <cmath>

#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

// The number a note's text begins with, as "%f" scans it ("12.5 m" gives
// 12.5). Values beyond the float range become infinities, as the scan
// gives them.
bool ScanNoteNumber(const std::string &text, float *value)
{
    const char *s = text.c_str();
    char *end = nullptr;
    const double v = StrToDoubleC(s, &end);
    if (end == s)
        return false;
    if (v > FLT_MAX)
        *value = HUGE_VALF;
    else if (v < -FLT_MAX)
        *value = -HUGE_VALF;
    else
        *value = static_cast<float>(v);
    return true;
}

} // namespace

BOOL CChainList::ApplyNotes(const CNoteList &notes)
{
    for (CChain *line : *this) {
        for (const CNote *note : notes) {
            RECT common;
            float id;
            if (IntersectRect(&common, &note->m_rect, &line->m_bounds) && ScanNoteNumber(note->m_text, &id)) {
                line->m_id = id;
                break;
            }
        }
    }
    return TRUE;
}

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
    return TRUE;
}
