// Regions through an export, an import and an export again, checked by
// GDAL's reader and shapely: polygons written by ogr2ogr come back as the
// features they were (overlapping ones two, holes holes, a multipolygon one
// feature, with their IDs and values), our own outline regions come back as
// they went, and neither an import nor a saved project turns outline
// regions into a polygon layer. A polygon layer smoothed, B-splined or
// generalised keeps its faces: as many, none overlapping, none invalid.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "RegionRoundTrip.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "vector/Layer.h"
#include "vector/PolygonDlgModels.h"

namespace {

using region_round_trip::RegionRoundTrip;

// Compares the faces of polygon layers smoothed (each file after the
// first) with the faces before (the first): prints "ok" for each, or the
// count that changed, the overlapping pairs (sharing more than 1e-6 px2),
// the invalid faces and the new faces under 1 px2.
const char *const kFacesKept = R"(
import sys
from osgeo import ogr
from shapely import wkb
def read(path):
    ds = ogr.Open(path)
    return [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())) for f in ds.GetLayer(0)]
before = read(sys.argv[1])
for path in sys.argv[2:]:
    after = read(path)
    faults = []
    if len(before) != len(after):
        faults.append('%d faces became %d' % (len(before), len(after)))
    box = [g.bounds for g in after]
    pairs = sum(1 for i in range(len(after)) for j in range(i + 1, len(after))
                if box[i][0] <= box[j][2] and box[j][0] <= box[i][2] and box[i][1] <= box[j][3]
                and box[j][1] <= box[i][3] and after[i].intersection(after[j]).area > 1e-6)
    if pairs:
        faults.append('%d overlapping pairs' % pairs)
    invalid = [g.wkt for g in after if not g.is_valid]
    if invalid:
        faults.append('invalid: %s' % invalid[:3])
    small = sum(1 for g in after if g.area < 1) - sum(1 for g in before if g.area < 1)
    if small > 0:
        faults.append('%d new faces under 1 px2' % small)
    print(' '.join(faults) or 'ok')
)";

// One region of 5,000 overlapping squares 0.625 across on the 64 x 48
// sheet, on a grid of eighths (which the lines' floats hold exactly):
// "make folder" writes it as ids.mif and names.mif with their .mid files
// (ID 7, and the name "many" in a second column); "check path..." holds
// each file written from them against shapely's union of the squares: one
// feature with its values, valid, one polygon for each connected part of
// the union, their symmetric difference at most 1e-6 of its area. Prints
// "ok" or the faults.
const char *const kSquares = R"(
import sys, random
from shapely.geometry import box
from shapely.ops import unary_union
random.seed(3)
corners = [(random.randint(8, 8 * 61) / 8, random.randint(8, 8 * 45) / 8) for i in range(5000)]
squares = [box(x, y, x + 0.625, y + 0.625) for x, y in corners]
if sys.argv[1] == 'make':
    for names in (False, True):
        stem = sys.argv[2] + ('/names' if names else '/ids')
        with open(stem + '.mif', 'w') as f:
            f.write('Version 300\nCharset "Neutral"\nDelimiter ","\nColumns %d\n  ID Integer\n' % (2 if names else 1))
            f.write('  Name Char(10)\n' * names + 'Data\n\nRegion %d\n' % len(squares))
            for s in squares:
                f.write('  5\n' + ''.join('%.3f %.3f\n' % c for c in s.exterior.coords))
            f.write('    Pen (1,2,0)\n    Brush (2,16777215,0)\n')
        with open(stem + '.mid', 'w') as f:
            f.write('7,"many"\n' if names else '7\n')
    sys.exit(0)
from osgeo import ogr
from shapely import wkb
want = unary_union(squares)
faults = []
for path in sys.argv[2:]:
    ds = ogr.Open(path)
    layer = ds.GetLayer(0)
    got = [[f.GetField(i) for i in range(f.GetFieldCount())] + [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb()))]
           for f in layer]
    if len(got) != 1:
        faults.append('%s: %d features' % (path, len(got)))
        continue
    g = got[0][-1]
    if int(got[0][0]) != 7 or (len(got[0]) > 2 and got[0][1] != 'many'):
        faults.append('%s: values %s' % (path, got[0][:-1]))
    if not g.is_valid:
        faults.append(path + ': invalid')
    parts = len(getattr(g, 'geoms', [g]))
    if parts != len(want.geoms):
        faults.append('%s: %d parts, the union has %d' % (path, parts, len(want.geoms)))
    if g.symmetric_difference(want).area > 1e-6 * want.area:
        faults.append('%s: area %g, the union %g' % (path, g.area, want.area))
print('\n'.join(faults) or 'ok')
)";

// Two overlapping squares, a square with a hole and a multipolygon of two
// squares, in the pixels of a 64 x 48 sheet.
const char *const kPolygons[] = {
    "POLYGON((2 2,22 2,22 22,2 22,2 2))",
    "POLYGON((12 12,32 12,32 32,12 32,12 12))",
    "POLYGON((36 2,60 2,60 26,36 26,36 2),(42 8,42 20,54 20,54 8,42 8))",
    "MULTIPOLYGON(((2 36,12 36,12 46,2 46,2 36)),((20 36,30 36,30 46,20 46,20 36)))",
};

// The polygons written by ogr2ogr as stem.shp and stem.mif, with an integer
// id and, with names, a text column.
bool WriteSources(const std::string &stem, bool names)
{
    {
        std::ofstream csv(stem + ".csv"), types(stem + ".csvt");
        csv << "WKT,id" << (names ? ",name" : "") << "\n";
        types << "WKT,Integer" << (names ? ",String" : "") << "\n";
        int id = 0;
        for (const char *wkt : kPolygons) {
            ++id;
            csv << '"' << wkt << "\"," << id << (names ? ",n" + std::to_string(id) : "") << "\n";
        }
    }
    const std::string from = " '" + stem + ".csv' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO 2>&1";
    int a = -1, b = -1;
    testcmd::RunCapture("ogr2ogr -f 'ESRI Shapefile' '" + stem + ".shp'" + from, &a);
    testcmd::RunCapture("ogr2ogr -f 'MapInfo File' -dsco FORMAT=MIF '" + stem + ".mif'" + from, &b);
    return a == 0 && b == 0;
}

// A document with a 64 x 48 sheet, whose exports write the lines' own
// coordinates.
void MakeSheet(CZelDoc &doc, const TempDir &dir)
{
    doc.SetQuiet(TRUE);
    auto img = MakeImage(64, 48, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    MoveImageRecord(img.get(), &*doc.Raster().EditImage());
    doc.Settings().imagePath = dir.File("sheet.tif");
    doc.UpdateWorkspaceRect();
}

// A sheet of 5 x 7 cells 40 pixels wide drawn with lines 3 pixels wide.
void MakeGridSheet(CZelDoc &doc, const TempDir &dir)
{
    doc.SetQuiet(TRUE);
    const int cell = 40, width = 3, w = 5 * cell + 20, h = 7 * cell + 20;
    auto img = MakeImage(w, h, 1, 1, RI_KIND_WHITE_IS_ZERO);
    for (int y = 8; y <= 8 + 7 * cell; y++)
        for (int x = 8; x <= 8 + 5 * cell; x++)
            if ((x - 8) % cell < width || (y - 8) % cell < width)
                img->pixels[y * img->GetRowBytes() + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    MoveImageRecord(img.get(), &*doc.Raster().EditImage());
    doc.Settings().imagePath = dir.File("grid.tif");
    doc.UpdateWorkspaceRect();
}

// The polygons of a region file (a MIF file holds its lines beside them).
long PolygonCount(const std::string &path)
{
    const std::string listed = testcmd::RunCapture("ogrinfo -ro -al -q '" + path + "' 2>&1");
    long n = 0;
    for (size_t at = listed.find("POLYGON ("); at != std::string::npos; at = listed.find("POLYGON (", at + 1))
        n++;
    return n;
}

void AddRing(CChainList &lines, std::vector<CPointf> points)
{
    CChain *c = lines.NewChain();
    points.push_back(points.front());
    c->SetPoints(std::move(points));
    c->RecalcRect();
}

// Outline regions: a ring with a hole and an island in it, and two rings
// sharing an edge.
void AddOutlines(CChainList &lines)
{
    AddRing(lines, {{2, 2}, {30, 2}, {30, 30}, {2, 30}});
    AddRing(lines, {{8, 8}, {8, 24}, {24, 24}, {24, 8}});
    AddRing(lines, {{12, 12}, {20, 12}, {20, 20}, {12, 20}});
    AddRing(lines, {{34, 34}, {44, 34}, {44, 44}, {34, 44}});
    AddRing(lines, {{44, 34}, {54, 34}, {54, 44}, {44, 44}});
}

} // namespace

TEST_F(RegionRoundTrip, PolygonsOfOtherProgramsComeBackAsTheFeaturesTheyWere)
{
    for (const bool names : {false, true}) {
        const std::string stem = m_dir.File(names ? "named" : "ids");
        ASSERT_TRUE(WriteSources(stem, names));
        for (const char *in : {"shp", "mif"})
            for (const char *out : {"SHP", "MIF"}) {
                SCOPED_TRACE(std::string(names ? "names, " : "ids, ") + in + " to " + out);
                TempDir dir;
                CZelDoc doc;
                MakeSheet(doc, dir);
                ASSERT_TRUE(doc.ExecuteScriptLine(("LoadVector " + stem + "." + in).c_str()));
                EXPECT_FALSE(doc.Vectors().Lines().HoldsPolygonLayer()) << "an import makes no polygon layer";
                EXPECT_EQ(Compare("id", {stem + "." + in}, Export(doc, dir, out)), "ok\n");
            }
    }
}

// Our own regions come back as they went; an import beside them and a
// polygon layer beside them through a project change none of them.
TEST_F(RegionRoundTrip, OutlineRegionsComeBackAsTheyWentBesideImportsAndPolygonLayers)
{
    TempDir first;
    CZelDoc outlines;
    MakeSheet(outlines, first);
    AddOutlines(*outlines.Vectors().EditLines());
    for (const char *in : {"SHP", "MIF"}) {
        const std::string written = Export(outlines, first, in);
        ASSERT_EQ(PolygonCount(written), 4) << "the ring with its hole, the island, two neighbours";
        for (const char *out : {"SHP", "MIF"}) {
            SCOPED_TRACE(std::string(in) + " to " + out);
            TempDir dir;
            CZelDoc again;
            MakeSheet(again, dir);
            ASSERT_TRUE(again.ExecuteScriptLine(("LoadVector " + written).c_str()));
            EXPECT_EQ(Compare("shape", {written}, Export(again, dir, out)), "ok\n");
        }
    }

    // Beside imported polygons: the outlines and the features both as they were.
    ASSERT_TRUE(WriteSources(m_dir.File("src"), false));
    TempDir beside;
    CZelDoc both;
    MakeSheet(both, beside);
    AddOutlines(*both.Vectors().EditLines());
    for (CChain *c : *both.Vectors().EditLines())
        c->Offset(0.0f, 100.0f); // apart from the features
    TempDir alone;
    const std::string outlinesAlone = Export(both, alone, "SHP");
    ASSERT_TRUE(both.ExecuteScriptLine(("LoadVector " + m_dir.File("src.shp")).c_str()));
    const std::string mixed = Export(both, beside, "SHP");
    EXPECT_EQ(Compare("shape", {outlinesAlone, m_dir.File("src.shp")}, mixed), "ok\n");

    // Beside a polygon layer, saved and reopened: the same regions.
    TempDir withLayer;
    CZelDoc layer;
    MakeSheet(layer, withLayer);
    AddOutlines(*layer.Vectors().EditLines());
    int grid = 0;
    {
        auto layers = layer.Vectors().EditLayers();
        CLayer *added = layers->AddNewLayer();
        ASSERT_NE(added, nullptr);
        added->m_name = "grid";
        grid = added->m_id;
        layers->SetCurrentLayer("grid");
    }
    // Two cells of a grid, their lines meeting end to end.
    const std::vector<std::vector<CPointf>> gridLines = {
        {{60, 0}, {60, 10}}, {{70, 0}, {70, 10}}, {{80, 0}, {80, 10}},
        {{60, 0}, {70, 0}},  {{70, 0}, {80, 0}},  {{60, 10}, {70, 10}}, {{70, 10}, {80, 10}}};
    for (const std::vector<CPointf> &points : gridLines) {
        CChain *c = layer.Vectors().EditLines()->NewChain();
        c->SetPoints(points);
        c->m_layer = grid;
        c->RecalcRect();
    }
    ASSERT_TRUE(layer.ExecuteScriptLine("CreatePolygons 1"));
    const std::string before = Export(layer, withLayer, "SHP");
    EXPECT_EQ(testcmd::OgrFeatureCount(before), 4 + 2) << "the outlines and the layer's two cells";
    ASSERT_TRUE(layer.Project().SaveProject(withLayer.File("p.prj").c_str()));
    TempDir reopenedDir;
    CZelDoc reopened;
    MakeSheet(reopened, reopenedDir);
    ASSERT_TRUE(reopened.Project().ProjectReadArchive(withLayer.File("p.prj").c_str()));
    EXPECT_EQ(Compare("shape", {before}, Export(reopened, reopenedDir, "SHP")), "ok\n");

    // A cell given a name is written once, with it.
    {
        auto lines = layer.Vectors().EditLines();
        lines->AddAttributeColumn("name");
        for (CChain *c : *lines)
            if (c->m_polygonEdge && c->IsClosed(0) && std::fabs(c->GetArea()) < 150) {
                lines->SetLineAttribute(*c, 0, "parcel");
                break;
            }
    }
    const std::string named = Export(layer, withLayer, "SHP");
    EXPECT_EQ(testcmd::OgrFeatureCount(named), 4 + 2);
    const std::string listed = testcmd::RunCapture("ogrinfo -ro -al -q '" + named + "'");
    size_t times = 0;
    for (size_t at = listed.find("= parcel"); at != std::string::npos; at = listed.find("= parcel", at + 1))
        times++;
    EXPECT_EQ(times, 1u) << listed;
}

// Outline regions of real sheets come back as they went through a shapefile
// and a MIF file; on the fax page a polygon layer made by the dialog holds
// the polygons the script's CreatePolygons makes.
TEST_F(RegionRoundTrip, RealSheetsOutlinesComeBackAndTheDialogBuildsAsTheScript)
{
    const char *const sheets[] = {"spandsp/test-data/itu/fax/itu2.pbm", "libtiff/test/images/testfax4.tiff"};
    for (const char *sheet : sheets) {
        SCOPED_TRACE(sheet);
        TempDir dir;
        const std::string tif = dir.File("sheet.tif");
        const testcmd::Made made = testcmd::SheetAsGroup4(SharedDataFile(sheet), tif);
        if (made == testcmd::Made::Absent)
            GTEST_SKIP() << "../shared/data or ImageMagick is absent";
        ASSERT_EQ(made, testcmd::Made::Done);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.OnOpenDocument(tif.c_str()));
        ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Boundary"));
        const std::string ours = Export(doc, dir, "SHP");
        for (const char *out : {"SHP", "MIF"}) {
            SCOPED_TRACE(out);
            TempDir again;
            CZelDoc back;
            back.SetQuiet(TRUE);
            ASSERT_TRUE(back.OnOpenDocument(tif.c_str()));
            ASSERT_TRUE(back.ExecuteScriptLine(("LoadVector " + ours).c_str()));
            EXPECT_EQ(Compare("shape", {ours}, Export(back, again, out)), "ok\n");
        }
    }

    const std::map<std::string, long> counts = [&] {
        std::map<std::string, long> byWay;
        for (const bool dialog : {false, true}) {
            TempDir dir;
            const std::string tif = dir.File("itu2.tif");
            EXPECT_EQ(testcmd::SheetAsGroup4(SharedDataFile(sheets[0]), tif), testcmd::Made::Done);
            CZelDoc doc;
            doc.SetQuiet(TRUE);
            EXPECT_TRUE(doc.OnOpenDocument(tif.c_str()));
            EXPECT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));
            if (dialog) {
                auto lines = doc.Vectors().EditLines();
                auto layers = doc.Vectors().EditLayers();
                CPolygonDlg dlg(*lines, *layers);
                std::vector<std::string> texts = dlg.Texts();
                texts.at(static_cast<size_t>(dlg.IndexOfControl(167))) = "2";
                EXPECT_TRUE(dlg.PressOk(texts));
            } else {
                EXPECT_TRUE(doc.ExecuteScriptLine("CreatePolygons 2"));
            }
            byWay[dialog ? "dialog" : "script"] = testcmd::OgrFeatureCount(Export(doc, dir, "SHP"));
        }
        return byWay;
    }();
    EXPECT_EQ(counts, (std::map<std::string, long>{{"dialog", 52}, {"script", 52}}));
}

// The polygon layers of a grid of 5 x 7 cells and of a fax page keep their
// faces through each way of smoothing their lines: the script's LineSmooth
// and BSpline, and the generalisation of every line.
TEST_F(RegionRoundTrip, SmoothedPolygonLayersKeepTheirFaces)
{
    std::ofstream(m_dir.File("faces.py")) << kFacesKept;
    const std::string itu5 = SharedDataFile("spandsp/test-data/itu/fax/itu5.pbm");
    const char *const ways[] = {"", "LineSmooth 1.0", "BSpline 2", "Generalize 1.0"};
    for (const bool page : {false, true}) {
        std::map<std::string, std::string> written;
        std::vector<std::unique_ptr<TempDir>> dirs; // until the files are compared
        for (const std::string way : ways) {
            SCOPED_TRACE(std::string(page ? "itu5 " : "grid ") + way);
            const TempDir &dir = *dirs.emplace_back(std::make_unique<TempDir>());
            CZelDoc doc;
            if (page) {
                const std::string tif = dir.File("itu5.tif");
                const testcmd::Made made = testcmd::SheetAsGroup4(itu5, tif);
                if (made == testcmd::Made::Absent) {
                    std::cout << "itu5 left out: ../shared/data or ImageMagick is absent\n";
                    return;
                }
                ASSERT_EQ(made, testcmd::Made::Done);
                doc.SetQuiet(TRUE);
                ASSERT_TRUE(doc.OnOpenDocument(tif.c_str()));
            } else {
                MakeGridSheet(doc, dir);
            }
            ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));
            ASSERT_TRUE(doc.ExecuteScriptLine("CreatePolygons 2"));
            if (way == "Generalize 1.0") {
                doc.Vectors().EditLines()->GeneralizeAll(1.0f, RECT{0, 0, 0, 0});
            } else if (!way.empty()) {
                ASSERT_TRUE(doc.ExecuteScriptLine(way.c_str()));
            }
            written[way] = Export(doc, dir, "SHP");
        }
        EXPECT_EQ(testcmd::OgrFeatureCount(written[""]), page ? 843 : 35);
        std::string files, want;
        for (const char *way : ways) {
            if (*way) {
                files += " '" + written[way] + "'";
                want += "ok\n";
            }
        }
        EXPECT_EQ(testcmd::RunCapture(m_python + " '" + m_dir.File("faces.py") + "' '" + written[""] + "'" + files), want)
            << (page ? "itu5: " : "grid: ") << "LineSmooth, BSpline, Generalize";
    }
}

// The rings of one region that overlap one another are the area they
// cover: a polygon for each of its connected parts, holes where they ring
// round paper.
TEST_F(RegionRoundTrip, OverlappingRingsOfOneRegionComeOutAsTheAreaTheyCover)
{
    const std::string script = m_dir.File("squares.py");
    std::ofstream(script) << kSquares;
    ASSERT_EQ(testcmd::RunCapture(m_python + " '" + script + "' make '" + m_dir.Path() + "' 2>&1"), "");
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::string written;
    for (const char *columns : {"ids", "names"})
        for (const char *out : {"SHP", "MIF"}) {
            SCOPED_TRACE(std::string(columns) + " to " + out);
            dirs.push_back(std::make_unique<TempDir>());
            CZelDoc doc;
            MakeSheet(doc, *dirs.back());
            ASSERT_TRUE(doc.ExecuteScriptLine(("LoadVector " + m_dir.File(columns) + ".mif").c_str()));
            ASSERT_EQ(doc.Vectors().Lines().GetCount(), 5000);
            written += " '" + Export(doc, *dirs.back(), out) + "'";
        }
    EXPECT_EQ(testcmd::RunCapture(m_python + " '" + script + "' check" + written + " 2>&1"), "ok\n");
}
