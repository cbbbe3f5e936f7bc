// CToolRouter: the view's current mouse tool and the road of every event to
// it. It creates the tool of a tool mode from the tools that exist
// (RegisterTool), parks an editor while a Shift or Ctrl drag runs on a
// temporary region tool, and, before the tool sees anything, compares the
// document's change counter with the count the tool last saw: when
// something else changed the document the tool (and a parked one) drops
// its picks and undo records. Changes the tool makes itself while it
// handles an event are its own and do not count.
//
// Free of Qt: the view turns its window events into these calls.
#ifndef ZEL_VIEW_TOOLROUTER_H
#define ZEL_VIEW_TOOLROUTER_H

#include <functional>
#include <memory>
#include <string>

#include "view/CommandUndo.h"
#include "view/Tool.h"

// The tool modes of the view: which tool class a mode creates.
enum ToolMode : unsigned {
    kToolRegion = 0,
    kToolPixel = 1,
    kToolLine = 3,
    kToolControlPoints = 4,
    kToolPoints = 5,
    kToolTextBlocks = 6,
    kToolNotes = 7,
    kToolROI = 8,
    kToolMerge = 9,
    kToolAngle = 10,
    kToolPan = 11,
    kToolLineAttributes = 12,
    kToolPointAttributes = 13,
    kToolModeCount = 14,
};

class CToolRouter {
public:
    // Makes the tool of a mode for a view; null when it cannot.
    using Factory = std::function<std::unique_ptr<CTool>(ToolHost &host)>;

    // The tools the program has, by mode (a null factory removes one).
    // Mode 0 is the default tool; modes without a tool fall back to it.
    static void RegisterTool(unsigned mode, Factory factory);
    static bool IsToolAvailable(unsigned mode);

    explicit CToolRouter(ToolHost &host);
    ~CToolRouter();
    CToolRouter(const CToolRouter &) = delete;
    CToolRouter &operator=(const CToolRouter &) = delete;

    // The current tool (null only while no default tool exists), the
    // editor parked during a Shift or Ctrl drag, and the mode.
    CTool *GetTool() const { return m_tool.get(); }
    CTool *GetParkedTool() const { return m_parked.get(); }
    unsigned GetMode() const { return m_mode; }
    // The type of the current tool, 0 without one.
    int GetToolType() const { return m_tool ? m_tool->GetType() : 0; }

    // Replaces the current tool by the tool of the mode (the current one,
    // and an editor parked by a Shift or Ctrl drag, are cancelled and
    // deleted). A mode without a tool, or
    // whose tool cannot be made, gives the default tool and mode 0. Starting
    // an editor switches its overlay on. Returns the new tool.
    CTool *SetTool(unsigned mode);
    // Back to mode 0 unless it is the mode already.
    void ResetTool();

    // --- Events (client points; the image point is filled in here) ---
    void LButtonDown(POINT client, UINT flags);
    void MouseMove(POINT client, UINT flags);
    void LButtonUp(POINT client, UINT flags);
    void LButtonDblClk(POINT client, UINT flags);
    // TRUE when the tool took the turn of the wheel.
    BOOL MouseWheel(POINT client, UINT flags, int delta);
    // FALSE when there is no tool to take the character.
    BOOL Char(UINT character, UINT repeat, UINT flags);
    void Draw(DrawContext &dc);
    // The tool's menu prepared for showing, its "Undo" item enabled by the
    // tool's undo records; null without a tool or items.
    const CToolMenu *PrepareMenu();
    // A command for the tool; FALSE when no tool handled it.
    BOOL Command(UINT id);
    // Undo takes back the newest edit: the current tool's own, else those
    // of the editor "Done" ended, else the last command's (below).
    BOOL CanUndo();
    void Undo();
    // Keeps the undo of a view command that has just changed the document
    // (the tools have dropped their picks first). It serves until anything
    // else changes the document or another command's takes its place;
    // edits a tool makes meanwhile are undone before it.
    void KeepCommandUndo(std::unique_ptr<CCommandUndo> undo);
    bool HasCommandUndo() const { return m_command != nullptr; }
    // Whether Edit > Undo still reaches an edit of one of the parts, which
    // an operation on them that cannot be undone would take away.
    bool HoldsUndoOn(DocParts parts);
    // Done: the tool sees the command, then the view returns to mode 0
    // unless the default tool of mode 0 is current already. An editor
    // ended so keeps its undo records for Edit > Undo until another tool
    // starts or something else changes the document.
    void Done();
    // The cursor the view shows (the arrow without a tool).
    int GetCursor() const { return m_tool ? m_tool->GetCursor() : kCursorArrow; }

private:
    // Drops the picks and undo records of the tools (and the command's
    // undo) that point into a part changed behind their back, and says on
    // the status bar which edits can no longer be undone; with told, that
    // text is added there instead.
    void CatchUp(std::string *told = nullptr);
    // The tool's own changes are not news to it.
    void Absorb();
    void DropEnded();
    ToolPoint MakePoint(POINT client, UINT flags) const;
    // One mouse event to the tool, between CatchUp and Absorb.
    void Mouse(void (CTool::*handler)(const ToolPoint &), POINT client, UINT flags);
    std::unique_ptr<CTool> Make(unsigned mode);

    ToolHost &m_host;
    std::unique_ptr<CTool> m_tool;
    std::unique_ptr<CTool> m_parked;
    std::unique_ptr<CTool> m_ended; // the editor "Done" ended, for its undo records
    std::unique_ptr<CCommandUndo> m_command; // the last command's undo
    unsigned m_mode = kToolRegion;
    DocChangeMark m_seen{};
};

#endif
