// SDL files: line ("L"), polygon ("P") and point ("M") records, each a
// header naming the feature and its ID, then "x,y" coordinate lines. The
// names and texts go to the attribute table of the target (the document
// writes them beside the SDL file). Lines that are empty or begin with ";"
// or "!" are comments; so is any other line outside a record. Every record
// holds the coordinate lines its header counts, as whole pairs: a file cut
// inside one, or a record that stops short, is refused.
#include "formats/SdlReader.h"

#include <algorithm>
#include <cstdint>

#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "platform/TextFile.h"
#include "vector/AttribList.h"
#include "vector/ChainList.h"

namespace {

constexpr size_t kMaxName = 511;
constexpr size_t kMaxIdText = 63;
constexpr size_t kMaxText = 255;
constexpr int kSdlPointSymbolSize = 4;

void SkipBlanks(const std::string &s, size_t *pos)
{
    while (*pos < s.size() && (s[*pos] == ' ' || s[*pos] == '\t'))
        ++*pos;
}

// A field in double quotes from *pos (blanks and one comma before it
// allowed); false when there is none.
bool QuotedField(const std::string &s, size_t *pos, size_t limit, std::string *out)
{
    size_t p = *pos;
    SkipBlanks(s, &p);
    if (p < s.size() && s[p] == ',') {
        ++p;
        SkipBlanks(s, &p);
    }
    if (p >= s.size() || s[p] != '"')
        return false;
    const size_t close = s.find('"', p + 1);
    if (close == std::string::npos)
        return false;
    *out = s.substr(p + 1, std::min(close - p - 1, limit));
    *pos = close + 1;
    return true;
}

// The lines of an SDL file, each record checked against its header: the
// count of coordinate lines it gives is met by whole "x,y" pairs. A file
// that ends inside a record, or a record whose coordinates stop short, is
// refused with how far the file got.
class CSdlLines {
public:
    explicit CSdlLines(const std::string &path) : m_reader(path), m_progress(path) {}
    bool IsOpen() const { return m_reader.IsOpen(); }
    bool Next(std::string &line)
    {
        if (!m_reader.ReadLine(line))
            return false;
        m_progress.Advance(line.size() + 1);
        return true;
    }
    long long LineNumber() const { return m_reader.LineNumber(); }
    bool LineEnded() const { return m_reader.LineEnded(); }

    // Coordinate line i (from 0) of the record: false, with the reason,
    // when it is not a whole pair or the file ended first.
    bool Pair(const SdlHeader &h, char kind, int i, int count, double *x, double *y)
    {
        std::string line;
        if (!Next(line)) {
            m_why = FormatC("the file ends inside its record %lld (%c \"%s\"), after %d of its %d coordinates.",
                            m_records + 1, kind, ShownLine(h.name).c_str(), i, count);
            return false;
        }
        const NumberRead read = ScanImportPair(line, true, x, y);
        if (read == NumberRead::NotFinite || read == NumberRead::TooLarge) {
            m_why = RefusedNumberText(read, LineNumber(), line);
            return false;
        }
        // A last line without its line end may be cut inside a number.
        if (read != NumberRead::Number || (!LineEnded() && !m_last.Whole(line))) {
            m_why = !LineEnded()
                        ? FormatC("the file ends inside its record %lld (%c \"%s\") in line %lld (\"%s\"), after "
                                  "%d of its %d coordinates.",
                                  m_records + 1, kind, ShownLine(h.name).c_str(), LineNumber(),
                                  ShownLine(line).c_str(), i, count)
                        : FormatC("line %lld: \"%s\" stands where coordinate %d of the %d of record %lld (%c "
                                  "\"%s\") belongs; the file is damaged there.",
                                  LineNumber(), ShownLine(line).c_str(), i + 1, count, m_records + 1, kind,
                                  ShownLine(h.name).c_str());
            return false;
        }
        m_last.Line(line);
        return true;
    }
    void RecordRead() { m_records++; }
    long long Records() const { return m_records; }
    const std::string &Why() const { return m_why; }

private:
    TextLineReader m_reader;
    CFileProgress m_progress;
    CLastLineCheck m_last;
    long long m_records = 0; // whole records read
    std::string m_why;
};

// A polygon record: rings closed by repeating their first point, each a
// line of its own with the record's ID. False, with the reason, when the
// record's coordinates stop short.
bool ReadPolygon(CSdlLines &in, const SdlHeader &h, const CExportMapping &toImage, CChainList &lines)
{
    CChain *ring = nullptr;
    double firstX = 0.0, firstY = 0.0;
    float firstMappedX = 0.0f, firstMappedY = 0.0f;
    for (int i = 0; i < h.count; i++) {
        double x, y;
        if (!in.Pair(h, 'P', i, h.count, &x, &y))
            return false;
        float X, Y;
        const bool mapped = MapImportPoint(toImage, x, y, &X, &Y);
        if (!ring) {
            ring = Made(lines.NewChain());
            ring->m_id = static_cast<float>(h.id);
            firstX = x;
            firstY = y;
            firstMappedX = X;
            firstMappedY = Y;
            if (mapped)
                ring->AddPoint(X, Y);
            continue;
        }
        if (x == firstX && y == firstY) {
            ring->AddPoint(firstMappedX, firstMappedY);
            ring->RecalcRect();
            ring = nullptr;
            continue;
        }
        if (mapped)
            ring->AddPoint(X, Y);
    }
    if (ring)
        ring->RecalcRect();
    return true;
}

class CSdlReader : public CVectorReader {
public:
    int Id() const override { return kExportSdl; }
    ImportLayer Layer() const override { return ImportLayer::Zero; }
    bool NamesFeatures() const override { return true; }
    const char *Description() const override { return "SDL Files"; }
    std::vector<std::string> Extensions() const override { return {"sdl"}; }
    const char *ReadFailedMessage() const override { return "Error reading SDL file."; }

    BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
    {
        CBusyCursor busy;
        CSdlLines in(path);
        if (!in.IsOpen() || !target.lines || !target.points) {
            Ui().Message("Can not open the file.", MsgIcon::Error);
            return FALSE;
        }
        if (ReportEmptyImport(path))
            return FALSE;
        std::string line;
        while (in.Next(line)) {
            if (line.empty())
                continue;
            const char kind = line[0];
            if (kind != 'L' && kind != 'P' && kind != 'M')
                continue;
            SdlHeader h;
            if (!ParseSdlHeader(line, &h)) {
                // A header cut by the end of the file.
                if (!in.LineEnded()) {
                    ReportImport(path, FormatC("the file ends inside line %lld (\"%s\"), a record's header, after "
                                               "%lld whole records.",
                                               in.LineNumber(), ShownLine(line).c_str(), in.Records()));
                    return FALSE;
                }
                continue;
            }
            double x, y;
            float X, Y;
            bool whole = true;
            if (kind == 'M') {
                whole = in.Pair(h, kind, 0, 1, &x, &y);
                if (whole && MapImportPoint(toImage, x, y, &X, &Y))
                    Made(target.points->AddPoint(X, Y, static_cast<float>(h.id), kSdlPointSymbolSize,
                                                 kDefaultPointColor));
            } else if (kind == 'L' && h.count > 0) {
                CChain *chain = Made(target.lines->NewChain());
                chain->m_id = static_cast<float>(h.id);
                for (int i = 0; i < h.count && whole; i++)
                    if ((whole = in.Pair(h, kind, i, h.count, &x, &y)) && MapImportPoint(toImage, x, y, &X, &Y))
                        chain->AddPoint(X, Y);
                chain->RecalcRect();
            } else if (kind == 'P' && h.count > 0) {
                whole = ReadPolygon(in, h, toImage, *target.lines);
            }
            if (!whole) {
                ReportImport(path, in.Why());
                return FALSE;
            }
            in.RecordRead();
            if (target.attributes)
                target.attributes->AddEntry(h.id, h.name.c_str(), h.text.c_str());
        }
        if (in.Records() == 0) {
            ReportNotVectorFile(path, "no line is the header of an SDL record (L, P or M with its name, ID and "
                                      "count).");
            return FALSE;
        }
        return TRUE;
    }
};

} // namespace

bool ParseSdlHeader(const std::string &line, SdlHeader *header)
{
    SdlHeader h;
    size_t pos = 1; // past the type letter
    std::string idText;
    if (!QuotedField(line, &pos, kMaxName, &h.name) || !QuotedField(line, &pos, kMaxIdText, &idText))
        return false;
    QuotedField(line, &pos, kMaxText, &h.text);
    SkipBlanks(line, &pos);
    if (pos >= line.size() || line[pos] != ',')
        return false;
    int32_t count = 0;
    if (!ParseLeadingInt32(line.substr(pos + 1), &count))
        return false;
    long id = 0;
    int32_t id32 = 0;
    // IDs are stored as floats and written back as 32-bit numbers.
    if (ParseLeadingInt32(idText, &id32))
        id = id32;
    h.count = count;
    h.id = id;
    *header = h;
    return true;
}

const CVectorReader &SdlReader()
{
    static const CSdlReader reader;
    return reader;
}
