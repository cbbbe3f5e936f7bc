// The documents the main frame's Fusion and Mosaic commands create: a new
// image document whose image the operation of its kind built
// (CImageOp::FuseColorPlanes, CImageOp::BuildMosaic), ready for a window,
// or null after the failure has been reported.
#ifndef ZEL_APP_COMBINECOMMANDS_H
#define ZEL_APP_COMBINECOMMANDS_H

#include <memory>

class CZelDoc;
struct CFusionDlgModel;
struct CMosaicDlgModel;

// "Error creating mosaic image." when the image cannot be built (also for
// the fusion: its own message).
std::unique_ptr<CZelDoc> CreateFusionDocument(const CFusionDlgModel &dialog);
// A cancelled overlap search ends without the failure's message. A mosaic
// placed by the tiles' georeference is georeferenced itself (as
// CImageOp::BuildMosaic says).
std::unique_ptr<CZelDoc> CreateMosaicDocument(const CMosaicDlgModel &dialog);

#endif
