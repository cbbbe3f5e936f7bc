#include "app/ui/Monitors.h"

#include <algorithm>
#include <climits>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "app/ui/MainFrame.h"

namespace {

RECT ToRect(const QRect &r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

long long OverlapArea(const RECT &a, const RECT &b)
{
    RECT i;
    if (!IntersectRect(&i, &a, &b))
        return 0;
    return static_cast<long long>(i.right - i.left) * (i.bottom - i.top);
}

long long DistanceSquared(const RECT &a, const RECT &b)
{
    const long long dx = std::max<long long>({0, static_cast<long long>(b.left) - a.right, static_cast<long long>(a.left) - b.right});
    const long long dy = std::max<long long>({0, static_cast<long long>(b.top) - a.bottom, static_cast<long long>(a.top) - b.bottom});
    return dx * dx + dy * dy;
}

std::vector<RECT> ScreenRects()
{
    std::vector<RECT> rects;
    for (QScreen *s : QGuiApplication::screens())
        rects.push_back(ToRect(s->geometry()));
    return rects;
}

// The frame a window manager puts round a window. One that is not shown yet
// has none so far; it will get one like the main window's, drawn by the same
// window manager.
QMargins FrameMargins(const QWidget *window)
{
    const QWidget *from = window;
    if (!window->isVisible()) {
        from = GetMainFrame();
        if (!from || !from->isVisible())
            return QMargins();
    }
    const QRect f = from->frameGeometry(), g = from->geometry();
    return QMargins(std::max(0, g.left() - f.left()), std::max(0, g.top() - f.top()),
                    std::max(0, f.right() - g.right()), std::max(0, f.bottom() - g.bottom()));
}

// The frame rectangle the window has, or will have once it is shown.
QRect ExpectedFrame(const QWidget *window)
{
    if (window->isVisible())
        return window->frameGeometry();
    const QMargins m = FrameMargins(window);
    return QRect(window->pos(), window->size() + QSize(m.left() + m.right(), m.top() + m.bottom()));
}

// The screen a dialog belongs on: the one that holds the main window.
QScreen *HomeScreen(const QWidget *dialog)
{
    if (const QWidget *main = GetMainFrame())
        if (QScreen *s = main->screen())
            return s;
    return dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
}

} // namespace

bool RectOnAnyMonitor(const RECT &window, const std::vector<RECT> &monitors)
{
    for (const RECT &m : monitors)
        if (OverlapArea(window, m) > 0)
            return true;
    return false;
}

int NearestMonitorIndex(const RECT &window, const std::vector<RECT> &monitors)
{
    int best = -1;
    long long bestOverlap = 0, bestDistance = LLONG_MAX;
    for (size_t i = 0; i < monitors.size(); i++) {
        const long long overlap = OverlapArea(window, monitors[i]);
        const long long distance = DistanceSquared(window, monitors[i]);
        if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && distance < bestDistance)) {
            best = static_cast<int>(i);
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

RECT CenteredOn(const RECT &window, const RECT &work)
{
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    const int left = work.left + ((work.right - work.left) - w) / 2;
    const int top = work.top + ((work.bottom - work.top) - h) / 2;
    return RECT{left, top, left + w, top + h};
}

RECT WindowRect(const QWidget *window)
{
    return window ? ToRect(window->frameGeometry()) : RECT{0, 0, 0, 0};
}

RECT CMonitor::GetMonitorRect() const
{
    return m_screen ? ToRect(m_screen->geometry()) : RECT{0, 0, 0, 0};
}

RECT CMonitor::GetWorkAreaRect() const
{
    return m_screen ? ToRect(m_screen->availableGeometry()) : RECT{0, 0, 0, 0};
}

std::string CMonitor::GetName() const
{
    return m_screen ? m_screen->name().toStdString() : std::string();
}

int CMonitor::GetBitsPerPixel() const
{
    return m_screen ? m_screen->depth() : 0;
}

bool CMonitor::IsPrimaryMonitor() const
{
    return m_screen && m_screen == QGuiApplication::primaryScreen();
}

bool CMonitor::ContainsPoint(POINT p) const
{
    const RECT r = GetMonitorRect();
    return PtInRect(&r, p);
}

bool CMonitor::ContainsRect(const RECT &rect) const
{
    const RECT r = GetMonitorRect();
    return rect.left >= r.left && rect.top >= r.top && rect.right <= r.right && rect.bottom <= r.bottom;
}

void CMonitor::CenterWindowToMonitor(QWidget *window, BOOL useWorkArea) const
{
    if (!window || !m_screen)
        return;
    const RECT target = CenteredOn(WindowRect(window), useWorkArea ? GetWorkAreaRect() : GetMonitorRect());
    window->move(target.left, target.top);
}

CMonitors::CMonitors()
{
    for (QScreen *s : QGuiApplication::screens())
        m_monitors.emplace_back(s);
}

CMonitor CMonitors::GetPrimaryMonitor()
{
    return CMonitor(QGuiApplication::primaryScreen());
}

CMonitor CMonitors::GetNearestMonitor(QWidget *window) const
{
    std::vector<RECT> rects;
    for (const CMonitor &m : m_monitors)
        rects.push_back(m.GetMonitorRect());
    const int i = NearestMonitorIndex(WindowRect(window), rects);
    return i < 0 ? CMonitor() : m_monitors[static_cast<size_t>(i)];
}

bool CMonitors::IsOnScreen(QWidget *window)
{
    return RectOnAnyMonitor(WindowRect(window), ScreenRects());
}

RECT CMonitors::GetVirtualDesktopRect()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? ToRect(primary->virtualGeometry()) : RECT{0, 0, 0, 0};
}

RECT *GetDialogRect(RECT *out, QWidget *dialog)
{
    if (!out)
        return out;
    *out = RECT{0, 0, 0, 0};
    if (!dialog)
        return out;
    // A dialog not shown yet has the size its contents ask for only once it
    // is shown; the place must be taken for that size and the frame the
    // window manager will add, or the dialog runs off the screen.
    if (!dialog->isVisible() && !dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    const QRect frame = ExpectedFrame(dialog);
    // Centred on the main window (on the screen without one), then moved
    // by the least amount that keeps the whole frame on the work area of
    // the screen that shows the main window.
    const QWidget *main = GetMainFrame();
    QScreen *screen = HomeScreen(dialog);
    QRect over = main && main->isVisible() ? main->frameGeometry() : QRect();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    if (over.isEmpty())
        over = work;
    if (over.isEmpty())
        return out;
    QRect placed(QPoint(0, 0), frame.size());
    placed.moveCenter(over.center());
    if (!work.isEmpty()) {
        placed.moveLeft(std::max(work.left(), std::min(placed.left(), work.left() + work.width() - placed.width())));
        placed.moveTop(std::max(work.top(), std::min(placed.top(), work.top() + work.height() - placed.height())));
    }
    *out = ToRect(placed);
    return out;
}

void KeepDialogOnMonitor(QWidget *dialog)
{
    if (!dialog)
        return;
    if (!CMonitors::IsOnScreen(dialog)) {
        const CMonitors monitors;
        const CMonitor nearest = monitors.GetNearestMonitor(dialog);
        if (nearest.IsValid())
            nearest.CenterWindowToMonitor(dialog, TRUE);
    }
    KeepDialogWhole(dialog);
}

void KeepDialogWhole(QWidget *dialog)
{
    if (!dialog || !dialog->isWindow())
        return;
    QScreen *screen = HomeScreen(dialog);
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    const QRect frame = ExpectedFrame(dialog);
    // The least move that brings the frame onto the work area; a frame
    // larger than the work area keeps its top-left corner (its title bar)
    // on it.
    int x = std::min(frame.left(), work.left() + work.width() - frame.width());
    int y = std::min(frame.top(), work.top() + work.height() - frame.height());
    x = std::max(x, work.left());
    y = std::max(y, work.top());
    if (x != frame.left() || y != frame.top())
        dialog->move(dialog->pos() + QPoint(x - frame.left(), y - frame.top()));
}

int TitleFitWidth(const QWidget *window)
{
    if (!window || window->windowTitle().isEmpty())
        return 0;
    // The window manager draws the title in its own font, commonly bold and
    // a little larger than the dialog's, beside its icon and buttons.
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int text = metrics.horizontalAdvance(window->windowTitle());
    constexpr int kTitleBarDecoration = 112; // icon, close and other buttons, margins
    return text + text / 8 + kTitleBarDecoration;
}

void FitTitle(QWidget *window)
{
    const int wanted = TitleFitWidth(window);
    if (wanted <= 0 || window->minimumWidth() >= wanted)
        return;
    // Never wider than the screen can show.
    if (QScreen *screen = HomeScreen(window))
        if (wanted > screen->availableGeometry().width())
            return;
    window->setMinimumWidth(wanted);
    if (window->width() < wanted)
        window->resize(wanted, window->height());
}

void PlaceDialog(QWidget *dialog)
{
    if (!dialog)
        return;
    FitTitle(dialog);
    dialog->adjustSize();
    RECT place;
    if (!IsRectEmpty(GetDialogRect(&place, dialog)))
        dialog->move(place.left, place.top);
    KeepDialogOnMonitor(dialog);
}

namespace {

// Whether a dialog keeps the size it opens with. A window manager draws a
// resize handle along the bottom of any window that can be resized, a
// line under a dialog that has nothing to gain from more room; a message
// box, of fixed size, shows none. Choosers of files, colours, fonts and
// printers, and dialogs with a list, table or text that shows more in a
// larger window (a hidden one too: the dialog grows to show it), stay
// resizable.
bool KeepsItsSize(const QDialog *dialog)
{
    if (dialog->isSizeGripEnabled())
        return false;
    // A message box and a progress dialog size themselves as their texts
    // change.
    for (const char *kind : {"QFileDialog", "QColorDialog", "QFontDialog", "QAbstractPrintDialog", "QPageSetupDialog",
                             "QMessageBox", "QProgressDialog"})
        if (dialog->inherits(kind))
            return false;
    // A combo box's list is a window of its own, not part of the dialog.
    const auto areas = dialog->findChildren<QAbstractScrollArea *>();
    return std::none_of(areas.begin(), areas.end(), [dialog](const QAbstractScrollArea *area) {
        return area->window() == dialog;
    });
}

// Places every dialog again once the window manager has framed it: the
// frame a window manager adds is known only some time after the dialog is
// shown, a dialog placed before that would run off the screen's edge by its
// title bar, and a window manager may put a new window where it likes. Only
// while the dialog opens for the first time: one the person moves later, or
// shows again, stays where it was put.
class DialogFrameGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            // A dialog of fixed size grows with its contents (a longer
            // text, a part shown), as one that can be resized does; it
            // never shrinks under what it opened with.
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->property(kFixed).toBool()) {
                const QSize wanted = dialog->size().expandedTo(dialog->sizeHint()).expandedTo(dialog->minimumSizeHint());
                if (wanted != dialog->size())
                    dialog->setFixedSize(wanted);
            }
            return false;
        }
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow() || dialog->property(kPlaced).isValid())
            return false;
        dialog->setProperty(kPlaced, true);
        FitTitle(dialog);
        if (KeepsItsSize(dialog)) {
            dialog->setFixedSize(dialog->size());
            dialog->setProperty(kFixed, true);
        }
        QPointer<QDialog> later(dialog);
        for (int wait : {0, 100, 300, 700})
            QTimer::singleShot(wait, dialog, [later] {
                if (!later || !later->isVisible())
                    return;
                RECT place;
                if (!IsRectEmpty(GetDialogRect(&place, later)) &&
                    later->frameGeometry().topLeft() != QPoint(place.left, place.top))
                    later->move(place.left, place.top);
                KeepDialogWhole(later);
            });
        return false;
    }

private:
    static constexpr const char *kPlaced = "zelPlaced";
    static constexpr const char *kFixed = "zelFixedSize";
};

} // namespace

void InstallDialogFrameGuard()
{
    static QPointer<DialogFrameGuard> guard;
    if (guard || !qApp)
        return;
    guard = new DialogFrameGuard(qApp);
    qApp->installEventFilter(guard);
}

QWidget *ActiveDialogParent()
{
    QWidget *parent = QApplication::activeModalWidget();
    return parent ? parent : QApplication::activeWindow();
}
