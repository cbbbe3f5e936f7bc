/*
 * Turns mouse clicks into edits of the document's control points, according to the sub-mode
 * OnCommand last chose. A press creates a point, notes a map position, or looks up the nearest
 * point to move, delete, modify or check it; only a move goes on through OnMouseMove and
 * OnLButtonUp. Changes go through Recorded, and UndoOn takes back the last one. The picked map
 * position is one static shared by all tool objects, while the cross that marks it belongs to the
 * tool that picked it.
 */
#include "view/ControlPointTool.h"

#include <cstdlib>
#include <iterator>

#include "app/CursorStatus.h"
#include "app/ZelDoc.h"
#include "georef/ControlPtStats.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Menus.h"
#include "res/Resource.h"

namespace {

// Cursors of the sub-modes (pictures are the view's business).
constexpr int kCursorDelete = 105;
constexpr int kCursorMove = 106;
constexpr int kCursorCheck = 120;

const COLORREF kPickCrossColour = RGB(200, 50, 0);

struct ModeCommand {
    UINT id;
    int mode;
    int cursor;
};

// One row per sub-mode. OnCommand, PrepareMenu and GetCommandCheck all search this table, so a
// sub-mode without a row could be neither chosen nor shown as checked.
const ModeCommand kModeCommands[] = {
    {ID_CTRLPT_NEW, kCtrlPtNew, kCursorCross},     {ID_CTRLPT_MOVE, kCtrlPtMove, kCursorMove},
    {ID_CTRLPT_DELETE, kCtrlPtDelete, kCursorDelete}, {ID_CTRLPT_MODIFY, kCtrlPtModify, kCursorCross},
    {ID_CTRLPT_CHECK, kCtrlPtCheck, kCursorCheck}, {ID_CTRLPT_PICK, kCtrlPtPick, kCursorCheck},
};

// New and Pick never ask for a text, since OnLButtonDown returns for them before it looks for a
// point; the default is therefore Check's.
const char *NoPointMessage(int mode)
{
    switch (mode) {
    case kCtrlPtMove: return "Please select a control point to move.";
    case kCtrlPtDelete: return "Please select a control point to delete.";
    case kCtrlPtModify: return "Please select a control point to modify.";
    default: return "Please select a control point to check.";
    }
}

// An image coordinate to 7 digits, so that the dialog shows 975.053 and
// not the float's binary tail.
double AsTyped(float v)
{
    // Rounds in decimal by going through text: the float nearest 975.053 widens to about
    // 975.05298, prints as 975.053 and is read back as the double nearest to that.
    return std::strtod(FormatC("%.7g", static_cast<double>(v)).c_str(), nullptr);
}

// The dialog's answer, or cancelled when no dialogs are installed.
bool RunPointDialog(CCtrlPtDlgModel &model)
{
    CControlPointDialogs *dialogs = Prompts<CControlPointDialogs>::Get();
    return dialogs && dialogs->RunControlPointDlg(model);
}

} // namespace

SharedPickedPoint &SharedPickedCtrlPoint()
{
    static SharedPickedPoint picked;
    return picked;
}

CControlPtsTool::CControlPtsTool(ToolHost &host)
    : CUndoTool(host, kCursorArrow, kMenuCtrlPtTool, static_cast<int>(std::size(kMenuCtrlPtTool)))
{
    m_cursorId = kCursorCross;
}

CControlPtsTool::~CControlPtsTool() = default;

void CControlPtsTool::Draw(DrawContext &dc)
{
    const DrawingView &view = m_host.GetDrawingView();
    // The circle is placed at the point's current source, which OnMouseMove has already changed,
    // so it follows the drag.
    if (m_drag.IsDragging() && m_picked) {
        const CPointf c = view.ImageToClientPointf(m_picked->SourcePointf());
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        dc.SetInvert(true);
        dc.SetPen(Pen{});
        dc.SetBrush(Brush{});
        dc.Ellipse(RECT{x - 7, y - 7, x + 8, y + 8});
        dc.SetInvert(false);
    }
    // Both conditions are needed: m_showPickCross says that this tool made the pick, the shared
    // flag that no New has used it yet. A New in another window clears only the shared flag, which
    // is enough to end the cross here at the next drawing.
    if (m_showPickCross && SharedPickedCtrlPoint().flag) {
        const CPointf c = view.ImageToClientPointf(m_pickCross);
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        dc.SetPen(Pen{PenStyle::Solid, 1, kPickCrossColour});
        const POINT across[2] = {{x - 5, y}, {x + 6, y}};
        const POINT down[2] = {{x, y - 5}, {x, y + 6}};
        dc.Polyline(across, 2);
        dc.Polyline(down, 2);
    }
}

// Looks the point up and reports a miss itself, so callers just return on null. Only a distance
// above the limit is refused; a click exactly 50 pixels away still takes the point.
CControlPt *CControlPtsTool::PointNear(const CPointf &at) const
{
    CZelDoc *doc = Document();
    CControlPt *pt = doc ? doc->Georef().EditControlPoints(kToolUndoEdit)->FindNearest(at) : nullptr;
    // An empty list has nothing to act on either.
    if (!pt || pt->DistanceToSource(at) > kCtrlPtPickDistance) {
        Ui().Message(NoPointMessage(m_mode), MsgIcon::Information);
        return nullptr;
    }
    return pt;
}

void CControlPtsTool::NewPoint(const CPointf &at)
{
    CZelDoc *doc = Document();
    if (!doc)
        return;
    // The click gives the proposed source. The target comes from the shared point when its flag is
    // set, and otherwise repeats the click.
    SharedPickedPoint &shared = SharedPickedCtrlPoint();
    CCtrlPtDlgModel model;
    model.m_value[CCtrlPtDlgModel::kFromX] = AsTyped(at.x);
    model.m_value[CCtrlPtDlgModel::kFromY] = AsTyped(at.y);
    // The picked map point keeps all the float holds.
    model.m_value[CCtrlPtDlgModel::kToX] = shared.flag ? shared.x : AsTyped(at.x);
    model.m_value[CCtrlPtDlgModel::kToY] = shared.flag ? shared.y : AsTyped(at.y);
    // Cancel keeps the picked point for the next try.
    if (!RunPointDialog(model))
        return;
    const auto points = doc->Georef().EditControlPoints(kToolUndoEdit);
    CControlPt *pt = points->AddNew();
    if (!pt)
        return;
    // Undoing a New frees the whole point, so it can be recorded before ApplyTo has filled in its
    // values.
    Recorded([pt](CCtrlPtUndo &record) { return record.RecordAdded(pt); });
    // The pick is used up only once a point exists, so a failed AddNew keeps it just as Cancel
    // does.
    shared.flag = 0;
    m_showPickCross = false;
    model.ApplyTo(*pt);
    m_host.Invalidate();
}

void CControlPtsTool::PickPoint(const ToolPoint &p)
{
    // Where the status bar showed the cursor: image pixels, map or paper
    // coordinates, whichever the window shows.
    const CursorStatus &cursor = SharedCursorStatus();
    SharedPickedPoint &shared = SharedPickedCtrlPoint();
    shared.x = static_cast<float>(cursor.x);
    shared.y = static_cast<float>(cursor.y);
    shared.flag = 1;
    m_showPickCross = true;
    // Two positions are kept: the shared one in the status bar's coordinates, for New to propose
    // as target, and this one in image pixels, which Draw converts to the window.
    m_pickCross = p.image;
    m_host.UpdateFeedback();
    SetStatusText(FormatC("Point X=%.2f, Y=%.2f is picked for the source image. Use New Control Point to accept the "
                          "point.",
                          static_cast<double>(shared.x), static_cast<double>(shared.y)));
}

void CControlPtsTool::OnLButtonDown(const ToolPoint &p)
{
    CZelDoc *doc = Document();
    if (!doc)
        return;
    // New and Pick work on a bare position and must leave before PointNear, which would refuse a
    // click far from the existing points.
    switch (m_mode) {
    case kCtrlPtNew: NewPoint(p.image); return;
    case kCtrlPtPick: PickPoint(p); return;
    default: break;
    }
    CControlPt *pt = PointNear(p.image);
    if (!pt)
        return;
    switch (m_mode) {
    case kCtrlPtMove:
        // Recorded at the press, while the point still has its old source; OnMouseMove writes the
        // new one straight into the point.
        Recorded([pt](CCtrlPtUndo &record) { return record.RecordMoved(pt); });
        m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
        m_picked = pt;
        m_pickedSource[0] = static_cast<float>(pt->m_sourceX);
        m_pickedSource[1] = static_cast<float>(pt->m_sourceY);
        m_moved = false;
        m_host.UpdateFeedback();
        break;
    case kCtrlPtDelete: {
        const auto points = doc->Georef().EditControlPoints(kToolUndoEdit);
        // When recording fails the point is deleted outright, so the click still has its effect
        // but leaves nothing to undo.
        if (!Recorded([&](CCtrlPtUndo &record) { return record.RecordDeleted(*points, pt); }))
            points->Delete(pt);
        m_host.Invalidate();
        break;
    }
    case kCtrlPtModify: {
        CCtrlPtDlgModel model;
        model.ShowPoint(*pt);
        // A cancelled dialog changed nothing and leaves nothing to undo.
        if (!RunPointDialog(model))
            return;
        const auto points = doc->Georef().EditControlPoints(kToolUndoEdit);
        // Has to come before ApplyTo, which overwrites the values that undo needs.
        Recorded([pt](CCtrlPtUndo &record) { return record.RecordModified(pt); });
        model.ApplyTo(*pt);
        m_host.Invalidate();
        break;
    }
    case kCtrlPtCheck: {
        std::string report;
        doc->Georef().EditControlPoints(kToolUndoEdit)->FormatResidual(pt, report);
        Ui().Message(report, MsgIcon::Information);
        break;
    }
    default: break;
    }
}

void CControlPtsTool::OnMouseMove(const ToolPoint &p)
{
    if (m_mode != kCtrlPtMove || !m_drag.IsDragging())
        return;
    m_drag.MoveRect(p.client.x, p.client.y);
    if (!m_picked)
        return;
    // The source follows the mouse; the map position stays.
    m_picked->m_sourceX = p.image.x;
    m_picked->m_sourceY = p.image.y;
    // Tells OnLButtonUp to redraw the window; during the drag only the feedback is refreshed.
    m_moved = true;
    m_drag.StorePrevious();
    m_host.UpdateFeedback();
}

// May be called with no drag running. m_picked is cleared in either case, so no pointer into the
// list is kept between drags.
void CControlPtsTool::EndDrag()
{
    if (m_drag.IsDragging())
        m_drag.End();
    m_picked = nullptr;
}

void CControlPtsTool::OnLButtonUp(const ToolPoint &)
{
    if (m_mode != kCtrlPtMove || !m_drag.IsDragging())
        return;
    const bool moved = m_moved;
    // A click without a move counts as a change too, as it always has.
    EndDrag();
    if (moved)
        m_host.Invalidate();
    else
        m_host.UpdateFeedback();
}

void CControlPtsTool::PrepareMenu()
{
    for (const ModeCommand &c : kModeCommands)
        m_menu.Check(c.id, c.mode == m_mode);
}

// Returns 1 for the current sub-mode, 0 for another one, and -1 for a command that is not a
// sub-mode at all.
int CControlPtsTool::GetCommandCheck(UINT id) const
{
    for (const ModeCommand &c : kModeCommands)
        if (c.id == id)
            return c.mode == m_mode ? 1 : 0;
    return -1;
}

BOOL CControlPtsTool::OnCommand(UINT id)
{
    if (id == ID_EDIT_UNDO) {
        Undo();
        return TRUE;
    }
    for (const ModeCommand &c : kModeCommands)
        if (c.id == id) {
            // Must come before the mode changes: OnLButtonUp ends a drag only in Move mode, so one
            // still open would not be ended by the button's release.
            Cancel();
            m_mode = c.mode;
            m_cursorId = c.cursor;
            return TRUE;
        }
    return FALSE;
}

void CControlPtsTool::UndoOn(CZelDoc &doc)
{
    // Undoing a New frees the point: nothing else may keep it (a counted edit).
    m_undo.UndoLast(*doc.Georef().EditControlPoints(DocEditCount::Counted));
    m_host.Invalidate();
}

// Ends a drag without moving the point back; the record made at the press is what can restore its
// source.
void CControlPtsTool::Cancel()
{
    if (m_drag.IsDragging()) {
        EndDrag();
        m_host.Invalidate();
    }
    m_picked = nullptr;
}

void CControlPtsTool::ForgetPicks()
{
    EndDrag();
}
