// Centre-line tracing of a thinned image: the skeleton (any non-zero sample,
// or a set bit, on background 0) is scanned row by row, every skeleton line
// is followed from the first pixel met, the pixels followed are erased, and
// lines are split at junctions. Each followed line becomes a CChain through
// pixel centres. The image is consumed (every pixel of the area is erased);
// the caller restores it.
#ifndef ZEL_VECTORIZE_SKELETONTRACE_H
#define ZEL_VECTORIZE_SKELETONTRACE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"

// The first position of the list (in list order) that is an 8-neighbour of
// (x, y), (x, y) itself excluded.
BOOL FindAdjacentPoint(const std::vector<POINT> &list, int x, int y, POINT *out);

// How a line end looks for the junction it touches: through the position
// index (Indexed, constant time) or by reading the stack from its oldest
// entry (Scan, kept as the reference the index must agree with).
enum class JunctionLookup { Indexed, Scan };

// Junction positions waiting to start a line: pushed once per branch still
// to trace, used last in, first out, and searched from the oldest entry. On a
// large connected network the stack holds many thousand entries, so the
// positions are also indexed: each position present keeps the index of its
// oldest entry and its number of entries. Entries leave from the top only,
// so a position's oldest entry is always its last to leave and the index
// needs no search when one is popped. The index is a table open by position
// (linear probing, kept at most half full) that allocates only when it
// grows.
class JunctionStack {
public:
    explicit JunctionStack(JunctionLookup lookup = JunctionLookup::Indexed) : m_lookup(lookup) {}
    void Push(POINT p);
    POINT Pop(); // the newest entry; the stack must not be empty
    bool Empty() const { return m_entries.empty(); }
    size_t Size() const { return m_entries.size(); }
    const std::vector<POINT> &Entries() const { return m_entries; }
    // FindAdjacentPoint over the entries, by the stack's lookup.
    BOOL FindAdjacent(int x, int y, POINT *out) const;

private:
    struct Oldest {
        size_t index;
        size_t count;
    };
    struct Slot {
        uint64_t key; // kFree when the slot is free
        Oldest oldest;
    };
    static constexpr uint64_t kFree = ~uint64_t{0};
    static uint64_t Key(int x, int y)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32 | static_cast<uint32_t>(x);
    }
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift); }
    // The slot of key, or nullptr when the position has no entry.
    const Slot *Find(uint64_t key) const;
    Slot &Place(uint64_t key);
    void Grow();
    JunctionLookup m_lookup;
    std::vector<POINT> m_entries;
    std::vector<Slot> m_slots; // a power of two of them, or none
    size_t m_used = 0;
    int m_shift = 64;
};

// Traces the area (left, top, width, height) of an 8-bit (respectively
// 1-bit) image into new lines at the end of list. FALSE only when the image
// has another depth or no pixels. A cancel stops it between rows (of every
// band), and a cancelled trace may have added only some lines.
//
// The skeleton keeps its topology: every junction (a pixel where three or
// more branches meet, or a clump of touching such pixels, as thinning
// leaves crossings of thick strokes) is one node, at one of its pixels'
// centres, and every line that reaches the junction ends exactly there. A
// line of one pixel from a junction to nothing is dropped.
//
// The area is traced in bands of rows, on every core the process may use
// (bands 0: one band per core, at least 64 rows each; 1: the whole area in
// one scan). The lines, their order, their points and their direction are
// those of the one scan over the whole area, whatever the bands. The bands
// need a bit per pixel of the rows down to the area's last one besides the
// image, for the skeleton parts that reach from one band into another, and
// a byte per pixel of those parts while their lines are made.
BOOL TraceSkeleton8(CRasterImage &image, CChainList *list, int left, int top, int width, int height, int bands = 0);
BOOL TraceSkeleton1(CRasterImage &image, CChainList *list, int left, int top, int width, int height, int bands = 0);

// Follows one skeleton line that starts at (x, y) into chain, splitting at
// junctions by their crossing number and leaving each junction on the stack
// once for every branch still to follow (the single-line follower; the
// whole-area tracers above find the junctions first).
void TraceSkeletonLine8(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction);
void TraceSkeletonLine1(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction);

#endif
