// The small dialogs of the vector commands as models without Qt: each one
// is a list of fields (edits, check boxes, radio groups, static texts) over
// its public members, the range of every edit, and what its buttons do.
// One generic Qt widget (vector/ui/LineParamDlgs.h) lays the fields out;
// tests press the same buttons with the texts a person would type.
//
// Field texts: an edit's text, "1"/"0" for a check box, the chosen index of
// a radio group ("-1" for none), the text of a static. Reading them (OK,
// and Apply where there is one) checks every edit against its range first
// and takes nothing when one is refused; the refusal is shown with the
// standard range prompt and the dialog stays open.
#ifndef ZEL_VECTOR_LINEPARAMDLGMODELS_H
#define ZEL_VECTOR_LINEPARAMDLGMODELS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

class CChainList;

enum class DlgFieldKind { Int, UInt, Float, Double, Check, Radio, Static, Text };

struct DlgField {
    DlgFieldKind kind = DlgFieldKind::Int;
    int control = 0;                  // the control's resource number
    std::string label;                // beside the control (a check box's own text)
    std::string group;                // a group box that starts at this field ("" none)
    std::vector<std::string> choices; // a radio group's buttons, index order
    void *value = nullptr;            // int, unsigned, float, double, BOOL, int (radio) or std::string
    bool ranged = false;
    double low = 0.0, high = 0.0;
    bool enabled = true;
};

class CLineDlgModel {
public:
    CLineDlgModel(int resource, std::string caption) : m_resource(resource), m_caption(std::move(caption)) {}
    virtual ~CLineDlgModel() = default;
    CLineDlgModel(const CLineDlgModel &) = delete;
    CLineDlgModel &operator=(const CLineDlgModel &) = delete;

    int Resource() const { return m_resource; }
    const std::string &Caption() const { return m_caption; }
    const std::vector<DlgField> &Fields() const { return m_fields; }
    bool HasApply() const { return m_hasApply; }
    // Whether Apply can be pressed now (a dialog may allow it only once).
    virtual bool ApplyEnabled() const { return true; }
    bool HasHelp() const { return m_hasHelp; }
    bool CornerPlacement() const { return m_corner; }
    int FocusField() const { return m_focus; } // -1: the first control
    int IndexOfControl(int control) const;

    // The member's value as the field shows it.
    std::string FieldText(size_t index) const;
    // The current texts of every field.
    std::vector<std::string> Texts() const;

    // Reads the texts into the members (data exchange); false, with the
    // range prompt shown and nothing taken, when an edit is refused.
    // RefusedField() then names it.
    bool TakeTexts(const std::vector<std::string> &texts);
    int RefusedField() const { return m_refused; }

    // The buttons. Apply and OK read the texts first (the same checks in
    // both); OK returns true when the dialog closes.
    void PressApply(const std::vector<std::string> &texts);
    bool PressOk(const std::vector<std::string> &texts);
    void PressCancel() { Cancel(); }
    void PressHelp() { Help(); }
    // The person changed a field (typing, ticking, choosing).
    virtual void FieldChanged(int /*index*/) {}

    // Called after every change of the lines the view must show: the view
    // repaints and tells its tools that the lines changed.
    std::function<void()> m_onLinesChanged;

protected:
    DlgField &Add(DlgFieldKind kind, int control, std::string label, void *value);
    DlgField &AddRanged(DlgFieldKind kind, int control, std::string label, void *value, double low, double high);
    DlgField &AddRadio(int control, std::vector<std::string> choices, int *value);
    // Hooks of the buttons, the members read already.
    virtual void AfterRead() {}
    virtual void Apply() {}
    virtual bool Ok() { return true; }
    virtual void Cancel() {}
    virtual void Help() {}
    void LinesChanged() const
    {
        if (m_onLinesChanged)
            m_onLinesChanged();
    }

    std::vector<DlgField> m_fields;
    bool m_hasApply = false;
    bool m_hasHelp = false;
    bool m_corner = false;
    int m_focus = -1;

private:
    int m_resource;
    std::string m_caption;
    int m_refused = -1;
};

// A copy of the document's lines that Cancel gives back exactly: the lines
// with every field and whether polygons were built, so that the lines are
// again what was saved when they were.
class CLinesBackup {
public:
    explicit CLinesBackup(CChainList &lines);
    ~CLinesBackup();
    CLinesBackup(const CLinesBackup &) = delete;
    CLinesBackup &operator=(const CLinesBackup &) = delete;

    // A deep copy of the lines; false (and an empty backup) when memory ran
    // out before every line was copied.
    bool Take();
    bool Taken() const { return m_taken; }
    // The document's lines deleted and the backup's moved in; the backup is
    // empty and not taken afterwards.
    void RestoreByMoving();
    // The document's lines replaced by copies of the backup's, which stays.
    bool RestoreByCopying();
    void Discard();
    const CChainList &Copy() const { return *m_copy; }

private:
    void RestoreFlags();

    CChainList &m_lines;
    CChainList *m_copy;
    bool m_taken = false;
    int m_polygonsBuilt = 0;
};

// --- Dialogs that only collect values; the command applies them after OK ---

// "ID Range Dialog": Auto Line IDs and Auto Point IDs.
class CIDRangeDlg : public CLineDlgModel {
public:
    CIDRangeDlg();
    int m_start = 0;
    int m_increment = 1;
    BOOL m_unlabeledOnly = TRUE;
};

// "Convert Line and Point IDs": new ID = old ID x scale + offset.
class CConvertIDDlg : public CLineDlgModel {
public:
    CConvertIDDlg();
    float m_scale = 1.0f;
    float m_offset = 0.0f;
    BOOL m_lines = TRUE;
    BOOL m_points = TRUE;
};

// "Delete Lines In ID Range".
class CDelChainsDlg : public CLineDlgModel {
public:
    CDelChainsDlg();
    int m_from = 0;
    int m_to = 0;
};

// "Enter Contour Values" of the line editor's contour mode.
class CContourDlg : public CLineDlgModel {
public:
    explicit CContourDlg(long lineCount = -1);
    std::string m_count; // "%ld" of the lines crossed; empty when not given
    float m_start = 0.0f;
    float m_increment = 0.0f;
};

// "Define Line Types": a layer's pen style and thickness.
class CLineType : public CLineDlgModel {
public:
    explicit CLineType(bool paperMode = false);
    int m_style = 0; // 0 solid .. 4 dash-dot-dot
    float m_thickness = 0.0f;
    std::string m_unit;
};

// "Fill Hatch": the hatch of the selected layers; -1 when none was chosen.
class CFillHatch : public CLineDlgModel {
public:
    CFillHatch();
    int m_hatch = -1;
};

// "Regroup Text Blocks ".
class CRegoupDlg : public CLineDlgModel {
public:
    explicit CRegoupDlg(float linkDistance = 0.0f);
    float m_distance = 0.0f;
    BOOL m_singleOnly = TRUE;
};

// "Auto Tracing Parameters": the line editor's smoothing threshold.
class CTraceSmoothDlg : public CLineDlgModel {
public:
    explicit CTraceSmoothDlg(double threshold = 1.0);
    double m_threshold = 1.0;
};

#endif
