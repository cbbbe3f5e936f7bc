// The DXF reader. A DXF file is a sequence of group pairs (a code line and
// a value line); the reader looks at the HEADER, the LAYER table of the
// TABLES section and the block definitions of the BLOCKS section, then
// walks every ENTITIES section, collecting one entity's groups until the
// next code 0 and building lines, points or notes from them. Curves become
// lines within a tenth of a pixel; block references build their block's
// entities where the reference places them. This file holds the passes
// over the file, the mapping of positions and the dispatch by entity.
#include "formats/DxfReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/CurveSampling.h"
#include "formats/DxfIn.h"
#include "formats/ImportSupport.h"
#include "formats/NumberText.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/UiHelpers.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

const char *const kDxfReadError = "Error reading DXF file.";

namespace dxf {

namespace {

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

} // namespace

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

// A file cut short ends inside a section; a damaged one has a value
// where a group code belongs, which would shift every pair after it. The
// file's EOF may be missing after a whole ENTITIES section (several
// writers leave it out), not before one: then the drawing is gone.
std::string CDxfIn::CheckWhole(DxfPairReader &in)
{
    std::string section, entity;
    bool inSection = false, expectName = false, sawEntities = false;
    long sections = 0, entities = 0;
    int64_t entityLine = 0;
    int code = 0;
    std::string value;
    const auto where = [&]() {
        std::string text;
        if (!entity.empty())
            text += FormatC(" in its %s entity of line %lld", entity.c_str(), static_cast<long long>(entityLine));
        if (inSection)
            text += FormatC("%s %s section", entity.empty() ? " inside its" : ", in its",
                            section.empty() ? "unnamed" : section.c_str());
        if (NamesEqual(section, "ENTITIES"))
            text += FormatC(", after %ld whole entities", entity.empty() ? entities : entities - 1);
        return text;
    };
    while (in.Next(code, value)) {
        // Before any section the text is no drawing at all (see NoSection).
        if (!in.CodeIsNumber() && sections == 0)
            return std::string();
        if (!in.CodeIsNumber())
            return FormatC("line %lld: \"%s\" stands where a group code belongs%s; the file is damaged there.",
                           static_cast<long long>(in.Lines() - 1), in.BadCode().c_str(), where().c_str());
        // A coordinate, height or angle of a drawing's entity that is no
        // finite number would be read as 0: the whole file is refused
        // instead, as every text reader of coordinates refuses it.
        if (code >= 10 && code <= 59 && inSection &&
            (NamesEqual(section, "ENTITIES") || NamesEqual(section, "BLOCKS"))) {
            const char *text = value.c_str();
            double number = 0.0;
            const NumberRead read = ScanNumber(&text, &number);
            if (read == NumberRead::NotFinite || read == NumberRead::TooLarge)
                return RefusedNumberText(read, in.Lines(), value);
        }
        if (expectName) {
            expectName = false;
            if (code == 2) {
                section = UpperName(value);
                sawEntities = sawEntities || section == "ENTITIES";
            }
        }
        if (code != 0)
            continue;
        // A file that says it ends has not been cut, with its last
        // ENDSEC or without (some writers leave it out).
        if (NamesEqual(value, "EOF"))
            return std::string();
        if (NamesEqual(value, "SECTION")) {
            if (inSection)
                return FormatC("its %s section has no ENDSEC before the next SECTION.", section.c_str());
            inSection = expectName = true;
            section.clear();
            entity.clear();
            entities = 0;
            sections++;
        } else if (NamesEqual(value, "ENDSEC")) {
            inSection = false;
            entity.clear();
        } else if (inSection) {
            entity = value.substr(0, 40);
            entityLine = in.Lines();
            entities++;
        }
    }
    if (in.Failed() || m_budget.Stopped() || sections == 0)
        return std::string();
    if (inSection)
        return "the file ends" + where() + ", without ENDSEC and EOF.";
    if (!sawEntities)
        return FormatC("the file ends after its %s section, without ENTITIES and EOF.", section.c_str());
    return std::string();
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
    layers.SetLayerColor(*layer, LayerColorFromAci(colour));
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
    CChain *line = Made(m_target.lines->NewChain());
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
    m_damage = CheckWhole(in);
    if (!m_damage.empty())
        return TRUE;
    in.Rewind();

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

} // namespace dxf

namespace {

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
    dxf::CDxfIn reader(toImage, target, measure, n);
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
    if (!reader.Damage().empty()) {
        ReportImport(path, reader.Damage());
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
