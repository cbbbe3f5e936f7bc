/*
 * Turns a workspace rectangle and a cell size into the node counts and texts a grid dialog shows.
 * The constructor sets the range, the starting size and the path. Counts and texts are worked out
 * from the current cell size at each call, so a slider move leaves nothing stale.
 */
#include "formats/GridDlgModel.h"

#include <algorithm>
#include <cstdio>

#include "formats/ElevationGrid.h"
#include "platform/FilePath.h"

namespace {

// The document's path with the file's extension, or the stem in the
// current folder for a document never saved.
std::string GridPathFor(const std::string &docPath, const char *stem, const char *extension)
{
    if (docPath.empty())
        return std::string(stem) + "." + extension;
    CFilePath path(docPath);
    path.SetExtension(extension);
    return path.GetFullPath();
}

std::string Printed(const char *format, long long value)
{
    // The format must take a long long (%lld); the longest text here, "Col=" and 20 characters,
    // fits easily.
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// Keeps the extension as a bare pointer, so the string passed must outlive the model; a literal
// does.
CGridCellModel::CGridCellModel(const RECT &workspace, const std::string &docPath, const char *defaultStem,
                               const char *extension)
    : m_workspace(workspace), m_path(GridPathFor(docPath, defaultStem, extension)), m_extension(extension)
{
    // Widened before subtracting, since far-apart edges could overflow 32 bits.
    const long long w = static_cast<long long>(workspace.right) - workspace.left;
    const long long h = static_cast<long long>(workspace.bottom) - workspace.top;
    // A workspace narrower than 4 pixels would give a slider that ends
    // before it starts; it keeps the one smallest cell size.
    m_maxCellSize = static_cast<int>(std::clamp(std::min(w, h) / 2, 2LL, 1LL << 30));
    m_cellSize = DefaultGridCellSize(workspace);
}

void CGridCellModel::SetCellSize(int cellSize)
{
    // In a 600 x 400 workspace the range is 2 to 200: 500 becomes 200, 0 becomes 2.
    m_cellSize = std::clamp(cellSize, MinCellSize(), MaxCellSize());
}

long long CGridCellModel::Columns() const
{
    return GridNodeCount(m_workspace.left, m_workspace.right, m_cellSize);
}

long long CGridCellModel::Rows() const
{
    return GridNodeCount(m_workspace.top, m_workspace.bottom, m_cellSize);
}

std::string CGridCellModel::CellSizeText() const
{
    return Printed("%lld", m_cellSize);
}

std::string CGridCellModel::ColumnsText() const
{
    return Printed("Col=%lld", Columns());
}

std::string CGridCellModel::RowsText() const
{
    return Printed("Row=%lld", Rows());
}

bool CGridCellModel::TakeBrowsedPath(const std::string &path)
{
    if (path.empty())
        return false;
    // Taken as given, with no extension added.
    m_path = path;
    return true;
}

CGridDlgModel::CGridDlgModel(const RECT &workspace, const std::string &docPath)
    : CGridCellModel(workspace, docPath, "NewGrid", "grd")
{
}
