// The readers of the 3-D viewer's elevation files: USGS DEM (".dem") and
// ASCII grids (".grd"), each into one regular grid of heights.
//
// A DEM is read by byte positions, as the elevation grid writer lays it
// out: profile p becomes row p and its elevations, south first, the
// columns. Profiles that carry ground positions are placed by the y of
// their first elevation within the extent of record A's corners. Files of 500 or more profiles, or with profiles of 500 or more
// elevations, are thinned to every fifth elevation of every fifth profile.
//
// An ASCII grid has its header lines (ncols, nrows, xllcorner, yllcorner,
// cellsize, or dx and dy for cells that are not square, and an optional
// NODATA_value, by key word, in any case) and
// then its values, row by row from the top.
#ifndef ZEL_FORMATS_ELEVATIONFILE_H
#define ZEL_FORMATS_ELEVATIONFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Files that would need a larger grid are refused.
constexpr int64_t kMaxElevationFileCells = int64_t(1) << 24;

struct CElevationGrid {
    int columns = 0;
    int rows = 0;
    float referenceX = 0.0f; // ASCII grid: xllcorner; DEM: x of record A's fourth corner
    float referenceY = 0.0f;
    // Where the south-west node lies, in full precision: map coordinates
    // need more digits than a float holds. An ASCII grid's xllcorner is the
    // outer corner of that node's cell, half a cell from the node. A DEM's
    // node lies where GIS programs place it: on the lattice of its y
    // resolution, in degrees for longitude and latitude.
    double firstNodeX = 0.0;
    double firstNodeY = 0.0;
    // The distance between neighbouring nodes west to east and south to
    // north, in the units of the first node.
    double nodeStepX = 0.0;
    double nodeStepY = 0.0;
    // A DEM's rows are its profiles, west to east, and its columns their
    // elevations from the south; an ASCII grid's rows run from the north.
    bool profilesAsRows = false;
    float cellSize = 0.0f;
    bool hasNodata = false; // ASCII grids with a NODATA_value; DEMs (voids of -32767)
    float nodata = 0.0f;
    std::vector<float> heights; // rows x columns, row-major
};

// Record A's facts the DEM reader shows before it reads the profiles.
struct CDemSummary {
    std::string quadName;
    int groundUnitsCode = 0;
    int elevationUnitsCode = 0;
    double cornerX[4] = {0, 0, 0, 0};
    double cornerY[4] = {0, 0, 0, 0};
    double minimum = 0.0, maximum = 0.0;
};

// The text of the information box that shows record A.
std::string DemSummaryText(const CDemSummary &summary);

enum class ElevationReadResult {
    Read,
    CannotOpen,
    Malformed,   // a header or value missing or not a number, a short row, a DEM far shorter than it says
    NoGrid,      // no rows or no columns (a DEM thinned from fewer than 5 profiles)
    TooLarge,    // more cells than the program holds or the file could fill
};

// The DEM reader over the bytes of a file. summary (when given) receives
// record A as read.
ElevationReadResult ParseDem(const uint8_t *data, size_t size, CElevationGrid &grid, CDemSummary *summary);
ElevationReadResult ParseAsciiGrid(const uint8_t *data, size_t size, CElevationGrid &grid);

#endif
