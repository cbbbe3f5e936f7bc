// The document's vector exports: the dispatcher by format code, the GEN,
// PNT and XYZ exports with their options, the batch line exports and the
// point exports. The DXF export is in formats/DocDxfExport.cpp.
//
// Every export chooses its mapping (and fits its transform) before the
// output file is created, and writes through a temporary file that is
// renamed into place only when everything was written: a failure never
// leaves a partial file and never changes the document.
#include "app/ZelDoc.h"

#include "platform/UiHelpers.h"
#include "formats/DxfFile.h"
#include "georef/ExportMapping.h"
#include "formats/ExportOptions.h"
#include "app/FeatureExport.h"
#include "formats/GenFile.h"
#include "platform/TextFile.h"

namespace {

const char *const kBadControlPoints = "Bad control points for mapping, please reselect.";

// Formats whose writers this program does not have yet.
BOOL ReportUnsupportedFormat(const CZelDoc &doc)
{
    doc.Report("This vector format cannot be written by this version of the program.", MsgIcon::Error);
    return FALSE;
}

// The installed prompt shows the dialog; without one, and always in batch
// runs, the options keep their initial values as if OK was pressed.
template <class Options, class Ask> bool AskOptions(const CZelDoc &doc, Options &options, Ask ask)
{
    CExportOptionsPrompt *prompt = GetExportOptionsPrompt();
    if (!prompt || doc.m_quiet)
        return true;
    return ask(*prompt, options);
}

enum MappingStatus { kMappingReady, kFitFailed, kTfwFailed, kTrianglesFailed };

// The document's triangle list, built from the control points when it is
// empty; a list that holds triangles is used as it is.
bool EnsureTriangles(CZelDoc &doc)
{
    if (!doc.m_triangles.IsEmpty())
        return true;
    return doc.m_triangles.Triangulate(doc.m_controlPts, doc.m_workspace, FALSE) && !doc.m_triangles.IsEmpty();
}

// The mapping of a method, its transform fitted now.
MappingStatus PrepareMapping(CZelDoc &doc, MappingMethod method, CExportMapping *mapping)
{
    switch (method) {
    case MappingMethod::BiLinear: {
        double x[4], y[4];
        if (!doc.FitBilinearTransform(x, y))
            return kFitFailed;
        *mapping = CExportMapping::Records(x, y, kTransformBilinear);
        return kMappingReady;
    }
    case MappingMethod::UseTfw: {
        double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
        if (!doc.m_tfw.GetAffine(x, y, FALSE))
            return kTfwFailed;
        *mapping = CExportMapping::Records(x, y, kTransformAffine);
        return kMappingReady;
    }
    case MappingMethod::Triangulation:
        if (!EnsureTriangles(doc))
            return kTrianglesFailed;
        *mapping = CExportMapping::Triangles(&doc.m_triangles);
        return kMappingReady;
    case MappingMethod::VerticalFlip:
        *mapping = CExportMapping::VerticalFlip(doc.m_workspace);
        return kMappingReady;
    default:
        *mapping = CExportMapping::Image();
        return kMappingReady;
    }
}

// The batch exports' scales: DXF units of the image's resolution when both
// resolutions are positive, else pixels; y mirrored inside the workspace.
CExportMapping BatchDxfMapping(const CZelDoc &doc)
{
    const float yOffset = static_cast<float>(doc.m_workspace.top + doc.m_workspace.bottom);
    const float xRes = doc.m_image.xResolution, yRes = doc.m_image.yResolution;
    if (xRes > 0.0f && yRes > 0.0f)
        return CExportMapping::Scaled(1.0f / xRes, -1.0f / yRes, 0.0f, yOffset / yRes);
    return CExportMapping::Scaled(1.0f, -1.0f, 0.0f, yOffset);
}

// GEN of the batch form: blocks separated by a line end, "END" after the
// last; a line without vertices leaves an empty line.
void WriteBatchGen(const CChainList &lines, TextFileWriter &file, const CExportMapping &mapping)
{
    bool first = true;
    for (const CChain *c : lines) {
        if (!first)
            file.Write("\n");
        first = false;
        if (mapping.kind == CExportMapping::kRecords)
            c->ExportMapped(file, mapping.xCoef, mapping.yCoef, mapping.order, 0);
        else
            c->Export(file, 0);
    }
    file.Write("\nEND\n");
}

} // namespace

CExportFacts CZelDoc::GetExportFacts() const
{
    CExportFacts facts;
    facts.controlPointCount = m_controlPts.GetCount();
    facts.worldTransform = m_tfw.IsPresent();
    facts.hasLines = !m_lines.IsEmpty();
    facts.hasPoints = DocumentHasPoints(*this);
    facts.hasNotes = DocumentHasNotes(*this);
    facts.storedMappingMethod = m_mappingMethod;
    return facts;
}

BOOL CZelDoc::ExportVector(const char *path, int code)
{
    switch (code) {
    case kExportGen:
        return ExportGenFile(path);
    case kExportDxf:
        return ExportDxf(path);
    case kExportXyz:
        return ExportXyz(path);
    case kExportPnt:
        return ExportPointFile(path);
    case kExportMif:
    case kExportShape:
    case kExportSdl:
    case kExportIges:
    case kExportSvg:
    default:
        return ReportUnsupportedFormat(*this);
    }
}

// --- GEN lines ---

BOOL CZelDoc::ExportGenFile(const char *path)
{
    const CExportFacts facts = GetExportFacts();
    CArcExportOptions options(&facts);
    if (!AskOptions(*this, options, [](CExportOptionsPrompt &p, CArcExportOptions &o) { return p.EditArcOptions(o); }))
        return TRUE;
    return ExportGenFile(path, options);
}

BOOL CZelDoc::ExportGenFile(const char *path, const CArcExportOptions &options)
{
    const std::string target = path ? path : "";
    const MappingMethod method = options.Method();
    m_mappingMethod = MappingMethodToStored(method);
    CBusyCursor busy;

    CExportMapping mapping;
    if (PrepareMapping(*this, method, &mapping) != kMappingReady) {
        Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    BOOL unmapped = FALSE;
    BOOL ok;
    switch (mapping.kind) {
    case CExportMapping::kImage:
        ok = m_lines.WriteGenFile(target.c_str(), options.saveIdAsInteger, nullptr, nullptr, 0);
        break;
    case CExportMapping::kRecords:
        ok = m_lines.WriteGenFile(target.c_str(), options.saveIdAsInteger, mapping.xCoef, mapping.yCoef,
                                  mapping.order);
        break;
    case CExportMapping::kTriangles:
        ok = m_lines.WriteGenFileTriangulated(target.c_str(), options.saveIdAsInteger, mapping.triangles, &unmapped);
        break;
    default:
        // The vertical flip writes mirrored values of the lines without
        // touching them; they are not saved by it.
        ok = WriteGenLines(m_lines, target, options.saveIdAsInteger, mapping, &unmapped);
        break;
    }
    if (unmapped) {
        Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    if (!ok) {
        Report("Error saving line data.", MsgIcon::Error);
        return FALSE;
    }
    if (method != MappingMethod::VerticalFlip)
        m_vectorPath = target;
    return TRUE;
}

// --- PNT points ---

BOOL CZelDoc::ExportPointFile(const char *path)
{
    const CExportFacts facts = GetExportFacts();
    CArcExportOptions options(&facts);
    if (!AskOptions(*this, options, [](CExportOptionsPrompt &p, CArcExportOptions &o) { return p.EditArcOptions(o); }))
        return TRUE;
    return ExportPointFile(path, options);
}

BOOL CZelDoc::ExportPointFile(const char *path, const CArcExportOptions &options)
{
    const std::string target = path ? path : "";
    const MappingMethod method = options.Method();
    m_mappingMethod = MappingMethodToStored(method);
    CBusyCursor busy;

    CExportMapping mapping;
    switch (PrepareMapping(*this, method, &mapping)) {
    case kMappingReady:
        break;
    case kTfwFailed:
        Report("Error applying TFW parameters.", MsgIcon::Question);
        return FALSE;
    default:
        Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    BOOL unmapped = FALSE;
    if (!WritePointFile(*this, target, options.saveIdAsInteger, mapping, &unmapped)) {
        Report(unmapped ? kBadControlPoints : "Error saving point data.",
               unmapped ? MsgIcon::Question : MsgIcon::Error);
        return FALSE;
    }
    if (method != MappingMethod::VerticalFlip)
        m_pointPath = target;
    return TRUE;
}

// --- XYZ lines and points ---

BOOL CZelDoc::ExportXyz(const char *path)
{
    const CExportFacts facts = GetExportFacts();
    CXyzExportOptions options(&facts);
    if (!AskOptions(*this, options, [](CExportOptionsPrompt &p, CXyzExportOptions &o) { return p.EditXyzOptions(o); }))
        return TRUE;
    return ExportXyz(path, options);
}

BOOL CZelDoc::ExportXyz(const char *path, const CXyzExportOptions &options)
{
    CBusyCursor busy;
    CExportMapping mapping;
    switch (PrepareMapping(*this, options.Method(), &mapping)) {
    case kMappingReady:
        break;
    case kTfwFailed:
        Report("Can not apply TFW data. XYZ file not saved.", MsgIcon::Question);
        return FALSE;
    default:
        Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    TextFileWriter file(path ? path : "");
    if (!file.IsOpen()) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    // All lines first, then all points, into the one file.
    if ((options.lines && !WriteXyzLines(m_lines, file, mapping)) ||
        (options.points && !WriteXyzPointRecords(*this, file, mapping))) {
        Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    if (!file.Close()) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

// --- Batch line exports ---

BOOL CZelDoc::BatchExportVector(const char *path, int code, BOOL regions)
{
    (void)regions; // closed lines as regions: the MIF and shapefile writers
    if (code != kExportGen && code != kExportDxf)
        return ReportUnsupportedFormat(*this);
    TextFileWriter file(path ? path : "");
    if (!file.IsOpen()) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    if (code == kExportGen) {
        WriteBatchGen(m_lines, file, CExportMapping::Image());
    } else {
        // Batch runs keep the IDs out of the coordinates; points and notes
        // are not written.
        const CExportMapping mapping = BatchDxfMapping(*this);
        const BOOL idAsZ = m_quiet ? FALSE : TRUE;
        WriteDxfHeaderMapped(file, mapping);
        WriteDxfLines(m_lines, file, mapping, idAsZ, &m_layers);
        WriteDxfEnd(file);
    }
    if (!file.Close()) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    if (code == kExportGen)
        m_vectorPath = path;
    return TRUE;
}

BOOL CZelDoc::BatchExportGeoVector(const char *path, int code, BOOL regions)
{
    (void)regions;
    // Without control points or a world file: the identity, written in
    // the mapped form.
    const double identityX[4] = {1, 0, 0, 0}, identityY[4] = {0, 1, 0, 0};
    CExportMapping mapping = CExportMapping::Records(identityX, identityY, kTransformBilinear);
    if (m_controlPts.GetCount() >= 3) {
        // A failed fit returns without a message of its own: the batch
        // log records the failed command.
        if (PrepareMapping(*this, MappingMethod::BiLinear, &mapping) != kMappingReady)
            return FALSE;
    } else if (m_tfw.IsPresent()) {
        if (PrepareMapping(*this, MappingMethod::UseTfw, &mapping) != kMappingReady) {
            Report("Error applying TFW data, data not saved.", MsgIcon::Question);
            return FALSE;
        }
    }
    if (code != kExportGen && code != kExportDxf)
        return ReportUnsupportedFormat(*this);

    BOOL idAsZ = FALSE;
    if (code == kExportDxf && !m_quiet)
        idAsZ = Ui().AskYesNo("Save vector ID as Z value?", Answer::No) == Answer::Yes ? TRUE : FALSE;
    TextFileWriter file(path ? path : "");
    if (!file.IsOpen()) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    if (code == kExportGen) {
        WriteBatchGen(m_lines, file, mapping);
    } else {
        WriteDxfHeaderMapped(file, mapping);
        WriteDxfLines(m_lines, file, mapping, idAsZ, &m_layers);
        WriteDxfEnd(file);
    }
    if (!file.Close()) {
        Report("Can not open the file.", MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

// --- Point exports ---

BOOL CZelDoc::ExportPoints(const char *path, int code)
{
    const std::string target = path ? path : "";
    switch (code) {
    case 0:
        if (!WritePointFile(*this, target, TRUE, CExportMapping::Image(), nullptr)) {
            Report("Error saving point data.", MsgIcon::Error);
            return FALSE;
        }
        m_pointPath = target;
        return TRUE;
    case 1: {
        // Units of the image's resolution when both are positive; y is not mirrored.
        const float xRes = m_image.xResolution, yRes = m_image.yResolution;
        const CExportMapping mapping = (xRes > 0.0f && yRes > 0.0f)
                                           ? CExportMapping::Scaled(1.0f / xRes, 1.0f / yRes, 0.0f, 0.0f)
                                           : CExportMapping::Scaled(1.0f, 1.0f, 0.0f, 0.0f);
        TextFileWriter file(target);
        if (!file.IsOpen())
            return FALSE;
        WriteDxfHeaderMapped(file, mapping);
        WriteDxfPointEntities(*this, file, mapping, TRUE);
        WriteDxfEnd(file);
        return file.Close() ? TRUE : FALSE;
    }
    case 4: {
        TextFileWriter file(target);
        if (!file.IsOpen())
            return FALSE;
        WriteXyzPointRecords(*this, file, CExportMapping::Image());
        return file.Close() ? TRUE : FALSE;
    }
    default:
        return ReportUnsupportedFormat(*this);
    }
}

BOOL CZelDoc::ExportGeoPoints(const char *path, int code)
{
    const std::string target = path ? path : "";
    if (m_controlPts.GetCount() <= 2) {
        Report("Need more than 3 control points to do the mapping.", MsgIcon::Question);
        return FALSE;
    }
    CExportMapping mapping;
    if (PrepareMapping(*this, MappingMethod::BiLinear, &mapping) != kMappingReady) {
        Report(kBadControlPoints, MsgIcon::Question);
        return FALSE;
    }
    switch (code) {
    case 0:
        return WritePointFile(*this, target, TRUE, mapping, nullptr);
    case 1: {
        const BOOL idAsZ = Ui().AskYesNo("Save point ID as Z value?", Answer::Yes) == Answer::Yes ? TRUE : FALSE;
        TextFileWriter file(target);
        if (!file.IsOpen())
            return FALSE;
        WriteDxfHeaderMapped(file, mapping);
        WriteDxfPointEntities(*this, file, mapping, idAsZ);
        WriteDxfEnd(file);
        return file.Close() ? TRUE : FALSE;
    }
    case 4: {
        TextFileWriter file(target);
        if (!file.IsOpen())
            return FALSE;
        WriteXyzPointRecords(*this, file, mapping);
        return file.Close() ? TRUE : FALSE;
    }
    default:
        return ReportUnsupportedFormat(*this);
    }
}
