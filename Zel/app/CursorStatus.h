// The cursor record the image view and the 3-D view write on every mouse
// move and the status bar's coordinate pane shows.
#ifndef ZEL_APP_CURSORSTATUS_H
#define ZEL_APP_CURSORSTATUS_H

#include <functional>
#include <string>

#include "platform/WinTypes.h"

struct CursorStatus {
    double x = 0.0; // in the view's current coordinate mode
    double y = 0.0;
    int value = 0;  // pixel value; RGB packed as red << 16 | green << 8 | blue
    BOOL rgb = FALSE;
    const void *writer = nullptr; // the view that wrote it, compared only
};

// The one record shared by all views.
CursorStatus &SharedCursorStatus();

// Told after a view wrote the record (the status bar shows it at once, not
// only when the menus are next brought up to date).
std::function<void()> &CursorStatusListener();
void PublishCursorStatus();

// The coordinate pane's text: "(x,y):value", or "(x,y):r,g,b" for RGB.
std::string FormatCoordinatePane(const CursorStatus &status);

#endif
