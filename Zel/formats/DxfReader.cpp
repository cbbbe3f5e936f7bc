// The DXF reader. A DXF file is a sequence of group pairs (a code line and
// a value line); the reader looks for the LAYER table of the TABLES section
// and then walks every ENTITIES section, collecting one entity's groups
// until the next code 0 and building a line, point or note from them.
// Blocks, inserts and every other section are skipped.
#include "formats/DxfReader.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "geometry/Geometry.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

const char *const kDxfReadError = "Error reading DXF file.";

namespace {

constexpr double kPi = 3.14159265358979323846;

// The first bytes of a binary DXF file (its sentinel).
const char kBinarySentinel[] = "AutoCAD Binary DXF";

bool NamesEqual(const std::string &a, const char *b)
{
    return LayerNamesEqual(a, b);
}

// Doubles from the file become floats of the model: non-numbers read as 0,
// and values beyond the float range are held at its ends rather than
// converted undefined.
float ToFloat(double v)
{
    if (std::isnan(v))
        return 0.0f;
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

// A value as a number: the leading number of the text, 0 for none (a
// malformed value reads as 0, infinities and NaN too).
double NumberValue(const std::string &value)
{
    char *end = nullptr;
    const double v = StrToDoubleC(value.c_str(), &end);
    if (end == value.c_str() || !std::isfinite(v))
        return 0.0;
    return v;
}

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
    }

    // The next pair: the code line as an integer (0 when it has no
    // digits) and the value line without its leading blanks. False at the
    // end of the file or on a read error (Failed() tells which).
    bool Next(int &code, std::string &value)
    {
        if (!ReadLine(m_line))
            return false;
        int32_t parsed = 0;
        code = ParseLeadingInt32(m_line, &parsed) ? parsed : 0;
        if (!ReadLine(m_line))
            return false;
        const size_t start = m_line.find_first_not_of(" \t");
        value.assign(m_line, start == std::string::npos ? m_line.size() : start, std::string::npos);
        return true;
    }

private:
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
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return any && !m_failed;
    }

    FILE *m_fp;
    int64_t m_position = 0;
    bool m_failed = false;
    std::string m_line;
};

// The colours of the LAYER table's colour numbers.
COLORREF LayerColorFromAci(long number)
{
    switch (number) {
    case 1: return 0x0000FF;
    case 2: return 0x00FFFF;
    case 3: return 0x00FF00;
    case 4: return 0xFFFF00;
    case 5: return 0xFF0000;
    case 6: return 0xFF00FF;
    case 7: return 0xFFFFFF;
    case 8: return 0x7F7F7F;
    case 9: return 0xBFBFBF;
    default: return 0x000000;
    }
}

enum class EntityKind { Other, Line, Polyline, Vertex, Text, Point, Circle, Arc, LwPolyline, Hatch, SeqEnd };

EntityKind KindOf(const std::string &name)
{
    static const struct {
        const char *name;
        EntityKind kind;
    } kNames[] = {{"LINE", EntityKind::Line},     {"POLYLINE", EntityKind::Polyline},
                  {"VERTEX", EntityKind::Vertex}, {"TEXT", EntityKind::Text},
                  {"POINT", EntityKind::Point},   {"CIRCLE", EntityKind::Circle},
                  {"ARC", EntityKind::Arc},       {"LWPOLYLINE", EntityKind::LwPolyline},
                  {"HATCH", EntityKind::Hatch},   {"SEQEND", EntityKind::SeqEnd}};
    for (const auto &n : kNames)
        if (NamesEqual(name, n.name))
            return n.kind;
    return EntityKind::Other;
}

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
    // HATCH: the groups in file order (its boundary paths are sequences).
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
        ordered.clear();
    }

    void Store(int code, const std::string &value)
    {
        if (kind == EntityKind::Hatch)
            ordered.emplace_back(code, value);
        if (code >= 10 && code <= 38) {
            const int axis = code / 10, slot = code % 10;
            if (slot > 8)
                return;
            std::vector<double> &v = axis == 1 ? x : axis == 2 ? y : z;
            v.push_back(NumberValue(value));
            return;
        }
        // A vertex adds its position to the polyline and nothing else: its
        // own flags, widths and bulge would replace the polyline's.
        if (inVertex)
            return;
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
};

class CDxfIn {
public:
    CDxfIn(const CExportMapping &toImage, CVectorReadTarget &target, const CTextMeasure &measure,
           CDxfReadCounts &counts)
        : m_toImage(toImage), m_target(target), m_measure(measure), m_counts(counts)
    {
    }

    BOOL Read(const std::string &path);

private:
    bool FindSection(DxfPairReader &in, const char *name);
    // 1 found, 0 not in this section or drawing, -1 the end of the file.
    int FindTable(DxfPairReader &in, const char *name);
    void ReadLayerTable(DxfPairReader &in);
    void CommitLayer(const std::string &name, bool named, long colour);
    void ReadEntities(DxfPairReader &in, int64_t length);
    void Build();
    bool BuildHatch();
    double ChordTolerance() const;
    void MapPoint(double x, double y, float *outX, float *outY) const;
    void AssignLayer(int *layer, CChain *line);

    const CExportMapping &m_toImage;
    CVectorReadTarget &m_target;
    const CTextMeasure &m_measure;
    CDxfReadCounts &m_counts;
    bool m_useLayers = true;
    EntityGroups m_entity;
    int m_code = 0;
    std::string m_value;
};

bool CDxfIn::FindSection(DxfPairReader &in, const char *name)
{
    while (in.Next(m_code, m_value)) {
        if (m_code != 0)
            continue;
        if (NamesEqual(m_value, "EOF"))
            return false;
        if (!NamesEqual(m_value, "SECTION"))
            continue;
        if (!in.Next(m_code, m_value))
            return false;
        if (m_code == 2 && NamesEqual(m_value, name))
            return true;
    }
    return false;
}

int CDxfIn::FindTable(DxfPairReader &in, const char *name)
{
    while (in.Next(m_code, m_value)) {
        if (m_code != 0)
            continue;
        if (NamesEqual(m_value, "EOF") || NamesEqual(m_value, "ENDSEC"))
            return 0;
        if (!NamesEqual(m_value, "TABLE"))
            continue;
        if (!in.Next(m_code, m_value))
            return -1;
        if (m_code == 2 && NamesEqual(m_value, name))
            return 1;
    }
    return -1;
}

// The file's layers join the document's table: a name the table has takes
// the file's colour, a new name becomes a new layer. The table is never
// emptied, so lines, points and notes already in the document keep layers
// that exist.
void CDxfIn::CommitLayer(const std::string &name, bool named, long colour)
{
    CLayerList &layers = *m_target.layers;
    CLayer *layer = named ? layers.FindLayerByName(name) : nullptr;
    if (!layer) {
        layer = layers.AddNewLayer();
        if (!layer)
            return;
        if (named)
            layer->m_name = name;
        m_counts.layersAdded++;
    }
    layer->m_color = LayerColorFromAci(colour);
    layers.m_modified = TRUE;
    if (!layers.GetCurrentLayer())
        layer->SetCurrent(TRUE);
}

// Entries run from "0 LAYER" to the next code 0. Whatever precedes the
// first entry (the entry count 70, and in newer files a handle, owner and
// subclass markers before it) says nothing the reader needs.
void CDxfIn::ReadLayerTable(DxfPairReader &in)
{
    bool inEntry = false, named = false;
    std::string name;
    long colour = 7;
    while (in.Next(m_code, m_value)) {
        if (m_code == 0) {
            if (inEntry)
                CommitLayer(name, named, colour);
            if (NamesEqual(m_value, "ENDTAB"))
                return;
            inEntry = NamesEqual(m_value, "LAYER");
            named = false;
            name.clear();
            colour = 7;
        } else if (inEntry && m_code == 2) {
            name = m_value;
            named = true;
        } else if (inEntry && m_code == 62) {
            colour = static_cast<long>(TruncToInt(NumberValue(m_value)));
        }
    }
    // The end of the file inside the table: the layers read so far stay,
    // but the entities are not matched against a table that broke off.
    if (inEntry)
        CommitLayer(name, named, colour);
    m_useLayers = false;
}

void CDxfIn::MapPoint(double x, double y, float *outX, float *outY) const
{
    double mx = x, my = y;
    switch (m_toImage.kind) {
    case CExportMapping::kImage:
        break;
    case CExportMapping::kScaled:
        mx = static_cast<double>(ToFloat(x) * m_toImage.sx + m_toImage.ox);
        my = static_cast<double>(ToFloat(y) * m_toImage.sy + m_toImage.oy);
        break;
    case CExportMapping::kRecords:
        ApplyTransformRecord(m_toImage.xCoef, m_toImage.yCoef, m_toImage.order, x, y, &mx, &my);
        break;
    case CExportMapping::kTriangles:
        // A point outside every triangle keeps the file's coordinates.
        if (m_toImage.triangles && !m_toImage.triangles->MapPoint(x, y, &mx, &my)) {
            mx = x;
            my = y;
        }
        break;
    }
    *outX = ToFloat(mx);
    *outY = ToFloat(my);
}

void CDxfIn::AssignLayer(int *layer, CChain *line)
{
    if (!m_useLayers) {
        *layer = 0;
        return;
    }
    CLayerList &layers = *m_target.layers;
    if (CLayer *found = layers.FindLayerByName(m_entity.layer)) {
        *layer = found->m_id;
        const double width = m_entity.Group40();
        if (line && width > 1.0 && width < 20.0)
            line->m_width = static_cast<int>(width);
        return;
    }
    if (CLayer *added = layers.AddNewLayer()) {
        added->m_name = m_entity.layer;
        m_counts.layersAdded++;
        *layer = added->m_id;
        if (line)
            line->m_color = added->m_color;
    }
}

void CDxfIn::Build()
{
    EntityGroups &e = m_entity;
    if (e.name.empty() || e.kind == EntityKind::SeqEnd)
        return;
    m_counts.entities++;
    if (e.kind == EntityKind::Other) {
        m_counts.notRead[e.name]++;
        return;
    }
    if (e.kind == EntityKind::Hatch) {
        if (!BuildHatch())
            m_counts.notRead[e.name]++;
        return;
    }
    if (e.x.empty() || e.y.empty())
        return;
    const size_t start = e.kind == EntityKind::Polyline ? e.headerPoints : 0;
    const size_t count = std::min(e.x.size(), e.y.size());
    std::vector<CPointf> pts;
    for (size_t i = start; i < count; i++) {
        CPointf p;
        MapPoint(e.x[i], e.y[i], &p.x, &p.y);
        pts.push_back(p);
    }
    const float firstZ = e.z.empty() ? 0.0f : ToFloat(e.z[0]);
    CChain *line = nullptr;
    auto newLine = [&](float id) {
        line = m_target.lines ? m_target.lines->NewChain() : nullptr;
        if (line)
            line->m_id = id;
        return line != nullptr;
    };

    switch (e.kind) {
    case EntityKind::Line:
        if (pts.size() < 2 || !newLine(firstZ))
            return;
        line->AddPoint(pts[0]);
        line->AddPoint(pts[1]);
        m_counts.lines++;
        break;
    case EntityKind::Polyline:
    case EntityKind::LwPolyline: {
        // A polygon or polyface mesh (flags 16, 64) is a surface: its face
        // records hold vertex numbers, not positions, and make no line.
        if (pts.size() < 2 || (e.kind == EntityKind::Polyline && (e.flags & (16 | 64))))
            return;
        float id = firstZ;
        if (e.kind == EntityKind::Polyline)
            id = start < e.z.size() ? ToFloat(e.z[start]) : 0.0f;
        if (!newLine(id))
            return;
        line->SetPoints(pts);
        if (e.flags & 1)
            line->Close();
        (e.kind == EntityKind::Polyline ? m_counts.polylines : m_counts.lwpolylines)++;
        break;
    }
    case EntityKind::Text: {
        if (!m_target.notes)
            return;
        const TextSize size = m_measure.TextExtent(e.text);
        RECT r;
        r.left = RoundToInt(pts[0].x);
        r.top = RoundToInt(pts[0].y);
        r.right = SaturatedAdd(r.left, size.width);
        r.bottom = SaturatedAdd(r.top, size.height);
        CNote *note = m_target.notes->AddNote(r, e.text);
        if (!note)
            return;
        int layer = note->m_layer;
        AssignLayer(&layer, nullptr);
        note->m_layer = static_cast<int16_t>(layer);
        m_counts.texts++;
        return;
    }
    case EntityKind::Point: {
        if (!m_target.points)
            return;
        PtItem *pt = m_target.points->AddPoint(pts[0].x, pts[0].y, firstZ, 11, 0x0000FF);
        if (!pt)
            return;
        AssignLayer(&pt->layer, nullptr);
        m_counts.points++;
        return;
    }
    case EntityKind::Circle: {
        // The square around the circle; the radius stays in the file's units.
        const double r = e.Group40();
        const int side = TruncToInt(2.0 * r + 0.5);
        const int left = TruncToInt(pts[0].x + 0.5 - r + 0.5);
        const int top = TruncToInt(pts[0].y + 0.5 - r + 0.5);
        const float l = static_cast<float>(left), t = static_cast<float>(top);
        const float rr = static_cast<float>(SaturatedAdd(left, side));
        const float b = static_cast<float>(SaturatedAdd(top, side));
        if (!newLine(firstZ))
            return;
        line->SetPoints({CPointf(l, t), CPointf(rr, t), CPointf(rr, b), CPointf(l, b), CPointf(l, t)});
        m_counts.circles++;
        break;
    }
    case EntityKind::Arc: {
        // The chord from the arc's start to its end.
        const double r = e.Group40();
        const double kDegree = 3.1416 / 180.0;
        const double a0 = e.floats[1][0] * kDegree, a1 = e.floats[1][1] * kDegree;
        const double cx = pts[0].x + 0.5, cy = pts[0].y + 0.5;
        if (!newLine(firstZ))
            return;
        line->AddPoint(ToFloat(cx + r * std::cos(a0)), ToFloat(cy + r * std::sin(a0)));
        line->AddPoint(ToFloat(cx + r * std::cos(a1)), ToFloat(cy + r * std::sin(a1)));
        m_counts.arcs++;
        break;
    }
    default:
        return;
    }
    // The bounds take the width the layer may give, so they come last.
    AssignLayer(&line->m_layer, line);
    line->RecalcRect();
}

double CDxfIn::ChordTolerance() const
{
    // A tenth of a pixel: of a drawing unit when the file is read in
    // pixels, else of the pixel the mapping makes of a unit.
    double scale = 1.0;
    if (m_toImage.kind == CExportMapping::kScaled)
        scale = std::max(std::fabs(m_toImage.sx), std::fabs(m_toImage.sy));
    else if (m_toImage.kind == CExportMapping::kRecords)
        scale = std::sqrt(std::fabs(m_toImage.xCoef[0] * m_toImage.yCoef[1] - m_toImage.xCoef[1] * m_toImage.yCoef[0]));
    if (!(scale > 1e-12) || !std::isfinite(scale))
        scale = 1.0;
    return 0.1 / scale;
}

namespace {

// Points of an elliptical arc from parameter a0 through the signed sweep,
// the first point included: centre c, major axis end (mx, my) relative to
// the centre, minor / major ratio. As many chords as keep each chord within
// tol of the curve (at most 4096).
void AppendArc(std::vector<double> &xy, double cx, double cy, double mx, double my, double ratio, double a0,
               double sweep, double tol)
{
    const double major = std::hypot(mx, my);
    if (!(major > 0.0) || !std::isfinite(major) || !std::isfinite(sweep))
        return;
    const double step = major > tol ? 2.0 * std::acos(1.0 - tol / major) : kPi / 2;
    const double n = std::ceil(std::fabs(sweep) / std::max(step, 1e-6));
    const int count = static_cast<int>(std::clamp(n, 1.0, 4096.0));
    const double nx = -my * ratio, ny = mx * ratio;
    for (int i = 0; i <= count; i++) {
        const double a = a0 + sweep * i / count;
        xy.push_back(cx + mx * std::cos(a) + nx * std::sin(a));
        xy.push_back(cy + my * std::cos(a) + ny * std::sin(a));
    }
}

// The arc of a bulge (the tangent of a quarter of its angle) from p0 to
// p1, without p0, with p1.
void AppendBulge(std::vector<double> &xy, double x0, double y0, double x1, double y1, double bulge, double tol)
{
    const double chord = std::hypot(x1 - x0, y1 - y0);
    if (bulge == 0.0 || chord == 0.0 || !std::isfinite(bulge)) {
        xy.push_back(x1);
        xy.push_back(y1);
        return;
    }
    const double angle = 4.0 * std::atan(bulge);
    const double r = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
    // The centre lies left of the chord for a positive bulge.
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const double d = std::sqrt(std::max(0.0, r * r - chord * chord / 4.0)) * (std::fabs(angle) > kPi ? -1 : 1);
    const double ux = -(y1 - y0) / chord, uy = (x1 - x0) / chord;
    const double sign = bulge > 0 ? 1.0 : -1.0;
    const double cx = mx + sign * d * ux, cy = my + sign * d * uy;
    const double a0 = std::atan2(y0 - cy, x0 - cx);
    std::vector<double> arc;
    AppendArc(arc, cx, cy, r, 0.0, 1.0, a0, angle, tol);
    if (arc.size() >= 4) {
        xy.insert(xy.end(), arc.begin() + 2, arc.end() - 2);
    }
    xy.push_back(x1);
    xy.push_back(y1);
}

} // namespace

// A HATCH: each boundary path becomes a closed line. Polyline paths (with
// their bulges) and edge paths of lines, arcs, ellipse arcs and splines
// (through their control points) are read; false when no path made a line.
bool CDxfIn::BuildHatch()
{
    const auto &g = m_entity.ordered;
    const double tol = ChordTolerance();
    size_t i = 0;
    while (i < g.size() && g[i].first != 91)
        i++;
    bool any = false;
    while (i < g.size()) {
        while (i < g.size() && g[i].first != 92 && g[i].first != 75)
            i++;
        if (i >= g.size() || g[i].first == 75)
            break;
        const long flags = static_cast<long>(NumberValue(g[i].second));
        size_t end = i + 1;
        while (end < g.size() && g[end].first != 92 && g[end].first != 75)
            end++;
        std::vector<double> xy;
        if (flags & 2) {
            // Polyline path: 72 has-bulge, 73 closed, 93 count, 10/20/(42).
            std::vector<double> px, py, bulge;
            for (size_t k = i + 1; k < end; k++) {
                const int code = g[k].first;
                const double v = NumberValue(g[k].second);
                if (code == 10) {
                    px.push_back(v);
                    bulge.push_back(0.0);
                } else if (code == 20)
                    py.push_back(v);
                else if (code == 42 && !bulge.empty())
                    bulge.back() = v;
            }
            const size_t n = std::min(px.size(), py.size());
            for (size_t k = 0; k < n; k++) {
                if (k == 0) {
                    xy.push_back(px[0]);
                    xy.push_back(py[0]);
                }
                const size_t next = (k + 1) % n;
                if (k + 1 < n || bulge[k] != 0.0)
                    AppendBulge(xy, px[k], py[k], px[next], py[next], bulge[k], tol);
            }
        } else {
            // Edge path: each edge starts with its type (72).
            size_t k = i + 1;
            while (k < end) {
                if (g[k].first != 72) {
                    k++;
                    continue;
                }
                const int type = static_cast<int>(NumberValue(g[k].second));
                size_t stop = k + 1;
                while (stop < end && g[stop].first != 72 && !(type != 4 && g[stop].first == 97))
                    stop++;
                double v10 = 0, v20 = 0, v11 = 0, v21 = 0, v40 = 0, v50 = 0, v51 = 0;
                long ccw = 1;
                std::vector<double> cx, cy;
                for (size_t q = k + 1; q < stop; q++) {
                    const double v = NumberValue(g[q].second);
                    switch (g[q].first) {
                    case 10: v10 = v; cx.push_back(v); break;
                    case 20: v20 = v; cy.push_back(v); break;
                    case 11: v11 = v; break;
                    case 21: v21 = v; break;
                    case 40: if (type != 4) v40 = v; break;
                    case 50: v50 = v; break;
                    case 51: v51 = v; break;
                    case 73: if (type != 4) ccw = static_cast<long>(v); break;
                    default: break;
                    }
                }
                const double rad = kPi / 180.0;
                auto sweepOf = [&](double a0, double a1) {
                    double s = a1 - a0;
                    while (s <= 0)
                        s += 2 * kPi;
                    return s;
                };
                if (type == 1) {
                    xy.insert(xy.end(), {v10, v20, v11, v21});
                } else if (type == 2 || type == 3) {
                    double a0 = v50 * rad, a1 = v51 * rad;
                    const double mx = type == 2 ? v40 : v11, my = type == 2 ? 0.0 : v21;
                    const double ratio = type == 2 ? 1.0 : v40;
                    if (std::fabs(v51 - v50) >= 360.0) {
                        AppendArc(xy, v10, v20, mx, my, ratio, a0, 2 * kPi, tol);
                    } else if (ccw) {
                        AppendArc(xy, v10, v20, mx, my, ratio, a0, sweepOf(a0, a1), tol);
                    } else {
                        // Clockwise edges give their angles mirrored.
                        AppendArc(xy, v10, v20, mx, my, ratio, -a0, -sweepOf(a0, a1), tol);
                    }
                } else if (type == 4) {
                    for (size_t q = 0; q < cx.size() && q < cy.size(); q++)
                        xy.insert(xy.end(), {cx[q], cy[q]});
                }
                k = stop;
            }
        }
        i = end;
        // Consecutive duplicates (an edge starting where the last ended) go.
        std::vector<CPointf> pts;
        for (size_t k = 0; k + 1 < xy.size(); k += 2) {
            CPointf p;
            MapPoint(xy[k], xy[k + 1], &p.x, &p.y);
            if (pts.empty() || !(pts.back().x == p.x && pts.back().y == p.y))
                pts.push_back(p);
        }
        if (pts.size() < 2 || !m_target.lines)
            continue;
        CChain *line = m_target.lines->NewChain();
        if (!line)
            return any;
        line->SetPoints(pts);
        if (!(pts.front().x == pts.back().x && pts.front().y == pts.back().y))
            line->Close();
        AssignLayer(&line->m_layer, line);
        line->RecalcRect();
        m_counts.hatchRings++;
        any = true;
    }
    return any;
}

void CDxfIn::ReadEntities(DxfPairReader &in, int64_t length)
{
    CZelProgress progress;
    const int64_t range = length > 0 ? length / 20 : 0;
    progress.SetRange(0, static_cast<int>(std::min<int64_t>(range, INT32_MAX)));
    auto step = [&] { progress.SetPos(static_cast<int>(std::min<int64_t>(in.Position() / 20, INT32_MAX))); };

    m_entity.Start(std::string());
    if (!FindSection(in, "ENTITIES"))
        return;
    while (in.Next(m_code, m_value)) {
        if (m_code != 0) {
            m_entity.Store(m_code, m_value);
        } else if (NamesEqual(m_value, "EOF")) {
            Build();
            return;
        } else if (NamesEqual(m_value, "ENDSEC")) {
            Build();
            m_entity.Start(std::string());
            if (!FindSection(in, "ENTITIES"))
                return;
        } else if (m_entity.kind == EntityKind::Polyline && KindOf(m_value) == EntityKind::Vertex) {
            if (!m_entity.inVertex)
                m_entity.headerPoints = m_entity.x.size();
            m_entity.inVertex = true;
        } else {
            // SEQEND ends a POLYLINE like any next entity does.
            Build();
            m_entity.Start(m_value);
        }
        step();
    }
}

BOOL CDxfIn::Read(const std::string &path)
{
    if (path.empty())
        return FALSE;
    DxfPairReader in(path);
    if (!in.IsOpen())
        return FALSE;
    if (in.IsBinary())
        return FALSE;
    const int64_t length = in.Length();

    if (m_target.layers && FindSection(in, "TABLES")) {
        const int found = FindTable(in, "LAYER");
        if (found == 1)
            ReadLayerTable(in);
        else
            m_useLayers = false;
    }
    if (!m_target.layers)
        m_useLayers = false;
    if (in.Failed())
        return FALSE;
    in.Rewind();
    ReadEntities(in, length);
    if (in.Failed())
        return FALSE;

    // White layers would vanish on the white page; then every line and
    // point shows its layer's colour.
    if (m_target.layers) {
        m_target.layers->ReplaceWhiteColors();
        if (m_target.lines)
            m_target.lines->ApplyLayerColors(*m_target.layers, TRUE);
        if (m_target.points)
            m_target.points->ApplyLayerColors(*m_target.layers, TRUE);
    }
    return TRUE;
}

class CDxfReader : public CVectorReader {
public:
    int Id() const override { return kExportDxf; }
    const char *Description() const override { return "DXF Files"; }
    std::vector<std::string> Extensions() const override { return {"dxf"}; }
    BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
    {
        return ReadDxfFile(path, toImage, target, TextMeasure());
    }
};

} // namespace

BOOL ReadDxfFile(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target,
                 const CTextMeasure &measure, CDxfReadCounts *counts)
{
    CDxfReadCounts local;
    CDxfReadCounts &n = counts ? *counts : local;
    CDxfIn reader(toImage, target, measure, n);
    if (!reader.Read(path)) {
        Ui().Message(kDxfReadError, MsgIcon::Warning);
        return FALSE;
    }
    // Nothing a file holds is dropped without a word; a file whose
    // entities all went unread has not been imported.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (n.entities > 0 && n.Made() == 0) {
        Ui().Message("LoadVector " + name + ": nothing read; " + n.NotReadText(), MsgIcon::Warning);
        return FALSE;
    }
    if (!n.notRead.empty())
        Ui().Message("LoadVector " + name + ": " + n.NotReadText(), MsgIcon::Information);
    return TRUE;
}

std::string CDxfReadCounts::NotReadText() const
{
    std::string text;
    for (const auto &kind : notRead)
        text += (text.empty() ? "" : ", ") + FormatC("%ld ", kind.second) + kind.first +
                (kind.second == 1 ? " entity not read" : " entities not read");
    return text;
}

const CVectorReader &DxfReader()
{
    static const CDxfReader reader;
    return reader;
}
