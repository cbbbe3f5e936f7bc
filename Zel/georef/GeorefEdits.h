// The document's georeference operations that need nothing of the document
// but its control points, world transform and image: the bilinear fit every
// exporter asks for, and keeping control points and world transform in step
// when the image is cropped, flipped, rotated or resampled. The document
// wraps each in one line.
#ifndef ZEL_GEOREF_GEOREFEDITS_H
#define ZEL_GEOREF_GEOREFEDITS_H

#include "georef/ControlPt.h"
#include "georef/Tfw.h"
#include "platform/WinTypes.h"

// The image-to-map transform of type 4 from all control points (source to
// target) by GetTransform; *order (when given) becomes 4. FALSE with fewer
// than 3 points, a singular set of points, or no memory for the pairs.
BOOL FitBilinearTransform(const CControlPtList &points, double xCoef[4], double yCoef[4], int *order = nullptr);

// After a crop to crop (old pixel coordinates): the sources move by its
// top-left; a world transform is refitted so pixel (0, 0) maps where the
// crop's top-left did.
void UpdateGeorefForCrop(CControlPtList &points, CTfw &tfw, const RECT &crop);
// After a mirror within the workspace: mode 1 rows (vertical flip), any
// other mode columns.
void UpdateGeorefForFlip(CControlPtList &points, CTfw &tfw, int mode, const RECT &workspace);
// After a rotation by angle degrees from the workspace before to the one after.
void UpdateGeorefForRotation(CControlPtList &points, CTfw &tfw, float angle, const RECT &before, const RECT &after);
// After resampling by factor: reduce FALSE enlarges (sources multiplied,
// pixel size divided), TRUE reduces (the opposite).
void UpdateGeorefForResample(CControlPtList &points, CTfw &tfw, int factor, BOOL reduce);

#endif
