#include "app/ui/ScanCommands.h"

#include <memory>

#include <QWidget>

#include "app/CommandRouter.h"
#include "app/ZelDoc.h"
#include "app/ui/Application.h"
#include "pixkit.h"
#include "raster/Twain.h"
#include "res/Resource.h"

namespace {

bool ScannerAvailable()
{
    CTwain twain;
    return twain.IsAvailable();
}

void ScanImage(QWidget *frame)
{
    CRasterImage scanned;
    {
        CTwain twain(&scanned);
        twain.SetParentWindow(frame);
        if (!twain.Acquire(frame))
            return; // no window for a scan that did not come
    }
    // A scan exists nowhere else: the document takes it as a change of its
    // image, and closing the window asks about saving it.
    auto doc = std::make_unique<CZelDoc>();
    if (!doc->OnNewDocument() || doc->Raster().Apply(CImageOp::ReplaceImage(scanned)) != 1)
        return;
    if (CZelApp *app = GetZelApp())
        app->AddDocumentWindow(std::move(doc), "NewImage");
}

} // namespace

void RegisterScanCommands(CCommandMap &commands, QWidget *frame)
{
    const auto available = [](CCmdUI &ui) { ui.Enable(ScannerAvailable()); };
    commands.On(ID_FILE_SCAN, [frame] { ScanImage(frame); }, available);
    commands.On(
        ID_FILE_SELECT_SCANNER,
        [frame] {
            CTwain twain;
            twain.SelectSource(frame);
        },
        available);
}
