// The DXF file as its reader sees it: a sequence of group pairs (a code
// line and a value line), read by DxfPairReader, and the groups of one
// entity from its "0 NAME" pair to the next code 0 (EntityGroups), kept by
// code and in file order. Values become numbers and names here, once for
// every part of the reader.
#ifndef ZEL_FORMATS_DXFGROUPS_H
#define ZEL_FORMATS_DXFGROUPS_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/ImportSupport.h"
#include "geometry/Geometry.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "vector/Layer.h"

namespace dxf {

constexpr double kPi = 3.14159265358979323846;

// The first bytes of a binary DXF file (its sentinel).
constexpr char kBinarySentinel[] = "AutoCAD Binary DXF";

// Names in the file (entities, sections, tables) compare as layer names
// do: ASCII letters in any case.
inline bool NamesEqual(const std::string &a, const char *b)
{
    return LayerNamesEqual(a, b);
}

// Doubles from the file become floats of the model: non-numbers read as 0,
// and values beyond the float range are held at its ends rather than
// converted undefined.
float ToFloat(double v);

// A value as a number: the leading number of the text, 0 for none (a
// malformed value reads as 0, infinities and NaN too).
double NumberValue(const std::string &value);

// The name in upper case, as blocks are looked up.
std::string UpperName(const std::string &name);

// Reads group pairs from a text file with LF or CR LF line ends and knows
// how far into the file it is.
class DxfPairReader {
public:
    explicit DxfPairReader(const std::string &path) : m_fp(OpenRegularFile(path)) {}
    ~DxfPairReader()
    {
        if (m_fp)
            std::fclose(m_fp);
    }
    DxfPairReader(const DxfPairReader &) = delete;
    DxfPairReader &operator=(const DxfPairReader &) = delete;

    // A budget whose stop ends the reading as the end of the file would:
    // the person (or the run's time budget) is asked every thousand pairs,
    // so that a stop is seen in a file of a few huge entities too.
    void StopWith(CImportBudget *budget) { m_budget = budget; }
    bool IsOpen() const { return m_fp != nullptr; }
    bool Failed() const { return m_failed; }
    int64_t Position() const { return m_position; }

    // The file's length; -1 when it cannot be told.
    int64_t Length()
    {
        if (!m_fp || std::fseek(m_fp, 0, SEEK_END) != 0)
            return -1;
        const long length = std::ftell(m_fp);
        Rewind();
        return length;
    }

    bool IsBinary()
    {
        char head[sizeof kBinarySentinel - 1];
        const size_t n = std::fread(head, 1, sizeof head, m_fp);
        Rewind();
        return n == sizeof head && std::memcmp(head, kBinarySentinel, sizeof head) == 0;
    }

    void Rewind()
    {
        if (m_fp)
            std::rewind(m_fp);
        m_position = 0;
        m_lines = 0;
    }

    // The next pair: the code line as an integer (0 when it has no
    // digits) and the value line without its leading blanks. False at the
    // end of the file or on a read error (Failed() tells which).
    bool Next(int &code, std::string &value)
    {
        if (m_budget && (m_budget->Stopped() || ((++m_pairs & 1023) == 0 && !m_budget->Continues(0))))
            return false;
        if (!ReadLine(m_line))
            return false;
        int32_t parsed = 0;
        code = ParseLeadingInt32(m_line, &parsed) ? parsed : 0;
        m_codeIsNumber = IsWholeNumber(m_line);
        if (!m_codeIsNumber)
            m_badCode = m_line.substr(0, 40);
        if (!ReadLine(m_line))
            return false;
        const size_t start = m_line.find_first_not_of(" \t");
        value.assign(m_line, start == std::string::npos ? m_line.size() : start, std::string::npos);
        return true;
    }

    // Whether the code line of the last pair was a whole number, as every
    // code line of a sound file is; when not, its text (the start of it).
    bool CodeIsNumber() const { return m_codeIsNumber; }
    const std::string &BadCode() const { return m_badCode; }
    // The lines read so far.
    int64_t Lines() const { return m_lines; }

private:
    static bool IsWholeNumber(const std::string &text)
    {
        size_t i = text.find_first_not_of(" \t");
        if (i != std::string::npos && (text[i] == '-' || text[i] == '+'))
            i++;
        const size_t digits = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            i++;
        return i > digits && digits != std::string::npos && text.find_first_not_of(" \t", i) == std::string::npos;
    }

    bool ReadLine(std::string &line)
    {
        line.clear();
        int c;
        bool any = false;
        while ((c = getc_unlocked(m_fp)) != EOF) {
            any = true;
            m_position++;
            if (c == '\n')
                break;
            line += static_cast<char>(c);
        }
        if (c == EOF && std::ferror(m_fp))
            m_failed = true;
        if (any)
            m_lines++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return any && !m_failed;
    }

    FILE *m_fp;
    CImportBudget *m_budget = nullptr;
    uint32_t m_pairs = 0;
    int64_t m_position = 0;
    int64_t m_lines = 0;
    bool m_failed = false;
    bool m_codeIsNumber = true;
    std::string m_badCode;
    std::string m_line;
};

enum class EntityKind {
    Other,
    Line,
    Polyline,
    Vertex,
    Text,
    Point,
    Circle,
    Arc,
    LwPolyline,
    Hatch,
    SeqEnd,
    Ellipse,
    Spline,
    Insert,
    MText,
    Attrib,
    AttDef,
    Dimension,
    Leader
};

// The kind of an entity by its name, in any case.
EntityKind KindOf(const std::string &name);

// One VERTEX of a POLYLINE: where its x landed in the polyline's list, its
// bulge and its flags.
struct VertexGroups {
    size_t xIndex = 0;
    double bulge = 0.0;
    long flags = 0;
};

// The groups of the entity being read. Everything but the coordinates of a
// POLYLINE's vertices starts afresh with each entity, so that a value one
// entity wrote (a text height, closing flags, a lone x) never passes to the
// next.
struct EntityGroups {
    std::string name;
    EntityKind kind = EntityKind::Other;
    std::vector<double> x, y, z;
    std::string text;
    std::string layer = "0";
    double floats[2][9] = {}; // groups 40-48 and 50-58
    long ints[9] = {};        // groups 70-78
    long flags = 0;           // group 70
    // POLYLINE: how many x values the header itself gave before the first
    // vertex (its own point, normally 0, 0); the vertices follow them.
    size_t headerPoints = 0;
    bool inVertex = false;
    std::vector<VertexGroups> vertices;
    // Every group in file order: curves, texts and hatches repeat codes
    // whose order carries the meaning (a bulge belongs to the vertex before
    // it, a knot list is a sequence).
    std::vector<std::pair<int, std::string>> ordered;

    void Start(const std::string &entityName)
    {
        name = entityName;
        kind = KindOf(entityName);
        x.clear();
        y.clear();
        z.clear();
        text.clear();
        layer = "0";
        std::memset(floats, 0, sizeof floats);
        std::memset(ints, 0, sizeof ints);
        flags = 0;
        headerPoints = 0;
        inVertex = false;
        vertices.clear();
        ordered.clear();
    }

    void StartVertex()
    {
        if (!inVertex)
            headerPoints = x.size();
        inVertex = true;
        VertexGroups v;
        v.xIndex = x.size();
        vertices.push_back(v);
    }

    void Store(int code, const std::string &value)
    {
        if (!inVertex)
            ordered.emplace_back(code, value);
        if (code >= 10 && code <= 38) {
            const int axis = code / 10, slot = code % 10;
            if (slot > 8)
                return;
            std::vector<double> &v = axis == 1 ? x : axis == 2 ? y : z;
            v.push_back(NumberValue(value));
            return;
        }
        // A vertex adds its position, bulge and flags to the polyline and
        // nothing else: its own flags and widths would replace the
        // polyline's.
        if (inVertex) {
            if (code == 42)
                vertices.back().bulge = NumberValue(value);
            else if (code == 70)
                vertices.back().flags = static_cast<long>(TruncToInt(NumberValue(value)));
            return;
        }
        if (code >= 40 && code <= 58 && code % 10 <= 8)
            floats[code / 10 - 4][code % 10] = NumberValue(value);
        else if (code >= 70 && code <= 78) {
            const double v = NumberValue(value);
            ints[code - 70] = static_cast<long>(TruncToInt(v));
            if (code == 70)
                flags = ints[0];
        } else if (code == 1)
            text = value;
        else if (code == 8)
            layer = value;
    }

    double Group40() const { return floats[0][0]; }

    // The first value of the code, or the default when the entity has none.
    double Value(int code, double otherwise) const
    {
        for (const auto &g : ordered)
            if (g.first == code)
                return NumberValue(g.second);
        return otherwise;
    }
    bool Has(int code) const
    {
        for (const auto &g : ordered)
            if (g.first == code)
                return true;
        return false;
    }
    std::string Text(int code) const
    {
        for (const auto &g : ordered)
            if (g.first == code)
                return g.second;
        return std::string();
    }
    std::vector<double> Values(int code) const
    {
        std::vector<double> out;
        for (const auto &g : ordered)
            if (g.first == code)
                out.push_back(NumberValue(g.second));
        return out;
    }
    // Entities placed in their object coordinate system turn it over when
    // their extrusion points down: x runs the other way.
    bool Mirrored() const { return Value(230, 1.0) < 0.0; }
};

} // namespace dxf

#endif
