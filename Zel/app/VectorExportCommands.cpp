/*
 * Both export commands follow the same path: propose a name, let the user choose, complete the
 * extension, derive the format from it, and hand the work to doc.ExportVector. A failure is turned
 * into a message by WriteFailureMessage.
 */
#include "app/VectorExportCommands.h"

#include "platform/FilePath.h"
#include "platform/SafeFile.h"
#include "platform/UiHelpers.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"

namespace {

std::string WithoutExtension(const std::string &path)
{
    CFilePath p(path);
    p.SetExtension("");
    return p.GetFullPath();
}

// The Save dialog's default format, whose extension is added when the
// name has none.
std::string WithDefaultExtension(const std::string &path, int code)
{
    // "roads" gets the extension belonging to code, while "roads.xyz" is returned unchanged, even
    // if no format uses that extension.
    CFilePath p(path);
    if (!p.Extension().empty())
        return path;
    p.SetExtension(OwnExtension(code).c_str());
    return p.GetFullPath();
}

} // namespace

std::string ProposedVectorExportName(const CZelDoc &doc)
{
    if (!doc.Settings().vectorPath.empty())
        return WithoutExtension(doc.Settings().vectorPath);
    if (doc.Raster().Image().pixels)
        return WithoutExtension(doc.Settings().imagePath);
    return std::string();
}

std::string ProposedPointExportName(const CZelDoc &doc)
{
    if (!doc.Settings().pointPath.empty())
        return doc.Settings().pointPath;
    if (doc.Raster().Image().pixels) {
        CFilePath p(doc.Settings().imagePath);
        p.SetExtension(OwnExtension(kExportPnt).c_str());
        return p.GetFullPath();
    }
    return "*." + OwnExtension(kExportPnt);
}

BOOL RunExportVectorCommand(CZelDoc &doc)
{
    std::string path = Ui().ChooseSaveFile("Export Vector", FilterText(VectorExportFilters()), ProposedVectorExportName(doc));
    if (path.empty())
        return TRUE;
    path = WithDefaultExtension(path, kExportGen);
    // The extension alone chooses the format, whatever filter was shown.
    ForgetFileError();
    // The extension must be complete by now, because the format code is read from it. The stored
    // file error is cleared just before the export, so that WriteFailureMessage cannot pick up one
    // from an earlier operation.
    if (!doc.ExportVector(path.c_str(), VectorExportCodeFromPath(path))) {
        Ui().Message(WriteFailureMessage("Error saving vector file."), MsgIcon::Warning);
        return FALSE;
    }
    return TRUE;
}

bool CanExportPointLayer(const CZelDoc &doc)
{
    return !doc.Vectors().Points().IsEmpty();
}

BOOL RunExportPointLayerCommand(CZelDoc &doc)
{
    bool mapped = false;
    // Asked before the file is chosen. With fewer than 3 control points there is no question and
    // the points are written unmapped.
    if (doc.Georef().ControlPoints().GetCount() >= 3)
        mapped = Ui().AskYesNo("Apply mapping using the selected control points?", Answer::Yes) == Answer::Yes;
    std::string path = Ui().ChooseSaveFile("Export Point Layer", FilterText(PointExportFilters()), ProposedPointExportName(doc));
    if (path.empty())
        return TRUE;
    path = WithDefaultExtension(path, kExportPnt);
    BOOL ok;
    {
        // The inner block ends the busy cursor before a failure message is shown.
        CBusyCursor busy;
        const int code = PointExportCodeFromPath(path);
        ForgetFileError();
        ok = doc.ExportVector(path.c_str(), PointLayerFormat(code), CVectorExport::PointLayer(mapped));
    }
    if (!ok)
        Ui().Message(WriteFailureMessage("Error saving point file."), MsgIcon::Warning);
    // Stored even after a failed export, so the next point export proposes the same name again.
    doc.Settings().pointPath = path;
    return ok;
}
