#include "app/CombineCommands.h"

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"

namespace {

// A new document whose image the operation builds, or null: after the
// operation's message and "Error creating mosaic image." (also for the
// fusion: its own message) when it failed, silently when it was stopped.
std::unique_ptr<CZelDoc> BuildDocument(const CImagePixelOp &build)
{
    auto doc = std::make_unique<CZelDoc>();
    const int done = doc->OnNewDocument() ? doc->Raster().Apply(build) : 0;
    if (done == 1)
        return doc;
    if (done == 0)
        Ui().Message("Error creating mosaic image.", MsgIcon::Warning);
    return nullptr;
}

} // namespace

std::unique_ptr<CZelDoc> CreateFusionDocument(const CFusionDlgModel &dialog)
{
    return BuildDocument(
        CImageOp::FuseColorPlanes(dialog.redPath.c_str(), dialog.greenPath.c_str(), dialog.bluePath.c_str()));
}

std::unique_ptr<CZelDoc> CreateMosaicDocument(const CMosaicDlgModel &dialog)
{
    return BuildDocument(CImageOp::BuildMosaic(dialog.files, dialog.columns, dialog.rows, dialog.Mode(),
                                               dialog.leftOverlap / 100.0, dialog.topOverlap / 100.0));
}
