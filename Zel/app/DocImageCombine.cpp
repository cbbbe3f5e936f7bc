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

// The end of both colorizing commands: the new RGB image noted, or why
// there is none.
int FinishColorize(CZelDoc &doc, int colorized)
{
    if (!colorized) {
        if (doc.Raster().Image().IsGrey())
            doc.Report("Out of memory.");
        return 0;
    }
    doc.ImagePixelsChanged();
    return 1;
}

} // namespace

int CDocRaster::MergeImage(CRasterImage &other, RECT rect, int paste)
{
    CBusyCursor busy;
    const int oldWidth = m_image.width, oldHeight = m_image.height;
    const int done = MergeImages(m_image, other, rect, paste);
    // A paste left of or above the image grows the canvas there: what lay
    // on the old pixels moves with them.
    const LONG left = std::min(rect.left, rect.right), top = std::min(rect.top, rect.bottom);
    if (done && (m_image.width != oldWidth || m_image.height != oldHeight) &&
        (left < 0 || top < 0)) {
        GrowCanvas(left < 0 ? -left : 0, top < 0 ? -top : 0);
        return done;
    }
    // The merge may have converted the image before it failed.
    m_doc.ImagePixelsChanged();
    m_doc.UpdateWorkspaceRect();
    return done;
}

int CDocRaster::ColorizeFromPlanes(const char *redPath, const char *greenPath, const char *bluePath)
{
    CRasterImage planes[3];
    const char *paths[3] = {redPath, greenPath, bluePath};
    const char *errors[3] = {"Error reading red source image.", "Error reading green source image.",
                             "Error reading blue source image."};
    for (int c = 0; c < 3; c++)
        if (!paths[c] || !LoadImageFile(paths[c], &planes[c], m_doc.Reporter())) {
            m_doc.Report(errors[c]);
            return 0;
        }
    for (const CRasterImage &plane : planes)
        if (plane.bitsPerSample != 8) {
            m_doc.Report("Error: image type not match.");
            return 0;
        }
    return FinishColorize(m_doc, ColorizeGrey(m_image, planes[0], 0, planes[1], 0, planes[2], 0));
}

int CDocRaster::ColorizeFromRGB(const char *rgbPath)
{
    CRasterImage colour;
    if (!rgbPath || !LoadImageFile(rgbPath, &colour, m_doc.Reporter())) {
        m_doc.Report("Error reading red source image.");
        return 0;
    }
    if (!colour.IsRGB()) {
        m_doc.Report("Error: color image is not RGB true color.");
        return 0;
    }
    return FinishColorize(m_doc, ColorizeGrey(m_image, colour, 0, colour, 1, colour, 2));
}

// Runs aside (RunRoutineAside): 1 done, 0 refused or failed, -1 stopped by
// Esc with the image as it was.
int CDocRaster::RemoveBackground(int window)
{
    if (!m_image.IsGrey() || m_image.planes != 1)
        return 0;
    CBusyCursor busy;
    const int done =
        RunRoutineAside(m_image, [window](CRasterImage &image) { return BackCorrect(&image, window, window); });
    if (done != 1)
        return done;
    m_doc.ImagePixelsChanged();
    return 1;
}
