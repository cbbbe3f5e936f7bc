// Monitors and the placement of dialogs: the bottom-right corner of the
// main window for the small tool dialogs, and back onto a monitor for a
// dialog whose remembered place lies on none (a monitor that was removed).
#ifndef ZEL_APP_UI_MONITORS_H
#define ZEL_APP_UI_MONITORS_H

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class QScreen;
class QWidget;

// The rectangle arithmetic, on plain rectangles (right and bottom excluded).
// Whether the window meets any monitor.
bool RectOnAnyMonitor(const RECT &window, const std::vector<RECT> &monitors);
// The monitor nearest the window (the one it meets most, else the closest); -1 for none.
int NearestMonitorIndex(const RECT &window, const std::vector<RECT> &monitors);
// The window of the same size centred on a work area (integer halves).
RECT CenteredOn(const RECT &window, const RECT &workArea);

class CMonitor {
public:
    CMonitor() = default;
    explicit CMonitor(QScreen *screen) : m_screen(screen) {}

    bool IsValid() const { return m_screen != nullptr; }
    QScreen *Screen() const { return m_screen; }
    RECT GetMonitorRect() const;
    RECT GetWorkAreaRect() const;
    std::string GetName() const;
    int GetBitsPerPixel() const;
    bool IsPrimaryMonitor() const;
    bool ContainsPoint(POINT p) const;
    bool ContainsRect(const RECT &r) const;
    // Moves the window, keeping its size, to the centre of the monitor or
    // of its work area.
    void CenterWindowToMonitor(QWidget *window, BOOL useWorkArea) const;

private:
    QScreen *m_screen = nullptr;
};

class CMonitors {
public:
    CMonitors();

    int GetCount() const { return static_cast<int>(m_monitors.size()); }
    const CMonitor &GetMonitor(int index) const { return m_monitors.at(static_cast<size_t>(index)); }
    static CMonitor GetPrimaryMonitor();
    // The monitor nearest the window's frame.
    CMonitor GetNearestMonitor(QWidget *window) const;
    static bool IsOnScreen(QWidget *window);
    static RECT GetVirtualDesktopRect();

private:
    std::vector<CMonitor> m_monitors;
};

// The window's frame rectangle in screen coordinates.
RECT WindowRect(const QWidget *window);

// The dialog's frame rectangle centred on the main window (on the screen's
// work area without one) and moved by the least amount that keeps it whole
// on the work area of the screen that shows the main window, in screen
// coordinates; the empty rectangle without a dialog. Callers move the dialog
// there when the rectangle is not empty and then call KeepDialogOnMonitor.
RECT *GetDialogRect(RECT *out, QWidget *dialog);
// A dialog that lies on no monitor is centred on the work area of the
// nearest one; then it is kept whole on the screen (KeepDialogWhole).
void KeepDialogOnMonitor(QWidget *dialog);
// Moves a window by the least amount that puts its whole frame (the one it
// has, or will have once shown) on the work area of the screen that holds
// the main window.
void KeepDialogWhole(QWidget *dialog);
// The width a window needs for its whole title on a window manager's title
// bar (0 without a title), and the window made at least that wide unless
// the screen is narrower. Every dialog gets it as it first opens.
int TitleFitWidth(const QWidget *window);
void FitTitle(QWidget *window);
// Sized to its contents, centred on the main window and kept whole on its
// screen: where every dialog opens.
void PlaceDialog(QWidget *dialog);
// Installed once by the desktop: every dialog is kept whole on the screen
// again once the window manager has put its frame round it, and one
// without a list, table or text to show more of (nor a chooser of files,
// colours, fonts or printers) keeps the size it opens with.
void InstallDialogFrameGuard();
// The parent of a dialog a command opens: the modal dialog in front, else
// the active window (null without either).
QWidget *ActiveDialogParent();

#endif
