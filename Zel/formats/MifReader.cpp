// MIF files with their MID data files, read into lines, points and notes.
// The header is read only far enough to find the column definitions and
// the data; then every graphical object becomes lines, a point or a note,
// and the leading number of its row in the MID file becomes its ID.
//
// Counts in the file (points of a polyline, sections, polygons) are
// trusted only as far as the file goes: nothing is reserved beyond what the
// rest of the file could hold, and an object cut short keeps the vertices
// it has.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "formats/FormatRegistry.h"
#include "formats/MifFile.h"
#include "formats/TextEncoding.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/SafeFile.h"
#include "platform/UiHelpers.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

enum HeaderKey { kVersion, kCharset, kDelimiter, kUnique, kIndex, kCoordSys, kTransform, kColumns, kData };
const char *const kHeaderKeys[] = {"VERSION", "Charset",   "DELIMITER", "UNIQUE", "INDEX",
                                   "COORDSYS", "TRANSFORM", "COLUMNS",   "DATA"};

enum ObjectKey { kPline, kRegion, kLine, kPoint, kMultiple, kText, kArc, kRect, kRoundRect, kEllipse, kNone };
const char *const kObjectKeys[] = {"PLINE", "REGION", "LINE", "POINT", "MULTIPLE", "TEXT",
                                   "ARC",   "RECT",   "ROUNDRECT", "ELLIPSE", "NONE"};

enum StyleKey { kPen, kBrush, kSymbol, kFont };
const char *const kStyleKeys[] = {"PEN", "BRUSH", "SYMBOL", "FONT"};

// The header keywords COLUMNS and DATA must come within this many lines.
constexpr int kHeaderLines = 50;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsSpace(char c)
{
    return IsBlank(c) || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A line's first word: up to a blank, or up to the "(" of a clause written
// without one ("Pen(1,2,0)"), compared with a table ignoring case; -1 when
// no entry matches.
template <size_t N> int Keyword(const std::string &line, const char *const (&table)[N])
{
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end]) && line[end] != '(')
        end++;
    const std::string word = line.substr(0, end);
    for (size_t i = 0; i < N; i++)
        if (strcasecmp(word.c_str(), table[i]) == 0)
            return static_cast<int>(i);
    return -1;
}

// The text after the line's first word and the blanks that follow it.
std::string AfterKeyword(const std::string &line)
{
    size_t p = 0;
    while (p < line.size() && !IsBlank(line[p]))
        p++;
    while (p < line.size() && IsBlank(line[p]))
        p++;
    return line.substr(p);
}

// The integer a text begins with, blanks skipped; 0 when there is none,
// and saturated at the 64-bit limits.
int64_t LeadingInt(const char *s)
{
    return static_cast<int64_t>(std::strtoll(s, nullptr, 10));
}

int LeadingInt32(const char *s)
{
    const int64_t v = LeadingInt(s);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// The number a text begins with, in the C locale. No number, and a value
// a float cannot hold, give 0.
double LeadingNumber(const char *s, const char **end = nullptr)
{
    char *stop = nullptr;
    double v = StrToDoubleC(s, &stop);
    if (stop == s || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
        v = 0.0;
    if (end)
        *end = stop;
    return v;
}

// A quoted MIF or MID string without its quotes, each doubled quote read
// as one; the text ends at the closing quote or at the end of the line.
// Text that does not begin with a quote is taken as it stands.
std::string Unquote(const std::string &text)
{
    if (text.empty() || text[0] != '"')
        return text;
    std::string out;
    for (size_t i = 1; i < text.size(); i++) {
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                out += '"';
                i++;
                continue;
            }
            break;
        }
        out += text[i];
    }
    return out;
}

// The lines of a file held in memory, each without its line end (LF or
// CR LF) and without its leading white space.
class CLineCursor {
public:
    // False when the file cannot be read, also when it does not fit in
    // memory.
    bool Load(const std::string &path)
    {
        try {
            if (!ReadWholeFile(path, m_bytes))
                return false;
        } catch (const std::bad_alloc &) {
            m_bytes = std::vector<uint8_t>();
            return false;
        }
        static const uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
        m_pos = m_bytes.size() >= 3 && std::equal(kUtf8Mark, kUtf8Mark + 3, m_bytes.begin()) ? 3 : 0;
        return true;
    }
    bool Next(std::string &line)
    {
        if (m_pos >= m_bytes.size())
            return false;
        size_t p = m_pos;
        while (p < m_bytes.size() && IsSpace(static_cast<char>(m_bytes[p])) && m_bytes[p] != '\n')
            p++;
        const uint8_t *begin = m_bytes.data() + p;
        const void *nl = std::memchr(begin, '\n', m_bytes.size() - p);
        const size_t end = nl ? static_cast<size_t>(static_cast<const uint8_t *>(nl) - m_bytes.data()) : m_bytes.size();
        m_pos = nl ? end + 1 : end;
        size_t stop = end;
        if (stop > p && m_bytes[stop - 1] == '\r')
            stop--;
        line.assign(reinterpret_cast<const char *>(m_bytes.data() + p), stop - p);
        return true;
    }
    // The next line that is not empty.
    bool NextFilled(std::string &line)
    {
        while (Next(line))
            if (!line.empty())
                return true;
        return false;
    }
    size_t Pos() const { return m_pos; }
    void Seek(size_t pos) { m_pos = pos; }
    size_t Size() const { return m_bytes.size(); }
    // No vertex line is shorter than a digit and its line end.
    int64_t MostLinesLeft() const { return static_cast<int64_t>((m_bytes.size() - m_pos) / 2 + 1); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// The MID path with its extension in the other case: files copied from
// systems that ignore case may pair "roads.mif" with "roads.MID".
std::string OtherCaseMidPath(const std::string &midPath)
{
    std::string other = midPath;
    const bool lower = other.compare(other.size() - 4, 4, ".mid") == 0;
    other.replace(other.size() - 4, 4, lower ? ".MID" : ".mid");
    return other;
}

class CMifReading {
public:
    CMifReading(const CExportMapping &toImage, CVectorReadTarget &target) : m_map(toImage), m_target(target) {}

    BOOL Run(const std::string &path)
    {
        if (path.empty())
            return FALSE;
        if (!m_mif.Load(path)) {
            Ui().Message("Error reading MIF file.", MsgIcon::Error);
            return FALSE;
        }
        const std::string midPath = MifMidPath(path);
        m_haveMid = m_mid.Load(midPath) || m_mid.Load(OtherCaseMidPath(midPath));
        if (!ReadHeader())
            return FALSE;
        if (m_haveMid) {
            m_lineColumns = ListColumns(m_target.lines);
            m_pointColumns = ListColumns(m_target.points);
        }
        CZelProgress progress;
        progress.SetRange(0, ProgressPos(m_mif.Size()));
        std::string line;
        while (m_mif.Next(line)) {
            if (!ReadObject(line))
                break;
            progress.SetPos(ProgressPos(m_mif.Pos()));
        }
        return TRUE;
    }

private:
    static int ProgressPos(size_t bytes)
    {
        const size_t pos = bytes / 20;
        return pos > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(pos);
    }

    bool ReadHeader()
    {
        std::string line;
        if (!m_mif.Next(line)) {
            Ui().Message("Error reading MIF file.", MsgIcon::Error);
            return false;
        }
        if (Keyword(line, kHeaderKeys) != kVersion) {
            Ui().Message("This is not MapInfo Mid File\n", MsgIcon::None);
            return false;
        }
        int lines = 1;
        do {
            if (lines++ >= kHeaderLines || !m_mif.Next(line)) {
                Ui().Message("Can not find columns item\n", MsgIcon::None);
                return false;
            }
            HeaderClause(line);
        } while (Keyword(line, kHeaderKeys) != kColumns);
        // The column definitions follow. A first column whose name begins
        // with "int" leaves the lines with the list's current ID.
        int64_t columns = std::max<int64_t>(0, LeadingInt(AfterKeyword(line).c_str()));
        if (!m_mif.Next(line)) {
            Ui().Message("Can not find data item\n", MsgIcon::None);
            return false;
        }
        m_linesTakeIds = line.compare(0, 3, "int") != 0;
        for (int n = 0; Keyword(line, kHeaderKeys) != kData; n++) {
            if (columns-- > 0)
                AddColumn(line);
            if (n + 1 >= kHeaderLines || !m_mif.Next(line)) {
                Ui().Message("Can not find data item\n", MsgIcon::None);
                return false;
            }
        }
        return true;
    }

    // The header lines before COLUMNS: the character set and the MID
    // delimiter.
    void HeaderClause(const std::string &line)
    {
        const int key = Keyword(line, kHeaderKeys);
        if (key == kCharset)
            m_encoding = MifEncodingName(Unquote(AfterKeyword(line)));
        else if (key == kDelimiter) {
            const std::string d = Unquote(AfterKeyword(line));
            if (!d.empty())
                m_delimiter = d[0];
        }
    }

    // "name type": Char (w), Integer, SmallInt, LargeInt, Float,
    // Decimal (w, d), Date, Logical. The writer's own ID column gives the
    // IDs and is no attribute.
    void AddColumn(const std::string &definition)
    {
        size_t end = 0;
        while (end < definition.size() && !IsBlank(definition[end]))
            end++;
        const std::string name = TextToUtf8(Unquote(definition.substr(0, end)), m_encoding);
        const std::string type = AfterKeyword(definition);
        const char *open = std::strchr(type.c_str(), '(');
        const char *comma = open ? std::strchr(open, ',') : nullptr;
        CColumnFormat format;
        if (strncasecmp(type.c_str(), "char", 4) == 0) {
            format = {'C', open ? LeadingInt32(open + 1) : 254, 0};
        } else if (strncasecmp(type.c_str(), "smallint", 8) == 0) {
            format = {'N', 6, 0};
        } else if (strncasecmp(type.c_str(), "integer", 7) == 0) {
            format = {'N', 11, 0};
        } else if (strncasecmp(type.c_str(), "largeint", 8) == 0) {
            format = {'N', 20, 0};
        } else if (strncasecmp(type.c_str(), "float", 5) == 0) {
            format = {'F', 0, 0}; // no fixed form
        } else if (strncasecmp(type.c_str(), "decimal", 7) == 0) {
            format = {'N', open ? LeadingInt32(open + 1) : 20, comma ? LeadingInt32(comma + 1) : 0};
        } else if (strncasecmp(type.c_str(), "date", 4) == 0) {
            format = {'D', 8, 0};
        } else if (strncasecmp(type.c_str(), "logical", 7) == 0) {
            format = {'L', 1, 0};
        } else {
            format = {'C', 254, 0};
        }
        m_columnNames.push_back(name);
        m_columnFormats.push_back(format);
    }

    // The values of a MID row, split at the delimiter outside quotes.
    std::vector<std::string> RowValues(const std::string &row) const
    {
        std::vector<std::string> values;
        std::string value;
        bool quoted = false;
        for (size_t i = 0; i < row.size(); i++) {
            const char c = row[i];
            if (c == '"') {
                if (quoted && i + 1 < row.size() && row[i + 1] == '"') {
                    value += '"';
                    i++;
                } else {
                    quoted = !quoted;
                }
            } else if (c == m_delimiter && !quoted) {
                values.push_back(value);
                value.clear();
            } else {
                value += c;
            }
        }
        values.push_back(value);
        return values;
    }

    // The columns join the target's lists once, before the first object.
    template <class List> std::vector<int> ListColumns(List *list)
    {
        std::vector<int> where;
        if (!list)
            return where;
        for (size_t i = 0; i < m_columnNames.size(); i++) {
            if (IsIdColumn(i)) {
                where.push_back(-1);
                continue;
            }
            auto it = std::find(list->m_columnNames.begin(), list->m_columnNames.end(), m_columnNames[i]);
            if (it == list->m_columnNames.end()) {
                list->AddAttributeColumn(m_columnNames[i], m_columnFormats[i]);
                it = list->m_columnNames.end() - 1;
            }
            where.push_back(static_cast<int>(it - list->m_columnNames.begin()));
        }
        return where;
    }

    bool IsIdColumn(size_t i) const { return i == 0 && strcasecmp(m_columnNames[i].c_str(), "ID") == 0; }

    // The next row of the MID file; a quoted value may run over several
    // lines. False at the end of the file.
    bool NextMidRow(std::string &row)
    {
        if (!m_mid.Next(row))
            return false;
        std::string more;
        while (std::count(row.begin(), row.end(), '"') % 2 != 0 && m_mid.Next(more))
            row += "\n" + more;
        return true;
    }

    // An object's row: its leading number (of the first value, unquoted)
    // becomes the ID value. False when the MID file has no row left.
    bool TakeRow(bool setsId)
    {
        if (!m_haveMid)
            return true;
        std::string row;
        if (!NextMidRow(row))
            return false;
        if (setsId)
            m_id = static_cast<float>(LeadingNumber(Unquote(row).c_str()));
        m_row = RowValues(row);
        for (std::string &v : m_row)
            v = TextToUtf8(v, m_encoding);
        return true;
    }

    CPointf Map(double x, double y) const
    {
        double X = x, Y = y;
        switch (m_map.kind) {
        case CExportMapping::kImage:
            break;
        case CExportMapping::kScaled:
            X = static_cast<float>(x) * m_map.sx + m_map.ox;
            Y = static_cast<float>(y) * m_map.sy + m_map.oy;
            break;
        case CExportMapping::kRecords:
            ApplyTransformRecord(m_map.xCoef, m_map.yCoef, m_map.order, x, y, &X, &Y);
            break;
        case CExportMapping::kTriangles:
            // A position no triangle reaches keeps its file value.
            if (m_map.triangles)
                m_map.triangles->MapPoint(x, y, &X, &Y);
            break;
        }
        const auto toFloat = [](double v) {
            return std::isfinite(v) && std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : 0.0f;
        };
        return CPointf(toFloat(X), toFloat(Y));
    }

    // "x y": the text before the first blank and the rest. False for an
    // empty line.
    bool Pair(const std::string &line, CPointf *p) const
    {
        if (line.empty())
            return false;
        size_t blank = 0;
        while (blank < line.size() && !IsBlank(line[blank]))
            blank++;
        const double x = LeadingNumber(line.substr(0, blank).c_str());
        const double y = blank < line.size() ? LeadingNumber(line.c_str() + blank) : 0.0;
        *p = Map(x, y);
        return true;
    }

    // "x1 y1 x2 y2", both corners mapped.
    void Box(const std::string &text, CPointf *a, CPointf *b) const
    {
        double v[4];
        const char *s = text.c_str();
        for (double &d : v)
            d = LeadingNumber(s, &s);
        *a = Map(v[0], v[1]);
        *b = Map(v[2], v[3]);
    }

    CChain *NewLine(std::vector<CPointf> points)
    {
        if (!m_target.lines)
            return nullptr;
        CChain *c = m_target.lines->NewChain();
        if (!c)
            return nullptr;
        c->SetPoints(std::move(points));
        c->RecalcRect();
        return c;
    }

    // A count given after the keyword, or on a line of its own after a
    // keyword that has none. Negative counts are 0.
    bool Count(const std::string &rest, int64_t *n)
    {
        std::string line = rest;
        if (line.empty() && !m_mif.NextFilled(line))
            return false;
        *n = std::max<int64_t>(0, LeadingInt(line.c_str()));
        return true;
    }

    // n vertex lines; false when the file ends first (what was read stays).
    bool Vertices(int64_t n, std::vector<CPointf> &points)
    {
        points.reserve(static_cast<size_t>(std::min(n, m_mif.MostLinesLeft())));
        std::string line;
        for (int64_t i = 0; i < n; i++) {
            CPointf p;
            if (!m_mif.NextFilled(line))
                return false;
            Pair(line, &p);
            points.push_back(p);
        }
        return true;
    }

    // Sections (or polygons), each a count line and its vertices, each a
    // line of its own. False when the file ends inside them.
    bool Sections(int64_t sections, CChain **last)
    {
        for (int64_t s = 0; s < sections; s++) {
            std::string line;
            if (!m_mif.NextFilled(line))
                return false;
            std::vector<CPointf> points;
            const bool whole = Vertices(std::max<int64_t>(0, LeadingInt(line.c_str())), points);
            if (CChain *c = NewLine(std::move(points)))
                *last = c;
            if (!whole)
                return false;
        }
        return true;
    }

    // The pen clause after a line object: "Pen (width, pattern, colour)".
    // Any other line is read again as the next object.
    void Pen(CChain *line)
    {
        const size_t back = m_mif.Pos();
        std::string text;
        if (!m_mif.Next(text) || Keyword(text, kStyleKeys) != kPen) {
            m_mif.Seek(back);
            return;
        }
        if (!line)
            return;
        const char *open = std::strchr(text.c_str(), '(');
        const char *comma1 = open ? std::strchr(open, ',') : nullptr;
        const char *comma2 = comma1 ? std::strchr(comma1 + 1, ',') : nullptr;
        const int width = open ? LeadingInt32(open + 1) : 0;
        line->m_width = std::min(20, std::max(1, width));
        line->m_penStyle = comma1 ? LeadingInt32(comma1 + 1) : 0;
        line->m_color = static_cast<COLORREF>(comma2 ? LeadingInt32(comma2 + 1) : 0);
        line->RecalcRect();
    }

    // One object of the data section; false ends the reading.
    bool ReadObject(const std::string &line)
    {
        const int key = Keyword(line, kObjectKeys);
        if (key == -1 || key == kMultiple)
            return true;
        m_row.clear();
        if (!TakeRow(key != kNone))
            return false;
        const std::string rest = AfterKeyword(line);
        CChain *last = nullptr;
        bool whole = true;
        switch (key) {
        case kPline: {
            int64_t n = 0;
            if (Keyword(rest, kObjectKeys) == kMultiple) {
                whole = Count(AfterKeyword(rest), &n) && Sections(n, &last);
            } else if ((whole = Count(rest, &n))) {
                std::vector<CPointf> points;
                whole = Vertices(n, points);
                last = NewLine(std::move(points));
            }
            break;
        }
        case kRegion: {
            int64_t n = 0;
            whole = Count(rest, &n) && Sections(n, &last);
            break;
        }
        case kLine:
        case kArc: {
            CPointf a, b;
            Box(rest, &a, &b);
            last = NewLine({a, b});
            break;
        }
        case kRect:
        case kRoundRect:
        case kEllipse: {
            CPointf a, b;
            Box(rest, &a, &b);
            last = NewLine({a, CPointf(b.x, a.y), b, CPointf(a.x, b.y), a});
            break;
        }
        case kPoint: {
            CPointf p;
            if (Pair(rest, &p) && m_target.points)
                if (PtItem *item = m_target.points->AddPoint(p.x, p.y, m_id, kDefaultPointSymbolSize,
                                                             kDefaultPointColor))
                    SetValues(m_pointColumns, [item](int c, const std::string &v) { item->SetAttribute(c, v); });
            break;
        }
        case kText:
            return Text(rest);
        default:
            break;
        }
        if (last && m_linesTakeIds)
            last->m_id = m_id;
        if (last)
            SetValues(m_lineColumns, [last](int c, const std::string &v) { last->SetAttribute(c, v); });
        if (!whole)
            return false;
        if (key == kPline || key == kRegion || key == kLine || key == kArc)
            Pen(last);
        return true;
    }

    // The quoted text after the keyword, or on the next line when the
    // keyword stands alone; then the box of the note.
    bool Text(const std::string &rest)
    {
        std::string quoted = rest;
        if (quoted.empty() && !m_mif.NextFilled(quoted))
            return false;
        std::string box;
        if (!m_mif.NextFilled(box))
            return false;
        CPointf a, b;
        Box(box, &a, &b);
        if (m_target.notes) {
            const RECT r{RoundToInt(a.x), RoundToInt(a.y), RoundToInt(b.x), RoundToInt(b.y)};
            m_target.notes->AddNote(r, Unquote(quoted));
        }
        return true;
    }

    template <class Set> void SetValues(const std::vector<int> &where, Set set) const
    {
        for (size_t i = 0; i < m_row.size() && i < where.size(); i++)
            if (where[i] >= 0)
                set(where[i], m_row[i]);
    }

    const CExportMapping &m_map;
    CVectorReadTarget &m_target;
    std::string m_encoding;
    char m_delimiter = '\t';
    std::vector<std::string> m_columnNames;
    std::vector<CColumnFormat> m_columnFormats;
    std::vector<int> m_lineColumns, m_pointColumns;
    std::vector<std::string> m_row;
    CLineCursor m_mif, m_mid;
    bool m_haveMid = false;
    bool m_linesTakeIds = true;
    float m_id = 0.0f;
};

class CMifReader : public CVectorReader {
public:
    int Id() const override { return kExportMif; }
    const char *Description() const override { return "MapInfo Files"; }
    std::vector<std::string> Extensions() const override { return {"mif"}; }
    BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
    {
        CMifReading reading(toImage, target);
        return reading.Run(path);
    }
};

} // namespace

const CVectorReader &MifReader()
{
    static const CMifReader reader;
    return reader;
}
