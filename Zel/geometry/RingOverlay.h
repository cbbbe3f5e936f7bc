// The area that closed rings bound, as valid polygons, computed exactly on
// the rings' own vertices: rings that touch, share stretches of edge, lie
// inside one another or touch themselves give their area's outline without
// a coordinate of their own changed or added. Each ring adds to two counts
// (a, b) of the points it winds round, and the area kept is where the counts
// satisfy a rule: a region's outer ring counting a, its holes b, the region
// is where a > 0 and b == 0. Where edges cross at a point that is no vertex
// of either, a new coordinate would be needed: the overlay says which rings
// cross and gives no area.
#ifndef ZEL_GEOMETRY_RINGOVERLAY_H
#define ZEL_GEOMETRY_RINGOVERLAY_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// A closed ring: x, y pairs, its first vertex repeated at its end; crossing
// one of its edges from right to left (y up) adds a to the first count and
// b to the second.
struct COverlayRing {
    const double *xy = nullptr;
    size_t vertices = 0;
    int a = 0, b = 0;
    // When every ring has it: a mark for each vertex, 0 where the edge
    // ending there was in an earlier overlay of these rings, with every
    // edge marked 0 here, and crossed none of them (as NodeAtCrossings
    // marks the rings it gives). Then edges crossing are looked for only
    // where one is marked.
    const char *again = nullptr;
};

enum class OverlayRule {
    AWithoutB, // a > 0 and b == 0
    AnyA,      // a != 0
};

// Polygons: each outer ring (counter-clockwise, y up) followed by its holes
// (clockwise); part i runs from starts[i] to the next start, its first
// vertex repeated at its end. The rings are simple, the polygons valid
// (holes inside their outer ring, rings meeting at points only, insides
// connected) and apart from one another but at points.
struct COverlayPolygons {
    std::vector<int32_t> starts;
    std::vector<double> xy;
    std::vector<char> outer;
};

// Two edges crossing at a point that is a vertex of neither: for each, its
// ring (an index into the rings given) and the ring's vertex it ends at (it
// starts at the distinct vertex before).
struct COverlayCrossing {
    uint32_t ring[2];
    uint32_t end[2];
};

struct COverlayResult {
    COverlayPolygons polygons;
    // Pairs of rings (by index, the lower first; a ring crossing itself
    // pairs with itself) whose edges cross at a point that is a vertex of
    // neither: then no polygons.
    std::vector<std::pair<size_t, size_t>> crossings;
    // The edges that cross, each pair once.
    std::vector<COverlayCrossing> crossingEdges;
    // No two edges met other than where a ring's edge ends and its next
    // begins, and no vertex lay on another's edge: the rings are simple and
    // apart.
    bool apart = false;
    bool stopped = false; // *stop was set: no polygons
};

// The area where the rings' counts satisfy the rule. Rings with fewer than
// four vertices, not closed, or with a coordinate that is not finite are
// left out. Polls *stop (when given) now and then. Noded on up to threads
// threads (0: every usable core), with the same result on any number.
COverlayResult OverlayRings(const std::vector<COverlayRing> &rings, OverlayRule rule,
                            const std::atomic<bool> *stop = nullptr, int threads = 1);

// The area one closed ring bounds, as simple loops: wherever it winds round
// a point, either way, so that a ring passing through a vertex twice keeps
// every lobe, and a loop turning back inside it is a hole (OverlayRule::AnyA).
COverlayResult OverlayRingArea(const double *xy, size_t vertices, const std::atomic<bool> *stop = nullptr);

// The rings with the points where their edges cross (crossings, as an
// overlay of these rings found them) put in as vertices, each put on the
// grid of the file's numbers by round: the same closed lines, now meeting
// at vertices. A point put on a grid lies a little off the lines it is on,
// so the rings may cross again nearby; the overlay tells. When again is
// given, it gets each new ring's marks for the next overlay (COverlayRing):
// 1 at the vertices put in and at the ends of the edges that crossed. The
// rings are made on up to threads threads (0: every usable core).
std::vector<std::vector<double>> NodeAtCrossings(const std::vector<COverlayRing> &rings,
                                                 const std::vector<COverlayCrossing> &crossings,
                                                 const std::function<double(double)> &round,
                                                 std::vector<std::vector<char>> *again = nullptr, int threads = 1);

// The sign of the ring's signed area (+1 counter-clockwise, y up), summed
// from its first vertex so that a small ring far from the origin keeps its
// digits, and told by the turn at its lowest vertex (RingTurn) where the sum
// is too small to trust; 0 for a ring of no area.
int RingAreaSign(const double *xy, size_t vertices);

#endif
