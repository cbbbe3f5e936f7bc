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
    const int64_t group = 64;
    const int64_t n = static_cast<int64_t>(lines.size());
    ForEachPiece((n + group - 1) / group, 0, [&](int64_t g) {
        for (int64_t i = g * group; i < std::min(n, (g + 1) * group); i++)
            work(*lines[static_cast<size_t>(i)]);
    });
}
