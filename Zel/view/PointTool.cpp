/*
 * Edits the document's point list with the mouse: adding, moving, deleting, and setting IDs and
 * layers. A command picks the mode from kPointCommands, and OnLButtonDown carries it out, working
 * on the point nearest to the press except when adding. Only a move goes on through OnMouseMove to
 * OnLButtonUp. The list is reached through the edit handles of Points(), and undo records go to
 * m_undo. m_picked and m_moveEdit belong to a move in progress and are dropped together when it
 * ends.
 */
#include "view/PointTool.h"

#include <iterator>

#include "app/ZelDoc.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/FeatureToolDialogs.h"

namespace {

// Setting the current ID has no row because it is an action and not a mode; OnCommand treats it
// before searching this table.
const ToolModeCommand kPointCommands[] = {
    {ID_POINT_NEW, CPtsTool::kNew, kCursorCross, "Add new point."},
    {ID_POINT_MOVE, CPtsTool::kMove, kCursorMove, "Move a point."},
    {ID_POINT_DELETE, CPtsTool::kDelete, kCursorDelete, "Delete a point."},
    {ID_POINT_ASSIGN_ID, CPtsTool::kAssignId, kCursorAssignId, "Assign current ID value to a selected point."},
    {ID_POINT_SHOW_ID, CPtsTool::kShowId, kCursorPick, "Show the ID value of a selected point."},
    {ID_POINT_SET_LAYER, CPtsTool::kSetLayer, kCursorPick, "Move points to current layer."},
};

// Half the side of the client square repainted around a point being picked.
constexpr int kPickMargin = 5;
// The cross that follows a point being moved.
constexpr int kMoveCrossLength = 5;

} // namespace

CPtsTool::CPtsTool(ToolHost &host)
    : CUndoTool(host, kCursorArrow, kMenuPointTool, static_cast<int>(std::size(kMenuPointTool)))
{
    m_cursorId = kCursorCross;
}

CPtsTool::~CPtsTool() = default;

// Without a document the handle is empty, so callers test it before use.
CDocEdit<CPtList> CPtsTool::Points(DocEditKind how) const
{
    CZelDoc *doc = Document();
    return doc ? doc->Vectors().EditPoints(how) : CDocEdit<CPtList>();
}

std::string CPtsTool::GetStatusHint() const
{
    return ToolModeStatus(kPointCommands, m_mode);
}

int CPtsTool::GetCommandCheck(UINT id) const
{
    if (id == ID_POINT_SET_ID)
        return -1;
    return ToolModeCheck(kPointCommands, id, m_mode);
}

void CPtsTool::PrepareMenu()
{
    CheckToolModes(m_menu, kPointCommands, m_mode);
    const CZelDoc *doc = Document();
    // Moving points to another layer makes sense only with enough layers; with fewer, or no
    // document, the item is neither enabled nor ticked.
    const bool layers = doc && doc->Vectors().Layers().GetCount() >= kSetLayerMinLayers;
    m_menu.Enable(ID_POINT_SET_LAYER, layers);
    m_menu.Check(ID_POINT_SET_LAYER, layers && m_mode == kSetLayer);
    m_menu.Enable(ID_EDIT_UNDO, CanUndo() != FALSE);
}

BOOL CPtsTool::OnCommand(UINT id)
{
    if (id == ID_EDIT_UNDO) {
        Undo();
        return TRUE;
    }
    if (id == ID_POINT_SET_ID) {
        SetStatusText("Set current ID value for labeling.");
        SetIdValue();
        return TRUE;
    }
    const ToolModeCommand *c = FindToolMode(kPointCommands, id);
    if (!c)
        return FALSE;
    SetStatusText(c->status);
    m_mode = c->mode;
    m_cursorId = c->cursor;
    // Delete does two things: it sets the mode for later clicks and at once offers to delete the
    // points in the selection.
    if (id == ID_POINT_DELETE)
        DeleteInSelection();
    return TRUE;
}

// With no selection it returns silently, and a No keeps both points and selection. After a Yes the
// points move to a local list, from which the undo record takes them.
void CPtsTool::DeleteInSelection()
{
    const auto points = Points();
    const RECT sel = m_host.GetSelectionRect();
    if (!points || IsRectEmpty(&sel))
        return;
    if (Ui().AskYesNo("Delete all points within the selected region?", Answer::No) != Answer::Yes)
        return;
    CPtList inside;
    points->MovePointsInRect(sel, inside);
    // The list marks itself changed; a deletion counts, so that other
    // windows' tools let go of the points.
    if (!inside.IsEmpty()) {
        // Without a record the points go for good.
        Recorded([&](CPtUndo &record) { return record.RecordDeletedList(inside); });
        points.CountChange();
    }
    m_host.SetSelectionRect(nullptr);
    m_host.Invalidate();
}

// Works in two ways. With a selection and a Yes, all points inside get the current ID and the mode
// stays; with no selection or a No, the dialog asks for a new current ID.
void CPtsTool::SetIdValue()
{
    // Frees the cursor first, so that it can reach the question or dialog.
    m_host.ClipCursor(nullptr);
    const auto points = Points();
    if (!points)
        return;
    const RECT sel = m_host.GetSelectionRect();
    if (!IsRectEmpty(&sel) &&
        Ui().AskYesNo("Set ID to all points within the selected region?", Answer::No) == Answer::Yes) {
        Points(DocEditCount::Counted)->SetIdInRect(points->CurrentId(), sel);
        m_host.SetSelectionRect(nullptr);
        m_host.Invalidate();
        return;
    }
    CFeatureToolDialogs *dialogs = Prompts<CFeatureToolDialogs>::Get();
    CCurrentIdModel model;
    model.currentId = points->CurrentId();
    model.autoIncrement = points->AutoIncrement() ? TRUE : FALSE;
    model.step = points->IdStep();
    if (!dialogs || !dialogs->RunCurrentIdDlg(model))
        return;
    points->SetCurrentId(model.currentId);
    // The list's colour follows the ID. The lookup takes a whole number, so a fraction is cut off.
    points->m_color = points->GetIdColor(static_cast<int>(model.currentId));
    points->SetAutoIncrement(model.autoIncrement ? 1 : 0);
    // The step is stored only with auto-increment on; otherwise the earlier step is kept.
    if (model.autoIncrement)
        points->SetIdStep(model.step);
    // After OK the tool changes to assigning, so the next click already uses the new ID. A
    // cancelled dialog returned above and left the mode alone.
    SetStatusText("Assign current ID value to a selected point.");
    m_cursorId = kCursorAssignId;
    m_mode = kAssignId;
}

void CPtsTool::OnLButtonDown(const ToolPoint &p)
{
    CZelDoc *doc = Document();
    const auto points = Points();
    if (!doc || !points)
        return;
    // An empty list has no nearest point to offer, so only adding goes on.
    if (m_mode != kNew && points->IsEmpty())
        return;
    switch (m_mode) {
    case kNew: {
        // The record first: it only points at the point, and a point
        // without a record is still a point.
        CPtUndo *record = m_undo.PushNew();
        const auto change = Points(DocEditCount::Counted);
        PtItem *pt = change->AddPointWithCurrentId(p.image.x, p.image.y);
        if (!pt) {
            m_undo.DropLast();
            Ui().Message("Out of memory, can not add new point.", MsgIcon::Warning);
            return;
        }
        pt->layer = doc->Vectors().Layers().GetCurrentLayerId();
        pt->color = doc->Vectors().CurrentLayerColor();
        if (record)
            record->RecordAdded(pt);
        m_host.Invalidate();
        break;
    }
    case kMove: {
        // The drag starts before the search. If no point is found it still runs until the release,
        // which is why OnMouseMove and Draw test m_picked.
        m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
        m_picked = points->FindNearestPoint(p.image);
        if (!m_picked)
            break;
        // Recorded before the first move changes the coordinates, so that the record holds the old
        // position.
        Recorded([&](CPtUndo &record) { return record.RecordMoved(m_picked); });
        // The edit handle stays open for the whole drag, since OnMouseMove writes straight into
        // the point.
        m_moveEdit.emplace(Points(kToolUndoEdit));
        m_pickedPosition = CPointf(m_picked->x, m_picked->y);
        m_host.UpdateFeedback();
        break;
    }
    case kDelete: {
        PtItem *pt = points->FindNearestPoint(p.image);
        if (!pt)
            break;
        const auto change = Points(DocEditCount::Counted);
        // RecordDeleted takes the point out of the list for a later undo. If there is no record,
        // Erase removes it instead, so the point goes either way.
        if (!Recorded([&](CPtUndo &record) { return record.RecordDeleted(*change, pt); }))
            change->Erase(pt);
        m_host.Invalidate();
        break;
    }
    case kAssignId: {
        PtItem *pt = points->FindNearestPoint(p.image);
        if (!pt)
            break;
        // The old ID has to be recorded before it is overwritten below.
        Recorded([&](CPtUndo &record) { return record.RecordIdChanged(pt, pt->id); });
        const auto change = Points(DocEditCount::Counted);
        pt->id = change->CurrentId();
        // The point gets the ID first, then the current one advances: with ID 7 and step 1 this
        // point gets 7 and the next 8.
        if (change->AutoIncrement())
            change->SetCurrentId(change->CurrentId() + change->IdStep());
        m_host.Invalidate();
        break;
    }
    case kShowId: {
        const PtItem *pt = points->FindNearestPoint(p.image);
        if (!pt)
            break;
        // The status line shows 63 characters of the layer's name.
        const std::string name = doc->Vectors().LayerName(pt->layer).substr(0, 63);
        SetStatusText(FormatC("Layer: %s    ID: %.3f", name.c_str(), static_cast<double>(pt->id)));
        break;
    }
    case kSetLayer: {
        PtItem *pt = points->FindNearestPoint(p.image);
        if (!pt)
            break;
        const auto change = Points(DocEditCount::Counted);
        // Layer and colour change together so that the point matches its new layer. No undo record
        // is pushed for this.
        pt->layer = doc->Vectors().Layers().GetCurrentLayerId();
        pt->color = doc->Vectors().CurrentLayerColor();
        break;
    }
    default: break;
    }
}

void CPtsTool::OnMouseMove(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.MoveRect(p.client.x, p.client.y);
    if (m_picked) {
        // Moves the real point, not a copy, so its coordinates are current at any moment of the
        // drag.
        m_picked->x = p.image.x;
        m_picked->y = p.image.y;
        m_host.UpdateFeedback();
    }
    m_drag.StorePrevious();
}

void CPtsTool::OnLButtonUp(const ToolPoint &)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    // The whole move counts as one change, made at the release and not at each mouse move. The
    // handle is empty if the press found no point.
    if (m_moveEdit)
        m_moveEdit->CountChange();
    m_moveEdit.reset();
    m_picked = nullptr;
    m_host.Invalidate();
}

void CPtsTool::Draw(DrawContext &dc)
{
    if (!m_drag.IsDragging() || !m_picked)
        return;
    const POINT c = m_host.GetDrawingView().MapToClient(CPointf(m_picked->x, m_picked->y));
    // Draws the cross inverted over the picture, then switches inverting off for whatever is drawn
    // next.
    dc.SetInvert(true);
    dc.SetPen(Pen{});
    DrawCross(dc, c.x, c.y, kMoveCrossLength);
    dc.SetInvert(false);
}

void CPtsTool::UndoOn(CZelDoc &doc)
{
    m_undo.UndoLast(*doc.Vectors().EditPoints(DocEditCount::Counted));
    m_host.Invalidate();
}

// The point stays where the drag left it; the record made at the press can still put it back.
// Clearing m_picked keeps no pointer to a point that may be deleted later.
void CPtsTool::Cancel()
{
    if (m_drag.IsDragging())
        m_drag.End();
    m_moveEdit.reset();
    m_picked = nullptr;
}
