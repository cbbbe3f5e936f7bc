// Region polygons of traced outlines, exported as a shapefile set and as a
// MIF/MID pair, checked by GDAL's reader and shapely's validity test: the
// sample scan, a generated map, a sheet's frame of over 20000 vertices
// with hundreds of faulty holes and a real atlas sheet, in one Python run;
// then whole sheets: a generated 3000-pixel map and a real fax page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "raster/TiffFile.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// The document's regions as a shapefile set at stem.shp and a MIF/MID pair
// at stem.mif.
void ExportRegionFiles(CZelDoc &doc, const std::string &stem)
{
    ASSERT_TRUE(doc.ExportVector((stem + ".shp").c_str(), kExportShape, CVectorExport::BatchLines(TRUE)));
    ASSERT_TRUE(doc.ExportVector((stem + ".mif").c_str(), kExportMif, CVectorExport::BatchLines(TRUE)));
}

// The document's outlines exported as regions.
void ExportOutlineRegions(CZelDoc &doc, const std::string &stem)
{
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, TRUE, FALSE, FALSE));
    ExportRegionFiles(doc, stem);
}

void AddFrameRing(CChainList &list, const std::vector<CPointf> &points)
{
    CChain *c = list.NewChain();
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->AddPoint(points.front());
    c->RecalcRect();
}

// A 2000-pixel sheet's frame whose left and right edges are saw teeth
// (20004 vertices), with a grid of 400 holes: squares, holes crossing
// themselves, holes crossing their neighbours, holes sharing an edge, and
// holes crossing the frame's teeth.
void MakeToothedFrame(CZelDoc &doc)
{
    RECT ws{0, 0, 1999, 1999};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    std::vector<CPointf> frame;
    for (int i = 0; i < 5000; i++)
        frame.insert(frame.end(), {{0, i * 0.4f}, {1, i * 0.4f + 0.2f}});
    frame.push_back({0, 1999});
    for (int i = 4999; i >= 0; i--)
        frame.insert(frame.end(), {{1998, i * 0.4f + 0.2f}, {1999, i * 0.4f}});
    frame.push_back({1999, 0});
    AddFrameRing(*doc.Vectors().EditLines(), frame);
    for (int gy = 0; gy < 20; gy++)
        for (int gx = 0; gx < 20; gx++) {
            const float x = 40.0f + gx * 95.0f, y = 40.0f + gy * 95.0f;
            const int kind = (gy * 20 + gx) % 9;
            if (kind == 1) // a bow-tie
                AddFrameRing(*doc.Vectors().EditLines(), {{x, y}, {x + 40, y + 40}, {x + 40, y}, {x, y + 25}});
            else if (kind == 2) // across its right-hand neighbour
                AddFrameRing(*doc.Vectors().EditLines(), {{x, y}, {x + 120, y + 5}, {x + 120, y + 15}, {x, y + 20}});
            else if (kind == 3) // sharing an edge with a second square
                AddFrameRing(*doc.Vectors().EditLines(), {{x, y}, {x + 20, y}, {x + 20, y + 40}, {x, y + 40}});
            else
                AddFrameRing(*doc.Vectors().EditLines(), {{x, y}, {x + 40, y}, {x + 40, y + 40}, {x, y + 40}});
            if (kind == 3)
                AddFrameRing(*doc.Vectors().EditLines(),
                             {{x + 20, y}, {x + 40, y}, {x + 40, y + 40}, {x + 20, y + 40}});
            if (gx == 0 && kind == 0) // through the teeth
                AddFrameRing(*doc.Vectors().EditLines(), {{0.5f, y}, {20, y}, {20, y + 30}, {0.5f, y + 30}});
        }
}

// Writes the checking script and runs it on the files: one line per file,
// "<name> polygons <n> holes <n> invalid <n> area <a> distinct <n>
// smallest <a> largest <a>" (distinct: polygons of distinct centroids;
// the smallest and largest polygon's area), and a line per invalid
// polygon.
std::string RegionVerdict(const std::string &python, const std::string &script, const std::string &paths)
{
    {
        std::ofstream py(script);
        py << "import sys\n"
              "from osgeo import ogr\n"
              "from shapely import wkb\n"
              "from shapely.validation import explain_validity\n"
              "for path in sys.argv[1:]:\n"
              "    source = ogr.Open(path)\n"
              "    layer = source.GetLayer(0)\n"
              "    n = bad = holes = 0\n"
              "    area = 0.0\n"
              "    areas = []\n"
              "    centres = set()\n"
              "    for f in layer:\n"
              "        if 'POLYGON' not in f.GetGeometryRef().GetGeometryName():\n"
              "            continue\n"
              "        g = wkb.loads(bytes(f.GetGeometryRef().ExportToWkb()))\n"
              "        n += 1\n"
              "        area += g.area\n"
              "        areas.append(g.area)\n"
              "        centres.add((round(g.centroid.x, 3), round(g.centroid.y, 3)))\n"
              "        holes += sum(len(p.interiors) for p in getattr(g, 'geoms', [g]))\n"
              "        if not g.is_valid:\n"
              "            bad += 1\n"
              "            print('invalid', f.GetFID(), explain_validity(g))\n"
              "    print(path.split('/')[-1], 'polygons', n, 'holes', holes, 'invalid', bad, 'area', round(area, 1),\n"
              "          'distinct', len(centres), 'smallest', round(min(areas or [0]), 3),\n"
              "          'largest', round(max(areas or [0]), 3))\n";
    }
    return testcmd::RunCapture(python + " " + script + paths + " 2>&1");
}

// A figure of the verdict's line for the file; -1 when it has none.
double RegionField(const std::string &verdict, const std::string &name, const std::string &what)
{
    const size_t at = verdict.find(name + " polygons");
    if (at == std::string::npos)
        return -1;
    const size_t field = verdict.find(" " + what + " ", at);
    return field == std::string::npos ? -1 : std::stod(verdict.substr(field + what.size() + 2));
}

} // namespace

TEST(RegionExportInterop, OutlinePolygonsAreValidForShapely)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    TempDir dir;
    const std::string sample = dir.File("sample"), generated = dir.File("generated"), frame = dir.File("frame"),
                      sheet = dir.File("sheet");
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument((std::string(ZEL_SOURCE_DIR) + "/samples/map.png").c_str()));
        ExportOutlineRegions(doc, sample);
    }
    {
        // Pixel outlines of every kind: strokes of 1 to 8 pixels, rings,
        // filled areas with holes, text-like marks, specks.
        CZelDoc doc;
        ASSERT_TRUE(GenerateMap(*doc.Raster().EditImage(), 1200, 1200, MapPixels::Bilevel, 63));
        doc.UpdateWorkspaceRect();
        ExportOutlineRegions(doc, generated);
    }
    {
        CZelDoc doc;
        doc.SetQuiet(true);
        MakeToothedFrame(doc);
        ExportRegionFiles(doc, frame);
    }
    // The outlines of a scanned atlas page's hatching, text and blocks
    // touch their holes in every way. The page is made bi-level by
    // ImageMagick, at half grey.
    const std::string sheetScan = SharedDataFile("map-vectorizer/test.tif");
    bool haveSheet = false;
    if (!sheetScan.empty() && testcmd::HaveProgram("convert")) {
        const std::string png = dir.File("sheet.png");
        int status = -1;
        testcmd::RunCapture(
            "convert '" + sheetScan + "' -colorspace Gray -threshold 50% -type bilevel '" + png + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(png.c_str()));
        ExportOutlineRegions(doc, sheet);
        haveSheet = true;
    }
    std::string paths;
    for (const std::string &stem : {sample, generated, frame, sheet})
        if (stem != sheet || haveSheet)
            paths += " " + stem + ".shp " + stem + ".mif";
    const std::string verdict = RegionVerdict(python, dir.File("valid.py"), paths);
    auto count = [&verdict](const std::string &name, const std::string &what) { return RegionField(verdict, name, what); };
    for (const char *file : {"sample.shp", "sample.mif", "generated.shp", "generated.mif", "frame.shp", "frame.mif"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(count(file, "invalid"), 0) << verdict;
        EXPECT_GT(count(file, "polygons"), std::string(file).rfind("frame", 0) == 0 ? 0 : 50) << verdict;
    }
    EXPECT_GT(count("generated.shp", "holes"), 10) << verdict;
    EXPECT_GT(count("generated.mif", "holes"), 10) << verdict;
    EXPECT_GT(count("frame.shp", "holes"), 300) << verdict;
    EXPECT_GT(count("frame.mif", "holes"), 300) << verdict;
    if (haveSheet)
        for (const char *file : {"sheet.shp", "sheet.mif"}) {
            SCOPED_TRACE(file);
            EXPECT_EQ(count(file, "invalid"), 0) << verdict;
            EXPECT_GT(count(file, "polygons"), 200) << verdict;
            EXPECT_GT(count(file, "holes"), 300) << verdict;
        }
}

// Whole sheets: a generated 3000-pixel map (a frame of thousands of holes,
// lines one pixel wide between them) and a real fax page whose outlines
// once gave a hole turned like an outer ring. Every polygon valid, and the
// shapefile and the MIF pair holding the same area.
TEST(RegionExportInterop, EveryPolygonOfWholeSheetsIsValid)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    TempDir dir;
    std::vector<std::string> stems{"map3000"};
    {
        CZelDoc doc;
        ASSERT_TRUE(GenerateMap(*doc.Raster().EditImage(), 3000, 3000, MapPixels::Bilevel, 1));
        doc.UpdateWorkspaceRect();
        ExportOutlineRegions(doc, dir.File("map3000"));
    }
    const std::string fax = SharedDataFile("spandsp/test-data/itu/fax/itu7.pbm");
    if (!fax.empty() && testcmd::HaveProgram("convert")) {
        const std::string png = dir.File("itu7.png");
        int status = -1;
        testcmd::RunCapture("convert '" + fax + "' -type bilevel '" + png + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(png.c_str()));
        ExportOutlineRegions(doc, dir.File("itu7"));
        stems.push_back("itu7");
    } else {
        std::cout << "../shared/data or ImageMagick is absent: the fax page is left out\n";
    }
    std::string paths;
    for (const std::string &stem : stems)
        paths += " " + dir.File(stem) + ".shp " + dir.File(stem) + ".mif";
    const std::string verdict = RegionVerdict(python, dir.File("sheets.py"), paths);
    for (const std::string &stem : stems) {
        SCOPED_TRACE(stem);
        for (const std::string &file : {stem + ".shp", stem + ".mif"}) {
            EXPECT_EQ(RegionField(verdict, file, "invalid"), 0) << verdict;
            EXPECT_GT(RegionField(verdict, file, "polygons"), 300) << verdict;
        }
        // Both writers make the same polygons: the MIF's six decimals move
        // a rebuilt vertex by a millionth at most.
        const double shp = RegionField(verdict, stem + ".shp", "area");
        EXPECT_NEAR(shp, RegionField(verdict, stem + ".mif", "area"), 1e-6 * shp + 1.0) << verdict;
    }
}

// A chain on a sheet georeferenced in degrees: flipped, traced and exported
// through its georeference, as a script runs it. Its specks are rings a few
// centimetres across at a longitude and latitude, whose turn a sum of cross
// products loses; its repair once left slivers a shapefile reader put into
// the wrong polygon, and a cut the six-decimal grid could not take.
TEST(RegionExportInterop, AFlippedSheetInDegreesExportsValidPolygons)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    const std::string sheet = SharedDataFile("map-vectorizer/test.tif");
    if (python.empty() || sheet.empty())
        GTEST_SKIP() << "python3-shapely, python3-gdal or ../shared/data is absent";
    TempDir dir;
    const std::string scan = dir.File("sheet.tif");
    std::filesystem::copy_file(sheet, scan);
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(scan.c_str()));
    for (const char *line : {"ImageFlip Horizontal", "ImageConvert GreyScale", "Vectorize Map Boundary",
                             "ExportVector Region SHP",
                             "ExportVector Region MIF"})
        ASSERT_TRUE(doc.ExecuteScriptLine(line)) << line;
    const std::string verdict =
        RegionVerdict(python, dir.File("valid.py"), " " + dir.File("sheet.SHP") + " " + dir.File("sheet.MIF"));
    for (const char *file : {"sheet.SHP", "sheet.MIF"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(RegionField(verdict, file, "invalid"), 0) << verdict;
        EXPECT_GT(RegionField(verdict, file, "polygons"), 10) << verdict;
    }
}

// A hole that crosses itself is repaired into its two lobes, meeting at
// the point where its edges cross; an island drawn in the larger lobe runs
// out across the other edge near that point. Written as it stands, the
// island would lie over the polygon round the hole: it is cut to the lobes,
// so that no two regions overlap (shapely's intersection of each pair).
TEST(RegionExportInterop, AnIslandInAHoleThatCrossesItselfStaysInsideIt)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    TempDir dir;
    const std::string stem = dir.File("island");
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    RECT ws{0, 0, 119, 99};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    CChainList &lines = *doc.Vectors().EditLines();
    AddFrameRing(lines, {{10, 10}, {100, 10}, {100, 90}, {10, 90}});
    AddFrameRing(lines, {{20, 20}, {80, 70}, {80, 20}, {20, 40}}); // lobes meeting at (37.14, 34.29)
    AddFrameRing(lines, {{45, 28}, {75, 30}, {75, 55}, {60, 45}}); // (45, 28) lies outside both lobes
    ExportRegionFiles(doc, stem);
    {
        std::ofstream py(dir.File("overlap.py"));
        py << "import sys\n"
              "from osgeo import ogr\n"
              "from shapely import wkb\n"
              "for path in sys.argv[1:]:\n"
              "    source = ogr.Open(path)\n"
              "    layer = source.GetLayer(0)\n"
              "    gs = []\n"
              "    for f in layer:\n"
              "        gs.append(wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())))\n"
              "    overlap = sum(gs[i].intersection(gs[j]).area for i in range(len(gs)) for j in range(i + 1, len(gs)))\n"
              "    print(path.split('/')[-1], 'polygons', len(gs), 'invalid', sum(not g.is_valid for g in gs),\n"
              "          'area', round(sum(g.area for g in gs), 6), 'overlap', round(overlap, 9))\n";
    }
    const std::string verdict =
        testcmd::RunCapture(python + " " + dir.File("overlap.py") + " " + stem + ".shp " + stem + ".mif 2>&1");
    for (const char *file : {"island.shp", "island.mif"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(RegionField(verdict, file, "polygons"), 2) << verdict;
        EXPECT_EQ(RegionField(verdict, file, "invalid"), 0) << verdict;
        // The MIF's six decimals put the point where the island's edge
        // leaves the hole a millionth of a pixel off the hole's edge.
        EXPECT_LE(RegionField(verdict, file, "overlap"), file == std::string("island.shp") ? 0.0 : 1e-5) << verdict;
        // The frame less the lobes, and the island's part inside them: no
        // more than the frame.
        EXPECT_LE(RegionField(verdict, file, "area"), 90.0 * 80.0 + 1e-6) << verdict;
    }
}

// A polygon layer made from a scanned grid, as a map technician builds one:
// centre lines, closed into polygons, exported as regions. Every cell is a
// polygon of its own with the cell's area, written once; the outer ring the
// layer holds round the cells is none.
TEST(RegionExportInterop, APolygonLayersCellsAreItsPolygons)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    struct GridCase {
        int columns, rows, stroke, pitch;
    };
    const std::vector<GridCase> grids = {{2, 1, 3, 50}, {2, 2, 1, 24}, {5, 7, 3, 32}, {4, 3, 6, 40}, {30, 30, 2, 26}};
    TempDir dir;
    std::string paths;
    for (const GridCase &g : grids) {
        const std::string stem = dir.File("grid" + std::to_string(g.columns) + "x" + std::to_string(g.rows));
        const int margin = 20, width = 2 * margin + g.columns * g.pitch + g.stroke,
                  height = 2 * margin + g.rows * g.pitch + g.stroke;
        auto image = MakeImage(width, height, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
        for (int y = margin; y < height - margin; y++)
            for (int x = margin; x < width - margin; x++)
                if ((x - margin) % g.pitch < g.stroke || (y - margin) % g.pitch < g.stroke)
                    image->SetPixel1(x, y, 1);
        ASSERT_EQ(WriteTiffImage((stem + ".tif").c_str(), image.get(), TIFF_COMPRESS_CCITT_G4), 1);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.OnOpenDocument((stem + ".tif").c_str()));
        for (const char *line :
             {"Vectorize Map Center", "CreatePolygons 2", "ExportVector Region SHP", "ExportVector Region MIF"})
            ASSERT_TRUE(doc.ExecuteScriptLine(line)) << line;
        paths += " " + stem + ".SHP " + stem + ".MIF";
    }
    const std::string verdict = RegionVerdict(python, dir.File("grids.py"), paths);
    for (const GridCase &g : grids) {
        const std::string name = "grid" + std::to_string(g.columns) + "x" + std::to_string(g.rows);
        for (const std::string &file : {name + ".SHP", name + ".MIF"}) {
            SCOPED_TRACE(file);
            const double cells = g.columns * g.rows, cell = g.pitch * g.pitch;
            EXPECT_EQ(RegionField(verdict, file, "polygons"), cells) << verdict;
            EXPECT_EQ(RegionField(verdict, file, "distinct"), cells) << verdict;
            EXPECT_EQ(RegionField(verdict, file, "invalid"), 0) << verdict;
            EXPECT_EQ(RegionField(verdict, file, "holes"), 0) << verdict;
            // The centre lines meet a pixel off a corner here and there.
            EXPECT_NEAR(RegionField(verdict, file, "smallest"), cell, 2.0) << verdict;
            EXPECT_NEAR(RegionField(verdict, file, "largest"), cell, 2.0) << verdict;
        }
    }
}

namespace {

// Black bars from (x0, y0) to (x1, y1) inclusive.
void FillBox(CRasterImage &image, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            image.SetPixel1(x, y, 1);
}

// A rectangle's outline of stroke s round (x0, y0)-(x1, y1).
void DrawBox(CRasterImage &image, int x0, int y0, int x1, int y1, int s)
{
    FillBox(image, x0, y0, x1, y0 + s - 1);
    FillBox(image, x0, y1 - s + 1, x1, y1);
    FillBox(image, x0, y0, x0 + s - 1, y1);
    FillBox(image, x1 - s + 1, y0, x1, y1);
}

// For each stem: the faces shapely's polygonize finds among the closed
// lines of stem.GEN, against the polygons of stem.SHP and stem.MIF: "<file>
// faces <n> polygons <n> invalid <n> overlaps <n> unmatched <n>", where
// unmatched counts the polygons and faces left over when each polygon takes
// a face of its area.
std::string FaceVerdict(const std::string &python, const std::string &script, const std::string &stems)
{
    {
        std::ofstream py(script);
        py << "import sys\n"
              "from collections import Counter\n"
              "from osgeo import ogr\n"
              "from shapely import wkb\n"
              "from shapely.geometry import LineString\n"
              "from shapely.ops import polygonize, unary_union\n"
              "from shapely.strtree import STRtree\n"
              "def rings(path):\n"
              "    out, cur = [], []\n"
              "    for t in open(path):\n"
              "        f = t.replace(',', ' ').split()\n"
              "        if len(f) == 2:\n"
              "            cur.append((float(f[0]), float(f[1])))\n"
              "        elif cur:\n"
              "            out.append(cur)\n"
              "            cur = []\n"
              "    return [r for r in out if len(r) > 3 and r[0] == r[-1]]\n"
              "for stem in sys.argv[1:]:\n"
              "    faces = list(polygonize(unary_union([LineString(r) for r in rings(stem + '.GEN')])))\n"
              "    want = Counter(round(f.area, 2) for f in faces)\n"
              "    for ext in ('.SHP', '.MIF'):\n"
              "        source = ogr.Open(stem + ext)\n"
              "        layer = source.GetLayer(0)\n"
              "        ps = [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())) for f in layer\n"
              "              if 'POLYGON' in f.GetGeometryRef().GetGeometryName()]\n"
              "        tree, at = STRtree(ps), {id(p): i for i, p in enumerate(ps)}\n"
              "        overlaps = sum(1 for i, p in enumerate(ps) for q in tree.query(p)\n"
              "                       if at[id(q)] > i and p.intersection(q).area > 1e-6)\n"
              "        got = Counter(round(p.area, 2) for p in ps)\n"
              "        unmatched = sum(((got - want) + (want - got)).values())\n"
              "        print(stem.split('/')[-1] + ext, 'faces', len(faces), 'polygons', len(ps), 'invalid',\n"
              "              sum(not p.is_valid for p in ps), 'overlaps', overlaps, 'unmatched', unmatched)\n";
    }
    return testcmd::RunCapture(python + " " + script + stems + " 2>&1");
}

double FaceField(const std::string &verdict, const std::string &file, const std::string &what)
{
    const size_t at = verdict.find(file + " faces");
    if (at == std::string::npos)
        return -1;
    const size_t field = verdict.find(" " + what + " ", at);
    return field == std::string::npos ? -1 : std::stod(verdict.substr(field + what.size() + 2));
}

} // namespace

// A polygon layer's regions are the faces of its lines, as shapely's
// polygonize finds them in the GEN file beside: a part of one face (a
// building), an island (a hole of its cell and a face of its own), a grid
// built twice, a square drawn as four lines, and real sheets; each face
// once, none lost, no two overlapping.
TEST(RegionExportInterop, APolygonLayersRegionsAreTheFacesOfItsLines)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, shapely.ops, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    TempDir dir;
    struct Case {
        std::string name;
        int polygons; // -1: whatever the sheet holds
        std::function<void(CRasterImage &)> draw;
        std::string image;
        int builds = 1;
    };
    const auto grid = [](CRasterImage &image) {
        DrawBox(image, 20, 20, 120, 120, 3);
        FillBox(image, 69, 20, 71, 120);
        FillBox(image, 20, 69, 120, 71);
    };
    std::vector<Case> cases = {
        {"building", 5, [&](CRasterImage &image) {
             grid(image);
             DrawBox(image, 200, 60, 320, 160, 3);
             FillBox(image, 318, 40, 320, 60); // lines that end in the open
             FillBox(image, 160, 158, 200, 160);
         }, ""},
        {"island", 5, [&](CRasterImage &image) {
             grid(image);
             DrawBox(image, 32, 32, 52, 52, 1);
         }, ""},
        {"twice", 35, [](CRasterImage &image) {
             for (int i = 0; i <= 5; i++)
                 FillBox(image, 20 + 50 * i, 20, 22 + 50 * i, 372);
             for (int j = 0; j <= 7; j++)
                 FillBox(image, 20, 20 + 50 * j, 272, 22 + 50 * j);
         }, "", 2},
    };
    const auto made = testcmd::SheetAsGroup4(SharedDataFile("spandsp/test-data/itu/fax/itu2.pbm"), dir.File("itu2.tif"));
    ASSERT_NE(made, testcmd::Made::Failed);
    if (made == testcmd::Made::Done)
        cases.push_back({"itu2", 52, {}, dir.File("itu2.tif")});
    if (const std::string sheet = SharedDataFile("libtiff/test/images/testfax4.tiff"); !sheet.empty()) {
        std::filesystem::copy_file(sheet, dir.File("testfax4.tif"));
        cases.push_back({"testfax4", -1, {}, dir.File("testfax4.tif")});
    }
    std::string stems;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = dir.File(c.name);
        std::string image = c.image;
        if (c.draw) {
            auto drawn = MakeImage(420, 400, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
            c.draw(*drawn);
            image = stem + ".tif";
            ASSERT_EQ(WriteTiffImage(image.c_str(), drawn.get(), TIFF_COMPRESS_CCITT_G4), 1);
        }
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
        ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));
        for (int b = 0; b < c.builds; b++)
            ASSERT_TRUE(doc.ExecuteScriptLine("CreatePolygons 2"));
        for (const char *line : {"ExportVector GEN", "ExportVector Region SHP", "ExportVector Region MIF"})
            ASSERT_TRUE(doc.ExecuteScriptLine(line)) << line;
        stems += " " + stem;
    }
    {
        // A square drawn as four lines, its layer built.
        const std::string stem = dir.File("square");
        auto blank = MakeImage(200, 200, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
        ASSERT_EQ(WriteTiffImage((stem + ".tif").c_str(), blank.get(), TIFF_COMPRESS_CCITT_G4), 1);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.OnOpenDocument((stem + ".tif").c_str()));
        const std::vector<CPointf> corners{{10, 10}, {110, 10}, {110, 110}, {10, 110}};
        for (size_t i = 0; i < 4; i++) {
            CChain *side = doc.Vectors().EditLines()->NewChain();
            side->AddPoint(corners[i]);
            side->AddPoint(corners[(i + 1) % 4]);
            side->RecalcRect();
        }
        for (const char *line : {"CreatePolygons 2", "ExportVector GEN", "ExportVector Region SHP", "ExportVector Region MIF"})
            ASSERT_TRUE(doc.ExecuteScriptLine(line)) << line;
        cases.push_back({"square", 1, {}, ""});
        stems += " " + stem;
    }
    const std::string verdict = FaceVerdict(python, dir.File("faces.py"), stems);
    for (const Case &c : cases)
        for (const std::string &file : {c.name + ".SHP", c.name + ".MIF"}) {
            SCOPED_TRACE(file);
            const double faces = FaceField(verdict, file, "faces");
            EXPECT_GT(faces, 0) << verdict;
            if (c.polygons >= 0) {
                EXPECT_EQ(faces, c.polygons) << verdict;
            }
            EXPECT_EQ(FaceField(verdict, file, "polygons"), faces) << verdict;
            EXPECT_EQ(FaceField(verdict, file, "unmatched"), 0) << verdict;
            EXPECT_EQ(FaceField(verdict, file, "invalid"), 0) << verdict;
            EXPECT_EQ(FaceField(verdict, file, "overlaps"), 0) << verdict;
        }
}

namespace {

// Glyph shapes whose outlines touch themselves at a vertex, as strings of
// pixels: a figure of eight whose rings share a corner pixel, a "B" whose
// bowls pinch, rings touching themselves inside and out, a thin loop
// inside a stroke, and a loop that an outline passes through its first
// pixel (where its walk starts) on the way to the rest of the glyph.
const std::vector<std::vector<std::string>> &TouchingGlyphs()
{
    static const std::vector<std::vector<std::string>> glyphs = {
        {"....###.", "...#.#.#", "...#.#.#", "...#..#.", "...#....", "...#....", "...####."},
        {"#######......", "#.....#......", "#.....#......", "#.....#......", "#######......", "......#######",
         "......#.....#", "......#.....#", "......#######"},
        {"######..", "##...##.", "##...##.", "..###...", "##...##.", "##...##.", "######.."},
        {"..#####", ".#....#", "#.....#", "#.....#", "#######"},
        {"...####", ".#....#", "#.#...#", "#..#..#", "#######"},
        {"#########", "####.####", "###.#.###", "####.####", "#########"},
    };
    return glyphs;
}

// Each glyph as drawn, mirrored, turned upside down and both, and
// transposed (so that each of its pinches is somewhere the first pixel of
// its outline), at one and two pixels a cell.
void DrawTouchingGlyphs(CRasterImage &image)
{
    int x0 = 10, y0 = 10;
    for (const std::vector<std::string> &g : TouchingGlyphs()) {
        std::vector<std::vector<std::string>> forms(5, g);
        for (std::string &row : forms[1])
            std::reverse(row.begin(), row.end());
        std::reverse(forms[2].begin(), forms[2].end());
        forms[3] = forms[2];
        for (std::string &row : forms[3])
            std::reverse(row.begin(), row.end());
        forms[4].assign(g[0].size(), std::string(g.size(), '.'));
        for (size_t y = 0; y < g.size(); y++)
            for (size_t x = 0; x < g[0].size(); x++)
                forms[4][x][y] = g[y][x];
        for (const std::vector<std::string> &form : forms)
            for (int scale = 1; scale <= 2; scale++) {
                for (size_t y = 0; y < form.size(); y++)
                    for (size_t x = 0; x < form[y].size(); x++)
                        if (form[y][x] == '#') {
                            const int px = x0 + static_cast<int>(x) * scale, py = y0 + static_cast<int>(y) * scale;
                            FillBox(image, px, py, px + scale - 1, py + scale - 1);
                        }
                x0 += static_cast<int>(form[0].size()) * scale + 6;
                if (x0 > static_cast<int>(image.width) - 40) {
                    x0 = 10;
                    y0 += 32;
                }
            }
    }
}

} // namespace

// Glyphs whose outlines touch themselves at a vertex, traced from grey and
// from bi-level pixels and exported as regions: no two polygons overlap,
// each is valid, and together they cover what the traced rings bound (the
// rings of the GEN beside, each made valid, taken even-odd), as shapely
// measures it.
TEST(RegionExportInterop, GlyphsTouchingThemselvesGiveNoOverlappingPolygons)
{
    const std::string python = testcmd::FindPythonWith("shapely.validation, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    TempDir dir;
    auto drawn = MakeImage(420, 260, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    DrawTouchingGlyphs(*drawn);
    const std::string image = dir.File("glyphs.tif");
    ASSERT_EQ(WriteTiffImage(image.c_str(), drawn.get(), TIFF_COMPRESS_CCITT_G4), 1);
    std::string stems;
    for (const char *kind : {"grey", "bits"}) {
        const std::string folder = dir.File(kind);
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(image, folder + "/glyphs.tif");
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.OnOpenDocument((folder + "/glyphs.tif").c_str()));
        if (std::string(kind) == "grey") {
            ASSERT_TRUE(doc.ExecuteScriptLine("ImageConvert GreyScale"));
        }
        for (const char *line :
             {"Vectorize Map Boundary", "ExportVector GEN", "ExportVector Region SHP", "ExportVector Region MIF"})
            ASSERT_TRUE(doc.ExecuteScriptLine(line)) << line;
        stems += " " + folder + "/glyphs";
    }
    const std::string script = dir.File("glyphs.py");
    {
        std::ofstream py(script);
        py << "import sys\n"
              "from osgeo import ogr\n"
              "from shapely import wkb\n"
              "from shapely.geometry import Polygon\n"
              "from shapely.ops import unary_union\n"
              "from shapely.validation import make_valid\n"
              "def rings(path):\n"
              "    out, cur = [], []\n"
              "    for t in open(path):\n"
              "        f = t.replace(',', ' ').split()\n"
              "        if len(f) == 2:\n"
              "            cur.append((float(f[0]), float(f[1])))\n"
              "        elif cur:\n"
              "            out.append(cur)\n"
              "            cur = []\n"
              "    return [r for r in out if len(r) > 3 and r[0] == r[-1]]\n"
              "for stem in sys.argv[1:]:\n"
              "    ink = Polygon()\n"
              "    for r in rings(stem + '.GEN'):\n"
              "        ink = ink.symmetric_difference(make_valid(Polygon(r)))\n"
              "    for ext in ('.SHP', '.MIF'):\n"
              "        source = ogr.Open(stem + ext)\n"
              "        layer = source.GetLayer(0)\n"
              "        ps = [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())) for f in layer\n"
              "              if 'POLYGON' in f.GetGeometryRef().GetGeometryName()]\n"
              "        overlaps = sum(1 for i in range(len(ps)) for j in range(i + 1, len(ps))\n"
              "                       if ps[i].intersection(ps[j]).area > 1e-9)\n"
              "        total = sum(p.area for p in ps)\n"
              "        print(stem.split('/')[-2] + ext, 'polygons', len(ps), 'invalid', sum(not p.is_valid for p in ps),\n"
              "              'overlaps', overlaps, 'missing', round(abs(total - ink.area), 6),\n"
              "              'beside', round(unary_union(ps).symmetric_difference(ink).area, 6))\n";
    }
    const std::string verdict = testcmd::RunCapture(python + " " + script + stems + " 2>&1");
    for (const char *file : {"grey.SHP", "grey.MIF", "bits.SHP", "bits.MIF"}) {
        SCOPED_TRACE(file);
        const size_t at = verdict.find(std::string(file) + " polygons");
        ASSERT_NE(at, std::string::npos) << verdict;
        const std::string line = verdict.substr(at, verdict.find('\n', at) - at);
        const auto field = [&line](const std::string &what) {
            const size_t f = line.find(" " + what + " ");
            return f == std::string::npos ? -1.0 : std::stod(line.substr(f + what.size() + 2));
        };
        EXPECT_GE(field("polygons"), 50) << verdict;
        EXPECT_EQ(field("invalid"), 0) << verdict;
        EXPECT_EQ(field("overlaps"), 0) << verdict;
        EXPECT_LT(field("missing"), 1e-3) << verdict;
        EXPECT_LT(field("beside"), 1e-3) << verdict;
    }
}

// A building drawn with walls of 2 and 3 pixels round three rooms, traced
// and smoothed as a map technician smooths outlines: smoothing pushes the
// rooms' rings across the outer wall's (a B-spline of the few vertices of
// a rectangle moves them far), yet each room stays a hole of the building,
// cut to it, never a polygon over it.
TEST(RegionExportInterop, SmoothedRoomsStayHolesOfTheirBuilding)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    TempDir dir;
    auto drawn = MakeImage(220, 160, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    DrawBox(*drawn, 20, 20, 199, 139, 3);
    FillBox(*drawn, 90, 23, 91, 136);   // between the west room and the others
    FillBox(*drawn, 92, 80, 196, 82);   // between the north-east and south-east rooms
    const std::string image = dir.File("building.tif");
    ASSERT_EQ(WriteTiffImage(image.c_str(), drawn.get(), TIFF_COMPRESS_CCITT_G4), 1);
    std::string files;
    for (const char *smooth : {"", "BSpline 2", "LineSmooth 1.0"}) {
        const std::string folder = dir.File(*smooth ? std::string(smooth).substr(0, 5) : "plain");
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(image, folder + "/building.tif");
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.OnOpenDocument((folder + "/building.tif").c_str()));
        ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Boundary"));
        if (*smooth) {
            ASSERT_TRUE(doc.ExecuteScriptLine(smooth)) << smooth;
        }
        ASSERT_TRUE(doc.ExecuteScriptLine("ExportVector Region SHP"));
        ASSERT_TRUE(doc.ExecuteScriptLine("ExportVector Region MIF"));
        files += " " + folder + "/building.SHP " + folder + "/building.MIF";
    }
    {
        std::ofstream py(dir.File("rooms.py"));
        py << "import sys\n"
              "from osgeo import ogr\n"
              "from shapely import wkb\n"
              "for path in sys.argv[1:]:\n"
              "    source = ogr.Open(path)\n"
              "    gs = [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())) for f in source.GetLayer(0)\n"
              "          if 'POLYGON' in f.GetGeometryRef().GetGeometryName()]\n"
              "    overlap = sum(gs[i].intersection(gs[j]).area for i in range(len(gs)) for j in range(i + 1, len(gs)))\n"
              "    print('/'.join(path.split('/')[-2:]), 'polygons', len(gs), 'invalid', sum(not g.is_valid for g in gs),\n"
              "          'holes', sum(len(p.interiors) for g in gs for p in getattr(g, 'geoms', [g])),\n"
              "          'area', round(sum(g.area for g in gs), 3), 'overlap', round(overlap, 6))\n";
    }
    const std::string verdict = testcmd::RunCapture(python + " " + dir.File("rooms.py") + files + " 2>&1");
    for (const char *file : {"plain/building.SHP", "plain/building.MIF", "BSpli/building.SHP", "BSpli/building.MIF",
                             "LineS/building.SHP", "LineS/building.MIF"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(RegionField(verdict, file, "polygons"), 1) << verdict;
        EXPECT_EQ(RegionField(verdict, file, "invalid"), 0) << verdict;
        EXPECT_LE(RegionField(verdict, file, "overlap"), 1e-6) << verdict;
        // The walls' ink at most: the rooms are cut out of the building.
        EXPECT_LE(RegionField(verdict, file, "area"), 180.0 * 120.0 - 3 * 60.0 * 50.0) << verdict;
    }
    // Unsmoothed and lightly smoothed, the three rooms are its holes.
    EXPECT_EQ(RegionField(verdict, "plain/building.SHP", "holes"), 3) << verdict;
    EXPECT_EQ(RegionField(verdict, "LineS/building.SHP", "holes"), 3) << verdict;
}
