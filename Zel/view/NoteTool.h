// CNoteTool (mode 7, type 6): the text notes editor. A note is dragged out
// as a rectangle and its text typed into a field the view places over it;
// the text becomes a note when it is stored: by the next command, by a
// click outside the pending rectangle, or by Done. Notes are also deleted
// (one, or all in the selection), given new text, moved, rotated and put
// on the current layer. Each of these edits is one step of Undo while the
// editor stays current.
#ifndef ZEL_VIEW_NOTETOOL_H
#define ZEL_VIEW_NOTETOOL_H

#include <memory>
#include <string>

#include "app/DocEdit.h"
#include "vector/Note.h"
#include "view/FeatureUndo.h"
#include "view/UndoTool.h"

class CNoteTool : public CUndoTool<CNoteUndo> {
public:
    enum Mode { kAdd = 0, kDelete = 1, kModify = 2, kSetLayer = 3, kMove = 4, kRotate = 5 };

    explicit CNoteTool(ToolHost &host);
    // The text field goes without its text being stored.
    ~CNoteTool() override;

    int GetType() const override { return kTypeNote; }
    DocParts PartsHeld() const override { return kDocNotes; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void PrepareMenu() override;
    BOOL OnCommand(UINT id) override;
    void Cancel() override;
    int GetCommandCheck(UINT id) const override;
    std::string GetStatusHint() const override;

    // The text in the field becomes a note (Add) or the picked note's text
    // (Modify); an empty text changes nothing. The field then goes, unless
    // no note could be made for the text. FALSE only then.
    BOOL CommitEdit();

    int GetMode() const { return m_mode; }
    CToolTextField *GetTextField() const { return m_field.get(); }
    const RECT &GetNoteRect() const { return m_noteRect; }
    const CNote *GetPicked() const { return m_picked; }

private:
    // The document's notes while the tool reads them or its records change
    // them (the notes tell themselves whether they changed).
    CDocEdit<CNoteList> Notes(DocEditKind how = kToolUndoEdit) const;
    // The pending text is stored first, as by any command.
    bool BeforeUndo() override
    {
        CommitEdit();
        return false;
    }
    void UndoOn(CZelDoc &doc) override;
    void ForgetPicks() override;
    // A record of the note as it is, before it changes; null without memory.
    CNoteUndo *RecordChange(CNote *note);
    void DeleteInSelection();
    void FinishAdd();
    // A text field over the client rectangle holding the text, in which
    // Enter stores the text.
    void OpenField(const RECT &client, const std::string &text);
    void DrawPickedOutline(DrawContext &dc) const;

    int m_mode = kAdd;
    CDragState m_drag;
    std::unique_ptr<CToolTextField> m_field;
    CNote *m_picked = nullptr;
    RECT m_noteRect{0, 0, 0, 0}; // image pixels of the note being added or modified
    CPointf m_lastImage;         // the mouse's image point at the previous event of a drag
};

#endif
