// How an export puts the document's image pixels into its file: as stored,
// scaled and shifted in single precision (DXF paper and pixel space, the
// vertical flip), through transform records in double precision (bilinear
// fit, world file), or through the triangulation of the control points.
// Every writer of lines, points and notes takes its coordinates from one
// of these, so that all formats map a vertex the same way.
#ifndef ZEL_GEOREF_EXPORTMAPPING_H
#define ZEL_GEOREF_EXPORTMAPPING_H

#include "platform/WinTypes.h"

class CTriangleList;

struct CExportMapping {
    enum Kind { kImage, kScaled, kRecords, kTriangles };

    Kind kind = kImage;
    // kScaled: x sx + ox, y sy + oy, computed in float.
    float sx = 1.0f, sy = 1.0f, ox = 0.0f, oy = 0.0f;
    // kRecords: order 3 (affine) or 4 (bilinear); the identity until set.
    double xCoef[4] = {1.0, 0.0, 0.0, 0.0};
    double yCoef[4] = {0.0, 1.0, 0.0, 0.0};
    int order = 4;
    // kTriangles: not owned.
    const CTriangleList *triangles = nullptr;
    // kRecords that only scale and shift a file's own coordinates into
    // display pixels (an import without an image, far from the origin): the
    // arithmetic of the records, in double, but the data read are the file's
    // own, not mapped data.
    bool display = false;

    static CExportMapping Image() { return CExportMapping(); }
    static CExportMapping Scaled(float sx, float sy, float ox, float oy);
    // y' = top + bottom - y in single precision: the image mirrored inside
    // the workspace, written without touching the document.
    static CExportMapping VerticalFlip(const RECT &workspace);
    // Null records or order 0 give the unmapped form, as the writers take them.
    static CExportMapping Records(const double *xCoef, const double *yCoef, int order);
    static CExportMapping Triangles(const CTriangleList *triangles);
    // x' = (x - left) scale, y' = (y - top) scale, in double.
    static CExportMapping Display(double scale, double left, double top);

    // Map coordinates from records or triangles (the double-precision forms).
    bool IsMapped() const { return (kind == kRecords && !display) || kind == kTriangles; }

    // One vertex. False only when the triangulation has no triangle for it
    // (none contains it and no centroid lies near enough); the outputs are
    // then left alone and the export must fail rather than write them.
    bool Map(float x, float y, double *outX, double *outY) const;
    // An integer position (workspace corners, note corners): the
    // triangulation's pixel form, the others as Map.
    bool MapPixel(int x, int y, double *outX, double *outY) const;
    // The smallest and largest mapped X and Y of the rectangle's four
    // corners. False when a corner cannot be mapped.
    bool MapRectExtents(const RECT &r, double *minX, double *minY, double *maxX, double *maxY) const;
};

// An ID written as a whole number: truncated toward zero; IDs beyond the
// int range are clamped to it and a NaN gives 0, where a plain conversion
// would be undefined.
int TruncateId(float id);

#endif
