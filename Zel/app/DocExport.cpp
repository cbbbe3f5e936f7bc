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
#include "platform/UiHelpers.h"

namespace {

const char *const kBadControlPoints = "Bad control points for mapping, please reselect.";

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
    if (!doc.Triangles().IsEmpty())
        return true;
    return doc.EditTriangles(DocEditCount::NotCounted)->Triangulate(doc.ControlPoints(), doc.Workspace(), FALSE) &&
           !doc.Triangles().IsEmpty();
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
        if (identityWhenMissing && doc.ControlPoints().GetCount() <= 2) {
            *mapping = Identity();
            return kMappingReady;
        }
        double x[4], y[4];
        if (!doc.FitBilinearTransform(x, y))
            return kFitFailed;
        *mapping = CExportMapping::Records(x, y, kTransformBilinear);
        return kMappingReady;
    }
    case MappingMethod::UseTfw: {
        if (identityWhenMissing && !doc.WorldFile().IsPresent()) {
            *mapping = Identity();
            return kMappingReady;
        }
        double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
        if (!doc.WorldFile().GetAffine(x, y, FALSE))
            return kTfwFailed;
        *mapping = CExportMapping::Records(x, y, kTransformAffine);
        return kMappingReady;
    }
    case MappingMethod::Triangulation:
        if (!EnsureTriangles(doc))
            return kTrianglesFailed;
        *mapping = CExportMapping::Triangles(&doc.Triangles());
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
    source.lines = &doc.Lines();
    source.points = &doc.Points();
    source.notes = &doc.Notes();
    source.layers = &doc.Layers();
    source.workspace = doc.Workspace();
    source.imageWidth = doc.Image().width;
    source.imageHeight = doc.Image().height;
    source.xResolution = doc.Image().xResolution;
    source.yResolution = doc.Image().yResolution;
    source.resolutionUnit = doc.Image().resolutionUnit;
    source.coordSys = doc.CoordSys();
    return source;
}

const CVectorWriter &Writer(int code)
{
    return *VectorFormats().WriterById(code);
}

// Nothing to write is said before the format's dialog, and is no failure:
// no file is written and the document's paths stay. The exports without a
// dialog (scripts, batch runs) keep writing what they always wrote.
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
        doc.SetMappingMethod(MappingMethodToStored(request.method));
    CBusyCursor busy;

    CExportMapping mapping = request.mapping;
    const bool mapped = request.method == MappingMethod::BiLinear || request.method == MappingMethod::UseTfw ||
                        request.method == MappingMethod::Triangulation;
    if (!request.given && mapped && !doc.CheckGeoreferenceLoaded())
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
    const CVectorWriteResult result = writer.Write(target, source, mapping, settings);
    if (result.status == WriteStatus::Unmapped) {
        doc.Report(writer.BadControlPointsMessage(), MsgIcon::Question);
        return FALSE;
    }
    if (result.status != WriteStatus::Written) {
        if (*writer.WriteFailedMessage())
            doc.Report(writer.WriteFailedMessage(), MsgIcon::Error);
        return FALSE;
    }
    if (result.linesSaved)
        doc.EditLines(DocEditCount::NotCounted)->m_modified = FALSE;
    // A vertically flipped file holds mirrored values: it is not the
    // document's file.
    if (request.given || request.method != MappingMethod::VerticalFlip) {
        if (writer.Remembers() == RememberedPath::VectorFile)
            doc.SetVectorPath(target);
        else if (writer.Remembers() == RememberedPath::PointFile)
            doc.SetPointPath(target);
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
    CExportOptionsModel options = writer.InitialOptions(doc.GetExportFacts());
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
    if (!attributes.empty() && attributes != doc.AttributePath()) {
        doc.SetAttributePath(attributes);
        doc.SetModifiedFlag(TRUE);
    }
    return ExportWithOptions(doc, writer, path, options);
}

// The batch form; the MIF writer adds points and notes, closed lines as
// regions, the document's clause and its IDs.
CVectorWriteSettings LinesOnly(const CZelDoc &doc, BOOL idAsZ, BOOL regions)
{
    CVectorWriteSettings settings;
    settings.regions = regions;
    settings.coordSys = doc.MifCoordSys();
    settings.idsAsIntegers = doc.DecimalIds() ? FALSE : TRUE;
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

} // namespace

CExportFacts CZelDoc::GetExportFacts() const
{
    CExportFacts facts;
    facts.controlPointCount = m_controlPts.GetCount();
    facts.worldTransform = m_tfw.IsPresent();
    facts.hasLines = !m_lines.IsEmpty();
    facts.workspace = m_workspace;
    facts.hasPoints = !m_points.IsEmpty();
    facts.hasNotes = !m_notes.IsEmpty();
    facts.storedMappingMethod = m_mappingMethod;
    facts.mifCoordSys = m_mifCoordSys;
    facts.decimalIds = m_decimalIds != FALSE;
    facts.attributePath = m_attributePath;
    facts.polygonLines = m_lines.PolygonsBuilt() != 0;
    for (const CChain *c : m_lines)
        if (c->GetCount() > 1 && !c->IsClosed(0)) {
            facts.openLines = true;
            break;
        }
    return facts;
}

void CZelDoc::SetUnitFromName(const std::string &name)
{
    m_image.resolutionUnit = CResolutionOptions::UnitFromName(name);
}

BOOL CZelDoc::ExportVector(const char *path, int code)
{
    const CVectorWriter *writer = VectorFormats().WriterById(code);
    if (!writer)
        return ReportUnsupportedFormat(*this);
    return ExportWithDialog(*this, *writer, path);
}

BOOL CZelDoc::ExportGenFile(const char *path)
{
    return ExportWithDialog(*this, Writer(kExportGen), path);
}

BOOL CZelDoc::ExportGenFile(const char *path, const CArcExportOptions &options)
{
    return ExportWithOptions(*this, Writer(kExportGen), path, options);
}

BOOL CZelDoc::ExportPointFile(const char *path)
{
    return ExportWithDialog(*this, Writer(kExportPnt), path);
}

BOOL CZelDoc::ExportPointFile(const char *path, const CArcExportOptions &options)
{
    return ExportWithOptions(*this, Writer(kExportPnt), path, options);
}

BOOL CZelDoc::ExportXyz(const char *path)
{
    return ExportWithDialog(*this, Writer(kExportXyz), path);
}

BOOL CZelDoc::ExportXyz(const char *path, const CXyzExportOptions &options)
{
    return ExportWithOptions(*this, Writer(kExportXyz), path, options);
}

BOOL CZelDoc::ExportDxf(const char *path)
{
    return ExportWithDialog(*this, Writer(kExportDxf), path);
}

BOOL CZelDoc::ExportDxf(const char *path, const CDxfExportOptions &options)
{
    return ExportWithOptions(*this, Writer(kExportDxf), path, options);
}

BOOL CZelDoc::ExportSdl(const char *path)
{
    return ExportWithDialog(*this, Writer(kExportSdl), path);
}

BOOL CZelDoc::ExportSdl(const char *path, const CSdlExportOptions &options)
{
    return ExportWithOptions(*this, Writer(kExportSdl), path, options);
}

BOOL CZelDoc::ExportMif(const char *path, const CMifExportOptions &options)
{
    return ExportWithOptions(*this, Writer(kExportMif), path, options);
}

BOOL CZelDoc::ExportIges(const char *path, const CIgesExportOptions &options)
{
    return ExportWithOptions(*this, Writer(kExportIges), path, options);
}

// --- Batch line exports ---

BOOL CZelDoc::BatchExportVector(const char *path, int code, BOOL regions)
{
    const CVectorWriter *writer = VectorFormats().WriterById(code);
    if (!writer || !writer->WritesBatchLines())
        return ReportUnsupportedFormat(*this);
    const CExportSource source = SourceOf(*this);
    // Batch runs keep the IDs out of the coordinates; points and notes are
    // not written.
    const CVectorWriteSettings settings =
        LinesOnly(*this, m_quiet ? FALSE : TRUE, regions || PolygonsByDefault(GetExportFacts(), code));
    const std::string target = path ? path : "";
    if (writer->Write(target, source, writer->ImageMapping(source, ImageUse::BatchLines), settings).status !=
        WriteStatus::Written) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    if (writer->Remembers() == RememberedPath::VectorFile)
        m_vectorPath = target;
    return TRUE;
}

BOOL CZelDoc::BatchExportGeoVector(const char *path, int code, BOOL regions)
{
    // Without control points or a world file: the identity, written in
    // the mapped form.
    CExportMapping mapping = Identity();
    if (m_controlPts.GetCount() >= 3) {
        // A failed fit returns without a message of its own: the batch
        // log records the failed command.
        if (PrepareMapping(*this, MappingMethod::BiLinear, false, &mapping) != kMappingReady)
            return FALSE;
    } else if (m_tfw.IsPresent()) {
        if (PrepareMapping(*this, MappingMethod::UseTfw, false, &mapping) != kMappingReady) {
            Report("Error applying TFW data, data not saved.", MsgIcon::Question);
            return FALSE;
        }
    }
    const CVectorWriter *writer = VectorFormats().WriterById(code);
    if (!writer || !writer->WritesBatchLines())
        return ReportUnsupportedFormat(*this);

    BOOL idAsZ = FALSE;
    if (writer->OffersIdAsZ() && !m_quiet)
        idAsZ = Ui().AskYesNo("Save vector ID as Z value?", Answer::No) == Answer::Yes ? TRUE : FALSE;
    const BOOL polygons = regions || PolygonsByDefault(GetExportFacts(), code);
    if (writer->Write(path ? path : "", SourceOf(*this), mapping, LinesOnly(*this, idAsZ, polygons)).status !=
        WriteStatus::Written) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

// --- Point exports ---

BOOL CZelDoc::ExportPoints(const char *path, int code)
{
    const CVectorWriter *writer = PointLayerWriter(code);
    if (!writer)
        return ReportUnsupportedFormat(*this);
    const std::string target = path ? path : "";
    const CExportSource source = SourceOf(*this);
    // The point layer's own file reports its failure and becomes the
    // document's point file.
    const bool ownFile = writer->Remembers() == RememberedPath::PointFile;
    if (writer->Write(target, source, writer->ImageMapping(source, ImageUse::PointLayer), PointsOnly(TRUE)).status !=
        WriteStatus::Written) {
        if (ownFile)
            Report(writer->WriteFailedMessage(), MsgIcon::Error);
        return FALSE;
    }
    if (ownFile)
        m_pointPath = target;
    return TRUE;
}

BOOL CZelDoc::ExportGeoPoints(const char *path, int code)
{
    if (m_controlPts.GetCount() <= 2) {
        Report("Need more than 3 control points to do the mapping.", MsgIcon::Question);
        return FALSE;
    }
    CExportMapping mapping;
    if (PrepareMapping(*this, MappingMethod::BiLinear, false, &mapping) != kMappingReady) {
        Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    const CVectorWriter *writer = PointLayerWriter(code);
    if (!writer)
        return ReportUnsupportedFormat(*this);
    BOOL idAsZ = TRUE;
    if (writer->OffersIdAsZ())
        idAsZ = Ui().AskYesNo("Save point ID as Z value?", Answer::Yes) == Answer::Yes ? TRUE : FALSE;
    return writer->Write(path ? path : "", SourceOf(*this), mapping, PointsOnly(idAsZ)).status ==
                   WriteStatus::Written
               ? TRUE
               : FALSE;
}
