// CImageUndo: one undo record of the image editor, and CImageUndoList, its
// bounded list (20 deep: records hold pixels). A fill keeps the spans it
// filled and the value they had; a drawn line or value keeps every pixel
// it overwrote. The image routines fill the arrays while they change the
// pixels.
#ifndef ZEL_VIEW_IMAGEUNDO_H
#define ZEL_VIEW_IMAGEUNDO_H

#include <vector>

#include "raster/RasterImage.h"
#include "view/UndoStack.h"

// One filled row span: columns first .. last of a row, inclusive.
struct CSpan {
    int row = 0;
    int first = 0;
    int last = 0;
};

// One overwritten pixel: its old value, or for an RGB image its old red,
// green and blue.
struct CPixelItem {
    int x = 0;
    int y = 0;
    int value = 0;
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
};

struct CImageUndo : CUndoRecord {
    int oldValue = 0;
    std::vector<CSpan> spans;
    std::vector<CPixelItem> pixels;

    // The saved spans get the old value back, else the saved pixels theirs.
    // TRUE.
    BOOL Apply(CRasterImage &image);
};

// The old value into every span (1-bit and 8-bit images); parts outside
// the image are passed over.
void RestoreSpans(CRasterImage &image, int oldValue, const std::vector<CSpan> &spans);
// Every saved pixel back (1-bit, 8-bit and RGB images); pixels outside the
// image are passed over.
void RestorePixels(CRasterImage &image, const std::vector<CPixelItem> &pixels);

class CImageUndoList : public CUndoList<CImageUndo> {
public:
    CImageUndoList() : CUndoList<CImageUndo>(kImageUndoDepth) {}
};

#endif
