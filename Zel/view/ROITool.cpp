/*
 * Turns mouse and key input into outlines for the document's region-of-interest list. Rectangles
 * and ellipses share one path: a press starts a drag, and the release converts its client
 * rectangle to image coordinates and adds the shape. A polygon instead lives in m_polygon across
 * many clicks, with a rubber line from m_lastVertex to m_movingEnd, and reaches the document
 * through FinishPolygon. The cursor is clipped from the first polygon point on, so OnCommand and
 * OnChar call ReleaseClip right after FinishPolygon.
 */
#include "view/ROITool.h"

#include <iterator>
#include <new>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/RegionTool.h"

namespace {

const ToolMenuItem kROIMenu[] = {
    {0, ID_ROI_RECTANGLE, "Rectangle"}, {0, ID_ROI_CIRCLE, "Circle"}, {0, ID_ROI_POLYGON, "Polygon"},
    {kMenuSeparator, 0, ""},           {0, ID_ROI_CLEAR_ALL, "Clear ROI"}, {0, ID_TOOL_DONE, "Done"},
};

const char *ShapeHint(int shape)
{
    switch (shape) {
    case kROIRectangle: return "Hold down left mouse button to draw a rectangle.";
    case kROIEllipse: return "Hold down left mouse button to draw a circle.";
    default: return "Use left mouse button to draw polygon and hit a key to close.";
    }
}

// Gives -1 for a foreign command because 0 is itself a shape, kROIPolygon; callers therefore test
// for a negative result, not for zero.
int ShapeOfCommand(UINT id)
{
    switch (id) {
    case ID_ROI_RECTANGLE: return kROIRectangle;
    case ID_ROI_CIRCLE: return kROIEllipse;
    case ID_ROI_POLYGON: return kROIPolygon;
    default: return -1;
    }
}

// The nothrow form gives null when the chain object can't be allocated, so callers test the
// result. Adding points later can still throw bad_alloc, which they catch separately.
std::unique_ptr<CChain> NewROILine()
{
    return std::unique_ptr<CChain>(new (std::nothrow) CChain(2, 0.0f, kROIColour));
}

void NotEnoughMemory()
{
    Ui().Message("Not enough memory.", MsgIcon::Error);
}

} // namespace

CROITool::CROITool(ToolHost &host) : CTool(host, kCursorCross, kROIMenu, static_cast<int>(std::size(kROIMenu))) {}

// A polygon still being placed is discarded with the tool.
CROITool::~CROITool() = default;

// Lifts only the clip that polygon placement set; the clip of a rectangle or ellipse drag belongs
// to m_drag. The flag makes a repeated call do nothing.
void CROITool::ReleaseClip()
{
    if (m_clipped)
        m_host.ClipCursor(nullptr);
    m_clipped = false;
}

void CROITool::FinishPolygon()
{
    if (!m_polygon)
        return;
    // Two points stay an open line; three or more become a closed outline.
    if (m_polygon->GetCount() > 2)
        m_polygon->Close();
    m_polygon->RecalcRect();
    if (CZelDoc *doc = Document())
        doc->Vectors().EditROI(kToolUndoEdit)->AddTail(std::move(m_polygon));
    // Without a document the polygon is dropped here. The null pointer is also what makes the next
    // click start a new polygon.
    m_polygon.reset();
    m_host.Invalidate();
}

BOOL CROITool::OnCommand(UINT id)
{
    const int shape = ShapeOfCommand(id);
    if (shape < 0)
        return FALSE;
    // The old polygon must be finished before the shape changes: under another shape OnChar
    // ignores keys, so it could no longer be closed from the keyboard. Choosing Polygon again also
    // finishes the one in progress.
    FinishPolygon();
    ReleaseClip();
    m_shape = shape;
    SetStatusText(ShapeHint(shape));
    return TRUE;
}

// Gives -1 for a command that is no shape, 1 for the current shape and 0 for the other two.
int CROITool::GetCommandCheck(UINT id) const
{
    const int shape = ShapeOfCommand(id);
    return shape < 0 ? -1 : (shape == m_shape ? 1 : 0);
}

std::string CROITool::GetStatusHint() const
{
    return ShapeHint(m_shape);
}

void CROITool::PrepareMenu()
{
    for (UINT id : {ID_ROI_RECTANGLE, ID_ROI_CIRCLE, ID_ROI_POLYGON})
        m_menu.Check(id, GetCommandCheck(id) == 1);
}

void CROITool::OnLButtonDown(const ToolPoint &p)
{
    if (m_shape != kROIPolygon) {
        m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
        m_drag.ClipCursorToWindow(m_host);
        return;
    }
    if (!m_polygon) {
        m_polygon = NewROILine();
        if (!m_polygon) {
            NotEnoughMemory();
            return;
        }
        const RECT client = m_host.GetClientRect();
        m_host.ClipCursor(&client);
        m_clipped = true;
    }
    try {
        m_polygon->AddPoint(p.image);
    } catch (const std::bad_alloc &) {
        NotEnoughMemory();
        return;
    }
    m_polygon->RecalcRect();
    // Both ends start at the new point, so the rubber line has no length until the mouse moves.
    m_lastVertex = m_movingEnd = m_polygon->GetLastPoint();
    m_host.UpdateFeedback();
}

void CROITool::OnMouseMove(const ToolPoint &p)
{
    if (m_shape == kROIPolygon) {
        // A polygon can exist without points when adding its first one ran out of memory, hence
        // the IsEmpty test here and in Draw.
        if (m_polygon && !m_polygon->IsEmpty()) {
            m_movingEnd = p.image;
            m_host.UpdateFeedback();
        }
        return;
    }
    if (!m_drag.IsDragging())
        return;
    m_drag.MoveRect(p.client.x, p.client.y);
    m_drag.StorePrevious();
    m_host.UpdateFeedback();
}

void CROITool::OnLButtonUp(const ToolPoint &)
{
    if (m_shape == kROIPolygon || !m_drag.IsDragging())
        return;
    m_drag.End();
    // The corners are passed on unsorted: a drag from (50,40) to (20,90) gives left 50 and right
    // 20, which counts as empty.
    const RECT client{m_drag.startPoint.x, m_drag.startPoint.y, m_drag.currentPoint.x, m_drag.currentPoint.y};
    // Only a drag to the right and down makes a shape.
    if (IsRectEmpty(&client)) {
        m_host.UpdateFeedback();
        return;
    }
    RECT r = m_host.GetDrawingView().ClientToImageRect(client);
    std::unique_ptr<CChain> line = NewROILine();
    if (!line) {
        NotEnoughMemory();
        return;
    }
    try {
        if (m_shape == kROIRectangle)
            line->MakeRectangle(r);
        else
            line->MakeEllipse(r);
    } catch (const std::bad_alloc &) {
        NotEnoughMemory();
        return;
    }
    if (CZelDoc *doc = Document())
        doc->Vectors().EditROI(kToolUndoEdit)->AddTail(std::move(line));
    m_host.Invalidate();
}

// Keys count only from two points on. Backspace on a polygon of two points leaves one, after which
// keys are ignored until another click adds a point; the first point can't be taken back this way.
void CROITool::OnChar(UINT character, UINT, UINT)
{
    if (m_shape != kROIPolygon || !m_polygon || m_polygon->GetCount() < 2)
        return;
    if (character == 8) {
        m_polygon->DeletePoint(m_polygon->GetCount() - 1);
        m_polygon->RecalcRect();
        // The rubber line must start from the point that is now last, or it would hang from the
        // deleted one.
        m_lastVertex = m_polygon->GetLastPoint();
        m_host.Invalidate();
        return;
    }
    FinishPolygon();
    ReleaseClip();
}

void CROITool::Cancel()
{
    if (m_drag.IsDragging())
        m_drag.End();
    ReleaseClip();
}

void CROITool::Draw(DrawContext &dc)
{
    DrawingView &view = m_host.GetDrawingView();
    if (m_polygon && !m_polygon->IsEmpty()) {
        m_polygon->DrawWithPen(dc, view, m_polygon->m_color, 1);
        const POINT a = view.MapToClient(m_lastVertex);
        const POINT b = view.MapToClient(m_movingEnd);
        dc.SetInvert(true);
        dc.SetPen(Pen{});
        dc.Line(a.x, a.y, b.x, b.y);
        dc.SetInvert(false);
    }
    if (m_drag.IsDragging()) {
        DrawInvertedOutline(dc, SnapClientRectToImage(view, m_drag.startPoint, m_drag.currentPoint));
    }
}
