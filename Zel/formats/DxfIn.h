// The DXF reader's state and its parts, shared by the files that build
// each kind of entity: the passes over the file (DxfReader.cpp), lines,
// points and curves (DxfEntities.cpp), texts (DxfText.cpp), blocks and
// their references (DxfBlocks.cpp) and hatches (DxfHatch.cpp).
#ifndef ZEL_FORMATS_DXFIN_H
#define ZEL_FORMATS_DXFIN_H

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "formats/CurveSampling.h"
#include "formats/DxfGroups.h"
#include "formats/DxfReader.h"
#include "formats/ImportSupport.h"

class CChain;
class CNote;

namespace dxf {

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

class SplineCurve;

// MTEXT keeps its formatting inside the text: a note holds one line, so
// each paragraph (\P) is a text of its own; font, height and colour
// changes go, non-breaking spaces (\~) and the soft line break \n become
// blanks, escaped braces and backslashes stay as characters.
std::vector<std::string> MTextParagraphs(const std::string &raw);

// One reading of one file into a target: the passes over the file, what
// they share (the blocks, the placement and layer of the entity being
// built, the budget, the chord tolerance) and the building of each kind of
// entity, whose methods live in the files named above.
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
    // Why the file is not whole (a section without its end, a line where a
    // group code should be), "" when it is: such a file is refused, not
    // read in part.
    const std::string &Damage() const { return m_damage; }

private:
    bool FindSection(DxfPairReader &in, const char *name);
    std::string CheckWhole(DxfPairReader &in);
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
    bool BuildPolyline(const EntityGroups &e);
    bool BuildLwPolyline(const EntityGroups &e);
    bool BuildConic(const EntityGroups &e);
    bool BuildText(const EntityGroups &e);
    // The count an entity adds to: its kind's at the top level, the block
    // parts' inside a block.
    long &CountOf(long &kindCount) { return m_blockStack.empty() ? kindCount : m_counts.blockParts; }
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
    std::string m_damage;
};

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

} // namespace dxf

#endif
