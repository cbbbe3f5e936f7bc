/*
 * Thins lines by dropping vertices that stray little from the chord between kept ones. One
 * iterative Douglas-Peucker template serves both float polylines in a CChain and integer points in
 * the linked PointChain. The callers copy the points into flat blocks, run the template to get
 * ascending kept indexes, and write back only once it has finished, so a failure returns 0 and
 * leaves the line as it was. The list commands first handle edges shared in the layer, then the
 * remaining lines one by one. A PointChain starts with AppendFirstMidpoint, because the other
 * append calls refuse an empty chain.
 */
#include "vectorize/Simplify.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/UiHelpers.h"
#include "platform/GlobalMem.h"
#include "platform/UiServices.h"
#include "vector/Chain.h"
#include "vector/ChainList.h"
#include "vector/LayerEdges.h"

// --- Distances ---------------------------------------------------------------------

float DistanceToLineF(float ax, float ay, float bx, float by, float px, float py)
{
    // Measures to the infinite line through a and b, not to the segment, so a point beyond either
    // end can still score 0.
    const float dx = bx - ax, dy = by - ay;
    // A closed line has equal chord ends on its first pass; the plain distance to that point
    // replaces a division by zero.
    if (dx == 0.0f && dy == 0.0f)
        return DistanceF(bx, by, px, py);
    // The cross product is twice the triangle's area, so dividing by the base gives the height.
    // For a=(0,0), b=(3,4), p=(3,0) it is 12, and 12 / 5 = 2.4.
    const float num = dy * (px - ax) - dx * (py - ay);
    return std::fabs(num) / std::sqrt(dx * dx + dy * dy);
}

float DistanceToLineI(int ax, int ay, int bx, int by, int px, int py)
{
    // Differences in 64 bits and products in double: exact for every
    // coordinate below 2^26 (where plain int arithmetic gives the same
    // numerator), and never an overflow for any int coordinates.
    const int64_t dx = static_cast<int64_t>(bx) - ax, dy = static_cast<int64_t>(by) - ay;
    if (dx == 0 && dy == 0)
        return DistanceI(bx, by, px, py);
    const double num = static_cast<double>(dy) * static_cast<double>(static_cast<int64_t>(px) - ax) -
                       static_cast<double>(dx) * static_cast<double>(static_cast<int64_t>(py) - ay);
    // Numerator and squared length are narrowed to float only after the sums are formed, so
    // rounding happens once on each.
    const float fnum = static_cast<float>(num);
    const double sq = static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
    return std::fabs(fnum) / std::sqrt(static_cast<float>(sq));
}

float DistanceF(float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float sq = dx * dx + dy * dy;
    // The negated test also sends a NaN sum to 0, which a plain comparison with zero would let
    // through.
    if (!(sq > 0.0f))
        return 0.0f;
    return std::sqrt(sq);
}

float DistanceI(int ax, int ay, int bx, int by)
{
    // Widening before the subtraction keeps far-apart int coordinates from overflowing; the
    // squares are then formed in double for the same reason.
    const int64_t dx = static_cast<int64_t>(bx) - ax, dy = static_cast<int64_t>(by) - ay;
    const double sq = static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
    if (sq <= 0.0)
        return 0.0f;
    return std::sqrt(static_cast<float>(sq));
}

// --- Point chains ----------------------------------------------------------------------

bool PointChain::Link(int x, int y)
{
    // A failed allocation leaves the chain as it was; the midpoint callers then skip the width
    // update too.
    PointChainNode *node = new (std::nothrow) PointChainNode;
    if (!node)
        return false;
    node->x = x;
    node->y = y;
    node->prev = m_tail;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    m_count++;
    return true;
}

// Starts an empty chain with the middle of the two points. The halved difference truncates toward
// zero, so odd spans round toward the first point: 3 and 6 give 4, while 6 and 3 give 5.
void PointChain::AppendFirstMidpoint(int x1, int y1, int x2, int y2)
{
    if (m_head) {
        Ui().Message("First point is existed", MsgIcon::None);
        return;
    }
    // x1 - (x1 - x2) / 2 in 64 bits, so extreme coordinates cannot overflow.
    const int x = static_cast<int>(x1 - (static_cast<int64_t>(x1) - x2) / 2);
    const int y = static_cast<int>(y1 - (static_cast<int64_t>(y1) - y2) / 2);
    if (Link(x, y))
        UpdateMeanWidth(x1, y1, x2, y2);
}

void PointChain::AppendMidpoint(int x1, int y1, int x2, int y2)
{
    if (!m_head) {
        Ui().Message("First point is not existed", MsgIcon::None);
        return;
    }
    const int x = static_cast<int>(x1 - (static_cast<int64_t>(x1) - x2) / 2);
    const int y = static_cast<int>(y1 - (static_cast<int64_t>(y1) - y2) / 2);
    // The mean is updated after linking because UpdateMeanWidth expects m_count to include the new
    // node already.
    if (Link(x, y))
        UpdateMeanWidth(x1, y1, x2, y2);
}

// Adds a point as given, with no width of its own, so m_meanWidth stays unchanged.
void PointChain::AppendPoint(int x, int y)
{
    if (!m_head) {
        Ui().Message("First point is not existed", MsgIcon::None);
        return;
    }
    Link(x, y);
}

void PointChain::RemoveFromTail(int n)
{
    // Too large a count removes nothing at all, rather than emptying the chain; zero or a negative
    // count falls through the loop without effect.
    if (n > m_count) {
        Ui().Message("Delete point error", MsgIcon::None);
        return;
    }
    for (int i = 0; i < n; i++) {
        PointChainNode *node = m_tail;
        m_tail = node->prev;
        // Removing the last node must clear the head as well, or it would point at freed memory.
        if (m_tail)
            m_tail->next = nullptr;
        else
            m_head = nullptr;
        delete node;
        m_count--;
    }
}

// Walks from the head, so the cost grows with i. An index out of range shows a message and yields
// (0, 0); either output pointer may be null.
void PointChain::GetPointAt(int i, int *x, int *y) const
{
    int px = 0, py = 0;
    if (i < 0 || i >= m_count) {
        Ui().Message("Processing error", MsgIcon::None);
    } else {
        const PointChainNode *node = m_head;
        for (int k = 0; k < i; k++)
            node = node->next;
        px = node->x;
        py = node->y;
    }
    if (x)
        *x = px;
    if (y)
        *y = py;
}

void PointChain::UpdateMeanWidth(int x1, int y1, int x2, int y2)
{
    // Adding one counts both end points: (0,0) to (4,0) is 5 wide.
    const float w = DistanceI(x1, y1, x2, y2) + 1.0f;
    const int n = m_count;
    if (n < 1)
        m_meanWidth = w;
    else
        m_meanWidth = (static_cast<float>(n - 1) * m_meanWidth + w) / static_cast<float>(n);
}

void PointChain::Reverse()
{
    // Swaps both links of each node, so next must be saved before it is overwritten.
    for (PointChainNode *node = m_head; node;) {
        PointChainNode *next = node->next;
        node->next = node->prev;
        node->prev = next;
        node = next;
    }
    PointChainNode *h = m_head;
    m_head = m_tail;
    m_tail = h;
}

void PointChain::FreeAll()
{
    for (PointChainNode *node = m_head; node;) {
        PointChainNode *next = node->next;
        delete node;
        node = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

// --- The Douglas-Peucker pass -----------------------------------------------------------

namespace {

// Point type and distance functions for the template, chosen at compile time; IntPoints is the
// integer counterpart.
struct FloatPoints {
    using Point = CPointf;
    static float ToChord(const Point &a, const Point &b, const Point &p)
    {
        return DistanceToLineF(a.x, a.y, b.x, b.y, p.x, p.y);
    }
    static float Between(const Point &a, const Point &b) { return DistanceF(a.x, a.y, b.x, b.y); }
};

struct IntPoints {
    using Point = POINT;
    static float ToChord(const Point &a, const Point &b, const Point &p)
    {
        return DistanceToLineI(a.x, a.y, b.x, b.y, p.x, p.y);
    }
    static float Between(const Point &a, const Point &b) { return DistanceI(a.x, a.y, b.x, b.y); }
};

// One simplification of pts[0 .. n-1] (n >= 2): writes the kept indexes in
// ascending order to kept and returns their number. The stack holds the
// floaters still to be reached; its top is always the current floater.
// Throws std::bad_alloc when the stack cannot grow.
template <class Traits>
int DouglasPeucker(const typename Traits::Point *pts, int n, double tolerance, int *kept)
{
    std::vector<int> stack;
    stack.reserve(16);
    int anchor = 0;
    int floater = n - 1;
    int nKept = 0;
    kept[nKept++] = 0;
    stack.push_back(floater);
    // A split point must also lie more than this from the anchor. With tolerance 1 and chord (0,0)
    // to (10,0), a point at (0,1.2) exceeds the tolerance but is only 1.2 from the anchor, so the
    // span is accepted without a split.
    const double splitDistance = 1.5 * tolerance;

    for (;;) {
        float maxD = -1000000.0f;
        int far = anchor;
        for (int i = anchor + 1; i < floater; i++) {
            const float d = Traits::ToChord(pts[anchor], pts[floater], pts[i]);
            if (!(maxD > d))
                maxD = d;
            // The later of (nearly) equal distances wins.
            if (std::fabs(maxD - d) < 0.0001f)
                far = i;
        }
        // far == anchor only when no point lies between (a tolerance below
        // the start value would otherwise split without end).
        if (far != anchor && maxD > tolerance && Traits::Between(pts[anchor], pts[far]) > splitDistance) {
            // Narrows the span to anchor..far and keeps the old floater below on the stack. For
            // (0,0), (5,3), (10,0) with tolerance 1, the stack becomes 2, 1; then 1 and 2 are
            // accepted in turn, giving 0, 1, 2.
            floater = far;
            stack.push_back(floater);
            continue;
        }
        kept[nKept++] = floater;
        // The top equals the floater just accepted, so the next span starts where this one ended
        // and runs to the entry below.
        anchor = stack.back();
        stack.pop_back();
        if (stack.empty())
            break;
        floater = stack.back();
    }
    return nKept;
}

// A global block of n elements, zeroed, kept locked while it lives.
template <class T> class GlobalArray {
public:
    explicit GlobalArray(size_t n)
    {
        // A zero count or a byte size that would overflow leaves the pointer null, so callers test
        // get() before use.
        if (n == 0 || n > SIZE_MAX / sizeof(T))
            return;
        m_data = static_cast<T *>(GlobalAllocLocked(GPTR, n * sizeof(T), &m_handle));
    }
    ~GlobalArray()
    {
        if (m_handle)
            GlobalRelease(m_handle);
    }
    // A copy would release the same handle twice.
    GlobalArray(const GlobalArray &) = delete;
    GlobalArray &operator=(const GlobalArray &) = delete;
    T *get() const { return m_data; }

private:
    HGLOBAL m_handle = nullptr;
    T *m_data = nullptr;
};

} // namespace

// Returns the number of vertices kept, or 0 when nothing was changed: null line, two points or
// fewer, or no memory. If the point block cannot be had, a given memoryShort is set in place of
// showing a message.
int SimplifyPolyline(CChain *line, double tolerance, bool *memoryShort)
{
    if (!line)
        return 0;
    const int n = line->GetCount();
    if (n <= 2)
        return 0;
    GlobalArray<int> index(static_cast<size_t>(n));
    if (!index.get())
        return 0;
    GlobalArray<CPointf> pts(static_cast<size_t>(n));
    if (!pts.get()) {
        if (memoryShort)
            *memoryShort = true;
        else
            Ui().Message("Memory alloc error", MsgIcon::None);
        return 0;
    }
    const std::vector<CPointf> &src = line->Points();
    for (int i = 0; i < n; i++)
        pts.get()[i] = src[static_cast<size_t>(i)];

    int k;
    std::vector<CPointf> out;
    // The new vertices are built completely before SetPoints, so running out of memory here cannot
    // leave a half-written line.
    try {
        k = DouglasPeucker<FloatPoints>(pts.get(), n, tolerance, index.get());
        out.reserve(static_cast<size_t>(k));
        for (int i = 0; i < k; i++)
            out.push_back(pts.get()[index.get()[i]]);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    line->SetPoints(std::move(out));
    return k;
}

namespace {

// The command's simplification: a closed line stays a ring, one that would
// fold onto a spike keeps its vertices.
bool SimplifyKeepingRings(CChain *line, double tolerance)
{
    if (line->GetCount() < 4 || !line->IsClosed(0)) {
        SimplifyPolyline(line, tolerance);
        return true;
    }
    std::vector<CPointf> before = line->Points();
    // A closed line needs three corners plus the repeated start. Three points left would be start,
    // far point, start, a path out and back without area, so the saved vertices return.
    if (SimplifyPolyline(line, tolerance) > 0 && line->GetCount() < 4)
        line->SetPoints(std::move(before));
    return true;
}

// The polygon layer's lines along the edges they share, those meeting rect
// (all for an empty one).
void SimplifyLayerEdges(CChainList &lines, double tolerance, const RECT &rect)
{
    SmoothLayerEdges(lines, rect, [tolerance](CChain &c) { return SimplifyKeepingRings(&c, tolerance); });
}

} // namespace

BOOL SimplifyChainList(CChainList *list, double tolerance)
{
    if (!list)
        return TRUE;
    SimplifyLayerEdges(*list, tolerance, RECT{0, 0, 0, 0});
    CZelProgress progress;
    progress.SetRange(0, list->GetCount());
    progress.SetStep(1);
    // Rings belonging to the layer's edges are left to the pass above; simplifying them singly
    // could move a shared edge on one side only. Skipped lines still advance the progress.
    for (CChain *line : *list) {
        if (!IsLayerEdgeRing(*line))
            SimplifyKeepingRings(line, tolerance);
        progress.StepIt();
    }
    return TRUE;
}

int SimplifyPointChain(PointChain *chain, double tolerance)
{
    if (!chain)
        return 0;
    const int n = chain->m_count;
    if (n <= 2)
        return 0;
    GlobalArray<int> index(static_cast<size_t>(n));
    if (!index.get())
        return 0;
    // Room for three more: the second pass of a closed chain appends the
    // first three kept points behind the last one.
    GlobalArray<POINT> pts(static_cast<size_t>(n) + 3);
    if (!pts.get()) {
        Ui().Message("Memory alloc error", MsgIcon::None);
        return 0;
    }
    POINT *p = pts.get();
    int *idx = index.get();
    int i = 0;
    for (const PointChainNode *node = chain->m_head; node && i < n; node = node->next, i++)
        p[i] = POINT{node->x, node->y};
    const bool closed = p[0].x == p[n - 1].x && p[0].y == p[n - 1].y;

    int k;
    try {
        k = DouglasPeucker<IntPoints>(p, n, tolerance, idx);
        // Compacting in place is sound because the indexes ascend strictly from 0, so idx[j] is
        // never below j and no unread point is overwritten.
        for (int j = 0; j < k; j++)
            p[j] = p[idx[j]];
        if (closed && k >= 4) {
            // Start again at the fourth kept point: the old start point now
            // lies inside the sequence, where it can be dropped.
            for (int j = 0; j < 3; j++)
                p[k + j] = p[j];
            // With five kept points A B C D A, the block holds A B C D A A B C and shifts to D A A
            // B C, still k points long.
            for (int j = 0; j < k; j++)
                p[j] = p[j + 3];
            const int k2 = DouglasPeucker<IntPoints>(p, k, tolerance, idx);
            for (int j = 0; j < k2; j++)
                p[j] = p[idx[j]];
            k = k2;
        }
    } catch (const std::bad_alloc &) {
        return 0;
    }

    // Reuses the first k nodes for the kept points; k never exceeds m_count, so node stays valid,
    // and the surplus is cut from the tail.
    PointChainNode *node = chain->m_head;
    for (int j = 0; j < k; j++, node = node->next) {
        node->x = p[j].x;
        node->y = p[j].y;
    }
    chain->RemoveFromTail(chain->m_count - k);
    return k;
}

BOOL CopyPointChainToChain(PointChain &chain, CChain &line)
{
    // The closing point goes into the source chain itself, which therefore grows by one node and
    // cannot be const.
    if (chain.m_closed && chain.m_head)
        chain.AppendPoint(chain.m_head->x, chain.m_head->y);
    std::vector<CPointf> points;
    points.reserve(static_cast<size_t>(chain.m_count > 0 ? chain.m_count : 0));
    // Float holds whole numbers exactly only up to 2^24; larger coordinates may be rounded here.
    for (const PointChainNode *n = chain.m_head; n; n = n->next)
        points.push_back(CPointf{static_cast<float>(n->x), static_cast<float>(n->y)});
    line.SetPoints(std::move(points));
    line.RecalcRect();
    return TRUE;
}

void SimplifyLinesInRect(CChainList &lines, double tolerance, const RECT &rect)
{
    if (IsRectEmpty(&rect)) {
        SimplifyChainList(&lines, tolerance);
    } else {
        SimplifyLayerEdges(lines, tolerance, rect);
        CZelProgress progress;
        // One step stands for 20 lines: 45 lines give a range of 2, with steps after the 20th and
        // 40th.
        progress.SetRange(0, lines.GetCount() / 20);
        progress.SetStep(1);
        int i = 0;
        for (CChain *c : lines) {
            // The rectangle only selects lines; a selected one is simplified along its whole
            // length, including parts outside.
            if (c->MeetsRect(rect) && !IsLayerEdgeRing(*c))
                SimplifyKeepingRings(c, tolerance);
            if (++i % 20 == 0)
                progress.StepIt();
        }
    }
}
