// A line list as bytes (every field of every line and the list's own
// flags), to see that an operation gave back exactly what there was, and a
// line appended to a list from its points.
#ifndef ZEL_TESTS_VECTOR_CHAINLISTDUMP_H
#define ZEL_TESTS_VECTOR_CHAINLISTDUMP_H

#include <string>
#include <vector>

#include "vector/ChainList.h"

template <class T> inline void Put(std::string &out, const T &v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Every field of every line and the list's own flags, as bytes.
inline std::string Dump(const CChainList &lines)
{
    std::string out;
    Put(out, lines.PolygonsBuilt());
    Put(out, lines.GetCount());
    for (const CChain *c : lines) {
        Put(out, c->m_width);
        Put(out, c->m_penStyle);
        Put(out, c->m_id);
        Put(out, c->m_bounds);
        Put(out, c->m_color);
        Put(out, c->m_layer);
        Put(out, c->m_measuredWidth);
        Put(out, c->m_polygonEdge);
        Put(out, c->m_feature);
        Put(out, c->GetCount());
        for (const CPointf &p : c->Points()) {
            Put(out, p.x);
            Put(out, p.y);
        }
        for (const std::string &a : c->m_attributes)
            out += a + '\0';
    }
    return out;
}

inline CChain *AddLineOfPoints(CChainList &lines, std::vector<CPointf> points)
{
    CChain *c = lines.NewChain();
    c->SetPoints(std::move(points));
    c->RecalcRect();
    return c;
}

#endif
