// MIF files with their MID data files: the header with the CoordSys
// clause, one Pline or Region per line, then points and text notes; the
// MID file holds one row per object, in the same order.
#include <algorithm>
#include <memory>

#include "formats/FormatRegistry.h"
#include "formats/ListProgress.h"
#include "formats/MifFile.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

const char *const kMifHeader = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n";

// The CoordSys lines and, for a Nonearth clause, the Bounds line: the
// workspace for unmapped coordinates, the extents of its two mapped
// corners otherwise. False when a corner cannot be mapped.
bool CoordSysLines(const std::string &clause, const CExportSource &source, const CExportMapping &mapping,
                   std::string *out)
{
    const RECT &ws = source.workspace;
    if (clause.empty()) {
        *out = FormatC("Coordsys Nonearth Units \"m\" bounds (0,0) (%d,%d)\n", static_cast<int>(ws.right),
                       static_cast<int>(ws.bottom));
        return true;
    }
    *out = (clause.find("CoordSys") == std::string::npos ? "CoordSys " : "") + clause + "\n";
    if (clause.find("Nonearth") == std::string::npos)
        return true;
    if (!mapping.IsMapped()) {
        *out += FormatC("Bounds (%d,%d) (%d,%d)\n", static_cast<int>(ws.left), static_cast<int>(ws.top),
                        static_cast<int>(ws.right), static_cast<int>(ws.bottom));
        return true;
    }
    double x1, y1, x2, y2;
    if (!mapping.MapPixel(ws.left, ws.top, &x1, &y1) || !mapping.MapPixel(ws.right, ws.bottom, &x2, &y2))
        return false;
    *out += FormatC("Bounds (%f,%f) (%f,%f)\n", std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                    std::max(y1, y2));
    return true;
}

std::string MidId(float id, BOOL idsAsIntegers)
{
    return idsAsIntegers ? FormatC("%d\n", TruncateId(id)) : FormatC("%f\n", id);
}

bool WriteMifLines(const CChainList &list, TextFileWriter &file, TextFileWriter *mid, const CExportMapping &mapping,
                   const CVectorWriteSettings &settings)
{
    CListProgress progress(list.GetCount());
    int index = 0;
    for (const CChain *c : list) {
        progress.At(index++);
        const std::vector<CPointf> &points = c->Points();
        if (settings.regions && c->IsClosed(0))
            file.Printf("Region 1\n%d\n", static_cast<int>(points.size()));
        else
            file.Printf("Pline %d\n", static_cast<int>(points.size()));
        for (const CPointf &p : points) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y))
                return false;
            file.Printf("%f %f\n", X, Y);
        }
        const long color = GetRValue(c->m_color) * 65536L + GetGValue(c->m_color) * 256L + GetBValue(c->m_color);
        file.Printf("    Pen (%d,%d,%ld)\n", c->m_width, c->m_penStyle + 2, color);
        if (mid)
            mid->Write(MidId(c->m_id, settings.idsAsIntegers));
    }
    return true;
}

class CMifWriter : public CVectorWriter {
public:
    int Id() const override { return kExportMif; }
    const char *Description() const override { return "MapInfo Files"; }
    const char *PointLayerDescription() const override { return "MIF Files"; }
    std::vector<std::string> Extensions() const override { return {"mif"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return true; }
    bool WritesBatchLines() const override { return true; }

    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        return CMifExportOptions(&facts);
    }
    bool EditOptions(CExportOptionsPrompt &prompt, CExportOptionsModel &options, CRasterImage &) const override
    {
        return prompt.EditMifOptions(std::get<CMifExportOptions>(options));
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &) const override
    {
        CMappingRequest request;
        request.method = std::get<CMifExportOptions>(options).Method();
        request.identityWhenMissing = true;
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &options) const override
    {
        const CMifExportOptions &o = std::get<CMifExportOptions>(options);
        CVectorWriteSettings settings;
        settings.lines = o.lines;
        settings.points = o.points;
        settings.notes = o.notes;
        settings.regions = o.regions;
        settings.createMid = o.createMid;
        settings.coordSys = o.CoordSysClause();
        settings.idsAsIntegers = o.DecimalIds() ? FALSE : TRUE;
        return settings;
    }
    const char *TfwFailedMessage() const override { return "Error applying TFW data, data not saved."; }
    const char *BadControlPointsMessage() const override
    {
        return "Bad control points for mapping, please reselect and save again.";
    }
    const char *WriteFailedMessage() const override { return "Error opening file, MIF file not saved."; }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &given) const override
    {
        if (given.pointLayer)
            return WritePointLayer(path, source, mapping);
        // Scripts and batch runs write points and notes too, with a MID file.
        CVectorWriteSettings settings = given;
        if (settings.batchForm)
            settings.lines = settings.points = settings.notes = settings.createMid = TRUE;

        CVectorWriteResult result;
        std::string coordSys;
        if (!CoordSysLines(settings.coordSys, source, mapping, &coordSys)) {
            result.status = WriteStatus::Unmapped;
            return result;
        }
        // The MIF and MID files are replaced together: a MID that cannot be
        // written fails the export and leaves the old pair as it was.
        SafeFileSet set;
        TextFileWriter file(set.Add(path));
        std::unique_ptr<TextFileWriter> mid;
        if (settings.createMid)
            mid = std::make_unique<TextFileWriter>(set.Add(MifMidPath(path)));
        if (!set.IsOpen()) {
            result.status = WriteStatus::Failed;
            return result;
        }
        file.Write(kMifHeader);
        file.Write(coordSys);
        file.Write(settings.idsAsIntegers ? "Columns 1\n  ID Integer\nData\n" : "Columns 1\n  ID Float\nData\n");

        // Returning before the commit drops both temporary files.
        if (settings.lines && !WriteMifLines(*source.lines, file, mid.get(), mapping, settings)) {
            result.status = WriteStatus::Unmapped;
            return result;
        }
        if (settings.points) {
            if (!source.points->WriteMifPointsThrough(file, PointsThrough(mapping))) {
                result.status = WriteStatus::Unmapped;
                return result;
            }
            if (mid)
                for (const PtItem *p : *source.points)
                    mid->Write(MidId(p->id, settings.idsAsIntegers));
        }
        if (settings.notes) {
            if (!source.notes->WriteMifNotesThrough(file, mapping)) {
                result.status = WriteStatus::Unmapped;
                return result;
            }
            if (mid)
                for (const CNote *n : *source.notes) {
                    (void)n;
                    mid->Write("0\n");
                }
        }
        if (!set.Commit())
            result.status = WriteStatus::Failed;
        return result;
    }

private:
    // The point layer's file: the short header (no CoordSys clause when
    // mapped), the points, no MID file.
    static CVectorWriteResult WritePointLayer(const std::string &path, const CExportSource &source,
                                              const CExportMapping &mapping)
    {
        return WriteTextFile(path, [&](TextFileWriter &file) {
            file.Write(kMifHeader);
            if (!mapping.IsMapped()) {
                const RECT &ws = source.workspace;
                file.Printf("CoordSys Nonearth\nUnits \"m\"\nBounds (%d,%d) (%d,%d)\n", static_cast<int>(ws.left),
                            static_cast<int>(ws.top), static_cast<int>(ws.right), static_cast<int>(ws.bottom));
            }
            file.Write("Columns 1\n  ID Integer\nData\n");
            return source.points->WriteMifPointsThrough(file, PointsThrough(mapping)) ? WriteStatus::Written
                                                                                       : WriteStatus::Unmapped;
        });
    }
};

} // namespace

std::string MifMidPath(const std::string &mifPath)
{
    const size_t slash = mifPath.find_last_of("/\\");
    const size_t dot = mifPath.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? mifPath.substr(0, dot) : mifPath;
    const std::string ext = hasExt ? mifPath.substr(dot + 1) : std::string();
    const bool lower = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) { return c < 'A' || c > 'Z'; });
    return stem + (lower ? ".mid" : ".MID");
}

const CVectorWriter &MifWriter()
{
    static const CMifWriter writer;
    return writer;
}
