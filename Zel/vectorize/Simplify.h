// Douglas-Peucker simplification of traced lines, iterative (an explicit
// stack, no recursion), in two forms: one on the float vertices of a CChain
// and one on the integer points that the line follower collects in a
// PointChain.
//
// Both keep the first and the last point and split a stretch only where its
// farthest point lies farther than the tolerance from the chord AND farther
// than 1.5 times the tolerance from the stretch's first point, so short
// pixel steps near the anchor never split a stretch. Among points at (nearly)
// the same distance the later one is taken.
#ifndef ZEL_VECTORIZE_SIMPLIFY_H
#define ZEL_VECTORIZE_SIMPLIFY_H

#include "platform/WinTypes.h"

class CChain;
class CChainList;

// --- Distances (single precision results) -----------------------------------

// Distance of p from the line through a and b; the distance of p from b when
// a and b coincide. Computed in float.
float DistanceToLineF(float ax, float ay, float bx, float by, float px, float py);
// The same for integer points: the numerator is formed in integers and then
// turned into a float.
float DistanceToLineI(int ax, int ay, int bx, int by, int px, int py);
// Euclidean distance; 0 when the squared distance is not positive.
float DistanceF(float ax, float ay, float bx, float by);
float DistanceI(int ax, int ay, int bx, int by);

// --- Point chains ----------------------------------------------------------------

struct PointChainNode {
    int x = 0;
    int y = 0;
    PointChainNode *prev = nullptr;
    PointChainNode *next = nullptr;
};

// The whole-pixel points the line follower collects, with the running mean
// of the line widths measured on the way. Refused operations show their
// message and change nothing.
class PointChain {
public:
    PointChain() = default;
    ~PointChain() { FreeAll(); }
    PointChain(const PointChain &) = delete;
    PointChain &operator=(const PointChain &) = delete;

    PointChainNode *m_head = nullptr;
    PointChainNode *m_tail = nullptr;
    int m_count = 0;
    BOOL m_closed = FALSE;     // the followed line came back to its start
    float m_meanWidth = 0.0f;  // running mean of the measured widths

    // First node at the midpoint of (x1, y1) and (x2, y2) (integer halves,
    // toward zero); "First point is existed" when the chain is not empty.
    void AppendFirstMidpoint(int x1, int y1, int x2, int y2);
    // A node at the midpoint after the tail; "First point is not existed" on
    // an empty chain.
    void AppendMidpoint(int x1, int y1, int x2, int y2);
    // A node (x, y) after the tail; "First point is not existed" on an empty
    // chain.
    void AppendPoint(int x, int y);
    // Deletes n nodes from the tail; "Delete point error" when n exceeds the
    // count. A negative n deletes nothing.
    void RemoveFromTail(int n);
    // The i-th node from the head; "Processing error" and (0, 0) outside
    // 0 .. count - 1.
    void GetPointAt(int i, int *x, int *y) const;
    float GetMeanWidth() const { return m_meanWidth; }
    // The width across (x1, y1)-(x2, y2) is their distance + 1; folded into
    // the mean over the nodes counted so far.
    void UpdateMeanWidth(int x1, int y1, int x2, int y2);
    void Reverse();
    void FreeAll();

private:
    // Appends a node; false when memory runs out.
    bool Link(int x, int y);
};

// --- Simplifiers ------------------------------------------------------------------

// Simplifies the line's vertices in place; the number kept. 0 and no change
// for 2 vertices or fewer, or when memory runs out ("Memory alloc error" when
// the point copy cannot be had). The bounds are left as they were. Off the
// user-interface thread, pass memoryShort: it is set instead of the message
// being shown, for the caller to show once.
int SimplifyPolyline(CChain *line, double tolerance, bool *memoryShort = nullptr);
// SimplifyPolyline on every line in list order, with a progress bar stepped
// once per line. TRUE.
BOOL SimplifyChainList(CChainList *list, double tolerance);
// The same on a point chain. A chain whose first and last points are equal
// is simplified a second time starting at its fourth kept point, so that its
// start point itself can go (not when fewer than 4 points were kept).
int SimplifyPointChain(PointChain *chain, double tolerance);
// Replaces the line's vertices by the chain's points (closing a closed chain
// by repeating its first point) and recomputes its bounds. TRUE.
BOOL CopyPointChainToChain(PointChain &chain, CChain &line);
// Simplifies every line, or those whose bounds meet rect when it is not
// empty (with a progress bar stepped every 20 lines); marks the list modified.
void SimplifyLinesInRect(CChainList &lines, double tolerance, const RECT &rect);

#endif
