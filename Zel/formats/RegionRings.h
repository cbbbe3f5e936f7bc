// The rings of a region polygon made valid for GIS programs, shared by the
// writers that export regions (shapefile, MIF). A polygon that is valid as
// it stands goes out with its own vertices; any other is rebuilt as the
// outer ring's inside less the holes', exactly on the numbers the file
// holds, so that loops, spikes, specks, touching and crossing rings of a
// simplified pixel outline come out as valid parts, holes with a hole's
// role.
#ifndef ZEL_FORMATS_REGIONRINGS_H
#define ZEL_FORMATS_REGIONRINGS_H

#include <atomic>
#include <cstdint>
#include <vector>

// A polygon's parts: part i runs from starts[i] to the next start (x, y
// pairs in xy), its first vertex repeated at its end; outer[i] tells whether
// it is an outer ring (1) or a hole (0). Each outer ring comes before its
// holes.
struct CRegionRings {
    std::vector<int32_t> starts;
    std::vector<double> xy;
    std::vector<char> outer;
    bool stopped = false; // the stop came first: no parts
    // Where more than the options' crossingLimit: the crossings counted
    // (limit + 1), and no parts.
    int64_t crossings = 0;
    // Neither the engine nor GEOS's repair gave parts valid by the exact
    // tests: no parts.
    bool invalid = false;
    // Made valid by GEOS's repair: the engine's result was not valid.
    bool byGeos = false;
};

struct CRegionRingOptions {
    // Outer rings turned clockwise (y up), holes the other way; otherwise
    // a ring keeps the direction it came with.
    bool orient = true;
    // Vertices of rebuilt polygons go on the grid of this many decimals, the
    // precision the file's text holds, and the polygon stays valid there;
    // below 0 they keep the engine's doubles.
    int decimals = -1;
    // The threads the regions of an export are made valid on (0: every
    // usable core); the result is the same on any number.
    int threads = 0;
    // Set when the person or the run's time budget stops the export: the
    // repair ends soon after, with no parts.
    const std::atomic<bool> *stop = nullptr;
    // A polygon that is not valid as it stands is repaired only when its
    // edges cross at no more points than this (RegionCrossings); below 0,
    // any.
    int64_t crossingLimit = -1;
};

// The valid parts of the polygon whose outer ring is rings[0] and whose
// holes are the others, each x, y pairs of a closed ring in map coordinates
// (closing vertex repeated or not), taken over (moved in, they are not
// held twice). Empty when the outer ring encloses nothing.
// around: for a polygon that lies in a hole of another (an island), that
// hole. Where the island's rings meet it (a hole crossing itself is
// repaired to lobes whose edges run where the island may reach), the
// island is cut to the hole's inside, so that it never lies over the
// polygon round it.
CRegionRings ValidRegionRings(std::vector<std::vector<double>> rings, const CRegionRingOptions &options = {},
                              const std::vector<double> *around = nullptr);

// The parts of the several polygons of one feature read from a file (each
// valid on its own) joined where they overlap or meet along an edge: the
// area any of them covers, each of its parts a valid polygon; as they were
// when they lie apart, or when the engine fails or its result is not valid.
void JoinOverlappingParts(CRegionRings &parts, const CRegionRingOptions &options);

// The points where the edges of the rings (x, y pairs of closed rings)
// cross away from their vertices, counted up to limit (limit + 1 for more);
// -1 when stop was set first. The count is the size of a repair's work:
// each crossing becomes vertices of the result, and the engine's memory
// grows with them (about kRegionBytesPerCrossing each). Counted on threads
// threads (0: every usable core), the same on any number.
int64_t RegionCrossings(const std::vector<std::vector<double>> &rings, int64_t limit,
                        const std::atomic<bool> *stop = nullptr, int threads = 1);

#endif
