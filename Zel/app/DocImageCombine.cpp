// The document's image combinations: the merge of a second image, the
// colorizing of a grey image, the background removal, and the images built
// from files (fusion, mosaic) or arrived whole (a scan) in place of the
// image, with the document's messages.
#include "app/ZelDoc.h"

#include <algorithm>
#include <cmath>

#include "formats/ProjectionFile.h"
#include "georef/CoordSystem.h"
#include "georef/GeorefFiles.h"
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

// The mosaic's georeference and the coordinate system of its first image.
void GeoreferenceMosaic(CZelDoc &doc, const CRasterImage &image, const MosaicGeoreference &placed,
                        const std::string &firstFile)
{
    const double *x = placed.x, *y = placed.y;
    const double scale = std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(y[0]) + std::fabs(y[1]);
    if (std::fabs(x[2]) * (double(image.width) + image.height) <= 1e-9 * scale &&
        std::fabs(y[2]) * (double(image.width) + image.height) <= 1e-9 * scale) {
        doc.Georef().EditWorldFile()->Set(x[0], x[1], x[3], y[0], y[1], y[3]);
    } else {
        auto points = doc.Georef().EditControlPoints();
        points->RemoveAll();
        for (const auto &c : {std::pair<double, double>{0, 0}, {double(image.width), 0},
                              {double(image.width), double(image.height)}, {0, double(image.height)}}) {
            const double u = c.first, v = c.second;
            points->AddCopy(CControlPt(u, v, x[0] * u + x[1] * v + x[2] * u * v + x[3],
                                       y[0] * u + y[1] * v + y[2] * u * v + y[3]));
        }
    }
    CRasterImage first;
    std::string system;
    if (LoadImageFile(firstFile.c_str(), &first, CImageFileReporter(true)) == 1 && first.geoCrsCode > 0)
        system = CoordSysFromEpsg(first.geoCrsCode);
    if (system.empty())
        system = CoordSysFromWkt(ReadProjectionBeside(firstFile));
    if (!system.empty())
        doc.Georef().SetCoordSys(system);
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

int FuseColorPlanes::Change(CPixelWork &work) const
{
    // The fusion moves its image in only when it is whole.
    const int done = ::FuseColorPlanes(work.image, red, green, blue);
    if (done == 1)
        work.doc.UpdateWorkspaceRect();
    return done;
}

int BuildMosaic::Change(CPixelWork &work) const
{
    CRasterImage mosaic;
    MosaicGeoreference placed;
    const int built =
        ::BuildMosaic(files, columns, rows, mosaic, mode, overlapX, overlapY, &GetImageGeoTransform, &placed);
    if (built != 1)
        return built == kMosaicCancelled ? -1 : 0;
    MoveImageRecord(&mosaic, &work.image);
    if (placed.present)
        GeoreferenceMosaic(work.doc, work.image, placed, files.front());
    work.doc.UpdateWorkspaceRect();
    return 1;
}

int ReplaceImage::Change(CPixelWork &work) const
{
    if (!arrived.pixels)
        return 0;
    MoveImageRecord(&arrived, &work.image);
    work.doc.UpdateWorkspaceRect();
    return 1;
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
