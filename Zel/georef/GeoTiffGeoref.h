// The georeference carried by a GeoTIFF's tags, as the image record holds
// them (tie points, pixel scale, model transformation), exchanged with the
// document's control points and world transform.
#ifndef ZEL_GEOREF_GEOTIFFGEOREF_H
#define ZEL_GEOREF_GEOTIFFGEOREF_H

#include "georef/ControlPt.h"
#include "georef/Tfw.h"
#include "raster/ImageGeometry.h"
#include "raster/RasterImage.h"

enum {
    kGeoTiffToImage = 0,   // the document's georeference into the record
    kGeoTiffFromImage = 1, // the record's georeference into the document
};

// Direction kGeoTiffFromImage: 3 or more tie points replace the control
// points; else one tie point with a pixel scale, or else the model
// transformation, becomes the world transform (type 3, modified 1); else
// nothing changes.
// Direction kGeoTiffToImage: 3 or more control points become the tie points
// alone (no pixel scale or matrix beside them); else a north-up world
// transform becomes one tie point at pixel (0, 0) with a positive pixel
// scale, any other (mirrored, turned, rotated) the model transformation;
// else nothing changes.
// Nonzero on success; 0 when the tie-point block cannot be allocated (the
// record is then left without tie points).
int SyncGeoTiffGeoreference(CRasterImage &image, CControlPtList &points, CTfw &tfw, int direction);

// The record's own GeoTIFF fields after an image operation that moved every
// position by map, so that a TIFF saved with them puts each pixel where it
// was: tie points move with their pixels (alone: a pixel scale beside
// several tie points would be read instead of them); one tie point with a
// scale, or the matrix, becomes the world transform carried through the map
// and written back as WorldToRecord writes it. What cannot be carried is
// forgotten rather than written wrong.
void MoveRecordGeoreference(CRasterImage &image, const CImagePositionMap &map);
// The record without tie points, pixel scale or matrix (an image warped
// out of their frame, say).
void ForgetRecordGeoreference(CRasterImage &image);

// The type-4 transform from raster to model coordinates (model to raster
// with inverse) taken from the record's GeoTIFF fields. FALSE when the record
// has no usable georeference or the fit fails.
BOOL GetRecordGeoTransform(const CRasterImage &image, double xCoef[4], double yCoef[4], BOOL inverse);

// The world transform of one tie point (I, J, K, X, Y, Z) with the pixel
// scale (Sx, Sy, Sz): rows grow southward. FALSE for values that are not finite.
BOOL WorldFromTieAndScale(const double tie[6], const double scale[3], CTfw *tfw);
// The world transform of a model transformation matrix (row by row); the K
// column and the Z row are ignored. FALSE for values that are not finite.
BOOL WorldFromModelTransform(const double matrix[16], CTfw *tfw);

#endif
