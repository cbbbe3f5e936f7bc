/*
 * Shows a document's image and overlays in a scrolling Qt viewport and turns input and commands
 * into view changes. m_port holds the geometry, m_display the pixels prepared for display,
 * m_bitmap the picture made from them and m_screen the composed client area. A move runs in that
 * order: change m_port, set the bars, renew m_display, refresh m_bitmap, then Invalidate. Painting
 * recomposes m_screen only when it is dirty or has the wrong size, and adds tool feedback and the
 * selection to a copy. First layout waits until the window is shown.
 */
#include "view/window/View.h"

#include <vector>

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "app/ZelDoc.h"
#include "app/CursorStatus.h"
#include "view/window/BirdEye.h"
#include "view/window/ElevationCommands.h"
#include "view/ControlPointCommands.h"
#include "view/window/CoordDialogCommands.h"
#include "view/window/ScriptCommands.h"
#include "view/window/VectorDialogCommands.h"
#include "view/window/ImageToolCommands.h"
#include "view/window/ImageGeometryCommands.h"
#include "view/window/ImageDialogCommands.h"
#include "view/window/LabelFontCommands.h"
#include "view/LineDialogs.h"
#include "view/window/OrientationCommands.h"
#include "view/window/QtDrawContext.h"
#include "view/window/VectorMenuCommands.h"
#include "view/window/PolygonCommands.h"
#include "view/window/ViewEditFileCommands.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/Threshold.h"
#include "res/Resource.h"

// ---------------------------------------------------------------------------
// Inverted rectangle outline

void DrawXorRect(QPainter *painter, const RECT *rect)
{
    if (!painter || !rect)
        return;
    // Normalised on a copy, so the caller may pass corners in any order and keeps them as they
    // were.
    RECT r = *rect;
    NormalizeRect(&r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const QPainter::CompositionMode mode = painter->compositionMode();
    // This mode inverts what is already there and ignores the brush colour, so drawing the same
    // outline twice restores the picture.
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    // The far edges lie on r.right and r.bottom themselves. For (10,10)-(20,15) the rows are y =
    // 10 and y = 15 over x = 10 to 19, and the columns x = 20 and x = 10 over y = 10 to 14.
    if (w > 0) {
        painter->fillRect(QRect(r.left, r.top, w, 1), Qt::black);
        painter->fillRect(QRect(r.left, r.bottom, w, 1), Qt::black);
    }
    if (h > 0) {
        painter->fillRect(QRect(r.right, r.top, 1, h), Qt::black);
        painter->fillRect(QRect(r.left, r.top, 1, h), Qt::black);
    }
    painter->setCompositionMode(mode);
}

void DrawXorRect(QImage *image, const RECT *rect)
{
    // A null rect needs no test here, as the painter version returns on it.
    if (!image || image->isNull())
        return;
    QPainter painter(image);
    DrawXorRect(&painter, rect);
}

// ---------------------------------------------------------------------------
// Construction

namespace {

// The list is created on first use, so a hook can be added during static initialisation, whatever
// order the source files are initialised in.
std::vector<std::function<void(CZelView &)>> &CreationHooks()
{
    static std::vector<std::function<void(CZelView &)>> hooks;
    return hooks;
}

const QColor kBackground(255, 255, 255); // the window's erase colour

} // namespace

CZelView::CZelView(CZelDoc *doc, QWidget *parent) : QAbstractScrollArea(parent), m_doc(doc), m_port(doc)
{
    setObjectName(QStringLiteral("zelView"));
    setFrameShape(QFrame::NoFrame);
    // The bars always take their room, so the client area keeps its size
    // while ranges change.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    // paintEvent covers the whole viewport with a finished frame, so Qt need not erase it first,
    // which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    for (bool horizontal : {true, false}) {
        QScrollBar *bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
        // Without tracking the value stays put while the thumb is dragged; the move is made once,
        // from sliderReleased.
        bar->setTracking(false);
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, horizontal](int action) { OnScrollAction(horizontal, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, horizontal]() { OnScrollReleased(horizontal); });
    }
    RegisterCommands();
    RegisterToolCommands();
    RegisterBirdsEyeCommands();
    RegisterPrintCommands();
    // The hooks run last, when the view's own commands are already registered. They affect only
    // views created after the hook was added.
    for (const auto &hook : CreationHooks())
        hook(*this);
}

CZelView::~CZelView()
{
    // Deleting a null pointer does nothing, so neither window has to exist.
    delete m_birdEye.data();
    delete m_featureDlg.data();
    // The context draws on m_screen, so it has to go before that image does.
    m_windowDC.reset();
    m_display.DropCopy();
    m_display.Free();
}

QWidget *CZelView::Create(CZelDoc *doc, QWidget *parent)
{
    return new CZelView(doc, parent);
}

void CZelView::AddCreationHook(std::function<void(CZelView &)> hook)
{
    CreationHooks().push_back(std::move(hook));
}

CZelView::OverlayHook &CZelView::Hook(Overlay which)
{
    // One set of hooks serves all views. The enumerator is the index, so Overlay values must stay
    // within 0 to 3 unless the array grows.
    static OverlayHook hooks[4];
    return hooks[static_cast<int>(which)];
}

// ---------------------------------------------------------------------------
// DrawingView

COLORREF CZelView::GetNodeColor() const
{
    // Without a document a fixed red is used, so callers always get a usable colour.
    return m_doc ? m_doc->Settings().nodeColor : RGB(250, 0, 0);
}

COLORREF CZelView::GetEndColor() const
{
    return m_doc ? m_doc->Settings().endColor : RGB(250, 0, 0);
}

const CLayerList *CZelView::GetLayers() const
{
    return m_doc ? &m_doc->Vectors().Layers() : nullptr;
}

DrawContext *CZelView::BeginWindowDrawing()
{
    // Only one drawing context exists at a time, and none before the first paint has created
    // m_screen. Callers must expect null.
    if (m_windowDC || m_screen.isNull())
        return nullptr;
    m_windowDC = std::make_unique<QtDrawContext>(&m_screen);
    return m_windowDC.get();
}

void CZelView::EndWindowDrawing(DrawContext *dc)
{
    // A context that is not the current one is ignored, for instance one that RenderScreen has
    // already dropped.
    if (!dc || dc != m_windowDC.get())
        return;
    m_windowDC.reset();
    // Not Invalidate: that would recompose m_screen and wipe out what was just drawn on it.
    viewport()->update();
}

void CZelView::InvertClientRect(const RECT &r)
{
    // Qt allows only one active painter on an image, so nothing is inverted while a drawing
    // context is open.
    if (m_screen.isNull() || m_windowDC)
        return;
    DrawXorRect(&m_screen, &r);
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Set-up

SIZE CZelView::ClientSize() const
{
    const QSize s = viewport()->size();
    return SIZE{s.width(), s.height()};
}

void CZelView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (!m_initialised && !m_initialQueued) {
        // After the window has found its place in the main window.
        m_initialQueued = true;
        // A zero timer runs once control is back in the event loop. Naming this as its context
        // cancels it if the view is destroyed first, and the flag is tested again because
        // InitialUpdate may have run meanwhile.
        QTimer::singleShot(0, this, [this]() {
            if (!m_initialised)
                OnInitialUpdate();
        });
    }
}

void CZelView::OnInitialUpdate()
{
    // A normal document window first fills the whole MDI area, so the layout below starts from the
    // largest client size; a maximised or minimised one keeps its state.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (QMdiArea *area = frame->mdiArea()) {
            if (!frame->isMaximized() && !frame->isMinimized())
                frame->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
        }
    }
    InitialUpdate(ClientSize());
    OpenBirdsEye();
}

void CZelView::InitialUpdate(SIZE client)
{
    // Set first, because resize events are ignored until it is true.
    m_initialised = true;
    m_port.InitialLayout(client);
    SetScrollRanges();
    ResizeFrameToDisplay();
    if (HasImage()) {
        AllocDisplayBuffer(TRUE);
        // The palette has to be ready before the bitmap, which is converted with it.
        BuildPalette();
        RefreshDisplayBitmap();
    }
    Invalidate();
}

// Renews the layout and the overlays only; m_display and m_bitmap stay as they are, so a change of
// pixels needs RedrawDisplay or RefreshImageDisplay.
void CZelView::OnUpdate()
{
    m_port.OnUpdate();
    SetScrollRanges();
    ResizeFrameToDisplay();
    Invalidate();
}

void CZelView::ApplyScrollBar(QScrollBar *bar, const ScrollBarSetting &s)
{
    // Keeps the bar from reporting these settings as scroll requests of the user.
    const QSignalBlocker block(bar);
    // The platform's thumb reaches maximum - page + 1.
    const int top = s.maximum - (s.page > 0 ? s.page - 1 : 0);
    // With maximum 999 and page 200 the top is 999 - 199 = 800, where the page covers 800 to 999.
    // A page larger than the range gives a negative top, which becomes 0.
    bar->setRange(0, top > 0 ? top : 0);
    bar->setPageStep(s.page > 0 ? s.page : 1);
    // A line step is a quarter page, at least 1: a page of 200 gives 50.
    bar->setSingleStep(s.page / 4 > 0 ? s.page / 4 : 1);
    bar->setValue(s.position);
    bar->setSliderPosition(s.position);
}

void CZelView::SetScrollRanges()
{
    m_port.SetScrollRanges();
    ApplyScrollBar(horizontalScrollBar(), m_port.m_hbar);
    ApplyScrollBar(verticalScrollBar(), m_port.m_vbar);
}

void CZelView::RecalcView()
{
    // The scales come first because the bar ranges are set from the port's state.
    m_port.UpdateScales();
    SetScrollRanges();
}

void CZelView::ResizeFrameToDisplay()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!frame || frame->isMaximized() || frame->isMinimized())
        return;
    const QSize client = viewport()->size();
    // Everything around the client area: a 420 x 340 frame with a 400 x 300 client has a border of
    // 20 x 40, so a 500 x 250 display needs a frame of 520 x 290.
    const QSize border = frame->size() - client;
    frame->resize(m_port.m_display.cx + border.width(), m_port.m_display.cy + border.height());
}

// ---------------------------------------------------------------------------
// Zoom and scrolling

void CZelView::RefreshAfterMove()
{
    // Common tail of zooming and scrolling, run after m_port has changed. The buffer must be
    // renewed before the bitmap made from it, and Invalidate comes last so the next paint sees
    // both.
    SetScrollRanges();
    AllocDisplayBuffer(FALSE);
    RefreshDisplayBitmap();
    Invalidate();
}

void CZelView::OnZoomIn()
{
    if (m_port.ZoomIn())
        RefreshAfterMove();
}

void CZelView::OnZoomOut()
{
    // When the port cannot zoom out any further, the command shows the full view instead.
    if (m_port.ZoomOut())
        RefreshAfterMove();
    else
        OnFullView();
}

void CZelView::OnFullView()
{
    // Fitting the frame below can send resize events back to this view; OnSize ignores them while
    // the flag is set, so the layout just made is not replaced.
    m_resizing = true;
    m_port.FullView(ClientSize());
    SetScrollRanges();
    AllocDisplayBuffer(FALSE);
    RefreshDisplayBitmap();
    ResizeFrameToDisplay();
    Invalidate();
    m_resizing = false;
}

void CZelView::OnPreviousView()
{
    if (m_port.PreviousView())
        RefreshAfterMove();
}

void CZelView::OnHScroll(int code, int position)
{
    if (m_port.HScroll(code, position))
        RefreshAfterMove();
}

void CZelView::OnVScroll(int code, int position)
{
    if (m_port.VScroll(code, position))
        RefreshAfterMove();
}

BOOL CZelView::ScrollToPoint(POINT p, BOOL nearEdge)
{
    // FALSE tells the caller that the view did not move, in which case nothing is redrawn.
    if (!m_port.ScrollToPoint(p, nearEdge))
        return FALSE;
    RefreshAfterMove();
    return TRUE;
}

BOOL CZelView::ScrollByQuarter(int direction)
{
    if (!m_port.ScrollByQuarter(direction))
        return FALSE;
    RefreshAfterMove();
    return TRUE;
}

void CZelView::SetSelectionRect(const RECT *r)
{
    if (r)
        m_port.SetSelectionRect(*r);
    else
        m_port.ClearSelection();
    // The selection is drawn on the frame copy at each paint, so m_screen stays valid and a plain
    // update is enough.
    viewport()->update();
}

void CZelView::OnSize(int type, int cx, int cy)
{
    if (m_resizing || !m_initialised)
        return;
    // The port decides whether this size changes the display; if not, buffer and bitmap are kept.
    if (m_port.Resize(type, cx, cy, m_display.IsValid())) {
        SetScrollRanges();
        AllocDisplayBuffer(FALSE);
        RefreshDisplayBitmap();
        Invalidate();
    }
}

void CZelView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The maximised state belongs to the document window, not to the view
    // inside it: the view of a maximised window is sized like any other and
    // re-fits its display to the new client area. Only a minimised window
    // leaves its display as it is.
    int type = kSizeRestored;
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        type = frame->isMinimized() ? kSizeMinimized : kSizeRestored;
    const SIZE client = ClientSize();
    OnSize(type, client.cx, client.cy);
    // m_screen still has the old size, so it is recomposed even when OnSize ignored the event.
    m_screenDirty = true;
}

void CZelView::scrollContentsBy(int, int)
{
    // The bars only report requests; the view moves its window itself.
}

void CZelView::OnScrollAction(bool horizontal, int action)
{
    // Translates Qt's slider actions into the port's scroll codes. The position passed on is 0
    // because only a thumb move carries one.
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = kScrollLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = kScrollLineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = kScrollPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = kScrollPageDown; break;
    case QAbstractSlider::SliderToMinimum: code = kScrollTop; break;
    case QAbstractSlider::SliderToMaximum: code = kScrollBottom; break;
    default: return; // dragging: the move comes when the thumb is released
    }
    if (horizontal)
        OnHScroll(code, 0);
    else
        OnVScroll(code, 0);
    // The bar shows where the window is, not where the action would have put it.
    QScrollBar *bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    // Qt sends actionTriggered after moving the slider position but before taking it over as the
    // value, so what is set here is where the bar ends up.
    bar->setSliderPosition((horizontal ? m_port.m_hbar : m_port.m_vbar).position);
}

void CZelView::OnScrollReleased(bool horizontal)
{
    QScrollBar *bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    // The slider position, not the value: with tracking off the value still holds the place from
    // before the drag.
    const int position = bar->sliderPosition();
    if (horizontal)
        OnHScroll(kScrollThumbPosition, position);
    else
        OnVScroll(kScrollThumbPosition, position);
    // Done even if the view did not move, so that the thumb returns to the port's real position.
    ApplyScrollBar(bar, horizontal ? m_port.m_hbar : m_port.m_vbar);
}

void CZelView::keyPressEvent(QKeyEvent *event)
{
    // The view's own scroll and zoom keys come first; a tool sees only the keys left over. Up and
    // Down move by a page, just like PageUp and PageDown.
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_Up: OnVScroll(kScrollPageUp, 0); return;
    case Qt::Key_PageDown:
    case Qt::Key_Down: OnVScroll(kScrollPageDown, 0); return;
    case Qt::Key_Home: OnVScroll(kScrollTop, 0); return;
    case Qt::Key_End: OnVScroll(kScrollBottom, 0); return;
    case Qt::Key_Left: OnHScroll(kScrollPageUp, 0); return;
    case Qt::Key_Right: OnHScroll(kScrollPageDown, 0); return;
    case Qt::Key_Plus: OnZoomIn(); return;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: OnZoomOut(); return;
    default:
        if (!RouteKey(event))
            QAbstractScrollArea::keyPressEvent(event);
    }
}

void CZelView::wheelEvent(QWheelEvent *event)
{
    // The tool has first claim on the wheel, the reverse of the order used for keys.
    if (RouteWheel(event))
        return;
    const QPoint delta = event->angleDelta();
    // A sideways wheel or Shift scrolls horizontally. With Shift, a delta of (0, -120) has x = 0,
    // so the amount is -120 and the view moves one line to the right.
    const bool horizontal = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
    const int amount = delta.x() != 0 ? delta.x() : delta.y();
    if (amount == 0)
        return;
    // Only the sign counts: each event moves one line, however large its delta is.
    const int code = amount > 0 ? kScrollLineUp : kScrollLineDown;
    if (horizontal)
        OnHScroll(code, 0);
    else
        OnVScroll(code, 0);
    event->accept();
}

void CZelView::mouseMoveEvent(QMouseEvent *event)
{
    QPoint pos = event->position().toPoint();
    // The cursor cannot be confined to the window: while a button is held
    // the position is kept inside the client area instead.
    if (event->buttons() != Qt::NoButton) {
        // In a client 400 wide, x = 450 becomes 399 and x = -5 becomes 0; an empty client gives 0.
        const QSize s = viewport()->size();
        pos.setX(qBound(0, pos.x(), s.width() > 0 ? s.width() - 1 : 0));
        pos.setY(qBound(0, pos.y(), s.height() > 0 ? s.height() - 1 : 0));
    }
    double x = 0.0, y = 0.0;
    m_port.CursorPosition(POINT{pos.x(), pos.y()}, &x, &y);
    CursorStatus &status = SharedCursorStatus();
    status.x = x;
    status.y = y;
    // Stays 0 when there is no image, so the status never shows a value left from another view.
    int value = 0;
    if (m_doc && m_doc->Raster().Image().pixels)
        CThresholdSettings::GetPixelValue(m_doc->Raster().Image(), m_port.m_cursor.x, m_port.m_cursor.y, value);
    status.value = value;
    status.rgb = m_doc && m_doc->Raster().Image().IsRGB() ? TRUE : FALSE;
    // All views share one status; this records which of them wrote it last.
    status.writer = this;
    // The tool gets the limited position as well as the event, whose own position may lie outside
    // the client.
    RouteMouseMove(pos, event);
}

// ---------------------------------------------------------------------------
// Display buffer, palette and contrast

BOOL CZelView::HasImage() const
{
    return m_doc && m_doc->Raster().Image().pixels ? TRUE : FALSE;
}

BOOL CZelView::BuildDisplayBuffer(BOOL first)
{
    // No image counts as success, so callers go on to RefreshDisplayBitmap, which makes its own
    // test for a valid buffer.
    if (!HasImage())
        return TRUE;
    const CImageArea area = m_port.ClampWindowToImage();
    return m_display.Build(&m_doc->Raster().Image(), area, m_port.m_display, first);
}

// Used when the window, the display size or the image has changed; BuildDisplayBuffer serves
// changes in how the same view is shown, such as the range.
BOOL CZelView::AllocDisplayBuffer(BOOL first)
{
    if (!HasImage())
        return TRUE;
    const CImageArea area = m_port.ClampWindowToImage();
    return m_display.Alloc(&m_doc->Raster().Image(), area, m_port.m_display, first);
}

bool CZelView::RefreshDisplayBitmap()
{
    if (!m_display.IsValid() || !m_display.Pixels() || !m_doc)
        return false;
    const SIZE size = m_display.Size();
    // The device bitmap is freed on return while m_bitmap lives on, so the picture must own its
    // pixels. On failure the previous m_bitmap is kept.
    const std::unique_ptr<CDeviceBitmap> bitmap =
        CreateDisplayBitmap(m_display.Pixels(), size.cx, size.cy, m_doc->Raster().Image());
    if (!bitmap)
        return false;
    QImage picture = DeviceBitmapToImage(*bitmap, m_display.Palette());
    if (picture.isNull())
        return false;
    m_bitmap = picture;
    m_screenDirty = true;
    return true;
}

BOOL CZelView::BuildPalette()
{
    if (!m_doc)
        return FALSE;
    return m_display.BuildPalette(m_doc->Raster().Image());
}

void CZelView::FollowRgbPalette()
{
    // An RGB image's palette is that of its pixels, which the document
    // builds anew when they change; a grey image keeps the palette the
    // person may have chosen.
    if (m_doc && m_doc->Raster().Image().IsRGB())
        BuildPalette();
}

BOOL CZelView::RedrawDisplay()
{
    // Comes before the refresh, because the bitmap is converted with the palette of that moment.
    FollowRgbPalette();
    if (!BuildDisplayBuffer(FALSE) || !RefreshDisplayBitmap())
        return FALSE;
    Invalidate();
    return TRUE;
}

BOOL CZelView::RefreshImageDisplay()
{
    // For an image that has been replaced or changed in size: the old selection may not fit it,
    // and buffer, palette and scales are all set anew. On failure the selection is gone but no
    // repaint is requested.
    m_port.ClearSelection();
    if (!AllocDisplayBuffer(TRUE) || !BuildPalette() || !RefreshDisplayBitmap())
        return FALSE;
    m_port.UpdateScales();
    Invalidate();
    return TRUE;
}

BOOL CZelView::SetDisplayRange(int low, int high)
{
    // Two bounds in one number: low 50 and high 200 give 50 * 256 + 200 = 13000. High must stay
    // within 0 to 255, or it would run into the bits of low.
    m_display.m_range = (low << 8) | high;
    if (!BuildDisplayBuffer(FALSE) || !RefreshDisplayBitmap())
        return FALSE;
    Invalidate();
    return TRUE;
}

void CZelView::CommitDisplayRange()
{
    // SetDisplayRange changes only the working range; this makes it the one that
    // CancelDisplayRange goes back to.
    m_display.m_committedRange = m_display.m_range;
}

void CZelView::CancelDisplayRange()
{
    m_display.m_range = m_display.m_committedRange;
    BuildDisplayBuffer(FALSE);
    RefreshDisplayBitmap();
    Invalidate();
}

void CZelView::SetDisplayPalette(const PaletteEntry *entries, int count)
{
    // Colours are applied when the bitmap is converted, so the buffer need not be rebuilt.
    m_display.SetPaletteEntries(0, count, entries);
    RefreshDisplayBitmap();
    Invalidate();
}

BOOL CZelView::SaveDisplayCopy()
{
    return m_doc ? m_display.SaveCopy(m_doc->Raster().Image()) : FALSE;
}

void CZelView::DropDisplayCopy()
{
    m_display.DropCopy();
}

void CZelView::PreviewThreshold(const ThresholdRanges *ranges, BOOL show)
{
    if (!m_doc || !ranges)
        return;
    const CRasterImage &image = m_doc->Raster().Image();
    // A grey image has a single band, and its range travels in the red fields of the ranges.
    if (image.IsGrey()) {
        m_display.PreviewGreyRange(image, ranges->redLow, ranges->redHigh, show);
    } else if (IsDisplayedAsRGB(image)) {
        // Rebuilt from the image first, so the preview marks plain pixels and not the result of
        // the preview before it.
        BuildDisplayBuffer(FALSE);
        m_display.PreviewRGBRanges(*ranges, show);
    } else {
        return;
    }
    RefreshDisplayBitmap();
    Invalidate();
}

void CZelView::PreviewGreyThreshold(unsigned low, unsigned high, BOOL on)
{
    m_display.PreviewGreyThreshold(low, high, on, m_doc ? m_doc->Raster().Image().kind : 1);
    RefreshDisplayBitmap();
    Invalidate();
}

void CZelView::SetImageColors(COLORREF foreground, COLORREF background)
{
    m_display.SetImageColors(foreground, background, m_doc ? m_doc->Raster().Image().kind : 1);
    RefreshDisplayBitmap();
    Invalidate();
}

// ---------------------------------------------------------------------------
// Drawing

void CZelView::Invalidate()
{
    // The composing itself waits for the next paint, so several calls in a row cost one redraw.
    // Changes that show only on the frame copy, such as the selection, call update on the viewport
    // instead.
    m_screenDirty = true;
    viewport()->update();
}

void CZelView::RenderScreen()
{
    const QSize size = viewport()->size();
    // An open drawing context refers to the image replaced on the next line; its holder's
    // EndWindowDrawing then does nothing.
    m_windowDC.reset();
    // An empty QImage is null and cannot be painted on, so the size is at least 1 x 1.
    m_screen = QImage(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_RGB32);
    m_screen.fill(kBackground);
    {
        // The block ends the painter before m_screen is copied.
        QPainter painter(&m_screen);
        QtDrawContext dc(&painter);
        OnDraw(dc, painter, RECT{0, 0, m_screen.width(), m_screen.height()});
    }
    m_screenDirty = false;
}

QImage CZelView::RenderToImage()
{
    if (m_screenDirty || m_screen.size() != viewport()->size())
        RenderScreen();
    // Feedback and selection go on a copy, so they disappear with the next frame and m_screen need
    // not be recomposed for them.
    QImage frame = m_screen.copy();
    QPainter painter(&frame);
    if (m_toolFeedback) {
        QtDrawContext dc(&painter);
        m_toolFeedback(dc);
    }
    if (m_port.HasSelection()) {
        const RECT r = m_port.ImageToClientRect(m_port.m_selection);
        DrawXorRect(&painter, &r);
    }
    // The painter must let go of the frame before it is returned.
    painter.end();
    return frame;
}

void CZelView::paintEvent(QPaintEvent *)
{
    const QImage frame = RenderToImage();
    QPainter painter(viewport());
    painter.drawImage(0, 0, frame);
}

void CZelView::OnDraw(DrawContext &dc, QPainter &painter, const RECT &clientClip)
{
    // Feature bounds are in image pixels, so the clip is converted once here and not every feature
    // to client coordinates.
    const RECT clip = m_port.ClientToImageRect(clientClip);
    if (m_options.image)
        DrawImage(painter);
    if (!m_doc)
        return;
    // The order from here on is the stacking order: each layer covers those before it, with the
    // image at the bottom and the intersection symbols on top.
    if (m_options.imageROI)
        DrawROIs(dc);
    if (m_options.lines)
        DrawLines(dc, clip);
    if (m_options.points && Hook(Overlay::Points).draw)
        Hook(Overlay::Points).draw(*this, dc, clip);
    if (m_options.controlPoints)
        DrawControlPoints(dc, clip);
    if (m_options.textBlocks && Hook(Overlay::TextBlocks).draw)
        Hook(Overlay::TextBlocks).draw(*this, dc, clip);
    if (m_options.notes && Hook(Overlay::Notes).draw)
        Hook(Overlay::Notes).draw(*this, dc, clip);
    if (m_options.triangulation)
        m_doc->Vectors().Triangles().Draw(dc, [this](const CPointf &p) { return ImageToClientPointf(p); });
    if (m_options.intersectionSymbols && Hook(Overlay::IntersectionSymbols).draw)
        Hook(Overlay::IntersectionSymbols).draw(*this, dc, clip);
    UpdateBirdsEyeRect();
}

void CZelView::DrawImage(QPainter &painter)
{
    if (m_bitmap.isNull())
        return;
    // Built at the display size: copied, never stretched.
    painter.drawImage(0, 0, m_bitmap);
}

void CZelView::DrawROIs(DrawContext &dc)
{
    for (const CChain *chain : m_doc->Vectors().ROI())
        chain->DrawWithPen(dc, *this, chain->m_color, 1 /* dashed */);
}

void CZelView::DrawLines(DrawContext &dc, const RECT &clip)
{
    const CChainList &lines = m_doc->Vectors().Lines();
    // Font and colour of the ID labels are set once for all lines, not for each line.
    if (m_options.lineIds) {
        dc.SetTransparentBackground(true);
        if (lines.IdLabelFont())
            dc.SetFont(*lines.IdLabelFont());
        dc.SetTextColour(lines.IdLabelColor());
    }
    for (const CChain *chain : lines) {
        RECT meet;
        // Lines whose bounds miss the clip are skipped; the intersection itself is not used.
        if (!IntersectRect(&meet, &chain->m_bounds, &clip))
            continue;
        // Filled first, so that the outline, ends, nodes and ID are drawn over the fill.
        if (m_fillPolygons && chain->IsClosed(0))
            chain->DrawFilled(dc, *this);
        chain->Draw(dc, *this, m_options.lineEnds, m_options.lineNodes, m_options.lineIds,
                    m_doc->Settings().decimalIds);
    }
    if (m_options.lineIds) {
        // The later overlays draw on the same context, so the label settings are put back to
        // defaults.
        dc.SetTransparentBackground(false);
        dc.SetTextColour(0);
        dc.SetFont(FontSpec());
    }
}

void CZelView::DrawControlPoints(DrawContext &dc, const RECT &clip)
{
    const ImageToClientFn toClient = [this](const CPointf &p) { return ImageToClientPointf(p); };
    int number = 0;
    for (const CControlPt *pt : m_doc->Georef().ControlPoints()) {
        // Numbered in list order, whether or not the point is shown.
        const int index = number++;
        // Adding 0.5 before truncating rounds to the nearest pixel: 12.4 gives 12 and 12.6 gives
        // 13.
        const POINT p{TruncToInt(static_cast<float>(pt->m_sourceX) + 0.5),
                      TruncToInt(static_cast<float>(pt->m_sourceY) + 0.5)};
        if (!PtInRect(&clip, p))
            continue;
        pt->Draw(dc, toClient);
        if (m_options.controlPointIds) {
            // Client position = scale * (image - origin) - offset. With scale 2, source 110,
            // origin 100 and offset 3 this gives 2 * 10 - 3 = 17; the y version adds 5 more to set
            // the number lower.
            const float cx = static_cast<float>(GetScaleX() * (pt->m_sourceX - GetViewOriginX()) - GetClientOffsetX());
            const float cy =
                static_cast<float>(GetScaleY() * (pt->m_sourceY - GetViewOriginY()) - GetClientOffsetY() + 5.0);
            dc.Text(TruncToInt(cx), TruncToInt(cy), FormatC("%d", index));
        }
    }
}

// ---------------------------------------------------------------------------
// Commands

OverlayFacts CZelView::Facts() const
{
    OverlayFacts f;
    if (!m_doc)
        return f;
    f.lines = !m_doc->Vectors().Lines().IsEmpty();
    f.image = m_doc->Raster().Image().pixels != nullptr;
    f.controlPoints = !m_doc->Georef().ControlPoints().IsEmpty();
    f.roi = !m_doc->Vectors().ROI().IsEmpty();
    f.triangles = !m_doc->Vectors().Triangles().IsEmpty();
    f.points = ExistsOverlay(Overlay::Points);
    f.textBlocks = ExistsOverlay(Overlay::TextBlocks);
    f.notes = ExistsOverlay(Overlay::Notes);
    f.symbols = ExistsOverlay(Overlay::IntersectionSymbols);
    return f;
}

bool CZelView::ExistsOverlay(Overlay which) const
{
    const OverlayHook &hook = Hook(which);
    // An overlay without an installed hook counts as absent.
    return m_doc && hook.exists && hook.exists(*m_doc);
}

void CZelView::OnGeoCoordinates()
{
    m_port.ToggleGeoCoordinates();
    if (m_port.m_coordMode == kCoordGeo)
        Invalidate();
}

void CZelView::OnPaperCoordinates()
{
    m_port.TogglePaperCoordinates();
    Invalidate();
}

void CZelView::RegisterCommands()
{
    m_commands.On(ID_VIEW_ZOOMIN, [this]() { OnZoomIn(); });
    m_commands.On(ID_VIEW_ZOOMOUT, [this]() { OnZoomOut(); });
    m_commands.On(ID_VIEW_FULLVIEW, [this]() { OnFullView(); });
    m_commands.On(ID_VIEW_PREVIOUS, [this]() { OnPreviousView(); });
    RegisterVectorizeCommands();
    RegisterLineSplitCommands();
    RegisterVectorMenuCommands(*this);
    RegisterPolygonCommands(*this);
    RegisterVectorDocCommands();
    RegisterFileCommands();
    RegisterImageCommands();
    RegisterROICommands();
    RegisterImageGeometryCommands(*this);
    RegisterImageDialogCommands(*this);
    RegisterEditFileCommands(*this);
    RegisterLabelFontCommands(*this);
    RegisterElevationCommands(*this);
    RegisterCoordDialogCommands(*this);
    RegisterLineDlgCommands(*this);
    RegisterScriptCommands(*this);
    RegisterVectorDialogCommands(*this);
    RegisterControlPointCommands(*this);
    RegisterImageToolCommands(*this);
    RegisterOrientationCommands(*this);
    RegisterDisplayCommands();
}

// The overlays' switches, the coordinates shown, the colours of nodes and
// ends and how IDs are written: the display's commands.
void CZelView::RegisterDisplayCommands()
{
    int count = 0;
    const int *ids = OverlayCommandIds(&count);
    for (int i = 0; i < count; i++) {
        const int id = ids[i];
        // Each handler copies its own id, since the loop variable is gone by the time a command
        // runs.
        m_commands.On(
            id,
            [this, id]() {
                if (BOOL *on = OverlaySwitch(m_options, id)) {
                    *on = !*on;
                    Invalidate();
                }
            },
            [this, id](CCmdUI &ui) {
                CommandState s;
                // False means there is no state to show for this id, so the menu item is left as
                // it is.
                if (!OverlayCommandState(id, Facts(), m_options, &s))
                    return;
                ui.Enable(s.enabled);
                if (s.setCheck)
                    ui.SetCheck(s.check);
            });
    }

    m_commands.On(
        ID_VIEW_GEO_COORDINATES, [this]() { OnGeoCoordinates(); },
        [this](CCmdUI &ui) {
            ui.Enable(m_port.CanUseGeoCoordinates());
            ui.SetCheck(m_port.m_coordMode == kCoordGeo ? 1 : 0);
        });
    m_commands.On(
        ID_VIEW_PAPER_COORDINATES, [this]() { OnPaperCoordinates(); },
        [this](CCmdUI &ui) {
            ui.Enable(m_port.CanUsePaperCoordinates());
            ui.SetCheck(m_port.m_coordMode == kCoordPaper ? 1 : 0);
        });

    // Also covers a missing document: the two colour commands read m_doc without a test and depend
    // on being disabled then.
    auto linesExist = [this](CCmdUI &ui) { ui.Enable(m_doc && !m_doc->Vectors().Lines().IsEmpty()); };
    m_commands.On(
        ID_VIEW_NODE_COLOR,
        [this]() {
            COLORREF c = m_doc->Settings().nodeColor;
            if (!Ui().ChooseColour(&c))
                return;
            m_doc->Settings().nodeColor = c;
            // Choosing a colour also turns on the nodes and the user colour, so that the choice
            // shows at once.
            m_options.lineNodes = TRUE;
            m_userNodeColor = TRUE;
            Invalidate();
        },
        linesExist);
    m_commands.On(
        ID_VIEW_END_COLOR,
        [this]() {
            COLORREF c = m_doc->Settings().endColor;
            if (!Ui().ChooseColour(&c))
                return;
            m_doc->Settings().endColor = c;
            m_options.lineEnds = TRUE;
            m_userEndColor = TRUE;
            Invalidate();
        },
        linesExist);
    m_commands.On(
        ID_OVERLAY_USER_NODE_COLOR,
        [this]() {
            m_userNodeColor = !m_userNodeColor;
            // The colour matters only while nodes are drawn; otherwise the picture is already
            // right.
            if (m_options.lineNodes)
                Invalidate();
        },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc && !m_doc->Vectors().Lines().IsEmpty() && m_options.lines && m_options.lineNodes);
            ui.SetCheck(m_userNodeColor ? 1 : 0);
        });
    m_commands.On(
        ID_OVERLAY_USER_END_COLOR,
        [this]() {
            m_userEndColor = !m_userEndColor;
            if (m_options.lineEnds)
                Invalidate();
        },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc && !m_doc->Vectors().Lines().IsEmpty() && m_options.lines && m_options.lineEnds);
            ui.SetCheck(m_userEndColor ? 1 : 0);
        });
    m_commands.On(
        ID_VECTOR_DECIMAL_IDS,
        [this]() {
            // A document setting, unlike the switches in m_options, which belong to this view. It
            // changes only how IDs are written, so a redraw is needed only while line or point IDs
            // are shown.
            m_doc->Settings().decimalIds = !m_doc->Settings().decimalIds;
            if (m_options.lineIds || m_options.pointIds)
                Invalidate();
        },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc != nullptr);
            ui.SetCheck(m_doc && m_doc->Settings().decimalIds ? 1 : 0);
        });
}
