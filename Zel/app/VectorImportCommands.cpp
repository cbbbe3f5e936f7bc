/*
 * The three commands gather paths from choosers or a prompt, pass them to doc.ImportVector, and
 * return the redraw the view has to make. CVectorImport tells the document which kind of import is
 * meant; the plain vector import passes none.
 */
#include "app/VectorImportCommands.h"

#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "formats/VectImportGeo.h"
#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

namespace {

ImportRedraw AfterImport(const CZelDoc &doc)
{
    return doc.Raster().Image().pixels ? ImportRedraw::Repaint : ImportRedraw::FullView;
}

} // namespace

std::string ImportVectorFilter()
{
    return VectorImportFilterText();
}

ImportRedraw RunImportVectorCommand(CZelDoc &doc)
{
    std::string initial;
    if (doc.Raster().Image().pixels) {
        CFilePath p(doc.Settings().imagePath);
        p.SetExtension("");
        initial = p.GetFullPath();
    }
    const std::vector<std::string> paths = Ui().ChooseOpenFiles("Import Vector", ImportVectorFilter(), initial);
    if (paths.empty())
        return ImportRedraw::None;
    {
        CBusyCursor busy;
        // The result of each import is not looked at, so the redraw returned below does not depend
        // on how many files were read.
        for (const std::string &path : paths)
            doc.ImportVector(path.c_str());
    }
    return AfterImport(doc);
}

ImportRedraw RunImportGeoVectorCommand(CZelDoc &doc)
{
    std::string vectorPath, georefPath;
    int method = 0;
    // Exactly 3 control points are not enough here and lead to the dialog. In this branch
    // georefPath stays empty and method stays 0, and both are passed on that way.
    if (doc.Georef().ControlPoints().GetCount() > 3 || doc.Georef().WorldFile().IsPresent()) {
        vectorPath = Ui().ChooseOpenFile("Import Geo-Coded Vector", ImportVectorFilter(), std::string());
        if (vectorPath.empty())
            return AfterImport(doc);
    } else {
        std::string preset = doc.Settings().worldFilePath;
        // This branch is reached with at most 3 control points, so the test holds for exactly 3.
        // The world file path takes precedence over the control point path.
        if (preset.empty() && doc.Georef().ControlPoints().GetCount() >= 3)
            preset = doc.Settings().controlPointPath;
        CVectImportGeo dialog(preset, doc.Settings().mappingMethod);
        dialog.m_defaultPath = doc.Settings().imagePath;
        CVectImportGeoPrompt *prompt = Prompts<CVectImportGeoPrompt>::Get();
        // A prompt that is not registered counts as a cancelled dialog. The dialog's fields are
        // read only after Run returns true.
        if (!prompt || !prompt->Run(dialog))
            return AfterImport(doc);
        vectorPath = dialog.m_vectorPath;
        georefPath = dialog.m_controlPointPath;
        method = dialog.m_transform;
    }
    if (!doc.ImportVector(vectorPath.c_str(), CVectorImport::GeoVector(georefPath.c_str(), method))) {
        Ui().Message("Error reading geo-coded vector file.", MsgIcon::Warning);
        return ImportRedraw::None;
    }
    return AfterImport(doc);
}

ImportRedraw RunImportPointLayerCommand(CZelDoc &doc)
{
    std::string initial = doc.Settings().pointPath;
    // The last point file comes first, then the image's name with the point extension, then a bare
    // wildcard.
    if (initial.empty() && doc.Raster().Image().pixels) {
        CFilePath p(doc.Settings().imagePath);
        p.SetExtension(OwnExtension(kExportPnt).c_str());
        initial = p.GetFullPath();
    } else if (initial.empty()) {
        initial = "*." + OwnExtension(kExportPnt);
    }
    const std::string path = Ui().ChooseOpenFile("Import Point Layer", FilterText(PointImportFilters()), initial);
    if (path.empty())
        return ImportRedraw::None;
    BOOL ok;
    {
        CBusyCursor busy;
        ok = doc.ImportVector(path.c_str(), CVectorImport::PointFile());
    }
    if (!ok) {
        Ui().Message("Error reading point layer.", MsgIcon::Warning);
        return ImportRedraw::None;
    }
    // Remembered only after a successful read, unlike the point export, which stores its path in
    // either case.
    doc.Settings().pointPath = path;
    return AfterImport(doc);
}
