// GEN line files (.gen, .arc): records of an ID line, one point line per
// vertex and "END"; one more "END" ends the file. Point lines are "x,y" when
// the file's second line holds a comma, else blank-separated.
//
// Files in image pixels end a record at any line holding "END"; files in
// map coordinates (a geo-coded import) only at a line that is exactly
// "END", so that nothing in a coordinate line is taken for the end.
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "vector/ChainList.h"

namespace {

bool IsEndLine(const std::string &line, bool exact)
{
    return exact ? line == "END" : line.find("END") != std::string::npos;
}

// The file's point form, from its second line.
bool UsesCommas(const std::string &path)
{
    TextLineReader reader(path);
    std::string line;
    if (!reader.ReadLine(line) || !reader.ReadLine(line))
        return false;
    return line.find(',') != std::string::npos;
}

class CGenReader : public CVectorReader {
public:
    int Id() const override { return kExportGen; }
    MapImport MapImportAs() const override { return MapImport::GenLines; }
    const char *Description() const override { return "Line Files"; }
    std::vector<std::string> Extensions() const override { return {"gen", "arc"}; }

    BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
    {
        TextLineReader reader(path);
        if (!reader.IsOpen() || !target.lines) {
            Ui().Message("Error reading line file.", MsgIcon::Error);
            return FALSE;
        }
        if (ReportEmptyImport(path))
            return FALSE;
        CFileProgress progress(path);
        const bool commas = UsesCommas(path);
        const bool exactEnd = toImage.IsMapped();
        std::string line;
        while (reader.ReadLine(line)) {
            progress.Advance(line.size() + 1);
            if (IsEndLine(line, exactEnd))
                break;
            double id = 0.0;
            const char *s = line.c_str();
            ScanImportNumber(&s, &id);
            CChain *chain = Made(target.lines->NewChain());
            chain->m_id = ImportFloat(id);
            // A line without a coordinate pair repeats the record's previous
            // vertex; before the first one it adds nothing. A record cut
            // short by the end of the file keeps the vertices it had.
            bool havePoint = false;
            float lastX = 0.0f, lastY = 0.0f;
            while (reader.ReadLine(line)) {
                progress.Advance(line.size() + 1);
                if (IsEndLine(line, exactEnd))
                    break;
                double x, y;
                float X, Y;
                if (ScanImportPair(line, commas, &x, &y)) {
                    if (!MapImportPoint(toImage, x, y, &X, &Y))
                        continue;
                    lastX = X;
                    lastY = Y;
                    havePoint = true;
                } else if (!havePoint) {
                    continue;
                }
                chain->AddPoint(lastX, lastY);
            }
            chain->RecalcRect();
        }
        return TRUE;
    }
};

} // namespace

const CVectorReader &GenReader()
{
    static const CGenReader reader;
    return reader;
}
