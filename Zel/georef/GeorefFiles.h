// The files that carry an image's georeference in and out besides GeoTIFF
// keys: our control-point files (.cpt), the six-line world files (.tfw,
// .jgw, .bpw, .wld), raster tables (.tab) and the LatLonBox of a KML file.
// The readers and writers themselves are members of CControlPtList and CTfw
// (ControlPt.h, Tfw.h); this header holds what goes with them: the KML
// helpers, the search for such a file beside an image, and the transform of
// an image from whatever georeference it carries.
//
// Pixel convention. Our image coordinates put the top-left corner of the
// image at (0, 0), so the centre of pixel (i, j) is (i + 0.5, j + 0.5);
// CTfw and control-point sources use them. A world file gives the map
// position of the centre of the top-left pixel, so reading and writing one
// moves C and F by half a pixel; raster tables and KML boxes are in corner
// coordinates already.
#ifndef ZEL_GEOREF_GEOREFFILES_H
#define ZEL_GEOREF_GEOREFFILES_H

#include <string>
#include <vector>

#include "georef/ControlPt.h"
#include "georef/Tfw.h"
#include "raster/RasterImage.h"

// The kinds of georeference file, by extension.
enum class GeorefFileKind { None, ControlPoints, WorldFile, Table, Kml };

// By the extension, in any case: ".cpt", a world file's (WorldFileExtensions),
// ".tab", ".kml"; None for anything else.
GeorefFileKind GeorefKindOfPath(const std::string &path);

// The first file beside the image (its path with the extension replaced)
// in the order .cpt, the world files (WorldFileExtensions), .tab, .kml; each
// extension is tried in lower case, then in upper case. Empty when there
// is none.
std::string FindGeoreferenceCompanion(const std::string &imagePath);

// One value of a KML box from a line holding "<north>52.1</north>" and the
// like: the text between the tags, blanks aside, must be a finite number.
// FALSE when the line lacks either tag or the number.
BOOL ReadKmlValue(const std::string &line, const char *openTag, const char *closeTag, double *value);
// The four values of the file's first LatLonBox. FALSE when the file cannot
// be read, a line with one of the tags does not give its number, or one of
// the four is missing; *reason (when given) then says which.
BOOL ReadKmlBox(const char *path, double *north, double *south, double *east, double *west,
                std::string *reason = nullptr);

// The image's bilinear transform from pixels to map coordinates (map to
// pixels with inverse), for the mosaic builder: from the record's GeoTIFF
// fields, else from the first companion file beside imagePath (read
// without a question). FALSE when there is none or it cannot be used.
BOOL GetImageGeoTransform(const char *imagePath, const CRasterImage &image, double xCoef[4], double yCoef[4],
                          BOOL inverse);

// Whether the points can place the image: three or more, and among them
// three that span a triangle both on the image and on the map.
bool ControlPointsSpan(const CControlPtList &points);

// A number as the shortest fixed-point text that reads back as the same
// double ("0.5", "452000", "0.00008333333333333333"); a zero is "0".
std::string RoundTripNumber(double value);

#endif
