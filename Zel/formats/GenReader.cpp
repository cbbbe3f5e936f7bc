// GEN line files (.gen, .arc): records of an ID line, one point line per
// vertex and "END"; one more "END" ends the file. Point lines are "x,y" when
// the file's second line holds a comma, else blank-separated.
//
// Files in image pixels end a record at any line holding "END"; files in
// map coordinates (a geo-coded import) only at a line that is "END" (blanks
// after it aside), so that nothing in a coordinate line is taken for the
// end.
//
// A point line holds a whole coordinate pair (and at most a Z after it);
// the file is read to its closing END, and refused, with how far it got,
// when it ends before that or holds a line of another kind.
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "platform/TextFile.h"
#include "vector/ChainList.h"

namespace {

bool IsEndLine(const std::string &line, bool exact)
{
    return exact ? line.compare(0, 3, "END") == 0 && RestIsBlank(line.c_str() + 3)
                 : line.find("END") != std::string::npos;
}

// The file's point form, from its second line (empty lines before the
// records of the block form aside).
bool UsesCommas(const std::string &path)
{
    TextLineReader reader(path);
    std::string line;
    for (int filled = 0; filled < 2;)
        if (!reader.ReadLine(line))
            return false;
        else if (!RestIsBlank(line.c_str()))
            filled++;
    return line.find(',') != std::string::npos;
}

// One reading of a GEN file, checked to its end: every record an ID line,
// whole coordinate pairs and its END, and the END that closes the file. A
// file that ends before that, or holds a line of another kind, is refused
// with how far it got: a part of a file must not pass for the whole.
class CGenReading {
public:
    CGenReading(const std::string &path, const CExportMapping &toImage, CChainList &lines)
        : m_path(path), m_reader(path), m_progress(path), m_map(toImage), m_lines(lines)
    {
    }

    BOOL Run()
    {
        const bool commas = UsesCommas(m_path);
        const bool exactEnd = m_map.IsMapped();
        std::string line;
        for (;;) {
            // Empty lines stand between the records of the block form.
            do {
                if (!Next(line))
                    return Refuse(FormatC("the file ends after %lld records, without the END line that closes it.",
                                          static_cast<long long>(m_records)));
            } while (RestIsBlank(line.c_str()));
            if (IsEndLine(line, exactEnd))
                return TRUE;
            double id = 0.0;
            const char *s = line.c_str();
            const NumberRead read = ScanImportNumber(&s, &id);
            if (read != NumberRead::Number || !RestIsBlank(s))
                return Misplaced(line, read, "a record's ID");
            CChain *chain = Made(m_lines.NewChain());
            chain->m_id = ImportFloat(id);
            m_idText = ShownLine(line.substr(line.find_first_not_of(" \t")));
            m_inRecord = true;
            for (;;) {
                if (!Next(line))
                    return Refuse(FormatC("the file ends inside its record %lld (ID %s), after %lld whole records.",
                                          static_cast<long long>(m_records + 1), m_idText.c_str(),
                                          static_cast<long long>(m_records)));
                if (IsEndLine(line, exactEnd))
                    break;
                // "x,y" or "x y", and a third number (the Z of a 2.5-D file).
                double v[3];
                s = line.c_str();
                NumberRead pair = ScanImportNumbers(&s, commas, 2, v);
                if (pair == NumberRead::Number && !RestIsBlank(s)) {
                    const char *z = s;
                    if (commas && *z == ',')
                        z++;
                    pair = ScanImportNumber(&z, &v[2]);
                    if (pair == NumberRead::Number && !RestIsBlank(z))
                        pair = NumberRead::None;
                }
                if (pair != NumberRead::Number)
                    return Misplaced(line, pair, "a coordinate pair");
                float X, Y;
                if (MapImportPoint(m_map, v[0], v[1], &X, &Y))
                    chain->AddPoint(X, Y);
                m_points++;
            }
            chain->RecalcRect();
            m_inRecord = false;
            m_records++;
            m_points = 0;
        }
    }

private:
    bool Next(std::string &line)
    {
        if (!m_reader.ReadLine(line))
            return false;
        m_progress.Advance(line.size() + 1);
        return true;
    }

    // A line that is not what the structure wants where it stands: a
    // number refused with its line; a last line cut inside; the first
    // lines of a file of another kind; or a damaged line.
    BOOL Misplaced(const std::string &line, NumberRead read, const char *wanted)
    {
        const long long n = m_reader.LineNumber();
        if (read == NumberRead::NotFinite || read == NumberRead::TooLarge)
            return Refuse(RefusedNumberText(read, n, line));
        if (!m_reader.LineEnded()) {
            if (m_inRecord)
                return Refuse(FormatC("the file ends inside its record %lld (ID %s) in line %lld (\"%s\"), "
                                      "after %lld whole records.",
                                      static_cast<long long>(m_records + 1), m_idText.c_str(), n,
                                      ShownLine(line).c_str(), static_cast<long long>(m_records)));
            return Refuse(FormatC("the file ends in line %lld (\"%s\"), after %lld records, without the END line "
                                  "that closes it.",
                                  n, ShownLine(line).c_str(), static_cast<long long>(m_records)));
        }
        if (m_records == 0 && m_points == 0) {
            double v[3];
            const char *s = line.c_str();
            const bool points = !m_inRecord && ScanImportNumbers(&s, line.find(',') != std::string::npos, 3, v) ==
                                                   NumberRead::Number;
            ReportNotVectorFile(m_path, points ? FormatC("line %lld (\"%s\") is an ID with a position: GEN files of "
                                                         "points are not read, only GEN files of lines.",
                                                         n, ShownLine(line).c_str())
                                               : FormatC("line %lld (\"%s\") is not %s of a GEN line file.", n,
                                                         ShownLine(line).c_str(), wanted));
            return FALSE;
        }
        return Refuse(FormatC("line %lld: \"%s\" stands where %s belongs, after %lld whole records; the file is "
                              "damaged there.",
                              n, ShownLine(line).c_str(), wanted, static_cast<long long>(m_records)));
    }

    BOOL Refuse(const std::string &why)
    {
        ReportImport(m_path, why);
        return FALSE;
    }

    const std::string &m_path;
    TextLineReader m_reader;
    CFileProgress m_progress;
    const CExportMapping &m_map;
    CChainList &m_lines;
    int64_t m_records = 0; // whole records read
    int64_t m_points = 0;  // coordinate lines of the record being read
    bool m_inRecord = false;
    std::string m_idText;
};

class CGenReader : public CVectorReader {
public:
    int Id() const override { return kExportGen; }
    MapImport MapImportAs() const override { return MapImport::GenLines; }
    const char *Description() const override { return "Line Files"; }
    std::vector<std::string> Extensions() const override { return {"gen", "arc"}; }

    BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
    {
        {
            TextLineReader reader(path);
            if (!reader.IsOpen() || !target.lines) {
                Ui().Message("Error reading line file.", MsgIcon::Error);
                return FALSE;
            }
        }
        if (ReportEmptyImport(path))
            return FALSE;
        CGenReading reading(path, toImage, *target.lines);
        return reading.Run();
    }
};

} // namespace

const CVectorReader &GenReader()
{
    static const CGenReader reader;
    return reader;
}
