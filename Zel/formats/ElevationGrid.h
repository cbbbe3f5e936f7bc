// The elevation grid builder: the IDs of the visible lines (at every
// vertex) and points are elevation samples, an ID of 0 being no label; a
// regular grid over the workspace, one node every cell size pixels, takes
// at each node the inverse-distance mean of the nearest sample of each of
// its four quadrants, and is written as a USGS DEM or an ASCII grid for the
// 3-D viewer. Where labelled lines are, a node that no two of their
// crossings of its row or its column bracket (beyond the outermost contour,
// or between a contour and the sheet's edge) has no height, a spot height
// counting as a crossing of the rows and columns within half a cell; from spot
// heights alone, a node that lies neither within a cell of one nor between
// ones of opposite quadrants has none. Such a node is written as the
// file's no-data value.
//
// The samples are grouped into square buckets before the search, so that
// the samples near a node come early; that grouping is also the visiting
// order that decides which of two samples within one cell of a node wins
// its quadrant, so it is kept exactly.
#ifndef ZEL_FORMATS_ELEVATIONGRID_H
#define ZEL_FORMATS_ELEVATIONGRID_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/ExportOptions.h"
#include "georef/ExportMapping.h"
#include "platform/WinTypes.h"

class CChainList;
class CPtList;

struct ElevationSample {
    int x = 0; // pixels right of the workspace's left edge
    int y = 0; // pixels below the workspace's top edge
    float z = 0.0f;
};

struct SampleBucket {
    RECT rect{0, 0, 0, 0}; // image pixels, right and bottom excluded
    int first = 0;
    int count = 0;
};

// Record A's facts that the DEM command asks for.
struct DemHeader {
    int groundUnitsCode = 2;
    int elevationUnitsCode = 3;
    std::string quadName = "BOSTON-E";
    // Upper-left, upper-right, lower-left, lower-right.
    float cornerX[4] = {0, 0, 0, 0};
    float cornerY[4] = {0, 0, 0, 0};
    float resolution = 1.0f;
};

// What Export Vector writes a grid file with: the grid dialogs' answers
// when they were shown, else their start values (batch runs).
struct CGridExportOptions {
    RECT workspace{0, 0, 0, 0};
    // The mapping that places the grid where the document's lines are
    // exported: the document's georeference, else image pixels.
    MappingMethod method = MappingMethod::DontApply;
    int cellSize = 0; // 0: the dialogs' start value for the workspace
    bool hasHeader = false;
    DemHeader header; // DEM files, when hasHeader
};

// The DEM header of the Create 3D DEM File defaults: the workspace's
// corners and the cell size as the resolution.
DemHeader DefaultDemHeader(const RECT &workspace, int cellSize);

// The nodes along one side of the sheet from its pixel `first` to its
// pixel `last`: one every cell size from the first pixel, as many as make
// the outermost node's cell (each node the centre of its cell) reach the
// sheet's far edge, one pixel beyond `last`, where lines traced on the last
// pixel still lie. At least 1.
int64_t GridNodeCount(int64_t first, int64_t last, int cellSize);

// The cell size the grid dialogs start with: 5 pixels, or 2 when half the
// workspace's smaller side is below 5.
int DefaultGridCellSize(const RECT &workspace);

// Export codes of the grid files, after the vector formats' (ExportOptions.h).
constexpr int kExportDem = 9;
constexpr int kExportGrid = 10;

class CVectorWriter;
// The grid files as writers of the format registry.
const CVectorWriter &DemWriter();
const CVectorWriter &AsciiGridWriter();

// A node without a height, and how the files write it: an ASCII grid's
// NODATA_value and a DEM's void elevation.
constexpr float kNoElevation = -1.0e30f;
inline bool IsNoElevation(float v)
{
    return v == kNoElevation;
}
constexpr double kAsciiGridNodata = -9999.0;
constexpr int kDemVoid = -32767;

// Grids larger than this many nodes are refused rather than allocated.
constexpr int64_t kMaxElevationGridNodes = int64_t(1) << 24;

class CGrid {
public:
    // The grid for an ASCII grid file.
    CGrid(const CChainList *lines, const CPtList *points, const RECT &workspace, int cellSize,
          const std::string &path);
    // The grid for a DEM file, with its record A facts (not owned).
    CGrid(const CChainList *lines, const CPtList *points, const RECT &workspace, int cellSize,
          const std::string &path, const DemHeader *header);
    virtual ~CGrid() = default;
    CGrid(const CGrid &) = delete;
    CGrid &operator=(const CGrid &) = delete;

    // FALSE when the path is empty, no sample lies in the grid, the grid is
    // too large, or the file cannot be written (the previous file stays).
    BOOL WriteDemFile();
    BOOL WriteAsciiGridFile();

    BOOL CollectSamples();
    BOOL Interpolate();
    // The value of the node at (x, y) (relative to the workspace) from the
    // samples chosen for quadrants 0..3 (-1: none).
    float NodeValue(const int chosen[4], int x, int y) const;

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    float Minimum() const { return m_minimum; }
    float Maximum() const { return m_maximum; }
    // Row-major, row 0 along the workspace's top edge; kNoElevation where
    // no sample informs the node.
    const std::vector<float> &NodeValues() const { return m_values; }
    // The nodes that have a height.
    int64_t InformedNodes() const { return m_informed; }
    const std::vector<ElevationSample> &Samples() const { return m_samples; }
    const std::vector<SampleBucket> &Buckets() const { return m_buckets; }

    // Places the grid's nodes in the coordinates of the mapping (image
    // pixels until this is called), which are in coordSys
    // (georef/CoordSystem.h; "" when unknown); a grid whose corners the
    // mapping cannot place is not written.
    void PlaceBy(const CExportMapping &mapping, const std::string &coordSys = std::string());

    // The DEM and ASCII grid bytes of the interpolated grid.
    bool FormatDem(std::string &bytes) const;
    std::string FormatAsciiGrid() const;

private:
    bool SizeGrid();
    // Where the labelled lines cross each row and column of nodes, and
    // whether a node lies between two such crossings.
    void MarkBracketedNodes();
    bool Bracketed(int r, int c) const;
    // The outermost nodes' coordinates and the distance between nodes.
    struct Placement {
        double west = 0, south = 0, east = 0, north = 0;
        double cellX = 1, cellY = 1;
    };
    bool Place(Placement *out) const;
    // Where the DEM puts the grid: its reference system, corners, cell
    // size and the southern node of the profiles.
    struct DemFrame;
    DemFrame DemFrameOf(const DemHeader &h) const;
    void PutDemRecordA(std::string &out, const DemHeader &h, const DemFrame &frame) const;
    bool PutDemProfiles(std::string &out, const DemFrame &frame) const;

    std::string m_path;
    RECT m_workspace{0, 0, 0, 0};
    std::vector<ElevationSample> m_samples;
    std::vector<SampleBucket> m_buckets;
    int m_bucketsPerSide = 1;
    int m_samplesPerBucket = 100;
    int m_columns = 0;
    int m_rows = 0;
    int m_cellSize = 1;
    std::vector<float> m_values;
    int64_t m_informed = 0;
    bool m_hasLineSamples = false;
    std::vector<std::pair<double, double>> m_rowCross, m_columnCross;
    float m_maximum = -88888.0f;
    float m_minimum = 88888.0f;
    const CChainList *m_lines = nullptr;
    const CPtList *m_points = nullptr;
    const DemHeader *m_header = nullptr;
    CExportMapping m_mapping = CExportMapping::Image();
    std::string m_coordSys;
};

#endif
