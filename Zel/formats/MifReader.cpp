// MIF files with their MID data files, read into lines, points and notes.
// The header is read only far enough to find the column definitions and
// the data; then every graphical object becomes lines, points or a note,
// and the leading number of its row in the MID file becomes its ID. Arcs,
// ellipses and rounded corners are cut into chords within a tenth of a
// pixel; regions and the other closed shapes mark the lines as polygons.
//
// Counts in the file (points of a polyline, sections, polygons) are
// trusted only as far as the file goes: nothing is reserved beyond what the
// rest of the file could hold, and an object cut short keeps the vertices
// it has.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <strings.h>
#include <sys/stat.h>

#include "formats/CurveSampling.h"
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "formats/MifFile.h"
#include "formats/NumberText.h"
#include "formats/TextEncoding.h"
#include "georef/ControlPt.h"
#include "georef/CoordSystem.h"
#include "georef/Triangle.h"
#include "platform/AsciiText.h"
#include "platform/SafeFile.h"
#include "platform/UiHelpers.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

enum HeaderKey { kVersion, kCharset, kDelimiter, kUnique, kIndex, kCoordSys, kTransform, kColumns, kData };
const char *const kHeaderKeys[] = {"VERSION", "Charset",   "DELIMITER", "UNIQUE", "INDEX",
                                   "COORDSYS", "TRANSFORM", "COLUMNS",   "DATA"};

enum ObjectKey {
    kPline, kRegion, kLine, kPoint, kMultiple, kText, kArc, kRect, kRoundRect, kEllipse, kNone, kMultiPoint,
    kCollection
};
const char *const kObjectKeys[] = {"PLINE", "REGION",    "LINE",    "POINT", "MULTIPLE",   "TEXT",      "ARC",
                                   "RECT",  "ROUNDRECT", "ELLIPSE", "NONE",  "MULTIPOINT", "COLLECTION"};

enum StyleKey { kPen, kBrush, kSymbol, kFont };
const char *const kStyleKeys[] = {"PEN", "BRUSH", "SYMBOL", "FONT"};

// The words that begin the lines after an object: its style and, for
// text, its layout. A line beginning with another word is an object this
// reader does not know.
const char *const kClauseKeys[] = {"PEN",     "BRUSH", "SYMBOL", "FONT",  "SMOOTH",
                                   "CENTER",  "SPACING", "JUSTIFY", "ANGLE", "LABEL"};

constexpr double kDegree = 3.14159265358979323846 / 180.0;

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

// The number a text begins with, in the C locale (a row's ID). No number,
// and a value a float cannot hold, give 0.
double LeadingNumber(const char *s)
{
    char *stop = nullptr;
    const double v = StrToDoubleC(s, &stop);
    return stop == s || !std::isfinite(v) || std::fabs(v) > FLT_MAX ? 0.0 : v;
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
        m_lineStart = m_pos;
        m_lineEnded = nl != nullptr;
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
    // Whether the line read last ended with a line break (a file cut inside
    // its last line ends without one), and its number, from 1.
    bool LineEnded() const { return m_lineEnded; }
    // The line read last, as it stands in the file.
    std::string LineText() const
    {
        size_t end = m_lineStart;
        while (end < m_bytes.size() && m_bytes[end] != '\n')
            end++;
        if (end > m_lineStart && m_bytes[end - 1] == '\r')
            end--;
        return std::string(reinterpret_cast<const char *>(m_bytes.data() + m_lineStart), end - m_lineStart);
    }
    int64_t LineNumber() const
    {
        return 1 + std::count(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_lineStart), '\n');
    }
    size_t Size() const { return m_bytes.size(); }
    // No vertex line is shorter than a digit and its line end.
    int64_t MostLinesLeft() const { return static_cast<int64_t>((m_bytes.size() - m_pos) / 2 + 1); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
    size_t m_lineStart = 0;
    bool m_lineEnded = true;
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

bool MidFileThere(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class CMifReading {
public:
    CMifReading(const CExportMapping &toImage, CVectorReadTarget &target) : m_map(toImage), m_target(target) {}

    BOOL Run(const std::string &path)
    {
        if (path.empty() || ReportEmptyImport(path))
            return FALSE;
        {
            // Both files of one write, never a MIF file of one and the MID
            // file of another.
            const FileSetLock lock(path, FileSetLock::kRead);
            if (!m_mif.Load(path)) {
                Ui().Message("Error reading MIF file.", MsgIcon::Error);
                return FALSE;
            }
            // The MID file is optional: one that is not there is no
            // failure of the reading, and leaves no reason behind.
            m_midPath = MifMidPath(path);
            if (!MidFileThere(m_midPath))
                m_midPath = OtherCaseMidPath(m_midPath);
            m_haveMid = MidFileThere(m_midPath) && m_mid.Load(m_midPath);
        }
        if (!ReadHeader())
            return FALSE;
        m_midRows = CLastLineCheck(std::string(1, m_delimiter));
        if (m_haveMid) {
            m_lineColumns = ListColumns(m_target.lines);
            m_pointColumns = ListColumns(m_target.points);
        }
        m_budget = CImportBudget(m_mif.Size() + m_mid.Size());
        // A first pass over the objects finds the drawing's extent, which
        // sets how finely its curves are cut.
        const size_t data = m_mif.Pos();
        std::string line;
        m_measuring = true;
        while (m_mif.Next(line))
            if (!ReadObject(line) || !m_refused.empty())
                break;
        m_measuring = false;
        if (!m_refused.empty()) {
            ReportImport(path, m_refused);
            return FALSE;
        }
        m_tolerance = ImportChordTolerance(m_map, m_extent.Size());
        m_mif.Seek(data);
        m_notRead.clear();
        m_vertexLines = CLastLineCheck();

        CZelProgress progress;
        progress.SetRange(0, ProgressPos(m_mif.Size()));
        m_objects = m_rows = 0;
        m_midShort = false;
        bool whole = true;
        while (m_mif.Next(line)) {
            if (!ReadObject(line)) {
                whole = false;
                break;
            }
            if (m_budget.Stopped())
                break;
            progress.SetPos(ProgressPos(m_mif.Pos()));
        }
        if (!m_budget.Stopped()) {
            const std::string cut = CutShortReason(whole, line);
            if (!cut.empty()) {
                ReportImport(path, cut);
                return FALSE;
            }
        }
        return Report(path);
    }

private:
    // A MIF file holds an object for each row of its MID file, and every
    // object its counts promise: when the one ends before the other, or an
    // object before its last vertex, the pair was cut short (or belongs to
    // two writes) and is refused with how far it got. whole: the last
    // object read was whole; last: the line it began with.
    std::string CutShortReason(bool whole, const std::string &last)
    {
        const std::string midName = m_midPath.substr(m_midPath.find_last_of("/\\") + 1);
        if (!m_midCut.empty())
            return m_midCut;
        if (m_midShort)
            return FormatC("its MID file %s ends after %lld rows, and the file holds more objects.", midName.c_str(),
                           static_cast<long long>(m_rows));
        if (!whole) {
            std::string kind = last.substr(0, last.find_first_of(" \t("));
            for (char &c : kind)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return FormatC("the file ends inside its object %lld (%s), after %lld whole objects.",
                           static_cast<long long>(m_objects), kind.substr(0, 20).c_str(),
                           static_cast<long long>(m_objects - 1));
        }
        if (!m_haveMid)
            return std::string();
        int64_t more = 0;
        std::string row;
        while (NextMidRow(row))
            if (!row.empty())
                more++;
        if (more == 0)
            return std::string();
        return FormatC("the file ends after %lld objects, and its MID file %s holds %lld rows.",
                       static_cast<long long>(m_objects), midName.c_str(), static_cast<long long>(m_rows + more));
    }

    // Objects of kinds this reader does not know are named: beside what was
    // read, and as the failure when they were all the file held.
    BOOL Report(const std::string &path) const
    {
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        if (m_budget.Stopped()) {
            ReportImport(path, m_budget.Reason());
            return FALSE;
        }
        if (m_notRead.empty())
            return TRUE;
        const std::string text = NotReadText(m_notRead, "object", "objects");
        if (m_made == 0) {
            Ui().Message("LoadVector " + name + ": nothing read; " + text, MsgIcon::Warning);
            return FALSE;
        }
        Ui().Message("LoadVector " + name + ": " + text, MsgIcon::Information);
        return TRUE;
    }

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
        m_target.coordSys = CoordSysOfClause(m_coordSysClause);
        // The column definitions follow. A first column whose name begins
        // with "int" leaves the lines with the list's current ID.
        int64_t columns = std::max<int64_t>(0, LeadingInt(AfterKeyword(line).c_str()));
        if (!m_mif.Next(line)) {
            Ui().Message("Can not find data item\n", MsgIcon::None);
            return false;
        }
        m_linesTakeIds = line.compare(0, 3, "int") != 0;
        // A column may be named Data: the line ends the columns only once
        // the count of them is read.
        for (int n = 0; columns > 0 || Keyword(line, kHeaderKeys) != kData; n++) {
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
        // A CoordSys clause may run on over the following lines
        // ("Projection 1, 104", "Bounds (...)"), up to the next keyword.
        if (key == kCoordSys) {
            m_coordSysClause = AfterKeyword(line);
            m_inCoordSys = true;
            return;
        }
        if (m_inCoordSys && key < 0) {
            size_t from = 0;
            while (from < line.size() && IsBlank(line[from]))
                from++;
            m_coordSysClause += " " + line.substr(from);
            return;
        }
        m_inCoordSys = false;
        if (key == kCharset)
            m_encoding = MifEncodingName(Unquote(AfterKeyword(line)));
        else if (key == kDelimiter) {
            const std::string d = Unquote(AfterKeyword(line));
            if (!d.empty())
                m_delimiter = d[0];
        }
    }

    // The system a header's CoordSys clause names, its Bounds part aside;
    // "" for Nonearth and the clauses CoordSysFromMifClause does not read.
    static std::string CoordSysOfClause(const std::string &clause)
    {
        if (clause.empty())
            return "";
        std::string text = "CoordSys " + clause;
        const size_t bounds = AsciiUpper(text).find("BOUNDS");
        if (bounds != std::string::npos)
            text.resize(bounds);
        return CoordSysFromMifClause(text);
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
        if (!m_haveMid || m_measuring)
            return true;
        std::string row;
        if (!NextMidRow(row)) {
            m_midShort = true;
            return false;
        }
        // A last row without its line end may be cut inside: it must close
        // its quotes, hold a value for every column and look like the row
        // before it.
        if (!m_mid.LineEnded() &&
            (std::count(row.begin(), row.end(), '"') % 2 != 0 ||
             (!m_columnNames.empty() && RowValues(row).size() != m_columnNames.size()) || !m_midRows.Whole(row))) {
            const std::string midName = m_midPath.substr(m_midPath.find_last_of("/\\") + 1);
            m_midCut = FormatC("its MID file %s ends inside its row %lld (\"%s\"), after %lld whole rows.",
                               midName.c_str(), static_cast<long long>(m_rows + 1), ShownLine(row).c_str(),
                               static_cast<long long>(m_rows));
            return false;
        }
        m_midRows.Line(row);
        m_rows++;
        if (setsId)
            m_id = static_cast<float>(LeadingNumber(Unquote(row).c_str()));
        m_row = RowValues(row);
        for (std::string &v : m_row)
            v = TextToUtf8(v, m_encoding);
        return true;
    }

    // While measuring, the position joins the extent and nothing is made.
    CPointf Map(double x, double y) const
    {
        if (m_measuring) {
            m_extent.Add(x, y);
            return CPointf(0.0f, 0.0f);
        }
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
        const std::string first = line.substr(0, blank);
        const char *xs = first.c_str();
        const char *ys = line.c_str() + blank;
        const double x = Coordinate(&xs);
        const double y = blank < line.size() ? Coordinate(&ys) : 0.0;
        *p = Map(x, y);
        return true;
    }

    // A coordinate the text begins with, *s moved past it; 0 for text that
    // is no number. A value that is not finite, or beyond single precision,
    // is refused with its line: the reading ends at the object.
    double Coordinate(const char **s) const
    {
        double v = 0.0;
        const NumberRead read = ScanNumber(s, &v);
        if (read == NumberRead::Number)
            return v;
        if (read != NumberRead::None && m_refused.empty())
            m_refused = RefusedNumberText(read, m_mif.LineNumber(), m_mif.LineText());
        return 0.0;
    }

    // The numbers a text begins with, at most n of them.
    std::vector<double> Numbers(const std::string &text, size_t n) const
    {
        std::vector<double> v;
        const char *s = text.c_str();
        while (v.size() < n) {
            const char *end = s;
            const double d = Coordinate(&end);
            if (end == s)
                break;
            v.push_back(d);
            s = end;
        }
        return v;
    }

    static bool StartsWithNumber(const std::string &line)
    {
        return !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-' ||
                                 line[0] == '+' || line[0] == '.');
    }

    // "x1 y1 x2 y2" as written; missing numbers are 0.
    std::vector<double> BoxNumbers(const std::string &text) const
    {
        std::vector<double> v = Numbers(text, 4);
        v.resize(4, 0.0);
        return v;
    }

    // The n numbers an object takes after its box (an arc's angles, a
    // rounded rectangle's corner): on the object's line after the box, or
    // on the next line when that begins with a number. Empty when neither.
    std::vector<double> AfterBox(const std::string &rest, size_t n)
    {
        std::vector<double> v = Numbers(rest, 4 + n);
        if (v.size() == 4 + n)
            return std::vector<double>(v.begin() + 4, v.end());
        const size_t back = m_mif.Pos();
        std::string line;
        if (m_mif.NextFilled(line) && StartsWithNumber(line))
            return Numbers(line, n);
        m_mif.Seek(back);
        return {};
    }

    // Sampled x, y pairs mapped into the image, repeated vertices once.
    std::vector<CPointf> MapAll(const std::vector<double> &xy) const
    {
        std::vector<CPointf> points;
        points.reserve(xy.size() / 2);
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            const CPointf p = Map(xy[i], xy[i + 1]);
            if (points.empty() || p.x != points.back().x || p.y != points.back().y)
                points.push_back(p);
        }
        return points;
    }

    CChain *NewLine(std::vector<CPointf> points)
    {
        if (!m_target.lines || m_measuring ||
            !m_budget.Charge(static_cast<int64_t>(points.size()) + CImportBudget::kFeatureUnits))
            return nullptr;
        CChain *c = Made(m_target.lines->NewChain());
        c->SetPoints(std::move(points));
        c->RecalcRect();
        m_objectLines.push_back(c);
        m_made++;
        return c;
    }

    // A point with the object's ID and values.
    void NewPoint(const CPointf &p)
    {
        if (!m_target.points || m_measuring || !m_budget.Feature())
            return;
        PtItem *item = Made(m_target.points->AddPoint(p.x, p.y, m_id, kDefaultPointSymbolSize, kDefaultPointColor));
        SetValues(m_pointColumns, [item](int c, const std::string &v) { item->SetAttribute(c, v); });
        m_made++;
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
            // A last line without its line end may be cut inside a number.
            if (!m_mif.LineEnded() && !m_vertexLines.Whole(line))
                return false;
            m_vertexLines.Line(line);
            Pair(line, &p);
            points.push_back(p);
        }
        return true;
    }

    // Sections (or polygons), each a count line and its vertices, each a
    // line of its own. A polygon's ring is closed whether or not the file
    // repeats its first vertex at its end. False when the file ends inside
    // them.
    bool Sections(int64_t sections, bool rings)
    {
        for (int64_t s = 0; s < sections; s++) {
            std::string line;
            if (!m_mif.NextFilled(line))
                return false;
            std::vector<CPointf> points;
            const bool whole = Vertices(std::max<int64_t>(0, LeadingInt(line.c_str())), points);
            if (rings && whole && points.size() > 2 &&
                (points.front().x != points.back().x || points.front().y != points.back().y))
                points.push_back(points.front());
            NewLine(std::move(points));
            if (!whole)
                return false;
        }
        return true;
    }

    // n points given as x y pairs, one or more to a line. A line that
    // holds no number ends them (it is read again as the next object);
    // false when the file ends first.
    bool MultiPoint(int64_t n)
    {
        std::vector<double> xy;
        std::string line;
        while (static_cast<int64_t>(xy.size() / 2) < n) {
            const size_t back = m_mif.Pos();
            if (!m_mif.NextFilled(line))
                return false;
            const std::vector<double> more = Numbers(line, static_cast<size_t>(2 * n) - xy.size());
            if (more.empty()) {
                m_mif.Seek(back);
                break;
            }
            xy.insert(xy.end(), more.begin(), more.end());
        }
        for (size_t i = 0; i + 1 < xy.size(); i += 2)
            NewPoint(Map(xy[i], xy[i + 1]));
        return true;
    }

    // While measuring, a curve counts by its box.
    bool MeasureBox(const std::vector<double> &b) const
    {
        if (!m_measuring)
            return false;
        Map(b[0], b[1]);
        Map(b[2], b[3]);
        return true;
    }

    // An arc of the ellipse inscribed in the box, anticlockwise from the
    // start angle to the end angle (degrees, parametric, as the format's
    // readers draw them); equal angles draw the whole ellipse.
    void Arc(const std::string &rest)
    {
        const std::vector<double> b = BoxNumbers(rest);
        std::vector<double> angles = AfterBox(rest, 2);
        if (MeasureBox(b))
            return;
        angles.resize(2, 0.0);
        double sweep = std::fmod(angles[1] - angles[0], 360.0);
        if (sweep <= 0.0)
            sweep += 360.0;
        std::vector<double> xy;
        AppendAxisEllipseArc(xy, (b[0] + b[2]) / 2, (b[1] + b[3]) / 2, (b[2] - b[0]) / 2, (b[3] - b[1]) / 2,
                             angles[0] * kDegree, sweep * kDegree, m_tolerance, m_budget);
        NewLine(MapAll(xy));
    }

    // The closed ellipse inscribed in the box.
    void Ellipse(const std::string &rest)
    {
        const std::vector<double> b = BoxNumbers(rest);
        if (MeasureBox(b))
            return;
        std::vector<double> xy;
        AppendAxisEllipseArc(xy, (b[0] + b[2]) / 2, (b[1] + b[3]) / 2, (b[2] - b[0]) / 2, (b[3] - b[1]) / 2, 0.0,
                             360.0 * kDegree, m_tolerance, m_budget);
        if (xy.size() >= 4) {
            xy[xy.size() - 2] = xy[0];
            xy[xy.size() - 1] = xy[1];
        }
        NewLine(MapAll(xy));
    }

    // The box as a closed line (x1, y1), (x2, y1), (x2, y2), (x1, y2), its
    // corners rounded by quarter ellipses of the given diameter (no more
    // than the box's sides).
    void Rectangle(const std::string &rest, double diameter)
    {
        const std::vector<double> b = BoxNumbers(rest);
        if (MeasureBox(b))
            return;
        const double rx = std::min(std::fabs(diameter), std::fabs(b[2] - b[0])) / 2;
        const double ry = std::min(std::fabs(diameter), std::fabs(b[3] - b[1])) / 2;
        if (!(rx > 0.0 && ry > 0.0)) {
            NewLine({Map(b[0], b[1]), Map(b[2], b[1]), Map(b[2], b[3]), Map(b[0], b[3]), Map(b[0], b[1])});
            return;
        }
        const double x0 = std::min(b[0], b[2]), x1 = std::max(b[0], b[2]);
        const double y0 = std::min(b[1], b[3]), y1 = std::max(b[1], b[3]);
        const double quarter = 90.0 * kDegree;
        std::vector<double> xy;
        AppendAxisEllipseArc(xy, x1 - rx, y0 + ry, rx, ry, -quarter, quarter, m_tolerance, m_budget);
        AppendAxisEllipseArc(xy, x1 - rx, y1 - ry, rx, ry, 0.0, quarter, m_tolerance, m_budget);
        AppendAxisEllipseArc(xy, x0 + rx, y1 - ry, rx, ry, quarter, quarter, m_tolerance, m_budget);
        AppendAxisEllipseArc(xy, x0 + rx, y0 + ry, rx, ry, 2 * quarter, quarter, m_tolerance, m_budget);
        if (xy.size() >= 2) {
            xy.push_back(xy[0]);
            xy.push_back(xy[1]);
        }
        NewLine(MapAll(xy));
    }

    // The pen clause after a line object: "Pen (width, pattern, colour)",
    // given to the lines. Any other line is read again as the next object.
    void Pen(const std::vector<CChain *> &lines)
    {
        const size_t back = m_mif.Pos();
        std::string text;
        if (!m_mif.Next(text) || Keyword(text, kStyleKeys) != kPen) {
            m_mif.Seek(back);
            return;
        }
        const char *open = std::strchr(text.c_str(), '(');
        const char *comma1 = open ? std::strchr(open, ',') : nullptr;
        const char *comma2 = comma1 ? std::strchr(comma1 + 1, ',') : nullptr;
        const int width = open ? LeadingInt32(open + 1) : 0;
        for (CChain *line : lines) {
            line->m_width = std::min(20, std::max(1, width));
            line->m_penStyle = comma1 ? LeadingInt32(comma1 + 1) : 0;
            line->m_color = static_cast<COLORREF>(comma2 ? LeadingInt32(comma2 + 1) : 0);
            line->RecalcRect();
        }
    }

    // A line of the data section that is no object this reader knows: a
    // style or layout clause is passed over, any other word is counted as
    // an object not read, which has its MID row as every object has. False
    // when the MID file has no row left for it.
    bool NoteUnknown(const std::string &line)
    {
        if (line.empty() || !std::isalpha(static_cast<unsigned char>(line[0])) || Keyword(line, kClauseKeys) != -1)
            return true;
        size_t end = 0;
        while (end < line.size() && !IsBlank(line[end]) && line[end] != '(')
            end++;
        std::string word = line.substr(0, end);
        for (char &c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        m_notRead[word]++;
        if (m_measuring)
            return true;
        m_objects++;
        return TakeRow(false);
    }

    // One object of the data section; false ends the reading. A collection
    // is its parts (regions, polylines, points) with one MID row.
    bool ReadObject(const std::string &line)
    {
        const int key = Keyword(line, kObjectKeys);
        if (key == -1)
            return NoteUnknown(line);
        if (key == kMultiple)
            return true;
        if (!m_measuring)
            m_objects++;
        m_row.clear();
        if (!TakeRow(key != kNone))
            return false;
        const std::string rest = AfterKeyword(line);
        if (key == kText)
            return Text(rest);
        if (key != kCollection)
            return ReadGeometry(key, rest);
        int64_t parts = 0;
        if (!Count(rest, &parts))
            return false;
        for (int64_t i = 0; i < parts;) {
            std::string part;
            if (!m_mif.NextFilled(part))
                return false;
            const int partKey = Keyword(part, kObjectKeys);
            // The style clauses between the parts.
            if (partKey == -1 || partKey == kMultiple || partKey == kNone || partKey == kText ||
                partKey == kCollection)
                continue;
            i++;
            if (!ReadGeometry(partKey, AfterKeyword(part)))
                return false;
        }
        return true;
    }

    // The lines or points of one object (or part of a collection), with the
    // object's ID and values. The rings of a region are one polygon and all
    // take them; of a multiple polyline only the last section takes the ID
    // and the pen.
    bool ReadGeometry(int key, const std::string &rest)
    {
        m_objectLines.clear();
        bool whole = true;
        bool area = false;
        switch (key) {
        case kPline: {
            int64_t n = 0;
            if (Keyword(rest, kObjectKeys) == kMultiple) {
                whole = Count(AfterKeyword(rest), &n) && Sections(n, false);
            } else if ((whole = Count(rest, &n))) {
                std::vector<CPointf> points;
                whole = Vertices(n, points);
                NewLine(std::move(points));
            }
            break;
        }
        case kRegion: {
            int64_t n = 0;
            whole = Count(rest, &n) && Sections(n, true);
            area = true;
            break;
        }
        case kLine: {
            const std::vector<double> b = BoxNumbers(rest);
            NewLine({Map(b[0], b[1]), Map(b[2], b[3])});
            break;
        }
        case kArc:
            Arc(rest);
            break;
        case kRect:
            Rectangle(rest, 0.0);
            area = true;
            break;
        case kRoundRect: {
            const std::vector<double> corner = AfterBox(rest, 1);
            Rectangle(rest, corner.empty() ? 0.0 : corner[0]);
            area = true;
            break;
        }
        case kEllipse:
            Ellipse(rest);
            area = true;
            break;
        case kPoint: {
            CPointf p;
            if (Pair(rest, &p))
                NewPoint(p);
            break;
        }
        case kMultiPoint: {
            int64_t n = 0;
            whole = Count(rest, &n) && MultiPoint(n);
            break;
        }
        default:
            break;
        }
        std::vector<CChain *> made = m_objectLines;
        if (key == kPline && made.size() > 1)
            made.erase(made.begin(), made.end() - 1);
        for (CChain *c : m_objectLines)
            SetValues(m_lineColumns, [c](int col, const std::string &v) { c->SetAttribute(col, v); });
        if (m_linesTakeIds)
            for (CChain *c : made)
                c->m_id = m_id;
        // A closed area is one polygon, its rings written together again.
        if (area && !m_objectLines.empty()) {
            if (m_nextFeature == 0)
                m_nextFeature = m_target.lines->NextFeature();
            for (CChain *c : m_objectLines)
                c->m_feature = m_nextFeature;
            m_nextFeature++;
        }
        if (!whole)
            return false;
        if (key == kPline || key == kRegion || key == kLine || key == kArc)
            Pen(made);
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
        const std::vector<double> b = BoxNumbers(box);
        const CPointf a = Map(b[0], b[1]), c = Map(b[2], b[3]);
        if (m_target.notes && !m_measuring && m_budget.Feature()) {
            const RECT r{RoundToInt(a.x), RoundToInt(a.y), RoundToInt(c.x), RoundToInt(c.y)};
            Made(m_target.notes->AddNote(r, Unquote(quoted)));
            m_made++;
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
    std::string m_midPath;
    int64_t m_objects = 0, m_rows = 0; // objects begun, MID rows taken
    bool m_midShort = false;           // the MID file ended before the objects
    std::string m_midCut;              // why its last row is taken for cut inside
    CLastLineCheck m_midRows;          // the MID rows before the one read
    CLastLineCheck m_vertexLines;      // the vertex lines before the one read
    bool m_linesTakeIds = true;
    std::string m_coordSysClause; // the header's CoordSys clause after the keyword
    bool m_inCoordSys = false;    // the header lines now continue it
    float m_id = 0.0f;
    double m_tolerance = 0.1;            // chords of arcs and ellipses, in the file's units
    CImportBudget m_budget;
    bool m_measuring = false;
    mutable CImportExtent m_extent;
    mutable std::string m_refused; // why a coordinate was refused, with its line
    std::vector<CChain *> m_objectLines; // the lines the object being read made
    int m_nextFeature = 0;               // the next area's feature number; 0 before the first
    long m_made = 0;                     // lines, points and notes made
    std::map<std::string, long> m_notRead;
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
