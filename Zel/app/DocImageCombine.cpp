// The document's image combinations: the merge of a second image, the
// colorizing of a grey image and the background removal, with the
// document's messages, modified flag and change count.
#include "app/ZelDoc.h"

#include <algorithm>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/CombineImages.h"
#include "raster/ImageFile.h"
#include "raster/RoutineAside.h"

namespace {

// The end of both colorizing commands: the new RGB image, or why there is
// none.
int FinishColorize(const CPixelWork &work, int colorized)
{
    if (!colorized) {
        if (work.image.IsGrey())
            work.doc.Report("Out of memory.");
        return 0;
    }
    return 1;
}

} // namespace

namespace CImageOp {

int MergeImage::Change(CPixelWork &work) const
{
    CBusyCursor busy;
    const int oldWidth = work.image.width, oldHeight = work.image.height;
    const int done = MergeImages(work.image, other, rect, paste);
    // A paste left of or above the image grows the canvas there: what lay
    // on the old pixels moves with them.
    const LONG left = std::min(rect.left, rect.right), top = std::min(rect.top, rect.bottom);
    if (done && (work.image.width != oldWidth || work.image.height != oldHeight) && (left < 0 || top < 0)) {
        GrowCanvas(left < 0 ? -left : 0, top < 0 ? -top : 0).Run(work.doc);
        work.after = CPixelWork::After::Noted;
        return done;
    }
    // The merge may have converted the image before it failed.
    work.after = CPixelWork::After::Changed;
    work.doc.UpdateWorkspaceRect();
    return done;
}

int ColorizeFromPlanes::Change(CPixelWork &work) const
{
    CRasterImage planes[3];
    const char *paths[3] = {red, green, blue};
    const char *errors[3] = {"Error reading red source image.", "Error reading green source image.",
                             "Error reading blue source image."};
    for (int c = 0; c < 3; c++)
        if (!paths[c] || !LoadImageFile(paths[c], &planes[c], work.doc.Reporter())) {
            work.doc.Report(errors[c]);
            return 0;
        }
    for (const CRasterImage &plane : planes)
        if (plane.bitsPerSample != 8) {
            work.doc.Report("Error: image type not match.");
            return 0;
        }
    return FinishColorize(work, ColorizeGrey(work.image, planes[0], 0, planes[1], 0, planes[2], 0));
}

int ColorizeFromRGB::Change(CPixelWork &work) const
{
    CRasterImage colour;
    if (!rgbPath || !LoadImageFile(rgbPath, &colour, work.doc.Reporter())) {
        work.doc.Report("Error reading red source image.");
        return 0;
    }
    if (!colour.IsRGB()) {
        work.doc.Report("Error: color image is not RGB true color.");
        return 0;
    }
    return FinishColorize(work, ColorizeGrey(work.image, colour, 0, colour, 1, colour, 2));
}

// Runs aside (RunRoutineAside): 1 done, 0 refused or failed, -1 stopped by
// Esc with the image as it was.
int RemoveBackground::Change(CPixelWork &work) const
{
    if (!work.image.IsGrey() || work.image.planes != 1)
        return 0;
    CBusyCursor busy;
    const int size = window;
    return RunRoutineAside(work.image, [size](CRasterImage &image) { return BackCorrect(&image, size, size); });
}

} // namespace CImageOp
