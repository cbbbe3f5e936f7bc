// The elevation grid files as formats of the registry: Export Vector to a
// ".dem" or ".grd" name builds the grid from the visible lines' and points'
// IDs over the workspace, with the cell size and record A that the grid
// dialogs start with.
#include "formats/ElevationGrid.h"
#include "formats/FormatRegistry.h"

namespace {

class CElevationGridWriter : public CVectorWriter {
public:
    bool WritesLines() const override { return true; }
    // The grids take the points too, but are no point-layer format.
    bool WritesPoints() const override { return false; }
    CExportOptionsModel InitialOptions(const CExportFacts &) const override { return CNoExportOptions(); }
    bool EditOptions(CExportOptionsPrompt &, CExportOptionsModel &, CRasterImage &) const override { return true; }
    CMappingRequest Mapping(const CExportOptionsModel &, const CExportSource &) const override
    {
        return CMappingRequest(); // the grid lies in image pixels
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &) const override { return CVectorWriteSettings(); }
    // The grid reports its own failures.
    const char *WriteFailedMessage() const override { return ""; }
};

class CDemWriter : public CElevationGridWriter {
public:
    int Id() const override { return kExportDem; }
    const char *Description() const override { return "DEM File"; }
    std::vector<std::string> Extensions() const override { return {"dem"}; }
    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &,
                             const CVectorWriteSettings &) const override
    {
        const int cellSize = DefaultGridCellSize(source.workspace);
        const DemHeader header = DefaultDemHeader(source.workspace, cellSize);
        CGrid grid(source.lines, source.points, source.workspace, cellSize, path, &header);
        CVectorWriteResult result;
        result.status = grid.WriteDemFile() ? WriteStatus::Written : WriteStatus::Failed;
        return result;
    }
};

class CAsciiGridWriter : public CElevationGridWriter {
public:
    int Id() const override { return kExportGrid; }
    const char *Description() const override { return "Grid File"; }
    std::vector<std::string> Extensions() const override { return {"grd"}; }
    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &,
                             const CVectorWriteSettings &) const override
    {
        CGrid grid(source.lines, source.points, source.workspace, DefaultGridCellSize(source.workspace), path);
        CVectorWriteResult result;
        result.status = grid.WriteAsciiGridFile() ? WriteStatus::Written : WriteStatus::Failed;
        return result;
    }
};

} // namespace

const CVectorWriter &DemWriter()
{
    static const CDemWriter writer;
    return writer;
}

const CVectorWriter &AsciiGridWriter()
{
    static const CAsciiGridWriter writer;
    return writer;
}
