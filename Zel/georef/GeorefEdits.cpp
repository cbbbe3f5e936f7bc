#include "georef/GeorefEdits.h"

#include <memory>
#include <new>

#include "pixkit.h"

BOOL FitBilinearTransform(const CControlPtList &points, double xCoef[4], double yCoef[4], int *order)
{
    const int count = points.GetCount();
    if (count < 3 || !xCoef || !yCoef)
        return FALSE;
    std::unique_ptr<TransformPair[]> pairs(new (std::nothrow) TransformPair[static_cast<size_t>(count)]);
    if (!pairs)
        return FALSE;
    for (int i = 0; i < count; i++) {
        const CControlPt &p = *points.GetAt(i);
        pairs[static_cast<size_t>(i)] = TransformPair{p.m_sourceX, p.m_targetX, p.m_sourceY, p.m_targetY};
    }
    const int type = kTransformBilinear;
    if (!GetTransform(pairs.get(), count, xCoef, yCoef, &type))
        return FALSE;
    if (order)
        *order = type;
    return TRUE;
}

void UpdateGeorefForCrop(CControlPtList &points, CTfw &tfw, const RECT &crop)
{
    POINT origin = {crop.left, crop.top};
    points.OffsetSource(origin);
    if (tfw.IsPresent())
        tfw.RefitForCrop(crop);
}

// Both the control points and the world transform describe the same image,
// so an edit of the image updates whichever of them is present.

void UpdateGeorefForFlip(CControlPtList &points, CTfw &tfw, int mode, const RECT &workspace)
{
    if (!points.IsEmpty())
        points.FlipSource(mode, workspace);
    if (tfw.IsPresent())
        tfw.RefitForFlip(mode, workspace);
}

void UpdateGeorefForRotation(CControlPtList &points, CTfw &tfw, float angle, const RECT &before, const RECT &after)
{
    if (!points.IsEmpty())
        points.RotateSource(angle, before.left, before.top, before.right, before.bottom, after);
    if (tfw.IsPresent())
        tfw.RefitForRotation(angle, before.left, before.top, before.right, before.bottom, after);
}

void UpdateGeorefForResample(CControlPtList &points, CTfw &tfw, int factor, BOOL reduce)
{
    if (!points.IsEmpty())
        points.ScaleSource(factor, reduce);
    if (tfw.IsPresent())
        tfw.ScalePixelSize(factor, reduce);
}
