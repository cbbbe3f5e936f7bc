// The control-point dialogs that are not coordinate converters: the
// "Control Point Statistics" report, which checks each point against the
// bilinear fit of all of them, and the small "Control Point" dialog in which
// the control-point tool takes a point's image and map coordinates. Both
// are models here; the windows are in georef/ui and reach the commands
// and the tool through CControlPointDialogs, which tests answer by script.
#ifndef ZEL_GEOREF_CONTROLPTSTATS_H
#define ZEL_GEOREF_CONTROLPTSTATS_H

#include <string>
#include <vector>

#include "georef/ControlPt.h"
#include "platform/Prompts.h"

// One point against a bilinear transform (a, b): the transform at the
// source and the absolute differences from the target.
struct CtrlPtResidual {
    double calculatedX = 0.0, calculatedY = 0.0;
    double errorX = 0.0, errorY = 0.0;
};
CtrlPtResidual ComputeCtrlPtResidual(const CControlPt &pt, const double a[4], const double b[4]);

// The statistics report ("Control Point Statistics").
class CCtrlPtStatModel {
public:
    // The eight read-only fields in the order the dialog shows them.
    enum Field {
        kSourceX,     // "Pixel Coordinate (From)", "%.1f"
        kSourceY,
        kTargetX,     // "New Coordinate (To)", "%.5f"
        kTargetY,
        kCalculatedX, // "Calculated Coord (To)", "%.5f"
        kCalculatedY,
        kErrorX,      // "Estimated Error ", "%.5f"
        kErrorY,
        kFieldCount
    };

    explicit CCtrlPtStatModel(CControlPtList &points) : m_points(points) {}

    // Fits the bilinear transform of all points into the list's cache and
    // shows the first point. False, with "Error calculate transformation
    // parameters." said, when the fit fails: the report then lists nothing
    // and its fields stay empty.
    bool Open();
    // The combo box's texts: the points' numbers from 0.
    const std::vector<std::string> &Entries() const { return m_entries; }
    // Shows the point of that number; anything outside the list changes
    // nothing (false).
    bool Select(int index);
    int GetSelection() const { return m_selection; }
    const std::string &FieldText(Field f) const { return m_fields[f]; }

private:
    void ShowPoint(const CControlPt &pt);

    CControlPtList &m_points;
    std::vector<std::string> m_entries;
    std::string m_fields[kFieldCount];
    int m_selection = -1;
};

// The "Control Point" dialog: where a point lies on the image ("From
// (Current Location)") and where on the map ("To (Enter Target Coord)").
class CCtrlPtDlgModel {
public:
    enum Field { kFromX, kFromY, kToX, kToY, kFieldCount };

    double m_value[kFieldCount] = {0.0, 0.0, 0.0, 0.0};

    // The point's four coordinates into the fields, and back.
    void ShowPoint(const CControlPt &pt);
    void ApplyTo(CControlPt &pt) const;

    std::string FieldText(Field f) const;
    // A typed number into its field; false, the field unchanged, with
    // "Please enter a number." said when the text is none.
    bool TakeField(Field f, const std::string &text);
    // All four texts in order, as OK takes them; false at the first refused.
    bool TakeFields(const std::string texts[kFieldCount]);
};

// How the commands and the tool show the two dialogs. The desktop installs
// its windows; tests install scripted answers; without dialogs installed
// the control-point dialog counts as cancelled and the report shows nothing.
class CControlPointDialogs {
public:
    virtual ~CControlPointDialogs() = default;
    // Modal; true on OK with the model holding the values typed.
    virtual bool RunControlPointDlg(CCtrlPtDlgModel &model) = 0;
    // Modal, until OK; the model is not opened yet.
    virtual void RunStatisticsDlg(CCtrlPtStatModel &model) = 0;
};

#endif
