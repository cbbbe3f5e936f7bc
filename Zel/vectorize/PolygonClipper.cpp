/*
 * Cuts two sets of closed contours against each other by a scan over ascending y and gives back
 * the contours of their intersection, difference, exclusive-or or union. TryClipPolygons drops
 * unusable contours, BuildEdges splits the others into bounds (chains of rising edges), Scan walks
 * the beams between neighbouring vertex heights, and WriteResult copies the finished contours out.
 * All of them work on one ClipState, whose destructor releases the working memory even when an
 * allocation throws. In each beam the active edge table is bundled, classified at the bottom,
 * pruned, taken through its crossings and handed up, and every step relies on the flags the
 * earlier ones left. Output contours grow at both ends and are merged through proxy pointers.
 */
#include "vectorize/PolygonClipper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace {

// Bundling and crossing tests allow this much; every other comparison of
// coordinates is exact, so results do not depend on the order of the input.
const double kEpsilon = 2.220446049250313e-16;

enum { ABOVE = 0, BELOW = 1 };
// The values index the two-element arrays of ClipEdge, and !polygon turns one into the other, so
// they must stay 0 and 1.
enum { CLIP = 0, SUBJECT = 1 };
// These double as parities, 0 for outside and 1 for inside. An edge met with parity 0 has the
// interior on its greater-x side and is therefore a LEFT side.
enum { LEFT = 0, RIGHT = 1 };
enum { UNBUNDLED = 0, BUNDLE_HEAD = 1, BUNDLE_TAIL = 2 };
// Outside the transition table the code asks only whether a horizontal is under way; which of the
// two kinds it is matters just for finding the next state.
enum { NO_HORIZONTAL = 0, BOTTOM_HORIZONTAL = 1, TOP_HORIZONTAL = 2 };

// Next horizontal state of a polygon, by the current state and by
// 2 * (exists - 1) + parity after the edge.
const int kNextHorizontalState[3][6] = {
    {BOTTOM_HORIZONTAL, TOP_HORIZONTAL, TOP_HORIZONTAL, BOTTOM_HORIZONTAL, NO_HORIZONTAL, NO_HORIZONTAL},
    {NO_HORIZONTAL, NO_HORIZONTAL, NO_HORIZONTAL, NO_HORIZONTAL, TOP_HORIZONTAL, TOP_HORIZONTAL},
    {NO_HORIZONTAL, NO_HORIZONTAL, NO_HORIZONTAL, NO_HORIZONTAL, BOTTOM_HORIZONTAL, BOTTOM_HORIZONTAL},
};

// Vertex classes: top-right + 2 top-left + 4 bottom-right + 8 bottom-left.
enum {
    // The quadrants are named for y growing downwards and x leftwards: "top" is the beam below the
    // scanline and "right" the side of smaller x. Value 1 thus means that only the area below and
    // before the edge is inside, so a contour closes there; 8 means only the area above and after
    // it, so one opens.
    EXTERNAL_MAXIMUM = 1,
    EXTERNAL_LEFT_INTERMEDIATE = 2,
    EXTERNAL_RIGHT_INTERMEDIATE = 4,
    RIGHT_EDGE = 5,
    INTERNAL_MAXIMUM_AND_MINIMUM = 6,
    INTERNAL_MINIMUM = 7,
    EXTERNAL_MINIMUM = 8,
    EXTERNAL_MAXIMUM_AND_MINIMUM = 9,
    LEFT_EDGE = 10,
    INTERNAL_LEFT_INTERMEDIATE = 11,
    INTERNAL_RIGHT_INTERMEDIATE = 13,
    INTERNAL_MAXIMUM = 14
};

// Zero or less means that no failure is armed. The counter is shared by the whole process and is
// not reset between clips, so an armed failure can strike in a later call.
long g_failCountdown = 0;

// Every work allocation goes through here so that tests can make one fail.
void *AllocWork(size_t bytes)
{
    // Armed with 3, the first two calls succeed and the third throws. The counter then rests at 0,
    // so later calls succeed again.
    if (g_failCountdown > 0 && --g_failCountdown == 0)
        throw std::bad_alloc();
    // A request for nothing still asks for one byte, so that a null pointer can only mean failure.
    void *p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Node of a singly linked list that runs from a contour's left end to its right end. It lives in
// the call's arena and is not freed on its own.
struct OutputVertex {
    double x;
    double y;
    OutputVertex *next;
};

// A contour under construction. After a join, the vertices must be reached through proxy, since
// the left and right of a joined contour are out of date.
struct OutputContour {
    int active;            // 1 while open; at the end the vertex count, 0 when dropped
    int hole;
    OutputVertex *left;
    OutputVertex *right;
    OutputContour *next;   // output list, newest first
    OutputContour *proxy;  // the contour whose vertex list holds this one's vertices
};

// One rising edge of a contour.
struct ClipEdge {
    ContourVertex bottom;
    ContourVertex top;
    double xBottom;        // x at the bottom of the current scanbeam
    double xTop;           // x at its top
    double dx;             // change of x per unit of y
    int polygon;           // CLIP or SUBJECT
    // A flag is 1 where crossing the edge, with everything bundled into it, switches between
    // inside and outside of that polygon. A bundle head can carry both flags, whatever polygon it
    // came from.
    int bundle[2][2];      // [ABOVE/BELOW][CLIP/SUBJECT]
    // The parity met just before the edge on the scanline. ProcessCrossing keeps it true when
    // edges change places within a beam.
    int bundleSide[2];     // [CLIP/SUBJECT]: LEFT or RIGHT
    int bundleState[2];    // [ABOVE/BELOW]
    // The output contour this edge is drawing, above and below the current scanline; null where
    // the edge is not part of the result's outline.
    OutputContour *output[2];
    ClipEdge *prev;        // active edge table
    ClipEdge *next;
    ClipEdge *pred;        // below in the same bound
    ClipEdge *succ;        // above in the same bound
    ClipEdge *nextBound;   // next bound starting at the same local minimum
};

struct LocalMinimum {
    double y;
    ClipEdge *firstBound;
};

// A crossing inside one beam. edge[0] is the one further left below the crossing and edge[1] the
// one that passes it.
struct EdgeCrossing {
    ClipEdge *edge[2];
    double x;
    double y;              // from the bottom of the scanbeam
    EdgeCrossing *next;
};

// Entry of the list BuildCrossings keeps, where prev leads to edges that end further left at the
// beam's top.
struct SortedEntry {
    ClipEdge *edge;
    double xBottom;
    double xTop;
    double dx;
    SortedEntry *prev;
};

// Small records come from blocks that are released together: the whole
// clip's arena at the end of the call, the scanbeam's arena at every beam.
// Blocks start small, since most clips are of a few contours, and grow.
class WorkArena {
public:
    WorkArena() = default;
    WorkArena(const WorkArena &) = delete;
    WorkArena &operator=(const WorkArena &) = delete;
    ~WorkArena()
    {
        for (const Block &b : m_blocks)
            std::free(b.data);
    }

    // Records are value-initialised, so their pointers start null. No destructor is ever run on
    // them, so a type used here must not own anything.
    template <class T> T *New()
    {
        static_assert(sizeof(T) <= kFirstBlockBytes, "records fit a block");
        return new (Take(sizeof(T))) T();
    }

    // Hands the blocks out again from the first.
    void Reset()
    {
        // The blocks stay allocated, but every record handed out before becomes invalid, so
        // nothing kept beyond a beam may come from the beam's arena.
        m_block = 0;
        m_used = 0;
    }

private:
    static constexpr size_t kFirstBlockBytes = 4 * 1024;
    static constexpr size_t kLargestBlockBytes = 256 * 1024;

    struct Block {
        char *data;
        size_t bytes;
    };

    void *Take(size_t bytes)
    {
        // Rounding up to a multiple of 16 keeps the next record aligned too: 24 bytes take 32, and
        // 32 stay 32.
        bytes = (bytes + 15) & ~static_cast<size_t>(15);
        if (m_block < m_blocks.size() && m_used + bytes <= m_blocks[m_block].bytes) {
            void *p = m_blocks[m_block].data + m_used;
            m_used += bytes;
            return p;
        }
        // After a Reset, blocks from an earlier round are used again before new ones are made. The
        // rest of the current block is left unused. No size check is needed, as every block has at
        // least the 4096 bytes that New limits a record to.
        if (m_block + 1 < m_blocks.size()) {
            m_block++;
        } else {
            // Sizes run 4, 8, 16 KB and so on up to 256 KB, then stay there.
            const size_t size = m_blocks.empty() ? kFirstBlockBytes
                                                 : std::min(m_blocks.back().bytes * 2, kLargestBlockBytes);
            // Reserving first means push_back cannot throw once the block is allocated; otherwise
            // the block would be lost.
            m_blocks.reserve(m_blocks.size() + 1);
            m_blocks.push_back(Block{static_cast<char *>(AllocWork(size)), size});
            m_block = m_blocks.size() - 1;
        }
        m_used = bytes;
        return m_blocks[m_block].data;
    }

    std::vector<Block> m_blocks;
    size_t m_block = 0;
    size_t m_used = 0;
};

struct ClipState {
    int operation = CLIP_INTERSECTION;
    WorkArena arena;                 // output records, for the whole call
    WorkArena beamArena;             // crossings and sorted entries, per scanbeam
    std::vector<ClipEdge *> edgeBlocks;
    // Keyed by the exact y, so bounds of both polygons that start at the same height share one
    // entry and enter the scan together.
    std::map<double, LocalMinimum> minima; // ascending y
    std::vector<double> beamY;       // every kept vertex y, made distinct before the scan
    OutputContour *outputs = nullptr;
    // Counts the vertices ever made, which gives WriteResult an upper bound for the length of a
    // vertex list.
    int64_t vertexTotal = 0;

    ~ClipState()
    {
        for (ClipEdge *b : edgeBlocks)
            std::free(b);
    }
};

// One NaN or infinite coordinate rejects the whole contour, because NaN would break the ordering
// of the beams and the minima. A contour that passes has at least one vertex, which ContourBox
// relies on.
bool ContourUsable(const ContourEntry &c)
{
    if (c.vertexCount <= 0 || !c.vertices)
        return false;
    for (int i = 0; i < c.vertexCount; i++)
        if (!std::isfinite(c.vertices[i].x) || !std::isfinite(c.vertices[i].y))
            return false;
    return true;
}

bool HasContours(const ContourPolygon *p)
{
    return p && p->contourCount > 0 && p->contours;
}

struct Box {
    double minX, minY, maxX, maxY;
};

// Needs at least one vertex, as the box starts from the first.
Box ContourBox(const ContourEntry &c)
{
    Box b{c.vertices[0].x, c.vertices[0].y, c.vertices[0].x, c.vertices[0].y};
    for (int i = 1; i < c.vertexCount; i++) {
        b.minX = std::min(b.minX, c.vertices[i].x);
        b.maxX = std::max(b.maxX, c.vertices[i].x);
        b.minY = std::min(b.minY, c.vertices[i].y);
        b.maxY = std::max(b.maxY, c.vertices[i].y);
    }
    return b;
}

// Boxes that only touch still overlap.
bool BoxesOverlap(const Box &a, const Box &b)
{
    return !(a.maxX < b.minX || a.minX > b.maxX || a.maxY < b.minY || a.minY > b.maxY);
}

// Leaves out contours that cannot meet the other polygon: clip contours for
// intersection and difference, subject contours for intersection too.
void PreselectContours(int operation, const ContourPolygon *subject, const ContourPolygon *clip,
                       std::vector<char> &keepSubject, std::vector<char> &keepClip)
{
    // Boxes of contours already dropped stay zero and are not read, since each use is guarded by
    // the same keep flag.
    std::vector<Box> subjectBoxes(subject->contourCount), clipBoxes(clip->contourCount);
    for (int s = 0; s < subject->contourCount; s++)
        if (keepSubject[s])
            subjectBoxes[s] = ContourBox(subject->contours[s]);
    for (int c = 0; c < clip->contourCount; c++)
        if (keepClip[c])
            clipBoxes[c] = ContourBox(clip->contours[c]);

    std::vector<char> subjectMet(subject->contourCount, 0), clipMet(clip->contourCount, 0);
    // The inner loop goes on after the first hit, because every clip contour that meets this
    // subject contour has to be marked as well.
    for (int s = 0; s < subject->contourCount; s++) {
        if (!keepSubject[s])
            continue;
        for (int c = 0; c < clip->contourCount; c++) {
            if (keepClip[c] && BoxesOverlap(subjectBoxes[s], clipBoxes[c])) {
                subjectMet[s] = 1;
                clipMet[c] = 1;
            }
        }
    }
    for (int c = 0; c < clip->contourCount; c++)
        if (!clipMet[c])
            keepClip[c] = 0;
    // For a difference, a subject contour that no clip contour meets stays, since it survives
    // whole. For an intersection it could give nothing.
    if (operation == CLIP_INTERSECTION)
        for (int s = 0; s < subject->contourCount; s++)
            if (!subjectMet[s])
                keepSubject[s] = 0;
}

// Bounds of one minimum in ascending bottom x, then dx; equal ones after.
void InsertBound(LocalMinimum &minimum, ClipEdge *first)
{
    // Walking the address of the link rather than the node lets the new bound go in at the head,
    // in the middle or at the end with the same two assignments. The caller must have set xBottom
    // and dx first.
    ClipEdge **link = &minimum.firstBound;
    while (*link) {
        const ClipEdge *b = *link;
        if (first->xBottom < b->xBottom || (first->xBottom == b->xBottom && first->dx < b->dx))
            break;
        link = &(*link)->nextBound;
    }
    first->nextBound = *link;
    *link = first;
}

// Makes the edges of one bound from kept vertices: `step` +1 follows the
// contour forward from `start`, -1 backward; `length` edges.
void MakeBound(ClipState &st, ClipEdge *edges, const std::vector<ContourVertex> &kept, int start, int step,
               int length, int polygon)
{
    const int64_t n = static_cast<int64_t>(kept.size());
    // The double modulo wraps indexes on both sides: with 5 vertices, -1 gives 4 and 5 gives 0.
    auto at = [&](int64_t i) -> const ContourVertex & { return kept[static_cast<size_t>((i % n + n) % n)]; };
    for (int j = 0; j < length; j++) {
        ClipEdge *e = &edges[j];
        const ContourVertex &b = at(start + static_cast<int64_t>(step) * j);
        const ContourVertex &t = at(start + static_cast<int64_t>(step) * (j + 1));
        e->bottom = b;
        e->top = t;
        e->xBottom = b.x;
        // The divisor is above zero, because BuildEdges only passes runs in which each vertex lies
        // strictly higher than the one before. A vertical edge gets 0.
        e->dx = (t.x - b.x) / (t.y - b.y);
        e->polygon = polygon;
        e->output[ABOVE] = e->output[BELOW] = nullptr;
        e->pred = j > 0 ? &edges[j - 1] : nullptr;
        e->succ = j < length - 1 ? &edges[j + 1] : nullptr;
        e->bundleSide[SUBJECT] = LEFT;
        e->bundleSide[CLIP] = st.operation == CLIP_DIFFERENCE ? RIGHT : LEFT;
    }
    // Only the lowest edge of a bound needs a state below, and nothing lies beneath it. The edges
    // above receive theirs from PrepareNextBeam when they take over.
    edges[0].bundleState[BELOW] = UNBUNDLED;
    edges[0].bundle[BELOW][CLIP] = 0;
    edges[0].bundle[BELOW][SUBJECT] = 0;

    auto found = st.minima.find(edges[0].bottom.y);
    if (found == st.minima.end())
        found = st.minima.emplace(edges[0].bottom.y, LocalMinimum{edges[0].bottom.y, nullptr}).first;
    InsertBound(found->second, &edges[0]);
}

// Builds the bounds of every kept contour of one polygon into one edge block.
void BuildEdges(ClipState &st, const ContourPolygon *poly, const std::vector<char> &keep, int polygon)
{
    // A vertex in the middle of a horizontal run is dropped, while the run's ends stay. With
    // heights 0, 0, 0, 5 the second vertex goes. A contour lying wholly at one height loses all
    // its vertices and makes no edges.
    auto keptVertex = [](const ContourEntry &c, int i) {
        const int n = c.vertexCount;
        const double y = c.vertices[i].y;
        return !(c.vertices[(i + n - 1) % n].y == y && c.vertices[(i + 1) % n].y == y);
    };

    // The vertices are counted first so that all edges fit in one block that is never moved; the
    // bounds, the table and the crossings hold plain pointers into it.
    int64_t total = 0;
    for (int k = 0; k < poly->contourCount; k++) {
        if (!keep[k])
            continue;
        const ContourEntry &c = poly->contours[k];
        for (int i = 0; i < c.vertexCount; i++)
            if (keptVertex(c, i))
                total++;
    }
    // The number of kept vertices is also an upper limit for the edges, as each non-horizontal
    // side becomes one edge and horizontal sides none. A square standing on a side counts 4 and
    // uses 2.
    if (total == 0)
        return;
    if (static_cast<uint64_t>(total) > SIZE_MAX / sizeof(ClipEdge))
        throw std::bad_alloc();

    // Room in the vector is made before the allocation, so that the new block is certain to be
    // recorded and freed by ClipState.
    st.edgeBlocks.reserve(st.edgeBlocks.size() + 1);
    ClipEdge *edges = static_cast<ClipEdge *>(AllocWork(static_cast<size_t>(total) * sizeof(ClipEdge)));
    // Zeroing stands in for construction: links, flags and output pointers start empty. ClipEdge
    // has to stay a plain record for this and for being released with free.
    std::memset(static_cast<void *>(edges), 0, static_cast<size_t>(total) * sizeof(ClipEdge));
    st.edgeBlocks.push_back(edges);
    st.beamY.reserve(st.beamY.size() + static_cast<size_t>(total));

    int64_t used = 0;
    std::vector<ContourVertex> kept;
    for (int k = 0; k < poly->contourCount; k++) {
        if (!keep[k])
            continue;
        const ContourEntry &c = poly->contours[k];
        kept.clear();
        for (int i = 0; i < c.vertexCount; i++) {
            if (keptVertex(c, i)) {
                kept.push_back(c.vertices[i]);
                st.beamY.push_back(c.vertices[i].y);
            }
        }
        const int n = static_cast<int>(kept.size());
        auto y = [&](int64_t i) { return kept[static_cast<size_t>((i % n + n) % n)].y; };

        // The first pass collects the runs that rise along the contour, the second those that rise
        // against it. For the square (0,0), (4,0), (4,4), (0,4) the first finds the edge from
        // (4,0) to (4,4), the second the one from (0,0) to (0,4).
        for (int i = 0; i < n; i++) {
            // Equality is allowed on the side already passed, so a flat bottom starts this bound
            // at its far end and the second pass starts its own at the near end. A level ledge on
            // the way up starts a new bound in the same way.
            if (y(i - 1) >= y(i) && y(i + 1) > y(i)) {
                int length = 1;
                // The run must end, since heights cannot keep rising all the way round a closed
                // contour.
                for (int64_t v = i + 1; y(v + 1) > y(v); v++)
                    length++;
                MakeBound(st, edges + used, kept, i, +1, length, polygon);
                used += length;
            }
        }
        for (int i = 0; i < n; i++) {
            if (y(i - 1) > y(i) && y(i + 1) >= y(i)) {
                int length = 1;
                for (int64_t v = i - 1; y(v - 1) > y(v); v--)
                    length++;
                MakeBound(st, edges + used, kept, i, -1, length, polygon);
                used += length;
            }
        }
    }
}

// Active edges in ascending x at bottom, then dx; equal ones after.
void InsertActive(ClipEdge *&aet, ClipEdge *edge)
{
    // Finds the edge's place from the left. Equal edges keep their order of insertion, so
    // coincident ones stand side by side, where BundleEdges looks for them.
    ClipEdge *prev = nullptr;
    ClipEdge *e = aet;
    while (e && !(edge->xBottom < e->xBottom || (edge->xBottom == e->xBottom && edge->dx < e->dx))) {
        prev = e;
        e = e->next;
    }
    edge->prev = prev;
    edge->next = e;
    if (e)
        e->prev = edge;
    if (prev)
        prev->next = edge;
    else
        aet = edge;
}

OutputVertex *NewVertex(ClipState &st, double x, double y)
{
    OutputVertex *v = st.arena.New<OutputVertex>();
    v->x = x;
    v->y = y;
    v->next = nullptr;
    st.vertexTotal++;
    return v;
}

// The first vertex is both ends of the new contour, which is its own proxy. The edge gets it as
// its output above; callers pass it on to the second edge that leaves the point.
void OpenContour(ClipState &st, ClipEdge *edge, double x, double y)
{
    OutputContour *c = st.arena.New<OutputContour>();
    OutputVertex *v = NewVertex(st, x, y);
    c->active = 1;
    c->hole = 0;
    c->left = v;
    c->right = v;
    c->proxy = c;
    c->next = st.outputs;
    st.outputs = c;
    edge->output[ABOVE] = c;
}

void PrependPoint(ClipState &st, OutputContour *c, double x, double y)
{
    // Classification can arrive here without a contour at hand; the point is then dropped.
    if (!c)
        return;
    // The contour may have been joined to another since the edge got it, so points go to the one
    // that holds the vertices now.
    OutputContour *p = c->proxy;
    OutputVertex *v = NewVertex(st, x, y);
    v->next = p->left;
    p->left = v;
}

void AppendPoint(ClipState &st, OutputContour *c, double x, double y)
{
    if (!c)
        return;
    OutputContour *p = c->proxy;
    OutputVertex *v = NewVertex(st, x, y);
    p->right->next = v;
    p->right = v;
}

void Redirect(ClipState &st, OutputContour *from, OutputContour *to)
{
    // Every contour that pointed to the old holder is moved, the holder itself included. A proxy
    // is therefore one step away and needs no chain to be followed, and only the holder stays
    // active for WriteResult.
    for (OutputContour *c = st.outputs; c; c = c->next) {
        if (c->proxy == from) {
            c->active = 0;
            c->proxy = to;
        }
    }
}

// p's vertices go in front of q's; the joined contour is a hole.
void JoinAsHole(ClipState &st, OutputContour *p, OutputContour *q)
{
    if (!p || !q)
        return;
    OutputContour *pp = p->proxy;
    OutputContour *qp = q->proxy;
    // The flag is set even when both ends already belong to one contour: that is the case in which
    // the contour closes, and there are no lists to link.
    qp->hole = 1;
    if (pp != qp) {
        // The link must be made before qp's left end is overwritten, or the start of its list
        // would be lost.
        pp->right->next = qp->left;
        qp->left = pp->left;
        Redirect(st, pp, qp);
    }
}

// p's vertices go behind q's; the joined contour is an outer contour.
void JoinAsOuter(ClipState &st, OutputContour *p, OutputContour *q)
{
    if (!p || !q)
        return;
    OutputContour *pp = p->proxy;
    OutputContour *qp = q->proxy;
    qp->hole = 0;
    if (pp != qp) {
        qp->right->next = pp->left;
        qp->right = pp->right;
        Redirect(st, pp, qp);
    }
}

// Joins a clip term and a subject term of a quadrant or of the contributing test.
inline int Combine(int operation, int c, int s)
{
    // Difference shares the AND of intersection. Its clip parity starts at 1 in Scan, so the clip
    // term is true outside the clip polygon: inside the subject and outside the clip gives 1 and
    // 1.
    switch (operation) {
    case CLIP_UNION:
        return c || s;
    case CLIP_XOR:
        return (c != 0) ^ (s != 0);
    default:
        return c && s;
    }
}

// Classifies the active edges at the bottom of the beam and grows the output.
void ClassifyBeamBottom(ClipState &st, ClipEdge *aet, double yb, int parity[2], OutputContour *&cf)
{
    const int op = st.operation;
    // The x of the last point placed on this scanline. Edges meeting in one point compare with it
    // so that the point is not added twice.
    double px = -DBL_MAX;
    int horizontal[2] = {NO_HORIZONTAL, NO_HORIZONTAL};

    for (ClipEdge *e = aet; e; e = e->next) {
        const int ac = e->bundle[ABOVE][CLIP], as = e->bundle[ABOVE][SUBJECT];
        const int bc = e->bundle[BELOW][CLIP], bs = e->bundle[BELOW][SUBJECT];
        // 1 is an edge that begins here, 2 one that ends here and 3 one that passes through. Edges
        // without flags, such as tails in both beams, are skipped.
        const int exists[2] = {ac + 2 * bc, as + 2 * bs};
        if (!exists[CLIP] && !exists[SUBJECT])
            continue;

        e->bundleSide[CLIP] = parity[CLIP];
        e->bundleSide[SUBJECT] = parity[SUBJECT];
        const int pc = parity[CLIP], ps = parity[SUBJECT];
        const int hc = horizontal[CLIP] != NO_HORIZONTAL, hs = horizontal[SUBJECT] != NO_HORIZONTAL;

        // An edge matters to the result where the other polygon covers it, or for a union where it
        // does not. The other polygon's horizontal counts too, as its cover changes along it.
        // Coincident edges of both polygons matter when they are the same kind of side.
        int contributing;
        if (op == CLIP_XOR) {
            contributing = 1;
        } else if (op == CLIP_UNION) {
            contributing = (exists[CLIP] && (!ps || hs)) || (exists[SUBJECT] && (!pc || hc)) ||
                           (exists[CLIP] && exists[SUBJECT] && pc == ps);
        } else {
            contributing = (exists[CLIP] && (ps || hs)) || (exists[SUBJECT] && (pc || hc)) ||
                           (exists[CLIP] && exists[SUBJECT] && pc == ps);
        }
        // Take the lowest point of a subject lying inside the clip, for an intersection. The first
        // edge sees clip parity 1 and subject 0: only bl is 1, class 8, and a contour opens. The
        // second sees 1 and 1 with a subject horizontal under way: only br is 1, class 4, and it
        // takes over the same contour without a second point.
        const int br = Combine(op, pc, ps);
        const int bl = Combine(op, pc ^ ac, ps ^ as);
        const int tr = Combine(op, pc ^ hc, ps ^ hs);
        const int tl = Combine(op, pc ^ hc ^ bc, ps ^ hs ^ bs);

        // The parity now holds for the area after the edge. Parity and horizontal state have to be
        // updated before non-contributing edges are skipped, as the following edges depend on
        // them. Each closed contour is met an even number of times, so the parity ends the
        // scanline as it began.
        parity[CLIP] ^= ac;
        parity[SUBJECT] ^= as;
        if (exists[CLIP])
            horizontal[CLIP] = kNextHorizontalState[horizontal[CLIP]][2 * (exists[CLIP] - 1) + parity[CLIP]];
        if (exists[SUBJECT])
            horizontal[SUBJECT] =
                kNextHorizontalState[horizontal[SUBJECT]][2 * (exists[SUBJECT] - 1) + parity[SUBJECT]];

        if (!contributing)
            continue;
        const double xb = e->xBottom;
        // References into the edge, so OpenContour's change to output[ABOVE] is seen through
        // above. cf is the contour being drawn along the scanline from this edge to the next.
        OutputContour *&above = e->output[ABOVE];
        OutputContour *&below = e->output[BELOW];
        switch (tr + 2 * tl + 4 * br + 8 * bl) {
        case EXTERNAL_MAXIMUM:
            if (xb != px) {
                PrependPoint(st, cf, xb, yb);
                px = xb;
            }
            JoinAsOuter(st, cf, below);
            cf = nullptr;
            break;
        // The contour coming up this edge turns along the scanline, and cf carries it to the edge
        // where it leaves again.
        case EXTERNAL_LEFT_INTERMEDIATE:
            PrependPoint(st, below, xb, yb);
            px = xb;
            cf = below;
            break;
        // The counterpart: the contour carried along the scanline goes up this edge. At a pointed
        // minimum xb equals px and no point is added.
        case EXTERNAL_RIGHT_INTERMEDIATE:
            if (xb != px) {
                AppendPoint(st, cf, xb, yb);
                px = xb;
            }
            above = cf;
            cf = nullptr;
            break;
        case RIGHT_EDGE:
            // An edge that merely passes the scanline adds no point. One that starts here replaced
            // the edge below it in its bound, so the outline may bend.
            if (e->bottom.y == yb)
                AppendPoint(st, below, xb, yb);
            above = below;
            px = xb;
            break;
        case INTERNAL_MAXIMUM_AND_MINIMUM:
            if (xb != px) {
                AppendPoint(st, cf, xb, yb);
                px = xb;
            }
            JoinAsHole(st, cf, below);
            // The old contour is closed off before the new one opens in the same point, so this
            // edge no longer draws it.
            below = nullptr;
            OpenContour(st, e, xb, yb);
            cf = above;
            break;
        case INTERNAL_MINIMUM:
        case EXTERNAL_MINIMUM:
            OpenContour(st, e, xb, yb);
            px = xb;
            cf = above;
            break;
        case EXTERNAL_MAXIMUM_AND_MINIMUM:
            if (xb != px) {
                PrependPoint(st, cf, xb, yb);
                px = xb;
            }
            JoinAsOuter(st, cf, below);
            below = nullptr;
            OpenContour(st, e, xb, yb);
            cf = above;
            break;
        case LEFT_EDGE:
            if (e->bottom.y == yb)
                PrependPoint(st, below, xb, yb);
            above = below;
            px = xb;
            break;
        case INTERNAL_LEFT_INTERMEDIATE:
            if (xb != px) {
                PrependPoint(st, cf, xb, yb);
                px = xb;
            }
            above = cf;
            cf = nullptr;
            break;
        case INTERNAL_RIGHT_INTERMEDIATE:
            AppendPoint(st, below, xb, yb);
            px = xb;
            cf = below;
            below = nullptr;
            break;
        case INTERNAL_MAXIMUM:
            if (xb != px) {
                AppendPoint(st, cf, xb, yb);
                px = xb;
            }
            JoinAsHole(st, cf, below);
            cf = nullptr;
            below = nullptr;
            break;
        // Classes 0, 3, 12 and 15 remain. Either nothing changes here or the outline runs straight
        // on along the scanline, so no vertex is needed.
        default:
            break;
        }
    }
}

// Marks coincident edges of the beam as bundles: the head carries the
// combined flags, the tails none.
void BundleEdges(ClipEdge *aet, double yb)
{
    // An edge that ends at yb gets no flag above and is left out of the bundling, though it stays
    // in the table for the classification.
    for (ClipEdge *e = aet; e; e = e->next) {
        e->bundle[ABOVE][e->polygon] = e->top.y != yb;
        e->bundle[ABOVE][!e->polygon] = 0;
        e->bundleState[ABOVE] = UNBUNDLED;
    }
    if (!aet)
        return;
    ClipEdge *e0 = aet;
    for (ClipEdge *e = aet->next; e; e = e->next) {
        const int own = e->polygon;
        const int other = !own;
        if (!e->bundle[ABOVE][own])
            continue;
        // Edges that start the beam at the same x with the same slope run together until one of
        // them ends.
        if (std::fabs(e0->xBottom - e->xBottom) <= kEpsilon && std::fabs(e0->dx - e->dx) <= kEpsilon &&
            e0->top.y != yb) {
            // Flags of one polygon cancel in pairs: two coincident subject edges give 0, three
            // give 1. A clip and a subject edge give 1 for each. The rightmost edge takes the sum
            // and becomes the head, with its tails directly to the left.
            e->bundle[ABOVE][own] ^= e0->bundle[ABOVE][own];
            e->bundle[ABOVE][other] = e0->bundle[ABOVE][other];
            e->bundleState[ABOVE] = BUNDLE_HEAD;
            e0->bundle[ABOVE][CLIP] = 0;
            e0->bundle[ABOVE][SUBJECT] = 0;
            e0->bundleState[ABOVE] = BUNDLE_TAIL;
        }
        e0 = e;
    }
}

// Removes the edges ending at yb and finds where the others reach yt.
void RemoveEndedEdges(ClipEdge *&aet, double yb, bool hasNext, double yt)
{
    ClipEdge *next;
    for (ClipEdge *e = aet; e; e = next) {
        next = e->next;
        // These are the last edges of their bounds, because PrepareNextBeam has already swapped
        // any other ended edge for its successor. They stayed in the table until now so that
        // classification could close their contours.
        if (e->top.y == yb) {
            ClipEdge *prev = e->prev;
            if (e->bundleState[BELOW] == BUNDLE_HEAD && prev && prev->bundleState[BELOW] == BUNDLE_TAIL) {
                prev->output[BELOW] = e->output[BELOW];
                prev->bundleState[BELOW] = UNBUNDLED;
                if (prev->prev && prev->prev->bundleState[BELOW] == BUNDLE_TAIL)
                    prev->bundleState[BELOW] = BUNDLE_HEAD;
            }
            if (prev)
                prev->next = next;
            else
                aet = next;
            if (next)
                next->prev = prev;
        } else if (hasNext) {
            // An edge that ends at yt uses its exact top, so it meets its successor without
            // rounding. Others are computed from their own bottom, so errors do not add up over
            // the beams: from (0,0) with dx 0.5, yt 6 gives 3.
            e->xTop = e->top.y == yt ? e->top.x : e->bottom.x + e->dx * (yt - e->bottom.y);
        }
    }
}

// Crossings go behind every crossing with a lower or equal y.
void AddCrossing(ClipState &st, EdgeCrossing *&table, ClipEdge *first, ClipEdge *second, double x, double y)
{
    EdgeCrossing **link = &table;
    while (*link && (*link)->y <= y)
        link = &(*link)->next;
    EdgeCrossing *c = st.beamArena.New<EdgeCrossing>();
    c->edge[0] = first;
    c->edge[1] = second;
    c->x = x;
    c->y = y;
    c->next = *link;
    *link = c;
}

// The crossings of the beam, ordered by height: each edge, taken from left to
// right, passes the edges before it that end further right at the beam's top.
EdgeCrossing *BuildCrossings(ClipState &st, ClipEdge *aet, double dy)
{
    EdgeCrossing *table = nullptr;
    SortedEntry *sorted = nullptr;
    for (ClipEdge *e = aet; e; e = e->next) {
        // A bundle is represented by its head alone, even when the head's flags have cancelled
        // out. Tails are moved along with it in ProcessCrossing.
        if (!(e->bundleState[ABOVE] == BUNDLE_HEAD || e->bundle[ABOVE][CLIP] || e->bundle[ABOVE][SUBJECT]))
            continue;
        SortedEntry **link = &sorted;
        while (*link) {
            SortedEntry *s = *link;
            const double den = (s->xTop - s->xBottom) - (e->xTop - e->xBottom);
            // The list is sorted by the x at the top, furthest right first, so the walk stops at
            // the first edge that e does not pass. Parallel edges also stop it, which keeps the
            // division below away from zero.
            if (e->xTop >= s->xTop || e->dx == s->dx || std::fabs(den) <= kEpsilon)
                break;
            // r is the share of the beam's height at which the two meet. With s going from 0 to 4
            // and e from 2 to 0, den is 6, r is 1/3 and x is 4/3.
            const double r = (e->xBottom - s->xBottom) / den;
            const double x = s->xBottom + r * (s->xTop - s->xBottom);
            AddCrossing(st, table, s->edge, e, x, r * dy);
            link = &s->prev;
        }
        SortedEntry *n = st.beamArena.New<SortedEntry>();
        n->edge = e;
        n->xBottom = e->xBottom;
        n->xTop = e->xTop;
        n->dx = e->dx;
        n->prev = *link;
        *link = n;
    }
    return table;
}

// Settles what happens to the output at one crossing, then updates the sides and the table order
// as they are above it. Later crossings of the beam rely on both.
void ProcessCrossing(ClipState &st, ClipEdge *&aet, const EdgeCrossing *c, double yb)
{
    const int op = st.operation;
    ClipEdge *e0 = c->edge[0];
    ClipEdge *e1 = c->edge[1];
    const int a0[2] = {e0->bundle[ABOVE][CLIP], e0->bundle[ABOVE][SUBJECT]};
    const int a1[2] = {e1->bundle[ABOVE][CLIP], e1->bundle[ABOVE][SUBJECT]};

    if ((a0[CLIP] || a0[SUBJECT]) && (a1[CLIP] || a1[SUBJECT])) {
        OutputContour *p = e0->output[ABOVE];
        OutputContour *q = e1->output[ABOVE];
        const double ix = c->x;
        const double iy = c->y + yb;
        // Tells whether the wedge between the two edges, just below the crossing, lies inside each
        // polygon: it does after a left side e0 or before a right side e1.
        int in[2];
        for (int P = 0; P < 2; P++) {
            in[P] = (a0[P] && e0->bundleSide[P] == LEFT) || (a1[P] && e1->bundleSide[P] == RIGHT) ||
                    (!a0[P] && !a1[P] && e0->bundleSide[P] == RIGHT && e1->bundleSide[P] == RIGHT);
        }
        // Starting from the lower wedge, crossing e1 leads to the right one, crossing e0 to the
        // left one and crossing both to the upper one. For an intersection with e0 a left clip
        // edge and e1 a right subject edge, only the lower wedge is inside both: class 1, and the
        // contour closes.
        const int tr = Combine(op, in[CLIP], in[SUBJECT]);
        const int tl = Combine(op, in[CLIP] ^ a1[CLIP], in[SUBJECT] ^ a1[SUBJECT]);
        const int br = Combine(op, in[CLIP] ^ a0[CLIP], in[SUBJECT] ^ a0[SUBJECT]);
        const int bl = Combine(op, in[CLIP] ^ a1[CLIP] ^ a0[CLIP], in[SUBJECT] ^ a1[SUBJECT] ^ a0[SUBJECT]);

        switch (tr + 2 * tl + 4 * br + 8 * bl) {
        case EXTERNAL_MAXIMUM:
            // Joining needs a contour on each edge; with one missing the output is left alone,
            // though the edges still change places below.
            if (p && q) {
                PrependPoint(st, p, ix, iy);
                JoinAsOuter(st, p, q);
                e0->output[ABOVE] = nullptr;
                e1->output[ABOVE] = nullptr;
            }
            break;
        case EXTERNAL_LEFT_INTERMEDIATE:
            if (q) {
                PrependPoint(st, q, ix, iy);
                // The outline came up e1 and goes on along e0, so the contour moves from one edge
                // to the other.
                e0->output[ABOVE] = q;
                e1->output[ABOVE] = nullptr;
            }
            break;
        case EXTERNAL_RIGHT_INTERMEDIATE:
            if (p) {
                AppendPoint(st, p, ix, iy);
                e1->output[ABOVE] = p;
                e0->output[ABOVE] = nullptr;
            }
            break;
        case INTERNAL_MAXIMUM_AND_MINIMUM:
            if (p && q) {
                AppendPoint(st, p, ix, iy);
                JoinAsHole(st, p, q);
                OpenContour(st, e0, ix, iy);
                // Both edges leaving the crossing draw the same new contour, one from each end.
                e1->output[ABOVE] = e0->output[ABOVE];
            }
            break;
        case INTERNAL_MINIMUM:
        case EXTERNAL_MINIMUM:
            OpenContour(st, e0, ix, iy);
            e1->output[ABOVE] = e0->output[ABOVE];
            break;
        case EXTERNAL_MAXIMUM_AND_MINIMUM:
            if (p && q) {
                PrependPoint(st, p, ix, iy);
                JoinAsOuter(st, p, q);
                OpenContour(st, e0, ix, iy);
                e1->output[ABOVE] = e0->output[ABOVE];
            }
            break;
        case INTERNAL_LEFT_INTERMEDIATE:
            if (p) {
                PrependPoint(st, p, ix, iy);
                e1->output[ABOVE] = p;
                e0->output[ABOVE] = nullptr;
            }
            break;
        case INTERNAL_RIGHT_INTERMEDIATE:
            if (q) {
                AppendPoint(st, q, ix, iy);
                e0->output[ABOVE] = q;
                e1->output[ABOVE] = nullptr;
            }
            break;
        case INTERNAL_MAXIMUM:
            if (p && q) {
                AppendPoint(st, p, ix, iy);
                JoinAsHole(st, p, q);
                e0->output[ABOVE] = nullptr;
                e1->output[ABOVE] = nullptr;
            }
            break;
        default:
            break;
        }
    }

    // After the exchange e0 lies to the right of e1, so e1 has lost one edge to its left and e0
    // has gained one. The parity before each flips for the polygons the other bounds.
    for (int P = 0; P < 2; P++) {
        if (a0[P])
            e1->bundleSide[P] = !e1->bundleSide[P];
        if (a1[P])
            e0->bundleSide[P] = !e0->bundleSide[P];
    }

    // e0's bundle (e0 with the tails directly left of it) and the run up to
    // e1 change places. The run is normally e1's own bundle; should rounding
    // ever leave e1 elsewhere, the table is left as it is rather than broken.
    ClipEdge *start = e0;
    if (e0->bundleState[ABOVE] == BUNDLE_HEAD)
        while (start->prev && start->prev->bundleState[ABOVE] == BUNDLE_TAIL)
            start = start->prev;
    ClipEdge *r = e0->next;
    while (r && r != e1)
        r = r->next;
    if (!r)
        return;
    // The neighbours are saved before any link changes. With T a tail of e1, the order A, e0, T,
    // e1, B becomes A, T, e1, e0, B.
    ClipEdge *before = start->prev;
    ClipEdge *after = e1->next;
    ClipEdge *runFirst = e0->next;
    if (before)
        before->next = runFirst;
    else
        aet = runFirst;
    runFirst->prev = before;
    e1->next = start;
    start->prev = e1;
    e0->next = after;
    if (after)
        after->prev = e0;
}

// True when e1 directly follows e0's bundle (only e1's own bundle tails lie between).
bool Adjacent(const ClipEdge *e0, const ClipEdge *e1)
{
    // Also false when e1 stands to the left of e0, since the walk then stops at another edge or at
    // the end of the table.
    const ClipEdge *r = e0->next;
    while (r && r != e1 && r->bundleState[ABOVE] == BUNDLE_TAIL)
        r = r->next;
    return r == e1;
}

// Where three or more edges cross in one point, the crossing heights differ
// only by rounding and their order may not match the order of the edges. A
// crossing whose edges are not neighbours in the table then changes places
// with the first later one whose edges are; in general position every
// crossing is already in order and nothing moves.
void MakeAdjacentFirst(EdgeCrossing *c)
{
    if (Adjacent(c->edge[0], c->edge[1]))
        return;
    for (EdgeCrossing *later = c->next; later; later = later->next) {
        if (Adjacent(later->edge[0], later->edge[1])) {
            // The contents are exchanged and the links stay, so Scan's walk over the list goes on
            // undisturbed and still meets each crossing once. If no later crossing qualifies, c is
            // processed as it is.
            std::swap(c->edge[0], later->edge[0]);
            std::swap(c->edge[1], later->edge[1]);
            std::swap(c->x, later->x);
            std::swap(c->y, later->y);
            return;
        }
    }
}

// Hands every edge's state above on to the beam above; edges that end at yt
// give way to their successors in the bound.
void PrepareNextBeam(ClipEdge *&aet, double yt)
{
    ClipEdge *next;
    for (ClipEdge *e = aet; e; e = next) {
        next = e->next;
        ClipEdge *succ = e->succ;
        // The successor takes over the state and the place in the table; its xBottom was set when
        // the bound was built. An ended edge without a successor goes the other way and stays one
        // more scanline, to be closed there.
        if (e->top.y == yt && succ) {
            succ->output[BELOW] = e->output[ABOVE];
            succ->bundleState[BELOW] = e->bundleState[ABOVE];
            succ->bundle[BELOW][CLIP] = e->bundle[ABOVE][CLIP];
            succ->bundle[BELOW][SUBJECT] = e->bundle[ABOVE][SUBJECT];
            ClipEdge *prev = e->prev;
            if (prev)
                prev->next = succ;
            else
                aet = succ;
            if (next)
                next->prev = succ;
            succ->prev = prev;
            succ->next = next;
        } else {
            e->output[BELOW] = e->output[ABOVE];
            e->bundleState[BELOW] = e->bundleState[ABOVE];
            e->bundle[BELOW][CLIP] = e->bundle[ABOVE][CLIP];
            e->bundle[BELOW][SUBJECT] = e->bundle[ABOVE][SUBJECT];
            e->xBottom = e->xTop;
        }
        // The edge has to start the next scanline without an output above, since classification
        // fills it in only where a contour goes on.
        e->output[ABOVE] = nullptr;
    }
}

void Scan(ClipState &st)
{
    std::vector<double> &beams = st.beamY;
    // Duplicates are removed by exact comparison, so each beam has a height above zero. Heights 0,
    // 0, 3, 5 give the beams 0 to 3 and 3 to 5.
    std::sort(beams.begin(), beams.end());
    beams.erase(std::unique(beams.begin(), beams.end()), beams.end());

    int parity[2];
    // Starting the clip polygon as inside turns it inside out, which makes a difference an
    // intersection with everything outside the clip.
    parity[CLIP] = st.operation == CLIP_DIFFERENCE ? RIGHT : LEFT;
    parity[SUBJECT] = LEFT;

    ClipEdge *aet = nullptr;
    OutputContour *cf = nullptr;
    auto minimum = st.minima.begin();

    for (size_t beam = 0; beam < beams.size(); beam++) {
        const double yb = beams[beam];
        const bool hasNext = beam + 1 < beams.size();
        const double yt = hasNext ? beams[beam + 1] : 0.0;
        const double dy = yt - yb;

        // Exact equality works because the minima and the beam heights come from the same
        // vertices. Both run upwards, so one iterator is enough.
        if (minimum != st.minima.end() && minimum->first == yb) {
            for (ClipEdge *b = minimum->second.firstBound; b; b = b->nextBound)
                InsertActive(aet, b);
            ++minimum;
        }

        // The order matters: bundling sets the flags above that classification reads,
        // classification must still see the edges that end here, and the removal then computes the
        // xTop that the crossings need.
        BundleEdges(aet, yb);
        ClassifyBeamBottom(st, aet, yb, parity, cf);
        RemoveEndedEdges(aet, yb, hasNext, yt);
        // The highest y has no beam above it; it is visited only to close what ends there.
        if (!hasNext)
            break;

        // The crossings and entries of the previous beam are finished with, so their memory can be
        // reused.
        st.beamArena.Reset();
        for (EdgeCrossing *c = BuildCrossings(st, aet, dy); c; c = c->next) {
            MakeAdjacentFirst(c);
            ProcessCrossing(st, aet, c, yb);
        }
        PrepareNextBeam(aet, yt);
    }
}

// Frees nothing; whoever calls it must have released the arrays or must not own them.
void SetEmpty(ContourPolygon *p)
{
    p->contourCount = 0;
    p->holeFlags = nullptr;
    p->contours = nullptr;
}

// Copies the surviving contours into newly allocated result arrays, newest
// first, each with its left end as the last vertex.
void WriteResult(ClipState &st, ContourPolygon *result)
{
    int count = 0;
    for (OutputContour *c = st.outputs; c; c = c->next) {
        if (!c->active)
            continue;
        int64_t n = 0;
        // The count stops once it passes the number of vertices ever made, so a list running in a
        // circle cannot hang the loop; the test below then drops that contour.
        for (OutputVertex *v = c->proxy->left; v && n <= st.vertexTotal; v = v->next)
            n++;
        // Fewer than three vertices enclose no area, so such a contour is left out and the count
        // of the result arrays leaves it out too.
        if (n > 2 && n <= st.vertexTotal && n <= INT32_MAX) {
            c->active = static_cast<int>(n);
            count++;
        } else {
            c->active = 0;
        }
    }
    SetEmpty(result);
    if (count == 0)
        return;

    ContourPolygon out;
    SetEmpty(&out);
    // These arrays and the vertices below pass to the caller, who releases them with FreePolygon.
    // They are filled in a local record, so the result stays empty until everything has succeeded.
    out.holeFlags = static_cast<int *>(std::malloc(sizeof(int) * static_cast<size_t>(count)));
    // Zeroed entries hold null vertices, so FreePolygon can clean up when a later contour runs out
    // of memory.
    out.contours = static_cast<ContourEntry *>(std::calloc(static_cast<size_t>(count), sizeof(ContourEntry)));
    if (!out.holeFlags || !out.contours) {
        std::free(out.holeFlags);
        std::free(out.contours);
        throw std::bad_alloc();
    }
    out.contourCount = count;
    int k = 0;
    for (OutputContour *c = st.outputs; c; c = c->next) {
        if (!c->active)
            continue;
        const int n = c->active;
        ContourVertex *verts = static_cast<ContourVertex *>(std::malloc(sizeof(ContourVertex) * static_cast<size_t>(n)));
        if (!verts) {
            FreePolygon(&out);
            throw std::bad_alloc();
        }
        OutputVertex *v = c->proxy->left;
        for (int i = n - 1; i >= 0; i--) {
            verts[i].x = v->x;
            verts[i].y = v->y;
            v = v->next;
        }
        out.holeFlags[k] = c->proxy->hole;
        out.contours[k].vertexCount = n;
        out.contours[k].vertices = verts;
        k++;
    }
    *result = out;
}

} // namespace

// Makes the n-th following working allocation fail; 0 or less turns this off.
void ClipInjectAllocFailure(long n)
{
    g_failCountdown = n;
}

// Leaves the polygon empty, so freeing it a second time does nothing. The arrays must come from
// malloc or calloc.
void FreePolygon(ContourPolygon *polygon)
{
    if (!polygon)
        return;
    if (polygon->contours)
        for (int c = 0; c < polygon->contourCount; c++)
            std::free(polygon->contours[c].vertices);
    std::free(polygon->holeFlags);
    std::free(polygon->contours);
    SetEmpty(polygon);
}

// A shortage of memory looks like an empty result here; callers that must tell them apart use
// TryClipPolygons.
void ClipPolygons(int operation, ContourPolygon *subject, ContourPolygon *clip, ContourPolygon *result)
{
    TryClipPolygons(operation, subject, clip, result);
}

// Returns 0 when memory ran out and otherwise 1, also for an unknown operation or missing input,
// which give an empty result. Whatever a separate result held before is overwritten without being
// freed; only a result that is also an input is freed.
int TryClipPolygons(int operation, ContourPolygon *subject, ContourPolygon *clip, ContourPolygon *result)
{
    if (!result)
        return 1;
    const bool aliased = result == subject || result == clip;
    bool inputFreed = false;
    auto freeAliasedInput = [&]() {
        if (aliased && !inputFreed) {
            FreePolygon(result);
            inputFreed = true;
        }
    };

    const bool subjectHas = HasContours(subject);
    const bool clipHas = HasContours(clip);
    // Without the operand it depends on, an intersection or difference is empty at once. A union
    // or exclusive-or goes on with one polygon, and so does a difference without a clip.
    if (operation < CLIP_DIFFERENCE || operation > CLIP_UNION || (!subjectHas && !clipHas) ||
        (!subjectHas && (operation == CLIP_INTERSECTION || operation == CLIP_DIFFERENCE)) ||
        (!clipHas && operation == CLIP_INTERSECTION)) {
        freeAliasedInput();
        SetEmpty(result);
        return 1;
    }

    try {
        ClipState st;
        st.operation = operation;

        std::vector<char> keepSubject, keepClip;
        if (subjectHas) {
            keepSubject.resize(subject->contourCount);
            for (int i = 0; i < subject->contourCount; i++)
                keepSubject[i] = ContourUsable(subject->contours[i]);
        }
        if (clipHas) {
            keepClip.resize(clip->contourCount);
            for (int i = 0; i < clip->contourCount; i++)
                keepClip[i] = ContourUsable(clip->contours[i]);
        }
        // The bounding boxes are of use only where a contour far from the other polygon cannot
        // matter; in a union or exclusive-or every contour can reach the result.
        if ((operation == CLIP_INTERSECTION || operation == CLIP_DIFFERENCE) && subjectHas && clipHas)
            PreselectContours(operation, subject, clip, keepSubject, keepClip);

        if (subjectHas)
            BuildEdges(st, subject, keepSubject, SUBJECT);
        if (clipHas)
            BuildEdges(st, clip, keepClip, CLIP);
        // From here on the edges hold their own copies of the vertices, so an input that is also
        // the result can go before the result is written over it.
        freeAliasedInput();

        if (!st.minima.empty())
            Scan(st);
        WriteResult(st, result);
    } catch (const std::bad_alloc &) {
        // If memory ran out before the edges were built, the shared input still exists and goes
        // now; the flag keeps it from being freed twice. The working state is already gone, since
        // ClipState was destroyed on leaving the try block.
        freeAliasedInput();
        SetEmpty(result);
        return 0;
    }
    return 1;
}
