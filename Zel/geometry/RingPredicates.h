// Exact tests on polygon rings in doubles: the turn of three points, whether
// two segments share a point, whether a ring is simple, and whether a point
// lies inside an area bounded by rings (by the even-odd rule).
// Each answer is exact for finite coordinates: a quick estimate decides
// where its error bound allows, and an exact sum of the products' parts
// decides the rest, so a vertex on an edge counts as touching it however
// the numbers round.
#ifndef ZEL_GEOMETRY_RINGPREDICATES_H
#define ZEL_GEOMETRY_RINGPREDICATES_H

#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/Workers.h"

// The sign of the turn a -> b -> c: +1 to the left (counter-clockwise with
// y up), -1 to the right, 0 when the three lie on one line.
int TurnSign(double ax, double ay, double bx, double by, double cx, double cy);

// How the closed segments p0-p1 and q0-q1 meet: 0 not at all, 2 crossing
// (each passing from one side of the other to the other side) or lying
// over each other along a stretch, 1 otherwise (at an end of one).
int SegmentContact(double p0x, double p0y, double p1x, double p1y, double q0x, double q0y, double q1x, double q1y);

// Whether the closed ring (x, y pairs, its first vertex repeated at its
// end) is simple: at least three vertices not on one line, no edge of
// length 0, edges meeting only where one ends and the next begins, and no
// edge turning straight back over the one before. False also for
// coordinates that are not finite. A long ring is tested on threads
// threads (0: every usable core).
bool IsSimpleRing(const double *xy, size_t vertices, int threads = 1);

// The way the closed ring (as IsSimpleRing takes it) turns: +1
// counter-clockwise with y up, -1 clockwise, told exactly by the turn at
// its lowest-leftmost vertex, so a ring a few centimetres across at a
// longitude and latitude is told right too (a sum of cross products over
// its vertices loses it to rounding). 0 when that turn has no side, as on a
// ring of no area; a ring that crosses itself gets the turn of that corner.
int RingTurn(const double *xy, size_t vertices);

// Whether the closed ring is on average narrower than 2^-40 of its
// coordinates' size (twice its area less than that times its perimeter): a
// sliver that rounding in an overlay leaves, such as a hole of three
// vertices two of which differ in the last bits. Valid as a polygon, but a
// reader that sorts a shapefile's rings into polygons by where they lie can
// put it into the wrong one.
bool IsSliverRing(const double *xy, size_t vertices);

// The edges of an area's rings, by bands of rows across the area when they
// are many, for telling whether points lie inside it.
class CRingArea {
public:
    // Adds a closed ring (x, y pairs, its first vertex repeated at its end).
    void AddRing(const double *xy, size_t vertices);
    // Lists the edges by bands of rows across the area when they are many;
    // call once all rings are in, before the tests.
    void Finish();
    // Whether the point lies inside by the even-odd rule; the point must not
    // lie on an edge.
    bool Inside(double x, double y) const;

    struct Edge {
        double ax, ay, bx, by; // from a to b
        double Left() const { return ax < bx ? ax : bx; }
        double Right() const { return ax < bx ? bx : ax; }
        double Low() const { return ay < by ? ay : by; }
        double High() const { return ay < by ? by : ay; }
    };

private:
    // Whether the ray from the point to the right crosses the edge; an end
    // at the point's height counts as lying below it.
    static bool Crosses(const Edge &e, double x, double y);
    // Lists the edges by rows, each in those its heights reach.
    void IndexRows(size_t rows);
    // The row of a height (0 below the area, the last above it).
    size_t RowOf(double y) const;

    std::vector<Edge> m_edges;
    std::vector<size_t> m_rowStarts, m_rowEdges; // the edges reaching each row
    double m_rowHeight = 0;
    double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    bool m_finite = true;
};

// The edges of rings (ax, ay, bx, by each, in ends) listed by the cells of
// a square grid of about one cell to two edges that each edge's stretch
// passes, widened by margin: a long slanting edge costs cells in proportion
// to its length, not to its box. Edges that meet, or come within margin of
// each other, share a cell; a point within margin of an edge lies in one of
// the edge's cells.
class CEdgeGrid {
public:
    CEdgeGrid(const std::vector<double> &ends, double margin = 0.0);
    size_t Cells() const { return m_start.size() - 1; }
    // The edges listed in cell k, by their index in ends.
    const unsigned *Begin(size_t k) const { return m_edges.data() + m_start[k]; }
    const unsigned *End(size_t k) const { return m_edges.data() + m_start[k + 1]; }
    size_t CellOf(double x, double y) const { return Row(y) * m_side + Column(x); }
    // Calls pair(e, f, k) for each two edges that share a cell k, once in
    // each cell they share, until it returns false or stop is set (false
    // then).
    // With threads other than 1, the cells are shared out over that many
    // threads (0: every usable core), and pair must be safe to call on
    // several at once; the answer is the same.
    template <class Pair> bool EachPair(Pair &&pair, const std::atomic<bool> *stop = nullptr, int threads = 1) const
    {
        std::atomic<int> failed{0};
        ForEachRange(static_cast<int64_t>(Cells()), threads == 1 ? Cells() : 256, threads, [&](int64_t from, int64_t to) {
            bool ok = true;
            for (size_t k = static_cast<size_t>(from); ok && k < static_cast<size_t>(to); k++) {
                ok = !failed.load(std::memory_order_relaxed) && !(stop && *stop);
                for (const unsigned *i = Begin(k); ok && i < End(k); i++)
                    for (const unsigned *j = i + 1; ok && j < End(k); j++)
                        ok = pair(*i, *j, k);
            }
            failed.fetch_or(!ok);
        });
        return !failed;
    }

private:
    size_t Column(double x) const;
    size_t Row(double y) const;
    // Calls cell(k) for each cell edge e passes.
    template <class Cell> void EachCellOf(const double *e, Cell &&cell) const;

    size_t m_side = 1;
    double m_x0 = 0, m_y0 = 0, m_w = 1, m_h = 1, m_margin = 0;
    std::vector<size_t> m_start;
    std::vector<unsigned> m_edges;
};

#endif
