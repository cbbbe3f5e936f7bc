// The line operations over text blocks: taking out the lines of the
// characters, and shrinking the lines through intersection symbols.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vector/Box.h"
#include "vector/ChainList.h"

namespace {

bool Inside(const RECT &b, const RECT &r)
{
    return b.left >= r.left && b.top >= r.top && b.right <= r.right && b.bottom <= r.bottom;
}

// The lines of a list filed by the cell of their bounds' top-left corner.
// A line lies inside a rectangle only when that corner does, so a block
// need look at the cells it covers only, in place of every line of the map.
class CornerIndex {
public:
    static constexpr int64_t kCell = 64;

    explicit CornerIndex(CChainList &lines)
    {
        for (CChainList::Position it = lines.begin(); it != lines.end(); ++it) {
            const RECT &b = (*it)->m_bounds;
            m_cells[Key(Cell(b.left), Cell(b.top))].push_back(m_entries.size());
            m_entries.push_back({it, false});
        }
    }

    // The list indexes of the lines not yet taken whose bounds lie inside
    // r, in list order.
    std::vector<size_t> Inside(const RECT &r) const
    {
        std::vector<size_t> found;
        const int64_t cx0 = Cell(r.left), cx1 = Cell(r.right), cy0 = Cell(r.top), cy1 = Cell(r.bottom);
        const auto test = [&](size_t i) {
            if (!m_entries[i].taken && ::Inside((*m_entries[i].pos)->m_bounds, r))
                found.push_back(i);
        };
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > static_cast<int64_t>(m_cells.size())) {
            for (size_t i = 0; i < m_entries.size(); i++)
                test(i);
            return found;
        }
        for (int64_t cy = cy0; cy <= cy1; cy++) {
            for (int64_t cx = cx0; cx <= cx1; cx++) {
                const auto cell = m_cells.find(Key(cx, cy));
                if (cell != m_cells.end())
                    for (size_t i : cell->second)
                        test(i);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    CChainList::Position Take(size_t i)
    {
        m_entries[i].taken = true;
        return m_entries[i].pos;
    }

private:
    struct Entry {
        CChainList::Position pos;
        bool taken;
    };

    static int64_t Cell(LONG v)
    {
        // Floor division, so that negative coordinates get cells of their own.
        const int64_t x = v;
        return x >= 0 ? x / kCell : -((-x + kCell - 1) / kCell);
    }
    static uint64_t Key(int64_t cx, int64_t cy)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32 | static_cast<uint32_t>(cy);
    }

    std::vector<Entry> m_entries;
    std::unordered_map<uint64_t, std::vector<size_t>> m_cells;
};

} // namespace

int CChainList::MoveChainsInTextBlocks(const RECT &rect, CChainList &out, const CBoxList &blocks, BOOL crossing,
                                       TextBlockTake *how)
{
    if (&out == this)
        return 0;
    const bool all = IsRectEmpty(&rect) != FALSE;
    const auto stays = [how](const CChain &c) {
        return how && how->keepLayers &&
               std::find(how->keepLayers->begin(), how->keepLayers->end(), c.m_layer) != how->keepLayers->end();
    };
    int count = 0;
    if (crossing) {
        std::unordered_set<const CChain *> kept;
        for (const CBox *b : blocks) {
            if ((!all && !RectsMeet(b->m_rect, rect)) || IsRectEmpty(&b->m_rect))
                continue;
            count += MoveIf(out, [&](const CChain *c) {
                if (!c->CrossesRect(b->m_rect))
                    return false;
                if (!stays(*c))
                    return true;
                kept.insert(c);
                return false;
            });
        }
        if (how)
            how->kept += static_cast<int>(kept.size());
        return count;
    }
    // Lines wholly inside the blocks, block by block and in list order
    // within a block, as MoveChainsInRect takes them.
    CornerIndex index(*this);
    for (const CBox *b : blocks) {
        if ((!all && !RectsMeet(b->m_rect, rect)) || IsRectEmpty(&b->m_rect))
            continue;
        for (size_t i : index.Inside(b->m_rect)) {
            // A line that stays is counted once, whatever other block holds it.
            const Position pos = index.Take(i);
            if (stays(**pos)) {
                how->kept++;
                continue;
            }
            out.AddTail(Detach(pos));
            if (how && how->takenFrom)
                how->takenFrom->push_back(i);
            count++;
        }
    }
    return count;
}

void CChainList::PutBackAt(CChainList &taken, const std::vector<size_t> &takenFrom)
{
    PutBack(taken, takenFrom);
}

int CChainList::ShrinkChainsInBoxes(const RECT &rect, const CBoxList &blocks)
{
    const bool all = IsRectEmpty(&rect) != FALSE;
    int count = 0;
    for (const CBox *b : blocks) {
        if (!all && !RectsMeet(b->m_rect, rect))
            continue;
        ShrinkChainsToRectCentre(b->m_rect);
        count++;
    }
    return count;
}
