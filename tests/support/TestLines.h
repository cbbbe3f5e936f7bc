// Small line lists for tests: a line from its points, its bounds computed.
#ifndef ZEL_TESTS_TESTLINES_H
#define ZEL_TESTS_TESTLINES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/GenFile.h"
#include "platform/SafeFile.h"
#include "vector/ChainList.h"

inline CChain *AddTestLine(CChainList &list, std::initializer_list<CPointf> points)
{
    CChain *c = list.NewChain();
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

// The bytes of the GEN file the lines export to in image pixels (written
// at path), for comparing a list before and after an edit and its undo.
inline std::vector<uint8_t> GenExportBytes(const CChainList &list, const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (WriteGenLines(list, path, FALSE, CExportMapping::Image(), 6, nullptr, 1))
        ReadWholeFile(path, bytes);
    return bytes;
}

#endif
