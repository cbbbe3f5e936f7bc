// CCommandUndo: the undo record of a view command that changes the
// document as a whole (a Vector menu command, not a tool's edit). The view
// hands it to its tool router (CToolRouter::KeepCommandUndo), which offers
// it to Edit > Undo, the tool bar's Undo and Ctrl+Z once the current tool
// has no undo records of its own, and drops it as soon as anything else
// changes the document. There is one such record at a time, and no redo.
//
// CTextNotesUndo takes back Convert to Text Notes: the notes it made go,
// the lines it took come back where they were in the line list, and the
// text blocks come back with their links.
//
// CControlPointConversionUndo takes back a conversion of the control
// points' targets (Edit > Geo Coord Convert): every target and the
// document's coordinate system come back exactly as they were.
#ifndef ZEL_VIEW_COMMANDUNDO_H
#define ZEL_VIEW_COMMANDUNDO_H

#include <cstdint>
#include <string>
#include <vector>

#include "app/DocEdit.h"
#include "platform/WinTypes.h"
#include "vectorize/TextNotes.h"

class CZelDoc;

class CCommandUndo {
public:
    virtual ~CCommandUndo() = default;
    // Whether the document still holds what the command left, so that the
    // record can take it back.
    virtual bool CanApply(const CZelDoc &doc) const = 0;
    // Puts the document back as it was before the command, through counted
    // edit scopes (the tools then drop their picks); what the status bar
    // then says.
    virtual std::string Apply(CZelDoc &doc) = 0;
    // The parts of the document the record points into (DocEdit.h).
    virtual DocParts PartsHeld() const { return kDocAllParts; }
};

class CTextNotesUndo : public CCommandUndo {
public:
    // What the conversion is to fill (CDocVectors::ConvertTextBlocksToNotes).
    CTextNotesTaken &Taken() { return m_taken; }
    const CTextNotesTaken &Taken() const { return m_taken; }
    // To be called once the conversion is done: it notes what the notes it
    // made hold, to know them again.
    void Done();

    // What the status bar tells of the conversion: the notes made, the
    // lines removed and those kept on locked layers.
    std::string Report() const;

    bool CanApply(const CZelDoc &doc) const override;
    std::string Apply(CZelDoc &doc) override;
    DocParts PartsHeld() const override { return kDocNotes | kDocLines | kDocTextBlocks; }

private:
    // What a note made holds: a note of the list at that address that holds
    // the same is the note made (the editors' own undo may have taken it
    // out and brought it back meanwhile).
    struct NoteState {
        RECT rect;
        std::string text;
        int16_t layer, angle;
    };

    CTextNotesTaken m_taken;
    std::vector<NoteState> m_made;
};

class CControlPointConversionUndo : public CCommandUndo {
public:
    // Made before the conversion: what the document holds then.
    explicit CControlPointConversionUndo(const CZelDoc &doc);
    // To be called once the conversion is done: what it left, to know it again.
    void Done(const CZelDoc &doc);

    bool CanApply(const CZelDoc &doc) const override;
    std::string Apply(CZelDoc &doc) override;

private:
    // Every point's source and target, in the list's order, and the
    // document's coordinate system.
    struct State {
        std::vector<double> values;
        std::string coordSys;
    };
    static State Take(const CZelDoc &doc);

    State m_before, m_after;
};

#endif
