#include "vector/ParallelLines.h"

#include <algorithm>
#include <vector>

#include "platform/Workers.h"

void ForEachLine(CChainList &list, const std::function<void(CChain &)> &work)
{
    std::vector<CChain *> lines;
    lines.reserve(static_cast<size_t>(std::max(list.GetCount(), 0)));
    for (CChain *c : list)
        if (c)
            lines.push_back(c);
    // Lines are handed out in groups: one line is too little work to share.
    ForEachInPieces(static_cast<int64_t>(lines.size()), 64, 0,
                    [&](int64_t i) { work(*lines[static_cast<size_t>(i)]); });
}
