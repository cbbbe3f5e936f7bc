/*
 * Runs the Apply, OK and Cancel steps of dialogs that edit a shared list of lines, with fields
 * bound by address to members of the models. Changing a field clears m_applied, which tells OK
 * that the current values have not been carried out yet; OK straight after an unchanged Apply adds
 * nothing. Cancel goes back through a backup of the list or, when selecting by width, through
 * saved attributes of the lines. The backup is taken in the constructor or at the first Apply,
 * depending on the dialog. Two of the dialogs share one Apply, OK and Cancel sequence and supply
 * only the operation itself through Run.
 */
#include "vector/LineEditDlgModels.h"

#include <utility>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/Layer.h"

namespace {

constexpr const char *kNoBackup = "Not enough memory.";

// An empty rectangle stands for no limit by region, so it is passed on whenever the region box is
// off or nothing is selected.
const RECT kNoRect{0, 0, 0, 0};

} // namespace

// --- B-Spline Smoothing ----------------------------------------------------------------

CBSplineDlg::CBSplineDlg(CChainList &lines) : CLineDlgModel(199, "B-Spline Smoothing"), m_lines(lines), m_backup(lines)
{
    m_hasApply = true;
    AddRanged(DlgFieldKind::UInt, 361, "Number of nodes to be added between existing nodes: ", &m_nodes, 2, 100);
}

void CBSplineDlg::FieldChanged(int)
{
    m_applied = false;
}

// Shared by Apply and OK. m_applied is set only on success, so after a failed run the next Apply
// or OK tries again.
bool CBSplineDlg::Smooth()
{
    BOOL ok;
    {
        // The inner block ends the busy cursor before LinesChanged is called.
        CBusyCursor busy;
        ok = m_lines.BSplineSmoothAll(1, static_cast<int>(m_nodes));
    }
    if (!ok)
        return false;
    m_applied = true;
    LinesChanged();
    return true;
}

// Example: Apply with 3 nodes, change the field to 5 and Apply again: the second run smooths the
// already smoothed lines, yet the backup still holds the lines from before the first run, so
// Cancel undoes both.
void CBSplineDlg::Apply()
{
    if (m_applied) {
        Ui().Message("B-Spline smoothing has been done. Select OK to confirm.", MsgIcon::Information);
        return;
    }
    // The backup holds the lines as they were before the first Apply; a
    // later Apply (after the value changed) smooths on from there.
    if (!m_backup.Taken() && !m_backup.Take()) {
        Ui().Message("Not enough memory for apply.", MsgIcon::Error);
        return;
    }
    Smooth();
}

// Runs without taking a backup, since Cancel can no longer follow. After a changed value it
// smooths on top of what Apply left.
bool CBSplineDlg::Ok()
{
    if (!m_applied)
        Smooth();
    return true;
}

void CBSplineDlg::Cancel()
{
    // No backup means that Apply never got as far as smoothing, so the lines are as they were.
    if (!m_backup.Taken())
        return;
    m_backup.RestoreByMoving();
    LinesChanged();
}

// --- Close Polygons --------------------------------------------------------------------

CCloseDlg::CCloseDlg(CChainList &lines) : CLineDlgModel(225, "Close Polygons"), m_lines(lines), m_backup(lines)
{
    m_hasApply = true;
    AddRanged(DlgFieldKind::Float, 167, "", &m_distance, 0, 10000000).group = "Max Distance Between Line Ends";
    // Taken on opening, not at the first Apply. A failure is not reported here; Apply checks
    // Taken() and refuses to run, while OK can still go ahead.
    m_backup.Take();
}

void CCloseDlg::FieldChanged(int)
{
    m_applied = false;
}

// Sets two flags with different lives: m_applied falls back when the distance changes, but m_tried
// stays set, because the lines remain altered and Cancel has to know it. A second Apply works on
// the lines as the first left them.
void CCloseDlg::Apply()
{
    if (!m_backup.Taken()) {
        Ui().Message(kNoBackup, MsgIcon::Error);
        return;
    }
    m_lines.CloseChains(m_distance);
    m_applied = true;
    m_tried = true;
    LinesChanged();
}

bool CCloseDlg::Ok()
{
    if (!m_applied) {
        m_lines.CloseChains(m_distance);
        LinesChanged();
    }
    return true;
}

void CCloseDlg::Cancel()
{
    if (!m_tried)
        return;
    m_backup.RestoreByCopying();
    LinesChanged();
}

// --- Delete Straight/Curving Lines -----------------------------------------------------

CDelCurvesDlg::CDelCurvesDlg(CChainList &lines)
    : CLineDlgModel(226, "Delete Straight/Curving Lines"), m_lines(lines), m_backup(lines)
{
    m_hasApply = true;
    AddRanged(DlgFieldKind::Float, 182, "(0 - 1: 0 for curving and 1 for total straight lines)", &m_tolerance, 0, 1)
        .group = "Curvature Tolerance";
    // The choice is stored as an index from 0, so 1 is "Delete Curving Lines", the case in which
    // DeleteChainsByStraightness gets TRUE.
    AddRadio(417, {"Delete Straight Lines", "Delete Curving Lines"}, &m_mode);
    m_backup.Take();
}

void CDelCurvesDlg::FieldChanged(int)
{
    m_applied = false;
}

// Deletes with the current tolerance and mode, first putting back what an earlier try deleted.
// With Apply at 0.9 and then at 0.5, the second run judges the full set of lines, not the
// survivors of the first. Answers false, with nothing deleted by this call, when there is no
// backup to work from.
bool CDelCurvesDlg::Delete()
{
    if (m_tried) {
        // Every try starts from the lines as they were when the dialog opened.
        if (!m_backup.RestoreByCopying()) {
            Ui().Message(kNoBackup, MsgIcon::Error);
            return false;
        }
    } else if (!m_backup.Taken()) {
        Ui().Message(kNoBackup, MsgIcon::Error);
        return false;
    }
    m_lines.DeleteChainsByStraightness(m_mode == 1 ? TRUE : FALSE, m_tolerance);
    m_applied = true;
    m_tried = true;
    LinesChanged();
    return true;
}

void CDelCurvesDlg::Apply()
{
    Delete();
}

// Three cases: the result on screen matches the fields and stands; nothing was tried and there is
// no backup, so the lines are deleted directly; otherwise Delete runs, which undoes an earlier try
// with other values first.
bool CDelCurvesDlg::Ok()
{
    if (m_applied)
        return true;
    if (!m_tried && !m_backup.Taken()) {
        // Nothing to give back later, so no copy is needed to delete.
        m_lines.DeleteChainsByStraightness(m_mode == 1 ? TRUE : FALSE, m_tolerance);
        LinesChanged();
        return true;
    }
    Delete();
    return true;
}

void CDelCurvesDlg::Cancel()
{
    if (!m_tried)
        return;
    // The last use of the backup, so its lines can be moved back rather than copied.
    m_backup.RestoreByMoving();
    LinesChanged();
}

// --- Delete Lines by Type --------------------------------------------------------------

CDelLineTypeDlg::CDelLineTypeDlg(CChainList &lines, const RECT &selection)
    : CLineDlgModel(151, "Delete Lines by Type"), m_lines(lines), m_rect(selection), m_backup(lines)
{
    m_hasApply = true;
    Add(DlgFieldKind::Check, 207, "Open Ends Lines", &m_openLines).group = "Line Types To Delete";
    Add(DlgFieldKind::Check, 227, "Closed Polygons", &m_closedLines);
    Add(DlgFieldKind::Check, 228, "Duplicates", &m_duplicates);
    // The box can be ticked only when the dialog was opened with a selected rectangle.
    Add(DlgFieldKind::Check, 229, "Within Selected Rectangle Only", &m_withinRect).enabled =
        IsRectEmpty(&m_rect) == FALSE;
}

void CDelLineTypeDlg::FieldChanged(int)
{
    m_applied = false;
}

// Does the work for both Apply and OK and takes no backup itself, so Apply must have taken one
// before calling it.
void CDelLineTypeDlg::DeleteTypes()
{
    {
        CBusyCursor busy;
        // From here on an empty rect means the whole list; the box counts only together with a
        // real selection.
        const RECT rect = m_withinRect && !IsRectEmpty(&m_rect) ? m_rect : kNoRect;
        if (m_duplicates)
            m_lines.DeleteDuplicates();
        if (m_openLines && m_closedLines) {
            // Open and closed together are every line (of the rectangle).
            if (IsRectEmpty(&rect))
                m_lines.DeleteAll();
            else
                m_lines.DeleteChainsInRect(rect);
        } else if (m_openLines || m_closedLines) {
            // Just one of the two flags is set here, and both are passed so that the callee knows
            // which kind to delete.
            m_lines.DeleteChainsByClosure(rect, m_openLines, m_closedLines);
        }
    }
    LinesChanged();
}

void CDelLineTypeDlg::Apply()
{
    if (!m_openLines && !m_closedLines && !m_duplicates) {
        Ui().Message("Please select one or more line types to delete.", MsgIcon::Error);
        return;
    }
    // Taken once only. When the types are changed and applied again, the backup must keep the
    // lines from before the first deletion, or Cancel would bring back a half-deleted list.
    if (!m_backup.Taken()) {
        CBusyCursor busy;
        if (!m_backup.Take()) {
            Ui().Message("Out of memory. Can not continue this operation.", MsgIcon::Error);
            return;
        }
    }
    DeleteTypes();
    m_applied = true;
}

bool CDelLineTypeDlg::Ok()
{
    // With no type ticked, OK closes without deleting, whereas Apply asks for a choice.
    if (!m_applied && (m_openLines || m_closedLines || m_duplicates))
        DeleteTypes();
    m_backup.Discard();
    return true;
}

void CDelLineTypeDlg::Cancel()
{
    if (!m_backup.Taken())
        return;
    m_backup.RestoreByMoving();
    LinesChanged();
}

// --- Apply once, Cancel by copying ------------------------------------------------------

CApplyOnceDlg::CApplyOnceDlg(int resource, std::string caption, CChainList &lines)
    : CLineDlgModel(resource, std::move(caption)), m_backup(lines)
{
    m_hasApply = true;
    // Open at the corner, as Snap Lines does: Apply shows its result on the
    // lines the dialog would otherwise cover.
    m_corner = true;
}

void CApplyOnceDlg::FieldChanged(int)
{
    m_applied = false;
}

// Repeated presses with unchanged fields do nothing. After a change Run works on the lines as the
// last run left them, while the backup stays the one from before the first.
void CApplyOnceDlg::Apply()
{
    if (m_applied)
        return;
    if (!m_backup.Taken()) {
        CBusyCursor busy;
        if (!m_backup.Take()) {
            Ui().Message(kNoBackup, MsgIcon::Error);
            return;
        }
    }
    m_applied = true;
    Run();
    LinesChanged();
}

// Without a valid Apply the operation runs here with no new backup, so lack of memory for one does
// not stop OK.
bool CApplyOnceDlg::Ok()
{
    if (!m_applied) {
        Run();
        LinesChanged();
    }
    return true;
}

void CApplyOnceDlg::Cancel()
{
    if (!m_backup.Taken())
        return;
    m_backup.RestoreByCopying();
    LinesChanged();
}

// --- Remove Lines ----------------------------------------------------------------------

CRemoveChainsDlg::CRemoveChainsDlg(CChainList &lines, const RECT &selection, RemoveFn remove)
    : CApplyOnceDlg(118, "Remove Lines", lines), m_rect(selection), m_remove(std::move(remove))
{
    Add(DlgFieldKind::UInt, 169, "Min", &m_min).group = "Enter Thresholds:";
    AddRanged(DlgFieldKind::UInt, 113, "Max", &m_max, 1, 100000);
    AddRadio(170, {"By Length", "By Number of Nodes", "By Area"}, &m_criterion);
    Add(DlgFieldKind::Check, 148, "Lines in selected region", &m_region).enabled = IsRectEmpty(&m_rect) == FALSE;
}

// Puts the thresholds in order and drops a region choice that has no rectangle behind it: Min 50
// and Max 10 become 10 and 50. Criteria relies on this having run.
void CRemoveChainsDlg::AfterRead()
{
    if (m_max < m_min)
        std::swap(m_min, m_max);
    if (IsRectEmpty(&m_rect))
        m_region = FALSE;
}

RemoveLinesCriteria CRemoveChainsDlg::Criteria() const
{
    // Max is at most 100000 and Min not above it once read.
    RemoveLinesCriteria c;
    c.low = static_cast<int32_t>(m_min);
    c.high = static_cast<int32_t>(m_max);
    c.area = m_region ? m_rect : kNoRect;
    c.mode = m_criterion;
    return c;
}

// An empty callback is skipped, since calling an empty std::function throws.
void CRemoveChainsDlg::Run()
{
    if (m_remove)
        m_remove(Criteria());
}

// --- Smooth Lines ----------------------------------------------------------------------

CNodesThreshDialog::CNodesThreshDialog(CChainList &lines, float threshold, const RECT &selection, SmoothFn smooth)
    : CApplyOnceDlg(111, "Smooth Lines", lines), m_threshold(threshold), m_rect(selection),
      m_smooth(std::move(smooth))
{
    m_hasHelp = true;
    AddRanged(DlgFieldKind::Float, 113, "Enter smoothing threshold value:", &m_threshold, 0, 1000);
    Add(DlgFieldKind::Check, 148, "Lines in the selected region", &m_region).enabled = IsRectEmpty(&m_rect) == FALSE;
}

void CNodesThreshDialog::Run()
{
    // The rectangle is tested here as well as the box, because this dialog does not clear m_region
    // after reading.
    if (m_smooth)
        m_smooth(m_threshold, m_region && !IsRectEmpty(&m_rect) ? m_rect : kNoRect);
}

void CNodesThreshDialog::Help()
{
    Ui().Message("The threshold is a distance between a node and the line. A node is removed if within the range. Use "
                 "1 or a small value for the first time. If 0 is defined, only duplicate or redundant nodes are "
                 "removed.",
                 MsgIcon::Information);
}

// --- Select Lines By Width -------------------------------------------------------------

CLineWidDlg::CLineWidDlg(CChainList &lines, CLayerList &layers)
    : CLineDlgModel(236, "Select Lines By Width"), m_lines(lines), m_layers(layers)
{
    m_hasApply = true;
    Add(DlgFieldKind::Float, 444, "Min", &m_min).group = "Line Width Range";
    Add(DlgFieldKind::Float, 445, "Max", &m_max);
    AddRadio(290, {"New Layer", "Current Layer"}, &m_into).group = "Into Layer";
    Add(DlgFieldKind::Text, 447, "", &m_name);
}

void CLineWidDlg::FieldChanged(int)
{
    m_applied = false;
}

// Finds the target layer's ID and colour, then gives both to the lines whose measured width fits
// the range. False means that there was no target layer; a range that matches no line still counts
// as done and only skips LinesChanged.
bool CLineWidDlg::MoveLines()
{
    int id;
    COLORREF color;
    if (m_into == 1) {
        const CLayer *layer = m_layers.GetCurrentLayer();
        if (!layer)
            return false;
        id = layer->m_id;
        color = layer->m_color;
    } else {
        if (m_name.empty()) {
            Ui().Message("Please enter a name for the new layer to continue.");
            return false;
        }
        // Must come before the lookup by name, so that a layer just added is found and its colour
        // can be used.
        id = m_layers.GetOrAddLayerId(m_name);
        const CLayer *layer = m_layers.FindLayerByName(m_name);
        color = layer ? layer->m_color : m_layers.GetLayerColor(id);
    }
    if (m_lines.SetLayerByMeasuredWidth(m_min, m_max, id, color) > 0)
        LinesChanged();
    return true;
}

void CLineWidDlg::Apply()
{
    // Saved at the first Apply only, in list order; a later Apply would otherwise record layers
    // and colours that the dialog itself had set.
    if (!m_savedTaken) {
        m_saved.clear();
        m_saved.reserve(static_cast<size_t>(m_lines.GetCount()));
        for (const CChain *c : m_lines)
            m_saved.push_back({c->m_layer, c->m_color, c->m_penStyle});
        m_savedTaken = true;
    }
    if (MoveLines())
        m_applied = true;
}

// When no Apply stands, the answer is that of MoveLines, so an empty name for a new layer makes OK
// answer false.
bool CLineWidDlg::Ok()
{
    return m_applied || MoveLines();
}

void CLineWidDlg::Cancel()
{
    // The lines themselves do not change while the dialog is open; only
    // their layer, colour and pen are given back.
    if (!m_savedTaken || m_saved.size() != static_cast<size_t>(m_lines.GetCount()))
        return;
    size_t i = 0;
    for (CChain *c : m_lines) {
        c->m_layer = m_saved[i].layer;
        c->m_color = m_saved[i].color;
        c->m_penStyle = m_saved[i].penStyle;
        i++;
    }
    LinesChanged();
}
