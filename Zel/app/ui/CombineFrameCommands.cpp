#include "app/ui/CombineFrameCommands.h"

#include "app/CombineCommands.h"
#include "app/ZelDoc.h"
#include "app/ui/Application.h"
#include "raster/CombineDlgModels.h"
#include "res/Resource.h"

namespace {

// Runs the dialog; after OK the document built from its model gets a window.
template <class Model>
void RunBuilder(CZelApp &app, bool (CCombineDialogs::*run)(Model &),
                std::unique_ptr<CZelDoc> (*build)(const Model &), const char *title)
{
    Model model;
    CCombineDialogs *dialogs = Prompts<CCombineDialogs>::Get();
    if (!dialogs || !(dialogs->*run)(model))
        return;
    if (std::unique_ptr<CZelDoc> doc = build(model))
        app.AddDocumentWindow(std::move(doc), title);
}

} // namespace

void RegisterCombineFrameCommands(CZelApp &app)
{
    // Both are always enabled: they need no open document.
    app.Commands().On(ID_IMAGE_FUSION,
                      [&app] { RunBuilder(app, &CCombineDialogs::RunFusion, &CreateFusionDocument, "fusion"); });
    app.Commands().On(ID_IMAGE_MOSAIC,
                      [&app] { RunBuilder(app, &CCombineDialogs::RunMosaic, &CreateMosaicDocument, "mosaic"); });
}
