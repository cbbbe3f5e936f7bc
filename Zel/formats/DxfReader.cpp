// The DXF reader. A DXF file is a sequence of group pairs (a code line and
// a value line); the reader looks at the HEADER, the LAYER table of the
// TABLES section and the block definitions of the BLOCKS section, then
// walks every ENTITIES section, collecting one entity's groups until the
// next code 0 and building lines, points or notes from them. Curves become
// lines within a tenth of a pixel; block references build their block's
// entities where the reference places them.
#include "formats/DxfReader.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/CurveSampling.h"
#include "formats/ImportSupport.h"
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
    CImportBudget *m_budget = nullptr;
    uint32_t m_pairs = 0;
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

EntityKind KindOf(const std::string &name)
{
    static const struct {
        const char *name;
        EntityKind kind;
    } kNames[] = {{"LINE", EntityKind::Line},       {"POLYLINE", EntityKind::Polyline},
                  {"VERTEX", EntityKind::Vertex},   {"TEXT", EntityKind::Text},
                  {"POINT", EntityKind::Point},     {"CIRCLE", EntityKind::Circle},
                  {"ARC", EntityKind::Arc},         {"LWPOLYLINE", EntityKind::LwPolyline},
                  {"HATCH", EntityKind::Hatch},     {"SEQEND", EntityKind::SeqEnd},
                  {"ELLIPSE", EntityKind::Ellipse}, {"SPLINE", EntityKind::Spline},
                  {"INSERT", EntityKind::Insert},   {"MTEXT", EntityKind::MText},
                  {"ATTRIB", EntityKind::Attrib},   {"ATTDEF", EntityKind::AttDef},
                  {"DIMENSION", EntityKind::Dimension}, {"LEADER", EntityKind::Leader}};
    for (const auto &n : kNames)
        if (NamesEqual(name, n.name))
            return n.kind;
    return EntityKind::Other;
}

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

// x' = a x + b y + c, y' = d x + e y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

    void Apply(double x, double y, double *X, double *Y) const
    {
        *X = a * x + b * y + c;
        *Y = d * x + e * y + f;
    }
    // This one after inner.
    Affine After(const Affine &inner) const
    {
        Affine r;
        r.a = a * inner.a + b * inner.d;
        r.b = a * inner.b + b * inner.e;
        r.c = a * inner.c + b * inner.f + c;
        r.d = d * inner.a + e * inner.d;
        r.e = d * inner.b + e * inner.e;
        r.f = d * inner.c + e * inner.f + f;
        return r;
    }
    double Scale() const { return std::sqrt(std::fabs(a * e - b * d)); }
    // Degrees the x axis turns through, counter-clockwise.
    double Rotation() const { return std::atan2(d, a) * 180.0 / kPi; }
};

// A block definition: its base point and its entities.
struct BlockDef {
    double baseX = 0.0, baseY = 0.0;
    std::vector<EntityGroups> entities;
};

// Inserted blocks nest at most this deep; deeper references, and a block
// that inserts itself, build nothing more. What the inserts of one file may
// build is bounded by the import's budget, so that an array of arrays
// cannot fill the memory.
constexpr int kMaxBlockDepth = 16;

// The header of a drawing this program wrote: the version and the
// extents, with the limits equal to them, and nothing else.
struct OwnHeader {
    std::vector<std::string> names;
    std::string version;
    double ext[4] = {}, lim[4] = {};
    bool Matches() const
    {
        static const char *const kOwn[] = {"$ACADVER", "$EXTMIN", "$EXTMAX", "$LIMMIN", "$LIMMAX"};
        if (names.size() != 5 || version != "AC1003")
            return false;
        for (size_t i = 0; i < 5; i++)
            if (names[i] != kOwn[i])
                return false;
        for (int i = 0; i < 4; i++)
            if (ext[i] != lim[i])
                return false;
        return true;
    }
};

class SplineCurve;

class CDxfIn {
public:
    CDxfIn(const CExportMapping &toImage, CVectorReadTarget &target, const CTextMeasure &measure,
           CDxfReadCounts &counts)
        : m_toImage(toImage), m_target(target), m_measure(measure), m_counts(counts)
    {
    }

    BOOL Read(const std::string &path);
    // Read: the file holds nothing, or no section at all (text of another
    // format named .dxf).
    bool Empty() const { return m_empty; }
    bool NoSection() const { return !m_empty && m_sections == 0; }
    const CImportBudget &Budget() const { return m_budget; }

private:
    bool FindSection(DxfPairReader &in, const char *name);
    // 1 found, 0 not in this section or drawing, -1 the end of the file.
    int FindTable(DxfPairReader &in, const char *name);
    void ReadHeader(DxfPairReader &in, OwnHeader &header);
    void ReadLayerTable(DxfPairReader &in);
    void CommitLayer(const std::string &name, bool named, long colour);
    // Entities up to the code 0 that ends them (ENDSEC, ENDBLK, BLOCK or
    // EOF, whose name it gives), each passed to done as it is complete.
    template <class Done> std::string CollectEntities(DxfPairReader &in, const std::string &first, Done done);
    void ReadBlocks(DxfPairReader &in);
    void ReadEntities(DxfPairReader &in, int64_t length);
    // The extent of the entities (blocks through their references), for
    // the chord tolerance.
    void MeasureEntities(DxfPairReader &in);
    void Measure(const EntityGroups &e, const Affine &place, CImportExtent &extent, int depth);
    void UndoOwnFlip(const OwnHeader &header);
    void Build(const EntityGroups &e);
    bool BuildHatch(const EntityGroups &e);
    bool BuildSimple(const EntityGroups &e);
    bool BuildInsert(const EntityGroups &e);
    bool BuildSpline(const EntityGroups &e);
    bool SampleSpline(const SplineCurve &curve, double tol, std::vector<double> &xy);
    bool AppendFitPointSpline(const EntityGroups &e, const std::vector<double> &fx, const std::vector<double> &fy,
                              std::vector<double> &xy);
    CNote *BuildNote(const EntityGroups &e, double x, double y, const std::string &text, long &count);
    void BuildMText(const EntityGroups &e, const std::vector<std::string> &paragraphs, long &count);
    double ChordTolerance() const;
    void MapPoint(double x, double y, float *outX, float *outY) const;
    void AssignLayer(int *layer, CChain *line);
    // A line through the points (x, y pairs of the drawing), closed when
    // asked; points that map onto the one before are dropped when asked.
    CChain *AddLine(const std::vector<double> &xy, bool close, bool dropRepeats, float id);

    const CExportMapping &m_toImage;
    CVectorReadTarget &m_target;
    const CTextMeasure &m_measure;
    CDxfReadCounts &m_counts;
    bool m_useLayers = true;
    EntityGroups m_entity;
    int m_code = 0;
    std::string m_value;

    std::map<std::string, BlockDef> m_blocks; // by upper-case name
    bool m_anyBlock = false;
    // From the drawing's coordinates to those the mapping takes: an
    // insert's placement, a file this program wrote turned back.
    Affine m_place;
    // The entity being built, and the layer it goes on.
    const EntityGroups *m_current = nullptr;
    std::string m_layer;
    // Inside inserts: the blocks being built (the cycle guard) and the
    // layer of the outermost insert, which entities on layer "0" take.
    std::vector<std::string> m_blockStack;
    std::string m_insertLayer;
    CImportBudget m_budget;
    // Of chords, in the units the mapping takes.
    double m_tolerance = 0.1;
    bool m_empty = false;
    long m_sections = 0;
};

std::string UpperName(const std::string &name)
{
    std::string upper = name;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool CDxfIn::FindSection(DxfPairReader &in, const char *name)
{
    while (in.Next(m_code, m_value)) {
        if (m_code != 0)
            continue;
        if (NamesEqual(m_value, "EOF"))
            return false;
        if (!NamesEqual(m_value, "SECTION"))
            continue;
        m_sections++;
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

void CDxfIn::ReadHeader(DxfPairReader &in, OwnHeader &header)
{
    std::string variable;
    while (in.Next(m_code, m_value)) {
        if (m_code == 0)
            return;
        if (m_code == 9) {
            variable = m_value;
            while (!variable.empty() && variable.back() == ' ')
                variable.pop_back();
            header.names.push_back(variable);
            continue;
        }
        const int slot = variable == "$EXTMIN" ? 0 : variable == "$EXTMAX" ? 2 : variable == "$LIMMIN" ? 4
                         : variable == "$LIMMAX"                                          ? 6
                                                                                          : -1;
        if (variable == "$ACADVER" && m_code == 1)
            header.version = m_value.substr(0, m_value.find_last_not_of(' ') + 1);
        else if (slot >= 0 && (m_code == 10 || m_code == 20)) {
            double *v = slot < 4 ? header.ext : header.lim;
            v[slot % 4 + (m_code == 20 ? 1 : 0)] = NumberValue(m_value);
        }
    }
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
    layers.MarkModified();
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
    m_place.Apply(x, y, &x, &y);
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
    if (CLayer *found = layers.FindLayerByName(m_layer)) {
        *layer = found->m_id;
        // Group 40 is a polyline's width; of curves and texts it is a
        // radius or a height.
        const EntityKind kind = m_current ? m_current->kind : EntityKind::Other;
        const double width = m_current ? m_current->Group40() : 0.0;
        if (line && width > 1.0 && width < 20.0 &&
            (kind == EntityKind::Line || kind == EntityKind::Polyline || kind == EntityKind::LwPolyline))
            line->m_width = static_cast<int>(width);
        return;
    }
    if (CLayer *added = layers.AddNewLayer()) {
        added->m_name = m_layer;
        m_counts.layersAdded++;
        *layer = added->m_id;
        if (line)
            line->m_color = added->m_color;
    }
}

CChain *CDxfIn::AddLine(const std::vector<double> &xy, bool close, bool dropRepeats, float id)
{
    if (!m_budget.Charge(static_cast<int64_t>(xy.size() / 2)))
        return nullptr;
    std::vector<CPointf> pts;
    pts.reserve(xy.size() / 2 + (close ? 1 : 0)); // closing adds the first point again
    for (size_t k = 0; k + 1 < xy.size(); k += 2) {
        CPointf p;
        MapPoint(xy[k], xy[k + 1], &p.x, &p.y);
        if (!dropRepeats || pts.empty() || !(pts.back().x == p.x && pts.back().y == p.y))
            pts.push_back(p);
    }
    if (pts.size() < 2 || !m_target.lines)
        return nullptr;
    CChain *line = m_target.lines->NewChain();
    if (!line)
        return nullptr;
    line->m_id = id;
    line->SetPoints(std::move(pts));
    if (close)
        line->Close();
    // The bounds take the width the layer may give, so they come last.
    AssignLayer(&line->m_layer, line);
    line->RecalcRect();
    return line;
}

double CDxfIn::ChordTolerance() const
{
    // Inside an insert, a tenth of the pixel its scale makes of the
    // block's unit.
    double place = m_place.Scale();
    if (!(place > 1e-12) || !std::isfinite(place))
        place = 1.0;
    return m_tolerance / place;
}

// The arc of a bulge (the tangent of a quarter of its angle) from p0 to
// p1, without p0, with p1.
void AppendBulge(std::vector<double> &xy, double x0, double y0, double x1, double y1, double bulge, double tol,
                 CImportBudget &budget)
{
    const double chord = std::hypot(x1 - x0, y1 - y0);
    if (bulge == 0.0 || chord == 0.0 || !std::isfinite(bulge) || !std::isfinite(chord)) {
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
    // The arc's ends are p0, already there, and p1, exactly.
    const size_t from = xy.size();
    AppendEllipseArc(xy, cx, cy, r, 0.0, 1.0, a0, angle, tol, budget);
    if (xy.size() - from >= 4) {
        xy.resize(xy.size() - 2);
        xy.erase(xy.begin() + static_cast<ptrdiff_t>(from), xy.begin() + static_cast<ptrdiff_t>(from) + 2);
    } else {
        xy.resize(from);
    }
    xy.push_back(x1);
    xy.push_back(y1);
}

// The points of a polyline whose segments may bulge into arcs; a closed
// one ends on its first point, along the closing segment's bulge.
std::vector<double> BulgedPolyline(const std::vector<double> &px, const std::vector<double> &py,
                                   const std::vector<double> &bulge, bool closed, double tol, CImportBudget &budget)
{
    std::vector<double> xy;
    const size_t n = std::min(px.size(), py.size());
    if (n == 0)
        return xy;
    xy.push_back(px[0]);
    xy.push_back(py[0]);
    for (size_t k = 0; k + 1 < n; k++)
        AppendBulge(xy, px[k], py[k], px[k + 1], py[k + 1], k < bulge.size() ? bulge[k] : 0.0, tol, budget);
    // A closed polyline that repeats its first vertex at the end is closed
    // already.
    if (closed && n > 1 && !(px[n - 1] == px[0] && py[n - 1] == py[0]))
        AppendBulge(xy, px[n - 1], py[n - 1], px[0], py[0], n - 1 < bulge.size() ? bulge[n - 1] : 0.0, tol,
                    budget);
    return xy;
}

// A sweep from a0 to a1 running counter-clockwise, in (0, 2 pi].
double SweepOf(double a0, double a1)
{
    double s = std::fmod(a1 - a0, 2 * kPi);
    if (s <= 1e-12)
        s += 2 * kPi;
    return s;
}

// The knot span [knots[k], knots[k + 1]) that holds t, k from p to
// count - 1 (the last span for a t at or past its end), found by halving:
// a curve of many thousand control points is evaluated at many thousand
// parameters. The knots are sorted.
size_t KnotSpan(const std::vector<double> &knots, size_t count, int p, double t)
{
    const auto first = knots.begin() + p + 1, last = knots.begin() + static_cast<ptrdiff_t>(count);
    return static_cast<size_t>(std::upper_bound(first, last, t) - knots.begin()) - 1;
}

// A B-spline (rational when weights are given): the curve itself, sampled
// by halving each knot span until every chord lies within tol of the
// curve. False when the degree, knots and control points do not agree.
class SplineCurve {
public:
    static constexpr int kMaxDegree = 32;

    SplineCurve(int degree, std::vector<double> knots, std::vector<double> cx, std::vector<double> cy,
                std::vector<double> weights)
        : m_p(degree), m_knots(std::move(knots)), m_x(std::move(cx)), m_y(std::move(cy)), m_w(std::move(weights))
    {
        const size_t n = std::min(m_x.size(), m_y.size());
        m_x.resize(n);
        m_y.resize(n);
        if (m_w.size() != n)
            m_w.assign(n, 1.0);
        for (double &w : m_w)
            if (!(w > 0.0) || !std::isfinite(w))
                w = 1.0;
        // Knots missing or not as many as the control points need: clamped
        // and uniform ones.
        if (m_p >= 1 && n > static_cast<size_t>(m_p) &&
            (m_knots.size() != n + m_p + 1 || !std::is_sorted(m_knots.begin(), m_knots.end()))) {
            m_knots.clear();
            for (size_t i = 0; i < n + m_p + 1; i++)
                m_knots.push_back(static_cast<double>(std::clamp<long>(static_cast<long>(i) - m_p, 0,
                                                                          static_cast<long>(n) - m_p)));
        }
    }

    bool Valid() const
    {
        const size_t n = m_x.size();
        return m_p >= 1 && m_p <= kMaxDegree && n > static_cast<size_t>(m_p) && m_knots.size() == n + m_p + 1 &&
               m_knots[m_p] < m_knots[n];
    }

    // What sampling one span costs beyond its points, in the import
    // budget's units: its evaluations take time as the square of the
    // degree (a span of degree 3 as long as 4 points, of degree 32 as 272).
    int64_t SpanUnits() const { return static_cast<int64_t>(m_p + 1) * (m_p + 1) / 4; }

    // False, with the points appended so far, once the import's budget
    // would not hold them or the reading was stopped: a curve of many
    // thousand spans is built span by span, and the person (or the run's
    // time budget) may stop it between two. Each span charges spanUnits
    // to the budget.
    bool Append(std::vector<double> &xy, double tol, CImportBudget &budget, int64_t spanUnits) const
    {
        const size_t n = m_x.size();
        int halvings = kMaxCurveChords;
        double px, py;
        Eval(m_knots[m_p], &px, &py);
        xy.push_back(px);
        xy.push_back(py);
        for (size_t s = m_p; s < n; s++) {
            const double t0 = m_knots[s], t1 = m_knots[s + 1];
            if (!(t1 > t0))
                continue;
            if ((spanUnits > 0 && !budget.Charge(spanUnits)) ||
                !budget.Continues(static_cast<int64_t>(xy.size() / 2)))
                return false;
            // Four pieces a span at least, so an S-bend whose middle lies on
            // its chord is not taken for straight.
            for (int q = 0; q < 4; q++) {
                const double a = t0 + (t1 - t0) * q / 4, b = t0 + (t1 - t0) * (q + 1) / 4;
                double bx, by;
                Eval(b, &bx, &by);
                Halve(xy, a, px, py, b, bx, by, tol, 0, halvings);
                px = bx;
                py = by;
            }
        }
        return true;
    }

private:
    // De Boor's algorithm in homogeneous coordinates.
    void Eval(double t, double *outX, double *outY) const
    {
        const size_t k = KnotSpan(m_knots, m_x.size(), m_p, t);
        double dx[kMaxDegree + 1], dy[kMaxDegree + 1], dw[kMaxDegree + 1];
        for (int j = 0; j <= m_p; j++) {
            const size_t i = k - m_p + j;
            dw[j] = m_w[i];
            dx[j] = m_x[i] * m_w[i];
            dy[j] = m_y[i] * m_w[i];
        }
        for (int r = 1; r <= m_p; r++)
            for (int j = m_p; j >= r; j--) {
                const size_t i = k - m_p + j;
                const double den = m_knots[i + m_p - r + 1] - m_knots[i];
                const double alpha = den > 0 ? (t - m_knots[i]) / den : 0.0;
                dx[j] = (1 - alpha) * dx[j - 1] + alpha * dx[j];
                dy[j] = (1 - alpha) * dy[j - 1] + alpha * dy[j];
                dw[j] = (1 - alpha) * dw[j - 1] + alpha * dw[j];
            }
        const double w = dw[m_p] != 0.0 ? dw[m_p] : 1.0;
        *outX = dx[m_p] / w;
        *outY = dy[m_p] / w;
    }

    void Halve(std::vector<double> &xy, double a, double ax, double ay, double b, double bx,
               double by, double tol, int depth, int &halvings) const
    {
        const double m = (a + b) / 2;
        double mx, my;
        Eval(m, &mx, &my);
        const double len = std::hypot(bx - ax, by - ay);
        const double off = len > 0 ? std::fabs((bx - ax) * (ay - my) - (ax - mx) * (by - ay)) / len
                                   : std::hypot(mx - ax, my - ay);
        if (off > tol && depth < 16 && halvings > 0) {
            halvings--;
            Halve(xy, a, ax, ay, m, mx, my, tol, depth + 1, halvings);
            Halve(xy, m, mx, my, b, bx, by, tol, depth + 1, halvings);
            return;
        }
        xy.push_back(bx);
        xy.push_back(by);
    }

    int m_p;
    std::vector<double> m_knots, m_x, m_y, m_w;
};

// Solves A x = b for two right-hand sides at once, A given row by row as
// (column, value) pairs whose columns lie within a few places of the
// diagonal: Gaussian elimination with partial pivoting inside the band, so
// that thousands of fit points cost a few times their number. False for a
// singular matrix.
bool SolveBanded(const std::vector<std::vector<std::pair<size_t, double>>> &rows, std::vector<double> &bx,
                 std::vector<double> &by)
{
    const size_t n = rows.size();
    size_t kl = 0, ku = 0;
    for (size_t i = 0; i < n; i++)
        for (const auto &entry : rows[i]) {
            if (entry.first >= n)
                return false;
            kl = std::max(kl, i > entry.first ? i - entry.first : 0);
            ku = std::max(ku, entry.first > i ? entry.first - i : 0);
        }
    // Row i holds columns i - kl to i + kl + ku: pivoting moves a row at
    // most kl up, with its entries.
    const size_t width = 2 * kl + ku + 1;
    std::vector<double> band(n * width, 0.0);
    auto at = [&](size_t i, size_t j) -> double & { return band[i * width + (j + kl - i)]; };
    for (size_t i = 0; i < n; i++)
        for (const auto &entry : rows[i])
            at(i, entry.first) += entry.second;
    for (size_t k = 0; k < n; k++) {
        const size_t lastRow = std::min(n - 1, k + kl), lastColumn = std::min(n - 1, k + kl + ku);
        size_t pivot = k;
        for (size_t i = k + 1; i <= lastRow; i++)
            if (std::fabs(at(i, k)) > std::fabs(at(pivot, k)))
                pivot = i;
        if (!(std::fabs(at(pivot, k)) > 1e-300))
            return false;
        if (pivot != k) {
            for (size_t j = k; j <= lastColumn; j++)
                std::swap(at(pivot, j), at(k, j));
            std::swap(bx[pivot], bx[k]);
            std::swap(by[pivot], by[k]);
        }
        for (size_t i = k + 1; i <= lastRow; i++) {
            const double f = at(i, k) / at(k, k);
            if (f == 0.0)
                continue;
            for (size_t j = k; j <= lastColumn; j++)
                at(i, j) -= f * at(k, j);
            bx[i] -= f * bx[k];
            by[i] -= f * by[k];
        }
    }
    for (size_t i = n; i-- > 0;) {
        double sx = bx[i], sy = by[i];
        for (size_t j = i + 1; j <= std::min(n - 1, i + kl + ku); j++) {
            sx -= at(i, j) * bx[j];
            sy -= at(i, j) * by[j];
        }
        bx[i] = sx / at(i, i);
        by[i] = sy / at(i, i);
    }
    return true;
}

// The p + 1 basis functions of degree p that are not zero at u, and the
// index of the first of them.
size_t BasisAt(const std::vector<double> &knots, size_t count, int p, double u, std::vector<double> &basis)
{
    const size_t span = KnotSpan(knots, count, p, u);
    basis.assign(static_cast<size_t>(p) + 1, 0.0);
    std::vector<double> left(basis.size()), right(basis.size());
    basis[0] = 1.0;
    for (int j = 1; j <= p; j++) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; r++) {
            const double den = right[r + 1] + left[j - r];
            const double t = den != 0.0 ? basis[r] / den : 0.0;
            basis[r] = saved + right[r + 1] * t;
            saved = left[j - r] * t;
        }
        basis[j] = saved;
    }
    return span - static_cast<size_t>(p);
}

// A SPLINE given by its fit points alone is the cubic drawing programs make
// through them: global interpolation at chord-length parameters, knots at
// the parameters, the end tangents the file gives (12 and 13 groups) or else
// those estimated from five points at each end, both as long as the polyline
// of the points. Gives the knots and control points; false for fewer than
// two distinct points or points that give no curve.
bool FitPointSpline(const std::vector<double> &fx, const std::vector<double> &fy, const double *startTangent,
                    const double *endTangent, std::vector<double> &knots, std::vector<double> &cx,
                    std::vector<double> &cy)
{
    std::vector<double> qx, qy;
    for (size_t k = 0; k < fx.size() && k < fy.size(); k++)
        if (qx.empty() || fx[k] != qx.back() || fy[k] != qy.back()) {
            qx.push_back(fx[k]);
            qy.push_back(fy[k]);
        }
    const size_t n = qx.size();
    if (n < 2)
        return false;
    std::vector<double> t(n, 0.0);
    for (size_t k = 1; k < n; k++)
        t[k] = t[k - 1] + std::hypot(qx[k] - qx[k - 1], qy[k] - qy[k - 1]);
    const double total = t[n - 1];
    if (!(total > 0.0) || !std::isfinite(total))
        return false;
    for (double &v : t)
        v /= total;
    t[n - 1] = 1.0;

    // The end tangents' directions.
    double sx, sy, ex, ey;
    if (startTangent && endTangent) {
        sx = startTangent[0];
        sy = startTangent[1];
        ex = endTangent[0];
        ey = endTangent[1];
    } else if (n == 2) {
        sx = ex = qx[1] - qx[0];
        sy = ey = qy[1] - qy[0];
    } else {
        // Differences q[1..n-1], extended by reflection to q[-1], q[0],
        // q[n] and q[n+1]; stored from q[-1] on.
        std::vector<double> dx(n + 3), dy(n + 3);
        auto X = [&](long k) -> double & { return dx[static_cast<size_t>(k + 1)]; };
        auto Y = [&](long k) -> double & { return dy[static_cast<size_t>(k + 1)]; };
        const long m = static_cast<long>(n);
        for (long k = 1; k < m; k++) {
            X(k) = qx[k] - qx[k - 1];
            Y(k) = qy[k] - qy[k - 1];
        }
        X(0) = 2 * X(1) - X(2);
        Y(0) = 2 * Y(1) - Y(2);
        X(-1) = 2 * X(0) - X(1);
        Y(-1) = 2 * Y(0) - Y(1);
        X(m) = 2 * X(m - 1) - X(m - 2);
        Y(m) = 2 * Y(m - 1) - Y(m - 2);
        X(m + 1) = 2 * X(m) - X(m - 1);
        Y(m + 1) = 2 * Y(m) - Y(m - 1);
        auto tangent = [&](long k, double *tx, double *ty) {
            const double v1 = std::fabs(X(k - 1) * Y(k) - Y(k - 1) * X(k));
            const double v2 = std::fabs(X(k + 1) * Y(k + 2) - Y(k + 1) * X(k + 2));
            const double alpha = v1 + v2 > 0.0 ? v1 / (v1 + v2) : 0.5;
            *tx = (1 - alpha) * X(k) + alpha * X(k + 1);
            *ty = (1 - alpha) * Y(k) + alpha * Y(k + 1);
        };
        tangent(0, &sx, &sy);
        tangent(m - 1, &ex, &ey);
    }
    const double sLength = std::hypot(sx, sy), eLength = std::hypot(ex, ey);
    if (!(sLength > 0.0) || !(eLength > 0.0) || !std::isfinite(sLength) || !std::isfinite(eLength))
        return false;
    sx *= total / sLength;
    sy *= total / sLength;
    ex *= total / eLength;
    ey *= total / eLength;

    // n + 2 control points; the interior knots are the parameters t[1] to
    // t[n - 2].
    const int p = 3;
    const size_t count = n + 2;
    knots.assign(p + 1, 0.0);
    knots.insert(knots.end(), t.begin() + 1, t.end() - 1);
    knots.insert(knots.end(), p + 1, 1.0);
    std::vector<std::vector<std::pair<size_t, double>>> rows;
    std::vector<double> bx, by, basis;
    for (size_t k = 0; k < n; k++) {
        const size_t first = BasisAt(knots, count, p, t[k], basis);
        std::vector<std::pair<size_t, double>> row;
        for (size_t j = 0; j < basis.size(); j++)
            if (basis[j] != 0.0)
                row.emplace_back(first + j, basis[j]);
        rows.push_back(row);
        bx.push_back(qx[k]);
        by.push_back(qy[k]);
        // The derivative at the start follows the first point, the one at
        // the end comes before the last.
        if (k == 0) {
            const double scale = knots[p + 1] / p;
            rows.push_back({{0, -1.0}, {1, 1.0}});
            bx.push_back(sx * scale);
            by.push_back(sy * scale);
        }
        if (k + 2 == n) {
            const double scale = (1.0 - knots[knots.size() - (p + 2)]) / p;
            rows.push_back({{count - 2, -1.0}, {count - 1, 1.0}});
            bx.push_back(ex * scale);
            by.push_back(ey * scale);
        }
    }
    if (rows.size() != count || !SolveBanded(rows, bx, by))
        return false;
    cx = std::move(bx);
    cy = std::move(by);
    return true;
}

// MTEXT keeps its formatting inside the text: a note holds one line, so
// each paragraph (\P) is a text of its own; font, height and colour
// changes go, non-breaking spaces (\~) and the soft line break \n become
// blanks, escaped braces and backslashes stay as characters.
std::vector<std::string> MTextParagraphs(const std::string &raw)
{
    std::vector<std::string> paragraphs(1);
    for (size_t i = 0; i < raw.size(); i++) {
        std::string &out = paragraphs.back();
        const char c = raw[i];
        if (c == '{' || c == '}')
            continue;
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char code = raw[++i];
        switch (code) {
        case 'P':
            paragraphs.emplace_back();
            break;
        case 'n':
        case '~':
            out += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            out += code;
            break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': case 'N':
            break;
        case 'S': {
            // A stacked fraction: its parts with a slash between them.
            const size_t end = raw.find(';', i);
            std::string part = raw.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            for (char &p : part)
                if (p == '^' || p == '#')
                    p = '/';
            out += part;
            i = end == std::string::npos ? raw.size() : end;
            break;
        }
        default: {
            // \f...; \H...; \C...; and the others run to a semicolon.
            const size_t end = raw.find(';', i);
            i = end == std::string::npos ? raw.size() : end;
            break;
        }
        }
    }
    return paragraphs;
}

// A note at the text's insertion point, as high as the text: its
// rectangle spans the height mapped to pixels and the width the measure
// gives that height; a text without a height is sized by the measure.
CNote *CDxfIn::BuildNote(const EntityGroups &e, double x, double y, const std::string &text, long &count)
{
    if (!m_target.notes)
        return nullptr;
    const double h = e.Group40();
    const TextSize size = m_measure.TextExtent(text);
    float x0, y0;
    MapPoint(x, y, &x0, &y0);
    RECT r;
    r.left = RoundToInt(x0);
    r.top = RoundToInt(y0);
    r.right = SaturatedAdd(r.left, size.width);
    r.bottom = SaturatedAdd(r.top, size.height);
    if (h > 0.0 && std::isfinite(h)) {
        float x1, y1;
        MapPoint(x, y + h, &x1, &y1);
        const double high = std::hypot(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
        const double wide = size.height > 0 ? high * size.width / size.height : 0.0;
        // The rectangle runs from the insertion point the way the text's
        // height does: down the image when the file's y runs with the
        // pixels', up when the mapping turns it over.
        const double top = y1 >= y0 ? y0 : y0 - high;
        r.top = RoundToInt(top);
        r.bottom = RoundToInt(std::min(top + high, static_cast<double>(INT32_MAX)));
        r.right = RoundToInt(std::min(x0 + wide, static_cast<double>(INT32_MAX)));
    }
    CNote *note = m_target.notes->AddNote(r, text);
    if (!note)
        return nullptr;
    // An MTEXT may give its direction as a vector instead of an angle.
    const double dirX = e.Value(11, 0.0), dirY = e.Value(21, 0.0);
    const bool vector = e.kind == EntityKind::MText && (dirX != 0.0 || dirY != 0.0);
    double angle = (vector ? std::atan2(dirY, dirX) * 180 / kPi : e.floats[1][0]) + m_place.Rotation();
    angle = std::fmod(angle, 360.0);
    if (angle < 0)
        angle += 360.0;
    if (std::isfinite(angle))
        note->m_angle = static_cast<int16_t>(RoundToInt(angle) % 360);
    int layer = note->m_layer;
    AssignLayer(&layer, nullptr);
    note->m_layer = static_cast<int16_t>(layer);
    count++;
    return note;
}

// An MTEXT's paragraphs as notes one under the other, a line pitch apart
// (5/3 of the text height times the spacing factor, 44), across the text's
// direction; the attachment point (71) says whether the insertion point is
// the block's top line, its middle or its bottom line. Blank paragraphs keep
// their line and make no note. The entity counts once.
void CDxfIn::BuildMText(const EntityGroups &e, const std::vector<std::string> &paragraphs, long &count)
{
    std::vector<size_t> shown;
    for (size_t k = 0; k < paragraphs.size(); k++)
        if (paragraphs[k].find_first_not_of(' ') != std::string::npos)
            shown.push_back(k);
    if (shown.empty())
        shown.push_back(0);
    const double dirX = e.Value(11, 0.0), dirY = e.Value(21, 0.0);
    const double angle = dirX != 0.0 || dirY != 0.0 ? std::atan2(dirY, dirX) : e.floats[1][0] * kPi / 180;
    double factor = e.Value(44, 1.0);
    if (!(factor > 0.0) || !std::isfinite(factor))
        factor = 1.0;
    double pitch = e.Group40() * factor * 5.0 / 3.0;
    if (!std::isfinite(pitch) || pitch < 0.0)
        pitch = 0.0;
    const int attach = TruncToInt(e.Value(71, 1.0));
    const double lines = static_cast<double>(shown.back());
    const double raise = attach >= 7 && attach <= 9 ? lines : attach >= 4 && attach <= 6 ? lines / 2 : 0.0;
    const double downX = std::sin(angle), downY = -std::cos(angle);
    long others = 0;
    const double pixelPitch = pitch > 0.0 ? 0.0 : m_measure.TextExtent("X").height;
    for (size_t n = 0; n < shown.size(); n++) {
        const double k = static_cast<double>(shown[n]) - raise;
        CNote *note = BuildNote(e, e.x[0] + downX * pitch * k, e.y[0] + downY * pitch * k, paragraphs[shown[n]],
                                n == 0 ? count : others);
        // Without a height the lines stand a measured line apart in pixels.
        if (pixelPitch > 0.0 && note) {
            const int by = RoundToInt(pixelPitch * k);
            note->m_rect.top = SaturatedAdd(note->m_rect.top, by);
            note->m_rect.bottom = SaturatedAdd(note->m_rect.bottom, by);
        }
    }
}

// The curve's points within tol. Inside a block it also charges its
// evaluations: a block placed many times samples its splines anew each
// time, and a spline of a high degree costs far more to sample than its
// points cost to keep. At the top level the file's bytes pay for them.
bool CDxfIn::SampleSpline(const SplineCurve &curve, double tol, std::vector<double> &xy)
{
    return curve.Append(xy, tol, m_budget, m_blockStack.empty() ? 0 : curve.SpanUnits());
}

// The curve through a spline's fit points; the end tangents are the 12 and
// 13 groups when the entity gives both.
bool CDxfIn::AppendFitPointSpline(const EntityGroups &e, const std::vector<double> &fx,
                                  const std::vector<double> &fy, std::vector<double> &xy)
{
    std::vector<double> knots, cx, cy;
    const double start[2] = {e.Value(12, 0.0), e.Value(22, 0.0)}, end[2] = {e.Value(13, 0.0), e.Value(23, 0.0)};
    const bool tangents = e.Has(12) && e.Has(13);
    if (!FitPointSpline(fx, fy, tangents ? start : nullptr, tangents ? end : nullptr, knots, cx, cy))
        return false;
    const SplineCurve curve(3, knots, cx, cy, {});
    if (!curve.Valid())
        return false;
    return SampleSpline(curve, ChordTolerance(), xy);
}

bool CDxfIn::BuildSpline(const EntityGroups &e)
{
    // Control points (10) with their knots (40) and weights (41); a
    // spline given by fit points (11) alone goes through them.
    std::vector<double> cx, cy, fx, fy;
    for (const auto &g : e.ordered) {
        const double v = NumberValue(g.second);
        switch (g.first) {
        case 10: cx.push_back(v); break;
        case 20: cy.push_back(v); break;
        case 11: fx.push_back(v); break;
        case 21: fy.push_back(v); break;
        default: break;
        }
    }
    // Fewer control points than the degree needs make the curve of the
    // degree they can carry (two of them a straight line).
    int degree = static_cast<int>(std::clamp(e.Value(71, 3.0), 0.0, 64.0));
    const size_t controls = std::min(cx.size(), cy.size());
    if (fx.empty() && controls >= 2 && controls <= static_cast<size_t>(degree))
        degree = static_cast<int>(controls) - 1;
    const SplineCurve curve(degree, e.Values(40), cx, cy, e.Values(41));
    std::vector<double> xy;
    if (curve.Valid() && degree == 1 && e.Values(41).empty()) {
        // A clamped spline of degree 1 is its control polygon.
        for (size_t k = 0; k < controls; k++)
            xy.insert(xy.end(), {cx[k], cy[k]});
    } else if (curve.Valid()) {
        if (!SampleSpline(curve, ChordTolerance(), xy))
            return false;
    } else if (!AppendFitPointSpline(e, fx, fy, xy)) {
        // Neither control points nor fit points that make a curve: drawn
        // straight between them, the spline would pass for read.
        return false;
    }
    return AddLine(xy, (e.flags & 1) != 0, true, 0.0f) != nullptr;
}

void CDxfIn::Build(const EntityGroups &e)
{
    if (e.name.empty() || e.kind == EntityKind::SeqEnd || !m_budget.Feature())
        return;
    const bool top = m_blockStack.empty();
    if (top)
        m_counts.entities++;
    m_current = &e;
    // Inside a block, what lies on layer "0" takes the insert's layer.
    m_layer = !top && e.layer == "0" ? m_insertLayer : e.layer;
    const Affine saved = m_place;
    const bool ocs = e.kind == EntityKind::Circle || e.kind == EntityKind::Arc || e.kind == EntityKind::LwPolyline ||
                     e.kind == EntityKind::Text || e.kind == EntityKind::Insert || e.kind == EntityKind::Hatch ||
                     e.kind == EntityKind::Attrib || (e.kind == EntityKind::Polyline && !(e.flags & 8));
    if (ocs && e.Mirrored()) {
        Affine mirror;
        mirror.a = -1;
        m_place = m_place.After(mirror);
    }
    bool made = true;
    switch (e.kind) {
    case EntityKind::Hatch:
        made = BuildHatch(e);
        break;
    case EntityKind::Insert:
    case EntityKind::Dimension:
        made = BuildInsert(e);
        break;
    case EntityKind::AttDef:
        // Templates of a block's attributes: the ATTRIBs of its inserts
        // carry the texts.
        made = !top;
        break;
    case EntityKind::Other:
        made = false;
        break;
    default:
        made = BuildSimple(e);
        break;
    }
    m_place = saved;
    m_current = nullptr;
    if (!made)
        m_counts.notRead[e.name]++;
}

bool CDxfIn::BuildSimple(const EntityGroups &e)
{
    const bool top = m_blockStack.empty();
    auto counted = [&](long &n) { (top ? n : m_counts.blockParts)++; };
    if (e.x.empty() || e.y.empty())
        return true;
    const double tol = ChordTolerance();
    const float firstZ = e.z.empty() ? 0.0f : ToFloat(e.z[0]);
    const size_t count = std::min(e.x.size(), e.y.size());
    switch (e.kind) {
    case EntityKind::Line:
        if (count >= 2 && AddLine({e.x[0], e.y[0], e.x[1], e.y[1]}, false, false, firstZ))
            counted(m_counts.lines);
        return true;
    case EntityKind::Polyline: {
        // A polygon or polyface mesh (flags 16, 64) is a surface: its face
        // records hold vertex numbers, not positions, and make no line.
        if (e.flags & (16 | 64))
            return false;
        std::vector<double> px, py, bulge;
        if (e.vertices.empty()) {
            px.assign(e.x.begin(), e.x.begin() + count);
            py.assign(e.y.begin(), e.y.begin() + count);
        }
        for (const VertexGroups &v : e.vertices) {
            // The frame of a spline-fit polyline is not the curve; its
            // fitted vertices are.
            if ((v.flags & 16) || v.xIndex >= count)
                continue;
            px.push_back(e.x[v.xIndex]);
            py.push_back(e.y[v.xIndex]);
            bulge.push_back(v.bulge);
        }
        if (px.size() < 2)
            return true;
        const size_t start = e.headerPoints;
        const float id = start < e.z.size() ? ToFloat(e.z[start]) : 0.0f;
        if (AddLine(BulgedPolyline(px, py, bulge, (e.flags & 1) != 0, tol, m_budget), (e.flags & 1) != 0, false, id))
            counted(m_counts.polylines);
        return true;
    }
    case EntityKind::LwPolyline: {
        std::vector<double> px, py, bulge;
        for (const auto &g : e.ordered) {
            if (g.first == 10) {
                px.push_back(NumberValue(g.second));
                bulge.push_back(0.0);
            } else if (g.first == 20) {
                py.push_back(NumberValue(g.second));
            } else if (g.first == 42 && !bulge.empty()) {
                bulge.back() = NumberValue(g.second);
            }
        }
        if (std::min(px.size(), py.size()) < 2)
            return true;
        if (AddLine(BulgedPolyline(px, py, bulge, (e.flags & 1) != 0, tol, m_budget), (e.flags & 1) != 0, false, firstZ))
            counted(m_counts.lwpolylines);
        return true;
    }
    case EntityKind::Circle:
    case EntityKind::Arc:
    case EntityKind::Ellipse: {
        // A negative radius draws as its size; a circle of radius 0 is
        // no line.
        double mx = std::fabs(e.Group40()), my = 0.0, ratio = 1.0, a0 = 0.0, sweep = 2 * kPi;
        if (e.kind == EntityKind::Arc) {
            a0 = e.floats[1][0] * kPi / 180;
            sweep = SweepOf(a0, e.floats[1][1] * kPi / 180);
        } else if (e.kind == EntityKind::Ellipse) {
            if (count < 2)
                return false;
            mx = e.x[1];
            my = e.y[1];
            // The extrusion turns the minor axis over.
            ratio = e.Group40() * (e.Mirrored() ? -1.0 : 1.0);
            a0 = e.Value(41, 0.0);
            sweep = SweepOf(a0, e.Value(42, 2 * kPi));
        }
        std::vector<double> xy;
        AppendEllipseArc(xy, e.x[0], e.y[0], mx, my, ratio, a0, sweep, tol, m_budget);
        const bool whole = sweep >= 2 * kPi - 1e-9;
        if (whole && xy.size() >= 4) {
            xy.resize(xy.size() - 2); // the closing copy of the first point
        }
        if (!AddLine(xy, whole, true, firstZ))
            return false;
        counted(e.kind == EntityKind::Circle ? m_counts.circles
                : e.kind == EntityKind::Arc  ? m_counts.arcs
                                             : m_counts.ellipses);
        return true;
    }
    case EntityKind::Spline:
        if (!BuildSpline(e))
            return false;
        counted(m_counts.splines);
        return true;
    case EntityKind::Leader: {
        std::vector<double> xy;
        for (size_t k = 0; k < count; k++)
            xy.insert(xy.end(), {e.x[k], e.y[k]});
        if (!AddLine(xy, false, true, 0.0f))
            return false;
        counted(m_counts.leaders);
        return true;
    }
    case EntityKind::Text:
    case EntityKind::Attrib: {
        // An invisible attribute shows nothing.
        if (e.kind == EntityKind::Attrib && (e.flags & 1))
            return true;
        // Aligned texts stand at their second alignment point.
        double x = e.x[0], y = e.y[0];
        if ((e.ints[2] != 0 || e.ints[3] != 0) && count >= 2) {
            x = e.Value(11, x);
            y = e.Value(21, y);
        }
        BuildNote(e, x, y, e.text, top ? (e.kind == EntityKind::Text ? m_counts.texts : m_counts.attribs)
                                       : m_counts.blockParts);
        return true;
    }
    case EntityKind::MText: {
        std::string raw;
        for (const auto &g : e.ordered)
            if (g.first == 3)
                raw += g.second;
        raw += e.text;
        BuildMText(e, MTextParagraphs(raw), top ? m_counts.mtexts : m_counts.blockParts);
        return true;
    }
    case EntityKind::Point: {
        if (!m_target.points)
            return true;
        float x, y;
        MapPoint(e.x[0], e.y[0], &x, &y);
        PtItem *pt = m_target.points->AddPoint(x, y, firstZ, 11, 0x0000FF);
        if (!pt)
            return true;
        AssignLayer(&pt->layer, nullptr);
        counted(m_counts.points);
        return true;
    }
    default:
        return true;
    }
}

// Where an insert places its block: the cells of its array, each from the
// block's base point to the drawing. DIMENSION entities draw through a
// block of their own, already in the drawing's coordinates.
struct InsertPlacement {
    long columns = 1, rows = 1;
    double ix = 0, iy = 0, sx = 1, sy = 1, cosA = 1, sinA = 0, columnStep = 0, rowStep = 0;

    InsertPlacement(const EntityGroups &e)
    {
        if (e.kind == EntityKind::Dimension)
            return;
        ix = e.Value(10, 0.0);
        iy = e.Value(20, 0.0);
        sx = e.Value(41, 1.0);
        sy = e.Value(42, 1.0);
        const double angle = e.Value(50, 0.0) * kPi / 180;
        cosA = std::cos(angle);
        sinA = std::sin(angle);
        columns = std::max(1L, static_cast<long>(TruncToInt(e.Value(70, 1.0))));
        rows = std::max(1L, static_cast<long>(TruncToInt(e.Value(71, 1.0))));
        columnStep = e.Value(44, 0.0);
        rowStep = e.Value(45, 0.0);
    }

    // Base point to the origin, scaled, moved along the array, turned, then
    // to the insertion point.
    Affine Cell(const BlockDef &block, long r, long c) const
    {
        const double ox = c * columnStep, oy = r * rowStep;
        Affine place;
        place.a = cosA * sx;
        place.b = -sinA * sy;
        place.d = sinA * sx;
        place.e = cosA * sy;
        const double lx = ox - sx * block.baseX, ly = oy - sy * block.baseY;
        place.c = ix + cosA * lx - sinA * ly;
        place.f = iy + sinA * lx + cosA * ly;
        return place;
    }
};

// A block reference: the block's entities placed at each cell of the
// insert's array. Every cell is charged to the budget, even of a block
// that builds nothing.
bool CDxfIn::BuildInsert(const EntityGroups &e)
{
    const std::string name = UpperName(e.Text(2));
    const auto found = m_blocks.find(name);
    if (found == m_blocks.end() || static_cast<int>(m_blockStack.size()) >= kMaxBlockDepth ||
        std::find(m_blockStack.begin(), m_blockStack.end(), name) != m_blockStack.end())
        return false;
    const BlockDef &block = found->second;
    const InsertPlacement placement(e);

    const Affine outer = m_place;
    const std::string outerInsertLayer = m_insertLayer, layer = m_layer;
    const EntityGroups *current = m_current;
    const bool top = m_blockStack.empty();
    bool complete = true;
    m_blockStack.push_back(name);
    m_insertLayer = layer;
    for (long r = 0; r < placement.rows && complete; r++) {
        for (long c = 0; c < placement.columns; c++) {
            if (!m_budget.Charge(1)) {
                complete = false;
                break;
            }
            const Affine place = placement.Cell(block, r, c);
            for (const EntityGroups &part : block.entities) {
                m_place = outer.After(place);
                Build(part);
            }
        }
    }
    m_blockStack.pop_back();
    m_place = outer;
    m_insertLayer = outerInsertLayer;
    m_layer = layer;
    m_current = current;
    complete = complete && !m_budget.Stopped();
    if (top && complete)
        m_counts.inserts++;
    return complete;
}

// A HATCH: each boundary path becomes a closed line. Polyline paths (with
// their bulges) and edge paths of lines, arcs, ellipse arcs and splines
// are read; false when no path made a line.
bool CDxfIn::BuildHatch(const EntityGroups &e)
{
    const auto &g = e.ordered;
    const double tol = ChordTolerance();
    const bool top = m_blockStack.empty();
    size_t i = 0;
    while (i < g.size() && g[i].first != 91)
        i++;
    bool any = false;
    while (i < g.size()) {
        while (i < g.size() && g[i].first != 92 && g[i].first != 75)
            i++;
        if (i >= g.size() || g[i].first == 75)
            break;
        const long flags = static_cast<long>(TruncToInt(NumberValue(g[i].second)));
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
            xy = BulgedPolyline(px, py, bulge, true, tol, m_budget);
        } else {
            // Edge path: each edge starts with its type (72).
            size_t k = i + 1;
            while (k < end) {
                if (g[k].first != 72) {
                    k++;
                    continue;
                }
                const int type = TruncToInt(NumberValue(g[k].second));
                size_t stop = k + 1;
                while (stop < end && g[stop].first != 72 && !(type != 4 && g[stop].first == 97))
                    stop++;
                double v10 = 0, v20 = 0, v11 = 0, v21 = 0, v40 = 0, v50 = 0, v51 = 0;
                long ccw = 1, degree = 3;
                std::vector<double> cx, cy, fx, fy, knots, weights;
                for (size_t q = k + 1; q < stop; q++) {
                    const double v = NumberValue(g[q].second);
                    switch (g[q].first) {
                    case 10: v10 = v; cx.push_back(v); break;
                    case 20: v20 = v; cy.push_back(v); break;
                    case 11: v11 = v; fx.push_back(v); break;
                    case 21: v21 = v; fy.push_back(v); break;
                    case 40: v40 = v; knots.push_back(v); break;
                    case 42: weights.push_back(v); break;
                    case 50: v50 = v; break;
                    case 51: v51 = v; break;
                    case 73: if (type != 4) ccw = static_cast<long>(TruncToInt(v)); break;
                    case 94: degree = static_cast<long>(TruncToInt(v)); break;
                    default: break;
                    }
                }
                const double rad = kPi / 180.0;
                if (type == 1) {
                    xy.insert(xy.end(), {v10, v20, v11, v21});
                } else if (type == 2 || type == 3) {
                    double a0 = v50 * rad, a1 = v51 * rad;
                    const double mx = type == 2 ? v40 : v11, my = type == 2 ? 0.0 : v21;
                    const double ratio = type == 2 ? 1.0 : v40;
                    if (std::fabs(v51 - v50) >= 360.0) {
                        AppendEllipseArc(xy, v10, v20, mx, my, ratio, a0, 2 * kPi, tol, m_budget);
                    } else if (ccw) {
                        AppendEllipseArc(xy, v10, v20, mx, my, ratio, a0, SweepOf(a0, a1), tol, m_budget);
                    } else {
                        // Clockwise edges give their angles mirrored.
                        AppendEllipseArc(xy, v10, v20, mx, my, ratio, -a0, -SweepOf(a0, a1), tol,
                                         m_budget);
                    }
                } else if (type == 4) {
                    const SplineCurve curve(static_cast<int>(std::clamp(degree, 0L, 64L)), knots, cx, cy, weights);
                    std::vector<double> fitKnots, fitX, fitY;
                    if (curve.Valid())
                        SampleSpline(curve, tol, xy);
                    else if (FitPointSpline(fx, fy, nullptr, nullptr, fitKnots, fitX, fitY))
                        SampleSpline(SplineCurve(3, fitKnots, fitX, fitY, {}), tol, xy);
                }
                k = stop;
            }
        }
        i = end;
        // Consecutive duplicates (an edge starting where the last ended) go.
        if (AddLine(xy, true, true, 0.0f)) {
            (top ? m_counts.hatchRings : m_counts.blockParts)++;
            any = true;
        }
    }
    return any;
}

template <class Done> std::string CDxfIn::CollectEntities(DxfPairReader &in, const std::string &first, Done done)
{
    auto ends = [](const std::string &name) {
        return NamesEqual(name, "EOF") || NamesEqual(name, "ENDSEC") || NamesEqual(name, "ENDBLK") ||
               NamesEqual(name, "BLOCK");
    };
    // An empty block ends where its entities would start.
    if (ends(first))
        return UpperName(first);
    m_entity.Start(first);
    while (in.Next(m_code, m_value)) {
        if (m_code != 0) {
            m_entity.Store(m_code, m_value);
        } else if (ends(m_value)) {
            done(m_entity);
            m_entity.Start(std::string());
            return UpperName(m_value);
        } else if (m_entity.kind == EntityKind::Polyline && KindOf(m_value) == EntityKind::Vertex) {
            m_entity.StartVertex();
        } else {
            // SEQEND ends a POLYLINE like any next entity does.
            done(m_entity);
            m_entity.Start(m_value);
            if (m_budget.Stopped())
                return "EOF";
        }
    }
    done(m_entity);
    m_entity.Start(std::string());
    return "EOF";
}

// Every block of the BLOCKS section, by name, with its entities as read.
void CDxfIn::ReadBlocks(DxfPairReader &in)
{
    if (!FindSection(in, "BLOCKS"))
        return;
    std::string next;
    while (in.Next(m_code, m_value)) {
        if (m_code != 0)
            continue;
        next = UpperName(m_value);
        while (next == "BLOCK") {
            m_anyBlock = true;
            std::string name;
            BlockDef block;
            // The block's own groups run to its first entity.
            while (in.Next(m_code, m_value) && m_code != 0) {
                if (m_code == 2)
                    name = m_value;
                else if (m_code == 10)
                    block.baseX = NumberValue(m_value);
                else if (m_code == 20)
                    block.baseY = NumberValue(m_value);
            }
            if (m_code != 0)
                return;
            next = CollectEntities(in, m_value, [&](const EntityGroups &part) {
                if (!part.name.empty() && part.kind != EntityKind::SeqEnd)
                    block.entities.push_back(part);
            });
            m_blocks[UpperName(name)] = std::move(block);
        }
        if (next == "ENDSEC" || next == "EOF")
            return;
    }
}

// The positions of an entity, placed: its points, and its radius or
// major axis around a curve's centre. A reference adds the corners of its
// block's extent at the first and the last cell of its array.
void CDxfIn::Measure(const EntityGroups &e, const Affine &place, CImportExtent &extent, int depth)
{
    auto add = [&](double x, double y) {
        double X, Y;
        place.Apply(x, y, &X, &Y);
        extent.Add(X, Y);
    };
    const size_t count = std::min(e.x.size(), e.y.size());
    if (e.kind == EntityKind::Insert) {
        const auto found = m_blocks.find(UpperName(e.Text(2)));
        if (found == m_blocks.end() || depth >= 2)
            return;
        const BlockDef &block = found->second;
        CImportExtent inner;
        for (const EntityGroups &part : block.entities)
            Measure(part, Affine(), inner, depth + 1);
        if (!inner.any)
            return;
        const InsertPlacement placement(e);
        for (const Affine &cell : {placement.Cell(block, 0, 0),
                                   placement.Cell(block, placement.rows - 1, placement.columns - 1)}) {
            const Affine to = place.After(cell);
            for (const double x : {inner.left, inner.right})
                for (const double y : {inner.top, inner.bottom}) {
                    double X, Y;
                    to.Apply(x, y, &X, &Y);
                    extent.Add(X, Y);
                }
        }
        return;
    }
    if (count == 0)
        return;
    double reach = 0.0;
    if (e.kind == EntityKind::Circle || e.kind == EntityKind::Arc)
        reach = std::fabs(e.Group40());
    else if (e.kind == EntityKind::Ellipse && count >= 2)
        reach = std::hypot(e.x[1], e.y[1]);
    if (reach > 0.0 && std::isfinite(reach)) {
        add(e.x[0] - reach, e.y[0] - reach);
        add(e.x[0] + reach, e.y[0] + reach);
    }
    // An ellipse's second point is its axis and an MTEXT's its direction,
    // not positions; so are a hatch's ellipse axes among its 11 and 21
    // groups, whereas its 10 and 20 groups are all positions.
    if (e.kind == EntityKind::Hatch) {
        double x = 0.0;
        for (const auto &g : e.ordered)
            if (g.first == 10)
                x = NumberValue(g.second);
            else if (g.first == 20)
                add(x, NumberValue(g.second));
        return;
    }
    const bool single = e.kind == EntityKind::Ellipse || e.kind == EntityKind::MText || e.kind == EntityKind::Point;
    for (size_t k = 0; k < (single ? 1 : count); k++)
        add(e.x[k], e.y[k]);
}

void CDxfIn::MeasureEntities(DxfPairReader &in)
{
    CImportExtent extent;
    while (FindSection(in, "ENTITIES")) {
        if (CollectEntities(in, std::string(), [&](const EntityGroups &e) { Measure(e, m_place, extent, 0); }) ==
            "EOF")
            break;
    }
    m_tolerance = ImportChordTolerance(m_toImage, extent.Size());
}

void CDxfIn::ReadEntities(DxfPairReader &in, int64_t length)
{
    CZelProgress progress;
    const int64_t range = length > 0 ? length / 20 : 0;
    progress.SetRange(0, static_cast<int>(std::min<int64_t>(range, INT32_MAX)));
    long pairs = 0;
    auto built = [&](const EntityGroups &e) {
        Build(e);
        if ((++pairs & 255) == 0)
            progress.SetPos(static_cast<int>(std::min<int64_t>(in.Position() / 20, INT32_MAX)));
    };
    while (FindSection(in, "ENTITIES")) {
        if (CollectEntities(in, std::string(), built) == "EOF")
            return;
    }
}

// A drawing this program wrote in pixel or paper space has its y turned
// over inside the workspace, and in paper space its units are those of
// the resolution. When its header is this program's and its extents are
// the document's workspace so written, the reader turns it back, so that
// the lines come back where they were. Drawings of other programs, and
// this program's map-coordinate drawings, are read as they stand.
void CDxfIn::UndoOwnFlip(const OwnHeader &header)
{
    if ((m_toImage.kind != CExportMapping::kImage && !m_toImage.display) || !header.Matches() || m_anyBlock)
        return;
    const RECT &ws = m_target.workspace;
    if (ws.right <= ws.left || ws.bottom <= ws.top)
        return;
    auto near = [&](double sx, double sy, double tol) {
        return std::fabs(header.ext[0] * sx - ws.left) <= tol && std::fabs(header.ext[1] * sy - ws.top) <= tol &&
               std::fabs(header.ext[2] * sx - ws.right) <= tol && std::fabs(header.ext[3] * sy - ws.bottom) <= tol;
    };
    const double xr = m_target.xResolution, yr = m_target.yResolution;
    double sx = 1.0, sy = 1.0;
    if (near(1.0, 1.0, 0.01)) {
        // Pixel space.
    } else if (xr > 0 && yr > 0 && near(xr, yr, 0.5)) {
        sx = xr;
        sy = yr;
    } else {
        return;
    }
    m_place.a = sx;
    m_place.e = -sy;
    m_place.f = (header.ext[1] + header.ext[3]) * sy;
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
    if (length == 0) {
        m_empty = true;
        return TRUE;
    }
    m_budget = CImportBudget(length > 0 ? static_cast<uint64_t>(length) : 0);
    in.StopWith(&m_budget);

    OwnHeader header;
    if (FindSection(in, "HEADER"))
        ReadHeader(in, header);
    in.Rewind();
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
    ReadBlocks(in);
    if (in.Failed())
        return FALSE;
    UndoOwnFlip(header);
    in.Rewind();
    MeasureEntities(in);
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
    ImportLayer Layer() const override { return ImportLayer::FromFile; }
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
    if (reader.Empty()) {
        ReportImport(path, "the file is empty.");
        return FALSE;
    }
    if (reader.NoSection()) {
        ReportImport(path, "this is not a DXF file: it has no SECTION.");
        return FALSE;
    }
    if (reader.Budget().Stopped()) {
        ReportImport(path, reader.Budget().Reason());
        return FALSE;
    }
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
