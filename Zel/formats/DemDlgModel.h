// The "DEM Setting" dialog as a model: the cell size and DEM file of the
// grid (shared with "Grid Cell Size") and record A's facts: the quadrangle
// name, the unit codes and the ground coordinates of the four corners.
#ifndef ZEL_FORMATS_DEMDLGMODEL_H
#define ZEL_FORMATS_DEMDLGMODEL_H

#include <string>

#include "formats/ElevationGrid.h"
#include "formats/GridDlgModel.h"
#include "platform/Prompts.h"

class CDemDlgModel : public CGridCellModel {
public:
    CDemDlgModel(const RECT &workspace, const std::string &docPath);
    static const char *BrowseFilter() { return "DEM File (*.dem)|*.dem|All Files(*.*)|*.*||"; }
    // Record A holds this many characters of the name.
    static constexpr int kQuadNameLength = 144;

    std::string m_quadName = "BOSTON-E";
    int m_groundUnitsCode = 2;
    int m_elevationUnitsCode = 3;
    // Upper-left, upper-right, lower-left, lower-right.
    float m_cornerX[4] = {0, 0, 0, 0};
    float m_cornerY[4] = {0, 0, 0, 0};

    // OK: the entries as typed, the name and the two codes, then the
    // corners' x and y in the dialog's order. False, with the message to
    // show and nothing taken, when a code is no integer or a corner no
    // number; the name is cut to what record A holds.
    bool TakeFields(const std::string &quadName, const std::string &groundUnits, const std::string &elevationUnits,
                    const std::string corners[8], std::string *message);

    // What the grid writes: the entries, and the cell size as the
    // resolution.
    DemHeader Header() const;
};

// How the commands and the export show the grid dialogs: the desktop
// program installs the Qt dialogs, tests answer by script. True after OK.
class CElevationGridDialogs {
public:
    virtual ~CElevationGridDialogs() = default;
    virtual bool RunDemDlg(CDemDlgModel &model) = 0;   // "DEM Setting"
    virtual bool RunGridDlg(CGridDlgModel &model) = 0; // "Grid Cell Size"
};

#endif
