// The elevation grid files as formats of the registry: Export Vector to a
// ".dem" or ".grd" name builds the grid from the visible lines' and points'
// IDs over the workspace. The grid dialogs, when the program has them,
// ask for the cell size (and record A) with the file already chosen; batch
// runs and exports without a dialog take the dialogs' start values.
#include "formats/DemDlgModel.h"
#include "formats/ElevationGrid.h"
#include "formats/FormatRegistry.h"
#include "formats/GridDlgModel.h"

namespace {

// Settings that carry no positive cell size, as a default CGridExportOptions does with its 0, fall
// back to the start value for the workspace. A workspace 8 pixels high gets 2, since half of 8 is
// 4 and below 5; one 100 by 100 gets 5.
int CellSizeOf(const CVectorWriteSettings &settings, const RECT &workspace)
{
    return settings.grid.cellSize > 0 ? settings.grid.cellSize : DefaultGridCellSize(workspace);
}

// The part both grid formats share. Their options travel as a CGridExportOptions inside a
// std::any: InitialOptions creates it, EditOptions changes it in place, Mapping and Settings read
// it back. The pointer form of std::any_cast yields null for another type, so foreign options give
// a default request or default settings instead of an exception.
class CElevationGridWriter : public CVectorWriter {
public:
    bool WritesLines() const override { return true; }
    // The grids take the points too, but are no point-layer format.
    bool WritesPoints() const override { return false; }
    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        CGridExportOptions options;
        options.workspace = facts.workspace;
        options.cellSize = DefaultGridCellSize(facts.workspace);
        // Vertical Flip and the pixel choices place nothing on the map.
        const MappingMethod method = DefaultExportMapping(facts);
        // Any other result, None included, leaves the method at the DontApply that
        // CGridExportOptions starts with, so the grid stays in image pixels.
        if (method == MappingMethod::BiLinear || method == MappingMethod::Triangulation ||
            method == MappingMethod::UseTfw)
            options.method = method;
        return options;
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &) const override
    {
        CMappingRequest request;
        if (const auto *grid = std::any_cast<CGridExportOptions>(&options))
            request.method = grid->method;
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &options) const override
    {
        CVectorWriteSettings settings;
        // The whole struct is copied, hasHeader included, because Write uses that flag to tell an
        // answered header from a default one.
        if (const auto *grid = std::any_cast<CGridExportOptions>(&options))
            settings.grid = *grid;
        return settings;
    }
    // The grid reports its own failures.
    const char *WriteFailedMessage() const override { return ""; }
};

class CDemWriter : public CElevationGridWriter {
public:
    int Id() const override { return kExportDem; }
    const char *Description() const override { return "DEM File"; }
    std::vector<std::string> Extensions() const override { return {"dem"}; }
    // False means the dialog was cancelled, and the options are then left as they were. Without
    // registered dialogs, or with options of another type, the answer is true and the export goes
    // on with the values it has.
    bool EditOptions(CExportOptionsPrompt &, CExportOptionsModel &options, CRasterImage &) const override
    {
        auto *grid = std::any_cast<CGridExportOptions>(&options);
        CElevationGridDialogs *dialogs = Prompts<CElevationGridDialogs>::Get();
        if (!grid || !dialogs)
            return true;
        CDemDlgModel model(grid->workspace, "");
        model.AskFile(false);
        if (!dialogs->RunDemDlg(model))
            return false;
        grid->cellSize = model.CellSize();
        grid->header = model.Header();
        // Without this flag Write would ignore the header just stored and build a default one.
        grid->hasHeader = true;
        return true;
    }
    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        const int cellSize = CellSizeOf(settings, source.workspace);
        // The default header is built from the same cell size the grid uses, so its resolution
        // agrees with the node spacing.
        const DemHeader header =
            settings.grid.hasHeader ? settings.grid.header : DefaultDemHeader(source.workspace, cellSize);
        // The grid does not own the header it is given by address, so the header must be declared
        // first and outlive the grid.
        CGrid grid(source.lines, source.points, source.workspace, cellSize, path, &header);
        // The mapping must be set before writing: until PlaceBy is called the nodes lie in image
        // pixels.
        grid.PlaceBy(mapping, source.coordSys);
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
    // Follows the DEM writer's rules for cancelling and for missing dialogs, but takes back only
    // the cell size, as an ASCII grid has no record A.
    bool EditOptions(CExportOptionsPrompt &, CExportOptionsModel &options, CRasterImage &) const override
    {
        auto *grid = std::any_cast<CGridExportOptions>(&options);
        CElevationGridDialogs *dialogs = Prompts<CElevationGridDialogs>::Get();
        if (!grid || !dialogs)
            return true;
        CGridDlgModel model(grid->workspace, "");
        model.AskFile(false);
        if (!dialogs->RunGridDlg(model))
            return false;
        grid->cellSize = model.CellSize();
        return true;
    }
    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        CGrid grid(source.lines, source.points, source.workspace, CellSizeOf(settings, source.workspace), path);
        grid.PlaceBy(mapping, source.coordSys);
        CVectorWriteResult result;
        result.status = grid.WriteAsciiGridFile() ? WriteStatus::Written : WriteStatus::Failed;
        return result;
    }
};

} // namespace

const CVectorWriter &DemWriter()
{
    // A function-local static is built on the first call, so code running during static
    // initialisation can ask for the writer too, and the reference stays valid until the program's
    // statics are destroyed.
    static const CDemWriter writer;
    return writer;
}

const CVectorWriter &AsciiGridWriter()
{
    static const CAsciiGridWriter writer;
    return writer;
}
