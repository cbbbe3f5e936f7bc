// The line editor's sub-modes that edit existing lines (a click, a drag, a
// release), the commands that act on the view's selected rectangle, Label
// Contours, Multi-Line Trace, Boundary Trace, Form Polygon and the snap
// distance.
#include <cstdio>
#include <new>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/ChainPickedList.h"
#include "vectorize/EdgeTrace.h"
#include "view/LineTool.h"

// Callers run this before the first change to the line. WithUndo does so for edits made in one
// step, a node drag does so at button-down, and JoinUp does so just before it closes a line. Touch
// comes first because it notes how short the line already was. On null the edit still goes ahead,
// but without undo.
CChainUndo *CChainTool::RecordChange(CChain *line)
{
    Touch(line);
    CChainUndo *u = m_undo.PushNew();
    if (u && !u->RecordChanged(line)) {
        m_undo.DropLast();
        return nullptr;
    }
    return u;
}

// The edit's return value settles the record: true repaints, while false or std::bad_alloc drops
// it, so a click that did nothing leaves no undo step. The line's rectangle is not refreshed here;
// edits that need it call RecalcRect themselves.
bool CChainTool::WithUndo(CChain *line, const std::function<bool()> &edit)
{
    CChainUndo *u = RecordChange(line);
    bool done = false;
    try {
        done = edit();
    } catch (const std::bad_alloc &) {
        done = false;
    }
    if (!done) {
        // u is null when no record was made, and dropping the newest one then would lose an older
        // edit's undo. The comparison limits the drop to the record pushed here.
        if (u && m_undo.GetNewest() == u)
            m_undo.DropLast();
        return false;
    }
    m_host.Invalidate();
    return true;
}

// Deleting the line is the fallback when no record can take it, so callers must not use the
// pointer afterwards. Repainting is left to them too.
void CChainTool::TakeOut(CChainList &lines, CChain *line)
{
    CChainUndo *u = m_undo.PushNew();
    if (!u || !u->RecordDeleted(lines, line)) {
        if (u)
            m_undo.DropLast();
        lines.DeleteChain(line);
    }
    // Needed on both paths, since picks held elsewhere may still point at the line whether it was
    // recorded or deleted.
    NoteLinesRemoved();
}

RECT CChainTool::Selection() const
{
    return m_host.GetSelectionRect();
}

// Null stands both for no line found and for lines that cannot be had, so callers need one test.
CChain *CChainTool::PickSkippingLocked(const CPointf &p)
{
    const auto lines = Lines();
    return lines ? lines->FindNearestChainSkippingLayers(p, &m_lockedLayers) : nullptr;
}

void CChainTool::ShowLineInfo(const CChain &line) const
{
    const CZelDoc *doc = Document();
    // The status line shows 64 characters of the layer's name.
    const std::string layer = doc ? doc->Vectors().LayerName(line.m_layer).substr(0, 64) : std::string();
    const char *name = layer.c_str();
    char text[256];
    // A closed line gets its area as well. snprintf cuts the text at the buffer's size, which
    // matters because %f writes very large values out in full.
    if (line.IsClosed(0))
        std::snprintf(text, sizeof text, "Layer: %s  ID: %.2f Area: %f Length: %f Width: %d", name,
                      static_cast<double>(line.m_id), line.GetArea(), line.GetLength(), line.m_measuredWidth);
    else
        std::snprintf(text, sizeof text, "Layer: %s  ID: %.2f  Length: %f Width: %d", name,
                      static_cast<double>(line.m_id), line.GetLength(), line.m_measuredWidth);
    SetStatusText(text);
}

// ---------------------------------------------------------------------------
// Button down: each sub-mode's first step on the line at (or the place of)
// the click.

void CChainTool::EditDown(const ToolPoint &p)
{
    const auto lines = Lines();
    if (!lines || !Document())
        return;
    CChainList &list = *lines;
    const CPointf &at = p.image;
    // Steps that start a drag get the whole point, because the drag runs in client pixels while
    // lines are searched in image coordinates. Boundary Trace needs no point here, as its trace
    // starts where the button is released.
    switch (m_mode) {
    case kLineMoveNode: MoveNodeDown(p, list); return;
    case kLineDeleteNode: DeleteNodeDown(at, list); return;
    case kLineDeleteLine: DeleteLineDown(at, list); return;
    case kLineAddNode: AddNodeDown(at); return;
    case kLineSplit: SplitDown(at, list); return;
    case kLineReverse: ReverseDown(at, list); return;
    case kLineHighlight:
    case kLineClose:
    case kLineSmooth:
    case kLineBSpline: PickDown(at); return;
    case kLineJoin: JoinDown(p); return;
    case kLineCopy: CopyDown(p, list); return;
    case kLineMoveLine: MoveLineDown(p); return;
    case kLineIntersectionSymbol: SymbolDown(at, list); return;
    case kLineLabelContours:
    case kLineMultiTrace: SegmentDown(p); return;
    case kLineSetLayer: SetLayerDown(at, list); return;
    case kLineFormPolygon: FormPolygonDown(at, list); return;
    case kLineBoundaryTrace: BoundaryTraceDown(list); return;
    default: return;
    }
}

// The nearest vertex (locked layers aside) follows the mouse until release.
void CChainTool::MoveNodeDown(const ToolPoint &p, CChainList &lines)
{
    CChain *line = lines.FindNearestVertexChainSkippingLayers(p.image, &m_lockedLayers);
    if (!line)
        return;
    m_line = line;
    // The index holds for the vertex order of this moment, so EditMove and MoveNodeUp test it
    // against the vertex count before they use it.
    m_nodeIndex = line->FindNearestVertex(p.image, nullptr);
    // Taken before the drag, so that undo puts the node back where it was before the first move.
    // The moves and the release add no records of their own.
    RecordChange(line);
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
}

// The nearest vertex within 20 pixels goes; a line of one vertex goes whole.
void CChainTool::DeleteNodeDown(const CPointf &at, CChainList &lines)
{
    auto pos = lines.FindNearestVertexPositionSkippingLayers(at, &m_lockedLayers);
    if (pos == lines.end())
        return;
    CChain *line = *pos;
    if (line->GetCount() == 1) {
        // The whole line goes, its vertex with it, so that undo brings
        // back the line as it was.
        int distance = 0;
        // A whole-number distance of 19 still deletes and 20 does not. A negative index means that
        // no vertex was found.
        if (line->FindNearestVertex(at, &distance) < 0 || distance >= 20)
            return;
        TakeOut(lines, line);
        m_host.Invalidate();
        return;
    }
    WithUndo(line, [&] {
        // An empty rectangle is read as nothing deleted; the edit then reports false and WithUndo
        // drops the record.
        const RECT before = line->DeleteNearestVertex(at, 20);
        return !IsRectEmpty(&before);
    });
}

void CChainTool::DeleteLineDown(const CPointf &at, CChainList &lines)
{
    auto pos = lines.FindNearestPositionSkippingLayers(at, &m_lockedLayers);
    if (pos == lines.end())
        return;
    TakeOut(lines, *pos);
    m_host.Invalidate();
}

void CChainTool::AddNodeDown(const CPointf &at)
{
    CChain *line = PickSkippingLocked(at);
    if (!line)
        return;
    WithUndo(line, [&] {
        line->InsertPoint(at);
        return true;
    });
}

// The line is cut at the click into itself and a new piece after it.
void CChainTool::SplitDown(const CPointf &at, CChainList &lines)
{
    CChain *line = PickSkippingLocked(at);
    if (!line)
        return;
    CChain before;
    // Split changes the line in place, so its old state is copied first for RecordSplit. If the
    // copy fails, the line is left uncut.
    if (!before.CopyFrom(*line))
        return;
    // Set separately, so that the saved state has the right pen style without relying on CopyFrom
    // to carry it.
    before.m_penStyle = line->m_penStyle;
    CChain *piece = lines.NewChainLike(line);
    if (!piece)
        return;
    // Noted before the cut, because what counts is whether the line was already short by then, and
    // either half may come out with fewer than 2 vertices. A piece deleted below may stay in the
    // notes, where its address is compared but not followed.
    Touch(line);
    NoteMade(piece);
    if (!line->Split(at, *piece)) {
        lines.DeleteChain(piece);
        return;
    }
    line->RecalcRect();
    piece->RecalcRect();
    // The record needs both halves, so it can be made only after the cut. If it cannot be had, the
    // split stands without undo.
    CChainUndo *u = m_undo.PushNew();
    if (u && !u->RecordSplit(before, line, piece))
        m_undo.DropLast();
    m_host.Invalidate();
}

// Locked layers included.
void CChainTool::ReverseDown(const CPointf &at, CChainList &lines)
{
    CChain *line = lines.FindNearestChain(at);
    if (!line)
        return;
    WithUndo(line, [&] {
        line->Reverse();
        // Keeps the reversed line highlighted while the button is held; EditUp clears both
        // pointers.
        m_line = m_highlight = line;
        return true;
    });
}

// Highlight, Close, Smooth and B-Spline pick the line here and act on release.
void CChainTool::PickDown(const CPointf &at)
{
    CChain *line = PickSkippingLocked(at);
    if (!line)
        return;
    // Nothing is changed yet, so no record is taken here. EditUp finds the line through m_line
    // wherever the button is released, and its WithUndo makes the record.
    m_line = m_highlight = line;
    ShowLineInfo(*line);
    m_host.UpdateFeedback();
}

// A segment from the nearer end of the line to the mouse, joined on release.
void CChainTool::JoinDown(const ToolPoint &p)
{
    CChain *line = PickSkippingLocked(p.image);
    if (!line)
        return;
    // The click decides which end is joined, and JoinUp reads it back from m_nodeIndex: 0 is the
    // first vertex, another value the last.
    const int end = line->GetNearerEndIndex(p.image);
    if (end < 0)
        return;
    m_line = line;
    m_nodeIndex = end;
    // The segment starts without length on the line's end. During the drag m_anchor follows the
    // mouse and m_cursorPoint stays.
    m_cursorPoint = m_anchor = line->GetPoint(end);
    m_segmentShown = true;
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
}

// A copy of the line, which the drag then moves.
void CChainTool::CopyDown(const ToolPoint &p, CChainList &lines)
{
    CChain *line = PickSkippingLocked(p.image);
    if (!line)
        return;
    CChain *copy = lines.NewChain();
    if (!copy || !copy->CopyFrom(*line)) {
        // A copy that could not be filled must leave the list again, or an incomplete line would
        // stay in the drawing.
        if (copy)
            lines.DeleteChain(copy);
        Ui().Message("Out of memory, copy failed.", MsgIcon::None);
        return;
    }
    NoteMade(copy);
    copy->m_penStyle = line->m_penStyle;
    // The drag that follows adds no record, so one undo takes the copy away wherever it was
    // dropped.
    if (CChainUndo *u = m_undo.PushNew())
        u->RecordAdded(copy);
    m_line = copy;
    m_cursorPoint = p.image;
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
    m_drag.ClipCursorToWindow(m_host);
    char text[80];
    std::snprintf(text, sizeof text, "The selected line is copied. ID is %.2f", static_cast<double>(copy->m_id));
    SetStatusText(text);
    m_host.Invalidate();
}

// The lines through the intersection symbol at the click shrink to its
// centre, and the symbol goes.
void CChainTool::SymbolDown(const CPointf &at, CChainList &lines)
{
    CZelDoc *doc = Document();
    CBoxList::Position pos;
    CBox *box = doc->Vectors().EditSymbols(kToolUndoEdit)
                    ->FindBoxAtPoint(POINT{static_cast<LONG>(at.x), static_cast<LONG>(at.y)}, &pos);
    if (!box)
        return;
    const RECT r = box->m_rect;
    CChainUndo *u = m_undo.PushNew();
    BOOL done;
    if (u) {
        u->m_action = kChainUndoShrunk;
        // Built while the lines still stand in their old order, because the place of a line that
        // has left the list cannot be looked up later. The lookup itself has to wait until the
        // shrink has filled u->removed.
        const CChainPlaces order(lines);
        done = lines.ShrinkChainsToRectCentreUndoable(r, &u->saved, &u->live, &u->removed);
        u->places = order.Of(u->removed);
    } else {
        done = lines.ShrinkChainsToRectCentre(r);
    }
    // pos comes from the search above, so the symbol list must not change in between. If the
    // shrink reports nothing done, the symbol stays.
    if (done)
        doc->Vectors().EditSymbols(kToolUndoEdit)->DeleteAt(pos);
    NoteLinesRemoved();
    m_host.Invalidate();
}

// Label Contours and Multi-Line Trace: a segment dragged from the click.
void CChainTool::SegmentDown(const ToolPoint &p)
{
    // The segment starts without length at the click. No line is picked yet; the lines it crosses
    // are looked for on release.
    m_cursorPoint = m_anchor = p.image;
    m_segmentShown = true;
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
}

// The nearest line, locked layers included, takes the current layer.
void CChainTool::SetLayerDown(const CPointf &at, CChainList &lines)
{
    CChain *line = lines.FindNearestChain(at);
    CLayer *layer = Document()->Vectors().EditLayers(kToolUndoEdit)->GetCurrentLayer();
    if (!line || !layer)
        return;
    // Kept undoable like every other edit of a line.
    WithUndo(line, [&] {
        line->m_layer = layer->m_id;
        // Only a line with id 0 takes the layer's colour. A line with id 120, say, keeps its own
        // colour, while its layer, pen style and width change all the same.
        if (line->m_id == 0.0f)
            line->m_color = layer->m_color;
        line->m_penStyle = layer->m_style;
        line->m_width = layer->m_width;
        line->RecalcRect();
        m_line = m_highlight = line;
        return true;
    });
}

// The nearest line, locked layers included, joins the picked lines.
void CChainTool::FormPolygonDown(const CPointf &at, CChainList &lines)
{
    CChain *line = lines.FindNearestChain(at);
    if (!line)
        return;
    // A line picked twice would be copied twice into the list from which FormPolygonFromPicks
    // builds the polygon.
    if (m_picked.Contains(line)) {
        Ui().Message("Line has already been selected. Please select another one.", MsgIcon::None);
        return;
    }
    m_picked.Add(line);
    m_host.UpdateFeedback();
}

// A new, empty line on the current layer that the trace fills on release.
void CChainTool::BoundaryTraceDown(CChainList &lines)
{
    CChain *line = lines.NewChain();
    if (!line) {
        Ui().Message("Not enough memory to trace a new boundary.", MsgIcon::Error);
        return;
    }
    NoteMade(line);
    ApplyCurrentLayer(*line);
    // Recorded while still empty. The record refers to the line itself, so the points traced on
    // release need no second record.
    if (CChainUndo *u = m_undo.PushNew())
        u->RecordAdded(line);
    m_line = line;
}

// ---------------------------------------------------------------------------
// Mouse moves

void CChainTool::EditMove(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    // Read before MoveRect moves the current point on; otherwise from and to below would be the
    // same point and nothing would move.
    const POINT previous = m_drag.currentPoint;
    m_drag.MoveRect(p.client.x, p.client.y);
    switch (m_mode) {
    case kLineMoveNode:
        // While dragged, the node follows the mouse unsnapped; the snap is applied once, in
        // MoveNodeUp.
        if (m_line && m_nodeIndex >= 0 && m_nodeIndex < m_line->GetCount()) {
            m_line->ReplaceNode(p.image, m_nodeIndex);
            m_line->RecalcRect();
            m_host.Invalidate();
        }
        break;
    case kLineJoin:
    case kLineLabelContours:
    case kLineMultiTrace:
        m_anchor = p.image;
        m_host.UpdateFeedback();
        break;
    case kLineCopy:
    case kLineMoveLine: {
        DrawingView &view = m_host.GetDrawingView();
        // The shift is the step between the last two mouse positions, not the distance from the
        // start, because Offset adds to what earlier moves did. Converting both ends makes it fit
        // the view's scale: if client x 100 maps to 50.0 and 110 to 55.0, dx is 5.0.
        const CPointf from = view.ClientToImagePointf(previous);
        const CPointf to = view.ClientToImagePointf(p.client);
        const float dx = to.x - from.x, dy = to.y - from.y;
        if (m_mode == kLineCopy && m_line)
            m_line->Offset(dx, dy);
        if (m_mode == kLineMoveLine)
            for (CChain *line : m_moving)
                line->Offset(dx, dy);
        m_host.Invalidate();
        break;
    }
    default: break;
    }
    m_drag.StorePrevious();
}

// ---------------------------------------------------------------------------
// Button up

void CChainTool::EditUp(const ToolPoint &p)
{
    const auto lines = Lines();
    CZelDoc *doc = Document();
    if (!lines || !doc)
        return;
    switch (m_mode) {
    case kLineMoveNode: MoveNodeUp(p); return;
    case kLineJoin: JoinUp(p); return;
    case kLineCopy:
        if (m_drag.IsDragging())
            m_drag.End();
        m_line = nullptr;
        m_host.Invalidate();
        return;
    case kLineMoveLine: {
        if (!m_drag.IsDragging())
            return;
        m_drag.End();
        // A single line is finished on release. A larger group stays in m_moving, so the next
        // button-down drags the same lines again until the move is confirmed.
        if (m_moving.GetCount() == 1) {
            m_moving.Clear();
            SetStatusText("Line has been moved successfully.");
        } else {
            SetStatusText("Press the SPACEBAR to confirm.");
        }
        m_host.SetSelectionRect(nullptr);
        m_host.Invalidate();
        return;
    }
    case kLineLabelContours: LabelContoursUp(); return;
    case kLineMultiTrace: MultiTraceUp(); return;
    // Reverse and Set Layer did their work at button-down and Highlight changes no line, so
    // release just ends the highlight.
    case kLineReverse:
    case kLineHighlight:
    case kLineSetLayer: break;
    case kLineClose:
        // m_line is null when the button-down found no line; release then only resets and
        // repaints. The same holds for the two smoothing modes below.
        if (CChain *line = m_line)
            WithUndo(line, [line] {
                line->Close();
                line->RecalcRect();
                return true;
            });
        break;
    case kLineSmooth:
        if (CChain *line = m_line)
            WithUndo(line, [&] {
                line->Generalize(static_cast<float>(SmoothingTolerance()));
                line->RecalcRect();
                return true;
            });
        break;
    case kLineBSpline:
        if (CChain *line = m_line) {
            CBusyCursor busy;
            WithUndo(line, [line] {
                // A false result makes WithUndo drop the record, so a smoothing that failed is not
                // an undo step.
                const bool done = line->BSplineSmooth(1, 3);
                line->RecalcRect();
                return done;
            });
        }
        break;
    case kLineBoundaryTrace:
        if (m_line) {
            const auto traced = Lines(kToolUndoEdit);
            // Without a raster image the trace is skipped, and the line, still empty, is removed
            // below.
            if (doc->Raster().Image().pixels) {
                CBusyCursor busy;
                CBoundaryTracer tracer;
                tracer.m_image = &doc->Raster().Image();
                tracer.TraceFromPoint(static_cast<int>(p.image.x), static_cast<int>(p.image.y), m_line);
                m_line->RecalcRect();
            }
            // A trace that found nothing leaves no empty line behind.
            if (m_line->IsEmpty()) {
                // The record refers to the line, so it has to go before the line is deleted. The
                // tests make sure it is the one made at button-down; when that one could not be
                // had, the newest belongs to an older edit and must stay.
                CChainUndo *newest = m_undo.GetNewest();
                if (newest && newest->m_action == kChainUndoAdded && newest->live.GetTail() == m_line)
                    m_undo.DropLast();
                traced->DeleteChain(m_line);
            }
            m_line = nullptr;
            m_host.Invalidate();
        }
        return;
    default: return;
    }
    // Modes 8, 9, 14, 17, 19 and 20.
    m_highlight = nullptr;
    m_line = nullptr;
    m_host.Invalidate();
}

void CChainTool::MoveNodeUp(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    CChain *line = m_line;
    const int index = m_nodeIndex;
    m_line = nullptr;
    m_nodeIndex = -1;
    if (!line || index < 0 || index >= line->GetCount())
        return;
    if (m_snapMode != kSnapOff) {
        const int n = line->GetCount();
        const CPointf *prev = nullptr;
        CPointf neighbour;
        if (n >= 2) {
            // The neighbour tells SnapPoint from which direction the segment arrives: vertex 1 for
            // index 0, vertex 2 for index 3.
            neighbour = line->GetPoint(index == 0 ? 1 : index - 1);
            prev = &neighbour;
        }
        CPointf snapped;
        // The line itself is excluded, so the node cannot snap to its own line. When no snap
        // applies, the node stays where the drag left it.
        if (SnapPoint(p.image, FALSE, line, prev, &snapped))
            line->ReplaceNode(snapped, index);
    } else {
        line->ReplaceNode(p.image, index);
    }
    line->RecalcRect();
    m_host.Invalidate();
}

// False also covers a release after a button-down that picked no line and so began no drag;
// callers then return at once.
bool CChainTool::EndSegmentDrag()
{
    if (!m_drag.IsDragging())
        return false;
    m_drag.End();
    m_segmentShown = false;
    return true;
}

void CChainTool::JoinUp(const ToolPoint &p)
{
    if (!EndSegmentDrag())
        return;
    const auto lines = Lines();
    CChain *line = m_line;
    const int end = m_nodeIndex;
    // The pick is copied and cleared before the checks, so that the early returns below leave no
    // stale line or index behind.
    m_line = nullptr;
    m_nodeIndex = -1;
    if (!lines || !line || end < 0 || end >= line->GetCount()) {
        m_host.Invalidate();
        return;
    }
    const CPointf &P = p.image;
    const float limit = static_cast<float>(m_snapDistance);
    CChainList::Position pos;
    // The search gets the line's own layer and the line itself to leave out, so the partner is
    // another line on the same layer.
    CChain *other = lines->FindNearestEndChainOnLayer(P, line->m_layer, line, &pos);
    float otherDistance = 0.0f;
    int otherEnd = -1;
    if (other) {
        otherEnd = other->GetNearerEndIndex(P);
        // A line of one vertex may have no nearer end to report; its single vertex then counts as
        // its first end.
        if (otherEnd < 0 && other->GetCount() == 1)
            otherEnd = 0;
        if (otherEnd >= 0)
            otherDistance = PointDistanceF(P, other->GetPoint(otherEnd));
    }
    // With no other line's end in reach, the release may still close the line on itself. That
    // takes its opposite end: a line of 6 vertices picked at index 0 is measured to index 5. A
    // distance equal to the limit is near enough.
    if (!other || otherEnd < 0 || otherDistance > limit) {
        const int ownOther = end == 0 ? line->GetCount() - 1 : 0;
        if (PointDistanceF(P, line->GetPoint(ownOther)) <= limit) {
            RecordChange(line);
            line->Close();
            line->RecalcRect();
        } else {
            Ui().Message("Please move closer to the line to be joined.", MsgIcon::None);
        }
        m_host.Invalidate();
        return;
    }
    const bool pickedFirst = end == 0;
    const bool otherFirst = otherEnd == 0;
    // The picked line's end is named first: 1 is first to first, 2 first to last, 3 last to first,
    // 4 last to last. Picked at its first vertex and released at the other line's last one, the
    // type is 2.
    const int type = pickedFirst ? (otherFirst ? 1 : 2) : (otherFirst ? 3 : 4);
    const auto joined = Lines(kToolUndoEdit);
    CChainUndo *u = m_undo.PushNew();
    if (u && u->RecordJoined(*joined, line, other)) {
        // Once recorded, the other line is read from the record's removed list. Without a record
        // it is still in the document, and is deleted only after JoinEnds has used its vertices.
        line->JoinEnds(*u->removed.GetTail(), type);
    } else {
        if (u)
            m_undo.DropLast();
        line->JoinEnds(*other, type);
        joined->DeleteChain(other);
    }
    line->RecalcRect();
    NoteLinesRemoved();
    SetStatusText("Lines joined successfully. Select next line to join");
    m_host.Invalidate();
}

// ---------------------------------------------------------------------------
// Move Line

void CChainTool::MoveLineDown(const ToolPoint &p)
{
    const auto lines = Lines();
    if (!lines)
        return;
    const RECT selection = Selection();
    // A group kept from an earlier drag is used as it is. Otherwise the selected rectangle is
    // searched, and if that gives no lines, the line nearest the click is taken.
    if (m_moving.IsEmpty() && !IsRectEmpty(&selection))
        lines->PickChainsInsideRect(m_moving, selection, &m_lockedLayers);
    if (m_moving.IsEmpty()) {
        CChain *line = PickSkippingLocked(p.image);
        if (!line)
            return;
        m_moving.Add(line);
    }
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
    m_drag.ClipCursorToWindow(m_host);
    // Made at button-down, before the lines move. A group dragged twice before it is confirmed
    // therefore takes two undos.
    CChainUndo *u = m_undo.PushNew();
    if (u && !u->RecordChangedList(m_moving))
        m_undo.DropLast();
}

// The lines have already been moved by the drags, so ending the move changes none of them. The
// workspace rectangle is brought up to date here because EditMove does not do it.
void CChainTool::EndMoving()
{
    m_moving.Clear();
    if (CZelDoc *doc = Document())
        doc->UpdateWorkspaceRect();
    m_host.SetSelectionRect(nullptr);
    m_host.Invalidate();
}

// ---------------------------------------------------------------------------
// Label Contours and Multi-Line Trace

void CChainTool::LabelContoursUp()
{
    if (!EndSegmentDrag())
        return;
    const auto lines = Lines();
    if (!lines)
        return;
    CChainPickedList picked(&*lines);
    lines->FindChainsCrossingSegment(picked, m_cursorPoint, m_anchor);
    if (!picked.IsEmpty()) {
        ChainView order;
        for (int i = 0; i < picked.GetCount(); i++)
            order.Add(picked.GetChainAt(i));
        // Taken before the question is asked, while the lines still have their old ids.
        CChainUndo *u = m_undo.PushNew();
        if (u && !u->RecordRelabelled(order))
            m_undo.DropLast();
        // The question works on copies, so Cancel leaves the members alone; accepted values are
        // kept and offered the next time.
        float start = m_contourStart, increment = m_contourIncrement;
        const auto &ask = Services().contourValues;
        if (ask && ask(m_host, static_cast<long>(picked.GetCount()), start, increment)) {
            m_contourStart = start;
            m_contourIncrement = increment;
            picked.RenumberIds(start, increment);
        } else if (u && m_undo.GetNewest() == u) {
            m_undo.DropLast(); // nothing changed
        }
    }
    m_host.Invalidate();
}

void CChainTool::MultiTraceUp()
{
    if (!EndSegmentDrag())
        return;
    CZelDoc *doc = Document();
    const auto lines = Lines();
    const auto &trace = Services().traceAcross;
    if (!doc || !lines || !trace) {
        m_host.Invalidate();
        return;
    }
    // ToPixel adds 0.5 and cuts off the fraction: 10.4 gives 10 and 10.6 gives 11.
    const int p0[2] = {ToPixel(m_cursorPoint.x), ToPixel(m_cursorPoint.y)};
    const int p1[2] = {ToPixel(m_anchor.x), ToPixel(m_anchor.y)};
    CLayer *layer = doc->Vectors().EditLayers(kToolUndoEdit)->GetCurrentLayer();
    const int layerId = layer ? layer->m_id : 0;
    // Looked up once, at the segment's first point, and used for the whole trace.
    const int32_t range = doc->Raster().Thresholds().GetTraceRangeAt(doc->Raster().Image(), p0[0], p0[1]);
    int n = trace(p0, p1, &*lines, &doc->Raster().Image(), range, layerId, SmoothingTolerance());
    // The count drives a walk back from the end of the list; one larger than the list would step
    // past its beginning.
    if (n > lines->GetCount())
        n = lines->GetCount();
    if (n > 0) {
        const auto traced = Lines(kToolUndoEdit);
        // The traced lines are the last n of the list. With 10 lines and n of 3, the loop visits
        // the tenth, ninth and eighth.
        auto it = traced->end();
        for (int i = 0; i < n; i++) {
            --it;
            ApplyCurrentLayer(**it);
            (*it)->RecalcRect();
        }
        // The record takes the last n lines, so it is made after the trace, and no line may be
        // added to the list in between.
        CChainUndo *u = m_undo.PushNew();
        if (u && !u->RecordTraced(*traced, n))
            m_undo.DropLast();
    }
    m_host.Invalidate();
}

// ---------------------------------------------------------------------------
// Form Polygon

void CChainTool::FormPolygonFromPicks()
{
    const auto lines = Lines();
    if (!lines || m_picked.IsEmpty())
        return;
    // The polygon is formed from copies, so that the picked lines stay as they are whatever
    // FormPolygon does to its list.
    CChainList work;
    bool copied = true;
    for (CChain *line : m_picked) {
        CChain *copy = work.NewChain();
        if (!copy || !copy->CopyFrom(*line)) {
            copied = false;
            break;
        }
    }
    // The picks go even when copying failed, so the next polygon starts from none.
    m_picked.Clear();
    CChain *polygon = copied ? lines->NewChain() : nullptr;
    if (!polygon)
        return;
    NoteMade(polygon);
    if (work.FormPolygon(50, *polygon)) {
        ApplyCurrentLayer(*polygon);
        polygon->RecalcRect();
        // The new polygon can be taken back like any added line.
        if (CChainUndo *u = m_undo.PushNew())
            u->RecordAdded(polygon);
    } else {
        lines->DeleteChain(polygon);
    }
}

// ---------------------------------------------------------------------------
// Commands on the selected rectangle

BOOL CChainTool::DeleteNodesCommand()
{
    const auto lines = Lines();
    const RECT r = Selection();
    if (!lines || IsRectEmpty(&r))
        return FALSE;
    if (Ui().AskYesNo("Delete all nodes within the selected rectangle?") != Answer::Yes)
        return FALSE;
    // A line still being drawn is finished before the record is pushed, so that the deletion is
    // the newest step and is undone first.
    FinishLine(FALSE);
    CChainUndo *u = m_undo.PushNew();
    // Most edits here go on without a record, but this one gives up, as the nodes could not be
    // brought back.
    if (!u) {
        Ui().Message("Out of memory, can not delete all nodes", MsgIcon::None);
        return TRUE;
    }
    u->m_action = kChainUndoNodesInRect;
    const auto change = Lines(kToolUndoEdit);
    // The lines a rectangle cuts keep at least one vertex on each side of
    // it; any that end up shorter are the editor's doing.
    for (const CChain *line : *lines)
        if (line->GetCount() >= 2 && line->MeetsRect(r))
            Touch(line);
    // The old order has to be known before the deletion, since lines may leave the list whole and
    // undo needs their places.
    const CChainPlaces order(*change);
    change->DeleteNodesInRect(r, &u->saved, &u->live, &u->removed);
    u->places = order.Of(u->removed);
    NoteLinesRemoved();
    m_host.SetSelectionRect(nullptr);
    m_host.Invalidate();
    return TRUE;
}

BOOL CChainTool::DeleteLineCommand()
{
    const auto lines = Lines();
    const RECT r = Selection();
    if (!lines || IsRectEmpty(&r))
        return FALSE;
    if (Ui().AskYesNo("Delete all lines within the selected region?") != Answer::Yes)
        return FALSE;
    CBusyCursor busy;
    const auto change = Lines(kToolUndoEdit);
    CChainList taken;
    // Built before the lines move to taken, for the same reason; the places are looked up once it
    // is known which ones left.
    const CChainPlaces order(*change);
    change->MoveChainsInRect(r, taken, TRUE);
    m_host.SetSelectionRect(nullptr);
    if (CChainUndo *u = m_undo.PushNew())
        u->RecordDeletedList(taken, order.Of(taken));
    NoteLinesRemoved();
    m_host.Invalidate();
    return TRUE;
}

void CChainTool::DeleteAllCommand()
{
    const auto lines = Lines();
    if (!lines)
        return;
    // This comes before the question, so a line being drawn is finished even if the answer is No.
    FinishLine(FALSE);
    const RECT r = Selection();
    if (!IsRectEmpty(&r)) {
        // With a rectangle selected, the command is limited to it, and DeleteLineCommand asks its
        // own question.
        DeleteLineCommand();
        return;
    }
    if (Ui().AskYesNo("Delete all lines?") != Answer::Yes)
        return;
    CBusyCursor busy;
    CChainUndo *u = m_undo.PushNew();
    // Without a record nothing is deleted.
    if (!u)
        return;
    // Both hold pointers to lines that are about to leave the document.
    m_picked.Clear();
    m_moving.Clear();
    const auto change = Lines(kToolUndoEdit);
    const CChainPlaces order(*change);
    // Handing over the document's own list is what empties it; there is no separate delete. The
    // places are worked out first, as an argument, while the lines are still there.
    u->RecordDeletedList(*change, order.Of(*change));
    NoteLinesRemoved();
    m_host.Invalidate();
}

void CChainTool::SetLayerInSelection()
{
    CZelDoc *doc = Document();
    const auto lines = Lines();
    const RECT r = Selection();
    if (!doc || !lines || IsRectEmpty(&r))
        return;
    if (Ui().AskYesNo("Put all lines within the selected region into current layer?") != Answer::Yes)
        return;
    CLayer *layer = doc->Vectors().EditLayers(kToolUndoEdit)->GetCurrentLayer();
    if (!layer)
        return;
    ChainView meeting;
    for (CChain *line : *lines)
        if (line->MeetsRect(r))
            meeting.Add(line);
    // No record is pushed when no line meets the rectangle, which avoids an empty undo step. If
    // the record cannot be filled, the layer change still goes ahead without undo.
    CChainUndo *u = meeting.IsEmpty() ? nullptr : m_undo.PushNew();
    if (u && !u->RecordChangedList(meeting))
        m_undo.DropLast();
    Lines(kToolUndoEdit)->SetLayerInRect(layer->m_id, layer->m_color, layer->m_style, r);
    m_host.SetSelectionRect(nullptr);
    m_host.Invalidate();
}

void CChainTool::ShrinkSymbolsInSelection()
{
    const auto lines = Lines();
    const RECT r = Selection();
    if (!lines || IsRectEmpty(&r))
        return;
    const auto change = Lines(kToolUndoEdit);
    CChainUndo *u = m_undo.PushNew();
    // The undoable shrink fills the record's lists itself, so the action is set by hand. Without a
    // record the plain variant does the same job for good.
    if (u) {
        u->m_action = kChainUndoShrunk;
        const CChainPlaces order(*change);
        change->ShrinkChainsToRectCentreUndoable(r, &u->saved, &u->live, &u->removed);
        u->places = order.Of(u->removed);
    } else {
        change->ShrinkChainsToRectCentre(r);
    }
    NoteLinesRemoved();
    m_host.SetSelectionRect(nullptr);
    m_host.Invalidate();
}

void CChainTool::SnapDistanceCommand()
{
    const auto &ask = Services().snapDistance;
    int distance = m_snapDistance;
    if (!ask || !ask(m_host, distance))
        return;
    // The question may return 1, which becomes 2. The result goes both to the tool and to the
    // document's settings, so that the two agree.
    if (distance < 2)
        distance = 2;
    m_snapDistance = distance;
    if (CZelDoc *doc = Document())
        doc->Settings().snapDistance = distance;
}
