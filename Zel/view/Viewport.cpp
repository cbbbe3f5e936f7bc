/*
 * Keeps the visible window, the display size, the scales and the scroll bars of a view in step
 * while it is zoomed, scrolled and resized. These steps save the old window in m_previous, work
 * out a new one with the rectangle functions, and then refresh the values derived from it. The
 * scales depend on both m_display and m_window, so both must be set before RecalcView runs.
 * CursorPosition records the image pixel under the mouse, on which ZoomIn later centres, and
 * converts the position by the coefficients that ToggleGeoCoordinates stored or by the image
 * resolution.
 */
#include "view/Viewport.h"

#include "app/ZelDoc.h"

RECT CViewport::Workspace() const
{
    // Without a document the workspace is all zero.
    return m_doc ? m_doc->Workspace() : RECT{0, 0, 0, 0};
}

int CViewport::GetWorkspaceLeft() const
{
    return Workspace().left;
}

int CViewport::GetWorkspaceTop() const
{
    return Workspace().top;
}

BOOL CViewport::HasImage() const
{
    return m_doc && m_doc->Raster().Image().pixels ? TRUE : FALSE;
}

void CViewport::UpdateScales()
{
    // The visible window includes its right column and bottom row (the
    // workspace of an image is (0, 0, width - 1, height - 1)): the display
    // spans width + 1 columns. Spread over one column fewer, a reduction by
    // a whole factor steps just short of it, so the first display column
    // comes from another phase of the image than all the others - a stripe
    // along the left and top edges of fine patterns - and the image's last
    // column and row are never shown.
    if (RectWidth(m_window) != 0 && RectHeight(m_window) != 0) {
        // An image 800 wide has the window 0 to 799; shown on 400 columns this gives 400 / (799 +
        // 1) = 0.5 exactly.
        m_scaleX = static_cast<double>(m_display.cx) / (RectWidth(m_window) + 1);
        m_scaleY = static_cast<double>(m_display.cy) / (RectHeight(m_window) + 1);
    } else {
        m_scaleX = 1.0;
        m_scaleY = 1.0;
    }
}

int CViewport::AlignDisplayWidth(int width) const
{
    // Display rows hold whole 32-bit words, as the bitmap rows need.
    return HasImage() ? (width + 3) / 4 * 4 : width;
}

// Cuts the window at the image's borders rather than moving it, so it can get smaller. The scales
// and scroll bars are not recomputed here.
CImageArea CViewport::ClampWindowToImage()
{
    if (HasImage()) {
        const CRasterImage &image = m_doc->Raster().Image();
        if (m_window.left < 0)
            m_window.left = 0;
        if (m_window.right > image.width - 1)
            m_window.right = image.width - 1;
        if (m_window.top < 0)
            m_window.top = 0;
        if (m_window.bottom > image.height - 1)
            m_window.bottom = image.height - 1;
    }
    CImageArea area;
    // The whole visible window, its last column and row included (see UpdateScales).
    const bool inclusive = HasImage();
    // RECT edges are inclusive for an image, so a window from 0 to 799 gives an area 800 wide.
    area = {m_window.left, m_window.top, RectWidth(m_window) + (inclusive ? 1 : 0),
            RectHeight(m_window) + (inclusive ? 1 : 0), 0};
    return area;
}

void CViewport::SetScrollRanges()
{
    const RECT ws = Workspace();
    const int64_t d = RectWidth(ws) > RectHeight(ws) ? RectWidth(ws) : RectHeight(ws);
    m_scrollDivisor = 1;
    // Doubles the divisor until the longer side fits into 32766 steps: 100000 pixels need a
    // divisor of 4, giving 25000. Both bars share it, and Scroll multiplies the thumb position by
    // it again.
    if (d >= 32767)
        while (d / m_scrollDivisor > 32766)
            m_scrollDivisor *= 2;
    const int div = m_scrollDivisor;
    m_hbar.maximum = RectWidth(ws) / div;
    m_hbar.page = RectWidth(m_window) / div;
    m_hbar.position = (m_window.left - ws.left) / div;
    m_vbar.maximum = RectHeight(ws) / div;
    m_vbar.page = RectHeight(m_window) / div;
    m_vbar.position = (m_window.top - ws.top) / div;
}

SIZE CViewport::FitDisplayToClient(SIZE client) const
{
    const RECT ws = Workspace();
    // The + 1 turns the inclusive workspace edges into pixel counts, matching UpdateScales.
    // Aligning comes last and can make the display up to 3 pixels wider than the client: an 800 x
    // 600 image in a client of 801 x 601 gets a width of 804.
    SIZE display = FitSizeToAspect(client, SIZE{RectWidth(ws) + 1, RectHeight(ws) + 1});
    display.cx = AlignDisplayWidth(display.cx);
    return display;
}

void CViewport::InitialLayout(SIZE client)
{
    m_display = FitDisplayToClient(client);
    m_window = Workspace();
    // With both windows equal, PreviousView has nothing to go back to and returns FALSE.
    m_previous = m_window;
    RecalcView();
}

// The display size is kept; only the window returns to the whole workspace, and the scales follow.
void CViewport::OnUpdate()
{
    m_previous = m_window;
    m_window = Workspace();
    RecalcView();
}

BOOL CViewport::Resize(int type, int cx, int cy, BOOL displayValid)
{
    // Refused before any member changes, so the caller can go on with the display it has.
    if (cx < 1 || cy < 1 || type != kSizeRestored || (HasImage() && !displayValid))
        return FALSE;
    m_display = SIZE{AlignDisplayWidth(cx), cy};
    m_previous = m_window;
    const RECT old = m_window;
    const RECT ws = Workspace();
    // Starts from the largest part of the workspace with the display's aspect, centred where the
    // old window was. The steps below then bring it back to about the old magnification.
    m_window = AspectFitRect(ws, m_display);
    CentreRectAt(&m_window, RectCentre(old), ws, kPlaceCentre);
    RECT t;
    IntersectRect(&t, &m_window, &old);
    // When the new window reaches beyond the old one, only their overlap is kept and grown to the
    // new aspect. Example: workspace 1000 x 1000, old window (400, 400, 600, 600), display 200 x
    // 100. The centred window is (0, 250, 1000, 750), the overlap is the old window, and the
    // result is (300, 400, 700, 600).
    if (!RectsEqual(t, m_window))
        FitRectInto(&m_window, t);
    RecalcView();
    return TRUE;
}

BOOL CViewport::ZoomIn()
{
    const RECT ws = Workspace();
    if (RectWidth(m_window) == 0 && RectHeight(m_window) == 0)
        m_window = ws;
    m_previous = m_window;
    const RECT old = m_window;
    RECT target;
    // A selection smaller than 8 pixels on either side is passed over. Instead a quarter is taken
    // off each side of the window, so 400 x 400 becomes 200 x 200, and the rest is centred on
    // m_cursor as far as the workspace allows.
    if (RectWidth(m_selection) >= 8 && RectHeight(m_selection) >= 8) {
        target = m_selection;
    } else {
        target = m_window;
        const LONG qx = RectWidth(target) / 4;
        const LONG qy = RectHeight(target) / 4;
        InflateRect(&target, -qx, -qy);
        CentreRectAt(&target, m_cursor, ws, kPlaceCentre);
    }
    // The target is grown to the current window's aspect inside that window, so m_display can stay
    // as it is. In a 400 x 200 window at the origin, the selection (100, 50, 150, 150) becomes
    // (25, 50, 225, 150).
    if (!FitRectInto(&m_window, target)) {
        m_window = old;
        return FALSE;
    }
    RecalcView();
    ClearSelection();
    return TRUE;
}

BOOL CViewport::ZoomOut()
{
    const RECT ws = Workspace();
    m_previous = m_window;
    const RECT old = m_window;
    // Growing by its own size doubles the window about its centre. If that exceeds the workspace
    // on either side, the window becomes the whole workspace, and the test below fails.
    GrowRectClamped(&m_window, SIZE{RectWidth(m_window), RectHeight(m_window)}, ws);
    if (RectWidth(m_window) < RectWidth(ws) && RectHeight(m_window) < RectHeight(ws)) {
        RecalcView();
        ClearSelection();
        return TRUE;
    }
    m_window = old;
    return FALSE;
}

void CViewport::FullView(SIZE client)
{
    m_previous = m_window;
    // Resize may have given the display the client's own aspect, so it is fitted to the workspace
    // again before the scales are computed.
    m_display = FitDisplayToClient(client);
    m_window = Workspace();
    RecalcView();
}

BOOL CViewport::PreviousView()
{
    if ((RectWidth(m_previous) == 0 && RectHeight(m_previous) == 0) || RectsEqual(m_previous, m_window))
        return FALSE;
    // The two windows are swapped, so a second call returns to the view just left.
    const RECT t = m_window;
    m_window = m_previous;
    m_previous = t;
    RecalcView();
    return TRUE;
}

BOOL CViewport::Scroll(bool horizontal, int code, int position)
{
    const RECT ws = Workspace();
    const LONG low = horizontal ? m_window.left : m_window.top;
    const LONG extent = horizontal ? RectWidth(m_window) : RectHeight(m_window);
    const LONG wsLow = horizontal ? ws.left : ws.top;
    const LONG wsHigh = horizontal ? ws.right : ws.bottom;
    int placement = kPlaceEdge;
    int64_t target;
    switch (code) {
    case kScrollLineUp: target = low - extent / 4; break;
    case kScrollLineDown: target = low + extent / 4; break;
    case kScrollPageUp: target = low - extent / 2; break;
    case kScrollPageDown: target = low + extent / 2; break;
    // Undoes the division made in SetScrollRanges: with a divisor of 4, position 2500 means 10000
    // pixels from the workspace's low edge. The product is formed in 64 bits and limited to the
    // int range below.
    case kScrollThumbPosition: target = static_cast<int64_t>(position) * m_scrollDivisor + wsLow; break;
    // The workspace's own edges, so that a workspace away from the origin
    // (a document of vector data only) scrolls to its ends as well.
    case kScrollTop: target = wsLow; break;
    case kScrollBottom:
        target = wsHigh;
        placement = kPlaceFarEdge;
        break;
    default: return FALSE; // the thumb being dragged, the end of scrolling
    }
    if (target < INT32_MIN)
        target = INT32_MIN;
    if (target > INT32_MAX)
        target = INT32_MAX;
    m_previous = m_window;
    if (horizontal)
        PlaceRectX(&m_window, static_cast<int>(target), ws, placement);
    else
        PlaceRectY(&m_window, static_cast<int>(target), ws, placement);
    // Placing keeps the window's size and clamps it to the workspace, so an unchanged low edge
    // means that nothing moved, as for a line up at the very top.
    if ((horizontal ? m_window.left : m_window.top) == low)
        return FALSE;
    // The window's size is unchanged and so are the scales; only the bars need new values.
    SetScrollRanges();
    return TRUE;
}

BOOL CViewport::HScroll(int code, int position)
{
    return Scroll(true, code, position);
}

BOOL CViewport::VScroll(int code, int position)
{
    return Scroll(false, code, position);
}

BOOL CViewport::Recentre(POINT p)
{
    m_previous = m_window;
    const RECT old = m_window;
    // Near a border the window stops at the workspace's edge, so p need not end up in its centre.
    CentreRectAt(&m_window, p, Workspace(), kPlaceCentre);
    if (RectsEqual(old, m_window))
        return FALSE;
    RecalcView();
    return TRUE;
}

BOOL CViewport::ScrollToPoint(POINT p, BOOL nearEdge)
{
    if (nearEdge) {
        RECT inner = m_window;
        // An eighth off each side leaves the middle three quarters: for a window from 0 to 800,
        // columns 100 to 700.
        InflateRect(&inner, -(RectWidth(m_window) / 8), -(RectHeight(m_window) / 8));
        if (PtInRect(&inner, p))
            return FALSE;
    }
    return Recentre(p);
}

BOOL CViewport::ScrollByQuarter(int direction)
{
    POINT c{(m_window.left + m_window.right) / 2, (m_window.top + m_window.bottom) / 2};
    switch (direction) {
    case 0: c.x -= RectWidth(m_window) / 4; break;
    case 1: c.x += RectWidth(m_window) / 4; break;
    case 2: c.y -= RectHeight(m_window) / 4; break;
    case 3: c.y += RectHeight(m_window) / 4; break;
    default: break;
    }
    // Moving the centre moves the window: from 200 to 600, direction 1 shifts the centre from 400
    // to 500 and the window to 300 to 700, if the workspace reaches that far.
    return Recentre(c);
}

void CViewport::SetSelectionRect(const RECT &r)
{
    m_selection = r;
    // Puts the edges in order, because the size test in ZoomIn needs a positive width and height.
    NormalizeRect(&m_selection);
}

BOOL CViewport::CanUseGeoCoordinates() const
{
    return m_doc && (m_doc->Georef().ControlPoints().GetCount() > 2 || m_doc->Georef().WorldFile().m_type != 0) ? TRUE
                                                                                                                : FALSE;
}

BOOL CViewport::CanUsePaperCoordinates() const
{
    // CursorPosition divides by this resolution, so it must be above zero.
    return HasImage() && m_doc->Raster().Image().xResolution > 0.0f ? TRUE : FALSE;
}

void CViewport::ToggleGeoCoordinates()
{
    if (m_coordMode == kCoordGeo) {
        m_coordMode = kCoordImage;
        return;
    }
    // The mode is on even if no transform is found below; while m_geoOrder is 0, CursorPosition
    // then shows image pixels.
    m_coordMode = kCoordGeo;
    if (!m_doc)
        return;
    double x[4], y[4];
    const CControlPtList &points = m_doc->Georef().ControlPoints();
    // The fit is written to local arrays and copied only on success. With too few points or a
    // failed fit, the world file is tried instead.
    if (points.GetCount() >= 3 && points.FitTransform(x, y, kTransformBilinear, FALSE)) {
        for (int i = 0; i < 4; i++) {
            m_geoX[i] = x[i];
            m_geoY[i] = y[i];
        }
        m_geoOrder = 4;
    } else if (m_doc->Georef().WorldFile().IsPresent()) {
        // Stored in the order ApplyGeo reads them for order 3: the factors of x and y, then the
        // constant.
        m_geoX[0] = m_doc->Georef().WorldFile().m_A;
        m_geoX[1] = m_doc->Georef().WorldFile().m_B;
        m_geoX[2] = m_doc->Georef().WorldFile().m_C;
        m_geoY[0] = m_doc->Georef().WorldFile().m_D;
        m_geoY[1] = m_doc->Georef().WorldFile().m_E;
        m_geoY[2] = m_doc->Georef().WorldFile().m_F;
        m_geoX[3] = m_geoY[3] = 0.0;
        m_geoOrder = 3;
    }
}

namespace {

// The constant sits at index 3 for order 4, after the x * y term, and at index 2 for order 3. With
// c = {2, 0, 100} and order 3, x = 10 gives 120.
void ApplyGeo(const double *c, const double *d, int order, double x, double y, double *X, double *Y)
{
    if (order == 4) {
        *X = c[0] * x + c[1] * y + c[2] * x * y + c[3];
        *Y = d[0] * x + d[1] * y + d[2] * x * y + d[3];
    } else {
        *X = c[0] * x + c[1] * y + c[2];
        *Y = d[0] * x + d[1] * y + d[2];
    }
}

} // namespace

BOOL CViewport::ImageToGeo(int x, int y, double *X, double *Y) const
{
    // Does not depend on the current coordinate mode. On FALSE the outputs are left as they were.
    if (m_geoOrder != 3 && m_geoOrder != 4)
        return FALSE;
    ApplyGeo(m_geoX, m_geoY, m_geoOrder, x, y, X, Y);
    return TRUE;
}

BOOL CViewport::ImageToPaper(int x, int y, double *X, double *Y) const
{
    const float r = m_doc ? m_doc->Raster().Image().xResolution : 0.0f;
    // Without a positive resolution the pixel position is handed back unchanged, still with TRUE.
    // The horizontal resolution serves both axes: at 300, pixel 600 gives 2.0.
    if (r > 0.0f) {
        *X = static_cast<float>(x) / r;
        *Y = static_cast<float>(y) / r;
    } else {
        *X = x;
        *Y = y;
    }
    return TRUE;
}

void CViewport::CursorPosition(POINT client, double *X, double *Y)
{
    const CPointf p = ClientToImagePointf(client);
    *X = p.x;
    *Y = p.y;
    // Stored before any conversion, so m_cursor holds image pixels in every mode, as ZoomIn needs.
    m_cursor.x = TruncToInt(*X);
    m_cursor.y = TruncToInt(*Y);
    if (m_coordMode == kCoordGeo && (m_geoOrder == 3 || m_geoOrder == 4)) {
        const double x = *X, y = *Y;
        ApplyGeo(m_geoX, m_geoY, m_geoOrder, x, y, X, Y);
    } else if (m_coordMode == kCoordPaper && HasImage() && m_doc->Raster().Image().xResolution > 0.0f) {
        *X /= m_doc->Raster().Image().xResolution;
        *Y /= m_doc->Raster().Image().xResolution;
    }
}
