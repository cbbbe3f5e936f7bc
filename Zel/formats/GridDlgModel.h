// The "Grid Cell Size" dialog as a model: the cell size of the elevation
// grid on a slider over the workspace, the node counts it gives, and the
// grid file to write. The DEM dialog (DemDlgModel.h) shares the cell size
// and the file part.
#ifndef ZEL_FORMATS_GRIDDLGMODEL_H
#define ZEL_FORMATS_GRIDDLGMODEL_H

#include <string>

#include "platform/WinTypes.h"

// The cell-size slider and the output file of both grid dialogs.
class CGridCellModel {
public:
    // defaultStem names the file of a document without a path ("NewGrid"),
    // extension is the file's own ("grd").
    CGridCellModel(const RECT &workspace, const std::string &docPath, const char *defaultStem,
                   const char *extension);

    int MinCellSize() const { return 2; }
    // Half the workspace's smaller side, and never below the smallest.
    int MaxCellSize() const { return m_maxCellSize; }
    int CellSize() const { return m_cellSize; }
    // A slider move; kept inside the range.
    void SetCellSize(int cellSize);

    // The grid's nodes across and down (GridNodeCount).
    long long Columns() const;
    long long Rows() const;
    std::string CellSizeText() const; // "%d"
    std::string ColumnsText() const;  // "Col=%d"
    std::string RowsText() const;     // "Row=%d"

    const std::string &Path() const { return m_path; }
    // The file chosen by Browse: a non-empty one replaces the path (true);
    // an empty one (the chooser was cancelled) keeps it.
    bool TakeBrowsedPath(const std::string &path);
    const char *DefaultExtension() const { return m_extension; }
    // False where the file was chosen before the dialog (Export Vector):
    // the dialog then shows no file of its own.
    bool AsksFile() const { return m_asksFile; }
    void AskFile(bool ask) { m_asksFile = ask; }

    const RECT &Workspace() const { return m_workspace; }

protected:
    RECT m_workspace;
    int m_maxCellSize = 2;
    int m_cellSize = 2;
    std::string m_path;
    const char *m_extension;
    bool m_asksFile = true;
};

// "Grid Cell Size".
class CGridDlgModel : public CGridCellModel {
public:
    CGridDlgModel(const RECT &workspace, const std::string &docPath);
    static const char *BrowseFilter() { return "Grid File (*.grd)|*.grd|All Files(*.*)|*.*||"; }
};

#endif
