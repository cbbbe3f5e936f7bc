// The DXF reader over small drawings written here, each read with LF and
// with CR LF line ends: what every entity becomes, the layer table of old
// and new files, values that must not pass from one entity to the next,
// mapped coordinates and the files it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/DxfImportDoc.h"
#include "formats/DxfReader.h"
#include "formats/FormatRegistry.h"
#include "georef/ControlPt.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

// Group pairs from "code value" lines, written with the given line end.
std::string Dxf(const std::vector<std::string> &pairs, const char *eol)
{
    std::string out;
    for (const std::string &p : pairs) {
        const size_t sp = p.find(' ');
        out += p.substr(0, sp) + eol + (sp == std::string::npos ? "" : p.substr(sp + 1)) + eol;
    }
    return out;
}

struct Doc : DxfImportDoc {
    const CChain &Line(int i) const
    {
        auto it = lines.begin();
        std::advance(it, i);
        return **it;
    }
    std::string LayerName(int id) const
    {
        std::string name;
        layers.GetLayerName(name, id);
        return name;
    }
};

class DxfImport : public ::testing::TestWithParam<const char *> {
protected:
    BOOL Read(const std::vector<std::string> &pairs, Doc &doc, CDxfReadCounts *counts = nullptr,
              const CExportMapping &mapping = CExportMapping::Image())
    {
        const std::string path = dir.File("in.dxf");
        FILE *f = std::fopen(path.c_str(), "wb");
        const std::string text = Dxf(pairs, GetParam());
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        CVectorReadTarget target = doc.Target();
        return ReadDxfFile(path, mapping, target, measure, counts);
    }

    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope{ui};
    CFixedTextMeasure measure{7, 13};
};

std::vector<std::string> DxfWithEntities(std::vector<std::string> body)
{
    std::vector<std::string> all = {"0 SECTION", "2 ENTITIES"};
    all.insert(all.end(), body.begin(), body.end());
    all.push_back("0 ENDSEC");
    all.push_back("0 EOF");
    return all;
}

std::vector<CPointf> ChainPoints(const CChain &c)
{
    return c.Points();
}

TEST_P(DxfImport, EachEntityBuildsItsLineOrPointOrNote)
{
    Doc doc;
    CDxfReadCounts n;
    ASSERT_TRUE(Read(DxfWithEntities({
                         "0 LINE", "8 0", "10 1.5", "20 2.5", "30 7", "11 10", "21 20", "31 0",
                         "0 line", "10 0", "20 0", "11 1", "21 1",                     // lower case
                         "0 LWPOLYLINE", "90 3", "70 1", "10 0", "20 0", "10 5", "20 0", "10 5", "20 5",
                         "0 POLYLINE", "66 1", "70 1", "10 0", "20 0", "30 0",          // header point
                         "0 VERTEX", "10 1", "20 1", "30 4", "0 VERTEX", "10 2", "20 1", "30 4",
                         "0 VERTEX", "10 2", "20 3", "30 4", "0 SEQEND",
                         "0 POINT", "10 4", "20 6", "30 9",
                         "0 TEXT", "10 3.4", "20 8.6", "40 5", "1 Hello",
                         "0 CIRCLE", "10 100", "20 100", "40 10",
                         "0 ARC", "10 0", "20 0", "40 10", "50 0", "51 90",
                         "0 MTEXT", "10 1", "20 1", "1 skipped",
                         "0 INSERT", "2 B", "10 1", "20 1",
                         "0 SPLINE", "10 1", "20 1", "10 2", "20 2",
                     }),
                     doc, &n));
    // What was not read is said, by kind.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find(": 1 INSERT entity not read"), std::string::npos) << ui.Messages()[0];
    EXPECT_EQ(n.entities, 11);
    EXPECT_EQ(n.lines, 2);
    EXPECT_EQ(n.lwpolylines, 1);
    EXPECT_EQ(n.polylines, 1);
    EXPECT_EQ(n.points, 1);
    EXPECT_EQ(n.texts, 1);
    EXPECT_EQ(n.mtexts, 1);
    EXPECT_EQ(n.circles, 1);
    EXPECT_EQ(n.arcs, 1);
    EXPECT_EQ(n.splines, 1);
    ASSERT_EQ(doc.lines.GetCount(), 7);

    EXPECT_EQ(ChainPoints(doc.Line(0)), (std::vector<CPointf>{{1.5f, 2.5f}, {10.0f, 20.0f}}));
    EXPECT_EQ(doc.Line(0).m_id, 7.0f); // the first z
    EXPECT_EQ(doc.Line(1).GetCount(), 2);
    EXPECT_EQ(ChainPoints(doc.Line(2)), (std::vector<CPointf>{{0, 0}, {5, 0}, {5, 5}, {0, 0}})); // closed
    // The header's own point is not a vertex; bit 1 closes the line.
    EXPECT_EQ(ChainPoints(doc.Line(3)), (std::vector<CPointf>{{1, 1}, {2, 1}, {2, 3}, {1, 1}}));
    EXPECT_EQ(doc.Line(3).m_id, 4.0f);
    // The circle and the arc are curves, not a square and a chord; a
    // radius is no line width.
    const CChain &circle = doc.Line(4);
    EXPECT_GT(circle.GetCount(), 20);
    EXPECT_EQ(circle.At(0), circle.At(circle.GetCount() - 1));
    for (const CPointf &p : ChainPoints(circle))
        EXPECT_NEAR(std::hypot(p.x - 100.0, p.y - 100.0), 10.0, 1e-4);
    EXPECT_EQ(circle.m_width, 1);
    const CChain &arc = doc.Line(5);
    EXPECT_GT(arc.GetCount(), 5);
    EXPECT_NEAR(arc.At(0).x, 10.0f, 1e-5);
    EXPECT_NEAR(arc.At(0).y, 0.0f, 1e-5);
    EXPECT_NEAR(arc.At(arc.GetCount() - 1).x, 0.0f, 1e-5);
    EXPECT_NEAR(arc.At(arc.GetCount() - 1).y, 10.0f, 1e-5);
    // A spline of two control points cannot be of degree 3: the points.
    EXPECT_EQ(ChainPoints(doc.Line(6)), (std::vector<CPointf>{{1, 1}, {2, 2}}));
    for (const auto &c : doc.lines) {
        RECT expected = c->m_bounds;
        c->RecalcRect();
        EXPECT_EQ(expected.left, c->m_bounds.left);
        EXPECT_EQ(expected.bottom, c->m_bounds.bottom);
    }

    ASSERT_EQ(doc.points.GetCount(), 1);
    const PtItem &p = **doc.points.begin();
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_EQ(p.id, 9.0f);
    EXPECT_EQ(p.symbolSize, 11);

    ASSERT_EQ(doc.notes.GetCount(), 2);
    const CNote &note = **doc.notes.begin();
    EXPECT_EQ(note.m_text, "Hello");
    // At the insertion point, as high as the text (5), as wide as the
    // measure makes 5 characters of that height (5 x 7 by 13).
    EXPECT_EQ(note.m_rect.left, 3);
    EXPECT_EQ(note.m_rect.top, 9);
    EXPECT_EQ(note.m_rect.bottom, 14);
    EXPECT_EQ(note.m_rect.right, 17);
    // Without a height the measure sizes it.
    const CNote &mtext = **std::next(doc.notes.begin());
    EXPECT_EQ(mtext.m_text, "skipped");
    EXPECT_EQ(mtext.m_rect.right - mtext.m_rect.left, 7 * 7);
    EXPECT_EQ(mtext.m_rect.bottom - mtext.m_rect.top, 13);
}

// Values of one entity never reach the next: a text's height is no line
// width, a polyline's closing flag does not close the next polyline, and a
// lone x of an incomplete entity does not become the next line's first x.
TEST_P(DxfImport, GroupValuesStartAfreshWithEachEntity)
{
    Doc doc;
    ASSERT_TRUE(Read(DxfWithEntities({
                         "0 TEXT", "10 0", "20 0", "40 5", "1 T",
                         "0 LINE", "10 0", "20 0", "11 9", "21 0",
                         "0 LWPOLYLINE", "70 1", "10 0", "20 0", "10 3", "20 0", "10 3", "20 3",
                         "0 LWPOLYLINE", "10 0", "20 0", "10 4", "20 0", "10 4", "20 4",
                         "0 POINT", "10 77",
                         "0 LINE", "10 1", "20 2", "11 3", "21 4",
                     }),
                     doc));
    ASSERT_EQ(doc.lines.GetCount(), 4);
    EXPECT_EQ(doc.Line(0).m_width, 1);
    EXPECT_EQ(doc.Line(1).GetCount(), 4);
    EXPECT_EQ(doc.Line(2).GetCount(), 3); // not closed
    EXPECT_EQ(ChainPoints(doc.Line(3)), (std::vector<CPointf>{{1, 2}, {3, 4}}));
    EXPECT_EQ(doc.points.GetCount(), 0);
}

// The vertices add their positions to the polyline and nothing else: their
// own flags (32: a vertex of a 3-D polyline) and widths leave the
// polyline's. A polyline header without a point of its own keeps a first
// vertex at the origin. A mesh is no line.
TEST_P(DxfImport, VerticesAccumulateWithoutReplacingThePolylinesGroups)
{
    Doc doc;
    ASSERT_TRUE(Read(DxfWithEntities({
                         "0 POLYLINE", "8 0", "66 1", "70 9", "40 3", "10 0", "20 0", "30 0",
                         "0 VERTEX", "70 32", "40 15", "10 1", "20 1", "30 2",
                         "0 VERTEX", "70 32", "40 15", "10 5", "20 1", "30 2",
                         "0 VERTEX", "70 32", "40 15", "10 5", "20 5", "30 2",
                         "0 SEQEND",
                         "0 POLYLINE", "66 1", "70 0",
                         "0 VERTEX", "10 0", "20 0", "0 VERTEX", "10 6", "20 0", "0 SEQEND",
                         // A polyface mesh: two vertices and a face record.
                         "0 POLYLINE", "66 1", "70 64", "71 2", "72 1", "10 0", "20 0",
                         "0 VERTEX", "70 192", "10 3", "20 3", "0 VERTEX", "70 192", "10 4", "20 3",
                         "0 VERTEX", "70 128", "10 0", "20 0", "71 1", "72 2", "0 SEQEND",
                     }),
                     doc));
    ASSERT_EQ(doc.lines.GetCount(), 2);
    EXPECT_EQ(ChainPoints(doc.Line(0)), (std::vector<CPointf>{{1, 1}, {5, 1}, {5, 5}, {1, 1}}));
    EXPECT_EQ(doc.Line(0).m_width, 3);
    EXPECT_EQ(ChainPoints(doc.Line(1)), (std::vector<CPointf>{{0, 0}, {6, 0}}));
}

std::vector<std::string> WithTables(std::vector<std::string> tables, std::vector<std::string> entities)
{
    std::vector<std::string> all = {"0 SECTION", "2 TABLES"};
    all.insert(all.end(), tables.begin(), tables.end());
    all.push_back("0 ENDSEC");
    std::vector<std::string> e = DxfWithEntities(entities);
    all.insert(all.end(), e.begin(), e.end());
    return all;
}

const std::vector<std::string> kR12LayerTable = {
    "0 TABLE", "2 LAYER", "70 2",
    "0 LAYER", "2 0", "70 0", "62 7", "6 CONTINUOUS",
    "0 LAYER", "2 Walls", "70 0", "62 1", "6 CONTINUOUS",
    "0 ENDTAB"};

// Files of R2000 and later put a handle and subclass markers between the
// table's name and its entry count.
const std::vector<std::string> kR2000LayerTable = {
    "0 TABLE", "2 LAYER", "5 2", "330 0", "100 AcDbSymbolTable", "70 2",
    "0 LAYER", "5 10", "330 2", "100 AcDbSymbolTableRecord", "100 AcDbLayerTableRecord", "2 0", "70 0", "62 7",
    "0 LAYER", "5 11", "330 2", "100 AcDbSymbolTableRecord", "100 AcDbLayerTableRecord", "2 Walls", "70 0",
    "62 1", "0 ENDTAB"};

TEST_P(DxfImport, LayerTablesOfOldAndNewFilesGiveTheirLayers)
{
    for (const auto *table : {&kR12LayerTable, &kR2000LayerTable}) {
        SCOPED_TRACE(table == &kR12LayerTable ? "R12" : "R2000");
        Doc doc;
        ASSERT_TRUE(Read(WithTables(*table, {"0 LINE", "8 WALLS", "10 0", "20 0", "11 1", "21 1",
                                             "0 POINT", "8 walls", "10 2", "20 2"}),
                         doc));
        ASSERT_TRUE(doc.layers.HasLayerName("Walls"));
        const int walls = doc.layers.GetLayerIdByName("Walls");
        EXPECT_NE(walls, 0);
        EXPECT_EQ(doc.layers.GetLayerColor(walls), 0x0000FFu);
        // Layer 0 was white, which the page would hide: its palette colour.
        EXPECT_EQ(doc.layers.GetLayerColor(0), LayerPaletteColor(0));
        EXPECT_EQ(doc.layers.GetCount(), 2);
        ASSERT_EQ(doc.lines.GetCount(), 1);
        EXPECT_EQ(doc.Line(0).m_layer, walls);
        EXPECT_EQ(doc.Line(0).m_color, 0x0000FFu); // its layer's colour
        EXPECT_EQ((*doc.points.begin())->layer, walls);
    }
}

// The file's layers join the document's: lines already on a layer of the
// document keep a layer that exists, and a layer named in the file takes
// the file's colour.
TEST_P(DxfImport, ImportedLayersJoinTheDocumentsTable)
{
    Doc doc;
    CLayer *roads = doc.layers.AddNewLayer();
    roads->m_name = "Roads";
    CChain *old = doc.lines.NewChain();
    old->AddPoint(0, 0);
    old->AddPoint(9, 9);
    old->m_layer = roads->m_id;
    const int roadsId = roads->m_id;

    CDxfReadCounts n;
    ASSERT_TRUE(Read(WithTables(kR12LayerTable, {"0 LINE", "8 Walls", "10 0", "20 0", "11 1", "21 1",
                                                 "0 LINE", "8 Fences", "10 0", "20 0", "11 1", "21 1"}),
                     doc, &n));
    EXPECT_EQ(doc.LayerName(roadsId), "Roads");
    EXPECT_EQ(doc.LayerName(doc.Line(0).m_layer), "Roads");
    EXPECT_EQ(doc.layers.GetCurrentLayerId(), 0);
    ASSERT_TRUE(doc.layers.HasLayerName("Walls"));
    ASSERT_TRUE(doc.layers.HasLayerName("Fences")); // named by an entity only
    EXPECT_EQ(n.layersAdded, 2);
    std::vector<int> ids;
    for (int i = 0; i < doc.layers.GetCount(); i++)
        ids.push_back(doc.layers.GetAt(i).m_id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    for (const auto &c : doc.lines)
        EXPECT_NE(doc.LayerName(c->m_layer), "Default");
}

// A TABLES section without a LAYER table: the document's layers stay and
// every entity goes to layer 0. Without any TABLES section the entities'
// layer names are matched and missing ones added.
TEST_P(DxfImport, WithoutALayerTable)
{
    {
        Doc doc;
        ASSERT_TRUE(Read(WithTables({"0 TABLE", "2 LTYPE", "70 0", "0 ENDTAB"},
                                    {"0 LINE", "8 Walls", "10 0", "20 0", "11 1", "21 1"}),
                         doc));
        EXPECT_EQ(doc.layers.GetCount(), 1);
        EXPECT_EQ(doc.Line(0).m_layer, 0);
    }
    {
        Doc doc;
        ASSERT_TRUE(Read(DxfWithEntities({"0 LINE", "8 Walls", "10 0", "20 0", "11 1", "21 1"}), doc));
        EXPECT_EQ(doc.LayerName(doc.Line(0).m_layer), "Walls");
    }
}

// Coordinates from map units to pixels through transform records, in
// double precision: a northing of seven digits keeps its decimetres.
TEST_P(DxfImport, MapsThroughTheTransformRecords)
{
    const double xc[4] = {1.0, 0.0, -500000.0, 0.0};
    const double yc[4] = {0.0, -1.0, 5000010.0, 0.0};
    Doc doc;
    ASSERT_TRUE(Read(DxfWithEntities({"0 LINE", "10 500000.3", "20 5000000.7", "11 500002.1", "21 5000001.2",
                               "0 POINT", "10 500001.5", "20 5000009.5"}),
                     doc, nullptr, CExportMapping::Records(xc, yc, kTransformAffine)));
    ASSERT_EQ(doc.lines.GetCount(), 1);
    EXPECT_NEAR(doc.Line(0).At(0).x, 0.3, 1e-4);
    EXPECT_NEAR(doc.Line(0).At(0).y, 9.3, 1e-4);
    EXPECT_NEAR(doc.Line(0).At(1).x, 2.1, 1e-4);
    EXPECT_NEAR(doc.Line(0).At(1).y, 8.8, 1e-4);
    EXPECT_NEAR((*doc.points.begin())->x, 1.5, 1e-4);
    EXPECT_NEAR((*doc.points.begin())->y, 0.5, 1e-4);
}

// Odd values never become undefined conversions: whole numbers beyond any
// integer are held, and a coordinate, height or angle that is no finite
// number, or beyond what single precision holds, refuses the file rather
// than being read as 0.
TEST_P(DxfImport, OddNumbersAreHeld)
{
    Doc doc;
    ASSERT_TRUE(Read(DxfWithEntities({"0 LINE", "10 -1e38", "20 0", "11 1e30", "21 -1e30",
                               "0 CIRCLE", "10 1e37", "20 0", "40 1e30",
                               "0 TEXT", "10 -1e20", "20 3e9", "1 x",
                               "0 MTEXT", "10 0", "20 0", "71 1e10", "1 y",
                               // Whole numbers beyond any integer in a hatch's paths and edges.
                               "0 HATCH", "91 2", "92 1e20", "93 2", "10 0", "20 0", "10 5", "20 5",
                               "92 0", "93 1", "72 6666666666", "10 1", "20 1",
                               "72 2", "10 0", "20 0", "40 1", "50 0", "51 90", "73 -1e12",
                               "72 4", "94 1e15", "40 0", "10 0", "20 0",
                               "0 garbage", "999 abc", "10 x1", "20 y"}),
                     doc));
    ASSERT_GE(doc.lines.GetCount(), 1);
    EXPECT_EQ(doc.Line(0).At(0).x, -1e38f);
    EXPECT_EQ(doc.Line(0).At(1).y, -1e30f);
    for (const char *odd : {"10 nan", "20 inf", "11 1e300", "21 -1e39", "40 -infinity"}) {
        Doc refused;
        EXPECT_FALSE(Read(DxfWithEntities({"0 LINE", "10 1", "20 2", "11 3", "21 4", odd}), refused)) << odd;
        EXPECT_EQ(refused.lines.GetCount(), 0) << odd;
    }
}

TEST_P(DxfImport, RefusesWhatItCannotRead)
{
    Doc doc;
    CVectorReadTarget target = doc.Target();
    EXPECT_FALSE(ReadDxfFile(dir.File("missing.dxf"), CExportMapping::Image(), target, measure));
    EXPECT_FALSE(ReadDxfFile("", CExportMapping::Image(), target, measure));
    // A binary DXF: the sentinel, then binary groups.
    const std::string path = dir.File("binary.dxf");
    FILE *f = std::fopen(path.c_str(), "wb");
    const char bin[] = "AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\x02ENTITIES\0";
    std::fwrite(bin, 1, sizeof bin - 1, f);
    std::fclose(f);
    EXPECT_FALSE(ReadDxfFile(path, CExportMapping::Image(), target, measure));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>(3, kDxfReadError));
    EXPECT_EQ(doc.lines.GetCount() + doc.points.GetCount() + doc.notes.GetCount(), 0);
    EXPECT_EQ(doc.layers.GetCount(), 1);
}

// A file that ends inside an entity or the layer table was cut short: it
// is refused with where it ends, and nothing of it is kept.
TEST_P(DxfImport, TruncatedFilesAreRefused)
{
    Doc doc;
    EXPECT_FALSE(Read({"0 SECTION", "2 ENTITIES", "0 LINE", "10 0", "20 0", "11 1", "21 1", "0 LINE", "10 5", "20 5",
                       "11 6"},
                      doc));
    EXPECT_EQ(doc.lines.GetCount(), 0);
    Doc tables;
    EXPECT_FALSE(Read({"0 SECTION", "2 TABLES", "0 TABLE", "2 LAYER", "70 1", "0 LAYER", "2 Walls", "62 3",
                       "0 LAYER", "2 Cut"},
                      tables));
    EXPECT_FALSE(tables.layers.HasLayerName("Walls"));
    const std::vector<std::string> said = ui.Messages();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find(": the file ends in its LINE entity of line 16, in its ENTITIES section, after 1 whole "
                           "entities, without ENDSEC and EOF."),
              std::string::npos)
        << said[0];
    EXPECT_NE(said[1].find(": the file ends in its LAYER entity of line 18, in its TABLES section, without ENDSEC and "
                           "EOF."),
              std::string::npos)
        << said[1];
}

TEST_P(DxfImport, TheRegistryReadsDxfFiles)
{
    const CVectorReader *reader = VectorFormats().ReaderForPath("DRAWING.DXF");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Id(), kExportDxf);
    Doc doc;
    const std::string path = dir.File("r.dxf");
    FILE *f = std::fopen(path.c_str(), "wb");
    const std::string text = Dxf(DxfWithEntities({"0 TEXT", "10 1", "20 1", "1 abc"}), GetParam());
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    CVectorReadTarget target = doc.Target();
    ASSERT_TRUE(reader->Read(path, CExportMapping::Image(), target));
    ASSERT_EQ(doc.notes.GetCount(), 1);
    // The installed measure: the fixed cell in a run without a window.
    const CNote &n = **doc.notes.begin();
    EXPECT_EQ(n.m_rect.right - n.m_rect.left, TextMeasure().TextExtent("abc").width);
}

// The distance from p to the nearest segment of the polyline.
double DistanceToLine(double px, double py, const std::vector<std::pair<double, double>> &line)
{
    double best = 1e300;
    for (size_t k = 0; k + 1 < line.size(); k++) {
        const double ax = line[k].first, ay = line[k].second;
        const double dx = line[k + 1].first - ax, dy = line[k + 1].second - ay;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
    }
    return best;
}

std::vector<std::pair<double, double>> AsPairs(const CChain &c)
{
    std::vector<std::pair<double, double>> out;
    for (const CPointf &p : c.Points())
        out.emplace_back(p.x, p.y);
    return out;
}

// The true curve, densely sampled.
template <class Curve> std::vector<std::pair<double, double>> Sampled(Curve curve)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i <= 20000; i++) {
        double x, y;
        curve(i / 20000.0, &x, &y);
        out.emplace_back(x, y);
    }
    return out;
}

// Every vertex lies on the true curve, and the line keeps within the chord
// tolerance (0.1 of a drawing unit read as pixels) of every point of it.
void ExpectFollows(const CChain &line, const std::vector<std::pair<double, double>> &curve, double tol)
{
    const std::vector<std::pair<double, double>> pts = AsPairs(line);
    double onCurve = 0, offLine = 0;
    for (const auto &p : pts)
        onCurve = std::max(onCurve, DistanceToLine(p.first, p.second, curve));
    for (const auto &p : curve)
        offLine = std::max(offLine, DistanceToLine(p.first, p.second, pts));
    EXPECT_LT(onCurve, 1e-3);
    EXPECT_LE(offLine, tol + 1e-3);
}

TEST_P(DxfImport, CurvesBecomeLinesWithinTheChordTolerance)
{
    Doc doc;
    CDxfReadCounts n;
    ASSERT_TRUE(Read(DxfWithEntities({
                         "0 CIRCLE", "10 50", "20 50", "40 20",
                         "0 ARC", "10 0", "20 0", "40 30", "50 30", "51 300",
                         "0 ELLIPSE", "10 100", "20 0", "11 40", "21 0", "40 0.5", "41 0", "42 3.141592653589793",
                         // A half circle below the first segment, then a straight one.
                         "0 LWPOLYLINE", "90 3", "70 0", "10 0", "20 0", "42 1", "10 10", "20 0", "10 10", "20 10",
                         // A clockwise half circle between the two vertices.
                         "0 POLYLINE", "66 1", "70 0", "0 VERTEX", "10 0", "20 0", "42 -1", "0 VERTEX", "10 0",
                         "20 10", "0 SEQEND",
                         // A quadratic spline: (20 t, 40 t (1 - t)).
                         "0 SPLINE", "70 8", "71 2", "72 6", "73 3", "40 0", "40 0", "40 0", "40 1", "40 1", "40 1",
                         "10 0", "20 0", "10 10", "20 20", "10 20", "20 0",
                         // The same curve written with weights and rescaled knots.
                         "0 SPLINE", "70 12", "71 2", "40 2", "40 2", "40 2", "40 6", "40 6", "40 6", "41 1",
                         "41 1", "41 1", "10 0", "20 0", "10 10", "20 20", "10 20", "20 0",
                         // A circle on an extrusion pointing down: its x runs the other way.
                         "0 CIRCLE", "10 50", "20 0", "40 5", "210 0", "220 0", "230 -1",
                     }),
                     doc, &n));
    EXPECT_TRUE(n.notRead.empty());
    ASSERT_EQ(doc.lines.GetCount(), 8);
    const double pi = 3.14159265358979323846;
    ExpectFollows(doc.Line(0), Sampled([&](double t, double *x, double *y) {
                      *x = 50 + 20 * std::cos(2 * pi * t);
                      *y = 50 + 20 * std::sin(2 * pi * t);
                  }),
                  0.1);
    EXPECT_EQ(doc.Line(0).At(0), doc.Line(0).At(doc.Line(0).GetCount() - 1));
    EXPECT_LE(doc.Line(0).GetCount(), 40); // 2 acos(1 - 0.1 / 20) a chord: 32 chords
    ExpectFollows(doc.Line(1), Sampled([&](double t, double *x, double *y) {
                      *x = 30 * std::cos((30 + 270 * t) * pi / 180);
                      *y = 30 * std::sin((30 + 270 * t) * pi / 180);
                  }),
                  0.1);
    ExpectFollows(doc.Line(2), Sampled([&](double t, double *x, double *y) {
                      *x = 100 + 40 * std::cos(pi * t);
                      *y = 20 * std::sin(pi * t);
                  }),
                  0.1);
    auto halfCircle = [&](double t, double *x, double *y) {
        *x = 5 + 5 * std::cos(pi + pi * t);
        *y = 5 * std::sin(pi + pi * t);
    };
    std::vector<std::pair<double, double>> lw = Sampled(halfCircle);
    lw.emplace_back(10, 10);
    ExpectFollows(doc.Line(3), lw, 0.1);
    ExpectFollows(doc.Line(4), Sampled([&](double t, double *x, double *y) {
                      *x = 5 * std::cos(-pi / 2 - pi * t);
                      *y = 5 + 5 * std::sin(-pi / 2 - pi * t);
                  }),
                  0.1);
    for (int k : {5, 6})
        ExpectFollows(doc.Line(k), Sampled([&](double t, double *x, double *y) {
                          *x = 20 * t;
                          *y = 40 * t * (1 - t);
                      }),
                      0.1);
    ExpectFollows(doc.Line(7), Sampled([&](double t, double *x, double *y) {
                      *x = -50 + 5 * std::cos(2 * pi * t);
                      *y = 5 * std::sin(2 * pi * t);
                  }),
                  0.1);
}

// Blocks: "PAIR" (base 1, 1) holds a line on layer 0 and one on "Walls";
// "NEST" places PAIR and holds a unit circle; "LOOP" inserts itself.
const std::vector<std::string> kBlocks = {
    "0 SECTION", "2 BLOCKS",
    "0 BLOCK", "8 0", "2 PAIR", "70 0", "10 1", "20 1",
    "0 LINE", "8 0", "10 1", "20 1", "11 3", "21 1",
    "0 LINE", "8 Walls", "10 1", "20 1", "11 1", "21 2",
    "0 ENDBLK", "8 0",
    "0 BLOCK", "2 NEST", "70 0", "10 0", "20 0",
    "0 INSERT", "8 0", "2 pair", "10 10", "20 0",
    "0 CIRCLE", "8 0", "10 0", "20 0", "40 1",
    "0 ENDBLK",
    "0 BLOCK", "2 LOOP", "10 0", "20 0",
    "0 INSERT", "2 LOOP", "10 1", "20 0",
    "0 LINE", "10 0", "20 0", "11 1", "21 0",
    "0 ENDBLK",
    "0 ENDSEC"};

std::vector<std::string> WithBlocks(const std::vector<std::string> &entities)
{
    std::vector<std::string> all = kBlocks;
    const std::vector<std::string> e = DxfWithEntities(entities);
    all.insert(all.end(), e.begin(), e.end());
    return all;
}

TEST_P(DxfImport, InsertsPlaceTheirBlocksLines)
{
    Doc doc;
    CDxfReadCounts n;
    ASSERT_TRUE(Read(WithBlocks({
                         // Scaled 2 by 3, turned 90 degrees.
                         "0 INSERT", "8 Ins", "2 PAIR", "10 100", "20 100", "41 2", "42 3", "50 90",
                         // Two columns 10 apart, two rows 20 apart.
                         "0 INSERT", "8 Ins", "2 PAIR", "10 0", "20 0", "70 2", "71 2", "44 10", "45 20",
                         // Nested, scaled 100: the circle within a tenth of the scaled curve.
                         "0 INSERT", "8 Ins", "2 NEST", "10 0", "20 -500", "41 100", "42 100",
                         "0 INSERT", "2 LOOP", "10 0", "20 0",
                         "0 INSERT", "2 MISSING", "10 0", "20 0",
                     }),
                     doc, &n));
    EXPECT_EQ(n.inserts, 4);
    EXPECT_EQ(n.entities, 5);
    EXPECT_EQ(n.notRead["INSERT"], 2); // the missing block and the loop's reference to itself
    ASSERT_EQ(doc.lines.GetCount(), 2 + 8 + 3 + 1);
    auto near = [](const CChain &c, std::vector<CPointf> want) {
        const std::vector<CPointf> got = c.Points();
        if (got.size() != want.size())
            return false;
        for (size_t i = 0; i < got.size(); i++)
            if (std::fabs(got[i].x - want[i].x) > 1e-4 || std::fabs(got[i].y - want[i].y) > 1e-4)
                return false;
        return true;
    };
    EXPECT_TRUE(near(doc.Line(0), {{100, 100}, {100, 104}}));
    EXPECT_TRUE(near(doc.Line(1), {{100, 100}, {97, 100}}));
    // What lies on layer 0 in the block takes the insert's layer.
    EXPECT_EQ(doc.LayerName(doc.Line(0).m_layer), "Ins");
    EXPECT_EQ(doc.LayerName(doc.Line(1).m_layer), "Walls");
    const float cells[4][2] = {{0, 0}, {10, 0}, {0, 20}, {10, 20}};
    for (int k = 0; k < 4; k++) {
        EXPECT_TRUE(near(doc.Line(2 + 2 * k), {{cells[k][0], cells[k][1]}, {cells[k][0] + 2, cells[k][1]}})) << k;
        EXPECT_TRUE(near(doc.Line(3 + 2 * k), {{cells[k][0], cells[k][1]}, {cells[k][0], cells[k][1] + 1}})) << k;
    }
    EXPECT_TRUE(near(doc.Line(10), {{1000, -500}, {1200, -500}}));
    EXPECT_EQ(doc.LayerName(doc.Line(10).m_layer), "Ins");
    const double pi = 3.14159265358979323846;
    ExpectFollows(doc.Line(12), Sampled([&](double t, double *x, double *y) {
                      *x = 100 * std::cos(2 * pi * t);
                      *y = -500 + 100 * std::sin(2 * pi * t);
                  }),
                  0.1);
    EXPECT_TRUE(near(doc.Line(13), {{0, 0}, {1, 0}}));
}

// Texts become notes at their insertion point, as high as the text and at
// its angle; MTEXT loses its formatting codes and gives a note per
// paragraph; an invisible attribute shows nothing; a text in a turned
// block turns with it.
TEST_P(DxfImport, TextsBecomeNotes)
{
    Doc doc;
    CDxfReadCounts n;
    ASSERT_TRUE(Read(DxfWithEntities({
                         "0 TEXT", "10 10", "20 20", "40 13", "50 30", "1 Road",
                         "0 MTEXT", "10 0", "20 50", "40 26", "3 {\\fArial|b1;Big}\\Pline ", "1 two\\~\\{x\\}",
                         "0 ATTRIB", "10 0", "20 0", "40 2", "70 1", "1 hidden",
                         "0 ATTRIB", "10 5", "20 5", "40 2", "70 0", "1 shown",
                     }),
                     doc, &n));
    ASSERT_EQ(doc.notes.GetCount(), 4);
    auto it = doc.notes.begin();
    const CNote &road = **it++;
    EXPECT_EQ(road.m_text, "Road");
    EXPECT_EQ(road.m_angle, 30);
    EXPECT_EQ(road.m_rect.left, 10);
    EXPECT_EQ(road.m_rect.top, 20);
    EXPECT_EQ(road.m_rect.bottom, 33);
    EXPECT_EQ(road.m_rect.right, 10 + 28); // 4 characters of 7 by 13
    // Each paragraph of the MTEXT is a note, the next 5/3 of the height
    // under the one before.
    const CNote &mtext = **it++;
    EXPECT_EQ(mtext.m_text, "Big");
    EXPECT_EQ(mtext.m_rect.top, 50);
    EXPECT_EQ(mtext.m_rect.bottom - mtext.m_rect.top, 26);
    const CNote &second = **it++;
    EXPECT_EQ(second.m_text, "line two {x}");
    EXPECT_EQ(second.m_rect.top, 7); // 50 - 26 * 5 / 3
    EXPECT_EQ(second.m_rect.left, 0);
    EXPECT_EQ((*it)->m_text, "shown");
    EXPECT_EQ(n.texts, 1);
    EXPECT_EQ(n.mtexts, 1);
    EXPECT_EQ(n.attribs, 1);
    EXPECT_TRUE(n.notRead.empty());

    Doc inBlock;
    std::vector<std::string> file = {"0 SECTION", "2 BLOCKS", "0 BLOCK", "2 T", "10 0", "20 0",
                                     "0 TEXT", "10 0", "20 0", "40 1", "50 10", "1 t", "0 ENDBLK", "0 ENDSEC"};
    const std::vector<std::string> e = DxfWithEntities({"0 INSERT", "2 T", "10 5", "20 5", "50 90"});
    file.insert(file.end(), e.begin(), e.end());
    ASSERT_TRUE(Read(file, inBlock));
    ASSERT_EQ(inBlock.notes.GetCount(), 1);
    EXPECT_EQ((*inBlock.notes.begin())->m_angle, 100);
    EXPECT_EQ((*inBlock.notes.begin())->m_rect.left, 5);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, DxfImport, ::testing::Values("\n", "\r\n"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param[0] == '\r' ? "CRLF" : "LF");
                         });

} // namespace
