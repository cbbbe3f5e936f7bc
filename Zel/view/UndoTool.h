// CUndoTool: what every editing tool shares about its undo records. The
// tool keeps a bounded list of records of one kind (UndoStack.h); before it
// changes the document it asks for a record and fills it with what reverses
// the change; Edit > Undo applies the newest one to the document's parts;
// when something else changed the document, the tool forgets its picks and
// every record. A tool says only what is its own: which parts its records
// are applied to (UndoOn) and which pointers it must forget (ForgetPicks).
//
// No tool says whether it modified the document: a part tells that from
// its data, so an undo back to the saved state leaves it unmodified.
#ifndef ZEL_VIEW_UNDOTOOL_H
#define ZEL_VIEW_UNDOTOOL_H

#include "app/DocEdit.h"
#include "view/Tool.h"
#include "view/UndoStack.h"

template <class Record> class CUndoTool : public CTool {
public:
    // The menu as CTool takes it; depth records at the most.
    template <class Menu>
    CUndoTool(ToolHost &host, int cursorId, const Menu *menu, int menuCount, int depth = kToolUndoDepth)
        : CTool(host, cursorId, menu, menuCount), m_undo(depth)
    {
    }

    BOOL CanUndo() const override { return !m_undo.IsEmpty(); }
    // Nothing without a document or a record; otherwise the newest record is
    // applied to the tool's parts and the window drawn again.
    void Undo() override
    {
        if (BeforeUndo())
            return;
        CZelDoc *doc = Document();
        if (!doc || m_undo.IsEmpty())
            return;
        UndoOn(*doc);
    }
    // Something else changed the document: the tool's picks and every record
    // may point at what it freed.
    void DropPicks() override
    {
        ForgetPicks();
        m_undo.Clear();
    }
    const CUndoList<Record> &UndoList() const { return m_undo; }

protected:
    // A fresh record for a change about to be made, filled by fill (a
    // function of the record returning whether it could keep the change);
    // null, and no record kept, when there is no memory or fill failed: the
    // change is then made without one.
    template <class Fill> Record *Recorded(Fill &&fill)
    {
        Record *record = m_undo.PushNew();
        if (record && !fill(*record)) {
            m_undo.DropLast();
            return nullptr;
        }
        return record;
    }

    // What comes before an undo whether or not there is one (a pending
    // text stored as a record first); true when that was the undo itself
    // (the last point of a line being drawn taken back).
    virtual bool BeforeUndo() { return false; }
    // The newest record applied to the document's parts (m_undo.UndoLast)
    // and the window drawn again.
    virtual void UndoOn(CZelDoc &doc) = 0;
    // Forgets the tool's own pointers into the document (a drag ends).
    virtual void ForgetPicks() {}

    CUndoList<Record> m_undo;
};

#endif
