// DXF blocks: the BLOCKS section read into block definitions, and block
// references (INSERT, and DIMENSION through its own block) that build their
// block's entities at every cell of their array.
#include <algorithm>

#include "formats/DxfIn.h"

namespace dxf {

// Every block of the BLOCKS section, by name, with its entities as read.
void CDxfIn::ReadBlocks(DxfPairReader &in)
{
    if (!FindSection(in, "BLOCKS"))
        return;
    std::string next;
    while (in.Next(m_code, m_value)) {
        if (m_code != 0)
            continue;
        next = UpperName(m_value);
        while (next == "BLOCK") {
            m_anyBlock = true;
            std::string name;
            BlockDef block;
            // The block's own groups run to its first entity.
            while (in.Next(m_code, m_value) && m_code != 0) {
                if (m_code == 2)
                    name = m_value;
                else if (m_code == 10)
                    block.baseX = NumberValue(m_value);
                else if (m_code == 20)
                    block.baseY = NumberValue(m_value);
            }
            if (m_code != 0)
                return;
            next = CollectEntities(in, m_value, [&](const EntityGroups &part) {
                if (!part.name.empty() && part.kind != EntityKind::SeqEnd)
                    block.entities.push_back(part);
            });
            m_blocks[UpperName(name)] = std::move(block);
        }
        if (next == "ENDSEC" || next == "EOF")
            return;
    }
}

// A block reference: the block's entities placed at each cell of the
// insert's array. Every cell is charged to the budget, even of a block
// that builds nothing.
bool CDxfIn::BuildInsert(const EntityGroups &e)
{
    const std::string name = UpperName(e.Text(2));
    const auto found = m_blocks.find(name);
    if (found == m_blocks.end() || static_cast<int>(m_blockStack.size()) >= kMaxBlockDepth ||
        std::find(m_blockStack.begin(), m_blockStack.end(), name) != m_blockStack.end())
        return false;
    const BlockDef &block = found->second;
    const InsertPlacement placement(e);

    const Affine outer = m_place;
    const std::string outerInsertLayer = m_insertLayer, layer = m_layer;
    const EntityGroups *current = m_current;
    const bool top = m_blockStack.empty();
    bool complete = true;
    m_blockStack.push_back(name);
    m_insertLayer = layer;
    for (long r = 0; r < placement.rows && complete; r++) {
        for (long c = 0; c < placement.columns; c++) {
            if (!m_budget.Charge(1)) {
                complete = false;
                break;
            }
            const Affine place = placement.Cell(block, r, c);
            for (const EntityGroups &part : block.entities) {
                m_place = outer.After(place);
                Build(part);
            }
        }
    }
    m_blockStack.pop_back();
    m_place = outer;
    m_insertLayer = outerInsertLayer;
    m_layer = layer;
    m_current = current;
    complete = complete && !m_budget.Stopped();
    if (top && complete)
        m_counts.inserts++;
    return complete;
}

} // namespace dxf
