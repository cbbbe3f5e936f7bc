// The Vector menu's dialogs that change the document's lines while they
// are open: Apply tries the values, OK keeps the result, Cancel gives back
// the lines as they were before the first Apply (every field of every line,
// the list's flags, and for the width dialog each line's layer, colour and
// pen). Any change of a field clears the applied state, and Apply takes the
// values exactly as OK reads them (checked, and ordered where the dialog
// orders them), so OK after an Apply with unchanged fields does nothing more.
#ifndef ZEL_VECTOR_LINEEDITDLGMODELS_H
#define ZEL_VECTOR_LINEEDITDLGMODELS_H

#include <vector>

#include "vector/ChainList.h"
#include "vector/LineParamDlgModels.h"

class CLayerList;

// "B-Spline Smoothing".
class CBSplineDlg : public CLineDlgModel {
public:
    explicit CBSplineDlg(CChainList &lines);
    unsigned m_nodes = 2;
    bool Applied() const { return m_applied; }
    void FieldChanged(int index) override;

protected:
    void Apply() override;
    bool Ok() override;
    void Cancel() override;

private:
    bool Smooth();
    CChainList &m_lines;
    CLinesBackup m_backup;
    bool m_applied = false;
};

// "Close Polygons".
class CCloseDlg : public CLineDlgModel {
public:
    explicit CCloseDlg(CChainList &lines);
    float m_distance = 0.0f;
    void FieldChanged(int index) override;

protected:
    void Apply() override;
    bool Ok() override;
    void Cancel() override;

private:
    CChainList &m_lines;
    CLinesBackup m_backup;
    bool m_applied = false;
    bool m_tried = false;
};

// "Delete Straight/Curving Lines": every Apply starts from the lines as
// they were when the dialog opened.
class CDelCurvesDlg : public CLineDlgModel {
public:
    explicit CDelCurvesDlg(CChainList &lines);
    float m_tolerance = 0.95f;
    int m_mode = 0; // 0 straight, 1 curving
    void FieldChanged(int index) override;

protected:
    void Apply() override;
    bool Ok() override;
    void Cancel() override;

private:
    bool Delete();
    CChainList &m_lines;
    CLinesBackup m_backup;
    bool m_applied = false;
    bool m_tried = false;
};

// "Delete Lines by Type". The rectangle limits the deletion only while
// "Within Selected Rectangle Only" is ticked (it can be only when a
// rectangle is selected); otherwise every line is a candidate.
class CDelLineTypeDlg : public CLineDlgModel {
public:
    CDelLineTypeDlg(CChainList &lines, const RECT &selection);
    BOOL m_openLines = FALSE;
    BOOL m_closedLines = FALSE;
    BOOL m_duplicates = FALSE;
    BOOL m_withinRect = FALSE;
    void FieldChanged(int index) override;

protected:
    void Apply() override;
    bool Ok() override;
    void Cancel() override;

private:
    void DeleteTypes();
    CChainList &m_lines;
    RECT m_rect;
    CLinesBackup m_backup;
    bool m_applied = false;
};

// A dialog whose Apply runs its operation once for the values shown (the
// first Apply keeps a backup) and whose Cancel copies the backup back.
class CApplyOnceDlg : public CLineDlgModel {
public:
    CApplyOnceDlg(int resource, std::string caption, CChainList &lines);
    bool Applied() const { return m_applied; }
    void FieldChanged(int index) override;

protected:
    // The operation with the values read.
    virtual void Run() = 0;
    void Apply() override;
    bool Ok() override;
    void Cancel() override;

private:
    CLinesBackup m_backup;
    bool m_applied = false;
};

// "Remove Lines": the lines whose length, node count or area lies between
// Min and Max. The work is the view's (remove), which also repaints.
class CRemoveChainsDlg : public CApplyOnceDlg {
public:
    using RemoveFn = std::function<void(const RemoveLinesCriteria &)>;
    CRemoveChainsDlg(CChainList &lines, const RECT &selection, RemoveFn remove);
    unsigned m_min = 0;
    unsigned m_max = 4;
    int m_criterion = 0; // by length, by number of nodes, by area
    BOOL m_region = FALSE;
    RemoveLinesCriteria Criteria() const;

protected:
    void AfterRead() override;
    void Run() override;

private:
    RECT m_rect;
    RemoveFn m_remove;
};

// "Smooth Lines": Douglas-Peucker simplification through the view
// (smooth), which also keeps the threshold as the document's.
class CNodesThreshDialog : public CApplyOnceDlg {
public:
    using SmoothFn = std::function<void(float, const RECT &)>;
    CNodesThreshDialog(CChainList &lines, float threshold, const RECT &selection, SmoothFn smooth);
    float m_threshold = 1.0f;
    BOOL m_region = FALSE;

protected:
    void Run() override;
    void Help() override;

private:
    RECT m_rect;
    SmoothFn m_smooth;
};

// "Select Lines By Width": lines of a measured width range go to a layer.
class CLineWidDlg : public CLineDlgModel {
public:
    CLineWidDlg(CChainList &lines, CLayerList &layers);
    float m_min = 0.0f;
    float m_max = 1.0f;
    int m_into = 0; // 0 new layer, 1 current layer
    std::string m_name;
    void FieldChanged(int index) override;

protected:
    void Apply() override;
    bool Ok() override;
    void Cancel() override;

private:
    bool MoveLines();
    struct Saved {
        int layer;
        COLORREF color;
        int penStyle;
    };
    CChainList &m_lines;
    CLayerList &m_layers;
    std::vector<Saved> m_saved;
    bool m_savedTaken = false;
    bool m_applied = false;
};

#endif
