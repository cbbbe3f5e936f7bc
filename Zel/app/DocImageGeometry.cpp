// The document's geometric image operations: crop, transpose, rotate, flip,
// resample and warp. The pixels change through Pixkit or the raster and
// georef operations; here the control points, the world file, the
// workspace, the pick radius and the regions of interest follow them.
#include "app/ZelDoc.h"

#include "georef/ImageWarp.h"
#include "pixkit.h"
#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"

namespace {

// What every change of the image's size brings: the workspace and the pick
// radius of the new size, no regions of interest (they were drawn on the old
// pixels and mean nothing on the new ones), the image to be saved.
void AfterNewGeometry(CZelDoc &doc)
{
    doc.UpdateWorkspaceRect();
    doc.m_lines.SetPickRadiusForImage(doc.m_image.width, doc.m_image.height);
    doc.m_roi.DeleteAll();
    doc.SetImageModified(TRUE);
    doc.NoteChange();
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

namespace {

} // namespace

int CZelDoc::CropImage(RECT rect)
{
    if (!m_image.pixels)
        return 0;
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return 0;
    if (!::CropImage(&m_image, rect.left, rect.top, static_cast<int>(width), static_cast<int>(height)))
        return 0;
    m_controlPts.OffsetSource(POINT{rect.left, rect.top});
    if (m_tfw.IsPresent())
        m_tfw.RefitForCrop(rect);
    AfterNewGeometry(*this);
    return 1;
}

int CZelDoc::TransposeImage()
{
    if (!m_image.pixels || !::TransposeImage(&m_image))
        return 0;
    AfterNewGeometry(*this);
    return 1;
}

int CZelDoc::RotateImage(float angle)
{
    if (!m_image.pixels)
        return 0;
    const RECT old = m_workspace;
    if (!::RotateImage(&m_image, angle, 0)) {
        Report("Not enough memory to rotate.", MsgIcon::Error);
        return 0;
    }
    UpdateWorkspaceRect();
    if (!m_controlPts.IsEmpty())
        m_controlPts.RotateSource(angle, old.left, old.top, old.right, old.bottom, m_workspace);
    else if (m_tfw.IsPresent())
        m_tfw.RefitForRotation(angle, old.left, old.top, old.right, old.bottom, m_workspace);
    // The rotated pixels are new pixels: closing must offer to save them.
    AfterNewGeometry(*this);
    return 1;
}

int CZelDoc::FlipImage(int mode)
{
    if (!m_image.pixels)
        return 0;
    if (!MirrorInPlace(&m_image, 0, 0, m_image.width, m_image.height, 0, mode))
        return 0;
    if (!m_controlPts.IsEmpty())
        m_controlPts.FlipSource(mode, ImageMirrorFrame(m_image));
    else if (m_tfw.IsPresent())
        // Without control points the world file holds the georeference: it
        // is mirrored too, or every pixel would land on the map where its
        // mirror image was. Its pixels are numbered by their centres: the
        // workspace is their frame.
        m_tfw.RefitForFlip(mode, m_workspace);
    SetImageModified(TRUE);
    NoteChange();
    return 1;
}

int CZelDoc::ResampleImage(BOOL shrink, int factor)
{
    if (!m_image.pixels || !ZoomImageByFactor(&m_image, shrink, factor))
        return 0;
    if (!m_controlPts.IsEmpty())
        m_controlPts.ScaleSource(factor, shrink);
    else if (m_tfw.IsPresent())
        m_tfw.ScalePixelSize(factor, shrink);
    AfterNewGeometry(*this);
    return 1;
}

int CZelDoc::WarpImage(BOOL triangulated, BOOL flip)
{
    if (!m_image.pixels)
        return 0;
    if (m_controlPts.GetCount() <= 3) {
        Report("Not enough control points. Add more please.", MsgIcon::Error);
        return 0;
    }
    // The image first, into a block of its own: when it cannot be warped,
    // nothing else may move either.
    CWarpedImage warped;
    if (!WarpImageToBlock(m_image, m_controlPts, triangulated, &warped)) {
        Report("Error warping this image.", MsgIcon::Error);
        return 0;
    }
    // The line and point warps read the old image's size and the control
    // points as they were; they share the warped image's origin.
    m_lines.Warp(m_image, m_controlPts, triangulated);
    m_hiddenLines.Warp(m_image, m_controlPts, triangulated);
    m_points.Warp(m_image, m_controlPts, triangulated);
    m_hiddenPoints.Warp(m_image, m_controlPts, triangulated);
    CommitWarpedImage(&m_image, &warped, &m_controlPts);
    // The lines moved with the image: the project must be saved with it.
    if (!m_lines.IsEmpty() || !m_hiddenLines.IsEmpty())
        SetVectorModified(TRUE);
    AfterNewGeometry(*this);

    if (flip && FlipImage(1)) {
        const RECT frame = ImageMirrorFrame(m_image);
        m_lines.FlipVertical(frame);
        m_hiddenLines.FlipVertical(frame);
        m_points.FlipVertical(frame);
        m_hiddenPoints.FlipVertical(frame);
    }
    return 1;
}
