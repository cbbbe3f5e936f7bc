// The lines picked along a segment the user drew, in the order in which the
// segment meets them: each entry holds a line of a CChainList (not owned)
// and its sort key, the squared distance of the crossing from the segment's
// start. The mouse tools number the picked lines in that order.
#ifndef ZEL_VECTOR_CHAINPICKEDLIST_H
#define ZEL_VECTOR_CHAINPICKEDLIST_H

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/WinTypes.h"

class CChain;
class CChainList;
class DrawingView;

struct PickedChainItem {
    CChain *m_chain = nullptr; // not owned
    int32_t m_key = 0;
};

class CChainPickedList {
public:
    // owner: the line list whose ID colours RenumberIds uses (may be null).
    explicit CChainPickedList(CChainList *owner = nullptr) : m_owner(owner) {}
    ~CChainPickedList() = default; // deletes the items, never the lines
    CChainPickedList(const CChainPickedList &) = delete;
    CChainPickedList &operator=(const CChainPickedList &) = delete;

    CChainList *m_owner = nullptr;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Checked: null outside 0 .. count - 1.
    const PickedChainItem *GetAt(int index) const;
    CChain *GetChainAt(int index) const;

    // Inserts before the first item with a larger key (after equal keys),
    // so lines with equal keys keep the order in which they were added.
    void AddSorted(std::unique_ptr<PickedChainItem> item);
    void AddSorted(CChain *chain, int32_t key);
    // Deletes every item (the lines stay where they are).
    void RemoveAll() { m_items.clear(); }

    // In list order each line gets ID = start and the colour of start
    // (truncated) from the owner's ID colours (green without an owner);
    // start advances by step. The owner's modified flag is not touched.
    void RenumberIds(float start, float step);

    // --- Drawing (Zel/vector/ChainDraw.cpp) ---
    // Every picked line on the view window's own surface with the view's
    // end and node switches and no label; DrawInverted inverts, so that
    // drawing twice leaves no trace.
    void Draw(DrawingView *view) const;
    void DrawInverted(DrawingView *view) const;

private:
    std::vector<std::unique_ptr<PickedChainItem>> m_items;
};

#endif
