// The document's georeference operations that need nothing of the document
// but its control points, world transform and image: the bilinear fit every
// exporter asks for, and keeping control points and world transform in step
// when the image is cropped, flipped, turned, rotated or resampled. The document
// wraps each in one line.
#ifndef ZEL_GEOREF_GEOREFEDITS_H
#define ZEL_GEOREF_GEOREFEDITS_H

#include "georef/ControlPt.h"
#include "georef/Tfw.h"
#include "platform/WinTypes.h"
#include "raster/ImageGeometry.h"

// The image-to-map transform of type 4 from all control points (source to
// target) by GetTransform; *order (when given) becomes 4. FALSE with fewer
// than 3 points, a singular set of points, or no memory for the pairs.
BOOL FitBilinearTransform(const CControlPtList &points, double xCoef[4], double yCoef[4], int *order = nullptr);

// After an image operation that moved every image position by map: the
// control points' sources follow it, and a world transform becomes the old
// one after the inverse map, so that every new position maps where its old
// one did. FALSE, with nothing changed, for a map that cannot be inverted.
BOOL UpdateGeorefForImageMap(CControlPtList &points, CTfw &tfw, const CImagePositionMap &map);

// After any change of the image's geometry by map: an affine map as above;
// a warp's (whose new image lies in the points' target coordinates,
// CPositionMap::TargetOrigin) puts every point's source at its target less
// that origin and drops the world transform, which described the image
// before. FALSE, with nothing changed, for a map neither can follow; the
// georeference's owner marks what followed.
BOOL UpdateGeorefForPositionMap(CControlPtList &points, CTfw &tfw, const CPositionMap &map);

// The operations' own maps (raster/ImageGeometry.h) for the image frame
// (0, 0, width, height) before the operation and, for a rotation, after it.
// After a crop to crop (old pixel coordinates).
void UpdateGeorefForCrop(CControlPtList &points, CTfw &tfw, const RECT &crop);
// After a mirror of the whole image: mode 1 rows (vertical flip), any other
// mode columns.
void UpdateGeorefForFlip(CControlPtList &points, CTfw &tfw, int mode, const RECT &frame);
// After a rotation by angle degrees from the frame before to the one after.
void UpdateGeorefForRotation(CControlPtList &points, CTfw &tfw, float angle, const RECT &before, const RECT &after);
// After resampling by factor: reduce FALSE enlarges, TRUE reduces.
void UpdateGeorefForResample(CControlPtList &points, CTfw &tfw, int factor, BOOL reduce);

#endif
