// A window stand-in for the mouse tools: a fake view for the coordinate
// conversions, a fixed client area, and a record of what the tools asked
// of the window (capture, cursor clip, selection, scrolling, repaints).
#ifndef ZEL_TESTS_VIEW_FAKETOOLHOST_H
#define ZEL_TESTS_VIEW_FAKETOOLHOST_H

#include "FakeView.h"
#include "app/CommandRouter.h"
#include "view/Tool.h"

// The state a command's update rule gives it.
inline CCmdUI CommandUiState(CCommandMap &commands, int id)
{
    CCmdUI ui(id);
    commands.Update(ui);
    return ui;
}

// A mouse position whose client and image coordinates are the same, with
// the given key flags.
inline ToolPoint ToolPointAt(float x, float y, UINT flags = 0)
{
    ToolPoint p;
    p.client = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    p.image = CPointf(x, y);
    p.flags = flags;
    return p;
}

class FakeHost : public ToolHost {
public:
    explicit FakeHost(CZelDoc *d) : doc(d) {}
    CZelDoc *GetDocument() const override { return doc; }
    DrawingView &GetDrawingView() override { return view; }
    DisplayOptions &GetOptions() override { return view.options; }
    void Invalidate() override { invalidated++; }
    RECT GetClientRect() const override { return RECT{0, 0, 400, 300}; }
    void SetCapture() override { capture = TRUE; }
    void ReleaseCapture() override { capture = FALSE; }
    BOOL HasCapture() const override { return capture; }
    void ClipCursor(const RECT *r) override { clipped = r != nullptr; }
    BOOL ScrollToPoint(POINT p, BOOL nearEdge) override
    {
        scrolledTo = p;
        scrolledNearEdge = nearEdge;
        scrolls++;
        return TRUE;
    }
    void SetSelectionRect(const RECT *r) override
    {
        hasSelection = r != nullptr;
        selection = r ? *r : RECT{0, 0, 0, 0};
    }
    RECT GetSelectionRect() const override { return hasSelection ? selection : RECT{0, 0, 0, 0}; }
    void UpdateFeedback() override { feedbackUpdates++; }
    // A map transform for the geo-coded mode: x * 2 + 1000, y * -3 + 5000.
    BOOL ImageToMap(POINT p, double *x, double *y) override
    {
        if (!hasMap)
            return FALSE;
        *x = p.x * 2.0 + 1000.0;
        *y = p.y * -3.0 + 5000.0;
        return TRUE;
    }

    CZelDoc *doc;
    FakeView view;
    int invalidated = 0;
    int feedbackUpdates = 0;
    BOOL capture = FALSE;
    bool clipped = false;
    bool hasSelection = false;
    RECT selection{0, 0, 0, 0};
    POINT scrolledTo{0, 0};
    BOOL scrolledNearEdge = TRUE;
    int scrolls = 0;
    bool hasMap = false;
};

#endif
