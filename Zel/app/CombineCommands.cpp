#include "app/CombineCommands.h"

#include <cmath>

#include "app/ZelDoc.h"
#include "formats/ProjectionFile.h"
#include "georef/CoordSystem.h"
#include "georef/GeorefFiles.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"
#include "raster/ImageFile.h"

namespace {

constexpr const char *kMosaicFailed = "Error creating mosaic image.";

} // namespace

int BuildFileMosaic(const std::vector<std::string> &files, int columns, int rows, CRasterImage &target, int mode,
                    double overlapX, double overlapY, MosaicGeoreference *placed)
{
    return BuildMosaic(files, columns, rows, target, mode, overlapX, overlapY, &GetImageGeoTransform, placed);
}

namespace {

// The mosaic's georeference and the coordinate system of its first image.
void GeoreferenceMosaic(CZelDoc &doc, const MosaicGeoreference &placed, const std::string &firstFile)
{
    const CRasterImage &image = doc.Raster().Image();
    const double *x = placed.x, *y = placed.y;
    const double scale = std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(y[0]) + std::fabs(y[1]);
    if (std::fabs(x[2]) * (double(image.width) + image.height) <= 1e-9 * scale &&
        std::fabs(y[2]) * (double(image.width) + image.height) <= 1e-9 * scale) {
        doc.Georef().EditWorldFile()->Set(x[0], x[1], x[3], y[0], y[1], y[3]);
    } else {
        auto points = doc.Georef().EditControlPoints();
        points->RemoveAll();
        for (const auto &c : {std::pair<double, double>{0, 0}, {double(image.width), 0},
                              {double(image.width), double(image.height)}, {0, double(image.height)}}) {
            const double u = c.first, v = c.second;
            points->AddCopy(CControlPt(u, v, x[0] * u + x[1] * v + x[2] * u * v + x[3],
                                       y[0] * u + y[1] * v + y[2] * u * v + y[3]));
        }
    }
    CRasterImage first;
    std::string system;
    if (LoadImageFile(firstFile.c_str(), &first, CImageFileReporter(true)) == 1 && first.geoCrsCode > 0)
        system = CoordSysFromEpsg(first.geoCrsCode);
    if (system.empty())
        system = CoordSysFromWkt(ReadProjectionBeside(firstFile));
    if (!system.empty())
        doc.Georef().SetCoordSys(system);
}

} // namespace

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
    MosaicGeoreference placed;
    const int built = doc->OnNewDocument()
                          ? BuildFileMosaic(dialog.files, dialog.columns, dialog.rows,
                                            *doc->Raster().EditImage(DocEditCount::NotCounted), mode,
                                            dialog.leftOverlap / 100.0, dialog.topOverlap / 100.0, &placed)
                          : 0;
    if (built == kMosaicCancelled)
        return nullptr;
    if (built != 1) {
        Ui().Message(kMosaicFailed, MsgIcon::Warning);
        return nullptr;
    }
    if (placed.present)
        GeoreferenceMosaic(*doc, placed, dialog.files.front());
    // Its pixels are in no file yet.
    doc->ImagePixelsChanged();
    doc->UpdateWorkspaceRect();
    return doc;
}
