// The holes of a region polygon put into its parts, for the repair of
// region rings: which areas of holes the outer ring's inside holds, and
// how those (meeting none of the others) become the holes of the parts of
// that inside that hold them, the islands they enclose parts of their own.
#ifndef ZEL_FORMATS_REGIONHOLES_H
#define ZEL_FORMATS_REGIONHOLES_H

#include <vector>

#include "formats/GeosLibrary.h"
#include "geometry/RingPredicates.h"

// A part of the region: a polygon of the engine's and the holes put into it.
struct CRegionPart {
    GeosGeom polygon;
    std::vector<const GEOSGeometry *> holes;
};

// Tells which areas a shell holds properly: an area whose box keeps clear
// of the shell's edges (on a grid of cells, by a margin of the grid and a
// trifle) by where the box lies, any other by the exact tests on its edges
// (the engine's where a coordinate is not finite).
class CShellInside {
public:
    // For a shell and about so many areas to tell.
    CShellInside(GEOSContextHandle_t h, const GEOSGeometry *shell, double grid, size_t areas);
    // Whether the box keeps clear of the edges and lies inside.
    bool ClearInside(const GeosBox &box) const;
    std::vector<char> ClearInside(GEOSContextHandle_t h, const std::vector<const GEOSGeometry *> &areas) const;
    // For each of areas, whether the shell holds it properly, on up to
    // threads threads. Empty when the engine fails.
    std::vector<char> Held(const std::vector<const GEOSGeometry *> &areas, int threads) const;

private:
    const GEOSGeometry *m_shell;
    CRingArea m_inside;
    CellGrid m_cells;
    double m_margin = 0;
    std::vector<char> m_marked;
};

// The parts of shell less the areas across (null when none, else made into
// cut beside the other work, unless cut already holds it) with the areas,
// each held properly by shell and meeting none of those across, put into
// them: an area goes into the smallest part that holds it properly, each
// part looking only at the areas starting within its box, on up to threads
// threads; the rings the parts' holes point to are kept in keep (or are the
// areas' own, which must outlive the parts). False when an area has no such
// part or the engine fails.
bool PlaceHoles(GEOSContextHandle_t h, const GEOSGeometry *shell, const std::vector<const GEOSGeometry *> &across,
                const std::vector<GeosGeom> &areas, double grid, int threads, std::vector<GeosGeom> &keep,
                std::vector<CRegionPart> &parts, GeosGeom &cut);

#endif
