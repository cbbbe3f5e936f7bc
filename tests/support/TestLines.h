// Small line lists for tests: a line from its points, its bounds computed.
#ifndef ZEL_TESTS_TESTLINES_H
#define ZEL_TESTS_TESTLINES_H

#include <initializer_list>

#include "vector/ChainList.h"

inline CChain *AddTestLine(CChainList &list, std::initializer_list<CPointf> points)
{
    CChain *c = list.NewChain();
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

#endif
