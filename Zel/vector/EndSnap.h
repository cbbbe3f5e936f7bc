// End snapping: the sorted table of line ends, the square search window
// walked ring by ring from its centre, and the engine that links each line
// end to the nearest foreign end in its window it may join and rebuilds
// every run of linked lines as one line. The whole-list snapping operations of CChainList
// (SnapLineEnds, FormPolygon and the pairwise modes) are in EndSnap.cpp.
#ifndef ZEL_VECTOR_ENDSNAP_H
#define ZEL_VECTOR_ENDSNAP_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"
#include "vector/ChainList.h"

// x * 2^32 + y of an integer point: keys order by x, then by y.
inline int64_t PackPointKey(int x, int y)
{
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(x)) << 32) + y;
}
// The key of a vertex rounded to integers ((int)(v + 0.5)).
inline int64_t PackVertexKey(const CPointf &p)
{
    return PackPointKey(RoundToInt(p.x), RoundToInt(p.y));
}

// The integer extent of a set of keys; positions outside it hold no key, so
// window walks leave them out without changing what they find.
struct KeyExtent {
    int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    void Add(int x, int y);
    bool Contains(int64_t x, int64_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

// Largest window side whose position count still fits 64 bits; a snap
// tolerance asking for more is refused.
constexpr int64_t kMaxWindowSide = 3037000499LL;

// Walks the side x side window around (cx, cy) in search order: the centre,
// then ring i = 1 .. side / 2, and within a ring for k = 0 .. 2i - 1 the four
// positions (cx - i + k, cy - i), (cx + i, cy - i + k), (cx + i - k, cy + i),
// (cx - i, cy + i - k). Only positions inside extent are visited; visit(x, y)
// returns false to stop the walk. Nothing for side < 1. No position array is
// made, so the size of the window costs no memory.
template <class Visit>
void WalkRingWindow(int cx, int cy, int64_t side, const KeyExtent &extent, Visit visit)
{
    if (side < 1 || extent.maxX < extent.minX)
        return;
    int64_t rings = side / 2;
    // Rings beyond the farthest corner of the extent hold nothing.
    const int64_t reach = std::max(std::max(cx - extent.minX, extent.maxX - cx), std::max(cy - extent.minY, extent.maxY - cy));
    if (reach < rings)
        rings = reach < 0 ? 0 : reach;
    if (extent.Contains(cx, cy) && !visit(static_cast<int>(cx), static_cast<int>(cy)))
        return;
    for (int64_t i = 1; i <= rings; i++) {
        for (int64_t k = 0; k < 2 * i; k++) {
            const int64_t xs[4] = {cx - i + k, cx + i, cx + i - k, cx - i};
            const int64_t ys[4] = {cy - i, cy - i + k, cy + i, cy + i - k};
            for (int s = 0; s < 4; s++)
                if (extent.Contains(xs[s], ys[s]) && !visit(static_cast<int>(xs[s]), static_cast<int>(ys[s])))
                    return;
        }
    }
}

// The window positions in search order, as the walk visits them without an
// extent (side * side entries; nothing for side < 1).
void MakeRingSearchOrder(POINT centre, int side, std::vector<POINT> &out);

// One end of one entered line.
struct ChainEndRecord {
    int64_t key = 0;        // PackVertexKey of the end vertex
    int32_t pointCount = 0; // the line's vertex count when entered
    CChain *line = nullptr;
    int32_t otherEnd = -1;  // table index of the same line's other end
    int32_t lineNumber = 0; // among the entered lines, from 0
    int32_t used = 0;
    int32_t link = -1;      // table index of the foreign end linked to this one
    int32_t endFlag = 0;    // 0 first vertex, 1 last vertex
};

// The layer value of an engine that enters the lines of every layer.
constexpr int kEveryLayer = -1;

class EndSnapEngine {
public:
    // Only the lines of layer are entered (every line for kEveryLayer), so
    // lines of other layers are neither joined nor rebuilt. The workspace
    // size does not change any result.
    EndSnapEngine(CChainList *list, int workspaceWidth, int workspaceHeight, int layer);

    // Two records for each line of 2 or more vertices, sorted by key (equal
    // keys keep list order) and paired. FALSE when memory runs out.
    BOOL BuildEndTable();
    // Links the ends (window side 2t + 1) and rebuilds the lines: every
    // entered line is replaced by a rebuilt line at the tail, in table order
    // of its first record. Of the foreign ends in each other's window, two
    // are linked when each is the other's nearest free end (nearest pairs
    // first), whatever other ends lie farther about; an end with two as
    // near, and a closed line's ends, are linked to nothing. progress shows
    // a bar.
    // FALSE, the list unchanged, when the window is too large to address or
    // memory runs out while rebuilding.
    BOOL Run(int tolerance, BOOL sameId, BOOL progress);
    void FreeTable();

    const std::vector<ChainEndRecord> &Table() const { return m_table; }
    int EnteredLines() const { return m_enteredLines; }

private:
    void LinkEnds(class CZelProgress *bar);
    BOOL AssembleLines(class CZelProgress *bar);

    CChainList *m_list;
    int m_layer = kEveryLayer;
    int64_t m_side = 1;
    std::vector<ChainEndRecord> m_table;
    std::vector<CChainList::Position> m_positions; // by line number
    KeyExtent m_extent;
    BOOL m_sameId = TRUE;
    int m_enteredLines = 0;
};

class CLayerList;

// The end-table joining once for each unlocked layer of layers, each run
// over that layer's lines only: locked layers stay as they are and no line
// is joined to a line of another layer. FALSE after "Out of memory. Snap
// line failed." (the layers not yet treated are skipped).
BOOL SnapLineEndsByLayer(CChainList &lines, const CLayerList &layers, const RECT &workspace, int tolerance,
                         BOOL sameId);

// Snap Lines, the one operation of the "Snap Lines" dialog and the script's
// LineSnap: from 50 pixels on, the joining by direction (a turn of 45
// degrees at most at the nearest end pair) once over the lines of unlocked
// layers; below, the end table once per unlocked layer, over that layer's
// lines. Either way an end joins the nearest end its rules allow, whatever
// other ends lie within the distance, and closed lines stay closed. A distance below 1 counts as 1. FALSE after "Out of memory. Snap
// line failed." (the layers not yet treated are skipped).
BOOL SnapLines(CChainList &lines, const CLayerList &layers, const RECT &workspace, int distance, BOOL sameId);

#endif
