// The document's geometric image operations: crop, transpose, rotate, flip,
// resample, warp and the canvas a merge grows. Each builds the new pixels
// and names the one map of positions they followed; ChangeImageGeometry
// hands that map to every part of the sheet, so that nothing drawn on the
// image can stay behind.
#include "app/ZelDoc.h"

#include <functional>

#include "georef/GeoTiffGeoref.h"
#include "georef/GeorefEdits.h"
#include "georef/ImageWarp.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"
#include "raster/RasterImage.h"

namespace {

// A change whose map is affine and known once the pixels are built: build
// receives the image and the map to fill.
class CAffineChange : public CImageGeometryChange {
public:
    explicit CAffineChange(std::function<int(CRasterImage &, CImagePositionMap *)> build) : m_build(std::move(build)) {}
    int Apply(CRasterImage &image) override { return m_build(image, &m_map); }
    const CPositionMap &Map() const override { return m_map; }

private:
    std::function<int(CRasterImage &, CImagePositionMap *)> m_build;
    CImagePositionMap m_map;
};

// The warp by the control points: the map is the points' transform, taken
// from the image and the points as they are before the pixels change.
class CWarpChange : public CImageGeometryChange {
public:
    CWarpChange(const CControlPtList &points, BOOL triangulated) : m_points(points), m_triangulated(triangulated) {}
    int Apply(CRasterImage &image) override
    {
        CWarpedImage warped;
        if (!m_map.Build(image, m_points, m_triangulated) ||
            !WarpImageToBlock(image, m_points, m_triangulated, &warped)) {
            Ui().Message("Error warping this image.", MsgIcon::Error);
            return 0;
        }
        CommitWarpedImage(&image, &warped, nullptr);
        return 1;
    }
    const CPositionMap &Map() const override { return m_map; }

private:
    const CControlPtList &m_points;
    BOOL m_triangulated;
    CWarpPositionMap m_map;
};

} // namespace

RECT ImageMirrorFrame(const CRasterImage &image)
{
    // Positions on the image run from 0 to the width (a pixel's centre at
    // +0.5), so mirroring pixel x onto width - 1 - x takes position v to
    // width - v: the frame to mirror in is (0, 0, width, height), not the
    // workspace, whose right and bottom are the last pixel's index.
    return RECT{0, 0, image.width, image.height};
}

int CZelDoc::ChangeImageGeometry(CImageGeometryChange &change)
{
    if (!m_raster.HasImage())
        return 0;
    {
        // The step's change is counted once below, with everything moved.
        auto image = m_raster.EditImage(DocEditCount::NotCounted);
        const int done = change.Apply(*image);
        if (done != 1)
            return done;
        // The image's own georeference fields, which a TIFF saved later carries.
        if (const CImagePositionMap *affine = change.Map().Affine())
            MoveRecordGeoreference(*image, *affine);
        else
            ForgetRecordGeoreference(*image);
    }
    const CPositionMap &map = change.Map();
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

int CDocRaster::CropImage(RECT rect)
{
    if (!m_image.pixels)
        return 0;
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0 || rect.right > m_image.width ||
        rect.bottom > m_image.height) {
        m_doc.Report(FormatC("The region to crop must lie within the image: left and right from 0 to %d, top and "
                             "bottom from 0 to %d, right beyond left and bottom beyond top.",
                             m_image.width, m_image.height),
                     MsgIcon::Error);
        return 0;
    }
    CAffineChange crop([&](CRasterImage &image, CImagePositionMap *map) {
        if (!::CropImage(&image, rect.left, rect.top, static_cast<int>(width), static_cast<int>(height))) {
            m_doc.Report(image.bitsPerSample == 1 || image.bitsPerSample == 8 ? "Not enough memory to crop."
                                                                              : "Images of this type cannot be cropped.",
                         MsgIcon::Error);
            return 0;
        }
        *map = CImagePositionMap::Crop(rect.left, rect.top);
        return 1;
    });
    return m_doc.ChangeImageGeometry(crop);
}

int CDocRaster::GrowCanvas(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return 1;
    // The pixels have grown already; everything else moves with them: the
    // new pixel (0, 0) is the old (-dx, -dy).
    CAffineChange grow([&](CRasterImage &, CImagePositionMap *map) {
        *map = CImagePositionMap::Crop(-dx, -dy);
        return 1;
    });
    return m_doc.ChangeImageGeometry(grow);
}

// Transpose, rotation and resampling build the new pixels in bands with
// progress: 1 done, 0 refused or failed, -1 stopped by Esc with the image
// and everything on it as they were.
int CDocRaster::TransposeImage()
{
    CAffineChange transpose([](CRasterImage &image, CImagePositionMap *map) {
        const int done = TransposeImageInSteps(&image);
        *map = CImagePositionMap::Transpose();
        return done;
    });
    return m_doc.ChangeImageGeometry(transpose);
}

int CDocRaster::RotateImage(float angle)
{
    if (!m_image.pixels)
        return 0;
    // No turn at all (the dialog's default) changes nothing.
    if (IsWholeTurn(angle))
        return 1;
    CAffineChange rotate([&](CRasterImage &image, CImagePositionMap *map) {
        const int oldWidth = image.width, oldHeight = image.height;
        // Quarter turns exactly, W x H to H x W; other angles into the box
        // of the turned image, corners of paper.
        const int quarters = QuarterTurnsOf(angle);
        const int done = quarters ? TurnImageQuarters(&image, quarters) : RotateImageInSteps(&image, angle);
        if (done == 0)
            m_doc.Report("Not enough memory to rotate.", MsgIcon::Error);
        if (done != 1)
            return done;
        *map = quarters ? CImagePositionMap::QuarterTurn(quarters, oldWidth, oldHeight)
                        : CImagePositionMap::Rotation(angle, oldWidth, oldHeight, image.width, image.height);
        return 1;
    });
    return m_doc.ChangeImageGeometry(rotate);
}

int CDocRaster::FlipImage(int mode)
{
    CAffineChange flip([mode](CRasterImage &image, CImagePositionMap *map) {
        if (!MirrorInPlace(&image, 0, 0, image.width, image.height, 0, mode))
            return 0;
        *map = CImagePositionMap::Mirror(mode, image.width, image.height);
        return 1;
    });
    return m_doc.ChangeImageGeometry(flip);
}

int CDocRaster::ResampleImage(BOOL shrink, int factor)
{
    CAffineChange resample([shrink, factor](CRasterImage &image, CImagePositionMap *map) {
        const int done = ZoomImageByFactor(&image, shrink, factor);
        *map = CImagePositionMap::Zoom(shrink, factor);
        // The sheet keeps its paper size: the pixels per inch go with the
        // pixels, so that paper-space exports and prints stay as large.
        if (done == 1) {
            const float scale = shrink ? 1.0f / static_cast<float>(factor) : static_cast<float>(factor);
            image.xResolution *= scale;
            image.yResolution *= scale;
        }
        return done;
    });
    return m_doc.ChangeImageGeometry(resample);
}

int CDocRaster::WarpImage(BOOL triangulated, BOOL flip)
{
    if (!m_image.pixels)
        return 0;
    if (m_doc.Georef().ControlPoints().GetCount() <= 3) {
        m_doc.Report("Not enough control points. Add more please.", MsgIcon::Error);
        return 0;
    }
    // The image is warped into a block of its own first: when it cannot be
    // warped, nothing moves.
    CWarpChange warp(m_doc.Georef().ControlPoints(), triangulated);
    if (m_doc.ChangeImageGeometry(warp) != 1)
        return 0;
    // The flip takes everything along.
    if (flip)
        FlipImage(1);
    return 1;
}
