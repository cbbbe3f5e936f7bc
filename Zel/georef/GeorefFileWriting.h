// What writing an image's georeference files beside it needs besides the
// readers and writers of GeorefFiles.h: the names GDAL reads world files
// under, and the KML overlay of an image (GeorefFiles.cpp).
#ifndef ZEL_GEOREF_GEOREFFILEWRITING_H
#define ZEL_GEOREF_GEOREFFILEWRITING_H

#include <string>
#include <vector>

class TextFileWriter;

// The extensions of world files, as GDAL reads them beside images, lower
// case without the dot: "tfw", "jgw", "bpw", "pgw", "gfw", the long forms
// ("tifw", "pngw", ...) and "wld" last.
const std::vector<std::string> &WorldFileExtensions();
// The world file's extension GDAL looks for first beside an image of this
// name: the first and last letters of its extension and "w" ("tfw" for
// ".tif" and ".tiff", "jgw" for ".jpg", "pgw" for ".png"); "wld" for a name
// without such an extension.
std::string WorldFileExtensionFor(const std::string &imagePath);

// A KML ground overlay of the image named imageName (its href) whose
// pixel-to-longitude/latitude affine transform is x, y (corner
// coordinates): a LatLonBox when the image's top is north and its left
// west, else a gx:LatLonQuad of its four corners (a turned or mirrored
// image). CControlPtList::ReadKmlCorners reads either.
void WriteKmlOverlay(TextFileWriter &file, const std::string &imageName, const double x[3], const double y[3],
                     double width, double height);

#endif
