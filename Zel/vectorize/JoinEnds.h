// The free ends of centre lines (ends no other line shares) carried on to
// where their strokes go: to the area's edge, and to the line a stroke runs
// into. Thinning wears a stroke's end down by about half its width, so the
// skeleton's lines stop short of both.
#ifndef ZEL_VECTORIZE_JOINENDS_H
#define ZEL_VECTORIZE_JOINENDS_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/BucketSort.h"
#include "platform/WinTypes.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"

// A point's exact position as one number: ends meet where their numbers are equal.
inline uint64_t PointKey(CPointf p)
{
    uint32_t x, y;
    std::memcpy(&x, &p.x, 4);
    std::memcpy(&y, &p.y, 4);
    return static_cast<uint64_t>(y) << 32 | x;
}

// One end of a line by its position: end is 2 * line, + 1 for its last point.
struct LineEndAt {
    uint64_t key; // PointKey
    size_t end;
};
// The ends of the lines of two points or more (with openOnly, of the open
// ones alone), gathered by position on up to threads threads: each bucket's
// ends sorted by position and then by end, so the ends at one place lie
// together in the order of their lines.
void GatherLineEnds(const std::vector<CChain *> &all, bool openOnly, int threads, CBucketSort<LineEndAt> &byPlace);

// The ends of a list's lines, to tell an end that another line shares (a
// junction of the skeleton) from a free one. Ends are the same when their
// coordinates are exactly equal.
class CSharedEnds {
public:
    explicit CSharedEnds(const CChainList &lines);
    // Of the lines' ends given (two per line), only those at the positions
    // asked about are kept (Shared answers for those alone): cheaper when
    // few positions are asked about.
    CSharedEnds(const std::vector<CPointf> &ends, const std::vector<CPointf> &asked);
    bool Shared(CPointf p) const;

private:
    std::vector<uint64_t> m_keys; // sorted
};

// On the binary image: continues every free end of an open line (one no
// other line shares) that heads for an edge of the area within about its
// stroke's width, with ink all the way to it, straight on to the edge
// pixels, so that strokes running off the area reach its edge (thinning
// wears their ends down by half their width). Ends at junctions and ends
// farther in stay where they are. maxRun limits the stretch of the line
// that is straightened.
void ExtendEndsToEdge(const CRasterImage &image, const RECT &area, CChainList &lines, int maxRun);

// On the binary image: carries every free end of a centre line (one that
// meets no other line) on to the line its stroke runs into, where the end
// stops inside ink within about the stroke's width of that line and heads
// for it; the point reached becomes a vertex of both lines, as at a junction
// of the skeleton. Ends that stop as near the area's edge are carried
// straight on to its edge pixels. Thinning leaves such ends short where a
// stroke's ragged edge meets a thicker stroke. Runs on up to threads threads
// (0: every usable core); the result does not depend on their number.
void JoinEnds(const CRasterImage &image, const RECT &area, CChainList &lines, int threads = 0);

#endif
