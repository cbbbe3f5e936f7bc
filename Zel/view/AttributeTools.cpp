/*
 * Turns mouse input into either a pan of the map or a pick of the nearest feature. The base class
 * handles the drag and the dialog's lifetime; the derived tools find, remember and draw the
 * feature. Selection runs both ways: Pick selects the dialog's row, and ShowRowFeature takes a row
 * chosen there. The picked pointer is not owned and Draw follows it, so it must be dropped before
 * its feature is freed.
 */
#include "view/AttributeTools.h"

#include <cmath>
#include <iterator>

#include "app/ZelDoc.h"

AttributeDialogMaker &AttributeDialogFactory()
{
    static AttributeDialogMaker maker;
    return maker;
}

CAttributeToolBase::CAttributeToolBase(ToolHost &host, BOOL lines)
    : CTool(host, kCursorCross, kMenuDoneOnly, static_cast<int>(std::size(kMenuDoneOnly)))
{
    // An empty std::function tests false, and calling it would throw. The derived tool is not yet
    // constructed here, so the maker must not call the tool's pure virtual methods.
    if (const AttributeDialogMaker &make = AttributeDialogFactory())
        m_dialog = make(host, lines, *this);
    // Kept separately because DialogClosed empties m_dialog, and this still tells that there was
    // one.
    m_hadDialog = m_dialog ? TRUE : FALSE;
}

CAttributeToolBase::~CAttributeToolBase()
{
    if (m_drag.IsDragging())
        m_drag.End();
}

void CAttributeToolBase::DialogClosed()
{
    (void)m_dialog.release(); // the dialog deletes itself
    // Stops new presses only; a drag already running can still finish, and Pick then skips the row
    // selection because m_dialog is null.
    m_closed = true;
    ForgetPick();
    m_host.Invalidate();
}

void CAttributeToolBase::Cancel()
{
    if (m_drag.IsDragging())
        m_drag.End();
    m_cursorId = m_defaultCursorId;
}

void CAttributeToolBase::DropPicks()
{
    Cancel();
    ForgetPick();
}

void CAttributeToolBase::OnLButtonDown(const ToolPoint &p)
{
    // Once its dialog has closed the tool waits for the view to end it.
    if (m_closed)
        return;
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
    m_drag.ClipCursorToWindow(m_host);
    m_cursorId = kCursorPanDrag;
}

void CAttributeToolBase::OnMouseMove(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.MoveRect(p.client.x, p.client.y);
    m_drag.StorePrevious();
}

void CAttributeToolBase::OnLButtonUp(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    m_cursorId = m_defaultCursorId;
    DrawingView &view = m_host.GetDrawingView();
    // The points are read after End, so End must leave them intact. Converting them makes the
    // threshold count image pixels, whatever the zoom.
    const POINT start = view.ClientToImagePoint(m_drag.startPoint);
    const POINT last = view.ClientToImagePoint(m_drag.currentPoint);
    const double dx = static_cast<double>(last.x - start.x), dy = static_cast<double>(last.y - start.y);
    // The length is truncated: a move of 4 by 4 is 5.66, becomes 5 and is a click, while 4 by 5 is
    // 6.40, becomes 6 and pans.
    if (static_cast<int>(std::sqrt(dx * dx + dy * dy)) >= kPanThreshold) {
        const RECT window = m_host.GetVisibleImageRect();
        // The map follows the mouse: the window moves the other way.
        const POINT centre{(window.left + window.right) / 2 + start.x - last.x,
                           (window.top + window.bottom) / 2 + start.y - last.y};
        // With a window from 0 to 100 across, a drag from x 20 to 30 gives the centre 50 + 20 - 30
        // = 40.
        m_host.ScrollToPoint(centre, FALSE);
        return;
    }
    Pick(p.image);
    m_host.UpdateFeedback();
}

// ---------------------------------------------------------------------------

CChainAttrTool::CChainAttrTool(ToolHost &host) : CAttributeToolBase(host, TRUE) {}

void CChainAttrTool::Pick(const CPointf &p)
{
    CZelDoc *doc = Document();
    // The old pick is overwritten even by null, so a click that finds nothing clears the
    // highlight.
    m_picked = doc ? doc->Vectors().EditLines(kToolUndoEdit)->FindNearestChain(p) : nullptr;
    if (m_picked && m_dialog)
        m_dialog->SelectChainRow(m_picked);
}

void CChainAttrTool::ShowRowFeature(CChain *line, PtItem *)
{
    if (!line)
        return;
    // The dialog is not told to select the row, since the choice came from there.
    m_picked = line;
    m_host.Invalidate();
}

void CChainAttrTool::Draw(DrawContext &dc)
{
    if (!m_picked)
        return;
    dc.SetInvert(true);
    m_picked->Draw(dc, m_host.GetDrawingView(), FALSE, TRUE, FALSE, FALSE);
    dc.SetInvert(false);
}

CPtAttrTool::CPtAttrTool(ToolHost &host) : CAttributeToolBase(host, FALSE) {}

void CPtAttrTool::Pick(const CPointf &p)
{
    CZelDoc *doc = Document();
    // Without a document the pick becomes null and the row selection is skipped.
    m_picked = doc ? doc->Vectors().EditPoints(kToolUndoEdit)->FindNearestPoint(p) : nullptr;
    if (m_picked && m_dialog)
        m_dialog->SelectPointRow(m_picked);
}

void CPtAttrTool::ShowRowFeature(CChain *, PtItem *point)
{
    if (!point)
        return;
    m_picked = point;
    m_host.Invalidate();
}

void CPtAttrTool::Draw(DrawContext &dc)
{
    if (!m_picked)
        return;
    DrawingView &view = m_host.GetDrawingView();
    m_picked->DrawInverted(dc, [&view](const CPointf &q) { return view.ImageToClientPointf(q); });
}
