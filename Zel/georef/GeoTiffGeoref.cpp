#include "georef/GeoTiffGeoref.h"

#include <cmath>
#include <cstring>

#include "platform/GlobalMem.h"

namespace {

constexpr size_t kTieBytes = RI_TIEPOINT_DOUBLES * sizeof(double);

// The record's tie points as far as they can be read: none when the count
// is not positive, the block is missing or smaller than the count says.
int UsableTiePoints(const CRasterImage &image)
{
    if (image.tiePointCount <= 0 || !image.tiePoints)
        return 0;
    if (image.hTiePoints &&
        GlobalSize(image.hTiePoints) / kTieBytes < static_cast<size_t>(image.tiePointCount))
        return 0;
    return image.tiePointCount;
}

bool Finite(const double *v, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

void ReleaseTiePoints(CRasterImage &image)
{
    GlobalRelease(image.hTiePoints);
    image.hTiePoints = nullptr;
    image.tiePoints = nullptr;
    image.tiePointCount = 0;
}

// A fresh block of count tie points; the record keeps none when it cannot be had.
double *AllocTiePoints(CRasterImage &image, int count)
{
    ReleaseTiePoints(image);
    HGLOBAL h = nullptr;
    auto *p = static_cast<double *>(GlobalAllocLocked(GMEM_FIXED, static_cast<size_t>(count) * kTieBytes, &h));
    if (!p) {
        if (h)
            GlobalFree(h);
        return nullptr;
    }
    image.hTiePoints = h;
    image.tiePoints = p;
    image.tiePointCount = count;
    return p;
}

// Control points from the tie points (source (I, J), target (X, Y)); stops
// quietly when a point cannot be allocated. FALSE in that case.
BOOL TiePointsToControlPoints(const CRasterImage &image, int count, CControlPtList &points)
{
    for (int i = 0; i < count; i++) {
        const double *t = image.tiePoints + static_cast<size_t>(i) * RI_TIEPOINT_DOUBLES;
        CControlPt *pt = points.AddNew();
        if (!pt)
            return FALSE;
        pt->m_sourceX = t[0];
        pt->m_sourceY = t[1];
        pt->m_targetX = t[3];
        pt->m_targetY = t[4];
    }
    return TRUE;
}

// The record's single world transform, when it has one: one tie point with a
// pixel scale, else a model transformation.
BOOL RecordWorldTransform(const CRasterImage &image, int ties, CTfw *tfw)
{
    if (ties == 1 && image.hasPixelScale)
        return WorldFromTieAndScale(image.tiePoints, image.pixelScale, tfw);
    if (image.hasModelTransform)
        return WorldFromModelTransform(image.modelTransform, tfw);
    return FALSE;
}

int FromImage(const CRasterImage &image, CControlPtList &points, CTfw &tfw)
{
    const int ties = UsableTiePoints(image);
    if (ties >= 3) {
        points.RemoveAll();
        TiePointsToControlPoints(image, ties, points);
        return 1;
    }
    CTfw world;
    if (RecordWorldTransform(image, ties, &world))
        tfw.LoadFrom(world);
    return 1;
}

// Rows going south and columns east, unturned: what a tie point with a
// pixel scale can say (the scale's two values positive).
bool IsNorthUp(const CTfw &tfw)
{
    return tfw.m_B == 0.0 && tfw.m_D == 0.0 && tfw.m_A > 0.0 && tfw.m_E < 0.0;
}

// A world transform as the record's only georeference: a tie point at pixel
// (0, 0) with a pixel scale for a north-up sheet, else the matrix.
int WorldToRecord(CRasterImage &image, const CTfw &tfw)
{
    if (!IsNorthUp(tfw)) {
        // A tie point with a pixel scale says a north-up sheet: readers take
        // the scale's rows as going south whatever its sign, and cannot turn
        // it. A mirrored, turned or rotated image goes as the matrix, alone,
        // so no reader combines it with a stale tie point or scale.
        ReleaseTiePoints(image);
        image.hasPixelScale = 0;
        const double m[16] = {tfw.m_A, tfw.m_B, 0.0, tfw.m_C, tfw.m_D, tfw.m_E, 0.0, tfw.m_F,
                              0.0,     0.0,     0.0, 0.0,     0.0,     0.0,     0.0, 1.0};
        std::memcpy(image.modelTransform, m, sizeof m);
        image.hasModelTransform = 1;
        return 1;
    }
    double *t = AllocTiePoints(image, 1);
    if (!t)
        return 0;
    t[0] = 0.0;
    t[1] = 0.0;
    t[2] = 0.0;
    t[3] = tfw.m_C;
    t[4] = tfw.m_F;
    t[5] = 0.0;
    image.pixelScale[0] = tfw.m_A;
    image.pixelScale[1] = -tfw.m_E;
    image.pixelScale[2] = 0.0;
    image.hasPixelScale = 1;
    // An older matrix would contradict the tie point and scale.
    image.hasModelTransform = 0;
    return 1;
}

int ToImage(CRasterImage &image, const CControlPtList &points, const CTfw &tfw)
{
    if (points.GetCount() >= 3) {
        double *t = AllocTiePoints(image, points.GetCount());
        if (!t)
            return 0;
        for (const CControlPt *pt : points) {
            t[0] = pt->m_sourceX;
            t[1] = pt->m_sourceY;
            t[2] = 0.0;
            t[3] = pt->m_targetX;
            t[4] = pt->m_targetY;
            t[5] = 0.0;
            t += RI_TIEPOINT_DOUBLES;
        }
        // A pixel scale beside the tie points makes GDAL take the first tie
        // point with that scale and pass over the others: after the image
        // was turned or mirrored, a scale from the file read would put the
        // sheet where it no longer is. The tie points alone say it all.
        image.hasPixelScale = 0;
        image.hasModelTransform = 0;
        return 1;
    }
    if (!tfw.IsPresent())
        return 1;
    return WorldToRecord(image, tfw);
}

} // namespace

BOOL WorldFromTieAndScale(const double tie[6], const double scale[3], CTfw *tfw)
{
    if (!Finite(tie, 6) || !Finite(scale, 3))
        return FALSE;
    const double i = tie[0], j = tie[1], x = tie[3], y = tie[4];
    const double sx = scale[0], sy = scale[1];
    tfw->Set(sx, 0.0, x - sx * i, 0.0, -sy, y + sy * j);
    return TRUE;
}

BOOL WorldFromModelTransform(const double m[16], CTfw *tfw)
{
    if (!Finite(m, 16))
        return FALSE;
    tfw->Set(m[0], m[1], m[3], m[4], m[5], m[7]);
    return TRUE;
}

int SyncGeoTiffGeoreference(CRasterImage &image, CControlPtList &points, CTfw &tfw, int direction)
{
    if (direction == kGeoTiffFromImage)
        return FromImage(image, points, tfw);
    return ToImage(image, points, tfw);
}

void MoveRecordGeoreference(CRasterImage &image, const CImagePositionMap &map)
{
    // The record's georeference as the document takes it: three or more tie
    // points are control points; else one with a scale, or the matrix, a
    // world transform.
    const int ties = UsableTiePoints(image);
    CTfw world;
    if (ties < 3 && RecordWorldTransform(image, ties, &world)) {
        if (!world.FollowImage(map) || !WorldToRecord(image, world))
            ForgetRecordGeoreference(image);
        return;
    }
    for (int i = 0; i < ties; i++) {
        double *t = image.tiePoints + static_cast<size_t>(i) * RI_TIEPOINT_DOUBLES;
        map.Apply(t[0], t[1], &t[0], &t[1]);
    }
    image.hasPixelScale = 0;
    image.hasModelTransform = 0;
}

void ForgetRecordGeoreference(CRasterImage &image)
{
    ReleaseTiePoints(image);
    image.hasPixelScale = 0;
    image.hasModelTransform = 0;
}

BOOL GetRecordGeoTransform(const CRasterImage &image, double xCoef[4], double yCoef[4], BOOL inverse)
{
    const int ties = UsableTiePoints(image);
    if (ties >= 3) {
        CControlPtList points;
        if (!TiePointsToControlPoints(image, ties, points))
            return FALSE;
        return points.FitTransform(xCoef, yCoef, kTransformBilinear, inverse);
    }
    CTfw world;
    if (!RecordWorldTransform(image, ties, &world))
        return FALSE;
    return world.GetAffine4(xCoef, yCoef, inverse);
}
