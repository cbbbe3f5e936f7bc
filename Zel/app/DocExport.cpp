// The document's vector exports. The format registry chooses the writer;
// here the document hands it its lists and image facts, fits the transform
// the chosen mapping needs, and reports the outcome.
//
// Every export chooses its mapping (and fits its transform) before the
// output file is created, and writes through a temporary file that is
// renamed into place only when everything was written: a failure never
// leaves a partial file and never changes the document.
#include "app/ZelDoc.h"

#include "formats/FormatRegistry.h"
#include "platform/SafeFile.h"
#include "platform/UiHelpers.h"

namespace {

const char *const kBadControlPoints = "Bad control points for mapping, please reselect.";
const char *const kCannotWriteFile = "Can not write the file.";

// A writer's failure: its message with the file's reason; a writer with
// no message leaves the reason to the command that ran it.
void ReportWriteFailure(const CZelDoc &doc, const char *failed)
{
    const std::string text = WriteFailureMessage(failed);
    if (!text.empty())
        doc.Report(text, MsgIcon::Error);
}

// A written file's note (something its format could not hold) is said
// once the file is there; true when it was written.
bool Written(const CZelDoc &doc, const CVectorWriteResult &result)
{
    if (result.status != WriteStatus::Written)
        return false;
    if (!result.note.empty())
        doc.Report(result.note, MsgIcon::Warning);
    return true;
}

// Formats whose writers this program does not have yet.
BOOL ReportUnsupportedFormat(const CZelDoc &doc)
{
    doc.Report("This vector format cannot be written by this version of the program.", MsgIcon::Error);
    return FALSE;
}

enum MappingStatus { kMappingReady, kFitFailed, kTfwFailed, kTrianglesFailed };

// The document's triangle list, built from the control points when it is
// empty; a list that holds triangles is used as it is.
bool EnsureTriangles(CZelDoc &doc)
{
    if (!doc.Vectors().Triangles().IsEmpty())
        return true;
    return doc.Vectors()
               .EditTriangles(DocEditCount::NotCounted)
               ->Triangulate(doc.Georef().ControlPoints(), doc.Workspace(), FALSE) &&
           !doc.Vectors().Triangles().IsEmpty();
}

CExportMapping Identity()
{
    const double x[4] = {1, 0, 0, 0}, y[4] = {0, 1, 0, 0};
    return CExportMapping::Records(x, y, kTransformBilinear);
}

// The mapping of a method, its transform fitted now.
MappingStatus PrepareMapping(CZelDoc &doc, MappingMethod method, bool identityWhenMissing, CExportMapping *mapping)
{
    switch (method) {
    case MappingMethod::BiLinear: {
        if (identityWhenMissing && doc.Georef().ControlPoints().GetCount() <= 2) {
            *mapping = Identity();
            return kMappingReady;
        }
        double x[4], y[4];
        if (!doc.Georef().FitBilinearTransform(x, y))
            return kFitFailed;
        *mapping = CExportMapping::Records(x, y, kTransformBilinear);
        return kMappingReady;
    }
    case MappingMethod::UseTfw: {
        if (identityWhenMissing && !doc.Georef().WorldFile().IsPresent()) {
            *mapping = Identity();
            return kMappingReady;
        }
        double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
        if (!doc.Georef().WorldFile().GetAffine(x, y, FALSE))
            return kTfwFailed;
        *mapping = CExportMapping::Records(x, y, kTransformAffine);
        return kMappingReady;
    }
    case MappingMethod::Triangulation:
        if (!EnsureTriangles(doc))
            return kTrianglesFailed;
        *mapping = CExportMapping::Triangles(&doc.Vectors().Triangles());
        return kMappingReady;
    case MappingMethod::VerticalFlip:
        *mapping = CExportMapping::VerticalFlip(doc.Workspace());
        return kMappingReady;
    default:
        *mapping = CExportMapping::Image();
        return kMappingReady;
    }
}

CExportSource SourceOf(const CZelDoc &doc)
{
    CExportSource source;
    source.lines = &doc.Vectors().Lines();
    source.points = &doc.Vectors().Points();
    source.notes = &doc.Vectors().Notes();
    source.layers = &doc.Vectors().Layers();
    source.workspace = doc.Workspace();
    source.imageWidth = doc.Raster().Image().width;
    source.imageHeight = doc.Raster().Image().height;
    source.xResolution = doc.Raster().Image().xResolution;
    source.yResolution = doc.Raster().Image().yResolution;
    source.resolutionUnit = doc.Raster().Image().resolutionUnit;
    source.coordSys = doc.Georef().CoordSys();
    return source;
}

// Nothing to write is said before the format's dialog, and no file is
// written: the dialog's export counts that as no failure and the
// document's paths stay; the exports without a dialog (scripts, batch
// runs) fail with it, writing no file that would pass for the document's
// data.
bool HasDataFor(CZelDoc &doc, const CVectorWriter &writer, const CExportSource &source)
{
    if (writer.HasDataToWrite(source))
        return true;
    doc.Report(writer.NothingToWriteMessage(), MsgIcon::Error);
    return false;
}

BOOL ExportWithOptions(CZelDoc &doc, const CVectorWriter &writer, const char *path, const CExportOptionsModel &options)
{
    const std::string target = path ? path : "";
    const CExportSource source = SourceOf(doc);
    const CMappingRequest request = writer.Mapping(options, source);
    if (request.remember)
        doc.Settings().mappingMethod = MappingMethodToStored(request.method);
    CBusyCursor busy;

    CExportMapping mapping = request.mapping;
    const bool mapped = request.method == MappingMethod::BiLinear || request.method == MappingMethod::UseTfw ||
                        request.method == MappingMethod::Triangulation;
    if (!request.given && mapped && !CheckGeoreferenceLoaded(doc))
        return FALSE;
    if (!request.given) {
        const MappingStatus status = PrepareMapping(doc, request.method, request.identityWhenMissing, &mapping);
        if (status == kTrianglesFailed) {
            doc.Report(writer.TrianglesFailedMessage(), writer.TrianglesFailedIcon());
            return FALSE;
        }
        if (status != kMappingReady) {
            doc.Report(status == kTfwFailed ? writer.TfwFailedMessage() : writer.BadControlPointsMessage(),
                       MsgIcon::Question);
            return FALSE;
        }
    }
    CVectorWriteSettings settings = writer.Settings(options);
    settings.options = options;
    ForgetFileError();
    const CVectorWriteResult result = writer.Write(target, source, mapping, settings);
    if (result.status == WriteStatus::Unmapped) {
        doc.Report(writer.BadControlPointsMessage(), MsgIcon::Question);
        return FALSE;
    }
    if (!Written(doc, result)) {
        if (result.status == WriteStatus::Failed)
            ReportWriteFailure(doc, writer.WriteFailedMessage());
        return FALSE;
    }
    // A vertically flipped file holds mirrored values: it is not the
    // document's file.
    if (request.given || request.method != MappingMethod::VerticalFlip) {
        if (writer.Remembers() == RememberedPath::VectorFile)
            doc.Settings().vectorPath = target;
        else if (writer.Remembers() == RememberedPath::PointFile)
            doc.Settings().pointPath = target;
    }
    return TRUE;
}

// The export with options: the installed prompt shows the format's dialog;
// without one, and always in batch runs, the options keep their initial
// values as if OK was pressed.
BOOL ExportWithDialog(CZelDoc &doc, const CVectorWriter &writer, const char *path)
{
    if (!HasDataFor(doc, writer, SourceOf(doc)))
        return TRUE;
    CExportOptionsModel options = writer.InitialOptions(GetExportFacts(doc));
    CExportOptionsPrompt *prompt = Prompts<CExportOptionsPrompt>::Get();
    if (prompt && !doc.IsQuiet()) {
        // The DXF dialog may set the image's resolution; no pixel changes.
        bool accepted = false;
        doc.EditPixels([&](CRasterImage &image) {
            accepted = writer.EditOptions(*prompt, options, image);
            return false;
        });
        if (!accepted)
            return TRUE;
    }
    // An attribute file found in the dialog becomes the document's.
    const std::string attributes = writer.ChosenAttributeFile(options);
    if (!attributes.empty() && attributes != doc.Settings().attributePath)
        doc.Settings().attributePath = attributes;
    return ExportWithOptions(doc, writer, path, options);
}

// The batch form; the MIF writer adds points and notes, closed lines as
// regions, the document's clause and its IDs.
CVectorWriteSettings LinesOnly(const CZelDoc &doc, BOOL idAsZ, BOOL regions)
{
    CVectorWriteSettings settings;
    settings.regions = regions;
    settings.coordSys = doc.Georef().MifCoordSys();
    settings.idsAsIntegers = doc.Settings().decimalIds ? FALSE : TRUE;
    settings.points = settings.notes = FALSE;
    settings.idAsZ = idAsZ;
    settings.batchForm = true;
    return settings;
}

CVectorWriteSettings PointsOnly(BOOL idAsZ)
{
    CVectorWriteSettings settings;
    settings.lines = settings.notes = FALSE;
    settings.idAsZ = idAsZ;
    settings.pointLayer = true;
    return settings;
}

// --- Exports without a dialog ---

BOOL ExportBatchLines(CZelDoc &doc, const char *path, int code, BOOL regions)
{
    const CVectorWriter *writer = VectorFormats().WriterById(code);
    if (!writer || !writer->WritesBatchLines())
        return ReportUnsupportedFormat(doc);
    const CExportSource source = SourceOf(doc);
    if (!HasDataFor(doc, *writer, source))
        return FALSE;
    // Batch runs keep the IDs out of the coordinates; points and notes are
    // not written.
    const CVectorWriteSettings settings =
        LinesOnly(doc, doc.IsQuiet() ? FALSE : TRUE, regions || PolygonsByDefault(GetExportFacts(doc), code));
    const std::string target = path ? path : "";
    ForgetFileError();
    const CVectorWriteResult result =
        writer->Write(target, source, writer->ImageMapping(source, ImageUse::BatchLines), settings);
    if (!Written(doc, result)) {
        if (result.status != WriteStatus::Refused)
            ReportWriteFailure(doc, kCannotWriteFile);
        return FALSE;
    }
    if (writer->Remembers() == RememberedPath::VectorFile)
        doc.Settings().vectorPath = target;
    return TRUE;
}

BOOL ExportBatchMappedLines(CZelDoc &doc, const char *path, int code, BOOL regions)
{
    // Without control points or a world file: the identity, written in
    // the mapped form.
    CExportMapping mapping = Identity();
    if (doc.Georef().ControlPoints().GetCount() >= 3) {
        // A failed fit returns without a message of its own: the batch
        // log records the failed command.
        if (PrepareMapping(doc, MappingMethod::BiLinear, false, &mapping) != kMappingReady)
            return FALSE;
    } else if (doc.Georef().WorldFile().IsPresent()) {
        if (PrepareMapping(doc, MappingMethod::UseTfw, false, &mapping) != kMappingReady) {
            doc.Report("Error applying TFW data, data not saved.", MsgIcon::Question);
            return FALSE;
        }
    }
    const CVectorWriter *writer = VectorFormats().WriterById(code);
    if (!writer || !writer->WritesBatchLines())
        return ReportUnsupportedFormat(doc);
    if (!HasDataFor(doc, *writer, SourceOf(doc)))
        return FALSE;

    BOOL idAsZ = FALSE;
    if (writer->OffersIdAsZ() && !doc.IsQuiet())
        idAsZ = Ui().AskYesNo("Save vector ID as Z value?", Answer::No) == Answer::Yes ? TRUE : FALSE;
    const BOOL polygons = regions || PolygonsByDefault(GetExportFacts(doc), code);
    ForgetFileError();
    const CVectorWriteResult result =
        writer->Write(path ? path : "", SourceOf(doc), mapping, LinesOnly(doc, idAsZ, polygons));
    if (!Written(doc, result)) {
        if (result.status != WriteStatus::Refused)
            ReportWriteFailure(doc, kCannotWriteFile);
        return FALSE;
    }
    return TRUE;
}

const CVectorWriter *PointLayerWriterOf(int format)
{
    return IsPointLayerFormat(format) ? VectorFormats().WriterById(format) : nullptr;
}

BOOL ExportPointLayer(CZelDoc &doc, const char *path, int format)
{
    const CVectorWriter *writer = PointLayerWriterOf(format);
    if (!writer)
        return ReportUnsupportedFormat(doc);
    const std::string target = path ? path : "";
    const CExportSource source = SourceOf(doc);
    // The point layer's own file reports its failure and becomes the
    // document's point file.
    const bool ownFile = writer->Remembers() == RememberedPath::PointFile;
    ForgetFileError();
    if (!Written(doc, writer->Write(target, source, writer->ImageMapping(source, ImageUse::PointLayer),
                                    PointsOnly(TRUE)))) {
        if (ownFile)
            ReportWriteFailure(doc, writer->WriteFailedMessage());
        return FALSE;
    }
    if (ownFile)
        doc.Settings().pointPath = target;
    return TRUE;
}

BOOL ExportMappedPointLayer(CZelDoc &doc, const char *path, int format)
{
    if (doc.Georef().ControlPoints().GetCount() <= 2) {
        doc.Report("Need more than 3 control points to do the mapping.", MsgIcon::Question);
        return FALSE;
    }
    CExportMapping mapping;
    if (PrepareMapping(doc, MappingMethod::BiLinear, false, &mapping) != kMappingReady) {
        doc.Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    const CVectorWriter *writer = PointLayerWriterOf(format);
    if (!writer)
        return ReportUnsupportedFormat(doc);
    BOOL idAsZ = TRUE;
    if (writer->OffersIdAsZ())
        idAsZ = Ui().AskYesNo("Save point ID as Z value?", Answer::Yes) == Answer::Yes ? TRUE : FALSE;
    return Written(doc, writer->Write(path ? path : "", SourceOf(doc), mapping, PointsOnly(idAsZ))) ? TRUE : FALSE;
}

} // namespace

CExportFacts GetExportFacts(const CZelDoc &doc)
{
    CExportFacts facts;
    facts.controlPointCount = doc.Georef().ControlPoints().GetCount();
    facts.worldTransform = doc.Georef().WorldFile().IsPresent();
    facts.hasLines = !doc.Vectors().Lines().IsEmpty();
    facts.workspace = doc.Workspace();
    facts.hasPoints = !doc.Vectors().Points().IsEmpty();
    facts.hasNotes = !doc.Vectors().Notes().IsEmpty();
    facts.storedMappingMethod = doc.Settings().mappingMethod;
    facts.mifCoordSys = doc.Georef().MifCoordSys();
    facts.decimalIds = doc.Settings().decimalIds != FALSE;
    facts.attributePath = doc.Settings().attributePath;
    facts.polygonLines = doc.Vectors().Lines().HoldsPolygons();
    for (const CChain *c : doc.Vectors().Lines())
        if (c->GetCount() > 1 && !c->IsClosed(0)) {
            facts.openLines = true;
            break;
        }
    return facts;
}

BOOL CZelDoc::ExportVector(const char *path, int format, const CVectorExport &how)
{
    switch (how.form) {
    case CVectorExport::Form::BatchLines:
        return ExportBatchLines(*this, path, format, how.regions);
    case CVectorExport::Form::BatchMappedLines:
        return ExportBatchMappedLines(*this, path, format, how.regions);
    case CVectorExport::Form::PointLayer:
        return ExportPointLayer(*this, path, format);
    case CVectorExport::Form::MappedPointLayer:
        return ExportMappedPointLayer(*this, path, format);
    case CVectorExport::Form::Dialog:
    case CVectorExport::Form::Given:
        break;
    }
    const CVectorWriter *writer = VectorFormats().WriterById(format);
    if (!writer)
        return ReportUnsupportedFormat(*this);
    if (how.form == CVectorExport::Form::Dialog)
        return ExportWithDialog(*this, *writer, path);
    // The writer takes its options back by their type: options of another
    // format's model cannot be written by it.
    if (how.options.type() != writer->InitialOptions(GetExportFacts(*this)).type())
        return ReportUnsupportedFormat(*this);
    return ExportWithOptions(*this, *writer, path, how.options);
}
