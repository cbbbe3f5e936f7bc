// XYZ files: "x y ID" per vertex of every line, then per point, into one file.
#include "formats/FormatRegistry.h"
#include "formats/GenFile.h"
#include "formats/ListProgress.h"
#include "formats/PointRecords.h"

namespace {

// "x y z\n" with the coordinates' decimals, z with six.
void AppendXyz(std::string &out, double x, double y, double z, int decimals)
{
    // Both coordinates share the caller's decimals while z keeps its own six: x 10.5, y 20.25 and
    // id 7 at two decimals give the row "10.50 20.25 7.000000".
    AppendFixed(out, x, decimals);
    out += ' ';
    AppendFixed(out, y, decimals);
    out += ' ';
    AppendFixed(out, z, 6);
    out += '\n';
}

} // namespace

// Gathers the rows of one line in a buffer and writes them together. No separator follows a line,
// so only the repeated m_id in the third column tells where one line stops and the next begins. A
// line without vertices adds no rows. FALSE means a vertex could not be mapped.
BOOL WriteXyzLines(const CChainList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals)
{
    CListProgress progress(list.GetCount());
    int index = 0;
    std::string text;
    for (const CChain *c : list) {
        progress.At(index++);
        text.clear();
        for (const CPointf &p : c->Points()) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y)) {
                // The rows already mapped for this line still go out, so the text stops just
                // before the vertex that failed.
                file.Write(text);
                return FALSE;
            }
            AppendXyz(text, X, Y, c->m_id, decimals);
        }
        file.Write(text);
    }
    return TRUE;
}

bool WriteXyzPoints(const CPtList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals)
{
    // The lambda supplies only the row format; it receives the mapped X and Y and takes nothing
    // but the id from the item.
    return WriteMappedPoints(list, file, mapping, [&](std::string &text, const PtItem &p, double X, double Y) {
        AppendXyz(text, X, Y, p.id, decimals);
    });
}

namespace {

class CXyzWriter : public CVectorWriter {
public:
    int Id() const override { return kExportXyz; }
    const char *Description() const override { return "XYZ Files"; }
    std::vector<std::string> Extensions() const override { return {"xyz"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return true; }

    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        return CXyzExportOptions(&facts);
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &) const override
    {
        CMappingRequest request;
        // The reference form of std::any_cast throws std::bad_any_cast on another type, so the
        // options must be the CXyzExportOptions that InitialOptions makes.
        request.method = std::any_cast<const CXyzExportOptions &>(options).Method();
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &options) const override
    {
        const CXyzExportOptions &o = std::any_cast<const CXyzExportOptions &>(options);
        CVectorWriteSettings settings;
        settings.lines = o.lines;
        settings.points = o.points;
        // Write has branches for lines and points only, so notes are turned off whatever the
        // options hold.
        settings.notes = FALSE;
        return settings;
    }
    const char *TfwFailedMessage() const override { return "Can not apply TFW data. XYZ file not saved."; }
    const char *WriteFailedMessage() const override { return "Can not write the file."; }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        return WriteTextFile(path, [&](TextFileWriter &file) {
            // All lines first, then all points.
            const int decimals = ExportDecimals(source, mapping);
            // A layer that is not selected is skipped before its pointer is dereferenced. Lines
            // that fail to map end the export before any point is written.
            if ((settings.lines && !WriteXyzLines(*source.lines, file, mapping, decimals)) ||
                (settings.points && !WriteXyzPoints(*source.points, file, mapping, decimals)))
                return WriteStatus::Unmapped;
            return WriteStatus::Written;
        });
    }
};

} // namespace

const CVectorWriter &XyzWriter()
{
    static const CXyzWriter writer;
    return writer;
}
