// The document's geometric image operations: crop, transpose, rotate, flip,
// resample and warp. The pixels change through Pixkit or the raster and
// georef operations; here the control points, the world file, the
// workspace, the pick radius and the regions of interest follow them.
#include "app/ZelDoc.h"

#include <memory>

#include "georef/GeoTiffGeoref.h"
#include "georef/GeorefEdits.h"
#include "georef/ImageWarp.h"
#include "raster/RasterImage.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"

namespace {

// Moved vector data must be saved with the project.
void FeaturesMoved(CZelDoc &doc)
{
    if (!doc.Lines().IsEmpty() || !doc.HiddenLines().IsEmpty() || !doc.Points().IsEmpty() ||
        !doc.HiddenPoints().IsEmpty() || !doc.Notes().IsEmpty() || !doc.HiddenNotes().IsEmpty())
        doc.SetVectorModified(TRUE);
}

// A triangulation built on the control points' old places would map by
// pixels that are no longer there: one that was built is built again.
void RetriangulateAfterGeometry(CZelDoc &doc)
{
    if (!doc.Triangles().IsEmpty())
        doc.EditTriangles(DocEditCount::NotCounted)->Triangulate(doc.ControlPoints(), doc.Workspace(), FALSE);
}

// What every change of the image's size brings: the workspace and the pick
// radius of the new size, no regions of interest unless the caller moved them
// with the pixels (otherwise they were drawn on the old pixels and mean
// nothing on the new ones), the image to be saved.
void AfterNewGeometry(CZelDoc &doc, bool keepRegions = false)
{
    doc.UpdateWorkspaceRect();
    doc.EditLines(DocEditCount::NotCounted)->SetPickRadiusForImage(doc.Image().width, doc.Image().height);
    if (!keepRegions)
        doc.EditROI(DocEditCount::NotCounted)->DeleteAll();
    RetriangulateAfterGeometry(doc);
    doc.ImagePixelsChanged();
}

// Notes warped as the points are: each note's corners go through the
// points' mapping, so that the notes stay by the lines they label.
void WarpNotes(CNoteList &notes, const CRasterImage &image, const CControlPtList &points, BOOL triangulated)
{
    if (notes.IsEmpty())
        return;
    CPtList corners;
    for (const CNote *n : notes)
        for (const POINT c : {POINT{n->m_rect.left, n->m_rect.top}, POINT{n->m_rect.right, n->m_rect.bottom}}) {
            auto p = std::make_unique<PtItem>();
            p->x = static_cast<float>(c.x);
            p->y = static_cast<float>(c.y);
            corners.AddTail(std::move(p));
        }
    if (!corners.Warp(image, points, triangulated))
        return;
    auto corner = corners.begin();
    for (CNote *n : notes) {
        const PtItem *a = *corner++;
        const PtItem *b = *corner++;
        SetRect(&n->m_rect, TruncToInt(a->x), TruncToInt(a->y), TruncToInt(b->x), TruncToInt(b->y));
        NormalizeRect(&n->m_rect);
    }
}

// Everything tied to the image's positions follows the map its pixels
// followed: the control points, the world file and the GeoTIFF fields the
// image was read with, which a TIFF saved later carries.
void FollowImageMap(CControlPtList &points, CTfw &tfw, CRasterImage &image, const CImagePositionMap &map)
{
    UpdateGeorefForImageMap(points, tfw, map);
    MoveRecordGeoreference(image, map);
}

} // namespace

RECT ImageMirrorFrame(const CRasterImage &image)
{
    // Positions on the image run from 0 to the width (a pixel's centre at
    // +0.5), so mirroring pixel x onto width - 1 - x takes position v to
    // width - v: the frame to mirror in is (0, 0, width, height), not the
    // workspace, whose right and bottom are the last pixel's index.
    return RECT{0, 0, image.width, image.height};
}

int CDocRaster::CropImage(RECT rect)
{
    if (!m_doc.m_raster.m_image.pixels)
        return 0;
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0 || rect.right > m_doc.m_raster.m_image.width ||
        rect.bottom > m_doc.m_raster.m_image.height) {
        m_doc.Report(FormatC("The region to crop must lie within the image: left and right from 0 to %d, top and "
                             "bottom from 0 to %d, right beyond left and bottom beyond top.",
                             m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height),
                     MsgIcon::Error);
        return 0;
    }
    if (!::CropImage(&m_doc.m_raster.m_image, rect.left, rect.top, static_cast<int>(width), static_cast<int>(height))) {
        m_doc.Report(m_doc.m_raster.m_image.bitsPerSample == 1 || m_doc.m_raster.m_image.bitsPerSample == 8
                         ? "Not enough memory to crop."
                         : "Images of this type cannot be cropped.",
                     MsgIcon::Error);
        return 0;
    }
    FollowImageMap(m_doc.m_georef.m_controlPts, m_doc.m_georef.m_tfw, m_doc.m_raster.m_image, CImagePositionMap::Crop(rect.left, rect.top));
    AfterNewGeometry(m_doc);
    return 1;
}

void CZelDoc::ShiftWorkspace(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    m_vectors.Offset(dx, dy);
    // The new pixel (0, 0) is the old (-dx, -dy).
    FollowImageMap(m_georef.m_controlPts, m_georef.m_tfw, m_raster.m_image, CImagePositionMap::Crop(-dx, -dy));
    FeaturesMoved(*this);
    UpdateWorkspaceRect();
    RetriangulateAfterGeometry(*this);
    NoteChange();
}

// Transpose, rotation and resampling build the new pixels in bands with
// progress: 1 done, 0 refused or failed, -1 stopped by Esc with the image
// and everything on it as they were.
int CDocRaster::TransposeImage()
{
    if (!m_doc.m_raster.m_image.pixels)
        return 0;
    const int done = TransposeImageInSteps(&m_doc.m_raster.m_image);
    if (done != 1)
        return done;
    // The georeference turns with the pixels: every pixel keeps its place
    // on the ground.
    FollowImageMap(m_doc.m_georef.m_controlPts, m_doc.m_georef.m_tfw, m_doc.m_raster.m_image, CImagePositionMap::Transpose());
    m_doc.m_vectors.m_lines.SwapXY();
    m_doc.m_vectors.m_hiddenLines.SwapXY();
    m_doc.m_vectors.m_points.SwapXY();
    m_doc.m_vectors.m_hiddenPoints.SwapXY();
    m_doc.m_vectors.m_notes.SwapXY();
    m_doc.m_vectors.m_hiddenNotes.SwapXY();
    FeaturesMoved(m_doc);
    AfterNewGeometry(m_doc);
    return 1;
}

int CDocRaster::RotateImage(float angle)
{
    if (!m_doc.m_raster.m_image.pixels)
        return 0;
    // No turn at all (the dialog's default) changes nothing: the rotation
    // would frame the image in one more column and row.
    if (IsWholeTurn(angle))
        return 1;
    const int oldWidth = m_doc.m_raster.m_image.width, oldHeight = m_doc.m_raster.m_image.height;
    const int done = RotateImageInSteps(&m_doc.m_raster.m_image, angle);
    if (done < 0)
        return -1;
    if (!done) {
        m_doc.Report("Not enough memory to rotate.", MsgIcon::Error);
        return 0;
    }
    m_doc.UpdateWorkspaceRect();
    // Everything turns with the pixels, by the one map they follow.
    const RECT before{0, 0, oldWidth, oldHeight};
    FollowImageMap(m_doc.m_georef.m_controlPts, m_doc.m_georef.m_tfw, m_doc.m_raster.m_image,
                   CImagePositionMap::Rotation(angle, oldWidth, oldHeight, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height));
    m_doc.m_vectors.m_lines.Rotate(before, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height, angle);
    m_doc.m_vectors.m_hiddenLines.Rotate(before, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height, angle);
    m_doc.m_vectors.m_points.Rotate(before, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height, angle);
    m_doc.m_vectors.m_hiddenPoints.Rotate(before, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height, angle);
    m_doc.m_vectors.m_notes.Rotate(before, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height, angle);
    m_doc.m_vectors.m_hiddenNotes.Rotate(before, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height, angle);
    FeaturesMoved(m_doc);
    // The rotated pixels are new pixels: closing must offer to save them.
    AfterNewGeometry(m_doc);
    return 1;
}

int CDocRaster::FlipImage(int mode)
{
    if (!m_doc.m_raster.m_image.pixels)
        return 0;
    if (!MirrorInPlace(&m_doc.m_raster.m_image, 0, 0, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height, 0, mode))
        return 0;
    // The georeference and the vector data stay on the mirrored pixels.
    const RECT frame = ImageMirrorFrame(m_doc.m_raster.m_image);
    FollowImageMap(m_doc.m_georef.m_controlPts, m_doc.m_georef.m_tfw, m_doc.m_raster.m_image,
                   CImagePositionMap::Mirror(mode, m_doc.m_raster.m_image.width, m_doc.m_raster.m_image.height));
    if (mode == 0) {
        m_doc.m_vectors.m_lines.FlipHorizontal(frame);
        m_doc.m_vectors.m_hiddenLines.FlipHorizontal(frame);
        m_doc.m_vectors.m_points.FlipHorizontal(frame);
        m_doc.m_vectors.m_hiddenPoints.FlipHorizontal(frame);
        m_doc.m_vectors.m_notes.FlipHorizontal(frame);
        m_doc.m_vectors.m_hiddenNotes.FlipHorizontal(frame);
    } else {
        m_doc.m_vectors.m_lines.FlipVertical(frame);
        m_doc.m_vectors.m_hiddenLines.FlipVertical(frame);
        m_doc.m_vectors.m_points.FlipVertical(frame);
        m_doc.m_vectors.m_hiddenPoints.FlipVertical(frame);
        m_doc.m_vectors.m_notes.FlipVertical(frame);
        m_doc.m_vectors.m_hiddenNotes.FlipVertical(frame);
    }
    FeaturesMoved(m_doc);
    RetriangulateAfterGeometry(m_doc);
    m_doc.ImagePixelsChanged();
    return 1;
}

int CDocRaster::ResampleImage(BOOL shrink, int factor)
{
    if (!m_doc.m_raster.m_image.pixels)
        return 0;
    const int done = ZoomImageByFactor(&m_doc.m_raster.m_image, shrink, factor);
    if (done != 1)
        return done;
    FollowImageMap(m_doc.m_georef.m_controlPts, m_doc.m_georef.m_tfw, m_doc.m_raster.m_image, CImagePositionMap::Zoom(shrink, factor));
    // The regions of interest are scaled with the pixels they enclose.
    const float scale = shrink ? 1.0f / static_cast<float>(factor) : static_cast<float>(factor);
    m_doc.m_vectors.m_roi.OffsetAndScale(0.0f, 0.0f, scale, scale);
    AfterNewGeometry(m_doc, true);
    return 1;
}

int CDocRaster::WarpImage(BOOL triangulated, BOOL flip)
{
    if (!m_doc.m_raster.m_image.pixels)
        return 0;
    if (m_doc.m_georef.m_controlPts.GetCount() <= 3) {
        m_doc.Report("Not enough control points. Add more please.", MsgIcon::Error);
        return 0;
    }
    // The image first, into a block of its own: when it cannot be warped,
    // nothing else may move either.
    CWarpedImage warped;
    if (!WarpImageToBlock(m_doc.m_raster.m_image, m_doc.m_georef.m_controlPts, triangulated, &warped)) {
        m_doc.Report("Error warping this image.", MsgIcon::Error);
        return 0;
    }
    // The line and point warps read the old image's size and the control
    // points as they were; they share the warped image's origin.
    m_doc.m_vectors.m_lines.Warp(m_doc.m_raster.m_image, m_doc.m_georef.m_controlPts, triangulated);
    m_doc.m_vectors.m_hiddenLines.Warp(m_doc.m_raster.m_image, m_doc.m_georef.m_controlPts, triangulated);
    m_doc.m_vectors.m_points.Warp(m_doc.m_raster.m_image, m_doc.m_georef.m_controlPts, triangulated);
    m_doc.m_vectors.m_hiddenPoints.Warp(m_doc.m_raster.m_image, m_doc.m_georef.m_controlPts, triangulated);
    WarpNotes(m_doc.m_vectors.m_notes, m_doc.m_raster.m_image, m_doc.m_georef.m_controlPts, triangulated);
    WarpNotes(m_doc.m_vectors.m_hiddenNotes, m_doc.m_raster.m_image, m_doc.m_georef.m_controlPts, triangulated);
    CommitWarpedImage(&m_doc.m_raster.m_image, &warped, &m_doc.m_georef.m_controlPts);
    // The control points now tie the warped pixels to the ground; a world
    // transform described the image before the warp and would put the new
    // pixels where the old ones were.
    if (m_doc.m_georef.m_tfw.IsPresent())
        m_doc.m_georef.m_tfw.Reset();
    ForgetRecordGeoreference(m_doc.m_raster.m_image);
    // The lines moved with the image: the project must be saved with it.
    if (!m_doc.m_vectors.m_lines.IsEmpty() || !m_doc.m_vectors.m_hiddenLines.IsEmpty())
        m_doc.SetVectorModified(TRUE);
    AfterNewGeometry(m_doc);

    // The flip takes the vector data along.
    if (flip)
        FlipImage(1);
    return 1;
}
