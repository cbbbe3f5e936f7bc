// Shapefile sets in the format registry: the writer puts one list (lines,
// points or text notes, as the options choose) into one set, the points
// of a document written as lines into a set of their own beside it; the
// reader takes points and lines from a set.
#include "formats/FormatRegistry.h"
#include "formats/RegionBatch.h"
#include "formats/Shapefile.h"
#include "georef/CoordSystem.h"
#include "vector/ChainList.h"
#include "vector/Note.h"

namespace {

// The point set beside a line set: "roads.shp" gives "roads_points.shp".
std::string PointSetPath(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "_points";
    return path.substr(0, dot) + "_points" + path.substr(dot);
}

std::string FileName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class CShpWriter : public CVectorWriter {
public:
    int Id() const override { return kExportShape; }
    const char *Description() const override { return "Shape Files"; }
    std::vector<std::string> Extensions() const override { return {"shp"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return true; }
    bool WritesBatchLines() const override { return true; }
    std::string BatchLabel() const override { return "SHP (ArcView)"; }

    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        return CShpExportOptions(&facts);
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &) const override
    {
        CMappingRequest request;
        request.method = std::any_cast<const CShpExportOptions &>(options).Method();
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &options) const override
    {
        const CShpExportOptions &o = std::any_cast<const CShpExportOptions &>(options);
        CVectorWriteSettings settings;
        settings.lines = o.layer == kShpLines ? TRUE : FALSE;
        settings.points = o.layer == kShpPoints ? TRUE : FALSE;
        settings.notes = o.layer == kShpNotes ? TRUE : FALSE;
        settings.regions = o.polygons;
        settings.idAsZ = o.idAsZ;
        settings.idsAsIntegers = o.DecimalIds() ? FALSE : TRUE;
        return settings;
    }
    // The export command reports the failure.
    const char *WriteFailedMessage() const override { return ""; }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        CVectorWriteResult result;
        // The point layer's and the batch runs' sets carry whole-number IDs
        // and no Z.
        const bool plain = settings.pointLayer || settings.batchForm;
        const BOOL decimalIds = plain ? FALSE : (settings.idsAsIntegers ? FALSE : TRUE);
        const BOOL idAsZ = plain ? FALSE : settings.idAsZ;
        // Map coordinates carry the document's coordinate system beside the
        // set, as one of its members.
        const std::string projection = mapping.IsMapped() ? CoordSysEsriWkt(source.coordSys) : std::string();
        // A set holds one kind. Lines asked of a document that holds points
        // and no line (an imported point file) give the set of its points,
        // not an empty set of lines that would pass for its data; the points
        // of a document with lines go to a point set beside the lines'.
        const bool hasPoints = !settings.pointLayer && source.points && !source.points->IsEmpty();
        const bool pointsInstead = settings.lines && !HasLines(source) && hasPoints;
        if (pointsInstead)
            result.note = FormatC("The document has no lines: its %ld points are written as a point shapefile.",
                                  static_cast<long>(source.points->GetCount()));
        if (settings.lines && source.lines && !pointsInstead) {
            if (settings.regions && !RegionEngineReady(*source.lines)) {
                Ui().Message(NoRegionEngineMessage(), MsgIcon::Error);
                result.status = WriteStatus::Refused;
                return result;
            }
            CAVFile set(path, *source.lines, source.workspace, mapping, settings.regions);
            set.SetProjection(projection);
            result.status = set.Export(decimalIds, idAsZ);
            if (set.Stopped())
                Ui().Message(kRegionsStoppedMessage, MsgIcon::Warning);
            if (settings.regions && result.status == WriteStatus::Written) {
                size_t open = 0;
                for (const CChain *c : *source.lines)
                    open += !(c->GetCount() > 2 && c->IsClosed(0));
                const std::string leftOut = RegionsLeftOut(open, static_cast<size_t>(set.OutlinesLeftOut()));
                if (!leftOut.empty())
                    Ui().Message(leftOut, MsgIcon::Information);
            }
            if (result.status == WriteStatus::Written && hasPoints) {
                const std::string pointPath = PointSetPath(path);
                CAVFile points(pointPath, *source.points, source.workspace, mapping);
                points.SetProjection(projection);
                result.status = points.Export(decimalIds, idAsZ);
                const long n = static_cast<long>(source.points->GetCount());
                result.note = FormatC("A shapefile holds one kind of feature: the %ld point%s went to %s beside the "
                                      "lines.",
                                      n, n == 1 ? "" : "s", FileName(pointPath).c_str());
            }
        } else if ((settings.points || pointsInstead) && source.points) {
            if (source.points->IsEmpty() && !settings.pointLayer) {
                Ui().Message("No points digitized. Cannot save.", MsgIcon::Error);
                return result;
            }
            CAVFile set(path, *source.points, source.workspace, mapping);
            set.SetProjection(projection);
            result.status = set.Export(decimalIds, idAsZ);
        } else if (settings.notes && source.notes) {
            if (source.notes->IsEmpty()) {
                Ui().Message("No text notes available. No data is saved.", MsgIcon::Error);
                return result;
            }
            CAVFile set(path, *source.notes, source.workspace, mapping);
            set.SetProjection(projection);
            result.status = set.Export(decimalIds, idAsZ);
        }
        return result;
    }
};

class CShpReader : public CVectorReader {
public:
    int Id() const override { return kExportShape; }
    const char *Description() const override { return "Shape Files"; }
    std::vector<std::string> Extensions() const override { return {"shp"}; }
    const char *ReadFailedMessage() const override { return "Error reading Shape file."; }

    BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
    {
        // The import reports the failure (ReadFailedMessage).
        CAVFile set(path, target, toImage);
        return set.Import() ? TRUE : FALSE;
    }
};

} // namespace

const CVectorWriter &ShpWriter()
{
    static const CShpWriter writer;
    return writer;
}

const CVectorReader &ShpReader()
{
    static const CShpReader reader;
    return reader;
}
