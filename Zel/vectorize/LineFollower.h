// Semi-automatic line following: one drawn line of the raster image, of any
// width, is traced by walking its two edges in step. Each step moves both
// edge points forward to the border of a small search window around them;
// the midpoint of the pair becomes the next point of the line and their
// distance its width.
//
// Auto Trace (TraceLineFromPoint) continues a line being edited from a
// clicked pixel until the drawn line ends (after crossing short gaps of a
// dashed line), branches, comes back to where the trace began, or the
// person presses Esc. Multi-Line Trace (TraceLinesAcrossSegment) traces
// every drawn line crossing a segment in both directions into new lines.
//
// Foreground is a packed range tested by CRasterImage::IsPixelInRange;
// positions outside the image are background.
#ifndef ZEL_VECTORIZE_LINEFOLLOWER_H
#define ZEL_VECTORIZE_LINEFOLLOWER_H

#include <cstdint>

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"

class CChain;
class CChainList;
class PointChain;

// The trace asks this once per step whether the person pressed Esc. An
// implementation takes only Esc key presses from the input; everything else
// the window receives in the meantime (repaints, mouse releases, closing,
// timers) stays for normal processing.
class CEscapePoll {
public:
    virtual ~CEscapePoll() = default;
    virtual bool EscapePressed() = 0;
};

// The poll in force (none: a trace is never interrupted, as in batch runs);
// returns the previous one. Not owned.
CEscapePoll *SetEscapePoll(CEscapePoll *poll);
CEscapePoll *GetEscapePoll();

// Walk results.
enum : int {
    kWalkEdgesMet = 0,   // reached the window border after touching the other edge
    kWalkFailed = 1,     // no foreground neighbour, or circled back to its start
    kWalkBackAtStart = 2, // came back to this call's starting edge point
    kWalkClosed = 3,     // came back to the first pair of the whole trace
    kWalkOnBorder = 4,   // reached the window border
};

class LineFollower {
public:
    // A trace stops after this many points.
    static constexpr int kMaxPoints = 100000;
    // Cross-section runs longer than this count as unbounded.
    static constexpr int kMaxRun = 49;
    // How far from a click that misses the line its start pixel is looked
    // for (pixels).
    static constexpr int kStartReach = 3;

    LineFollower(const CRasterImage *image, int32_t range, BOOL fresh, BOOL closing);

    const CRasterImage *m_image;
    PointChain *m_out = nullptr;
    POINT m_startA{0, 0};
    POINT m_startB{0, 0};
    POINT m_firstA{0, 0};
    POINT m_firstB{0, 0};
    int m_directionA = 0;
    int m_directionB = 0;
    int m_margin = 3;           // the window reaches this far beyond the edge pair
    float m_aspectLimit = 2.0f; // longer window side at most this times the shorter
    int32_t m_range;
    int m_width;
    int m_height;
    BOOL m_fresh;
    BOOL m_closing;
    RECT m_window{0, 0, 0, 0}; // inclusive: its border rows and columns belong to it

    // 0 no direction, 1 up-right, 2 down-right, 3 down-left, 4 up-left of
    // the click seen from the previous vertex.
    static int DirectionPreference(int clickX, int clickY, int prevX, int prevY);

    bool IsForeground(int x, int y) const;
    // The pixel itself when foreground, else its first foreground
    // neighbour (clockwise codes 0 to 7), else the nearest foreground pixel
    // within kStartReach. FALSE with none.
    BOOL FindStartPixel(int *x, int *y) const;
    // The cross-section through the start pixel: orientation 1 vertical
    // (a horizontal line), 0 horizontal (a vertical line).
    BOOL FindEdgePair(int x, int y, POINT *a, POINT *b, int *orientation) const;
    BOOL IsThinAt(BOOL horizontal, int x, int y) const;
    void SetDirections(int orientation);
    void SetSwappedDirections(int orientation);
    void SwapEdges(int orientation);

    void MakeWindow(POINT a, POINT b, BOOL adjust);
    BOOL IsWindowInImage() const;
    BOOL IsOnWindowBorder(POINT p) const;
    // 0 top, 1 right, 2 bottom, 3 left, -1 not on the border.
    int BorderSide(POINT p) const;
    int CountBorderRuns(POINT a, POINT b) const;
    BOOL EdgeLeavesWindow(POINT p) const;

    // Walks edge B (clockwise codes) or A (mirrored codes) from *p to the
    // window border; q is the other edge's point. *p receives the point
    // reached. closingTest: result 3 at the first pair (Auto Trace).
    int WalkEdgeB(POINT *p, POINT q) { return Walk(p, q, false, true); }
    int WalkEdgeA(POINT *p, POINT q) { return Walk(p, q, true, true); }
    int WalkEdgeBFromSeed(POINT *p, POINT q) { return Walk(p, q, false, false); }
    int WalkEdgeAFromSeed(POINT *p, POINT q) { return Walk(p, q, true, false); }

    // Auto Trace from (x, y); preference from DirectionPreference. TRUE when
    // out holds at least 2 points.
    BOOL FollowLine(int x, int y, int preference, PointChain *out);
    // Multi-Line Trace from a seed, in both directions.
    BOOL FollowLineFromSeed(int x, int y, PointChain *out);

private:
    int Walk(POINT *p, POINT q, bool mirrored, bool closingTest);
    // The start pixel, its edge pair, the directions and the first
    // midpoint in out; FALSE when there is no line at (x, y).
    BOOL BeginTrace(int x, int y, PointChain *out, int *orientation);
    // One direction of a trace from the pair (a, b). Returns 0 when the
    // direction ended, 1 when the whole trace ends (Esc, closed), -1 when
    // the point limit was passed.
    int TraceDirection(POINT a, POINT b, bool autoTrace);
    // The midpoint of the pair last reached ends the trace, closed; 1.
    int CloseAt(POINT a, POINT b);
    // After the line ended inside the window: the next piece of a dashed
    // line ahead, within the jump length, as a new edge pair.
    BOOL JumpGap(POINT *a, POINT *b);
    bool Escape() const;

    // Coming back to a start point counts once this direction has made two steps.
    bool m_armed = false;
    // Where the last gap crossing landed: landing there again makes no progress.
    POINT m_lastLanding{-1, -1};
};

// Continues line from the clicked pixel away from its last vertex prev.
// 1 when the line stays open (also when the click was only added as a
// vertex), 0 when the trace closed the line or memory failed.
int TraceLineFromPoint(CChain *line, const int prev[2], const int click[2], const CRasterImage *image, int32_t range,
                       double tolerance);
// The drawn lines crossing p0-p1 (at most 100), each traced both ways into
// a new line of list on the layer. The number of lines added.
int TraceLinesAcrossSegment(const int p0[2], const int p1[2], CChainList *list, const CRasterImage *image,
                            int32_t range, int layer, double tolerance);

#endif
