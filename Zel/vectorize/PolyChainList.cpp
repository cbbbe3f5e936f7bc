#include "vectorize/PolyChainList.h"

#include <algorithm>
#include <cstdlib>
#include <new>

ContourPolygon ToContourPolygon(const CChain &line)
{
    ContourPolygon poly{0, nullptr, nullptr};
    const int n = line.GetCount();
    if (n == 0)
        return poly;
    poly.holeFlags = static_cast<int *>(std::calloc(1, sizeof(int)));
    poly.contours = static_cast<ContourEntry *>(std::calloc(1, sizeof(ContourEntry)));
    ContourVertex *v = static_cast<ContourVertex *>(std::malloc(sizeof(ContourVertex) * static_cast<size_t>(n)));
    if (!poly.holeFlags || !poly.contours || !v) {
        std::free(poly.holeFlags);
        std::free(poly.contours);
        std::free(v);
        return ContourPolygon{0, nullptr, nullptr};
    }
    const std::vector<CPointf> &p = line.Points();
    for (int i = 0; i < n; i++)
        v[i] = ContourVertex{p[static_cast<size_t>(i)].x, p[static_cast<size_t>(i)].y};
    poly.contourCount = 1;
    poly.contours[0].vertexCount = n;
    poly.contours[0].vertices = v;
    return poly;
}

BOOL AddFromContourPolygon(CChainList &list, const ContourPolygon &polygon)
{
    for (int c = 0; c < polygon.contourCount; c++) {
        const ContourEntry &e = polygon.contours[c];
        CChain *line = list.NewChain();
        if (!line)
            return FALSE;
        try {
            std::vector<CPointf> points;
            points.reserve(static_cast<size_t>(std::max(e.vertexCount, 0)) + 1);
            for (int i = 0; i < e.vertexCount; i++)
                points.emplace_back(static_cast<float>(e.vertices[i].x), static_cast<float>(e.vertices[i].y));
            line->SetPoints(std::move(points));
        } catch (const std::bad_alloc &) {
            list.DeleteChain(line);
            return FALSE;
        }
        line->RecalcRect();
        line->Close();
    }
    return TRUE;
}

BOOL ClipToPolygon(const CChain &line, const CChain &polygon, CChainList &out)
{
    ContourPolygon subject = ToContourPolygon(line);
    ContourPolygon clip = ToContourPolygon(polygon);
    ContourPolygon result{0, nullptr, nullptr};
    const bool clipped = (line.IsEmpty() || subject.contourCount) && (polygon.IsEmpty() || clip.contourCount) &&
                         TryClipPolygons(CLIP_INTERSECTION, &subject, &clip, &result);

    CChainList pieces;
    const BOOL ok = clipped && AddFromContourPolygon(pieces, result);
    RECT all{0, 0, 0, 0};
    pieces.SetLayerInRect(line.m_layer, line.m_color, line.m_penStyle, all);
    // The pieces carry on the line's ID; its colour stays as set above
    // rather than coming from the work list's (empty) ID colours.
    for (CChain *piece : pieces)
        piece->m_id = line.m_id;
    out.TakeAll(pieces);

    FreePolygon(&subject);
    FreePolygon(&clip);
    FreePolygon(&result);
    return ok;
}

BOOL ClipToPolygon(CChainList &list, const CChain &polygon)
{
    CChainList pieces;
    for (CChain *line : list) {
        if (line && line->IsClosed(0) && !ClipToPolygon(*line, polygon, pieces))
            return FALSE;
    }
    list.DeleteAll();
    list.TakeAll(pieces);
    list.m_modified = FALSE;
    return TRUE;
}

int CPolyChain::GetPartCount() const
{
    return m_outer ? m_holes.GetCount() + 1 : 0;
}

int CPolyChain::GetPointCount() const
{
    int n = m_outer ? m_outer->GetCount() : 0;
    for (const CChain *hole : m_holes)
        n += hole->GetCount();
    return n;
}

int CPolyChain::CountPointsInParts(int n) const
{
    if (n <= 0 || !m_outer)
        return 0;
    int count = m_outer->GetCount();
    int parts = 1;
    for (auto it = m_holes.begin(); it != m_holes.end() && parts < n; ++it, ++parts)
        count += (*it)->GetCount();
    return count;
}

CPolyChain *CPolyChainList::AddPolyChain(CChain *outer)
{
    try {
        m_polygons.reserve(m_polygons.size() + 1);
        m_polygons.push_back(std::make_unique<CPolyChain>(outer));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return m_polygons.back().get();
}

void CPolyChainList::RemoveAll()
{
    m_polygons.clear();
    m_bySource.clear();
    m_rings.DeleteAll();
}

namespace {

// Whether ring b may be a hole of ring a: one feature's rings carry its
// attribute values (a value not set reads as empty); a ring without values
// (a traced outline) nests by containment alone.
bool SameFeature(const CChain &a, const CChain &b)
{
    if (std::all_of(b.m_attributes.begin(), b.m_attributes.end(), [](const std::string &v) { return v.empty(); }))
        return true;
    const size_t n = std::max(a.m_attributes.size(), b.m_attributes.size());
    for (size_t i = 0; i < n; i++)
        if (a.GetAttribute(static_cast<int>(i)) != b.GetAttribute(static_cast<int>(i)))
            return false;
    return true;
}

} // namespace

const CPolyChain *CPolyChainList::PolygonOf(const CChain *sourceLine) const
{
    const auto it = m_bySource.find(sourceLine);
    return it == m_bySource.end() ? nullptr : it->second;
}

BOOL CPolyChainList::BuildFromChains(const CChainList &source)
{
    if (source.IsEmpty())
        return FALSE;
    struct Ring {
        const CChain *line;
        double area;
        int depth;
        CPolyChain *polygon; // the polygon of an outer ring
    };
    std::vector<Ring> rings;
    try {
        for (const CChain *line : source)
            if (line && line->GetCount() > 2 && line->IsClosed(0))
                rings.push_back(Ring{line, line->GetArea(), 0, nullptr});
        std::stable_sort(rings.begin(), rings.end(), [](const Ring &a, const Ring &b) { return a.area > b.area; });

        for (size_t i = 0; i < rings.size(); i++) {
            // The nearest larger ring that contains this one is the smallest
            // that does.
            size_t parent = i;
            for (size_t j = i; j-- > 0;) {
                if (SameFeature(*rings[j].line, *rings[i].line) && rings[j].line->ContainsChain(*rings[i].line)) {
                    parent = j;
                    break;
                }
            }
            rings[i].depth = parent == i ? 0 : rings[parent].depth + 1;

            CChain *copy = m_rings.NewChain();
            if (!copy || !copy->CopyFrom(*rings[i].line))
                return FALSE;
            copy->m_penStyle = rings[i].line->m_penStyle;
            if (rings[i].depth % 2 == 0) {
                copy->SetOrientation(TRUE);
                rings[i].polygon = AddPolyChain(copy);
                if (!rings[i].polygon)
                    return FALSE;
                m_bySource[rings[i].line] = rings[i].polygon;
            } else {
                copy->SetOrientation(FALSE);
                rings[parent].polygon->m_holes.Add(copy);
            }
        }
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    return TRUE;
}
