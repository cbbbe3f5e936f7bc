// GEN line files: per line its ID, one "x,y" line per vertex and "END";
// one more "END" closes the file. Scripts and batch runs write the older
// block form (CGenWriter with batchForm).
#include "formats/GenFile.h"

#include "formats/FormatRegistry.h"
#include "formats/LineText.h"
#include "formats/ListProgress.h"

namespace {

// The vertices of a line, one "x,y" line each; false when one cannot be mapped.
bool AppendVertices(const CChain &c, const CExportMapping &mapping, int decimals, std::string &out)
{
    // On a failure the vertices before the bad one stay in out; both callers then give up the
    // whole file, so the partial text does not matter.
    for (const CPointf &p : c.Points()) {
        double X, Y;
        if (!mapping.Map(p.x, p.y, &X, &Y))
            return false;
        AppendVertexLine(out, X, Y, decimals);
    }
    return true;
}

} // namespace

// The text of each line is built by a callback that may run on several threads, so the callback
// writes to nothing but its own out string; the file itself is left to WriteLinesText.
BOOL WriteGenLines(const CChainList &list, const std::string &path, BOOL idsAsIntegers,
                   const CExportMapping &mapping, int decimals, BOOL *unmapped, int threads)
{
    if (unmapped)
        *unmapped = FALSE;
    TextFileWriter file(path);
    if (!file.IsOpen())
        return FALSE;
    CListProgress progress(list.GetCount());
    // The callback returns false for one reason, a vertex without a mapping, which is why a false
    // result is passed on as *unmapped.
    const bool ok = WriteLinesText(
        list, file,
        [&](const CChain &c, size_t, std::string &out) {
            if (idsAsIntegers) {
                AppendIntLine(out, TruncateId(c.m_id));
            } else {
                AppendFixed(out, c.m_id, 6);
                out += "\r\n";
            }
            if (!AppendVertices(c, mapping, decimals, out))
                return false;
            out += "END\r\n";
            return true;
        },
        [&](size_t i) { progress.At(static_cast<int>(i)); }, threads);
    if (!ok) {
        // Leaving the writer unclosed drops the temporary file.
        if (unmapped)
            *unmapped = TRUE;
        return FALSE;
    }
    file.Write("END\n");
    return file.Close() ? TRUE : FALSE;
}

// The line end goes before each block but the first, and a block's END has none of its own. IDs 1
// and 2 thus give "1", vertices, "END", line end, "2", vertices, "END", and the closing text below
// supplies the line end that is still due.
BOOL WriteBatchGenLines(const CChainList &list, const std::string &path, const CExportMapping &mapping, int decimals,
                        int threads)
{
    TextFileWriter file(path);
    if (!file.IsOpen())
        return FALSE;
    const bool ok = WriteLinesText(
        list, file,
        [&](const CChain &c, size_t index, std::string &out) {
            if (index > 0)
                out += "\r\n";
            // The separator is already in out here, so a line without vertices leaves just that
            // empty line, with no ID and no END; the GEN reader skips blank lines between records.
            if (c.Points().empty())
                return true;
            AppendIntLine(out, TruncateId(c.m_id));
            if (!AppendVertices(c, mapping, decimals, out))
                return false;
            out += "END";
            return true;
        },
        nullptr, threads);
    if (!ok)
        return FALSE;
    // The leading line end finishes the last block's END; without it the two words would run
    // together as "ENDEND". An empty list gives an empty line and END.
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
    std::string BatchLabel() const override { return "GEN (Arc/Info)"; }
    RememberedPath Remembers() const override { return RememberedPath::VectorFile; }

    const char *WriteFailedMessage() const override { return "Error saving line data."; }
    bool HasDataToWrite(const CExportSource &source) const override { return !OnlyPoints(source); }
    const char *NothingToWriteMessage() const override
    {
        return "The document has no lines: a GEN file holds lines, and points go out with Export Point Layer.";
    }

    // The batch form has no way to tell a mapping failure apart: unmapped stays FALSE there, so
    // its failures come out as Failed, while the normal form can also give Unmapped. The batch
    // form ignores idsAsIntegers, as its IDs are always truncated.
    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        CVectorWriteResult result;
        BOOL unmapped = FALSE;
        BOOL ok;
        const int decimals = ExportDecimals(source, mapping);
        if (settings.batchForm)
            ok = WriteBatchGenLines(*source.lines, path, mapping, decimals);
        else
            ok = WriteGenLines(*source.lines, path, settings.idsAsIntegers, mapping, decimals, &unmapped);
        if (!ok)
            result.status = unmapped ? WriteStatus::Unmapped : WriteStatus::Failed;
        return result;
    }
};

} // namespace

// The one writer is made at the first call and lasts until the program ends, as the registry
// needs, which keeps plain pointers that it does not own.
const CVectorWriter &GenWriter()
{
    static const CGenWriter writer;
    return writer;
}
