#include "app/CombineCommands.h"

#include "app/ZelDoc.h"
#include "georef/GeorefFiles.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"

namespace {

constexpr const char *kMosaicFailed = "Error creating mosaic image.";

} // namespace

int BuildFileMosaic(const std::vector<std::string> &files, int columns, int rows, CRasterImage &target, int mode,
                    double overlapX, double overlapY)
{
    return BuildMosaic(files, columns, rows, target, mode, overlapX, overlapY, &GetImageGeoTransform);
}

std::unique_ptr<CZelDoc> CreateFusionDocument(const CFusionDlgModel &dialog)
{
    auto doc = std::make_unique<CZelDoc>();
    if (!doc->OnNewDocument() ||
        !FuseColorPlanes(*doc->Raster().EditImage(DocEditCount::NotCounted), dialog.redPath.c_str(),
                         dialog.greenPath.c_str(), dialog.bluePath.c_str())) {
        Ui().Message(kMosaicFailed, MsgIcon::Warning);
        return nullptr;
    }
    doc->ImagePixelsChanged();
    doc->UpdateWorkspaceRect();
    return doc;
}

std::unique_ptr<CZelDoc> CreateMosaicDocument(const CMosaicDlgModel &dialog)
{
    auto doc = std::make_unique<CZelDoc>();
    const int mode = dialog.Mode();
    const int built = doc->OnNewDocument()
                          ? BuildFileMosaic(dialog.files, dialog.columns, dialog.rows,
                                            *doc->Raster().EditImage(DocEditCount::NotCounted), mode,
                                            dialog.leftOverlap / 100.0, dialog.topOverlap / 100.0)
                          : 0;
    if (built == kMosaicCancelled)
        return nullptr;
    if (built != 1) {
        Ui().Message(kMosaicFailed, MsgIcon::Warning);
        return nullptr;
    }
    if (mode == kMosaicGeoreferenced) {
        // The mosaic's georeference is the first image's, loaded without asking.
        const bool quiet = doc->IsQuiet();
        doc->SetQuiet(true);
        doc->Georef().OpenGeoreferenceCompanion(dialog.files.front().c_str());
        doc->SetQuiet(quiet);
    }
    // Its pixels are in no file yet.
    doc->ImagePixelsChanged();
    doc->UpdateWorkspaceRect();
    return doc;
}
