// CImageUndo: one undo record of the image editor, and CImageUndoList, its
// bounded list (20 deep: records hold pixels). A fill keeps the spans it
// filled and the value they had; a drawn line or value keeps every pixel
// it overwrote. The image routines fill the arrays while they change the
// pixels.
#ifndef ZEL_VIEW_IMAGEUNDO_H
#define ZEL_VIEW_IMAGEUNDO_H

#include <vector>

#include "raster/PixelEdit.h"
#include "raster/RasterImage.h"
#include "view/UndoStack.h"

// A fill keeps its values and runs (CFillRecord); a drawn line or brush
// stroke the pixels it overwrote.
struct CImageUndo : CUndoRecord, CFillRecord {
    std::vector<CPixelItem> pixels;

    // The saved runs get the old value back, else the saved pixels theirs.
    // TRUE.
    BOOL Apply(CRasterImage &image);
};

class CImageUndoList : public CUndoList<CImageUndo> {
public:
    CImageUndoList() : CUndoList<CImageUndo>(kImageUndoDepth) {}
};

#endif
