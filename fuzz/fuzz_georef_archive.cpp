// Project-file records of the georeference: the control-point list and the
// world transform, read from arbitrary bytes, then used as the program uses
// them (fits, triangulation, mapping, GeoTIFF fields, warp bounds).
#include <cstddef>
#include <cstdint>

#include "georef/ControlPt.h"
#include "georef/GeoTiffGeoref.h"
#include "georef/GeorefEdits.h"
#include "georef/Tfw.h"
#include "georef/Triangle.h"
#include "georef/WarpBounds.h"
#include "platform/Archive.h"
#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"
#include "raster/RasterImage.h"

// Loads a world transform and a control-point list from one archive, then takes both through fits,
// edits, triangulation and bounds. The steps share the same objects, so each one works on what the
// earlier ones left. No result is compared with an expected value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CArchive ar(data, size);
    CControlPtList points;
    CTfw tfw;
    try {
        // The transform is read from the front of the bytes and the points from what follows it;
        // an exception in either ends the run before anything is used.
        tfw.Serialize(ar);
        points.Serialize(ar);
    } catch (const CArchiveException &) {
        return 0;
    }
    QuietUiServices quiet;
    quiet.SetLog([](const std::string &, void *) {}, nullptr);
    ScopedUi scope(quiet);

    double x[4], y[4], X, Y;
    points.FitTransform(x, y, kTransformBilinear, TRUE);
    points.FitTransform(x, y, kTransformAffine, FALSE);
    tfw.GetAffine4(x, y, TRUE);
    UpdateGeorefForImageMap(points, tfw, CImagePositionMap::Rotation(33.0f, 100, 80, 121, 119));
    tfw.RefitForCrop(RECT{3, 4, 50, 60});
    // A list of 40 points is still triangulated, one of 41 is not.
    if (points.GetCount() <= 40) {
        CTriangleList triangles;
        // MapPixel depends on this call succeeding, while MapPoint below runs whatever the second
        // triangulation returns.
        if (triangles.Triangulate(points, RECT{0, 0, 640, 480}, FALSE))
            triangles.MapPixel(10, 10, &X, &Y);
        triangles.Triangulate(points, RECT{0, 0, 640, 480}, TRUE);
        triangles.MapPoint(1e6, -1e6, &X, &Y);
    }
    points.RotateSource(-17.0f, 0, 0, 640, 480, RECT{0, 0, 700, 600});
    CRasterImage image;
    image.width = 640;
    image.height = 480;
    RECT bounds;
    ComputeWarpBounds(image, points, &bounds);
    SyncGeoTiffGeoreference(image, points, tfw, kGeoTiffToImage);
    GetRecordGeoTransform(image, x, y, TRUE);
    return 0;
}
