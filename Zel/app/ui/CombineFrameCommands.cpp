#include "app/ui/CombineFrameCommands.h"

#include "app/CombineCommands.h"
#include "app/ZelDoc.h"
#include "app/ui/Application.h"
#include "raster/CombineDlgModels.h"
#include "res/Resource.h"

void RegisterCombineFrameCommands(CZelApp &app)
{
    // Both are always enabled: they need no open document.
    app.Commands().On(ID_IMAGE_FUSION, [&app] {
        CFusionDlgModel model;
        CCombineDialogs *dialogs = GetCombineDialogs();
        if (!dialogs || !dialogs->RunFusion(model))
            return;
        if (std::unique_ptr<CZelDoc> doc = CreateFusionDocument(model))
            app.AddDocumentWindow(std::move(doc), "fusion");
    });
    app.Commands().On(ID_IMAGE_MOSAIC, [&app] {
        CMosaicDlgModel model;
        CCombineDialogs *dialogs = GetCombineDialogs();
        if (!dialogs || !dialogs->RunMosaic(model))
            return;
        if (std::unique_ptr<CZelDoc> doc = CreateMosaicDocument(model))
            app.AddDocumentWindow(std::move(doc), "mosaic");
    });
}
