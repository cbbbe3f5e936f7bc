/*
 * Fits the image-to-map transform from the control points, and keeps those points and the world
 * transform in step with changes to the image. The crop, flip, rotation and resample functions
 * each build a position map and hand it to UpdateGeorefForImageMap. UpdateGeorefForPositionMap
 * does the same for affine maps and handles warps itself. The edits are made in place, so each
 * image operation must be followed by exactly one update.
 */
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
    size_t next = 0;
    // Each pair holds source X, target X, source Y, target Y, not two points in a row; swapping
    // the middle two would fit a wrong transform without an error.
    for (const CControlPt *p : points)
        pairs[next++] = TransformPair{p->m_sourceX, p->m_targetX, p->m_sourceY, p->m_targetY};
    const int type = kTransformBilinear;
    if (!GetTransform(pairs.get(), count, xCoef, yCoef, &type))
        return FALSE;
    // The order is written only after a successful fit, so a failed call leaves the caller's value
    // alone.
    if (order)
        *order = type;
    return TRUE;
}

// The world transform goes first because it is the step that can fail; the points move only once
// it has succeeded, so the two never disagree.
BOOL UpdateGeorefForImageMap(CControlPtList &points, CTfw &tfw, const CImagePositionMap &map)
{
    // Both the control points and the world transform describe the same
    // image, so whichever of them is present follows it.
    if (tfw.IsPresent() && !tfw.FollowImage(map))
        return FALSE;
    for (CControlPt *pt : points)
        map.Apply(pt->m_sourceX, pt->m_sourceY, &pt->m_sourceX, &pt->m_sourceY);
    return TRUE;
}

BOOL UpdateGeorefForPositionMap(CControlPtList &points, CTfw &tfw, const CPositionMap &map)
{
    double originX = 0.0, originY = 0.0;
    if (const CImagePositionMap *affine = map.Affine()) {
        if (!UpdateGeorefForImageMap(points, tfw, *affine))
            return FALSE;
    } else if (map.TargetOrigin(&originX, &originY)) {
        // A target X of 500100 with an origin X of 500000 gives a source X of 100. The old source
        // is not used, and the targets stay as they are.
        for (CControlPt *pt : points) {
            pt->m_sourceX = pt->m_targetX - originX;
            pt->m_sourceY = pt->m_targetY - originY;
        }
        if (tfw.IsPresent())
            tfw.Reset();
    } else {
        return FALSE;
    }
    return TRUE;
}

// Only the crop's left and top enter the map, since cutting the right or bottom edge moves no
// remaining pixel.
void UpdateGeorefForCrop(CControlPtList &points, CTfw &tfw, const RECT &crop)
{
    UpdateGeorefForImageMap(points, tfw, CImagePositionMap::Crop(crop.left, crop.top));
}

// Only the frame's width and height are used, so its own offset has no effect on the mirror.
void UpdateGeorefForFlip(CControlPtList &points, CTfw &tfw, int mode, const RECT &frame)
{
    UpdateGeorefForImageMap(points, tfw, CImagePositionMap::Mirror(mode, frame.right - frame.left, frame.bottom - frame.top));
}

// Both sizes are passed because the frame after a rotation can differ from the one before.
void UpdateGeorefForRotation(CControlPtList &points, CTfw &tfw, float angle, const RECT &before, const RECT &after)
{
    UpdateGeorefForImageMap(points, tfw,
                            CImagePositionMap::Rotation(angle, before.right - before.left, before.bottom - before.top,
                                                        after.right - after.left, after.bottom - after.top));
}

void UpdateGeorefForResample(CControlPtList &points, CTfw &tfw, int factor, BOOL reduce)
{
    // A factor of zero or less leaves the points and the world transform untouched.
    if (factor > 0)
        UpdateGeorefForImageMap(points, tfw, CImagePositionMap::Zoom(reduce, factor));
}
