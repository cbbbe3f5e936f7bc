// The document's geometric image operations: crop, transpose, rotate, flip,
// resample, warp and the canvas a merge grows. Each builds the new pixels
// and names the one map of positions they followed; ChangeImageGeometry
// hands that map to every part of the sheet, so that nothing drawn on the
// image can stay behind.
#include "app/ZelDoc.h"

#include <utility>
#include <vector>

#include "georef/GeoTiffGeoref.h"
#include "georef/GeorefEdits.h"
#include "georef/ImageWarp.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"
#include "raster/RasterImage.h"

RECT ImageMirrorFrame(const CRasterImage &image)
{
    // Positions on the image run from 0 to the width (a pixel's centre at
    // +0.5), so mirroring pixel x onto width - 1 - x takes position v to
    // width - v: the frame to mirror in is (0, 0, width, height), not the
    // workspace, whose right and bottom are the last pixel's index.
    return RECT{0, 0, image.width, image.height};
}

int CDocRaster::Apply(const CImageGeometryOp &op)
{
    return op.Run(m_doc);
}

int CImageGeometryOp::Run(CZelDoc &doc) const
{
    return doc.ChangeImageGeometry(*this);
}

int CZelDoc::ChangeImageGeometry(const CImageGeometryOp &op)
{
    if (!m_raster.HasImage())
        return 0;
    CImageMapSlot slot;
    {
        // The step's change is counted once below, with everything moved.
        auto image = m_raster.EditImage(DocEditCount::NotCounted);
        const int done = op.Build(*image, *this, slot);
        if (done != 1)
            return done;
        // The image's own georeference fields, which a TIFF saved later carries.
        if (const CImagePositionMap *affine = slot.Get().Affine())
            MoveRecordGeoreference(*image, *affine);
        else
            ForgetRecordGeoreference(*image);
    }
    const CPositionMap &map = slot.Get();
    m_georef.FollowImageMap(map);
    m_vectors.FollowImageMap(map);
    // The frame is the new image's; a triangulation built on the control
    // points' old places would map by pixels that are no longer there.
    UpdateWorkspaceRect();
    m_vectors.EditLines(DocEditCount::NotCounted)
        ->SetPickRadiusForImage(m_raster.Image().width, m_raster.Image().height);
    if (!m_vectors.Triangles().IsEmpty())
        m_vectors.EditTriangles(DocEditCount::NotCounted)->Triangulate(m_georef.ControlPoints(), m_workspace, FALSE);
    ImagePixelsChanged();
    m_imageFrameChanged = TRUE;
    return 1;
}

namespace CImageOp {

int CropImage::Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const
{
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0 || rect.right > image.width ||
        rect.bottom > image.height) {
        doc.Report(FormatC("The region to crop must lie within the image: left and right from 0 to %d, top and "
                           "bottom from 0 to %d, right beyond left and bottom beyond top.",
                           image.width, image.height),
                   MsgIcon::Error);
        return 0;
    }
    if (!::CropImage(&image, rect.left, rect.top, static_cast<int>(width), static_cast<int>(height))) {
        doc.Report(image.bitsPerSample == 1 || image.bitsPerSample == 8 ? "Not enough memory to crop."
                                                                        : "Images of this type cannot be cropped.",
                   MsgIcon::Error);
        return 0;
    }
    map.Set(CImagePositionMap::Crop(rect.left, rect.top));
    return 1;
}

int GrowCanvas::Run(CZelDoc &doc) const
{
    return dx == 0 && dy == 0 ? 1 : CImageGeometryOp::Run(doc);
}

int GrowCanvas::Build(CRasterImage &, CZelDoc &, CImageMapSlot &map) const
{
    // The pixels have grown already; everything else moves with them: the
    // new pixel (0, 0) is the old (-dx, -dy).
    map.Set(CImagePositionMap::Crop(-dx, -dy));
    return 1;
}

// Transpose, rotation and resampling build the new pixels in bands with
// progress: 1 done, 0 refused or failed, -1 stopped by Esc with the image
// and everything on it as they were.
int TransposeImage::Build(CRasterImage &image, CZelDoc &, CImageMapSlot &map) const
{
    const int done = TransposeImageInSteps(&image);
    map.Set(CImagePositionMap::Transpose());
    return done;
}

int RotateImage::Run(CZelDoc &doc) const
{
    if (!doc.Raster().HasImage())
        return 0;
    // No turn at all (the dialog's default) changes nothing.
    return IsWholeTurn(angle) ? 1 : CImageGeometryOp::Run(doc);
}

int RotateImage::Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const
{
    const int oldWidth = image.width, oldHeight = image.height;
    // Quarter turns exactly, W x H to H x W; other angles into the box
    // of the turned image, corners of paper.
    const int quarters = QuarterTurnsOf(angle);
    const int done = quarters ? TurnImageQuarters(&image, quarters) : RotateImageInSteps(&image, angle);
    if (done == 0)
        doc.Report("Not enough memory to rotate.", MsgIcon::Error);
    if (done != 1)
        return done;
    map.Set(quarters ? CImagePositionMap::QuarterTurn(quarters, oldWidth, oldHeight)
                     : CImagePositionMap::Rotation(angle, oldWidth, oldHeight, image.width, image.height));
    return 1;
}

int FlipImage::Build(CRasterImage &image, CZelDoc &, CImageMapSlot &map) const
{
    if (!MirrorInPlace(&image, 0, 0, image.width, image.height, 0, mode))
        return 0;
    map.Set(CImagePositionMap::Mirror(mode, image.width, image.height));
    return 1;
}

int ResampleImage::Build(CRasterImage &image, CZelDoc &, CImageMapSlot &map) const
{
    const int done = ZoomImageByFactor(&image, shrink, factor);
    map.Set(CImagePositionMap::Zoom(shrink, factor));
    // The sheet keeps its paper size: the pixels per inch go with the
    // pixels, so that paper-space exports and prints stay as large.
    if (done == 1) {
        const float scale = shrink ? 1.0f / static_cast<float>(factor) : static_cast<float>(factor);
        image.xResolution *= scale;
        image.yResolution *= scale;
    }
    return done;
}

int WarpImage::Run(CZelDoc &doc) const
{
    if (!doc.Raster().HasImage())
        return 0;
    // The scale is this warp's only. The targets are kept and put back as
    // they were: dividing by a float scale again would leave them a
    // rounding off after every warp.
    std::vector<std::pair<double, double>> targets;
    if (targetScale != 1.0f) {
        for (const CControlPt *pt : doc.Georef().ControlPoints())
            targets.emplace_back(pt->m_targetX, pt->m_targetY);
        doc.Georef().EditControlPoints(DocEditCount::NotCounted)->ScaleTarget(targetScale);
    }
    const int done = CImageGeometryOp::Run(doc);
    if (!targets.empty()) {
        auto points = doc.Georef().EditControlPoints(DocEditCount::NotCounted);
        size_t i = 0;
        for (CControlPt *pt : *points) {
            pt->m_targetX = targets[i].first;
            pt->m_targetY = targets[i].second;
            i++;
        }
    }
    if (done != 1)
        return 0;
    // The flip takes everything along.
    if (flip)
        FlipImage(1).Run(doc);
    return 1;
}

int WarpImage::Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const
{
    const CControlPtList &points = doc.Georef().ControlPoints();
    if (points.GetCount() <= 3) {
        doc.Report("Not enough control points. Add more please.", MsgIcon::Error);
        return 0;
    }
    // The image is warped into a block of its own first: when it cannot be
    // warped, nothing moves.
    CWarpPositionMap &warpMap = map.Make<CWarpPositionMap>();
    CWarpedImage warped;
    if (!warpMap.Build(image, points, triangulated) || !WarpImageToBlock(image, points, triangulated, &warped)) {
        Ui().Message("Error warping this image.", MsgIcon::Error);
        return 0;
    }
    CommitWarpedImage(&image, &warped, nullptr);
    return 1;
}

} // namespace CImageOp
