// Warping the image by its control points: every pixel of the new image is
// taken from the old one through the inverse of the control points'
// transform (bilinear fit or triangulation). The frame of the new image
// (its origin in target coordinates and its size) is computed once here and
// is the one the line and point warps subtract, so that lines stay on the
// strokes of the warped image.
#ifndef ZEL_GEOREF_IMAGEWARP_H
#define ZEL_GEOREF_IMAGEWARP_H

#include <cstdint>
#include <memory>

#include "geometry/PositionMap.h"
#include "georef/ControlPt.h"
#include "raster/RasterImage.h"

// The rectangle of the warped image in target coordinates.
struct CWarpFrame {
    // Extremes of the image's four corners (0, 0), (w - 1, 0), (w - 1, h - 1)
    // and (0, h - 1) mapped source to target.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The target position of the new image's pixel (0, 0): the smallest
    // corner coordinate truncated to a whole number, as ComputeWarpBounds
    // gives it for the bilinear fit (a value within rounding noise of a
    // whole number counts as that number), so that new pixels sit at whole
    // target positions.
    double originX = 0, originY = 0;
    // Integer part of (max - origin + 1), in 64 bits.
    int64_t width = 0, height = 0;
};

// The frame a warp by the control points gives the image: triangulated,
// with the corners mapped through the source-to-target triangulation over
// (0, 0, width, height); otherwise through the bilinear fit of the targets
// on the sources. FALSE with fewer than 3 control points, when the fit or
// the triangulation fails or a corner maps to no finite position.
BOOL ComputeWarpFrame(const CRasterImage &image, const CControlPtList &points, BOOL triangulated, CWarpFrame *frame);

class WarpMapping;

// Where the warp puts each position of the image: the control points'
// transform (the bilinear fit, or the triangulation) less the warped
// image's origin, the frame the image warp itself uses, so that what lies
// on a stroke stays on it. Positions the triangulation does not cover stay
// where they are.
class CWarpPositionMap : public CPositionMap {
public:
    CWarpPositionMap();
    ~CWarpPositionMap() override;
    CWarpPositionMap(const CWarpPositionMap &) = delete;
    CWarpPositionMap &operator=(const CWarpPositionMap &) = delete;
    // The map of a warp of the image by the points; FALSE when no
    // transform can be had (as ComputeWarpFrame).
    BOOL Build(const CRasterImage &image, const CControlPtList &points, BOOL triangulated);
    bool Map(double x, double y, double *nx, double *ny) const override;
    bool TargetOrigin(double *originX, double *originY) const override;

private:
    std::unique_ptr<WarpMapping> m_mapping;
    double m_originX = 0.0, m_originY = 0.0;
};

// A warped image in a pixel block of its own, not yet the record's.
class CWarpedImage {
public:
    CWarpedImage() = default;
    ~CWarpedImage();
    CWarpedImage(const CWarpedImage &) = delete;
    CWarpedImage &operator=(const CWarpedImage &) = delete;

    const CWarpFrame &Frame() const { return m_frame; }
    const BYTE *Pixels() const { return m_pixels; }
    bool IsReady() const { return m_pixels != nullptr; }

private:
    friend int WarpImageToBlock(const CRasterImage &, const CControlPtList &, BOOL, CWarpedImage *);
    friend void CommitWarpedImage(CRasterImage *, CWarpedImage *, CControlPtList *);
    CWarpFrame m_frame;
    HGLOBAL m_handle = nullptr;
    BYTE *m_pixels = nullptr;
};

// Warps a 1-bit or 8-bit image into a new block, leaving the image and the
// control points as they are. New pixel (j, i) is the old image at the
// inverse map of its centre (origin x + j + 0.5, origin y + i + 0.5), in the
// continuous positions lines and points have: nearest for 1-bit, palette
// and classified images and for the triangulation, bilinear interpolation
// for grey and RGB images with the bilinear fit; a position outside the old
// image gives 0 (white for 1-bit images: a set bit, a clear one for kind 0,
// whose set bits are black). A progress bar runs over the
// new rows. 0 with fewer than 3 points, for other depths, when a fit or a
// triangulation fails; "Invalid control point set for image warping." when
// the new width or height is below 10, "Not enough memory for this
// operation." when the new block is too large or cannot be had.
int WarpImageToBlock(const CRasterImage &image, const CControlPtList &points, BOOL triangulated,
                     CWarpedImage *out);

// Makes a ready warped image the record's pixels and size (the old block is
// freed) and moves every control point's source to its target minus the
// frame's origin.
void CommitWarpedImage(CRasterImage *image, CWarpedImage *warped, CControlPtList *points);

// Both steps: 1 when the image was warped, 0 (image and points unchanged)
// otherwise. Triangulated 0 is WarpImageBilinear.
int WarpImageByControlPoints(CRasterImage *image, CControlPtList *points, BOOL triangulated);
int WarpImageBilinear(CRasterImage *image, CControlPtList *points);

#endif
