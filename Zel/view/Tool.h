// CTool: the interface every mouse tool of the view implements, and what a
// tool may ask of the view (ToolHost). The view owns one current tool and
// hands it the mouse, the keys, the repaint, its context menu's commands
// and Edit > Undo (ToolRouter.h routes them). Free of Qt: a tool sees plain
// points, character codes and modifier flags, draws through DrawContext and
// converts through the view's Scalable conversions, so that every tool can
// be tested without a window.
//
// A tool may hold pointers to the document's lines, points, notes, boxes
// and control points (its picks, the line being drawn, its undo records).
// Whenever anything other than the tool changed the document, the router
// calls DropPicks before the tool sees its next event: the tool must then
// forget every such pointer. See CZelDoc::NoteChange.
#ifndef ZEL_VIEW_TOOL_H
#define ZEL_VIEW_TOOL_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DocEdit.h"
#include "draw/DisplayOptions.h"
#include "draw/DrawingView.h"
#include "geometry/Geometry.h"
#include "platform/DrawContext.h"
#include "platform/WinTypes.h"
#include "res/Menus.h"

class CZelDoc;

// Modifier and button flags of a mouse event, numbered as the platform's
// mouse messages number them.
enum ToolKeyFlags : UINT {
    kMkLButton = 0x0001,
    kMkRButton = 0x0002,
    kMkShift = 0x0004,
    kMkControl = 0x0008,
    kMkMButton = 0x0010,
};

// Cursor ids the tools name (the pictures are the view's business).
enum ToolCursor {
    kCursorArrow = 101,
    kCursorCross = 104,
    kCursorTrace = 176,
    kCursorAngle = 207,
    kCursorPan = 229,
    kCursorPanDrag = 230, // while the pan tool drags the map
    // The editors' sub-modes share these pictures.
    kCursorDelete = 105,      // delete a node, point, note or control point
    kCursorMove = 106,        // move a node, point, note or control point
    kCursorAssignId = 113,
    kCursorPick = 120,        // pick, query or check an item
    kCursorRemoveBlock = 132,
    kCursorPencil = 137,      // free trace, the image editor's pen
    kCursorFill = 202,
    kCursorLine = 217,        // the image editor's line
    kCursorReverse = 237,
};

// One mouse event as a tool sees it: the client pixel, the same point in
// image pixels (Scalable::ClientToImagePointf of the view) and the flags.
struct ToolPoint {
    POINT client{0, 0};
    CPointf image;
    UINT flags = 0;
};

// A one-line text field that a tool places over the view (the note
// editor types a note's text into one). The tool owns it; deleting it
// takes it off the window without keeping its text.
class CToolTextField {
public:
    virtual ~CToolTextField() = default;
    // Moves it over a client rectangle and gives it the keyboard focus.
    virtual void Place(const RECT &clientRect) = 0;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string &text) = 0;
    // Called when Enter is pressed in the field; the call may delete the
    // field.
    std::function<void()> onEnter;
};

// What a tool may ask of the view that owns it.
class ToolHost {
public:
    virtual ~ToolHost() = default;
    virtual CZelDoc *GetDocument() const = 0;
    // Coordinate conversion, overlay switches and the window's own surface
    // for inverted feedback outside a repaint.
    virtual DrawingView &GetDrawingView() = 0;
    virtual DisplayOptions &GetOptions() = 0;
    // The whole client area is drawn again at the next repaint.
    virtual void Invalidate() = 0;
    // Client area in client pixels.
    virtual RECT GetClientRect() const = 0;
    // Mouse capture while a button is held: the moves keep arriving (held
    // inside the client area) even when the cursor leaves the window.
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual BOOL HasCapture() const = 0;
    // Holds the points the tool is handed inside a client rectangle (null
    // frees them): the cursor stays in the window during a multi-click
    // operation.
    virtual void ClipCursor(const RECT *clientRect) = 0;
    // Re-centres the visible window on an image point (with nearEdge only
    // when the point nears the window's edge); TRUE when the window moved.
    virtual BOOL ScrollToPoint(POINT imagePoint, BOOL nearEdge) = 0;
    // The selection rectangle in image pixels (null clears it).
    virtual void SetSelectionRect(const RECT *imageRect) = 0;
    // The selection rectangle in image pixels; empty when there is none.
    virtual RECT GetSelectionRect() const { return RECT{0, 0, 0, 0}; }
    // The image's pixels changed: the display is made again from them.
    virtual void RebuildDisplay() { Invalidate(); }
    // Runs a view command once the event in hand has left the tool (a key
    // that ends the tool, which must not delete itself).
    virtual void PostCommand(UINT id) { (void)id; }
    // The tool's feedback (CTool::Draw) is drawn again over the window's
    // unchanged picture: cheaper than Invalidate while the mouse moves.
    virtual void UpdateFeedback() { Invalidate(); }
    // The part of the image the window shows, in image pixels.
    virtual RECT GetVisibleImageRect();
    // A new text field over a client rectangle holding the text, focused;
    // null when the view cannot make one.
    virtual std::unique_ptr<CToolTextField> CreateTextField(const RECT &clientRect, const std::string &text)
    {
        (void)clientRect;
        (void)text;
        return nullptr;
    }
    // An image point in map coordinates by the transform of the geo-coded
    // coordinate mode; FALSE when the view has none.
    virtual BOOL ImageToMap(POINT imagePoint, double *x, double *y)
    {
        (void)imagePoint;
        (void)x;
        (void)y;
        return FALSE;
    }
};

// One record of a tool's context-menu table.
struct ToolMenuItem {
    UINT flags = 0; // 0 a command, kMenuSeparator a separator
    UINT id = 0;
    const char *text = "";
};
constexpr UINT kMenuSeparator = 0x800;

// A tool's context menu: flat items, each with its check and enable state,
// which CTool::PrepareMenu sets just before the menu is shown.
class CToolMenu {
public:
    struct Item {
        bool separator = false;
        UINT id = 0;
        std::string text;
        bool checked = false;
        bool enabled = true;
    };

    void Clear() { m_items.clear(); }
    void Append(const ToolMenuItem &item);
    // The items of a menu resource in order; pop-ups (sub-menus) are left out.
    void AppendMenuItems(const MenuEntry *entries, int count);
    void Check(UINT id, bool on);
    void Enable(UINT id, bool on);
    const Item *Find(UINT id) const;
    const std::vector<Item> &Items() const { return m_items; }
    bool IsEmpty() const { return m_items.empty(); }

private:
    std::vector<Item> m_items;
};

// One of a tool's modes as its menu offers it: the command that chooses it,
// the mode, the cursor and the status text (null: none).
struct ToolModeCommand {
    UINT id;
    int mode;
    int cursor;
    const char *status;
};

// The row of a tool's mode table for a command (null: not one of its modes).
template <size_t N> const ToolModeCommand *FindToolMode(const ToolModeCommand (&modes)[N], UINT id)
{
    for (const ToolModeCommand &m : modes)
        if (m.id == id)
            return &m;
    return nullptr;
}

// The status text of a mode ("" when it has none).
template <size_t N> std::string ToolModeStatus(const ToolModeCommand (&modes)[N], int mode)
{
    for (const ToolModeCommand &m : modes)
        if (m.mode == mode && m.status)
            return m.status;
    return std::string();
}

// A command's check: 1 for the current mode's, 0 for another mode's, -1 when
// it chooses no mode.
template <size_t N> int ToolModeCheck(const ToolModeCommand (&modes)[N], UINT id, int mode)
{
    const ToolModeCommand *m = FindToolMode(modes, id);
    return m ? (m->mode == mode ? 1 : 0) : -1;
}

// Checks the current mode's command in the menu, and only it.
template <size_t N> void CheckToolModes(CToolMenu &menu, const ToolModeCommand (&modes)[N], int mode)
{
    for (const ToolModeCommand &m : modes)
        menu.Check(m.id, m.mode == mode);
}

// The type id each tool class reports (CTool::GetType); the ids are those
// the view's tools have always had, so menus and scripts that test them keep
// working.
enum ToolType : int {
    kTypeNone = 0,
    kTypeRegion = 1,
    kTypeLine = 2,
    kTypePoint = 3,
    kTypeControlPoint = 4,
    kTypeTextBlock = 5,
    kTypeNote = 6,
    kTypePixel = 7,
    kTypeROI = 8,
    kTypeMerge = 9,
    kTypeAngle = 10,
    kTypePan = 11,
    kTypeLineAttributes = 12,
    kTypePointAttributes = 13,
};

class CTool {
public:
    // The menu from a resource table (null for none), or from a table of
    // records (null for none).
    CTool(ToolHost &host, int cursorId, const MenuEntry *menu = nullptr, int menuCount = 0);
    CTool(ToolHost &host, int cursorId, const ToolMenuItem *items, int itemCount);
    CTool(const CTool &) = delete;
    CTool &operator=(const CTool &) = delete;

    // In the order the view's tools have always laid them out.
    virtual ~CTool() = default;
    virtual int GetType() const { return kTypeNone; }
    // Feedback over the overlays, before the selection outline.
    virtual void Draw(DrawContext &dc) { (void)dc; }
    virtual void OnLButtonDown(const ToolPoint &p) { (void)p; }
    virtual void OnMouseMove(const ToolPoint &p) { (void)p; }
    virtual void OnLButtonUp(const ToolPoint &p) { (void)p; }
    virtual void OnLButtonDblClk(const ToolPoint &p) { (void)p; }
    // Sets the check marks and enable states of the context menu (or
    // rebuilds it) just before it shows.
    virtual void PrepareMenu() {}
    // TRUE when the tool handled the command.
    virtual BOOL OnCommand(UINT id)
    {
        (void)id;
        return FALSE;
    }
    virtual BOOL CanUndo() const { return m_undoFlag; }
    virtual void Undo() {}
    // A character typed (Esc 27, Backspace 8, Enter 13 included); flags are
    // the ToolKeyFlags held.
    virtual void OnChar(UINT character, UINT repeat, UINT flags)
    {
        (void)character;
        (void)repeat;
        (void)flags;
    }
    // The operation in progress is abandoned: a drag ends, its feedback is
    // taken away and the capture released. Called before the tool is
    // replaced.
    virtual void Cancel() {}
    // Something else changed the document: forget every pointer into it
    // (picks, the line being drawn) and every undo record.
    virtual void DropPicks() {}
    // The parts of the document the tool's picks and undo records point
    // into: only a change of one of them makes it drop them.
    virtual DocParts PartsHeld() const { return kDocAllParts; }
    // The wheel turned (delta in eighths of a degree); FALSE lets the view
    // scroll.
    virtual BOOL OnMouseWheel(const ToolPoint &p, int delta)
    {
        (void)p;
        (void)delta;
        return FALSE;
    }
    // The check state of one of the tool's own commands for the menus and
    // tool bars: -1 none shown, else 0 or 1.
    virtual int GetCommandCheck(UINT id) const
    {
        (void)id;
        return -1;
    }
    // What the message pane says while the tool waits for the mouse.
    virtual std::string GetStatusHint() const { return std::string(); }

    int GetCursor() const { return m_cursorId; }
    int GetDefaultCursor() const { return m_defaultCursorId; }
    CToolMenu &Menu() { return m_menu; }
    ToolHost &Host() const { return m_host; }
    CZelDoc *Document() const { return m_host.GetDocument(); }

protected:
    ToolHost &m_host;
    int m_cursorId;
    int m_defaultCursorId;
    CToolMenu m_menu;
    BOOL m_undoFlag = FALSE;
};

// The drag record of the tools (and the bird's-eye window): where a drag
// began, the previous and current point and rectangle, and whether the
// mouse is captured.
struct CDragState {
    int mode = 0; // 0 while no drag is in progress
    RECT startRect{0, 0, 0, 0};
    RECT previousRect{0, 0, 0, 0};
    RECT currentRect{0, 0, 0, 0};
    POINT startPoint{0, 0};
    POINT previousPoint{0, 0};
    POINT currentPoint{0, 0};
    RECT clipRect{0, 0, 0, 0}; // client pixels the cursor is held in; empty when free
    ToolHost *capture = nullptr; // the host that holds the capture
    ToolHost *clipHost = nullptr; // the host whose cursor is held

    // mode non-zero; rect null leaves the three rectangles as they were;
    // host null captures nothing.
    void Begin(int x, int y, int dragMode, const RECT *rect, ToolHost *host);
    // The current point, and the current rectangle offset by (x, y).
    void MoveRect(int x, int y);
    // After the feedback of a move is drawn, so that the next move can erase it.
    void StorePrevious();
    // Holds the cursor inside the host's client area while the button is
    // down (End frees it).
    void ClipCursorToWindow(ToolHost &host);
    void End();
    bool IsDragging() const { return mode != 0; }
};

#endif
