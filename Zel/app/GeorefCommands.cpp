/*
 * Runs the dialogs for loading and saving control points and for writing an image world file or
 * raster table. Each command proposes a name from the document's paths, lets the user choose, and
 * picks the format by the extension of the chosen path. Loading returns an outcome that tells the
 * caller whether the georeference changed and whether to repaint. The two tests at the end tell
 * whether there is anything to save.
 */
#include "app/GeorefCommands.h"

#include "app/ZelDoc.h"
#include "georef/GeorefFiles.h"
#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

namespace {

// The entry picked here only narrows what the dialog shows; the loader is chosen later from the
// file's extension.
const char kLoadFilter[] =
    "Control Point Files |*.cpt;*.tfw;*.jgw;*.wld;*.bpw;*.tab;*.kml|Control Points (*.cpt)|*.cpt|World Files "
    "(*.tfw,*.jgw,*.wld,*.bpw)|*.tfw;*.jgw;*.wld;*.bpw|TAB Files (*.tab)|*.tab|KML Files (*.kml)|*.kml|All Files "
    "(*.*)|*.*||";
const char kSaveFilter[] = "Control Point Files (*.cpt)|*.cpt| All Files (*.*)|*.*||";
const char kWorldFilter[] = "Image World File (*.TFW) |*.TFW|Image TAB File (*.TAB) |*.TAB||";
const char kCannotGenerate[] = "Can not generate image world file. Please check your selected control points.";

} // namespace

std::string ProposedControlPointLoadName(const CZelDoc &doc)
{
    // A loaded image wins over the vector file here, while the save proposal below asks for the
    // image last.
    if (doc.Raster().Image().pixels)
        return WithExtension(doc.Settings().imagePath, "cpt");
    if (!doc.Settings().vectorPath.empty())
        return WithExtension(doc.Settings().vectorPath, "cpt");
    return "*.cpt";
}

std::string ProposedControlPointSaveName(const CZelDoc &doc)
{
    for (const std::string *path : {&doc.Settings().controlPointPath, &doc.Settings().vectorPath})
        if (!path->empty())
            return WithExtension(*path, "");
    if (doc.Raster().Image().pixels)
        return WithExtension(doc.Settings().imagePath, "");
    return std::string();
}

std::string ProposedWorldFileName(const CZelDoc &doc)
{
    return doc.Raster().Image().pixels ? WithExtension(doc.Settings().imagePath, "") : std::string();
}

CGeorefCommandOutcome RunLoadControlPointsCommand(CZelDoc &doc)
{
    CGeorefCommandOutcome outcome;
    const std::string path = Ui().ChooseOpenFile("Open", kLoadFilter, ProposedControlPointLoadName(doc));
    // Leaving the dialog without a path returns the untouched outcome.
    if (path.empty())
        return outcome;
    // Each loader has said what went wrong; the command adds its own word
    // only where it says something else.
    BOOL ok;
    switch (GeorefKindOfPath(path)) {
    case GeorefFileKind::WorldFile: {
        ok = doc.Georef().LoadFile(GeorefFileKind::WorldFile, path.c_str());
        if (!ok) {
            Ui().Message("Failed reading world file.", MsgIcon::Warning);
            return outcome;
        }
        // Declining to replace the control points loads nothing and keeps them.
        outcome.georeferenceChanged = doc.Georef().ControlPoints().IsEmpty();
        break;
    }
    case GeorefFileKind::Table:
    case GeorefFileKind::Kml: {
        // Both kinds share this branch, so the kind is asked again to pick the loader and the
        // failure message.
        const bool tab = GeorefKindOfPath(path) == GeorefFileKind::Table;
        ok = tab ? doc.Georef().LoadFile(GeorefFileKind::Table, path.c_str())
                 : doc.Georef().LoadFile(GeorefFileKind::Kml, path.c_str());
        if (!ok) {
            // A KML failure gets no message from this command.
            if (tab)
                Ui().Message(doc.Georef().GeoreferenceFailure(), MsgIcon::Warning);
            return outcome;
        }
        // Makes the next save proposal follow the loaded file's name, since that proposal looks at
        // this path first. Loading a world file leaves the path alone.
        doc.Settings().controlPointPath = WithExtension(path, ".CPT");
        outcome.georeferenceChanged = true;
        break;
    }
    // Any other extension is read as a control point file, including one picked through "All
    // Files".
    default:
        if (!doc.Georef().LoadFile(GeorefFileKind::ControlPoints, path.c_str()))
            return outcome;
        doc.Settings().controlPointPath = path;
        outcome.georeferenceChanged = true;
        break;
    }
    // Also reached when the user kept the old control points, so a repaint can be asked for with
    // georeferenceChanged still false.
    outcome.repaint = true;
    return outcome;
}

void RunSaveControlPointsCommand(CZelDoc &doc)
{
    std::string path = Ui().ChooseSaveFile("Save As", kSaveFilter, ProposedControlPointSaveName(doc));
    if (path.empty())
        return;
    // The extension has to come first: "scan" must become "scan.cpt" before an existing "SCAN.CPT"
    // can be matched.
    path = ExistingPathOfAnyCase(WithDefaultExtension(path, "cpt"));
    CBusyCursor busy;
    // The document reports a failure itself, and keeps the path it wrote.
    doc.Georef().SaveControlPointFile(path.c_str());
}

void RunSaveWorldFileCommand(CZelDoc &doc)
{
    std::string path = Ui().ChooseSaveFile("Save As", kWorldFilter, ProposedWorldFileName(doc));
    if (path.empty())
        return;
    // A file there in another case ("scan.tfw") is replaced, not doubled.
    path = ExistingPathOfAnyCase(WithDefaultExtension(path, "TFW"));
    // Decided from the completed path: "scan.tab" makes a table, while a bare "scan" has already
    // become a TFW name.
    const bool tab = GeorefKindOfPath(path) == GeorefFileKind::Table;
    // A refusal or failure here ends the command before any georeference file is written.
    if (!doc.SaveImageFirst(tab ? "the raster table" : "the world file", CZelDoc::ImageFit::Frame, &path))
        return;
    // Three points are the least that fix an affine transform: six unknowns, two equations per
    // point. With that many the points take precedence over a loaded world file, which is not
    // tried even when their save fails.
    if (doc.Georef().ControlPoints().GetCount() >= 3) {
        // Read only after the image step, so that a path set there is the one written.
        const std::string imageName = CFilePath(doc.Settings().imagePath).GetFileName();
        if (!doc.Georef().ControlPoints().SaveGeoreferenceFile(path.c_str(), imageName.c_str(), tab ? TRUE : FALSE,
                                                      TableCoordSys(doc.Georef())))
            Ui().Message(kCannotGenerate, MsgIcon::Error);
        return;
    }
    if (!doc.Georef().WorldFile().IsPresent())
        return;
    // A raster table needs tie points; six world-file lines under a ".tab"
    // name would only mislead the programs that read it.
    if (tab) {
        Ui().Message(kCannotGenerate, MsgIcon::Error);
        return;
    }
    if (!doc.Georef().WorldFile().WriteWorldFile(path.c_str()))
        Ui().Message("Error saving image world file.", MsgIcon::Error);
}

// A world transform is saved as the control points of its corners.
bool CanSaveControlPoints(const CZelDoc &doc)
{
    // A single control point is enough here, unlike for a world file.
    return !doc.Georef().ControlPoints().IsEmpty() || doc.Georef().WorldFile().IsPresent();
}

bool CanSaveWorldFile(const CZelDoc &doc)
{
    // The same limit as the command's own test: two points are too few, three will do.
    return doc.Georef().ControlPoints().GetCount() > 2 || doc.Georef().WorldFile().m_type == 3;
}
