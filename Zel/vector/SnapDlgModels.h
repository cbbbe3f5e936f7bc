// The snapping dialogs of the Vector menu and the line editor as models:
// "Snap Lines" and "Snap Line Ends" try their distance on the document's
// lines with Apply and give the lines back with Cancel; "Snap Distance"
// only collects a distance.
#ifndef ZEL_VECTOR_SNAPDLGMODELS_H
#define ZEL_VECTOR_SNAPDLGMODELS_H

#include "vector/LineParamDlgModels.h"

class CLayerList;

// "Snap Lines".
class CSnapThreshDialog : public CLineDlgModel {
public:
    CSnapThreshDialog(CChainList &lines, const CLayerList &layers, const RECT &workspace);
    unsigned m_distance = 1;
    BOOL m_sameId = TRUE;

    bool Applied() const { return m_applied; }
    void FieldChanged(int index) override;

protected:
    void Apply() override;
    bool Ok() override;
    void Cancel() override;

private:
    void Snap();

    CChainList &m_lines;
    const CLayerList &m_layers;
    RECT m_workspace;
    CLinesBackup m_backup;
    bool m_applied = false;
    bool m_tried = false; // an Apply changed the lines
};

// "Snap Line Ends".
class CSnapEndsDlg : public CLineDlgModel {
public:
    explicit CSnapEndsDlg(CChainList &lines);
    float m_tolerance = 1.0f;

    float AppliedTolerance() const { return m_appliedTolerance; }
    void FieldChanged(int index) override;

protected:
    void Apply() override;
    bool Ok() override;
    void Cancel() override;

private:
    CChainList &m_lines;
    CLinesBackup m_backup;
    float m_appliedTolerance = -1.0f; // -1: nothing applied with the values shown
    bool m_tried = false;
};

// "Snap Distance": Snap Polygons and the line editor's snap distance.
class CSnapPolyDlg : public CLineDlgModel {
public:
    explicit CSnapPolyDlg(unsigned distance = 1);
    unsigned m_distance = 1;
    // The line editor does not snap closer than 2 pixels.
    int EditorDistance() const { return m_distance < 2 ? 2 : static_cast<int>(m_distance); }
};

#endif
