/*
 * Resamples an image so that its control points' sources land on their targets. A mapping built
 * from the points runs both ways: forward it carries the image's corners to find the new frame,
 * and inverse it finds, for a new pixel, the old position to read. The warp fills a separate block
 * and leaves the image alone; a commit step then hands that block to the image record and moves
 * the points' sources into the new pixel coordinates. The position map subtracts the same frame
 * origin, so coordinates moved through it agree with the warped pixels.
 */
#include "georef/ImageWarp.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "georef/Triangle.h"
#include "platform/GlobalMem.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"

namespace {

constexpr const char *kInvalidPoints = "Invalid control point set for image warping.";
// Narrower warped images are taken as a sign of control points in the wrong
// units or order.
constexpr int64_t kMinWarpedSize = 10;

// A fit through exactly matching points still leaves rounding noise: a
// position within this distance of a whole number is taken as that number,
// so a warp by whole-pixel shifts copies pixels instead of their neighbours.
double SnapToWhole(double v)
{
    const double whole = std::round(v);
    // The relative part lets the tolerance grow with large map coordinates: at 452000 it is about
    // 0.00000145, against 0.000001 near zero.
    const double tolerance = 1e-6 + 1e-12 * std::fabs(v);
    return std::fabs(v - whole) <= tolerance ? whole : v;
}

} // namespace

// The forward mapping of points (source to target) and the inverse one
// (target to source) of one warp.
class WarpMapping {
public:
    // Must succeed before Forward is used, and with inverseToo set before Inverse is. Callers that
    // need just the frame or forward positions pass false and save the second fit or
    // triangulation.
    BOOL Build(const CRasterImage &image, const CControlPtList &points, BOOL triangulated, bool inverseToo)
    {
        m_triangulated = triangulated;
        if (points.GetCount() < 3)
            return FALSE;
        if (triangulated) {
            RECT frame;
            SetRect(&frame, 0, 0, image.width, image.height);
            if (!m_forwardTriangles.Triangulate(points, frame, FALSE))
                return FALSE;
            return !inverseToo || m_inverseTriangles.Triangulate(points, frame, TRUE);
        }
        const CControlPtList fitted(points);
        // A copy that holds fewer points than the original is refused, so the fit does not rest on
        // part of the set.
        if (fitted.GetCount() != points.GetCount())
            return FALSE;
        if (!fitted.FitTransform(m_forwardX, m_forwardY, kTransformBilinear, FALSE))
            return FALSE;
        // The inverse is a fit of its own with sources and targets exchanged, not an algebraic
        // inversion, so going forward and back need not return exactly to the start.
        return !inverseToo || fitted.FitTransform(m_inverseX, m_inverseY, kTransformBilinear, TRUE);
    }
    // The bilinear fit answers for any position and returns TRUE; the triangulation can refuse
    // one, so callers test the result before they use the outputs.
    BOOL Forward(double x, double y, double *outX, double *outY) const
    {
        if (m_triangulated)
            return m_forwardTriangles.MapPoint(x, y, outX, outY);
        ApplyTransformRecord(m_forwardX, m_forwardY, kTransformBilinear, x, y, outX, outY);
        return TRUE;
    }
    BOOL Inverse(double x, double y, double *outX, double *outY) const
    {
        if (m_triangulated)
            return m_inverseTriangles.MapPoint(x, y, outX, outY);
        ApplyTransformRecord(m_inverseX, m_inverseY, kTransformBilinear, x, y, outX, outY);
        return TRUE;
    }
    BOOL Triangulated() const { return m_triangulated; }

private:
    BOOL m_triangulated = FALSE;
    CTriangleList m_forwardTriangles, m_inverseTriangles;
    double m_forwardX[4] = {0, 0, 0, 0}, m_forwardY[4] = {0, 0, 0, 0};
    double m_inverseX[4] = {0, 0, 0, 0}, m_inverseY[4] = {0, 0, 0, 0};
};

namespace {

BOOL FrameOf(const CRasterImage &image, const WarpMapping &mapping, CWarpFrame *frame)
{
    const double right = static_cast<double>(image.width) - 1.0;
    const double bottom = static_cast<double>(image.height) - 1.0;
    const double corners[4][2] = {{0.0, 0.0}, {right, 0.0}, {right, bottom}, {0.0, bottom}};
    // Collected in a local, so the caller's frame stays as it was when a corner fails.
    CWarpFrame f;
    for (int i = 0; i < 4; i++) {
        double x = 0, y = 0;
        if (!mapping.Forward(corners[i][0], corners[i][1], &x, &y) || !std::isfinite(x) || !std::isfinite(y))
            return FALSE;
        if (i == 0) {
            f.minX = f.maxX = x;
            f.minY = f.maxY = y;
        } else {
            f.minX = std::min(f.minX, x);
            f.maxX = std::max(f.maxX, x);
            f.minY = std::min(f.minY, y);
            f.maxY = std::max(f.maxY, y);
        }
    }
    // Snapping comes before truncation: a minimum of 99.9999999 gives origin 100, where plain
    // truncation would give 99 and shift the image by a pixel.
    f.originX = std::trunc(SnapToWhole(f.minX));
    f.originY = std::trunc(SnapToWhole(f.minY));
    // Extents beyond any image are only compared with the limits, not stored.
    const double across = std::floor(SnapToWhole(f.maxX - f.originX + 1.0));
    // With minY 100.4 and maxY 299.4 the origin is 100 and the height is floor(200.4) = 200.
    const double down = std::floor(SnapToWhole(f.maxY - f.originY + 1.0));
    // Just under the largest int64_t, so converting an enormous extent to an integer stays
    // defined.
    const double cap = 9.0e18;
    f.width = static_cast<int64_t>(std::min(across, cap));
    f.height = static_cast<int64_t>(std::min(down, cap));
    *frame = f;
    return TRUE;
}

} // namespace

BOOL ComputeWarpFrame(const CRasterImage &image, const CControlPtList &points, BOOL triangulated, CWarpFrame *frame)
{
    if (!frame)
        return FALSE;
    WarpMapping mapping;
    if (!mapping.Build(image, points, triangulated, false))
        return FALSE;
    return FrameOf(image, mapping, frame);
}

CWarpPositionMap::CWarpPositionMap() = default;
CWarpPositionMap::~CWarpPositionMap() = default;

BOOL CWarpPositionMap::Build(const CRasterImage &image, const CControlPtList &points, BOOL triangulated)
{
    auto mapping = std::make_unique<WarpMapping>();
    CWarpFrame frame;
    if (!mapping->Build(image, points, triangulated, false) || !FrameOf(image, *mapping, &frame))
        return FALSE;
    // The members change only after both steps have succeeded, so a failed rebuild keeps the
    // earlier map and its origin together.
    m_mapping = std::move(mapping);
    m_originX = frame.originX;
    m_originY = frame.originY;
    return TRUE;
}

// Gives positions in the warped image's own coordinates. On false, before a successful Build or
// where the mapping refuses the position, the outputs are not written.
bool CWarpPositionMap::Map(double x, double y, double *nx, double *ny) const
{
    double tx = 0.0, ty = 0.0;
    if (!m_mapping || !m_mapping->Forward(x, y, &tx, &ty))
        return false;
    *nx = tx - m_originX;
    *ny = ty - m_originY;
    return true;
}

// Adding this origin to a result of Map gives the target coordinates back.
bool CWarpPositionMap::TargetOrigin(double *originX, double *originY) const
{
    if (!m_mapping)
        return false;
    *originX = m_originX;
    *originY = m_originY;
    return true;
}

CWarpedImage::~CWarpedImage()
{
    // After a commit the handle is null, so the block the image record has taken over is not
    // released here.
    GlobalRelease(m_handle);
}

int WarpImageToBlock(const CRasterImage &image, const CControlPtList &points, BOOL triangulated, CWarpedImage *out)
{
    if (!out || !image.pixels || image.width <= 0 || image.height <= 0 || points.GetCount() < 3)
        return 0;
    const int bits = image.bitsPerSample;
    if (bits != 1 && bits != 8)
        return 0;
    const int planes = bits == 1 ? 1 : image.planes;
    if (planes < 1)
        return 0;

    WarpMapping mapping;
    // Both directions are needed: forward for the frame, inverse for the pixels.
    if (!mapping.Build(image, points, triangulated, true))
        return 0;
    CWarpFrame frame;
    if (!FrameOf(image, mapping, &frame))
        return 0;
    if (frame.width < kMinWarpedSize || frame.height < kMinWarpedSize) {
        Ui().Message(kInvalidPoints, MsgIcon::None);
        return 0;
    }
    HGLOBAL handle = nullptr;
    BYTE *block = NewPixelBlock(frame.width, frame.height, bits, planes, &handle);
    if (!block)
        return 0;
    const int64_t rowBytes = PixelRowBytes(frame.width, bits);
    // Planes lie one after another in the block, so a sample of plane p is at p * planeBytes + i *
    // rowBytes + j.
    const int64_t planeBytes = rowBytes * frame.height;

    const int64_t width = image.width, height = image.height;
    const int64_t oldRowBytes = PixelRowBytes(width, bits);
    const int64_t oldPlaneBytes = oldRowBytes * height;
    // Palette indices and classes cannot be blended, nor can the
    // triangulation's pieces be said to vary smoothly across edges.
    const bool interpolate = bits == 8 && !mapping.Triangulated() &&
                             !(planes == 1 && image.kind >= RI_KIND_PALETTE);

    // Positions are continuous, a pixel's centre at +0.5, as the lines and
    // points have them: new pixel (j, i) takes the old image at the inverse
    // map of its centre, so that a line moved by the forward map stays on
    // the stroke it was on.
    const double right = static_cast<double>(width), bottom = static_cast<double>(height);
    // Off the old image a bi-level image is white, as a rotation fills it:
    // a set bit, but a clear one where a set bit is black.
    const int outsideBit = image.kind == RI_KIND_WHITE_IS_ZERO ? 0 : 1;
    CZelProgress progress;
    progress.SetRange(0, 100);
    for (int64_t i = 0; i < frame.height; i++) {
        // Multiplying before dividing keeps the percentage in whole numbers: row 50 of 200 gives
        // 25, while 50 / 200 would give 0.
        progress.SetPos(static_cast<int>(i * 100 / frame.height));
        for (int64_t j = 0; j < frame.width; j++) {
            double u = 0, v = 0;
            const BOOL mapped = mapping.Inverse(frame.originX + static_cast<double>(j) + 0.5,
                                                frame.originY + static_cast<double>(i) + 0.5, &u, &v);
            // Without snapping, 11.9999999 would truncate to column 11 instead of 12, and a tiny
            // negative value would count as outside.
            u = SnapToWhole(u);
            v = SnapToWhole(v);
            // The upper bounds are exclusive, so truncating an inside position gives a valid
            // column and row. The test must precede the integer conversions: NaN and infinite
            // positions fail it.
            const bool inside = mapped && u >= 0.0 && v >= 0.0 && u < right && v < bottom;
            if (bits == 1) {
                const int64_t x = inside ? static_cast<int64_t>(u) : 0, y = inside ? static_cast<int64_t>(v) : 0;
                // The leftmost pixel is the highest bit of a byte: x = 10 reads byte 1 shifted
                // right by 5.
                const int bit = inside ? (image.pixels[y * oldRowBytes + (x >> 3)] >> (7 - (x & 7))) & 1 : outsideBit;
                if (bit)
                    block[i * rowBytes + (j >> 3)] |= static_cast<BYTE>(0x80u >> (j & 7));
                continue;
            }
            if (!inside)
                continue; // the block starts cleared: 0
            const int64_t f = static_cast<int64_t>(u), e = static_cast<int64_t>(v);
            // Interpolation runs between pixel centres; the outer half
            // pixel takes the edge pixels' values.
            const double pu = std::min(std::max(SnapToWhole(u - 0.5), 0.0), right - 1.0);
            // For the same step across, u = 4.25 gives pu = 3.75, so f0 = 3, f1 = 4 and du = 0.75:
            // a quarter of pixel 3 and three quarters of pixel 4.
            const double pv = std::min(std::max(SnapToWhole(v - 0.5), 0.0), bottom - 1.0);
            const int64_t f0 = static_cast<int64_t>(pu), e0 = static_cast<int64_t>(pv);
            // At the last column or row the second neighbour is the pixel itself, which keeps the
            // read inside the plane.
            const int64_t f1 = std::min(f0 + 1, width - 1), e1 = std::min(e0 + 1, height - 1);
            const double du = pu - static_cast<double>(f0), dv = pv - static_cast<double>(e0);
            for (int p = 0; p < planes; p++) {
                const BYTE *src = image.pixels + p * oldPlaneBytes;
                BYTE value;
                if (!interpolate) {
                    value = src[e * oldRowBytes + f];
                } else {
                    const double p00 = src[e0 * oldRowBytes + f0], p10 = src[e0 * oldRowBytes + f1];
                    const double p01 = src[e1 * oldRowBytes + f0], p11 = src[e1 * oldRowBytes + f1];
                    const double top = p00 + (p10 - p00) * du;
                    const double bottom = p01 + (p11 - p01) * du;
                    // Both weights lie from 0 to below 1, so the blend stays within a byte. The
                    // fraction is dropped: halfway between 100 and 103 gives 101.
                    value = static_cast<BYTE>(static_cast<int>(top + (bottom - top) * dv));
                }
                block[p * planeBytes + i * rowBytes + j] = value;
            }
        }
    }

    // The output is touched only once the new block is complete; a block it held from an earlier
    // warp is released first.
    GlobalRelease(out->m_handle);
    out->m_handle = handle;
    out->m_pixels = block;
    out->m_frame = frame;
    return 1;
}

// Does nothing unless the warp is ready, and takes the block over without copying. Views of the
// old pixels are invalid afterwards.
void CommitWarpedImage(CRasterImage *image, CWarpedImage *warped, CControlPtList *points)
{
    if (!image || !warped || !warped->IsReady())
        return;
    GlobalRelease(image->hPixels);
    image->hPixels = warped->m_handle;
    image->pixels = warped->m_pixels;
    image->width = static_cast<int32_t>(warped->m_frame.width);
    image->height = static_cast<int32_t>(warped->m_frame.height);
    // Clearing both members passes ownership to the record and makes IsReady false, so a second
    // commit of the same object has no effect.
    warped->m_handle = nullptr;
    warped->m_pixels = nullptr;
    if (points)
        for (CControlPt *pt : *points) {
            // The target stays as it is: a target x of 452010.5 with origin 452000 gives source x
            // 10.5, the point's place in the new image.
            pt->m_sourceX = pt->m_targetX - warped->m_frame.originX;
            pt->m_sourceY = pt->m_targetY - warped->m_frame.originY;
        }
}

int WarpImageByControlPoints(CRasterImage *image, CControlPtList *points, BOOL triangulated)
{
    if (!image || !points)
        return 0;
    CWarpedImage warped;
    if (!WarpImageToBlock(*image, *points, triangulated, &warped))
        return 0;
    // Comes last because the warp reads the old pixels, which the commit releases.
    CommitWarpedImage(image, &warped, points);
    return 1;
}

int WarpImageBilinear(CRasterImage *image, CControlPtList *points)
{
    return WarpImageByControlPoints(image, points, FALSE);
}
