// The view's mouse and keyboard: window events turned into the plain calls
// of the current tool (through CToolRouter), the tool's context menu and
// cursor, and the tool commands.
#include "view/window/View.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include "app/CursorStatus.h"
#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/FeatureToolDialogs.h"
#include "view/PointTool.h"
#include "view/LineTool.h"
#include "view/RegionTool.h"
#include "view/ToolCommands.h"
#include "view/window/ViewTextField.h"

// What a tool may ask of this view.
class CViewToolHost : public ToolHost {
public:
    explicit CViewToolHost(CZelView &view) : m_view(view) {}

    CZelDoc *GetDocument() const override { return m_view.GetDocument(); }
    DrawingView &GetDrawingView() override { return m_view; }
    DisplayOptions &GetOptions() override { return m_view.Options(); }
    void Invalidate() override { m_view.Invalidate(); }
    RECT GetClientRect() const override
    {
        // Right and bottom come out as the width and height, one past the last pixel, which is why
        // ClipToolPoint subtracts 1 when it uses them.
        const SIZE s = m_view.ClientSize();
        return RECT{0, 0, s.cx, s.cy};
    }
    // While a button is held the window keeps receiving the mouse anyway;
    // the capture holds the points inside the client area.
    void SetCapture() override { m_view.m_toolCapture = true; }
    void ReleaseCapture() override { m_view.m_toolCapture = false; }
    BOOL HasCapture() const override { return m_view.m_toolCapture ? TRUE : FALSE; }
    void ClipCursor(const RECT *clientRect) override
    {
        // A null rectangle lifts the clip. The flag and the rectangle are kept together because
        // ClipToolPoint reads both for each mouse point.
        m_view.m_toolClipped = clientRect != nullptr;
        m_view.m_toolClip = clientRect ? *clientRect : RECT{0, 0, 0, 0};
    }
    BOOL ScrollToPoint(POINT imagePoint, BOOL nearEdge) override { return m_view.ScrollToPoint(imagePoint, nearEdge); }
    void SetSelectionRect(const RECT *imageRect) override { m_view.SetSelectionRect(imageRect); }
    RECT GetSelectionRect() const override { return m_view.GetSelectionRect(); }
    void RebuildDisplay() override { m_view.RedrawDisplay(); }
    void PostCommand(UINT id) override
    {
        // The command runs from the event loop, after the tool call that posted it has returned.
        // The view may be destroyed before then, so it is held by a QPointer, which turns null in
        // that case.
        QPointer<CZelView> view(&m_view);
        QTimer::singleShot(0, [view, id] {
            if (view)
                view->OnCommand(static_cast<int>(id));
        });
    }
    // The picture stays; only the feedback over it is drawn again.
    void UpdateFeedback() override { m_view.viewport()->update(); }
    RECT GetVisibleImageRect() override { return m_view.Port().m_window; }
    std::unique_ptr<CToolTextField> CreateTextField(const RECT &clientRect, const std::string &text) override
    {
        return MakeViewTextField(m_view.viewport(), clientRect, text);
    }
    BOOL ImageToMap(POINT p, double *x, double *y) override { return m_view.Port().ImageToGeo(p.x, p.y, x, y); }

private:
    CZelView &m_view;
};

namespace {

// Qt leaves the released button out of buttons(), so LButtonUp arrives without kMkLButton unless
// the caller adds it. Shift and Control are added to the same word, so Shift with the left button
// held gives kMkLButton | kMkShift.
UINT ToolFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= kMkLButton;
    if (buttons & Qt::RightButton)
        flags |= kMkRButton;
    if (buttons & Qt::MiddleButton)
        flags |= kMkMButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= kMkShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kMkControl;
    return flags;
}

POINT ToPOINT(QPoint p)
{
    return POINT{p.x(), p.y()};
}

Qt::CursorShape CursorShapeOf(int id)
{
    switch (id) {
    case kCursorCross:
    case kCursorTrace:
    case kCursorAngle:
    case kCursorPencil:
    case kCursorLine: return Qt::CrossCursor;
    case kCursorMove: return Qt::SizeAllCursor;
    case kCursorDelete:
    case kCursorPick:
    case kCursorReverse:
    case kCursorAssignId:
    case kCursorRemoveBlock:
    case kCursorFill: return Qt::PointingHandCursor;
    case kCursorPan: return Qt::OpenHandCursor;
    case kCursorPanDrag: return Qt::ClosedHandCursor;
    default: return Qt::ArrowCursor;
    }
}

// The character a key types, as the tools have always been handed it: Esc,
// Backspace, Tab and Enter by their control codes, others by their text.
UINT CharacterOf(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: break;
    }
    const QString text = event->text();
    // Keys that type nothing, such as Shift alone, give 0, which RouteKey takes as not meant for a
    // tool.
    if (text.isEmpty())
        return 0;
    // Only the first UTF-16 unit counts. Half of a surrogate pair is no character by itself, so
    // 0xD83D, for instance, becomes 0.
    const char16_t c = text.at(0).unicode();
    return c >= 0xD800 && c < 0xE000 ? 0 : c;
}

} // namespace

// One route shared by all views, returned by reference so that a caller can install it. While it
// is empty, ShowToolMenu sends the chosen command to its own view.
std::function<bool(int)> &CZelView::ContextCommandRoute()
{
    static std::function<bool(int)> route;
    return route;
}

// Must run before mouse, wheel or key events reach the view, since those handlers use m_tools
// unchecked. The host is built before the router, and both before AddToolCommands, because each
// step takes references to the earlier objects.
void CZelView::RegisterToolCommands()
{
    RegisterViewTools();
    RegisterFeatureTools();
    RegisterLineEditorTools();
    InstallLineToolPrompts();
    m_toolHost = std::make_unique<CViewToolHost>(*this);
    m_tools = std::make_unique<CToolRouter>(*m_toolHost);
    AddToolCommands(m_commands, *m_tools, *m_toolHost);
    // Edit > Control Point Editor > Delete All Control Points: the points
    // are freed, so the change counter tells the tools to let go of theirs.
    m_commands.On(
        ID_EDIT_DELETE_CTRLPTS,
        [this] {
            if (!m_doc)
                return;
            m_doc->Georef().EditControlPoints()->RemoveAll();
            // Geographic coordinates can't be kept on display once the control points are gone, so
            // that mode falls back to image coordinates. Other modes stay as they are.
            if (m_port.m_coordMode == kCoordGeo)
                m_port.m_coordMode = kCoordImage;
            Invalidate();
        },
        [this](CCmdUI &ui) { ui.Enable(m_doc && !m_doc->Georef().ControlPoints().IsEmpty()); });
    m_toolFeedback = [this](DrawContext &dc) {
        if (m_tools)
            m_tools->Draw(dc);
    };
    // Without tracking Qt sends move events only while a button is held, and neither the tools nor
    // the status bar would follow a hovering mouse.
    viewport()->setMouseTracking(true);
    UpdateToolCursor();
}

// Any command may have changed the tool or its state, so the cursor is refreshed whether or not
// the command was handled.
bool CZelView::OnCommand(int id)
{
    const bool handled = CCmdTarget::OnCommand(id);
    UpdateToolCursor();
    return handled;
}

CTool *CZelView::SetTool(unsigned mode)
{
    CTool *tool = m_tools->SetTool(mode);
    UpdateToolCursor();
    return tool;
}

// Ending a tool selects kToolRegion rather than leaving none, and the repaint clears what the old
// tool had drawn over the picture.
void CZelView::EndTool()
{
    SetTool(kToolRegion);
    Invalidate();
}

void CZelView::ResetTool()
{
    m_tools->ResetTool();
    UpdateToolCursor();
}

void CZelView::UpdateToolCursor()
{
    // OnCommand may come here before RegisterToolCommands has made the router.
    if (m_tools)
        viewport()->setCursor(CursorShapeOf(m_tools->GetCursor()));
}

// Holds a mouse point first inside the client area, during capture, and then inside the tool's
// clip, which has the last word. With a client 800 wide, x = 850 becomes 799; a clip from 100 to
// 200 then makes it 199.
QPoint CZelView::ClipToolPoint(QPoint pos) const
{
    if (m_toolCapture) {
        const SIZE s = ClientSize();
        // A client side of zero gives the range 0 to 0, so the upper bound never falls below the
        // lower one as qBound requires.
        pos.setX(qBound(0, pos.x(), s.cx > 0 ? s.cx - 1 : 0));
        pos.setY(qBound(0, pos.y(), s.cy > 0 ? s.cy - 1 : 0));
    }
    // An empty clip is skipped, because its right - 1 would lie below its left.
    if (m_toolClipped && !IsRectEmpty(&m_toolClip)) {
        pos.setX(qBound(static_cast<int>(m_toolClip.left), pos.x(), static_cast<int>(m_toolClip.right) - 1));
        pos.setY(qBound(static_cast<int>(m_toolClip.top), pos.y(), static_cast<int>(m_toolClip.bottom) - 1));
    }
    return pos;
}

void CZelView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = ClipToolPoint(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        m_tools->LButtonDown(ToPOINT(pos), ToolFlags(event->buttons(), event->modifiers()));
        UpdateToolCursor();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && m_tools->GetTool()) {
        ShowToolMenu(viewport()->mapToGlobal(pos));
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CZelView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = ClipToolPoint(event->position().toPoint());
    m_tools->LButtonUp(ToPOINT(pos), ToolFlags(event->buttons(), event->modifiers()));
    UpdateToolCursor();
    event->accept();
}

// Qt sends this in place of the second press, so a tool sees down, up, double click, up, with no
// second LButtonDown.
void CZelView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = ClipToolPoint(event->position().toPoint());
    m_tools->LButtonDblClk(ToPOINT(pos), ToolFlags(event->buttons(), event->modifiers()));
    UpdateToolCursor();
    event->accept();
}

void CZelView::RouteMouseMove(QPoint pos, QMouseEvent *event)
{
    // The status bar first, so that it shows where the tool acts.
    PublishCursorStatus();
    // The point arrives unclipped and is held here, so a drag that leaves the window still gives
    // the tool points inside it.
    m_tools->MouseMove(ToPOINT(ClipToolPoint(pos)), ToolFlags(event->buttons(), event->modifiers()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

// Vertical turning is preferred and horizontal is used only when there is none: (0, 120) and (120,
// 0) both give 120. False means the tool did not take the wheel, and the event is left for the
// caller.
bool CZelView::RouteWheel(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int amount = delta.y() != 0 ? delta.y() : delta.x();
    const QPoint pos = event->position().toPoint();
    if (!m_tools->MouseWheel(ToPOINT(pos), ToolFlags(event->buttons(), event->modifiers()), amount))
        return false;
    event->accept();
    return true;
}

bool CZelView::RouteKey(QKeyEvent *event)
{
    const UINT character = CharacterOf(event);
    // The zoom keys never reach a tool.
    if (character == 0 || character == '+' || character == '-' || character == '_')
        return false;
    // The repeat count passed on is at least 1, so a tool can loop over it.
    const UINT repeat = event->count() > 0 ? static_cast<UINT>(event->count()) : 1;
    if (!m_tools->Char(character, repeat, ToolFlags(Qt::NoButton, event->modifiers())))
        return false;
    UpdateToolCursor();
    event->accept();
    return true;
}

void CZelView::ShowToolMenu(QPoint global)
{
    const CToolMenu *items = m_tools->PrepareMenu();
    if (!items)
        return;
    QMenu menu(this);
    for (const CToolMenu::Item &item : items->Items()) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromStdString(item.text));
        // The command id travels in the action's data and is read back once the menu closes.
        action->setData(static_cast<int>(item.id));
        action->setEnabled(item.enabled);
        if (item.checked) {
            // Qt ignores setChecked on an action that is not checkable, so this has to come first.
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    // Blocks in its own event loop until the menu closes, and returns null when it is dismissed
    // without a choice.
    const QAction *chosen = menu.exec(global);
    if (!chosen)
        return;
    const int id = chosen->data().toInt();
    // An installed route replaces the view's own handling entirely: its result is ignored and
    // OnCommand is not tried afterwards.
    if (ContextCommandRoute())
        ContextCommandRoute()(id);
    else
        OnCommand(id);
    // Needed for the routed case, where the command may not have passed through this view's
    // OnCommand.
    UpdateToolCursor();
}
