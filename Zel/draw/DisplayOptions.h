// The view's overlay switches: which of the document's data the view draws
// over (and including) the image. The model drawers read them through the
// view; the View > Overlay commands toggle them.
#ifndef ZEL_DRAW_DISPLAYOPTIONS_H
#define ZEL_DRAW_DISPLAYOPTIONS_H

#include "platform/WinTypes.h"

struct DisplayOptions {
    // Sixteen switches in their stored order.
    BOOL lines = TRUE;
    BOOL image = TRUE;
    BOOL notes = TRUE;
    BOOL noteBoxes = FALSE;
    BOOL controlPoints = TRUE;
    BOOL controlPointIds = FALSE;
    BOOL lineNodes = FALSE;
    BOOL lineEnds = FALSE;
    BOOL points = TRUE;
    BOOL textBlocks = FALSE;
    BOOL imageROI = TRUE;
    BOOL lineIds = FALSE;
    BOOL pointIds = FALSE;
    BOOL triangulation = FALSE;
    BOOL intersectionSymbols = FALSE;
    BOOL lineWidth = FALSE; // lines drawn with their measured width

    void Reset() { *this = DisplayOptions(); }
    // The line editor, the vectorizer and the colour features dialog show
    // their lines.
    void ShowLines() { lines = TRUE; }
};

#endif
