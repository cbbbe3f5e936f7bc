// DXF files (AC1003): the header with the extents of the workspace as
// written, the layer table, then POLYLINE, POINT and TEXT entities. The
// group-code pieces are in DxfFile.cpp.
#include "formats/DxfFile.h"
#include "formats/FormatRegistry.h"
#include "formats/PointRecords.h"
#include "vector/Note.h"

namespace {

class CDxfWriter : public CVectorWriter {
public:
    int Id() const override { return kExportDxf; }
    const char *Description() const override { return "DXF Files"; }
    std::vector<std::string> Extensions() const override { return {"dxf"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return true; }
    bool WritesBatchLines() const override { return true; }
    bool OffersIdAsZ() const override { return true; }

    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        CDxfExportOptions options(&facts);
        options.PresetFromStoredMethod(facts.storedMappingMethod);
        return options;
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &source) const override
    {
        CMappingRequest request;
        switch (std::any_cast<const CDxfExportOptions &>(options).coordinates) {
        case kDxfPaperSpace:
            request.given = true;
            request.mapping = PaperSpaceMapping(source);
            break;
        case kDxfBiLinear:
            request.method = MappingMethod::BiLinear;
            request.identityWhenMissing = true;
            break;
        case kDxfUseTfw:
            request.method = MappingMethod::UseTfw;
            request.identityWhenMissing = true;
            break;
        case kDxfTriangulation:
            request.method = MappingMethod::Triangulation;
            break;
        default: // pixel space, also for a value no button has
            request.given = true;
            request.mapping = CExportMapping::VerticalFlip(source.workspace);
            break;
        }
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &options) const override
    {
        const CDxfExportOptions &o = std::any_cast<const CDxfExportOptions &>(options);
        CVectorWriteSettings settings;
        settings.idAsZ = o.idAsZ;
        settings.lines = o.lines;
        settings.points = o.points;
        settings.notes = o.text;
        return settings;
    }
    const char *TfwFailedMessage() const override { return "Cannot apply TFW data. File not saved."; }
    const char *WriteFailedMessage() const override { return "Error opening DXF file. Not saved."; }

    CExportMapping ImageMapping(const CExportSource &source, ImageUse use) const override
    {
        if (use == ImageUse::BatchLines)
            return PaperSpaceMapping(source);
        // The point layer: units of the resolution, y not mirrored.
        const float xRes = source.xResolution, yRes = source.yResolution;
        if (xRes > 0.0f && yRes > 0.0f)
            return CExportMapping::Scaled(1.0f / xRes, 1.0f / yRes, 0.0f, 0.0f);
        return CExportMapping::Scaled(1.0f, 1.0f, 0.0f, 0.0f);
    }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        // Scripts and batch runs write lines; a document that holds points and
        // no line writes its points, and one with both says where its points
        // go.
        const bool pointsInstead = settings.batchForm && OnlyPoints(source);
        CVectorWriteResult result = WriteTextFile(path, [&](TextFileWriter &file) {
            // A vertex or corner the triangulation cannot place fails the
            // export rather than writing a stale value.
            double minX, minY, maxX, maxY;
            if (!mapping.MapRectExtents(source.workspace, &minX, &minY, &maxX, &maxY))
                return WriteStatus::Unmapped;
            WriteDxfSections(file, minX, minY, maxX, maxY, *source.layers);
            const int decimals = ExportDecimals(source, mapping);
            if ((settings.lines &&
                 !WriteDxfLines(*source.lines, file, mapping, decimals, settings.idAsZ, source.layers)) ||
                ((settings.points || pointsInstead) &&
                 !WriteDxfPoints(*source.points, file, mapping, decimals, settings.idAsZ, source.layers)) ||
                (settings.notes && !source.notes->WriteDxfNotesThrough(file, mapping, decimals, source.layers)))
                return WriteStatus::Unmapped;
            WriteDxfEnd(file);
            return WriteStatus::Written;
        });
        if (result.status == WriteStatus::Written && settings.batchForm && !settings.points && !pointsInstead)
            result.note = PointsLeftOutNote(source, "DXF file of a script or batch run, which holds its lines");
        return result;
    }
};

} // namespace

const CVectorWriter &DxfWriter()
{
    static const CDxfWriter writer;
    return writer;
}
