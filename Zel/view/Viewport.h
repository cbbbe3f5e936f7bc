// CViewport: the part of the view that decides what is shown: the visible
// window (image pixels shown in the client area), the display size it is
// stretched over, the scales, the scroll bar settings, the selection, the
// cursor position and the coordinate mode. Zoom, scroll and resize steps
// change it and say whether the display must be rebuilt; the Qt view then
// rebuilds its display buffer and repaints. Free of Qt.
#ifndef ZEL_VIEW_VIEWPORT_H
#define ZEL_VIEW_VIEWPORT_H

#include "pixkit.h"
#include "platform/WinTypes.h"
#include "draw/DrawingView.h"
#include "draw/Scalable.h"
#include "view/ViewRects.h"

class CZelDoc;

// The scroll codes of the scroll bars and keys.
enum ScrollCode {
    kScrollLineUp = 0, // line left
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6, // left
    kScrollBottom = 7,
    kScrollEnd = 8,
};

// The window-size types of a resize.
enum { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };

// One scroll bar in the platform's terms: positions 0 .. maximum, a page
// of page units; the thumb can reach maximum - page + 1.
struct ScrollBarSetting {
    int maximum = 0;
    int page = 0;
    int position = 0;
};

class CViewport : public Scalable {
public:
    explicit CViewport(CZelDoc *doc) : m_doc(doc) {}

    // --- Scalable ---
    double GetScaleX() const override { return m_scaleX; }
    double GetScaleY() const override { return m_scaleY; }
    int GetWorkspaceLeft() const override;
    int GetWorkspaceTop() const override;
    int GetClientOffsetX() const override { return 0; }
    int GetClientOffsetY() const override { return 0; }
    int GetViewOriginX() const override { return m_window.left; }
    int GetViewOriginY() const override { return m_window.top; }

    CZelDoc *Document() const { return m_doc; }
    RECT Workspace() const;
    BOOL HasImage() const;

    // --- State (read freely; changed through the operations below) ---
    RECT m_window{0, 0, 0, 0};   // visible window, image pixels
    RECT m_previous{0, 0, 0, 0}; // visible window before the last step
    SIZE m_display{1, 1};        // display buffer size, client pixels
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    int m_scrollDivisor = 1;
    ScrollBarSetting m_hbar;
    ScrollBarSetting m_vbar;
    RECT m_selection{0, 0, 0, 0}; // image pixels; all 0 when nothing is selected
    POINT m_cursor{0, 0};         // image pixel under the mouse at its last move

    // Coordinate mode and the image-to-map transform of the geo-coded mode
    // (a copy of the fitted coefficients; order 0 when none).
    int m_coordMode = kCoordImage;
    double m_geoX[4] = {0, 0, 0, 0};
    double m_geoY[4] = {0, 0, 0, 0};
    int m_geoOrder = 0;

    // --- Set-up ---
    // Scales from the display size and the visible window (1.0 for a window without area).
    void UpdateScales();
    // With an image, the width rounded down to a multiple of 4 after adding 3.
    int AlignDisplayWidth(int width) const;
    // Clamps the visible window into the image; the area the display shows.
    CImageArea ClampWindowToImage();
    // The scroll divisor and both bars from the workspace and the window.
    void SetScrollRanges();
    void RecalcView()
    {
        UpdateScales();
        SetScrollRanges();
    }
    // The client size fitted to the workspace's aspect, width aligned.
    SIZE FitDisplayToClient(SIZE client) const;
    // First display: the display fitted to the client, the whole workspace shown.
    void InitialLayout(SIZE client);
    // The document changed: the whole workspace is shown again.
    void OnUpdate();
    // A resize of the client area: TRUE when the display must be rebuilt.
    BOOL Resize(int type, int cx, int cy, BOOL displayValid);

    // --- Zoom ---
    // TRUE when the window changed (the selection is then cleared).
    BOOL ZoomIn();
    // TRUE when the window doubled; FALSE when Full View must run instead
    // (the window is then as it was).
    BOOL ZoomOut();
    void FullView(SIZE client);
    BOOL PreviousView();

    // --- Scrolling (TRUE when the window moved) ---
    BOOL HScroll(int code, int position);
    BOOL VScroll(int code, int position);
    // With nearEdge nothing happens while p lies in the middle three
    // quarters of the window; else the window is centred on p.
    BOOL ScrollToPoint(POINT p, BOOL nearEdge);
    // 0 left, 1 right, 2 up, 3 down by a quarter of the window.
    BOOL ScrollByQuarter(int direction);

    // --- Selection ---
    void SetSelectionRect(const RECT &r);
    void ClearSelection() { SetRectEmpty(&m_selection); }
    BOOL HasSelection() const { return !IsRectEmpty(&m_selection); }

    // --- Coordinate modes ---
    BOOL CanUseGeoCoordinates() const;
    BOOL CanUsePaperCoordinates() const;
    // View > Geo-Coded Coordinates: off when on; else on, with the control
    // points' bilinear fit (3 or more points) or the world transform.
    void ToggleGeoCoordinates();
    void TogglePaperCoordinates() { m_coordMode = m_coordMode == kCoordPaper ? kCoordImage : kCoordPaper; }
    BOOL ImageToGeo(int x, int y, double *X, double *Y) const;
    BOOL ImageToPaper(int x, int y, double *X, double *Y) const;
    // What the status bar shows for a mouse position: the position in the
    // current mode; updates m_cursor.
    void CursorPosition(POINT client, double *X, double *Y);

private:
    BOOL Scroll(bool horizontal, int code, int position);
    BOOL Recentre(POINT p);

    CZelDoc *m_doc;
};

#endif
