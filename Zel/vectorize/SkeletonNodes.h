// The junction graph of a skeleton: its junction pixels found, taken out
// of the image and grouped into nodes, and the nodes a line's end touches.
#ifndef ZEL_VECTORIZE_SKELETONNODES_H
#define ZEL_VECTORIZE_SKELETONNODES_H

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "vectorize/SkeletonPixels.h"

namespace skeleton {

// The junctions of a skeleton as nodes. Thinning leaves a junction as a
// small clump of touching pixels with three or more neighbours each
// (Neighbourhoods tells which): each clump is one node, at the pixel that sees the most runs (then the one nearest
// the clump's centre, then the first in the scan), and every branch that
// touches the clump ends on that node. The junction pixels are taken out
// of the skeleton, which leaves it as lines that meet nothing, each traced
// on its own and given the nodes its ends touch.
class SkeletonNodes {
public:
    // Finds the junction pixels of the area on every core, takes them out
    // of the image and groups them into nodes. false when memory ran out
    // (the image is then as it was). The nodes are grouped in pieces of
    // about pixelsPerPiece junction pixels; they are the same for any size.
    static constexpr size_t kPixelsPerPiece = 8192;
    template <class Pix> bool Find(Pix pix, size_t pixelsPerPiece = kPixelsPerPiece);

    // The nodes that the pixel (x, y) touches, in the order of the steps,
    // each once; at most two (a pixel of a line has at most two neighbours
    // that count).
    int NodesTouching(int x, int y, POINT node[2]) const
    {
        // The node of each neighbour, by row and column (-1 for none): each
        // row's junction pixels are searched once.
        int64_t at[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
        bool any = false;
        for (int dy = -1; dy <= 1; dy++) {
            if (!RowHasAny(y + dy))
                continue;
            const size_t r = static_cast<size_t>(y + dy - m_top);
            const auto last = m_keys.begin() + m_rowStart[r + 1];
            auto it = std::lower_bound(m_keys.begin() + m_rowStart[r], last, Key(std::max(x - 1, 0), y + dy));
            for (; it != last && *it <= Key(x + 1, y + dy); ++it) {
                const int dx = static_cast<int>(*it & 0xFFFFFFFFu) - x;
                if (dx != 0 || dy != 0) {
                    at[dy + 1][dx + 1] = m_node[static_cast<size_t>(it - m_keys.begin())];
                    any = true;
                }
            }
        }
        if (!any)
            return 0;
        int n = 0;
        for (int i = 0; i < 8 && n < 2; i++) {
            const int64_t k = at[kStepDy[i] + 1][kStepDx[i] + 1];
            if (k < 0)
                continue;
            const POINT p = PointOf(m_keys[static_cast<size_t>(k)]);
            if (n == 0 || p.x != node[0].x || p.y != node[0].y)
                node[n++] = p;
        }
        return n;
    }

private:
    struct Pixel {
        uint64_t key;
        int runs;
    };

    // Where each row's junction pixels begin among the keys (the keys are in
    // the scan's order), so that a look-up searches one short row.
    void IndexRows(const AreaBounds &area);
    static POINT PointOf(uint64_t key) { return POINT{static_cast<int>(key & 0xFFFFFFFFu), static_cast<int>(key >> 32)}; }
    bool RowHasAny(int y) const
    {
        if (y < m_top || m_rowStart.empty() || static_cast<int64_t>(y) - m_top + 1 >= static_cast<int64_t>(m_rowStart.size()))
            return false;
        return m_rowStart[static_cast<size_t>(y - m_top)] != m_rowStart[static_cast<size_t>(y - m_top) + 1];
    }
    static uint64_t Key(int x, int y)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32 | static_cast<uint32_t>(x);
    }

    // Three rows of the area as 64-pixel words (as Word reads them), the
    // row above, the row and the row below, moved down a row at a time: each
    // word of the area is read once, and the words of a pixel's neighbours
    // are shifts of the three.
    template <class Pix> class RowWords;

    // Clumps of touching junction pixels, each with its node. A clump that
    // fits in 3 x 3 pixels is one node. A larger one (junctions a pixel or
    // two apart, as round the pinholes of a bold glyph) is shared out into
    // nodes that each fit in 3 x 3 pixels: its cores join while their node
    // still fits, every other pixel joins the node of the first core it
    // touches, and the nodes are linked by bridges (a spanning tree, in the
    // scan's order), so that no branch runs far across the clump to its
    // node and the clump still holds together.
    void Group(const std::vector<unsigned char> &runs, size_t pixelsPerPiece);
    struct Grouping;

    // The steps of Find: the junction pixels of the rows y0 to y1 in the
    // scan's order (std::bad_alloc when memory runs out), the cores of a
    // row found as the rows move down, the junction pixels of the row
    // behind gathered; then room for all that were found.
    template <class Pix> static void FindInRows(const Pix &pix, int64_t words, int y0, int y1, std::vector<Pixel> &mine);
    template <class Pix>
    static void MarkCores(const RowWords<Pix> &near, int64_t words, uint64_t *row, uint64_t *has);
    template <class Pix>
    static void GatherJunctions(const RowWords<Pix> &near, int left, int64_t words, int j,
                                const uint64_t *const coresNear[3], const uint64_t *const hasNear[3],
                                std::vector<Pixel> &mine);
    bool MakeRoom(const std::vector<std::vector<Pixel>> &found, std::vector<unsigned char> &runs);

public:
    // The lines between the nodes of large clumps.
    const std::vector<std::pair<POINT, POINT>> &Bridges() const { return m_bridges; }

private:
    std::vector<std::pair<POINT, POINT>> m_bridges;
    std::vector<uint64_t> m_keys; // the junction pixels in the scan's order
    std::vector<uint32_t> m_node; // for each, the index of its node's pixel
    int m_top = 0;
    std::vector<uint32_t> m_rowStart; // per row of the area and one more
};

} // namespace skeleton

#endif
