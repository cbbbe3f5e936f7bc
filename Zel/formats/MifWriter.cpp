// MIF files with their MID data files: the header with the CoordSys
// clause, one Pline or Region per line, then points and text notes; the
// MID file holds one row per object, in the same order.
#include <algorithm>
#include <cmath>
#include <memory>

#include "formats/FeatureParts.h"
#include "formats/FormatRegistry.h"
#include "formats/ListProgress.h"
#include "formats/MifFile.h"
#include "formats/PointRecords.h"
#include "formats/RegionBatch.h"
#include "formats/RegionFaces.h"
#include "formats/TextEncoding.h"
#include "georef/CoordSystem.h"
#include "platform/NumberText.h"
#include "platform/TextFile.h"
#include "platform/Workers.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"
#include "vectorize/PolyChainList.h"

namespace {

const char *const kMifHeader = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n";

// The attribute columns of a MIF/MID pair: the lines' columns, then those
// of the points that the lines lack, each in the form it was read in; and
// the character set every name and text value can be written in.
class MidColumns {
public:
    MidColumns(const CChainList *lines, const CPtList *points)
    {
        if (lines)
            for (size_t i = 0; i < lines->m_columnNames.size(); i++)
                Add(lines->m_columnNames[i], lines->ColumnFormat(static_cast<int>(i)));
        if (points)
            for (size_t i = 0; i < points->m_columnNames.size(); i++)
                m_pointWhere.push_back(Add(points->m_columnNames[i], points->ColumnFormat(static_cast<int>(i))));
        std::string all;
        for (const std::string &n : m_names)
            all += n;
        if (lines)
            for (const CChain *c : *lines)
                for (const std::string &v : c->m_attributes)
                    all += v;
        if (points)
            for (const PtItem *p : *points)
                for (const std::string &v : p->attributes)
                    all += v;
        ChooseCharset(all);
    }

    // The header from Charset to Data (the ID column first).
    std::string Header(const std::string &coordSys, BOOL idsAsIntegers) const
    {
        std::string h = "Version 300\nCharset \"" + m_charset + "\"\nDelimiter \",\"\n" + coordSys;
        h += FormatC("Columns %d\n", static_cast<int>(m_names.size()) + 1);
        h += idsAsIntegers ? "  ID Integer\n" : "  ID Float\n";
        for (size_t i = 0; i < m_names.size(); i++)
            h += "  " + Name(i) + " " + Type(i) + "\n";
        return h + "Data\n";
    }

    // A MID row: the ID, then the values of the columns.
    std::string LineRow(const std::string &id, const std::vector<std::string> &values) const
    {
        return Row(id, [&](size_t i) { return i < values.size() ? values[i] : std::string(); });
    }
    std::string PointRow(const std::string &id, const std::vector<std::string> &values) const
    {
        return Row(id, [&](size_t i) {
            for (size_t k = 0; k < m_pointWhere.size() && k < values.size(); k++)
                if (m_pointWhere[k] == i)
                    return values[k];
            return std::string();
        });
    }

private:
    size_t Add(const std::string &name, const CColumnFormat &format)
    {
        const auto it = std::find(m_names.begin(), m_names.end(), name);
        if (it != m_names.end())
            return static_cast<size_t>(it - m_names.begin());
        m_names.push_back(name);
        m_formats.push_back(format);
        return m_names.size() - 1;
    }

    void ChooseCharset(const std::string &text)
    {
        static const char *const kCharsets[] = {"WindowsLatin1", "ISO8859_1", "WindowsLatin2", "WindowsCyrillic",
                                                "WindowsGreek",  "WindowsTurkish", "WindowsBalticRim",
                                                "WindowsHebrew", "WindowsArabic"};
        std::string converted;
        for (const char *charset : kCharsets)
            if (Utf8ToText(text, MifEncodingName(charset), &converted)) {
                m_charset = charset;
                return;
            }
        m_charset = "UTF-8";
    }

    std::string Encoded(const std::string &utf8) const
    {
        std::string out;
        return Utf8ToText(utf8, MifEncodingName(m_charset), &out) ? out : utf8;
    }

    // A name as MIF takes it: letters, digits and "_".
    std::string Name(size_t i) const
    {
        std::string n = Encoded(m_names[i]);
        for (char &c : n)
            if (c == ' ' || c == '"' || c == ',' || c == '(' || c == ')')
                c = '_';
        return n.empty() ? FormatC("COL%d", static_cast<int>(i + 1)) : n;
    }

    std::string Type(size_t i) const
    {
        const CColumnFormat &f = m_formats[i];
        switch (f.type) {
        case 'N':
        case 'F':
            if (f.width <= 0)
                return "Float";
            if (f.decimals == 0 && f.width <= 9)
                return "Integer";
            return FormatC("Decimal (%d,%d)", std::max(1, f.width), std::max(0, f.decimals));
        case 'D':
            return "Date";
        case 'L':
            return "Logical";
        default:
            return FormatC("Char (%d)", f.type == 0 ? 254 : std::clamp(f.width, 1, 254));
        }
    }

    template <class Value> std::string Row(const std::string &id, Value value) const
    {
        std::string row = id;
        for (size_t i = 0; i < m_names.size(); i++) {
            const std::string v = value(i);
            row += ',';
            if (m_formats[i].IsNumber()) {
                row += v.empty() ? "0" : v;
            } else {
                row += '"';
                for (char c : Encoded(v)) {
                    if (c == '"')
                        row += '"';
                    row += c == '\n' || c == '\r' ? ' ' : c;
                }
                row += '"';
            }
        }
        return row + "\n";
    }

    std::vector<std::string> m_names;
    std::vector<CColumnFormat> m_formats;
    std::vector<size_t> m_pointWhere;
    std::string m_charset = "WindowsLatin1";
};

// The CoordSys lines and, for a Nonearth clause, the Bounds line: the
// workspace for unmapped coordinates, the extents of its two mapped
// corners otherwise. Map coordinates without a clause of the user's are
// declared in the document's coordinate system when it has a MIF form, and
// otherwise bounded by the mapped sheet, so that no reader clips them; a
// system without a MIF form is said in *note. False when a corner cannot
// be mapped.
bool CoordSysLines(const std::string &given, const CExportSource &source, const CExportMapping &mapping,
                   int decimals, std::string *out, std::string *note)
{
    const RECT &ws = source.workspace;
    std::string clause = given;
    if (clause.empty() && mapping.IsMapped()) {
        clause = CoordSysMifClause(source.coordSys);
        if (clause.empty() && !source.coordSys.empty())
            *note = "The coordinate system " + CoordSysName(source.coordSys) +
                    " has no MIF CoordSys form: the MIF file declares its map coordinates NonEarth.";
    }
    if (clause.empty()) {
        if (!mapping.IsMapped()) {
            *out = FormatC("Coordsys Nonearth Units \"m\" bounds (0,0) (%d,%d)\n", static_cast<int>(ws.right),
                           static_cast<int>(ws.bottom));
            return true;
        }
        double minX, minY, maxX, maxY;
        if (!mapping.MapRectExtents(ws, &minX, &minY, &maxX, &maxY))
            return false;
        *out = FormatC("Coordsys Nonearth Units \"m\" bounds (%.*f,%.*f) (%.*f,%.*f)\n", decimals, minX, decimals,
                       minY, decimals, maxX, decimals, maxY);
        return true;
    }
    *out = (clause.find("CoordSys") == std::string::npos ? "CoordSys " : "") + clause + "\n";
    if (clause.find("Nonearth") == std::string::npos)
        return true;
    if (!mapping.IsMapped()) {
        *out += FormatC("Bounds (%d,%d) (%d,%d)\n", static_cast<int>(ws.left), static_cast<int>(ws.top),
                        static_cast<int>(ws.right), static_cast<int>(ws.bottom));
        return true;
    }
    double x1, y1, x2, y2;
    if (!mapping.MapPixel(ws.left, ws.top, &x1, &y1) || !mapping.MapPixel(ws.right, ws.bottom, &x2, &y2))
        return false;
    *out += FormatC("Bounds (%.*f,%.*f) (%.*f,%.*f)\n", decimals, std::min(x1, x2), decimals, std::min(y1, y2),
                    decimals, std::max(x1, x2), decimals, std::max(y1, y2));
    return true;
}

std::string MidId(float id, BOOL idsAsIntegers)
{
    return idsAsIntegers ? FormatC("%d", TruncateId(id)) : FormatC("%f", id);
}

// A vertex as its MIF line ("%.*f %.*f"), without the format parse: a
// region export writes millions of them. The line ends in CR LF as the file
// is written, so the text goes out without a pass that turns its line ends.
void AppendVertex(std::string &out, double x, double y, int decimals)
{
    AppendFixed(out, x, decimals);
    out += ' ';
    AppendFixed(out, y, decimals);
    out += "\r\n";
}

// A line's vertices as MIF lines through the mapping. A vertex written as
// the one before it makes a zero-length segment, an invalid geometry for
// GIS programs: it is left out. False when a vertex cannot be mapped.
bool MifVertices(const CChain &line, const CExportMapping &mapping, int decimals, std::vector<std::string> *out)
{
    out->clear();
    out->reserve(line.Points().size());
    for (const CPointf &p : line.Points()) {
        double X, Y;
        if (!mapping.Map(p.x, p.y, &X, &Y))
            return false;
        std::string v;
        AppendVertex(v, X, Y, decimals);
        if (out->empty() || v != out->back())
            out->push_back(std::move(v));
    }
    return true;
}

// A ring's vertices through the mapping as the text of decimals decimals
// gives them back, a vertex written as the one before it left out. False
// when a vertex cannot be mapped.
bool MifRingXy(const CChain &line, const CExportMapping &mapping, int decimals, std::vector<double> *xy)
{
    // A vertex as written: by its sign and scaled number where they tell
    // the text, else by the text itself.
    struct Written {
        bool exact = false, negative[2] = {false, false};
        uint64_t scaled[2] = {0, 0};
        std::string text;
        bool operator==(const Written &o) const
        {
            return exact == o.exact && (exact ? negative[0] == o.negative[0] && negative[1] == o.negative[1] &&
                                                    scaled[0] == o.scaled[0] && scaled[1] == o.scaled[1]
                                              : text == o.text);
        }
    };
    Written last, now;
    bool first = true;
    const double scale = std::pow(10.0, decimals);
    xy->clear();
    xy->reserve(2 * line.Points().size());
    for (const CPointf &p : line.Points()) {
        double v[2];
        if (!mapping.Map(p.x, p.y, &v[0], &v[1]))
            return false;
        now.exact = FixedParts(v[0], decimals, &now.negative[0], &now.scaled[0]) &&
                    FixedParts(v[1], decimals, &now.negative[1], &now.scaled[1]);
        now.text.clear();
        if (!now.exact)
            AppendVertex(now.text, v[0], v[1], decimals);
        if (!first && now == last)
            continue;
        first = false;
        std::swap(last, now);
        if (last.exact) {
            for (int k = 0; k < 2; k++) {
                const double back = static_cast<double>(last.scaled[k]) / scale;
                xy->push_back(last.negative[k] ? -back : back);
            }
        } else {
            char *rest = nullptr;
            xy->push_back(StrToDoubleC(last.text.c_str(), &rest));
            xy->push_back(StrToDoubleC(rest, nullptr));
        }
    }
    return true;
}

// Regions of more vertices have their text made on several threads.
constexpr size_t kVerticesAThread = size_t{1} << 13;

// A region's text: its number of parts, then each part's number of
// vertices and the vertices. None when it has no parts.
RegionTextPieces RegionText(const CRegionRings &parts, int decimals)
{
    const size_t count = parts.starts.size();
    if (count == 0)
        return {};
    const auto ringsText = [&parts, count, decimals](size_t first, size_t last, std::string &text) {
        for (size_t r = first; r < last; r++) {
            const size_t from = static_cast<size_t>(parts.starts[r]);
            const size_t to = r + 1 < count ? static_cast<size_t>(parts.starts[r + 1]) : parts.xy.size() / 2;
            text += std::to_string(to - from) + "\r\n";
            for (size_t v = from; v < to; v++)
                AppendVertex(text, parts.xy[2 * v], parts.xy[2 * v + 1], decimals);
        }
    };
    const std::string head = "Region " + std::to_string(count) + "\r\n";
    const size_t pieces = parts.xy.size() / 2 < kVerticesAThread ? 1 : std::min<size_t>(count, 64);
    if (pieces == 1) {
        RegionTextPieces text{head};
        text[0].reserve(head.size() + 12 * count + 26 * parts.xy.size() / 2);
        ringsText(0, count, text[0]);
        return text;
    }
    RegionTextPieces text(pieces + 1);
    text[0] = head;
    ForEachPiece(static_cast<int64_t>(pieces), 0, [&](int64_t k) {
        ringsText(count * static_cast<size_t>(k) / pieces, count * static_cast<size_t>(k + 1) / pieces, text[k + 1]);
    });
    return text;
}

bool IsRing(const CChain &line)
{
    return line.GetCount() > 2 && line.IsClosed(0);
}

// With regions asked for, the closed lines are grouped as the shapefile
// export groups them: each outer ring with the holes inside it makes one
// Region, written where its outer ring stands in the list, with that
// ring's pen, ID and values; a hole is no object of its own.
// The outer rings of polygon layers filled by their faces are left out
// (outlinesLeftOut counts them). Stopped when the person or the run's time
// budget stopped the regions; Failed when a vertex cannot be mapped.
RegionsEnd WriteMifLines(const CChainList &list, TextFileWriter &file, TextFileWriter *mid, const CExportMapping &mapping,
                   int decimals, const CVectorWriteSettings &settings, const MidColumns &columns,
                   size_t *outlinesLeftOut)
{
    CPolyChainList polygons;
    RegionsEnd faces = RegionsEnd::Done;
    if (settings.regions)
        WhileRegionEngineOpens(list, [&] { faces = GroupRegionPolygons(list, polygons); });
    if (faces != RegionsEnd::Done)
        return faces;
    *outlinesLeftOut = static_cast<size_t>(polygons.OutlinesLeftOut());
    // Each object in the list's order: a line, or a region written where
    // the line it stands for stands (a closed line may stand for several
    // faces of a polygon layer, a hole for none).
    struct Item {
        const CChain *line;
        const CPolyChain *region;
    };
    std::vector<Item> items;
    for (const CChain *c : list) {
        if (!settings.regions || !IsRing(*c))
            items.push_back(Item{c, nullptr});
        else
            for (const CPolyChain *region : polygons.PolygonsOf(c))
                items.push_back(Item{c, region});
    }
    CListProgress progress(static_cast<int>(items.size()));
    std::vector<std::string> vertices;
    const auto rings = [&](size_t i, std::vector<std::vector<double>> &out) {
        const CPolyChain *region = items[i].region;
        if (!region)
            return RegionRingsFrom::NoRegion;
        // The outer ring as the line holds it (a face of a polygon layer as
        // its graph gives it), the holes as grouped, with the coordinates
        // the text gives back, made valid; a ring that needs no mending
        // keeps its vertices and direction.
        std::vector<const CChain *> chains{items[i].line->m_polygonEdge ? region->m_outer : items[i].line};
        chains.insert(chains.end(), region->m_holes.begin(), region->m_holes.end());
        if (region->m_inHole)
            chains.push_back(region->m_inHole);
        for (const CChain *ring : chains)
            if (!MifRingXy(*ring, mapping, decimals, &out.emplace_back()))
                return RegionRingsFrom::Failed;
        return region->m_inHole ? RegionRingsFrom::Island : RegionRingsFrom::Region;
    };
    CRegionRingOptions form;
    form.orient = false;
    form.decimals = decimals;
    CRegionRings gathered; // the parts of a polygon read from a file, one Region
    size_t partsGathered = 0;
    const auto write = [&](size_t i, const CRegionRings *parts, const RegionTextPieces &text) {
        progress.At(static_cast<int>(i));
        const CChain *c = items[i].line;
        if (parts) {
            if (!text.empty()) {
                GatherParts(gathered, *parts);
                partsGathered++;
            }
            const CPolyChain *next = i + 1 < items.size() ? items[i + 1].region : nullptr;
            if (PartOfTheNext(c, next ? items[i + 1].line : nullptr) || partsGathered == 0)
                return true; // a hole, a speck enclosing nothing, or a part of the next
            if (partsGathered > 1)
                JoinOverlappingParts(gathered, form);
            for (const std::string &piece : partsGathered == 1 && !text.empty() ? text : RegionText(gathered, decimals))
                file.Write(piece);
            gathered = CRegionRings();
            partsGathered = 0;
        } else {
            if (!MifVertices(*c, mapping, decimals, &vertices))
                return false;
            // A Pline needs 2 vertices: readers stop at a shorter one and
            // lose every object after it. A lone vertex is written as the
            // point it is; an empty line is no object and gets no MID row.
            if (vertices.empty())
                return true;
            if (vertices.size() == 1) {
                file.Write("Point " + vertices[0]);
                if (mid)
                    mid->Write(columns.LineRow(MidId(c->m_id, settings.idsAsIntegers), c->m_attributes));
                return true;
            }
            if (settings.regions && c->IsClosed(0))
                file.Printf("Region 1\n%d\n", static_cast<int>(vertices.size()));
            else
                file.Printf("Pline %d\n", static_cast<int>(vertices.size()));
            for (const std::string &v : vertices)
                file.Write(v);
        }
        const long color = GetRValue(c->m_color) * 65536L + GetGValue(c->m_color) * 256L + GetBValue(c->m_color);
        file.Printf("    Pen (%d,%d,%ld)\n", c->m_width, c->m_penStyle + 2, color);
        if (mid)
            mid->Write(columns.LineRow(MidId(c->m_id, settings.idsAsIntegers), c->m_attributes));
        return true;
    };
    return EachValidRegion(items.size(), rings, write, form,
                           [decimals](const CRegionRings &parts) { return RegionText(parts, decimals); });
}

class CMifWriter : public CVectorWriter {
public:
    int Id() const override { return kExportMif; }
    const char *Description() const override { return "MapInfo Files"; }
    const char *PointLayerDescription() const override { return "MIF Files"; }
    std::vector<std::string> Extensions() const override { return {"mif"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return true; }
    bool WritesBatchLines() const override { return true; }
    std::string BatchLabel() const override { return "MIF (MapInfo)"; }

    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        return CMifExportOptions(&facts);
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &) const override
    {
        CMappingRequest request;
        request.method = std::any_cast<const CMifExportOptions &>(options).Method();
        request.identityWhenMissing = true;
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &options) const override
    {
        const CMifExportOptions &o = std::any_cast<const CMifExportOptions &>(options);
        CVectorWriteSettings settings;
        settings.lines = o.lines;
        settings.points = o.points;
        settings.notes = o.notes;
        settings.regions = o.regions;
        settings.createMid = o.createMid;
        settings.coordSys = o.CoordSysClause();
        settings.idsAsIntegers = o.DecimalIds() ? FALSE : TRUE;
        return settings;
    }
    const char *TfwFailedMessage() const override { return "Error applying TFW data, data not saved."; }
    const char *BadControlPointsMessage() const override
    {
        return "Bad control points for mapping, please reselect and save again.";
    }
    const char *WriteFailedMessage() const override { return "Error opening file, MIF file not saved."; }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &given) const override
    {
        if (given.pointLayer)
            return WritePointLayer(path, source, mapping);
        // Scripts and batch runs write points and notes too, with a MID file.
        CVectorWriteSettings settings = given;
        if (settings.batchForm)
            settings.lines = settings.points = settings.notes = settings.createMid = TRUE;

        CVectorWriteResult result;
        if (settings.lines && settings.regions && source.lines && !RegionEngineReady(*source.lines)) {
            Ui().Message(NoRegionEngineMessage(), MsgIcon::Error);
            result.status = WriteStatus::Refused;
            return result;
        }
        // The grid of the file's coordinates, on which its regions are
        // made valid too.
        const int decimals = ExportDecimals(source, mapping);
        std::string coordSys;
        if (!CoordSysLines(settings.coordSys, source, mapping, decimals, &coordSys, &result.note)) {
            result.status = WriteStatus::Unmapped;
            return result;
        }
        // The MIF and MID files are replaced together: a MID that cannot be
        // written fails the export and leaves the old pair as it was.
        SafeFileSet set;
        TextFileWriter file(set.Add(path));
        std::unique_ptr<TextFileWriter> mid;
        if (settings.createMid)
            mid = std::make_unique<TextFileWriter>(set.Add(MifMidPath(path)));
        if (!set.IsOpen()) {
            result.status = WriteStatus::Failed;
            return result;
        }
        const MidColumns columns(settings.lines ? source.lines : nullptr, settings.points ? source.points : nullptr);
        file.Write(columns.Header(coordSys, settings.idsAsIntegers));

        // Returning before the commit drops both temporary files.
        size_t outlinesLeftOut = 0;
        const RegionsEnd lines =
            settings.lines
                ? WriteMifLines(*source.lines, file, mid.get(), mapping, decimals, settings, columns, &outlinesLeftOut)
                : RegionsEnd::Done;
        if (lines == RegionsEnd::Stopped) {
            Ui().Message(kRegionsStoppedMessage, MsgIcon::Warning);
            result.status = WriteStatus::Refused;
            return result;
        }
        if (lines == RegionsEnd::Failed) {
            result.status = WriteStatus::Unmapped;
            return result;
        }
        if (settings.points) {
            if (!WriteMifPoints(*source.points, file, mapping, decimals)) {
                result.status = WriteStatus::Unmapped;
                return result;
            }
            if (mid)
                for (const PtItem *p : *source.points)
                    mid->Write(columns.PointRow(MidId(p->id, settings.idsAsIntegers), p->attributes));
        }
        if (settings.notes) {
            if (!source.notes->WriteMifNotesThrough(file, mapping, decimals)) {
                result.status = WriteStatus::Unmapped;
                return result;
            }
            if (mid)
                for (const CNote *n : *source.notes) {
                    (void)n;
                    mid->Write(columns.LineRow("0", {}));
                }
        }
        if (!set.Commit()) {
            result.status = WriteStatus::Failed;
            return result;
        }
        // Open lines go out as Plines; only outer rings of polygon layers
        // are left out of the regions.
        const std::string leftOut = RegionsLeftOut(0, outlinesLeftOut);
        if (!leftOut.empty())
            Ui().Message(leftOut, MsgIcon::Information);
        return result;
    }

private:
    // The point layer's file: the short header, the points, no MID file.
    // Mapped points are declared in the document's coordinate system when
    // it has a MIF form (a file without a clause is read as longitude and
    // latitude).
    static CVectorWriteResult WritePointLayer(const std::string &path, const CExportSource &source,
                                              const CExportMapping &mapping)
    {
        std::string note;
        CVectorWriteResult result = WriteTextFile(path, [&](TextFileWriter &file) {
            file.Write(kMifHeader);
            if (!mapping.IsMapped()) {
                const RECT &ws = source.workspace;
                file.Printf("CoordSys Nonearth\nUnits \"m\"\nBounds (%d,%d) (%d,%d)\n", static_cast<int>(ws.left),
                            static_cast<int>(ws.top), static_cast<int>(ws.right), static_cast<int>(ws.bottom));
            } else if (const std::string clause = CoordSysMifClause(source.coordSys); !clause.empty()) {
                file.Write(clause + "\n");
            } else if (!source.coordSys.empty()) {
                note = "The coordinate system " + CoordSysName(source.coordSys) +
                       " has no MIF CoordSys form: the MIF file names none.";
            }
            file.Write("Columns 1\n  ID Integer\nData\n");
            return WriteMifPoints(*source.points, file, mapping, ExportDecimals(source, mapping))
                       ? WriteStatus::Written
                       : WriteStatus::Unmapped;
        });
        result.note = note;
        return result;
    }
};

} // namespace

std::string MifMidPath(const std::string &mifPath)
{
    const size_t slash = mifPath.find_last_of("/\\");
    const size_t dot = mifPath.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? mifPath.substr(0, dot) : mifPath;
    const std::string ext = hasExt ? mifPath.substr(dot + 1) : std::string();
    const bool lower = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) { return c < 'A' || c > 'Z'; });
    return stem + (lower ? ".mid" : ".MID");
}

bool WriteMifPoints(const CPtList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals)
{
    return WriteMappedPoints(list, file, mapping, [&](std::string &text, const PtItem &, double X, double Y) {
        text += "Point ";
        AppendVertex(text, X, Y, decimals);
    });
}

const CVectorWriter &MifWriter()
{
    static const CMifWriter writer;
    return writer;
}
