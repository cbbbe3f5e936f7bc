// GEN line files: per line its ID, one "x,y" line per vertex and "END";
// one more "END" closes the file. Scripts and batch runs write the older
// block form (CGenWriter with batchForm).
#include "formats/GenFile.h"

#include "formats/FormatRegistry.h"
#include "formats/ListProgress.h"

namespace {

// "%f,%f\n" of the vertex: the same characters, faster.
void WriteVertex(TextFileWriter &file, double x, double y)
{
    std::string line;
    AppendFixed(line, x, 6);
    line += ',';
    AppendFixed(line, y, 6);
    line += '\n';
    file.Write(line);
}

} // namespace

BOOL WriteGenLines(const CChainList &list, const std::string &path, BOOL idsAsIntegers,
                   const CExportMapping &mapping, BOOL *unmapped)
{
    if (unmapped)
        *unmapped = FALSE;
    TextFileWriter file(path);
    if (!file.IsOpen())
        return FALSE;
    CListProgress progress(list.GetCount());
    int index = 0;
    for (const CChain *c : list) {
        progress.At(index++);
        if (idsAsIntegers)
            file.Printf("%d\n", TruncateId(c->m_id));
        else
            file.Printf("%f\n", c->m_id);
        for (const CPointf &p : c->Points()) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y)) {
                // Leaving the writer unclosed drops the temporary file.
                if (unmapped)
                    *unmapped = TRUE;
                return FALSE;
            }
            WriteVertex(file, X, Y);
        }
        file.Write("END\n");
    }
    file.Write("END\n");
    return file.Close() ? TRUE : FALSE;
}

BOOL WriteBatchGenLines(const CChainList &list, const std::string &path, const CExportMapping &mapping)
{
    TextFileWriter file(path);
    if (!file.IsOpen())
        return FALSE;
    bool first = true;
    for (const CChain *c : list) {
        if (!first)
            file.Write("\n");
        first = false;
        if (c->Points().empty())
            continue;
        file.Printf("%d\n", TruncateId(c->m_id));
        for (const CPointf &p : c->Points()) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y))
                return FALSE;
            WriteVertex(file, X, Y);
        }
        file.Write("END");
    }
    file.Write("\nEND\n");
    return file.Close() ? TRUE : FALSE;
}

namespace {

class CGenWriter : public CArcOptionsWriter {
public:
    int Id() const override { return kExportGen; }
    const char *Description() const override { return "Line Files"; }
    std::vector<std::string> Extensions() const override { return {"gen"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return false; }
    bool WritesBatchLines() const override { return true; }
    RememberedPath Remembers() const override { return RememberedPath::VectorFile; }

    const char *WriteFailedMessage() const override { return "Error saving line data."; }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        CVectorWriteResult result;
        BOOL unmapped = FALSE;
        BOOL ok;
        if (settings.batchForm)
            ok = WriteBatchGenLines(*source.lines, path, mapping);
        else
            ok = WriteGenLines(*source.lines, path, settings.idsAsIntegers, mapping, &unmapped);
        if (!ok)
            result.status = unmapped ? WriteStatus::Unmapped : WriteStatus::Failed;
        // The vertical flip writes mirrored values: those lines are not saved by it.
        result.linesSaved = ok && !settings.batchForm && mapping.kind == CExportMapping::kImage;
        return result;
    }
};

} // namespace

const CVectorWriter &GenWriter()
{
    static const CGenWriter writer;
    return writer;
}
