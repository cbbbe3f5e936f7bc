// The line editor: construction, its commands and menu, drawing new lines
// (clicks, auto trace, free trace, rectangles, circles), snapping, keys,
// undo and feedback. The edit sub-modes are in LineToolEdits.cpp.
#include "view/LineTool.h"

#include <cmath>
#include <iterator>
#include <new>
#include <unordered_set>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/Threshold.h"
#include "res/Resource.h"
#include "vectorize/LineFollower.h"
#include "view/AttributeTools.h"
#include "view/RegionTool.h"
#include "view/ToolRouter.h"

namespace {

const char kDrawHint[] = "Use mouse to draw a line, hit 'C' to close, 'S' to snap, other key to finish.";
// GetStatusHint gives this text instead of kDrawHint once a line is in hand, and DrawDown shows it
// after each point unless the trace fell back to a straight segment.
const char kDrawingHint[] =
    "Use mouse to draw a line, hit 'C' to close, 'S' to snap, 'T' for AutoTrace, other key to finish.";
// Auto Trace found nothing to follow from the click.
const char kNoLineTraced[] = "No line found near the click to trace: a straight segment was drawn.";
// It found one, but what it followed was no longer than the straight way.
const char kTraceNotLonger[] =
    "The line near the click could not be followed beyond it: a straight segment was drawn to the line.";
// How far from the click Auto Trace looks for a colour line's core, pixels.
constexpr int kTraceCoreRadius = 4;

// A mode command: its mode, cursor and status text (null: none).
struct ModeCommand {
    UINT id;
    int mode;
    int cursor;
    const char *status;
};

// Each command and each mode has one row, so FindModeCommand can search by command and
// GetStatusHint by mode. A second row for a mode would be passed over by GetStatusHint when the
// first has a text.
const ModeCommand kModeCommands[] = {
    {ID_LINE_NEW, kLineDraw, kCursorCross, kDrawHint},
    {ID_LINE_NEW_RECTANGLE, kLineRectangle, kCursorCross, "Hold down the left mouse to draw a rectangle."},
    {ID_LINE_NEW_CIRCLE, kLineCircle, kCursorCross, "Hold down the left mouse to draw a bounding rectangle for circle."},
    {ID_LINE_MOVE_NODE, kLineMoveNode, kCursorMove, "Select a node and move using mouse."},
    {ID_LINE_DELETE_NODE, kLineDeleteNode, kCursorDelete, "Delete one node or all nodes in a selected region."},
    {ID_LINE_DELETE, kLineDeleteLine, kCursorDelete, "Delete a line."},
    {ID_LINE_ADD_NODE, kLineAddNode, kCursorCross, "Add a new node."},
    {ID_LINE_SPLIT, kLineSplit, kCursorCross, "Split a line."},
    {ID_LINE_REVERSE, kLineReverse, kCursorReverse, "Select a line to reverse its direction."},
    {ID_LINE_HIGHLIGHT, kLineHighlight, kCursorPick, nullptr},
    {ID_LINE_LABEL_CONTOURS, kLineLabelContours, kCursorCross, "Draw a stright line across contours to label."},
    {ID_LINE_JOIN, kLineJoin, kCursorCross, "Move an end of the first line to join the next line"},
    {ID_LINE_COPY, kLineCopy, kCursorPick, nullptr},
    {ID_LINE_MOVE, kLineMoveLine, kCursorMove, "Hold down the left mouse button to move a line."},
    {ID_LINE_CLOSE, kLineClose, kCursorCross, nullptr},
    {ID_LINE_INTERSECTION_SYMBOL, kLineIntersectionSymbol, kCursorCross,
     "Shink intersectin symbols. Use exiting markers or a selected rectangle."},
    {ID_LINE_MULTI_TRACE, kLineMultiTrace, kCursorCross, "Draw a stright line across to start tracing."},
    {ID_LINE_SET_LAYER, kLineSetLayer, kCursorPick, "Put lines into the current layer."},
    {ID_LINE_FORM_POLYGON, kLineFormPolygon, kCursorPick, "Select lines to form a polygon"},
    {ID_LINE_SMOOTH, kLineSmooth, kCursorCross, "Select a line to smooth."},
    {ID_LINE_BSPLINE, kLineBSpline, kCursorCross, "Select a line to smooth by B-Spline."},
    {ID_LINE_BOUNDARY_TRACE, kLineBoundaryTrace, kCursorPencil, "Click the left mouse in a color to trace boundary"},
};

// Null for a command that sets no mode; OnCommand and GetCommandCheck then go on to the snap and
// toggle commands.
const ModeCommand *FindModeCommand(UINT id)
{
    for (const ModeCommand &c : kModeCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The callers test the result for >= 0, so the kSnap values must not be negative.
int SnapModeOfCommand(UINT id)
{
    switch (id) {
    case ID_LINE_SNAP_END: return kSnapEnd;
    case ID_LINE_SNAP_NODE: return kSnapNode;
    case ID_LINE_SNAP_LINE: return kSnapLine;
    default: return -1;
    }
}

// Whether the document's image suits following a drawn line.
bool ImageSuitsTracing(const CZelDoc &doc)
{
    if (!doc.Raster().Image().pixels)
        return false;
    if (doc.Raster().Image().IsBilevel() || doc.Raster().Image().IsPalette() || doc.Raster().Image().IsRGB())
        return true;
    // A grey image needs a threshold, and both limits at 0 count as none set: limits 0 and 128
    // suit tracing, 0 and 0 do not.
    return doc.Raster().Image().IsGrey() &&
           (doc.Raster().Thresholds().greyLow != 0 || doc.Raster().Thresholds().greyHigh != 0);
}

// True just for the grey images that ImageSuitsTracing turns down for want of a threshold, so that
// the command can ask for one instead of tracing.
bool ImageNeedsThreshold(const CZelDoc &doc)
{
    return doc.Raster().Image().pixels && doc.Raster().Image().IsGrey() && doc.Raster().Thresholds().greyLow == 0 &&
           doc.Raster().Thresholds().greyHigh == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Program-wide services and settings

CChainToolServices &CChainTool::Services()
{
    // One set for the whole program, filled at the first call. The caller gets a reference, so a
    // function put in place of a default serves every line editor from then on.
    static CChainToolServices services = [] {
        CChainToolServices s;
        // The desktop wraps these so that Esc stops a follower while it runs.
        s.traceLine = TraceLineFromPoint;
        s.traceAcross = TraceLinesAcrossSegment;
        return s;
    }();
    return services;
}

// Shared by all line editors and handed to the trace service with each auto traced segment.
// ID_LINE_SET_SMOOTHING lets in values from 0 to 1000.
double &CChainTool::SmoothingTolerance()
{
    static double tolerance = 1.0;
    return tolerance;
}

// Returns the pointer itself by reference, so that the program can point the free trace setting at
// its own variable. That variable must outlive the line editors, which read and write through the
// pointer.
BOOL *&CChainTool::FreeTraceStore()
{
    static BOOL *store = nullptr;
    return store;
}

BOOL &CChainTool::FreeTraceSetting()
{
    static BOOL own = FALSE;
    // The store is looked up at each call: once one is installed its value counts, and what was
    // put in the local fallback is no longer seen.
    BOOL *store = FreeTraceStore();
    return store ? *store : own;
}

// ---------------------------------------------------------------------------
// Life

CChainTool::CChainTool(ToolHost &host)
    : CUndoTool(host, kCursorArrow, kMenuLineTool, static_cast<int>(sizeof kMenuLineTool / sizeof kMenuLineTool[0]))
{
    // Without a document the snapping and tracing members keep the values the class gives them.
    CZelDoc *doc = Document();
    if (doc) {
        m_snapMode = doc->Settings().snapMode;
        m_snapDistance = doc->Settings().snapDistance;
        // The document's wish for auto trace is followed only when its image can be traced; the
        // setting in the document is not changed by this.
        m_autoTrace = doc->Settings().autoTrace && ImageSuitsTracing(*doc) ? TRUE : FALSE;
        doc->Vectors().Layers().GetLockedLayerIds(m_lockedLayers);
    }
    if (host.GetDrawingView().GetCoordinateMode() == kCoordPaper)
        m_autoTrace = FALSE;
    // The two ways of tracing exclude each other at the start and auto trace wins: the free trace
    // setting is read only when auto trace is off.
    m_freeTrace = m_autoTrace ? FALSE : FreeTraceSetting();
    m_cursorId = m_autoTrace ? kCursorTrace : kCursorCross;
}

CChainTool::~CChainTool()
{
    if (m_drag.IsDragging())
        m_drag.End();
    // The line in hand is finished while the undo list and the lines are still whole. Only then
    // are short lines removed, as that step clears the undo records.
    FinishLine(FALSE);
    ReleaseClip();
    RemoveShortLinesMade();
    m_picked.Clear();
    m_moving.Clear();
}

void CChainTool::RemoveShortLinesMade()
{
    auto lines = Lines(kToolUndoEdit);
    if (!lines)
        return;
    // Only the lines this editor left with fewer than 2 vertices go;
    // such lines of the document's own are its business.
    const int removed = lines->EraseIf([this](const CChain *line) {
        if (line->GetCount() >= 2)
            return false;
        // The mark is true for a line that was already short when first touched. A line made here
        // is marked false, so it goes if it ends with 1 vertex; a document line that had 1 vertex
        // when touched stays.
        const auto it = m_touched.find(line);
        return it != m_touched.end() && !it->second;
    });
    // With nothing removed the undo records stay valid, so the history is kept.
    if (removed == 0)
        return;
    // Records may point at the lines that went.
    m_undo.Clear();
    NoteLinesRemoved();
    // Their nodes must not stay on the screen.
    m_host.Invalidate();
}

// The editor removed or replaced lines through its own list: its edit of
// the lines counts that change, so other windows' tools let go of them.
void CChainTool::NoteLinesRemoved() const
{
    Lines().CountChange();
}

// Without a document the edit is empty and tests false, which is how the methods here find that
// there are no lines to work on.
CDocEdit<CChainList> CChainTool::Lines(DocEditKind how) const
{
    CZelDoc *doc = Document();
    return doc ? doc->Vectors().EditLines(how) : CDocEdit<CChainList>();
}

// Stops what is under way on the screen but leaves m_line and the picks alone; ForgetPicks calls
// this and then lets go of those too.
void CChainTool::Cancel()
{
    if (m_drag.IsDragging())
        m_drag.End();
    m_highlight = nullptr;
    m_segmentShown = false;
    ReleaseClip();
}

void CChainTool::Touch(const CChain *line)
{
    // The first touch decides, since emplace leaves an existing entry alone. A line touched with 5
    // vertices is marked false and stays so when edits bring it down to 1, which is what lets
    // RemoveShortLinesMade find it.
    if (line)
        m_touched.emplace(line, line->GetCount() < 2);
}

void CChainTool::NoteMade(const CChain *line)
{
    // Assigned, not emplaced: a new line can get the address of a freed one, and the old mark must
    // not pass to it.
    if (line)
        m_touched[line] = false;
}

void CChainTool::ForgetPicks()
{
    // Something else changed the lines: what it freed is no longer ours.
    if (const auto lines = Lines()) {
        // Only addresses are compared. The entries may point at freed lines, so they must not be
        // read through before this check.
        std::unordered_set<const CChain *> present(lines->begin(), lines->end());
        for (auto it = m_touched.begin(); it != m_touched.end();)
            it = present.count(it->first) ? std::next(it) : m_touched.erase(it);
    } else {
        m_touched.clear();
    }
    Cancel();
    // Let go of without deleting or finishing it, because the line may be gone already.
    m_line = nullptr;
    m_bandShown = false;
    m_picked.Clear();
    m_moving.Clear();
    m_nodeIndex = -1;
}

void CChainTool::ReleaseClip()
{
    // The cursor is freed only if this editor confined it, so the call may be repeated and does
    // not lift a clip set by others.
    if (m_clipped)
        m_host.ClipCursor(nullptr);
    m_clipped = false;
}

void CChainTool::SetMode(int mode, int cursor, const char *status)
{
    m_mode = mode;
    m_cursorId = cursor;
    if (status)
        SetStatusText(status);
}

// Without a document or a current layer the line keeps its properties. With width false the line
// takes layer, colour and pen style but keeps its own width.
void CChainTool::ApplyCurrentLayer(CChain &line, bool width) const
{
    CZelDoc *doc = Document();
    CLayer *layer = doc ? doc->Vectors().EditLayers(kToolUndoEdit)->GetCurrentLayer() : nullptr;
    if (!layer)
        return;
    line.m_layer = layer->m_id;
    line.m_color = layer->m_color;
    line.m_penStyle = layer->m_style;
    if (width)
        line.m_width = layer->m_width;
}

int CChainTool::ClientWidth(const CChain &line) const
{
    DrawingView &view = m_host.GetDrawingView();
    if (view.GetCoordinateMode() != kCoordPaper)
        return line.m_width;
    // Adding 0.5 before the cut rounds to the nearest pixel, and a line is at least 1 wide: scale
    // 2.5 and width 3 give 8, scale 0.25 and width 1 give 0, raised to 1.
    const int w = static_cast<int>(view.GetScaleX() * line.m_width + 0.5);
    return w < 1 ? 1 : w;
}

// ---------------------------------------------------------------------------
// Commands and menu

BOOL CChainTool::OnCommand(UINT id)
{
    CZelDoc *doc = Document();
    if (const ModeCommand *c = FindModeCommand(id)) {
        // The line in hand is finished here, before SetMode: FinishLine completes a line only
        // while m_mode is still kLineDraw and would otherwise just let go of it. The rectangle and
        // circle commands close it, the others leave it open.
        switch (id) {
        case ID_LINE_NEW_RECTANGLE:
        case ID_LINE_NEW_CIRCLE: FinishLine(TRUE); break;
        case ID_LINE_DELETE_NODE:
            // When the command deals with the nodes itself, the mode, the cursor and the line in
            // hand stay as they were.
            if (DeleteNodesCommand())
                return TRUE;
            FinishLine(FALSE);
            break;
        case ID_LINE_SET_LAYER:
            FinishLine(FALSE);
            SetLayerInSelection();
            break;
        case ID_LINE_FORM_POLYGON:
            // Picks are used before FinishLine, which clears them unless the polygon mode is
            // already on. Choosing the command again with lines picked thus forms the polygon.
            if (!m_picked.IsEmpty())
                FormPolygonFromPicks();
            FinishLine(FALSE);
            break;
        default: FinishLine(FALSE); break;
        }
        ReleaseClip();
        int cursor = c->cursor;
        if (id == ID_LINE_NEW) {
            if (m_autoTrace) {
                cursor = kCursorTrace;
                m_freeTrace = FALSE;
            }
        }
        SetMode(c->mode, cursor, c->status);
        // Line ends are switched on if they were hidden and stay on after the mode is left.
        if (id == ID_LINE_REVERSE && !m_host.GetOptions().lineEnds) {
            m_host.GetOptions().lineEnds = TRUE;
            m_host.Invalidate();
        }
        // These two commands act at once as well as setting a mode, and run after SetMode so that
        // they find the new mode in place.
        if (id == ID_LINE_DELETE)
            DeleteLineCommand();
        if (id == ID_LINE_INTERSECTION_SYMBOL)
            ShrinkSymbolsInSelection();
        return TRUE;
    }
    const int snap = SnapModeOfCommand(id);
    if (snap >= 0) {
        // Choosing the active snap again turns snapping off, and another one replaces it, so at
        // most one kind is on: end, then end again gives kSnapOff; end, then node gives kSnapNode.
        m_snapMode = m_snapMode == snap ? kSnapOff : snap;
        if (doc)
            doc->Settings().snapMode = m_snapMode;
        return TRUE;
    }
    switch (id) {
    case ID_LINE_DELETE_ALL:
        SetStatusText("Delete all lines or lines in a selected region.");
        DeleteAllCommand();
        return TRUE;
    case ID_LINE_AUTO_TRACE:
        SetStatusText("Press 'T' to toggle autotrace on/off.");
        m_autoTrace = m_autoTrace ? FALSE : TRUE;
        // Taken back before the setting is stored below, so the document does not keep auto trace
        // switched on for a grey image without a threshold.
        if (m_autoTrace && doc && ImageNeedsThreshold(*doc)) {
            Ui().Message("Please use Image Threshold function to set threshold first.", MsgIcon::Information);
            m_autoTrace = FALSE;
        }
        if (doc)
            doc->Settings().autoTrace = m_autoTrace != FALSE;
        // Other modes have cursors of their own, so the trace cursor is set only while drawing;
        // ID_LINE_NEW picks it when drawing is chosen later.
        if (m_mode == kLineDraw)
            m_cursorId = m_autoTrace ? kCursorTrace : kCursorCross;
        if (m_autoTrace)
            m_freeTrace = FALSE;
        return TRUE;
    case ID_LINE_FREE_TRACE:
        SetStatusText("Hold down the left mouse to trace");
        m_freeTrace = m_freeTrace ? FALSE : TRUE;
        if (m_freeTrace) {
            // Only this editor's auto trace goes off here; the document's setting is not written.
            m_autoTrace = FALSE;
            if (m_mode == kLineDraw)
                m_cursorId = kCursorCross;
        }
        FreeTraceSetting() = m_freeTrace;
        return TRUE;
    case ID_LINE_SNAP_DISTANCE: SnapDistanceCommand(); return TRUE;
    case ID_LINE_SET_SMOOTHING: {
        // A local copy is offered, so a cancelled dialog or a value outside the limits leaves the
        // setting alone. NaN fails the comparisons and is refused too.
        double tolerance = SmoothingTolerance();
        const auto &ask = Services().smoothingTolerance;
        if (ask && ask(m_host, tolerance) && tolerance >= 0.0 && tolerance <= 1000.0)
            SmoothingTolerance() = tolerance;
        return TRUE;
    }
    case ID_EDIT_UNDO:
    case ID_LINE_UNDELETE: Undo(); return TRUE;
    case ID_TOOL_DONE:
        FinishLine(FALSE);
        ReleaseClip();
        // The editor may outlive "Done" for its undo records: the document
        // is tidied now, as when the editor goes.
        RemoveShortLinesMade();
        // FALSE although the work was done, so the caller sees the command as not handled here and
        // can act on it as well.
        return FALSE;
    default: return FALSE;
    }
}

// 1 is checked, 0 unchecked and -1 a command without a check mark.
int CChainTool::GetCommandCheck(UINT id) const
{
    if (const ModeCommand *c = FindModeCommand(id)) {
        if (id == ID_LINE_SET_LAYER) {
            const CZelDoc *doc = Document();
            return doc && doc->Vectors().Layers().GetCount() >= 2 && m_mode == kLineSetLayer ? 1 : 0;
        }
        return c->mode == m_mode ? 1 : 0;
    }
    const int snap = SnapModeOfCommand(id);
    if (snap >= 0)
        return snap == m_snapMode ? 1 : 0;
    // Both toggles show as checked only in drawing mode, though their state is kept while another
    // mode is on.
    if (id == ID_LINE_AUTO_TRACE)
        return m_autoTrace && m_mode == kLineDraw ? 1 : 0;
    if (id == ID_LINE_FREE_TRACE)
        return m_freeTrace && m_mode == kLineDraw ? 1 : 0;
    return -1;
}

void CChainTool::PrepareMenu()
{
    for (const CToolMenu::Item &item : m_menu.Items()) {
        if (item.separator)
            continue;
        const int check = GetCommandCheck(item.id);
        // Items that answer -1 are skipped, so their state in the menu is left untouched.
        if (check >= 0)
            m_menu.Check(item.id, check == 1);
    }
    const CZelDoc *doc = Document();
    m_menu.Enable(ID_LINE_INTERSECTION_SYMBOL, doc && !doc->Vectors().Symbols().IsEmpty());
    m_menu.Enable(ID_LINE_SET_LAYER, doc && doc->Vectors().Layers().GetCount() >= 2);
    m_menu.Enable(ID_EDIT_UNDO, CanUndo() != FALSE);
}

std::string CChainTool::GetStatusHint() const
{
    // A mode without a row or without a text gives an empty hint. The drawing hint mentions 'T'
    // and replaces the first one as soon as m_line is set.
    for (const ModeCommand &c : kModeCommands)
        if (c.mode == m_mode && c.status)
            return m_mode == kLineDraw && m_line ? kDrawingHint : c.status;
    return std::string();
}

// ---------------------------------------------------------------------------
// Mouse

void CChainTool::OnLButtonDown(const ToolPoint &p)
{
    // A rectangle or circle is only a drag here and becomes a line in ShapeUp; drawing has its own
    // handlers, and the remaining modes go to the edit handlers.
    switch (m_mode) {
    case kLineDraw: DrawDown(p); break;
    case kLineRectangle:
    case kLineCircle: m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host); break;
    default: EditDown(p); break;
    }
}

void CChainTool::OnMouseMove(const ToolPoint &p)
{
    switch (m_mode) {
    case kLineDraw: DrawMove(p); break;
    case kLineRectangle:
    case kLineCircle:
        if (m_drag.IsDragging()) {
            m_drag.MoveRect(p.client.x, p.client.y);
            m_drag.StorePrevious();
            m_host.UpdateFeedback();
        }
        break;
    default: EditMove(p); break;
    }
}

void CChainTool::OnLButtonUp(const ToolPoint &p)
{
    switch (m_mode) {
    case kLineDraw: DrawUp(p); break;
    case kLineRectangle:
    case kLineCircle: ShapeUp(); break;
    default: EditUp(p); break;
    }
}

// ---------------------------------------------------------------------------
// Drawing new lines

void CChainTool::DrawDown(const ToolPoint &p)
{
    auto lines = Lines(kToolUndoEdit);
    if (!lines)
        return;
    // The first click makes the line and the later ones add to it, until FinishLine, SnapAndJoin
    // or an undo lets go of m_line.
    if (!m_line) {
        m_line = lines->NewChain();
        if (!m_line) {
            Ui().Message("Not enough memory to add a new line.", MsgIcon::Error);
            return;
        }
        NoteMade(m_line);
        // Nothing is stored in this record: it marks the start of the line. UndoOn drops it
        // together with the record that FinishLine adds.
        m_undo.PushNew();
        ApplyCurrentLayer(*m_line);
        const RECT client = m_host.GetClientRect();
        // The cursor is held in the window while the line is drawn; m_clipped tells ReleaseClip
        // that there is something to free.
        m_host.ClipCursor(&client);
        m_clipped = true;
    }
    m_cursorPoint = m_line->IsEmpty() ? p.image : m_line->GetLastPoint();
    Traced traced = Traced::Followed;
    try {
        // A trace needs a vertex to start from, so the first click is taken as it is or snapped,
        // even with auto trace on. Later clicks are not snapped here; FinishLine snaps the last
        // one.
        if (m_autoTrace && !m_line->IsEmpty()) {
            traced = AppendAutoTraced(p.image);
        } else if (m_snapMode != kSnapOff && m_line->IsEmpty()) {
            CPointf snapped = p.image;
            // The result can be ignored: SnapPoint writes to snapped only on success, and
            // otherwise it still holds the clicked point.
            SnapPoint(p.image, TRUE, m_line, nullptr, &snapped);
            m_line->AddPoint(snapped);
        } else {
            m_line->AddPoint(p.image);
        }
    } catch (const std::bad_alloc &) {
        Ui().Message("Not enough memory to add a new line.", MsgIcon::Error);
    }
    m_line->RecalcRect();
    // Running out of memory can leave a new line empty, and it then has no last point to read. The
    // anchor is where the rubber band to the cursor starts.
    if (!m_line->IsEmpty())
        m_anchor = m_cursorPoint = m_line->GetLastPoint();
    m_bandShown = false;
    // With free trace on, the press also begins a stroke. It is gathered in m_stroke, apart from
    // the line, so that DrawUp can thin it or drop it before it joins the line.
    if (m_freeTrace && !m_line->IsEmpty()) {
        const POINT c = m_host.GetDrawingView().MapToClient(m_line->GetLastPoint());
        m_drag.Begin(c.x, c.y, 1, nullptr, &m_host);
        m_stroke.SetPoints({});
        m_stroke.CopyPropertiesFrom(*m_line);
        m_cursorId = kCursorPencil;
    }
    SetStatusText(traced == Traced::NoLine     ? kNoLineTraced
                  : traced == Traced::Straight ? kTraceNotLonger
                                               : kDrawingHint);
    m_host.Invalidate();
}

// Adds the way from the last vertex to the click, traced along the image if that gains enough,
// else one straight segment. The result tells DrawDown which status text to show. The line must
// not be empty.
CChainTool::Traced CChainTool::AppendAutoTraced(const CPointf &p)
{
    CZelDoc *doc = Document();
    // Count and length from before the trace: they show what it added and let it be taken off
    // again.
    const int n = m_line->GetCount();
    const double before = m_line->GetLength();
    const CPointf last = m_line->GetLastPoint();
    const double d = PointDistanceF(p, last);
    const int prev[2] = {ToPixel(last.x), ToPixel(last.y)};
    int click[2] = {static_cast<int>(p.x), static_cast<int>(p.y)};
    const CChainToolServices &s = Services();
    // Where the straight segment goes when the trace gives nothing longer:
    // the click, or on a colour scan the line's core found near it.
    CPointf end = p;
    Traced traced = Traced::Followed;
    if (doc && s.traceLine) {
        const CRasterImage &image = doc->Raster().Image();
        int32_t range = 0;
        // On a colour scan the clicked pixel's own shade is the line's only
        // where the click hit its core: the trace starts from the core
        // nearby, with the shades between it and the paper around.
        bool found = true;
        if (image.IsRGB()) {
            // Moves click to the core it finds and sets the range to trace with. If there is none
            // near, no trace is tried and the segment goes to the clicked point.
            found = CThresholdSettings::FindColourLineCore(image, &click[0], &click[1], kTraceCoreRadius, &range);
            // Half a pixel leads from the pixel's corner to its centre: core column 12 gives x =
            // 12.5.
            if (found)
                end = CPointf(static_cast<float>(click[0]) + 0.5f, static_cast<float>(click[1]) + 0.5f);
        } else {
            range = doc->Raster().Thresholds().GetTraceRangeAt(image, click[0], click[1]);
        }
        if (found)
            s.traceLine(m_line, prev, click, &image, range, SmoothingTolerance());
        // Straight is only provisional; it becomes Followed below when the traced way is kept.
        traced = found ? Traced::Straight : Traced::NoLine;
    }
    const int added = m_line->GetCount() - n;
    // A trace is kept when it added at least 3 vertices and is over a fifth longer than the
    // straight way. With the click 10 away, 13 is kept as it is above 12, while 11 is taken off
    // again.
    if (added > 2 && m_line->GetLength() - before > 1.2 * d) {
        m_line->DeletePoint(m_line->GetCount() - 1);
        traced = Traced::Followed;
    } else {
        // Takes the line back to the vertices it had, so that the straight segment starts at the
        // old end and not at a leftover of the trace.
        if (added > 0)
            m_line->RemoveLastPoints(added);
        m_line->AddPoint(end);
        // No trace was tried, so the straight segment is not reported as a failed one.
        if (!doc || !s.traceLine)
            traced = Traced::Followed;
    }
    const CPointf last2 = m_line->GetLastPoint();
    m_host.ScrollToPoint(POINT{ToPixel(last2.x), ToPixel(last2.y)}, TRUE);
    return traced;
}

// True when this move was used for scrolling at the window's edge; DrawMove then leaves the rubber
// band as it was.
bool CChainTool::ScrollAtEdge(POINT client)
{
    static bool armed = true; // shared by every line editor
    const RECT area = m_host.GetClientRect();
    const LONG w = area.right - area.left, h = area.bottom - area.top;
    int dx = 0, dy = 0;
    // Only one direction is taken, left before top, right and bottom: a cursor in the upper left
    // corner scrolls left.
    if (client.x <= 1)
        dx = -1;
    else if (client.y <= 1)
        dy = -1;
    else if (client.x >= w - 2)
        dx = 1;
    else if (client.y >= h - 2)
        dy = 1;
    // After a scroll the next move only arms again, even at the edge, so a cursor kept there
    // scrolls on every other move at most.
    if (!armed || (dx == 0 && dy == 0)) {
        armed = true;
        return false;
    }
    const RECT window = m_host.GetVisibleImageRect();
    const LONG ww = window.right - window.left, wh = window.bottom - window.top;
    // Moves the view by a quarter of what is visible: a window from 0 to 400 across has its centre
    // at 200, and at the right edge 300 is asked for.
    const POINT centre{(window.left + window.right) / 2 + dx * ww / 4, (window.top + window.bottom) / 2 + dy * wh / 4};
    // If the view could not scroll it stays armed, and the next move at the edge tries again.
    if (m_host.ScrollToPoint(centre, FALSE))
        armed = false;
    return true;
}

void CChainTool::DrawMove(const ToolPoint &p)
{
    if (!m_line || m_line->IsEmpty())
        return;
    // During a free trace stroke each move adds a point, and neither edge scrolling nor the rubber
    // band takes part.
    if (m_drag.IsDragging()) {
        // A free-trace stroke.
        m_drag.MoveRect(p.client.x, p.client.y);
        m_drag.StorePrevious();
        try {
            m_stroke.AddPoint(p.image);
        } catch (const std::bad_alloc &) {
            return;
        }
        m_host.UpdateFeedback();
        return;
    }
    if (ScrollAtEdge(p.client))
        return;
    m_cursorPoint = p.image;
    m_bandShown = true;
    m_host.UpdateFeedback();
}

void CChainTool::DrawUp(const ToolPoint &)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    m_cursorId = m_autoTrace ? kCursorTrace : kCursorCross;
    // A stroke of 4 points or fewer is dropped, so that a plain click with free trace on adds just
    // the vertex DrawDown placed.
    if (m_line && m_stroke.GetCount() > 4) {
        m_stroke.Generalize(0.2f);
        // The stroke's first point is left out because the line already has a vertex where the
        // button was pressed.
        m_stroke.DeletePoint(0);
        try {
            m_line->Append(m_stroke);
        } catch (const std::bad_alloc &) {
        }
        m_line->RecalcRect();
        m_anchor = m_cursorPoint = m_line->GetLastPoint();
        m_host.Invalidate();
    }
    // Emptied whether or not it was used, so that nothing of it is drawn or joined with the next
    // stroke.
    m_stroke.SetPoints({});
}

void CChainTool::ShapeUp()
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    m_host.UpdateFeedback();
    // The corners are kept in drag order: a drag to the left or upwards gives right < left or
    // bottom < top, which IsRectEmpty reports as empty.
    const RECT client{m_drag.startPoint.x, m_drag.startPoint.y, m_drag.currentPoint.x, m_drag.currentPoint.y};
    // Only a drag to the right and down makes a shape.
    const auto lines = Lines();
    if (IsRectEmpty(&client) || !lines)
        return;
    RECT r = m_host.GetDrawingView().ClientToImageRect(client);
    CChain *line = lines->NewChain();
    if (!line) {
        Ui().Message("Not enough memory to add a new line.", MsgIcon::Error);
        return;
    }
    NoteMade(line);
    try {
        if (m_mode == kLineRectangle)
            line->MakeRectangle(r);
        else
            line->MakeEllipse(r);
    } catch (const std::bad_alloc &) {
        // The line is already in the list at this point, so a shape that could not be built has to
        // be taken out again.
        lines->DeleteChain(line);
        Ui().Message("Not enough memory to add a new line.", MsgIcon::Error);
        return;
    }
    ApplyCurrentLayer(*line);
    line->m_id = lines->CurrentId();
    line->RecalcRect();
    // The shape stays when no record can be had; it just cannot be undone.
    if (CChainUndo *u = m_undo.PushNew())
        u->RecordAdded(line);
    m_host.Invalidate();
}

// ---------------------------------------------------------------------------
// Snapping

BOOL CChainTool::SnapPoint(const CPointf &p, BOOL first, const CChain *exclude, const CPointf *prev, CPointf *out)
{
    // First the nearest other line is chosen by the kind of snapping, then the point on it is
    // measured against the snap distance. On FALSE the caller's point is left unwritten, which
    // DrawDown relies on.
    const auto lines = Lines();
    if (!lines || m_snapMode == kSnapOff)
        return FALSE;
    const int limit = m_snapDistance;
    CChain *target = nullptr;
    switch (m_snapMode) {
    case kSnapEnd: target = lines->FindNearestEndChain(p, exclude); break;
    case kSnapNode: target = lines->FindNearestVertexChain(p, exclude); break;
    case kSnapLine: target = lines->FindNearestOtherChain(p, exclude, FALSE); break;
    default: break;
    }
    if (!target)
        return FALSE;
    // The searches start from ten times the limit, but the test against the limit itself decides:
    // with a limit of 5 the start value is 50, and a hit 6 away is still refused.
    int distance = 10 * limit;
    if (m_snapMode == kSnapEnd || m_snapMode == kSnapNode) {
        const int index =
            m_snapMode == kSnapEnd ? target->FindNearestEnd(p, &distance) : target->FindNearestVertex(p, &distance);
        if (index < 0 || distance > limit)
            return FALSE;
        *out = target->GetPoint(index);
        return TRUE;
    }
    // A first point has no direction yet, so it goes to the nearest place on the line.
    if (first || !prev) {
        CPointf nearest;
        if (!target->FindNearestPointOnChain(p, &nearest, &distance) || distance > limit)
            return FALSE;
        *out = nearest;
        return TRUE;
    }
    // With a vertex before it, the point is moved along its own segment: the segment from prev to
    // p is tried for a hit on the target within the limit, which keeps its direction.
    CLineSegment s(*prev, p);
    CPointf hit;
    if (!target->FindExtensionHit(s, static_cast<float>(limit), &hit))
        return FALSE;
    *out = hit;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Finishing

void CChainTool::FinishLine(BOOL close)
{
    // Picks outlast this call only in the polygon mode, where they are the lines chosen so far.
    if (m_mode != kLineFormPolygon)
        m_picked.Clear();
    const auto lines = Lines();
    if (m_mode == kLineDraw && m_line && lines) {
        if (m_drag.IsDragging())
            m_drag.End();
        m_bandShown = false;
        // One vertex makes no line. It is deleted without a finish record, and the change is
        // counted because the list lost a line.
        if (m_line->GetCount() < 2) {
            lines->DeleteChain(m_line);
            NoteLinesRemoved();
            m_line = nullptr;
            m_host.Invalidate();
        } else {
            // Recorded before the line is closed or snapped. UndoOn knows the line by this record
            // and removes it whole.
            if (CChainUndo *u = m_undo.PushNew())
                u->RecordFinished(m_line);
            if (close) {
                m_line->Close();
            } else if (m_snapMode != kSnapOff) {
                const int n = m_line->GetCount();
                // The last segment runs from vertex n - 2 to the anchor, and only its end moves:
                // of 5 vertices, vertex 3 gives the direction and vertex 4 is replaced. A closed
                // line has no loose end and is not snapped.
                const CPointf prev = m_line->GetPoint(n - 2);
                CPointf snapped;
                if (SnapPoint(m_anchor, FALSE, m_line, &prev, &snapped))
                    m_line->ReplaceNode(snapped, n - 1);
            }
            m_line->RecalcRect();
            m_host.Invalidate();
        }
    }
    m_line = nullptr;
}

void CChainTool::SnapAndJoin()
{
    const auto lines = Lines();
    if (!m_line || m_line->IsEmpty() || !lines)
        return;
    m_line->RecalcRect();
    // This record lies below the one for the join, so the join is undone first and the finished
    // line after it.
    if (CChainUndo *u = m_undo.PushNew())
        u->RecordFinished(m_line);
    // The nearest end of another line is taken however far away it is; the snap distance and mode
    // play no part here.
    CChain *other = lines->FindNearestEndChain(m_line->GetLastPoint(), m_line);
    if (other) {
        const auto joined = Lines(kToolUndoEdit);
        CChainUndo *u = m_undo.PushNew();
        // On success the record has taken over the drawn line, so the join reads it from there and
        // m_line must not be deleted.
        if (u && u->RecordJoined(*joined, other, m_line)) {
            // The record now holds the line being drawn; it joins the other.
            other->Join(*u->removed.GetTail());
        } else {
            // Without a record the join still takes place but cannot be undone. The drawn line is
            // joined before it is deleted, as its vertices are read from it.
            if (u)
                m_undo.DropLast();
            other->Join(*m_line);
            joined->DeleteChain(m_line);
        }
        other->RecalcRect();
        NoteLinesRemoved();
        m_bandShown = false;
        m_line = nullptr;
        m_host.Invalidate();
        return;
    }
    // Nothing to snap to: the record of the finished line is the
    // FinishLine's own.
    m_undo.DropLast();
    FinishLine(FALSE);
}

// ---------------------------------------------------------------------------
// Keys

void CChainTool::OnChar(UINT character, UINT, UINT flags)
{
    // While lines are being moved, any key puts them down.
    if (m_mode == kLineMoveLine) {
        if (!m_moving.IsEmpty())
            EndMoving();
        return;
    }
    if (m_mode == kLineFormPolygon) {
        if (m_picked.IsEmpty())
            return;
        // Backspace and Esc take back the latest pick; every other key forms the polygon from
        // those picked.
        if (character == 8 || character == 27)
            m_picked.Remove(m_picked.GetTail());
        else
            FormPolygonFromPicks();
        m_host.Invalidate();
        return;
    }
    if (m_mode != kLineDraw)
        return;
    switch (character) {
    case 'C':
    case 'c':
        FinishLine(TRUE);
        ReleaseClip();
        return;
    case 'S':
    case 's':
        SnapAndJoin();
        ReleaseClip();
        return;
    case 'T':
    case 't':
        m_autoTrace = m_autoTrace ? FALSE : TRUE;
        m_cursorId = m_autoTrace ? kCursorTrace : kCursorCross;
        return;
    case 'Z':
    case 'z':
    case 26: // Ctrl+Z as a control character
        // Z without Ctrl is no undo: it leaves the switch and finishes the line like any other
        // key.
        if ((flags & kMkControl) || character == 26) {
            Undo();
            return;
        }
        break;
    case 8:
        // Takes off the last vertex but leaves at least one. With a single vertex the key falls
        // through to FinishLine, which deletes such a line.
        if (m_line && m_line->GetCount() >= 2) {
            m_line->DeletePoint(m_line->GetCount() - 1);
            m_line->RecalcRect();
            m_anchor = m_line->GetLastPoint();
            m_host.Invalidate();
            return;
        }
        break;
    default: break;
    }
    FinishLine(FALSE);
    ReleaseClip();
}

// ---------------------------------------------------------------------------
// Undo

bool CChainTool::BeforeUndo()
{
    // Undo while drawing takes back one vertex at a time, and true says that this was the whole
    // step. False leaves the step to the stored records.
    const auto lines = Lines();
    if (!lines || m_mode != kLineDraw || !m_line)
        return false;
    if (m_line->GetCount() > 1) {
        m_line->DeletePoint(m_line->GetCount() - 1);
        m_line->RecalcRect();
        m_anchor = m_line->GetLastPoint();
        m_host.Invalidate();
        return true;
    }
    // The last vertex goes with its line. False is returned all the same, so that the record
    // marking the line's start can be undone in the same step.
    lines->DeleteChain(m_line);
    NoteLinesRemoved();
    m_line = nullptr;
    m_bandShown = false;
    // With records left, UndoOn repaints; without any, it has to be done here.
    if (m_undo.IsEmpty())
        m_host.Invalidate();
    return false;
}

void CChainTool::UndoOn(CZelDoc &doc)
{
    const auto lines = doc.Vectors().EditLines(kToolUndoEdit);
    // The list must hold a record here, since the newest one is read without a test.
    CChainUndo *newest = m_undo.GetNewest();
    if (newest->m_action == kChainUndoFinished && !newest->live.IsEmpty() && lines->Contains(newest->live.GetTail())) {
        // A finished new line is taken back whole in one step, with
        // the marks of its finish and of its start.
        CChain *line = newest->live.GetTail();
        m_moving.Clear();
        m_picked.Clear();
        // Every pointer to the line is cleared before it is deleted, or Draw would read freed
        // memory.
        if (m_line == line)
            m_line = nullptr;
        if (m_highlight == line)
            m_highlight = nullptr;
        // The line's finish records go before the line does, since they point at it. With the
        // records start, finished for one line, this loop drops the second and the next test the
        // first.
        while (!m_undo.IsEmpty() && m_undo.GetNewest()->m_action == kChainUndoFinished &&
               !m_undo.GetNewest()->live.IsEmpty() && m_undo.GetNewest()->live.GetTail() == line)
            m_undo.DropLast();
        if (!m_undo.IsEmpty() && m_undo.GetNewest()->m_action == kChainUndoNone)
            m_undo.DropLast();
        lines->DeleteChain(line);
    } else {
        // Picks into lines the record may delete are let go of first.
        m_moving.Clear();
        m_picked.Clear();
        m_undo.UndoLast(*lines);
    }
    NoteLinesRemoved();
    m_host.Invalidate();
}

// ---------------------------------------------------------------------------
// Feedback

void CChainTool::Draw(DrawContext &dc)
{
    DrawingView &view = m_host.GetDrawingView();
    const DisplayOptions &options = m_host.GetOptions();
    const CZelDoc *doc = Document();
    // Without a document the IDs are drawn as decimals.
    const BOOL asFloat = doc ? doc->Settings().decimalIds : TRUE;
    if (m_mode == kLineDraw && m_line && !m_line->IsEmpty()) {
        m_line->Draw(dc, view, options.lineEnds, TRUE, options.lineIds, asFloat);
        if (m_drag.IsDragging() && m_stroke.GetCount() >= 4)
            m_stroke.DrawWithPen(dc, view, m_line->m_color, m_line->m_penStyle);
        // The rubber band runs from the last vertex to the cursor and gives way to the stroke
        // during a free trace.
        if (m_bandShown && !m_drag.IsDragging()) {
            const POINT a = view.MapToClient(m_anchor);
            const POINT b = view.MapToClient(m_cursorPoint);
            dc.SetInvert(true);
            dc.SetPen(Pen{PenStyle::Solid, ClientWidth(*m_line), RGB(125, 125, 125)});
            dc.Line(a.x, a.y, b.x, b.y);
            dc.SetInvert(false);
        }
    }
    if ((m_mode == kLineRectangle || m_mode == kLineCircle) && m_drag.IsDragging())
        DrawInvertedOutline(dc, SnapClientRectToImage(view, m_drag.startPoint, m_drag.currentPoint));
    if (m_segmentShown) {
        const POINT a = view.MapToClient(m_cursorPoint);
        const POINT b = view.MapToClient(m_anchor);
        dc.SetInvert(true);
        dc.SetPen(Pen{});
        dc.Line(a.x, a.y, b.x, b.y);
        dc.SetInvert(false);
    }
    // Picked, moving and highlighted lines are drawn inverted over the normal picture. Inversion
    // is switched off at the end so that it does not carry over to what is drawn next.
    dc.SetInvert(true);
    if (m_mode == kLineFormPolygon)
        for (const CChain *line : m_picked)
            line->Draw(dc, view, options.lineEnds, options.lineNodes, FALSE, asFloat);
    if (m_mode == kLineMoveLine)
        for (const CChain *line : m_moving)
            line->Draw(dc, view, options.lineEnds, options.lineNodes, options.lineIds, asFloat);
    if (m_highlight)
        m_highlight->Draw(dc, view, FALSE, TRUE, FALSE, asFloat);
    dc.SetInvert(false);
}

// ---------------------------------------------------------------------------

void RegisterLineEditorTools()
{
    // A mode that already has a tool keeps it, so a repeated call does not replace a factory
    // registered earlier.
    const auto once = [](unsigned mode, CToolRouter::Factory factory) {
        if (!CToolRouter::IsToolAvailable(mode))
            CToolRouter::RegisterTool(mode, std::move(factory));
    };
    once(kToolLine, [](ToolHost &host) { return std::make_unique<CChainTool>(host); });
    once(kToolLineAttributes, [](ToolHost &host) { return std::make_unique<CChainAttrTool>(host); });
    once(kToolPointAttributes, [](ToolHost &host) { return std::make_unique<CPtAttrTool>(host); });
}
