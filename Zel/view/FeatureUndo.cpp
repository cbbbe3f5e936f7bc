/*
 * Records one edit of a point, control point, text block or note, and reverses it later through
 * Apply. Each Record method sets the action code that picks the branch in Apply, and fills two
 * kinds of store: lists that own copies or objects taken out of the document, and plain pointers
 * to objects still in it. Deletions are recorded by moving the object itself, so the same object
 * returns on undo. Moves and changes must be recorded before the object is altered, because the
 * copy is taken at that moment.
 */
#include "view/FeatureUndo.h"

#include <iterator>
#include <new>

// ---------------------------------------------------------------------------
// Points

BOOL CPtUndo::RecordAdded(PtItem *pt)
{
    m_action = kPtUndoAdded;
    live.Add(pt);
    return TRUE;
}

BOOL CPtUndo::RecordDeleted(CPtList &points, PtItem *pt)
{
    m_action = kPtUndoDeleted;
    return MoveItemToTail(points, pt, saved);
}

BOOL CPtUndo::RecordMoved(PtItem *pt)
{
    m_action = kPtUndoMoved;
    if (!pt || !saved.AddPointCopy(*pt))
        return FALSE;
    // The pointer is added only once the copy exists. After a failed copy live stays empty, and
    // Apply finds nothing to restore.
    live.Add(pt);
    return TRUE;
}

BOOL CPtUndo::RecordDeletedList(CPtList &points)
{
    m_action = kPtUndoDeletedList;
    saved.TakeAll(points);
    return TRUE;
}

// The old ID is passed in, so unlike RecordMoved this works whether or not the point already has
// its new ID.
BOOL CPtUndo::RecordIdChanged(PtItem *pt, float oldId)
{
    m_action = kPtUndoIdChanged;
    value = oldId;
    live.Add(pt);
    return TRUE;
}

// TRUE means that the action code is known, not that something changed: a branch that finds live
// or saved empty does nothing and still returns TRUE.
BOOL CPtUndo::Apply(CPtList &points)
{
    switch (m_action) {
    case kPtUndoNone: return TRUE;
    case kPtUndoAdded:
        // The very point that was added goes: another point may lie as
        // near or nearer to where it was put.
        if (PtItem *pt = live.GetTail()) {
            // The pointer leaves the record before the point is erased, so live never holds a
            // point that is gone.
            live.Remove(pt);
            points.Erase(pt);
        }
        return TRUE;
    case kPtUndoDeleted: MoveLastToTail(saved, points); return TRUE;
    case kPtUndoMoved:
        if (PtItem *pt = live.GetHead())
            if (const PtItem *old = saved.GetHead()) {
                // Only the position goes back. The ID, colour and symbol size in the copy are not
                // used, so the point keeps those it has now.
                pt->x = old->x;
                pt->y = old->y;
            }
        return TRUE;
    case kPtUndoDeletedList:
        points.TakeAll(saved);
        return TRUE;
    case kPtUndoIdChanged:
        if (PtItem *pt = live.GetHead())
            pt->id = value;
        return TRUE;
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Control points

BOOL CCtrlPtUndo::RecordAdded(CControlPt *pt)
{
    m_action = kCtrlPtUndoAdded;
    // Growing a vector can throw. The exception is turned into FALSE here, so callers have a
    // single way to learn that memory ran out.
    try {
        live.push_back(pt);
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    return TRUE;
}

BOOL CCtrlPtUndo::RecordDeleted(CControlPtList &points, CControlPt *pt)
{
    m_action = kCtrlPtUndoDeleted;
    // Moved, not copied: the point itself comes back on undo.
    return points.MoveTo(saved, pt);
}

BOOL CCtrlPtUndo::RecordMoved(CControlPt *pt)
{
    m_action = kCtrlPtUndoMoved;
    if (!pt || !saved.AddCopy(*pt))
        return FALSE;
    try {
        live.push_back(pt);
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    return TRUE;
}

BOOL CCtrlPtUndo::RecordModified(CControlPt *pt)
{
    const BOOL done = RecordMoved(pt);
    // Set after the call because RecordMoved stores its own code. Both codes share one branch in
    // Apply, so the difference only matters to code that reads the action.
    m_action = kCtrlPtUndoModified;
    return done;
}

BOOL CCtrlPtUndo::Apply(CControlPtList &points)
{
    switch (m_action) {
    case kCtrlPtUndoNone: return TRUE;
    case kCtrlPtUndoAdded:
        if (!live.empty()) {
            CControlPt *pt = live.back();
            live.pop_back();
            points.Delete(pt);
        }
        return TRUE;
    case kCtrlPtUndoDeleted:
        if (const CControlPt *pt = saved.GetAt(saved.GetCount() - 1))
            saved.MoveTo(points, pt);
        return TRUE;
    case kCtrlPtUndoMoved:
    case kCtrlPtUndoModified:
        if (!live.empty() && saved.GetCount() > 0) {
            // The old values are written into the existing point, which keeps its address and its
            // place in the document's list.
            live.front()->CopyFrom(*saved.GetAt(0));
        }
        return TRUE;
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Text blocks

namespace {

// Links to blocks the document no longer holds are cut: nothing may lead
// to a block that was freed.
void DropForeignLinks(CBox *box, const CBoxList &blocks)
{
    if (box->m_prev && !blocks.Contains(box->m_prev))
        box->m_prev = nullptr;
    if (box->m_next && !blocks.Contains(box->m_next))
        box->m_next = nullptr;
}

// The block out of the document's list; its neighbours forget it, it keeps
// its own links for the undo.
std::unique_ptr<CBox> TakeBlock(CBoxList &blocks, CBox *box)
{
    std::unique_ptr<CBox> taken = blocks.Detach(box);
    if (!taken)
        return nullptr;
    // Only a link that really leads back to this block is cut. Taking B out of A, B, C clears A's
    // m_next and C's m_prev, while B still remembers both for RestoreLastBlock.
    if (box->m_prev && box->m_prev->m_next == box)
        box->m_prev->m_next = nullptr;
    if (box->m_next && box->m_next->m_prev == box)
        box->m_next->m_prev = nullptr;
    return taken;
}

// The last taken block back at the end of the document's list, relinked
// with those of its neighbours that are still there.
void RestoreLastBlock(CBoxList &taken, CBoxList &blocks)
{
    // The early return also protects the step below, as std::prev from the end of an empty list is
    // undefined.
    if (taken.IsEmpty())
        return;
    std::unique_ptr<CBox> box = taken.Detach(std::prev(taken.end()));
    CBox *raw = box.get();
    // This has to come before the relinking, which writes through m_prev and m_next: a neighbour
    // deleted since the record was made must not be reached.
    DropForeignLinks(raw, blocks);
    if (raw->m_prev)
        raw->m_prev->m_next = raw;
    if (raw->m_next)
        raw->m_next->m_prev = raw;
    blocks.AddTail(std::move(box));
}

} // namespace

BOOL CBoxUndo::RecordAdded(CBox *box)
{
    m_action = kBoxUndoAdded;
    touched.Add(box);
    return TRUE;
}

BOOL CBoxUndo::RecordRemoved(CBoxList &blocks, CBox *box)
{
    m_action = kBoxUndoRemoved;
    std::unique_ptr<CBox> taken = TakeBlock(blocks, box);
    if (!taken)
        return FALSE;
    // The local taken hides the member of the same name, hence the explicit this.
    this->taken.AddTail(std::move(taken));
    return TRUE;
}

BOOL CBoxUndo::RecordDeletedWithLines(CBoxList &blocks, CBox *box, CChainList &removedLines,
                                      std::vector<int> places)
{
    const BOOL done = RecordRemoved(blocks, box);
    // RecordRemoved has just stored its own code, so the right one is set afterwards; otherwise
    // Apply would bring back the block without its lines.
    m_action = kBoxUndoDeletedWithLines;
    lines.TakeAll(removedLines);
    linePlaces = std::move(places);
    return done;
}

BOOL CBoxUndo::RecordDeletedList(CBoxList &removedBlocks, CChainList &removedLines, std::vector<int> places)
{
    m_action = kBoxUndoDeletedList;
    taken.TakeAll(removedBlocks);
    lines.TakeAll(removedLines);
    linePlaces = std::move(places);
    return TRUE;
}

BOOL CBoxUndo::RecordGrouped(const BoxView &group)
{
    m_action = kBoxUndoGrouped;
    // The blocks are added in the order of group, the order in which LinkInOrder gets them when an
    // ungrouping is undone.
    for (CBox *box : group)
        touched.Add(box);
    return TRUE;
}

BOOL CBoxUndo::RecordUngrouped(const BoxView &group)
{
    RecordGrouped(group);
    m_action = kBoxUndoUngrouped;
    return TRUE;
}

BOOL CBoxUndo::Apply(CBoxList &blocks, CChainList &documentLines)
{
    switch (m_action) {
    case kBoxUndoNone: return TRUE;
    case kBoxUndoAdded:
        if (CBox *box = touched.GetTail()) {
            touched.Remove(box);
            // Its neighbours' links are cut with it: none may lead to a freed block.
            blocks.DeleteBox(box);
        }
        return TRUE;
    case kBoxUndoRemoved: RestoreLastBlock(taken, blocks); return TRUE;
    case kBoxUndoDeletedWithLines:
        RestoreLastBlock(taken, blocks);
        documentLines.PutBack(lines, linePlaces);
        return TRUE;
    case kBoxUndoDeletedList: {
        // The pointers are noted first because TakeAll empties taken, and afterwards the returned
        // blocks could not be told from the others.
        std::vector<CBox *> back;
        for (CBox *box : taken)
            back.push_back(box);
        blocks.TakeAll(taken);
        // Links are checked only once all the blocks are back. If A and B were deleted together
        // and linked, checking A before B had returned would cut a link that is still good.
        for (CBox *box : back)
            DropForeignLinks(box, blocks);
        documentLines.PutBack(lines, linePlaces);
        return TRUE;
    }
    case kBoxUndoGrouped:
        for (CBox *box : touched)
            box->Unlink();
        return TRUE;
    case kBoxUndoUngrouped:
        if (!touched.IsEmpty())
            LinkInOrder(touched);
        return TRUE;
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Notes

BOOL CNoteUndo::RecordAdded(CNote *note)
{
    m_action = kNoteUndoAdded;
    live.Add(note);
    return TRUE;
}

BOOL CNoteUndo::RecordDeleted(CNoteList &notes, CNote *note)
{
    m_action = kNoteUndoDeleted;
    return MoveItemToTail(notes, note, saved);
}

BOOL CNoteUndo::RecordChanged(CNote *note)
{
    m_action = kNoteUndoChanged;
    if (!note || !saved.AddNoteCopy(*note))
        return FALSE;
    live.Add(note);
    return TRUE;
}

// The code is set even when no note meets rect; the result is then 0 and the record has nothing to
// give back.
int CNoteUndo::RecordDeletedInRect(CNoteList &notes, const RECT &rect)
{
    m_action = kNoteUndoDeletedList;
    const int moved = notes.MoveIf(saved, [&rect](const CNote *n) { return RectsMeet(n->m_rect, rect); });
    return moved;
}

BOOL CNoteUndo::Apply(CNoteList &notes)
{
    switch (m_action) {
    case kNoteUndoNone: return TRUE;
    case kNoteUndoAdded:
        if (CNote *note = live.GetTail()) {
            live.Remove(note);
            notes.Erase(note);
        }
        return TRUE;
    case kNoteUndoDeleted: MoveLastToTail(saved, notes); return TRUE;
    case kNoteUndoChanged:
        if (CNote *note = live.GetHead())
            if (const CNote *old = saved.GetHead()) {
                // The fields are restored in place, so the note keeps its identity and its
                // position in the list.
                note->m_rect = old->m_rect;
                note->m_text = old->m_text;
                note->m_layer = old->m_layer;
                note->m_angle = old->m_angle;
            }
        return TRUE;
    case kNoteUndoDeletedList:
        notes.TakeAll(saved);
        return TRUE;
    default: return FALSE;
    }
}
