// The documents the main frame's Fusion and Mosaic commands create: a new
// image document built from the files their dialogs chose, ready for a
// window, or null after the failure has been reported.
#ifndef ZEL_APP_COMBINECOMMANDS_H
#define ZEL_APP_COMBINECOMMANDS_H

#include <memory>
#include <string>
#include <vector>

#include "raster/CombineImages.h"

class CZelDoc;
struct CFusionDlgModel;
struct CMosaicDlgModel;

// The mosaic with the georeferencing of the images' files; a mosaic placed
// by it gets its georeference into *placed (when given).
int BuildFileMosaic(const std::vector<std::string> &files, int columns, int rows, CRasterImage &target, int mode,
                    double overlapX, double overlapY, MosaicGeoreference *placed = nullptr);

// "Error creating mosaic image." when the image cannot be built (also for
// the fusion: its own message).
std::unique_ptr<CZelDoc> CreateFusionDocument(const CFusionDlgModel &dialog);
// A cancelled overlap search ends without the failure's message. A mosaic
// placed by the tiles' georeference is georeferenced itself: a world
// transform (control points at its corners when the tiles' transform is not
// affine), in the first image's coordinate system (its GeoTIFF keys or the
// .prj beside it).
std::unique_ptr<CZelDoc> CreateMosaicDocument(const CMosaicDlgModel &dialog);

#endif
