/*
 * Undoes one image edit; a record holding neither kind changes nothing.
 */
#include "view/ImageUndo.h"

BOOL CImageUndo::Apply(CRasterImage &image)
{
    if (!spans.empty())
        image.RestoreSpans(*this);
    else if (!pixels.empty())
        image.RestorePixels(pixels);
    return TRUE;
}
