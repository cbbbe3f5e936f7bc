#include "app/ui/Monitors.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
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

RECT *GetCornerDialogRect(RECT *out, QWidget *dialog)
{
    if (!out)
        return out;
    *out = RECT{0, 0, 0, 0};
    if (!dialog)
        return out;
    const RECT r = WindowRect(dialog);
    // The corner of the main window's client area on the screen; for a
    // maximised window at the screen's origin that is its client size.
    const QWidget *main = GetMainFrame();
    QPoint corner(0, 0);
    if (main)
        corner = main->mapToGlobal(QPoint(main->width(), main->height()));
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    out->right = corner.x() - 1;
    out->bottom = corner.y() - 1;
    out->left = out->right - w;
    out->top = out->bottom - h;
    return out;
}

void KeepDialogOnMonitor(QWidget *dialog)
{
    if (!dialog || CMonitors::IsOnScreen(dialog))
        return;
    const CMonitors monitors;
    const CMonitor nearest = monitors.GetNearestMonitor(dialog);
    if (nearest.IsValid())
        nearest.CenterWindowToMonitor(dialog, TRUE);
}

void PlaceDialogAtCorner(QWidget *dialog)
{
    if (!dialog)
        return;
    dialog->adjustSize();
    RECT corner;
    if (!IsRectEmpty(GetCornerDialogRect(&corner, dialog)))
        dialog->move(corner.left, corner.top);
    KeepDialogOnMonitor(dialog);
}

QWidget *ActiveDialogParent()
{
    QWidget *parent = QApplication::activeModalWidget();
    return parent ? parent : QApplication::activeWindow();
}
