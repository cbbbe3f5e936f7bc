/*
 * Runs the header dialog and opens the header it names as a document in a new window; a refused or
 * absent dialog ends the command silently, a failed open with a message.
 */
#include "app/ui/RawImportCommand.h"

#include <memory>

#include "app/ZelDoc.h"
#include "app/ui/Application.h"
#include "platform/UiServices.h"
#include "raster/HeaderDlgModel.h"
#include "res/Resource.h"

namespace {

void ImportRawImage(CZelApp &app)
{
    CHeaderDlgModel model;
    CHeaderDialogRunner *runner = GetHeaderDialogRunner();
    if (!runner || !runner->RunHeaderDlg(model))
        return;
    auto doc = std::make_unique<CZelDoc>();
    if (!doc->OnOpenDocument(model.headerPath.c_str())) {
        Ui().Message("Error opening image.");
        return;
    }
    // Ownership passes to the application only after a successful open; on the failure path above,
    // the unique_ptr deletes the document.
    app.AddDocumentWindow(std::move(doc), model.headerPath);
}

} // namespace

void RegisterRawImportCommand(CZelApp &app)
{
    app.Commands().On(ID_FILE_IMPORT_RAW, [&app] { ImportRawImage(app); });
}
