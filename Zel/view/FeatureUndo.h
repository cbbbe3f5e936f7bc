// The undo records of the point, control-point, text-block and note editors and
// their bounded lists (50 deep, UndoStack.h). As with lines (ChainUndo.h),
// a record owns what the change took out of the document and copies of
// what it changed, and only points at objects still in the document; the
// tool clears its list whenever something else changed the document. A
// record marks nothing: the lists tell from their data whether they changed.
#ifndef ZEL_VIEW_FEATUREUNDO_H
#define ZEL_VIEW_FEATUREUNDO_H

#include <vector>

#include "georef/ControlPt.h"
#include "vector/Box.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"
#include "view/UndoStack.h"

// --- Points ---
enum PtUndoCode {
    kPtUndoNone = 0,
    kPtUndoAdded = 1,       // it is deleted again
    kPtUndoDeleted = 2,     // it comes back at the end
    kPtUndoMoved = 3,       // it returns to its old position
    kPtUndoDeletedList = 4, // they come back at the end
    kPtUndoIdChanged = 5,
};

struct CPtUndo : CUndoRecord {
    CPtList saved;   // copies, or points taken out of the document
    PointView live;  // points of the document
    float value = 0.0f;

    BOOL RecordAdded(PtItem *pt);
    // The point leaves the document's points undeleted and is kept here;
    // FALSE when the list does not hold it.
    BOOL RecordDeleted(CPtList &points, PtItem *pt);
    // A copy (position, ID, colour, symbol size); FALSE without memory.
    BOOL RecordMoved(PtItem *pt);
    // Every point of the list moves here.
    BOOL RecordDeletedList(CPtList &points);
    BOOL RecordIdChanged(PtItem *pt, float oldId);

    BOOL Apply(CPtList &points);
};

// --- Control points ---
enum CtrlPtUndoCode {
    kCtrlPtUndoNone = 0,
    kCtrlPtUndoAdded = 1,
    kCtrlPtUndoDeleted = 2,
    kCtrlPtUndoMoved = 3,
    kCtrlPtUndoModified = 4,
};

struct CCtrlPtUndo : CUndoRecord {
    CControlPtList saved;            // copies, or points taken out of the document
    std::vector<CControlPt *> live; // points of the document

    BOOL RecordAdded(CControlPt *pt);
    // The point leaves the document's list undeleted and is kept here;
    // FALSE (nothing changes) when the list does not hold it.
    BOOL RecordDeleted(CControlPtList &points, CControlPt *pt);
    // A copy of the four coordinates; FALSE without memory.
    BOOL RecordMoved(CControlPt *pt);
    BOOL RecordModified(CControlPt *pt);

    BOOL Apply(CControlPtList &points);
};

// --- Text blocks ---
enum BoxUndoCode {
    kBoxUndoNone = 0,
    kBoxUndoAdded = 1,
    kBoxUndoRemoved = 2,
    kBoxUndoDeletedWithLines = 3,
    kBoxUndoDeletedList = 4,
    kBoxUndoGrouped = 5,
    kBoxUndoUngrouped = 6,
};

struct CBoxUndo : CUndoRecord {
    CBoxList taken;   // blocks taken out of the document
    BoxView touched;  // blocks of the document
    CChainList lines; // lines taken out of the document with the blocks
    std::vector<int> linePlaces; // where each of lines stood in the document's list

    BOOL RecordAdded(CBox *box);
    // The block leaves the document's blocks undeleted and is kept here
    // with its own links, which undo gives back to its neighbours; the
    // neighbours' links to it are cut. FALSE when the list does not hold it.
    BOOL RecordRemoved(CBoxList &blocks, CBox *box);
    // As RecordRemoved; every line of removedLines moves here too. places:
    // the index each line had in the document's list (CChainPlaces), so
    // that undo puts it back there.
    BOOL RecordDeletedWithLines(CBoxList &blocks, CBox *box, CChainList &removedLines, std::vector<int> places);
    // Every block of removedBlocks and every line of removedLines move
    // here; places as for RecordDeletedWithLines.
    BOOL RecordDeletedList(CBoxList &removedBlocks, CChainList &removedLines, std::vector<int> places);
    BOOL RecordGrouped(const BoxView &group);
    BOOL RecordUngrouped(const BoxView &group);

    BOOL Apply(CBoxList &blocks, CChainList &documentLines);
    // Whether Apply puts lines back into the document's lines.
    bool GivesLinesBack() const { return m_action == kBoxUndoDeletedWithLines || m_action == kBoxUndoDeletedList; }
};

// --- Notes ---
enum NoteUndoCode {
    kNoteUndoNone = 0,
    kNoteUndoAdded = 1,       // it is deleted again
    kNoteUndoDeleted = 2,     // it comes back at the end
    kNoteUndoChanged = 3,     // its rectangle, text, layer and angle come back
    kNoteUndoDeletedList = 4, // they come back at the end
};

struct CNoteUndo : CUndoRecord {
    CNoteList saved; // a copy as it was, or notes taken out of the document
    NoteView live;   // notes of the document

    BOOL RecordAdded(CNote *note);
    // The note leaves the document's notes undeleted and is kept here;
    // FALSE when the list does not hold it.
    BOOL RecordDeleted(CNoteList &notes, CNote *note);
    // A copy before the note changes; FALSE without memory.
    BOOL RecordChanged(CNote *note);
    // Every note meeting rect moves here; the number moved.
    int RecordDeletedInRect(CNoteList &notes, const RECT &rect);

    BOOL Apply(CNoteList &notes);
};

using CPtUndoList = CUndoList<CPtUndo>;
using CCtrlPtUndoList = CUndoList<CCtrlPtUndo>;
using CBoxUndoList = CUndoList<CBoxUndo>;
using CNoteUndoList = CUndoList<CNoteUndo>;

#endif
