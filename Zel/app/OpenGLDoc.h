// The 3-D viewer's document: one regular elevation grid read from a USGS
// DEM (".dem") or an ASCII grid (".grd"), its heights shifted so that the
// lowest valid one is 0. It is never saved. The 3-D view draws it and
// exports it as a solid model (DXF faces, binary STL, VRML) or as points
// (XYZ); this class holds no window and no Qt.
#ifndef ZEL_APP_OPENGLDOC_H
#define ZEL_APP_OPENGLDOC_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class TextFileWriter;
struct CElevationGrid;

// The drape's colour of surface node (column, row) for the VRML export;
// false when the image pixel cannot be read.
using DrapeColorFn = std::function<bool(int column, int row, uint8_t rgb[3])>;

// Height of the model's flat base below the lowest surface height.
constexpr float kModelBaseHeight = -40.0f;

// Triangles of the binary STL model of a grid of C columns and R rows: two
// a cell, two a segment of each of the four walls, and the base's fan of
// one a wall segment.
constexpr uint64_t StlTriangleCount(int C, int R)
{
    return 2 * uint64_t(C - 1) * uint64_t(R - 1) + 6 * uint64_t(C - 1) + 6 * uint64_t(R - 1);
}

class COpenGLDoc {
public:
    COpenGLDoc() = default;
    virtual ~COpenGLDoc() = default;
    COpenGLDoc(const COpenGLDoc &) = delete;
    COpenGLDoc &operator=(const COpenGLDoc &) = delete;

    BOOL OnNewDocument() { return TRUE; }
    // Reads the file chosen by its extension (".DEM" or ".GRD", in any
    // case) and shifts the heights to their minimum; the title becomes the
    // path. FALSE, after a message where the reader gives one, on failure.
    BOOL OnOpenDocument(const std::string &path);
    BOOL ReadAsciiGrid(const std::string &path);
    BOOL ReadDemFile(const std::string &path);

    // The model exports: TRUE when the file is complete. Each writes a
    // temporary file renamed into place, so a failure keeps the old file.
    BOOL ExportXyz(const std::string &path) const;
    BOOL ExportStl(const std::string &path) const;
    BOOL ExportDxf(const std::string &path) const;
    void WriteDxfLayerTable(TextFileWriter &file) const;
    // drape: the colours of the draped image (null: the terrain ramp).
    BOOL ExportVrml(const std::string &path, const DrapeColorFn *drape = nullptr) const;
    // Export 3D Model after its file dialog: the vertical scale (<= 0
    // counts as 1) becomes the exaggeration, the extension picks the
    // writer (formats/FormatRegistry.h: ModelFormatForPath).
    BOOL ExportModel(const std::string &path, float verticalScale, const DrapeColorFn *drape = nullptr);

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    float ReferenceX() const { return m_referenceX; }
    float ReferenceY() const { return m_referenceY; }
    // The south-west node's map position.
    double FirstNodeX() const { return m_firstNodeX; }
    double FirstNodeY() const { return m_firstNodeY; }
    // The node spacing in map units, west to east and south to north.
    double NodeStepX() const { return m_nodeStepX; }
    double NodeStepY() const { return m_nodeStepY; }
    // A DEM is held with its profiles (west to east) as rows and their
    // elevations (from the south) as columns.
    bool ProfilesAsRows() const { return m_profilesAsRows; }
    float CellSize() const { return m_cellSize; }
    // The 3-D view's Scale dialog gives the grid another cell size.
    void SetCellSize(float cellSize) { m_cellSize = cellSize; }
    float Nodata() const { return m_nodata; }
    float HeightRange() const { return m_heightRange; }
    // The lowest valid height as read, which every height is counted from.
    float HeightBase() const { return m_heightBase; }
    // Row-major: index row x columns + column.
    const std::vector<float> &Heights() const { return m_heights; }
    float Height(int row, int column) const { return m_heights[static_cast<size_t>(row) * m_columns + column]; }
    // A void (a DEM's -32767, an ASCII grid's NODATA_value) holds the
    // lowest height in Heights() for the view; the exports leave it out.
    bool IsVoid(int row, int column) const
    {
        return !m_void.empty() && m_void[static_cast<size_t>(row) * m_columns + column] != 0;
    }
    bool HasVoids() const { return !m_void.empty(); }
    const std::string &Title() const { return m_title; }
    bool HasGrid() const { return m_columns > 0 && m_rows > 0 && !m_heights.empty(); }

    float m_verticalExaggeration = 1.0f;

private:
    bool PrepareHeights(bool hasNodata);
    void TakeGrid(CElevationGrid &grid);

    int m_columns = 0;
    int m_rows = 0;
    float m_referenceX = 0.0f;
    float m_referenceY = 0.0f;
    double m_firstNodeX = 0.0;
    double m_firstNodeY = 0.0;
    double m_nodeStepX = 0.0;
    double m_nodeStepY = 0.0;
    bool m_profilesAsRows = false;
    float m_cellSize = 0.0f;
    float m_nodata = 0.0f;
    std::vector<float> m_heights;
    std::vector<uint8_t> m_void; // empty when no node is void
    float m_heightRange = 0.0f;
    float m_heightBase = 0.0f;
    bool m_hasNodata = false;
    std::string m_title;
};

#endif
