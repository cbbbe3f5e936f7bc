// Drawing of lines on a DrawContext: in the view through its coordinate
// conversion and overlay switches, inverted for tool feedback, filled with
// the layer's hatch, and at a plain scale for images and printing.
#include <string>

#include "platform/DrawContext.h"
#include "platform/TextFile.h"
#include "vector/Chain.h"
#include "vector/ChainList.h"
#include "vector/ChainPickedList.h"
#include "vector/Layer.h"
#include "draw/DrawingView.h"

namespace {

// The platform's pen style numbers; 6 (inside frame) draws solid. Any other
// number makes no pen.
bool ToPenStyle(int style, PenStyle *out)
{
    // Style 5 is a valid style too: it gives a null pen and returns true, so the caller carries
    // on. On an unknown number *out is left as it was, and callers return before handing the pen
    // to the surface.
    switch (style) {
    case 0: *out = PenStyle::Solid; return true;
    case 1: *out = PenStyle::Dash; return true;
    case 2: *out = PenStyle::Dot; return true;
    case 3: *out = PenStyle::DashDot; return true;
    case 4: *out = PenStyle::DashDotDot; return true;
    case 5: *out = PenStyle::Null; return true;
    case 6: *out = PenStyle::Solid; return true;
    default: return false;
    }
}

// The pen width of a line in the view.
int ViewPenWidth(const CChain &chain, const DrawingView &view)
{
    int w = view.GetDisplayOptions().lineWidth ? chain.m_measuredWidth : chain.m_width;
    // In paper coordinates the width follows the zoom, rounded to the nearest pixel: width 3 at x
    // scale 2.5 gives 7.5 + 0.5, so 8.
    if (view.GetCoordinateMode() == kCoordPaper)
        w = TruncToInt(view.GetScaleX() * w + 0.5);
    // A small scale can round down to 0 (width 3 at 0.1 gives 0.8, truncated to 0), so one pixel
    // is the minimum.
    return w < 1 ? 1 : w;
}

// Sets the pen and draws the polyline; false when the pen cannot be made.
bool DrawPolyline(DrawContext &dc, const DrawingView &view, const CChain &chain, COLORREF color, int style,
                  int width, std::vector<POINT> &mapped)
{
    // The style is checked before the surface is touched, so a failure leaves its pen unchanged
    // and draws nothing.
    Pen pen;
    if (!ToPenStyle(style, &pen.style))
        return false;
    pen.width = width;
    pen.colour = color;
    dc.SetPen(pen);
    // The client points are handed back in vertex order, one per vertex, so that Draw can place
    // its markers without converting again.
    mapped.clear();
    mapped.reserve(chain.Points().size());
    for (const CPointf &p : chain.Points())
        mapped.push_back(view.MapToClient(p));
    dc.Polyline(mapped.data(), static_cast<int>(mapped.size()));
    return true;
}

// Markers get a solid pen whatever the line's own style, so a dashed or null style does not break
// up or hide them.
void SolidPen(DrawContext &dc, int width, COLORREF color)
{
    Pen pen;
    pen.style = PenStyle::Solid;
    pen.width = width;
    pen.colour = color;
    dc.SetPen(pen);
}

// The vertex is rounded to a whole image pixel before the shift and the scaling, and the result is
// truncated: x = 10.6 with x0 = 4 and sx = 2.5 gives (11 - 4) * 2.5 = 17.5, so 17.
POINT ScaledPoint(const CPointf &p, float sx, float sy, int x0, int y0)
{
    const float dx = static_cast<float>(RoundToInt(p.x) - x0);
    const float dy = static_cast<float>(RoundToInt(p.y) - y0);
    return POINT{TruncToInt(dx * sx), TruncToInt(dy * sy)};
}

} // namespace

BOOL CChain::Draw(DrawContext &dc, DrawingView &view, BOOL ends, BOOL nodes, BOOL label, BOOL asFloat) const
{
    if (m_points.empty())
        return TRUE;
    const int width = ViewPenWidth(*this, view);
    std::vector<POINT> mapped;
    if (!DrawPolyline(dc, view, *this, m_color, m_penStyle, width, mapped))
        return FALSE;

    // Marker sizes are derived from the pen width, so they stay in proportion to the line as it is
    // drawn.
    const int h = 2 * width;
    if (nodes) {
        SolidPen(dc, width, view.UseNodeColor() ? view.GetNodeColor() : m_color);
        for (const POINT &p : mapped) {
            // By the GDI convention a line's end point is not drawn, so the extra 1 makes both
            // arms equal: width 1 gives h = 2 and pixels x - 2 to x + 2.
            dc.Line(p.x - h, p.y, p.x + h + 1, p.y);
            dc.Line(p.x, p.y - h, p.x, p.y + h + 1);
        }
    }
    if (ends) {
        SolidPen(dc, width, view.UseEndColor() ? view.GetEndColor() : m_color);
        // The drawing surface's default brush fills the head and the circle.
        Brush brush;
        brush.kind = Brush::Solid;
        brush.colour = RGB(255, 255, 255);
        dc.SetBrush(brush);
        const POINT tip = mapped.back();
        // A line of one vertex has no previous point, and size() - 2 would wrap around, so the tip
        // stands in for it. The early return for empty lines is what makes back() and front()
        // valid here.
        const POINT from = mapped.size() > 1 ? mapped[mapped.size() - 2] : tip;
        DrawArrowHead(dc, tip, from, 6 * width);
        const POINT first = mapped.front();
        dc.Ellipse(RECT{first.x - h, first.y - h, first.x + h + 1, first.y + h + 1});
    }
    if (label)
        DrawLabel(dc, view, asFloat);
    return TRUE;
}

void CChain::DrawLabel(DrawContext &dc, DrawingView &view, BOOL asFloat) const
{
    if (m_points.empty())
        return;
    // The integer form drops the fraction: ID 12.7 is shown as 12.
    const std::string text = asFloat ? FormatC("%.3f", static_cast<double>(m_id)) : FormatC("%d", TruncToInt(m_id));
    CPointf anchor;
    // With two vertices, index size / 2 would be the last vertex, so the label goes to the
    // midpoint of the segment instead. Otherwise it goes to a real vertex, such as index 2 of 5.
    if (m_points.size() == 2)
        anchor = CPointf((m_points[0].x + m_points[1].x) / 2.0f, (m_points[0].y + m_points[1].y) / 2.0f);
    else
        anchor = m_points[m_points.size() / 2];
    const POINT p = view.MapToClient(anchor);
    // The shift is in client pixels, applied after the mapping, so it stays the same at every
    // zoom.
    dc.Text(p.x - 20, p.y - 20, text);
}

BOOL CChain::DrawInverted(DrawingView *view, BOOL ends, BOOL nodes, BOOL label, BOOL asFloat) const
{
    if (!view)
        return FALSE;
    DrawContext *dc = view->BeginWindowDrawing();
    if (!dc)
        return FALSE;
    dc->SetInvert(true);
    // The result is kept rather than returned at once, because inversion must be switched off and
    // the window drawing ended even when the pen style is unknown.
    const BOOL ok = Draw(*dc, *view, ends, nodes, label, asFloat);
    dc->SetInvert(false);
    view->EndWindowDrawing(dc);
    return ok;
}

BOOL CChain::DrawWithPen(DrawContext &dc, DrawingView &view, COLORREF color, int penStyle) const
{
    if (m_points.empty())
        return TRUE;
    std::vector<POINT> mapped;
    return DrawPolyline(dc, view, *this, color, penStyle, ViewPenWidth(*this, view), mapped) ? TRUE : FALSE;
}

BOOL CChain::DrawFilled(DrawContext &dc, DrawingView &view) const
{
    Pen pen;
    if (!ToPenStyle(m_penStyle, &pen.style))
        return FALSE;
    pen.width = m_width;
    pen.colour = m_color;
    dc.SetPen(pen);
    const CLayerList *layers = view.GetLayers();
    // Without a layer list, or when no layer has this ID, hatch 0 is used.
    const CLayer *layer = layers ? layers->FindLayerById(m_layer) : nullptr;
    const int hatch = layer ? layer->m_hatch : 0;
    Brush brush;
    brush.colour = m_color;
    // The range check guards the cast to HatchStyle; negative numbers are filled solid as well.
    if (hatch >= 0 && hatch < 6) {
        brush.kind = Brush::Hatch;
        brush.hatch = static_cast<HatchStyle>(hatch);
    } else {
        brush.kind = Brush::Solid;
    }
    dc.SetBrush(brush);
    dc.SetTransparentBackground(true);
    std::vector<POINT> mapped;
    mapped.reserve(m_points.size());
    for (const CPointf &p : m_points)
        mapped.push_back(view.MapToClient(p));
    dc.Polygon(mapped.data(), static_cast<int>(mapped.size()));
    return TRUE;
}

// The scale applies to positions only; the pen keeps the line's stored width.
BOOL CChain::DrawScaled(DrawContext &dc, float sx, float sy, int x0, int y0) const
{
    Pen pen;
    if (!ToPenStyle(m_penStyle, &pen.style))
        return FALSE;
    pen.width = m_width;
    pen.colour = m_color;
    dc.SetPen(pen);
    std::vector<POINT> pts;
    pts.reserve(m_points.size());
    for (const CPointf &p : m_points)
        pts.push_back(ScaledPoint(p, sx, sy, x0, y0));
    dc.Polyline(pts.data(), static_cast<int>(pts.size()));
    return TRUE;
}

BOOL CChain::DrawForPrint(DrawContext &dc, float sx, float sy, int x0, int y0, BOOL nodeCrosses) const
{
    if (!DrawScaled(dc, sx, sy, x0, y0))
        return FALSE;
    // This must come before front(), which is undefined on an empty line.
    if (m_points.empty())
        return TRUE;
    const POINT first = ScaledPoint(m_points.front(), sx, sy, x0, y0);
    // The circle and the crosses use the pen DrawScaled has just set, and their size is fixed at 5
    // pixels whatever the scale.
    dc.Ellipse(RECT{first.x - 2, first.y - 2, first.x + 3, first.y + 3});
    if (nodeCrosses) {
        // The last vertex gets no mark: with 3 vertices only index 1 has a cross.
        for (size_t i = 1; i + 1 < m_points.size(); i++) {
            const POINT p = ScaledPoint(m_points[i], sx, sy, x0, y0);
            dc.Line(p.x - 2, p.y, p.x + 3, p.y);
            dc.Line(p.x, p.y - 2, p.x, p.y + 3);
        }
    }
    return TRUE;
}

BOOL CChainList::Draw(DrawContext &dc, DrawingView &view, BOOL ends, BOOL nodes, BOOL label) const
{
    // A line whose pen style is unknown is skipped without stopping the others, and the result is
    // TRUE regardless. Labels show the ID with its decimals.
    for (const CChain *chain : *this)
        chain->Draw(dc, view, ends, nodes, label, TRUE);
    return TRUE;
}

namespace {

void DrawPicked(const CChainPickedList &list, DrawingView *view, bool invert)
{
    if (!view)
        return;
    DrawContext *dc = view->BeginWindowDrawing();
    if (!dc)
        return;
    if (invert)
        dc->SetInvert(true);
    const DisplayOptions &options = view->GetDisplayOptions();
    // Entries for which the list returns null are passed over. End and node markers follow the
    // view's display options, while labels are never drawn for picked lines.
    for (int i = 0; i < list.GetCount(); i++)
        if (const CChain *chain = list.GetChainAt(i))
            chain->Draw(*dc, *view, options.lineEnds, options.lineNodes, FALSE, FALSE);
    if (invert)
        dc->SetInvert(false);
    view->EndWindowDrawing(dc);
}

} // namespace

void CChainPickedList::Draw(DrawingView *view) const
{
    DrawPicked(*this, view, false);
}

void CChainPickedList::DrawInverted(DrawingView *view) const
{
    DrawPicked(*this, view, true);
}
