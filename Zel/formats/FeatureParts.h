// The parts of one polygon read from a file (the rings of one feature
// number, CChain::m_feature) made valid one outer ring at a time by the
// region writers and gathered again into the one record or object they
// came from.
#ifndef ZEL_FORMATS_FEATUREPARTS_H
#define ZEL_FORMATS_FEATUREPARTS_H

#include <cstdint>

#include "formats/RegionRings.h"
#include "vector/Chain.h"

// Whether the polygon whose outer ring was copied from line and the one
// after it (null: none) are parts of one polygon read, so that the record
// waits for the next.
inline bool PartOfTheNext(const CChain *line, const CChain *next)
{
    return line && next && line->m_feature > 0 && next->m_feature == line->m_feature;
}

// Appends the parts of one polygon to those gathered.
inline void GatherParts(CRegionRings &gathered, const CRegionRings &parts)
{
    const int32_t base = static_cast<int32_t>(gathered.xy.size() / 2);
    for (int32_t start : parts.starts)
        gathered.starts.push_back(base + start);
    gathered.xy.insert(gathered.xy.end(), parts.xy.begin(), parts.xy.end());
    gathered.outer.insert(gathered.outer.end(), parts.outer.begin(), parts.outer.end());
}

#endif
