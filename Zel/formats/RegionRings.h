// The rings of a region polygon made valid for GIS programs, shared by the
// writers that export regions (shapefile, MIF): rings that pass a vertex
// twice cut into their loops, specks and spikes of no area dropped, rings
// that cross one another or themselves rebuilt, holes that touch other rings
// in a cycle spliced, and every ring's role settled by its depth among the
// others. Every step works on an index of the edges by cells, so a sheet's
// frame with thousands of holes takes time near its size.
#ifndef ZEL_FORMATS_REGIONRINGS_H
#define ZEL_FORMATS_REGIONRINGS_H

#include <cstdint>
#include <vector>

// A polygon's parts: part i runs from starts[i] to the next start (x, y
// pairs in xy), its first vertex repeated at its end; outer[i] tells whether
// it is an outer ring (1) or a hole (0).
struct CRegionRings {
    std::vector<int32_t> starts;
    std::vector<double> xy;
    std::vector<char> outer;
};

struct CRegionRingOptions {
    // Outer rings turned clockwise (y up), holes the other way; otherwise
    // a ring keeps the direction it came with.
    bool orient = true;
    // New vertices (where rings were rebuilt) go on the grid of this many
    // decimals, the precision the file's text holds; below 0 they go on a
    // grid of a power of two fine enough for the polygon's box, on which
    // the turn tests are exact.
    int decimals = -1;
};

// The valid parts of the polygon whose outer ring is rings[0] and whose
// holes are the others, each x, y pairs of a closed ring in map coordinates
// (closing vertex repeated or not). Empty when the outer ring encloses
// nothing.
CRegionRings ValidRegionRings(const std::vector<std::vector<double>> &rings, const CRegionRingOptions &options = {});

// Tests only: the grid-indexed searches checked against the all-pairs
// versions on these rings (starts and xy as in CRegionRings): whether they
// find the same crossing rings, the same touching vertices (of a ring on
// itself and of rings on one another) and the same depths.
bool RegionIndexesMatchAllPairs(const std::vector<int32_t> &starts, const std::vector<double> &xy);

#endif
