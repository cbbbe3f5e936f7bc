// CChainUndo: one undo record of the line editor, and CChainUndoList, the
// editor's bounded list of them (50 deep, UndoStack.h).
//
// A record keeps what reverses one change of the document's lines. Lines
// the change took out of the document, and copies of lines as they were,
// are owned by the record (saved, removed) until it is undone or dropped;
// lines that stay in the document are only pointed at (live). The tool
// clears its list whenever something else changed the document
// (CTool::DropPicks), so live never points at a freed line. A record marks
// no list changed: the editor's edit of the lines it is used in does.
#ifndef ZEL_VIEW_CHAINUNDO_H
#define ZEL_VIEW_CHAINUNDO_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vector/ChainList.h"
#include "view/UndoStack.h"

// What a record reverses (its action code).
enum ChainUndoCode {
    kChainUndoNone = 0,
    kChainUndoFinished = 1,  // a line finished: the editor handles it itself
    kChainUndoChanged = 2,   // lines changed in place: their contents come back
    kChainUndoAdded = 3,     // a new line: it is deleted again
    kChainUndoDeleted = 4,   // a deleted line: it comes back where it was
    kChainUndoDeletedList = 5,
    kChainUndoJoined = 6,    // two lines joined: the second comes back, the first as it was
    kChainUndoSplit = 7,     // a line split: it gets its old content, the piece goes
    kChainUndoIdChanged = 8,
    kChainUndoNodesInRect = 9,   // filled by CChainList::DeleteNodesInRect
    kChainUndoRelabelled = 10,   // IDs of picked lines
    kChainUndoShrunk = 11,       // filled by CChainList::ShrinkChainsToRectCentreUndoable
    kChainUndoTraced = 12,       // the last lines a multi-line trace added
};

struct CChainUndo : CUndoRecord {
    CChainList saved;   // copies of lines as they were, or lines taken out of the document
    ChainView live;     // the document's own lines the change touched
    CChainList removed; // lines the change took out of the document
    float value = 0.0f; // a saved ID
    std::vector<uint32_t> savedIds; // per line of live, the float's bit pattern
    // Where the lines taken out of the document (saved for a deletion,
    // removed otherwise) stood in its list, ascending: they come back there,
    // so that the list's order, and every export of it, is as before.
    std::vector<int> places;

    // Each setter stores its code and returns TRUE unless it says otherwise.
    BOOL RecordFinished(CChain *line);
    // A copy of the line before it changes. Without memory for the copy:
    // code 0 and FALSE.
    BOOL RecordChanged(CChain *line);
    // RecordChanged for every line in order; code 0 and FALSE at the first
    // copy that fails.
    BOOL RecordChangedList(const ChainView &lines);
    BOOL RecordAdded(CChain *line);
    // The line leaves the document's lines undeleted and is kept here;
    // FALSE (nothing changes) when the list does not hold it.
    BOOL RecordDeleted(CChainList &lines, CChain *line);
    // Every line of the list moves here (the list is left empty). taken:
    // where each stood in the document's list (CChainPlaces), where undo
    // puts it back.
    BOOL RecordDeletedList(CChainList &lines, std::vector<int> taken);
    // A copy of first as it was; second leaves the document's lines and is
    // kept here (the caller joins it to first afterwards). Without memory
    // for the copy nothing is stored and nothing leaves (code 6, FALSE).
    BOOL RecordJoined(CChainList &lines, CChain *first, CChain *second);
    // before: the line as it was before the split; line and piece: its two
    // parts in the document. Without memory for the copy: code 7, FALSE.
    BOOL RecordSplit(const CChain &before, CChain *line, CChain *piece);
    BOOL RecordIdChanged(CChain *line, float oldId);
    // The IDs of the picked lines in order; FALSE for no lines or without
    // memory.
    BOOL RecordRelabelled(const ChainView &picked);
    // The last n lines of the document list, newest first; FALSE (nothing
    // stored) when n is not positive or the list holds fewer lines.
    BOOL RecordTraced(const CChainList &lines, int n);

    // Reverses the change on the document's lines. FALSE for a code that
    // names no change (nothing happens then).
    BOOL Apply(CChainList &lines);
};

using CChainUndoList = CUndoList<CChainUndo>;

// The order of the document's lines before a change that takes some of
// them out, to tell the record where those stood.
class CChainPlaces {
public:
    explicit CChainPlaces(const CChainList &lines);
    // The index each line of taken had, in taken's order.
    std::vector<int> Of(const CChainList &taken) const;

private:
    std::unordered_map<const CChain *, int> m_index;
};

#endif
