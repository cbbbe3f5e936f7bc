// "Adjust Vector Data Orientation": mirrors the lines, points and text notes
// of the visible layers across the workspace, or exchanges their x and y, so
// that vector data read with another orientation lines up with the image.
// Its buttons act at once and the dialog stays open; the Qt widget
// (vector/ui/FlipDlg.h) only ticks the boxes and presses the buttons.
#ifndef ZEL_VECTOR_FLIPDLGMODEL_H
#define ZEL_VECTOR_FLIPDLGMODEL_H

#include <functional>

#include "platform/WinTypes.h"

class CChainList;
class CPtList;
class CNoteList;

// Which lists a button changed.
enum FlipKinds { kFlipNone = 0, kFlipLines = 1, kFlipPoints = 2, kFlipNotes = 4 };

class CFlipDlgModel {
public:
    // The lists of the visible layers and the workspace they are mirrored
    // across. Null lists (no document) make every button do nothing. Each
    // box starts ticked when its list holds something.
    CFlipDlgModel(CChainList *lines, CPtList *points, CNoteList *notes, const RECT &workspace);

    // The "Data Types" boxes: which kinds the buttons change.
    BOOL m_lines = FALSE;
    BOOL m_points = FALSE;
    BOOL m_notes = FALSE;

    // The buttons. Each returns the kinds it changed (FlipKinds) and, when
    // that is any, calls m_onChanged with them.
    int FlipVertical();   // "Flip Vertical": y' = top + bottom - y
    int FlipHorizontal(); // "Flip Horizontal": x' = left + right - x
    int RotateXY();       // "Rotate 90 Degree": x and y exchanged

    // The view repaints, and tells its tools and the document what changed.
    std::function<void(int kinds)> m_onChanged;

private:
    template <class LineOp, class PointOp, class NoteOp> int Apply(LineOp line, PointOp point, NoteOp note);

    CChainList *m_lineList;
    CPtList *m_pointList;
    CNoteList *m_noteList;
    RECT m_workspace;
};

#endif
