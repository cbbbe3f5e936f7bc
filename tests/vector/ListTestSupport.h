// Helpers of the tests that build line lists.
#ifndef ZEL_TESTS_VECTOR_LISTSUPPORT_H
#define ZEL_TESTS_VECTOR_LISTSUPPORT_H

#include <initializer_list>
#include <vector>

#include "support/TestRect.h"
#include "vector/ChainList.h"

// A new line at the end of the list with the given vertices, layer and ID.
inline CChain *AddLine(CChainList &l, std::initializer_list<CPointf> points, int layer = 0, float id = 0.0f)
{
    CChain *c = l.NewChain();
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->m_layer = layer;
    c->m_id = id;
    c->RecalcRect();
    return c;
}

// The lines of a list or a view, in order.
template <class LinesOf> std::vector<CChain *> Lines(const LinesOf &l)
{
    return std::vector<CChain *>(l.begin(), l.end());
}

// The vertices of every line of a list, in order.
inline std::vector<std::vector<CPointf>> PointsOf(const CChainList &l)
{
    std::vector<std::vector<CPointf>> out;
    for (const CChain *c : l)
        out.push_back(c->Points());
    return out;
}

#endif
