/*
 * Edits the document's text notes with the mouse, in a mode chosen by menu command. A press finds
 * or frames a note, moves change it directly in the document, and the release settles the result;
 * new and changed text goes through an overlaid field that CommitEdit stores. m_mode decides what
 * the field, m_noteRect and m_picked stand for, so pending text has to be stored before the mode
 * changes. The undo record is made before a note is changed and after one is added; where no
 * record can be had, the edit is still carried out.
 */
#include "view/NoteTool.h"

#include <iterator>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/PointTool.h"
#include "view/RegionTool.h"

namespace {

// Each row ties a menu command to its mode, cursor and status text. Command lookup, menu checks
// and the status hint all read this table, so a new mode needs a row here.
const ToolModeCommand kNoteCommands[] = {
    {ID_NOTE_ADD, CNoteTool::kAdd, kCursorCross, "Add new text note. Use mouse to drag a region and then enter text."},
    {ID_NOTE_DELETE, CNoteTool::kDelete, kCursorDelete, "Delete a text note or notes in a selected region."},
    {ID_NOTE_MODIFY, CNoteTool::kModify, kCursorCross, "Modify the text of a note."},
    {ID_NOTE_SET_LAYER, CNoteTool::kSetLayer, kCursorPick, "Move text notes to the current layer."},
    {ID_NOTE_MOVE, CNoteTool::kMove, kCursorMove, "Left mouse to pick a text note and move."},
    {ID_NOTE_ROTATE, CNoteTool::kRotate, kCursorMove, "Left mouse to pick a text note and rotate."},
};

// Degrees per radian, to the precision the rotation has always used.
constexpr double kDegreesPerRadian = 57.296;

} // namespace

CNoteTool::CNoteTool(ToolHost &host)
    : CUndoTool(host, kCursorArrow, kMenuNoteTool, static_cast<int>(std::size(kMenuNoteTool)))
{
    // The starting mode is kAdd, whose row in kNoteCommands has the cross, not the arrow given to
    // the base.
    m_cursorId = kCursorCross;
}

CNoteTool::~CNoteTool() = default;

CDocEdit<CNoteList> CNoteTool::Notes(DocEditKind how) const
{
    CZelDoc *doc = Document();
    return doc ? doc->Vectors().EditNotes(how) : CDocEdit<CNoteList>();
}

CNoteUndo *CNoteTool::RecordChange(CNote *note)
{
    // Call this before touching the note: undo and the unchanged-drag test in OnLButtonUp rely on
    // the old state it saves.
    return Recorded([note](CNoteUndo &record) { return record.RecordChanged(note); });
}

std::string CNoteTool::GetStatusHint() const
{
    return ToolModeStatus(kNoteCommands, m_mode);
}

int CNoteTool::GetCommandCheck(UINT id) const
{
    return ToolModeCheck(kNoteCommands, id, m_mode);
}

void CNoteTool::PrepareMenu()
{
    CheckToolModes(m_menu, kNoteCommands, m_mode);
    const CZelDoc *doc = Document();
    const bool layers = doc && doc->Vectors().Layers().GetCount() >= kSetLayerMinLayers;
    m_menu.Enable(ID_NOTE_SET_LAYER, layers);
    // Overrides the check set above, so the command is not shown checked while too few layers keep
    // it disabled.
    m_menu.Check(ID_NOTE_SET_LAYER, layers && m_mode == kSetLayer);
}

void CNoteTool::OpenField(const RECT &client, const std::string &text)
{
    m_field = m_host.CreateTextField(client, text);
    // Enter stores the text as the next command or Done would.
    if (m_field)
        m_field->onEnter = [this]() { CommitEdit(); };
}

BOOL CNoteTool::CommitEdit()
{
    if (!m_field)
        return TRUE;
    CZelDoc *doc = Document();
    const std::string text = m_field->GetText();
    if (!text.empty() && doc) {
        if (m_mode == kAdd) {
            const auto notes = Notes(kToolUndoEdit);
            CNote *note = notes->AddNote(m_noteRect, text);
            // The field and m_noteRect stay as they are, so the typed text is kept and can be
            // stored by a later try.
            if (!note)
                return FALSE;
            note->m_layer = static_cast<int16_t>(doc->Vectors().Layers().GetCurrentLayerId());
            if (CNoteUndo *record = m_undo.PushNew())
                record->RecordAdded(note);
        } else if (m_mode == kModify && m_picked && m_picked->m_text != text) {
            // Reached only when the text differs, so storing unchanged text leaves no undo step.
            // The record must come before the assignment.
            RecordChange(m_picked);
            m_picked->m_text = text;
        }
    }
    // The note whose text was being edited is let go either way.
    if (m_mode == kModify)
        m_picked = nullptr;
    m_field.reset();
    m_noteRect = RECT{0, 0, 0, 0};
    m_host.Invalidate();
    return TRUE;
}

BOOL CNoteTool::OnCommand(UINT id)
{
    // Must run before m_mode is set, as CommitEdit goes by the mode: after a switch from Add to
    // Move it would drop the typed text instead of making a note. Commands outside the table also
    // store the text, then return FALSE.
    CommitEdit();
    const ToolModeCommand *c = FindToolMode(kNoteCommands, id);
    if (!c)
        return FALSE;
    SetStatusText(c->status);
    m_mode = c->mode;
    m_cursorId = c->cursor;
    // Delete acts at once on the current selection, and its mode stays on for single clicks
    // afterwards.
    if (id == ID_NOTE_DELETE)
        DeleteInSelection();
    return TRUE;
}

void CNoteTool::DeleteInSelection()
{
    const auto notes = Notes();
    const RECT sel = m_host.GetSelectionRect();
    if (!notes || IsRectEmpty(&sel))
        return;
    if (Ui().AskYesNo("Delete all text notes within the selected region?", Answer::No) != Answer::Yes)
        return;
    const auto change = Notes(kToolUndoEdit);
    CNoteUndo *record = m_undo.PushNew();
    // The record takes the notes out itself; without one they are deleted directly and this step
    // cannot be undone.
    if (record)
        record->RecordDeletedInRect(*change, sel);
    else
        change->DeleteInRect(sel);
    m_picked = nullptr;
    m_host.Invalidate();
}

void CNoteTool::OnLButtonDown(const ToolPoint &p)
{
    CZelDoc *doc = Document();
    const auto notes = Notes();
    if (!doc || !notes)
        return;
    const POINT at = m_host.GetDrawingView().ClientToImagePoint(p.client);
    const CPointf atf(static_cast<float>(at.x), static_cast<float>(at.y));
    switch (m_mode) {
    case kAdd:
        if (!IsRectEmpty(&m_noteRect) && !PtInRect(&m_noteRect, at))
            CommitEdit();
        m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
        m_drag.ClipCursorToWindow(m_host);
        return;
    case kDelete: {
        CNoteList::Position pos;
        if (!notes->FindNearestNote(atf, &pos)) {
            Ui().Message("Please click to the center of the text box to select.", MsgIcon::None);
            return;
        }
        CNote *note = *pos;
        if (note == m_picked)
            m_picked = nullptr;
        const auto change = Notes(kToolUndoEdit);
        // The record also removes the note. DeleteAt runs only when no record could be had, using
        // the position found above.
        if (!Recorded([&](CNoteUndo &record) { return record.RecordDeleted(*change, note); }))
            change->DeleteAt(pos);
        m_host.Invalidate();
        return;
    }
    case kModify: {
        // With a field open for a note, the click only stores its text; picking another note takes
        // a second click.
        if (m_field && m_picked) {
            CommitEdit();
            return;
        }
        CNote *note = notes->FindNearestNote(atf, nullptr);
        if (!note) {
            Ui().Message("Please click within a box to select.", MsgIcon::None);
            return;
        }
        m_picked = note;
        m_field.reset();
        m_noteRect = note->m_rect;
        OpenField(m_host.GetDrawingView().ImageToClientRect(m_noteRect), note->m_text);
        m_host.Invalidate();
        return;
    }
    case kSetLayer: {
        CNote *note = notes->FindNearestNote(atf, nullptr);
        if (!note) {
            Ui().Message("Please click to the center of the text box to select.", MsgIcon::None);
            return;
        }
        RecordChange(note);
        note->m_layer = static_cast<int16_t>(doc->Vectors().Layers().GetCurrentLayerId());
        m_host.Invalidate();
        return;
    }
    case kMove:
    case kRotate: {
        CNote *note = notes->FindNearestNote(atf, nullptr);
        if (!note) {
            Ui().Message("Please select within the text note box.", MsgIcon::None);
            return;
        }
        m_picked = note;
        // Recorded once, at the press, so the whole drag is one undo step.
        RecordChange(note);
        m_lastImage = p.image;
        m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
        m_drag.ClipCursorToWindow(m_host);
        m_host.UpdateFeedback();
        return;
    }
    default: return;
    }
}

void CNoteTool::OnMouseMove(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.MoveRect(p.client.x, p.client.y);
    if (m_picked && m_mode == kMove) {
        // Each event moves by whole pixels; what falls short of one is dropped.
        const int dx = static_cast<int>(p.image.x - m_lastImage.x);
        const int dy = static_cast<int>(p.image.y - m_lastImage.y);
        OffsetRect(&m_picked->m_rect, dx, dy);
    } else if (m_picked && m_mode == kRotate) {
        const POINT c = m_picked->GetCentre();
        const CPointf centre(static_cast<float>(c.x), static_cast<float>(c.y));
        // The angle swept around the note's centre since the last event, old direction minus new.
        // A sweep of 0.05 radians is about 2.86 degrees; added to an angle of 10 it gives 12.86,
        // which the cast below cuts to 12.
        const double turn = (DirectionAngle(centre, m_lastImage) - DirectionAngle(centre, p.image)) * kDegreesPerRadian;
        m_picked->m_angle = static_cast<int16_t>(static_cast<int>(m_picked->m_angle + turn));
    }
    m_lastImage = p.image;
    m_drag.StorePrevious();
    m_host.UpdateFeedback();
}

void CNoteTool::OnLButtonUp(const ToolPoint &)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    if (m_mode == kAdd) {
        FinishAdd();
        return;
    }
    if (m_picked && (m_mode == kMove || m_mode == kRotate)) {
        // A drag that left the note as it was leaves no step to undo.
        const CNoteUndo *record = m_undo.GetNewest();
        // The saved copy counts only if the newest record is a change to this very note; otherwise
        // before is null and no step is dropped.
        const CNote *before = record && record->m_action == kNoteUndoChanged && record->live.GetHead() == m_picked
                                  ? record->saved.GetHead()
                                  : nullptr;
        const RECT &a = m_picked->m_rect;
        if (before && before->m_rect.left == a.left && before->m_rect.top == a.top &&
            before->m_rect.right == a.right && before->m_rect.bottom == a.bottom && before->m_angle == m_picked->m_angle) {
            m_undo.DropLast();
        }
    }
    m_picked = nullptr;
    m_host.Invalidate();
}

void CNoteTool::UndoOn(CZelDoc &doc)
{
    m_undo.UndoLast(*doc.Vectors().EditNotes(kToolUndoEdit));
    // A note being moved or given new text may be the one undo took away.
    m_picked = nullptr;
    m_host.Invalidate();
}

void CNoteTool::FinishAdd()
{
    const RECT client{m_drag.startPoint.x, m_drag.startPoint.y, m_drag.currentPoint.x, m_drag.currentPoint.y};
    const RECT r = m_host.GetDrawingView().ClientToImageRect(client);
    m_host.UpdateFeedback();
    // Only a drag to the right and down makes a note.
    if (IsRectEmpty(&r))
        return;
    // Kept in image pixels for CommitEdit, which makes the note from it, and for Draw, which
    // places the field by it.
    m_noteRect = r;
    // A rectangle dragged inside the pending one throws its text away.
    m_field.reset();
    OpenField(client, std::string());
    m_host.Invalidate();
}

// m_picked must not be null here; Draw checks it before calling.
void CNoteTool::DrawPickedOutline(DrawContext &dc) const
{
    const RECT r = m_host.GetDrawingView().ImageToClientRect(m_picked->m_rect);
    dc.SetInvert(true);
    dc.SetPen(Pen{});
    dc.SetBrush(Brush{});
    DrawRotatedRect(dc, r, m_picked->m_angle);
    dc.SetInvert(false);
}

void CNoteTool::Draw(DrawContext &dc)
{
    DrawingView &view = m_host.GetDrawingView();
    // Placed anew on each draw, because the same image rectangle falls on other client coordinates
    // once the view scrolls or zooms.
    if (m_field)
        m_field->Place(view.ImageToClientRect(m_noteRect));
    if (!m_drag.IsDragging())
        return;
    if (m_mode == kAdd)
        DrawInvertedOutline(dc, SnapClientRectToImage(view, m_drag.startPoint, m_drag.currentPoint));
    else if (m_picked && (m_mode == kMove || m_mode == kRotate))
        DrawPickedOutline(dc);
}

void CNoteTool::Cancel()
{
    if (m_drag.IsDragging())
        m_drag.End();
    // A Modify pick is kept, since CommitEdit still needs it for the open field. A cancelled move
    // or rotation stays as far as it got, together with its undo record.
    if (m_mode == kMove || m_mode == kRotate)
        m_picked = nullptr;
}

void CNoteTool::ForgetPicks()
{
    if (m_drag.IsDragging())
        m_drag.End();
    // A text being typed for a note that may be gone has nowhere to go.
    if (m_picked && m_mode == kModify) {
        // The field is dropped without CommitEdit, which would write through m_picked. In Add mode
        // it stays open, as its text depends on no existing note.
        m_field.reset();
        m_noteRect = RECT{0, 0, 0, 0};
    }
    m_picked = nullptr;
}
