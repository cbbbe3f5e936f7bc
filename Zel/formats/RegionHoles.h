// The holes of a region polygon put into its parts, for the repair of
// region rings: the areas of the holes (meeting none of the others) become
// the holes of the parts of the outer ring's inside that hold them, and the
// islands they enclose become parts of their own.
#ifndef ZEL_FORMATS_REGIONHOLES_H
#define ZEL_FORMATS_REGIONHOLES_H

#include <vector>

#include "formats/GeosLibrary.h"

// A part of the region: a polygon of the engine's and the holes put into it.
struct CRegionPart {
    GeosGeom polygon;
    std::vector<const GEOSGeometry *> holes;
};

// For each of areas, whether shell surely holds it properly: its box keeps
// clear of the shell's edges (by the grid and a trifle) and lies inside.
// The others (0) may or may not be held.
std::vector<char> HeldClearOfEdges(GEOSContextHandle_t h, const GEOSGeometry *shell,
                                   const std::vector<const GEOSGeometry *> &areas, double grid);

// The parts of shell less the areas across (null when none, else made into
// cut, beside the other work) with the areas, each held properly by shell
// and meeting none of those across, put into them: an area goes
// into the smallest part that holds it properly, each part looking only at
// the areas starting within its box, on up to threads threads; the rings
// the parts' holes point to are kept in keep. False when an area has no
// such part or the engine fails.
bool PlaceHoles(GEOSContextHandle_t h, const GEOSGeometry *shell, const std::vector<const GEOSGeometry *> &across,
                const std::vector<GeosGeom> &areas, double grid, int threads, std::vector<GeosGeom> &keep,
                std::vector<CRegionPart> &parts, GeosGeom &cut);

#endif
