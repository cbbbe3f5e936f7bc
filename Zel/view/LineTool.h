// CChainTool (mode 3, type 2): the line editor. It draws new lines click by
// click into the document's line list (the first and last point optionally
// snapped to other lines, the stretch between clicks optionally followed
// along the raster line: auto trace, or stroked free-hand: free trace),
// draws rectangles and circles, and offers the sub-modes that edit the
// existing lines of the visible layers: nodes, whole lines, joins, copies,
// groups, layers, polygons, smoothing, contour labels, multi-line and
// boundary tracing. Every edit keeps an undo record (50 deep, ChainUndo.h).
//
// Feedback that follows the mouse (the rubber band, the dragged outline or
// segment, highlighted lines) is drawn in Draw from the tool's state; edits
// that move lines of the document while the mouse moves repaint the view.
#ifndef ZEL_VIEW_LINETOOL_H
#define ZEL_VIEW_LINETOOL_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/DocEdit.h"
#include "vector/Chain.h"
#include "vector/ChainList.h"
#include "view/ChainUndo.h"
#include "view/UndoTool.h"

class CRasterImage;
class CBoxList;

// The sub-modes of the line editor.
enum ChainToolMode {
    kLineDraw = 0,
    kLineRectangle = 1,
    kLineCircle = 2,
    kLineMoveNode = 3,
    kLineDeleteNode = 4,
    kLineDeleteLine = 5,
    kLineAddNode = 6,
    kLineSplit = 7,
    kLineReverse = 8,
    kLineHighlight = 9,
    kLineLabelContours = 10,
    kLineJoin = 11,
    kLineCopy = 12,
    kLineMoveLine = 13,
    kLineClose = 14,
    kLineIntersectionSymbol = 15,
    kLineMultiTrace = 16,
    kLineSetLayer = 17,
    kLineFormPolygon = 18,
    kLineSmooth = 19,
    kLineBSpline = 20,
    kLineBoundaryTrace = 21,
};

// Snap modes of new line ends and moved nodes.
enum ChainSnapMode { kSnapOff = 0, kSnapNode = 1, kSnapEnd = 2, kSnapLine = 3 };

// What the line editor asks of the world outside the view: the two line
// followers (tests stub them), the dialogs of Label Contours and Snap
// Distance (the application installs them), and the program-wide settings
// it shares with the view and the application.
struct CChainToolServices {
    // Continues line from the clicked pixel (LineFollower.h).
    std::function<int(CChain *line, const int prev[2], const int click[2], const CRasterImage *image, int32_t range,
                      double tolerance)>
        traceLine;
    // Traces the lines crossing a segment into new lines at the end of list;
    // their number.
    std::function<int(const int p0[2], const int p1[2], CChainList *list, const CRasterImage *image, int32_t range,
                      int layer, double tolerance)>
        traceAcross;
    // "Enter Contour Values": the number of lines, the starting value and
    // increment shown; FALSE on Cancel.
    std::function<bool(ToolHost &host, long total, float &start, float &increment)> contourValues;
    // "Snap Distance": 1 to 1000 pixels; FALSE on Cancel.
    std::function<bool(ToolHost &host, int &distance)> snapDistance;
    // "Auto Tracing Parameters": the smoothing threshold, 0 to 1000 pixels;
    // FALSE on Cancel.
    std::function<bool(ToolHost &host, double &tolerance)> smoothingTolerance;
};

class CChainTool : public CUndoTool<CChainUndo> {
public:
    explicit CChainTool(ToolHost &host);
    ~CChainTool() override;

    // The followers and dialogs in force (the real followers, no dialogs
    // until the application installs them).
    static CChainToolServices &Services();
    // The smoothing tolerance of Smooth Line, auto trace and Multi-Line
    // Trace: program-wide, 1.0 at start (Edit > Line Editor > Set Smoothing).
    static double &SmoothingTolerance();
    // The application's "FreeTrace" setting: where it lives (null: a
    // program-wide value of the tool's own) and its value.
    static BOOL *&FreeTraceStore();
    static BOOL &FreeTraceSetting();

    int GetType() const override { return kTypeLine; }
    DocParts PartsHeld() const override { return kDocLines; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void PrepareMenu() override;
    BOOL OnCommand(UINT id) override;
    void OnChar(UINT character, UINT repeat, UINT flags) override;
    void Cancel() override;
    int GetCommandCheck(UINT id) const override;
    std::string GetStatusHint() const override;

    // Ends drawing in mode 0: a line of fewer than 2 vertices goes, a longer
    // one is finished (closed with close, else its end snapped).
    void FinishLine(BOOL close);

    int GetMode() const { return m_mode; }
    CChain *GetCurrentLine() const { return m_line; }
    BOOL IsAutoTrace() const { return m_autoTrace; }
    BOOL IsFreeTrace() const { return m_freeTrace; }
    int GetSnapMode() const { return m_snapMode; }
    int GetSnapDistance() const { return m_snapDistance; }
    const ChainView &PickedLines() const { return m_picked; }
    const ChainView &MovingLines() const { return m_moving; }

    // Where a point of a new line (first: its first point) lands with the
    // tool's snap mode and distance, relative to the lines other than
    // exclude. prev is the vertex before the last one (the extension of
    // Snap To Line at a last point). FALSE when it stays where it is.
    BOOL SnapPoint(const CPointf &p, BOOL first, const CChain *exclude, const CPointf *prev, CPointf *out);

private:
    // The pixel a point of the drawing lies in.
    static int ToPixel(float v) { return static_cast<int>(v + 0.5f); }

    // Undo (LineTool.cpp): a line being drawn loses its last point first,
    // or goes when it has only one; then the newest record is undone, a
    // finished new line whole.
    bool BeforeUndo() override;
    void UndoOn(CZelDoc &doc) override;
    void ForgetPicks() override;

    // --- Drawing new lines (LineTool.cpp) ---
    void DrawDown(const ToolPoint &p);
    void DrawMove(const ToolPoint &p);
    void DrawUp(const ToolPoint &p);
    void ShapeUp();
    void SnapAndJoin();
    // What Auto Trace made of a click: the line followed, a straight
    // segment to the line found near the click, or a straight segment to
    // the click, no line being near.
    enum class Traced { Followed, Straight, NoLine };
    Traced AppendAutoTraced(const CPointf &p);
    // Edge scrolling while the rubber band follows the mouse.
    bool ScrollAtEdge(POINT client);
    void ReleaseClip();
    void SetMode(int mode, int cursor, const char *status);
    // The current layer's id, colour, pen style and width onto a line.
    void ApplyCurrentLayer(CChain &line, bool width = true) const;
    // The line's width in client pixels (paper mode scales it).
    int ClientWidth(const CChain &line) const;

    // --- Edits of existing lines (LineToolEdits.cpp) ---
    // A button-down in an edit sub-mode: the step of that sub-mode below.
    void EditDown(const ToolPoint &p);
    void MoveNodeDown(const ToolPoint &p, CChainList &lines);
    void DeleteNodeDown(const CPointf &at, CChainList &lines);
    void DeleteLineDown(const CPointf &at, CChainList &lines);
    void AddNodeDown(const CPointf &at);
    void SplitDown(const CPointf &at, CChainList &lines);
    void ReverseDown(const CPointf &at, CChainList &lines);
    void PickDown(const CPointf &at);
    void JoinDown(const ToolPoint &p);
    void CopyDown(const ToolPoint &p, CChainList &lines);
    void SymbolDown(const CPointf &at, CChainList &lines);
    void SegmentDown(const ToolPoint &p);
    void SetLayerDown(const CPointf &at, CChainList &lines);
    void FormPolygonDown(const CPointf &at, CChainList &lines);
    void BoundaryTraceDown(CChainList &lines);
    void EditMove(const ToolPoint &p);
    void EditUp(const ToolPoint &p);
    void MoveNodeUp(const ToolPoint &p);
    // A record of the line before it changes; null (no record) without memory.
    CChainUndo *RecordChange(CChain *line);
    // One undoable edit of one line: the line is recorded, the edit runs, and
    // an edit that fails (false, or memory running out) leaves no record;
    // one that is done marks the lines modified and repaints. True when done.
    bool WithUndo(CChain *line, const std::function<bool()> &edit);
    // The line leaves the document, kept by a record for undo (deleted for
    // good when no record can be had).
    void TakeOut(CChainList &lines, CChain *line);
    // Ends the drag of a segment (Join, Label Contours, Multi-Line Trace);
    // false when none was in progress.
    bool EndSegmentDrag();
    void JoinUp(const ToolPoint &p);
    void MoveLineDown(const ToolPoint &p);
    void LabelContoursUp();
    void MultiTraceUp();
    void FormPolygonFromPicks();
    void EndMoving();
    void ShowLineInfo(const CChain &line) const;
    CChain *PickSkippingLocked(const CPointf &p);
    BOOL DeleteNodesCommand();
    BOOL DeleteLineCommand();
    void DeleteAllCommand();
    void SetLayerInSelection();
    void ShrinkSymbolsInSelection();
    void SnapDistanceCommand();
    RECT Selection() const;

    // The editor made the line, or is about to change it: when the tool
    // goes, such a line left with fewer than 2 vertices goes too, unless
    // it had fewer already when the editor first touched it.
    void NoteMade(const CChain *line);
    void Touch(const CChain *line);
    // Removes those lines; the undo records go too when any went.
    void RemoveShortLinesMade();

    // The document's lines for the editor's own edit, held while it is used
    // (the lines tell themselves whether they changed).
    CDocEdit<CChainList> Lines(DocEditKind how = kToolUndoEdit) const;
    // Lines left the document (or came back): other views' tools let go of
    // their picks (CZelDoc::NoteChange).
    void NoteLinesRemoved() const;

    int m_mode = kLineDraw;
    CChain *m_line = nullptr; // the line being drawn, or the line an edit picked
    CChain m_stroke;          // the free-trace stroke
    CDragState m_drag;
    CPointf m_cursorPoint;    // free end of the rubber band; start of a dragged segment
    CPointf m_anchor;         // last vertex of the line being drawn; end of a dragged segment
    int m_nodeIndex = -1;
    float m_contourStart = 0.0f;
    float m_contourIncrement = 0.0f;
    BOOL m_autoTrace = FALSE;
    BOOL m_freeTrace = FALSE;
    int m_snapMode = kSnapOff;
    int m_snapDistance = 40;
    std::vector<int> m_lockedLayers;
    ChainView m_picked; // Form Polygon
    ChainView m_moving; // Move Line
    bool m_bandShown = false;   // the rubber band follows the mouse
    bool m_clipped = false;
    CChain *m_highlight = nullptr; // drawn inverted while the button is held
    bool m_segmentShown = false;   // Label Contours, Multi-Line Trace, Join
    // Lines made or changed here, and whether each had fewer than 2
    // vertices when first touched (only compared, never followed).
    std::unordered_map<const CChain *, bool> m_touched;
};

// Registers the line editor (mode 3) and the two attribute tools (modes 12
// and 13) with the router, each mode only when no tool holds it yet.
void RegisterLineEditorTools();
// Plain prompts for the two questions of the line editor where the
// application has installed no dialogs (LineToolPrompts.cpp).
void InstallLineToolPrompts();

#endif
