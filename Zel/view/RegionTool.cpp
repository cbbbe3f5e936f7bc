/*
 * Handles dragging in the view when no editor is at work: selecting a rectangle, measuring a
 * distance and moving the map. Both tools keep the drag in client coordinates in m_drag and
 * convert to image coordinates when they need a result, so press, move and release must come in
 * that order; moves and releases without a drag are ignored. The region tool gives feedback during
 * the drag, while the pan tool scrolls once, on release. The snapping and outline helpers are
 * shared with the other drag tools.
 */
#include "view/RegionTool.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "res/Menus.h"
#include "view/ROITool.h"
#include "view/ToolRouter.h"

void FillViewCommandMenu(CToolMenu &menu, const CZelDoc *doc)
{
    // The menu is refilled at every showing, so the old items have to go first or they would pile
    // up.
    menu.Clear();
    if (!doc || !doc->Raster().Image().pixels || !doc->Vectors().Lines().IsEmpty())
        menu.AppendMenuItems(kMenuPanTool, static_cast<int>(std::size(kMenuPanTool)));
    else
        menu.AppendMenuItems(kMenuRegionTool, static_cast<int>(std::size(kMenuRegionTool)));
}

// The round trip through image coordinates is what snaps the edges: where an image pixel covers 4
// client units, the outline moves in steps of 4. The user thus sees the pixels that will really be
// taken.
RECT SnapClientRectToImage(const Scalable &view, POINT from, POINT to)
{
    return view.ImageToClientRect(view.ClientToImageRect(RECT{from.x, from.y, to.x, to.y}));
}

void DrawInvertedOutline(DrawContext &dc, const RECT &r)
{
    // The first corner is repeated as the fifth point because a polyline doesn't close itself.
    const POINT outline[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                              {r.left, r.top}};
    dc.SetInvert(true);
    dc.SetPen(Pen{});
    dc.SetBrush(Brush{});
    dc.Polyline(outline, 5);
    // Inversion is a state of the context, so it is switched off again for whatever is drawn next.
    dc.SetInvert(false);
}

namespace {

POINT SnapClientPoint(const Scalable &view, POINT p)
{
    return view.ImageToClientPoint(view.ClientToImagePoint(p));
}

} // namespace

// ---------------------------------------------------------------------------
// Region tool

CRegionTool::CRegionTool(ToolHost &host) : CTool(host, kCursorArrow, static_cast<const ToolMenuItem *>(nullptr), 0)
{
}

CRegionTool::~CRegionTool() = default;

void CRegionTool::PrepareMenu()
{
    FillViewCommandMenu(m_menu, Document());
}

void CRegionTool::OnLButtonDown(const ToolPoint &p)
{
    // Ctrl is read at the press only; letting it go during the drag doesn't turn a measurement
    // into a selection.
    m_measuring = (p.flags & kMkControl) ? TRUE : FALSE;
    m_length = 0.0;
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
    m_drag.ClipCursorToWindow(m_host);
    // The rubber band takes the place of the selection shown so far.
    if (!m_measuring)
        m_host.SetSelectionRect(nullptr);
}

void CRegionTool::OnMouseMove(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.MoveRect(p.client.x, p.client.y);
    if (m_measuring) {
        m_length = MeasureTo(p.client);
        char text[64];
        std::snprintf(text, sizeof text, "Length=%.3f", m_length);
        SetStatusText(text);
    }
    m_drag.StorePrevious();
    m_host.UpdateFeedback();
}

// Measures in image pixels unless the coordinate mode offers something better. In map mode both
// ends must convert, otherwise the pixel values of both are kept, so the two systems never mix. In
// paper mode pixels are divided by the resolution: offsets of 300 and 400 pixels at a resolution
// of 100 become 3 and 4, giving a length of 5. An image without a positive resolution is measured
// in pixels.
double CRegionTool::MeasureTo(POINT client)
{
    const Scalable &view = m_host.GetDrawingView();
    const POINT a = view.ClientToImagePoint(m_drag.startPoint);
    const POINT b = view.ClientToImagePoint(client);
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const int mode = m_host.GetDrawingView().GetCoordinateMode();
    const CZelDoc *doc = Document();
    if (mode == kCoordGeo) {
        double mx[2], my[2];
        if (m_host.ImageToMap(a, &mx[0], &my[0]) && m_host.ImageToMap(b, &mx[1], &my[1])) {
            ax = mx[0];
            ay = my[0];
            bx = mx[1];
            by = my[1];
        }
    } else if (mode == kCoordPaper && doc && doc->Raster().Image().xResolution > 0.0f) {
        const double r = doc->Raster().Image().xResolution;
        ax /= r;
        ay /= r;
        bx /= r;
        by /= r;
    }
    return std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
}

void CRegionTool::OnLButtonUp(const ToolPoint &)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    if (m_measuring) {
        // Only the mode is reset; m_length keeps its value, so GetMeasuredLength still answers
        // after the release.
        m_measuring = FALSE;
        m_host.UpdateFeedback();
        return;
    }
    const Scalable &view = m_host.GetDrawingView();
    const POINT a = m_drag.startPoint, b = m_drag.currentPoint;
    RECT r = view.ClientToImageRect(RECT{a.x, a.y, b.x, b.y});
    // Sorting the corners lets the selection be dragged in any direction.
    NormalizeRect(&r);
    // A click without movement clears the selection.
    m_host.SetSelectionRect(IsRectEmpty(&r) ? nullptr : &r);
}

void CRegionTool::Cancel()
{
    if (m_drag.IsDragging()) {
        m_drag.End();
        m_host.UpdateFeedback();
    }
    m_measuring = FALSE;
}

void CRegionTool::Draw(DrawContext &dc)
{
    if (!m_drag.IsDragging())
        return;
    const Scalable &view = m_host.GetDrawingView();
    if (m_measuring) {
        // The line is drawn between the same image points that MeasureTo uses, so it matches the
        // length shown.
        const POINT a = SnapClientPoint(view, m_drag.startPoint);
        const POINT b = SnapClientPoint(view, m_drag.currentPoint);
        dc.SetInvert(true);
        dc.SetPen(Pen{});
        dc.Line(a.x, a.y, b.x, b.y);
        dc.SetInvert(false);
        return;
    }
    DrawInvertedOutline(dc, SnapClientRectToImage(view, m_drag.startPoint, m_drag.currentPoint));
}

// ---------------------------------------------------------------------------
// Pan tool

CPanTool::CPanTool(ToolHost &host) : CTool(host, kCursorPan, static_cast<const ToolMenuItem *>(nullptr), 0) {}

CPanTool::~CPanTool() = default;

void CPanTool::PrepareMenu()
{
    FillViewCommandMenu(m_menu, Document());
}

void CPanTool::OnLButtonDown(const ToolPoint &p)
{
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
    m_drag.ClipCursorToWindow(m_host);
    m_cursorId = kCursorPanDrag;
}

// Only the drag's end point is tracked here; the map stays still until the button is released.
void CPanTool::OnMouseMove(const ToolPoint &p)
{
    if (m_drag.IsDragging())
        m_drag.MoveRect(p.client.x, p.client.y);
}

void CPanTool::OnLButtonUp(const ToolPoint &)
{
    if (!m_drag.IsDragging())
        return;
    m_cursorId = m_defaultCursorId;
    const Scalable &view = m_host.GetDrawingView();
    // Both points are converted with the view as it was during the drag, so this has to come
    // before the scroll. With a window from 0 to 1000 and a drag from x 300 to x 350, the new
    // centre is 500 + 300 - 350 = 450.
    const POINT start = view.ClientToImagePoint(m_drag.startPoint);
    const POINT last = view.ClientToImagePoint(m_drag.currentPoint);
    const RECT window = m_host.GetVisibleImageRect();
    // The map follows the mouse: the window moves the other way.
    const POINT centre{(window.left + window.right) / 2 + start.x - last.x,
                       (window.top + window.bottom) / 2 + start.y - last.y};
    m_drag.End();
    m_host.ScrollToPoint(centre, FALSE);
}

void CPanTool::Cancel()
{
    m_drag.End();
    m_cursorId = m_defaultCursorId;
}

// ---------------------------------------------------------------------------

void RegisterViewTools()
{
    // A mode that already has a tool keeps it, so a tool registered earlier isn't replaced.
    const auto once = [](unsigned mode, CToolRouter::Factory factory) {
        if (!CToolRouter::IsToolAvailable(mode))
            CToolRouter::RegisterTool(mode, std::move(factory));
    };
    once(kToolRegion, [](ToolHost &host) { return std::make_unique<CRegionTool>(host); });
    once(kToolROI, [](ToolHost &host) { return std::make_unique<CROITool>(host); });
    once(kToolPan, [](ToolHost &host) { return std::make_unique<CPanTool>(host); });
}
