// The grid exports' fixture: four straight lines of rising ID across a
// 200 x 120 workspace.
#ifndef ZEL_TESTS_FORMATS_GRIDEXPORTSUPPORT_H
#define ZEL_TESTS_FORMATS_GRIDEXPORTSUPPORT_H

#include <memory>

#include "app/ZelDoc.h"
#include "vector/ChainList.h"

inline void MakeSlope(CZelDoc &doc)
{
    doc.SetWorkspace(RECT{0, 0, 200, 120});
    for (int i = 0; i < 4; i++) {
        auto c = std::make_unique<CChain>();
        c->AddPoint(CPointf(10.0f + 50 * i, 0));
        c->AddPoint(CPointf(10.0f + 50 * i, 120));
        c->m_id = 100.0f + 10 * i;
        doc.EditLines()->AddTail(std::move(c));
    }
}

#endif
