// CPolyganList: the polygon builder. It turns the lines of an input list
// into closed polygons in an output list: optionally splits them at their
// crossings first, drops short lines and lines that end in the open, then
// walks the network of line ends, joining a line to the next one whose start
// lies in the square window of the gap tolerance around its end and taking,
// where several continue, the one with the smallest turn. Every line takes
// part in both directions, so a closed figure comes out once in each
// orientation (DeleteNegativeAreaChains keeps one). Every polygon comes out
// closed and simple: a ring that passes a vertex twice goes out as its loops.
//
// Line ends are compared as integer points ((int)(v + 0.5)).
#ifndef ZEL_VECTOR_POLYGANLIST_H
#define ZEL_VECTOR_POLYGANLIST_H

#include <cstdint>
#include <vector>

#include "vector/ChainList.h"

// The gap tolerances the builder accepts (pixels); the dialog and the script
// command refuse others.
constexpr int kMinGapTolerance = 0;
constexpr int kMaxGapTolerance = 1000;
inline bool IsValidGapTolerance(int tolerance)
{
    return tolerance >= kMinGapTolerance && tolerance <= kMaxGapTolerance;
}

// A point where a line is to be cut, and the vertex it became.
struct SplitPoint {
    CPointf point;
    int index = 0;
};

// One line end in the builder's table.
struct PolygonEndEntry {
    int64_t key = 0;       // PackVertexKey of the end
    CChain *line = nullptr; // the line whose first point is this end
    int id = 0;            // see CPolyganList
    int status = 0;        // 0 free, 1 on a finished polygon, 2 dead end
};

class CPolyganList {
public:
    // Neither list is owned; the layer is not used (callers set the layer
    // of the results).
    CPolyganList(CChainList *input, CChainList *output, int gapTolerance, BOOL keep, int layer);
    virtual ~CPolyganList();
    CPolyganList(const CPolyganList &) = delete;
    CPolyganList &operator=(const CPolyganList &) = delete;

    // 1 when the walk ran; 0 for an empty input, a gap tolerance outside
    // kMinGapTolerance .. kMaxGapTolerance (nothing is touched then) or when
    // memory ran out. The output holds the polygons (and with the keep flag
    // the left-over lines); the input what is left of the lines and their
    // reversed copies, for the caller to delete.
    int BuildPolygons(BOOL split);

    // Moves every input line, cut where it crosses or touches another input
    // line or where one of its ends stops within a pixel of another line
    // (the end is moved onto that line), into the output list: lines not cut are the same objects, the
    // pieces new lines with their line's properties; pieces of length 1 or
    // less are dropped. Returns 1.
    int SplitIntersections();
    // Records the meeting points of a and b in both split-point lists; 1
    // when any was recorded.
    int FindSplitPoints(const CChain &a, const CChain &b);
    // Appends the pieces of line, cut at the points, to target; the line
    // itself stays as it is.
    void SplitChainAtPoints(const CChain &line, CChainList &target, std::vector<SplitPoint> &points);

    // The split points of the line being split and of the other line.
    std::vector<SplitPoint> &LineSplitPoints() { return m_lineSplits; }
    std::vector<SplitPoint> &OtherSplitPoints() { return m_otherSplits; }

    // The end lookup: -1 when key lies outside the keys of entries
    // [first, last) or is not there; else the number of entries with the
    // key, and *found the first of them.
    int FindEndKey(int64_t key, size_t first, size_t last, size_t *found) const;

private:
    void PruneDanglingLines();
    BOOL IndexLineEnds();
    BOOL WalkPaths();
    size_t ChooseNextLine(size_t current, const std::vector<size_t> &candidates) const;
    void KeepCopy(const CChain &line);

    BOOL m_keep;
    int m_gapTolerance;
    CChainList *m_output;
    CChainList *m_input;
    std::vector<PolygonEndEntry> m_table;
    std::vector<SplitPoint> m_lineSplits;
    std::vector<SplitPoint> m_otherSplits;
    std::vector<size_t> m_listed;
    std::vector<size_t> m_path;
};

// The builder over copies of the lines of layer (lines itself stays as it
// is), split at their crossings first with split: the polygons, and with
// keep the lines left over, go to polygons. The builder's result; throws
// std::bad_alloc when the copies cannot be made. Create Closed Polygons and
// CChainList::BuildPolygons (the script's CreatePolygons) both build here.
int BuildLayerPolygons(const CChainList &lines, int layer, int tolerance, BOOL keep, BOOL split,
                       CChainList &polygons);

// How a layer's lines are closed into a polygon layer.
struct CPolygonLayerBuild {
    int layer = 0;          // the layer whose lines are closed
    int tolerance = 2;      // gap tolerance, pixels
    BOOL keepShort = FALSE; // lines that close no polygon kept beside them
    BOOL split = FALSE;     // split the lines at their crossings first
    BOOL noOverlap = FALSE; // results of negative area dropped
    // Where the rings merged are counted instead of being told (the
    // caller tells them with others); null: BuildPolygonLayer tells.
    int *merged = nullptr;
};

// The polygons of a layer's lines, as Create Closed Polygons and the
// script's CreatePolygons both build them (lines itself stays as it is),
// each a polygon layer's edge (CChain::m_polygonEdge): the builder's walk, with noOverlap the results of negative area dropped,
// and each ring that comes out more than once kept once (a part of one
// face comes out as its face and its outer boundary, the same ring both
// ways; closed lines built before come out again), which the person is
// told. The builder's result; throws std::bad_alloc when memory runs out.
int BuildPolygonLayer(const CChainList &lines, const CPolygonLayerBuild &how, CChainList &polygons);

// The closed lines of layer in lines that run along the same vertices as
// a ring of polygons (whatever vertex they start at and whichever way they
// run) are unlinked into taken, in order, the index each had in lines
// appended to takenFrom (for CChainList::PutBackAt): the polygon layer
// holds them. Their number.
int TakeRingsBuiltOver(const CChainList &polygons, CChainList &lines, int layer, CChainList &taken,
                       std::vector<size_t> &takenFrom);

// What the person is told of the closed lines merged into a polygon layer.
void TellMergedRings(int merged);

// Deletes each closed line that runs along the same vertices as one before
// it, whatever vertex it starts at and whichever way it runs; the one kept
// turns positive when a deleted copy did. The number deleted.
int MergeDuplicateRings(CChainList &lines);

// Vector > Split Lines: the lines of the layer are cut where they cross or
// touch and come back at the tail of the list with the layer's id, colour
// and pen style; lines of length 1 or less are deleted. The number of lines
// the layer holds afterwards.
int SplitLayerLines(CChainList &lines, int layer, COLORREF color, int penStyle);

// Each end of a that stops within a pixel of b without meeting it is moved
// onto the nearest point of b, which becomes a vertex of b, so that the two
// meet at a shared vertex. True when a or b changed.
bool AttachNearEnds(CChain &a, CChain &b);

#endif
