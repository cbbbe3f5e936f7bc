// Shapefile sets read by GDAL's ogrinfo: our exports (geometry type, count,
// extent, fields, IDs, Z, a hole as an interior ring and the rings'
// orientation), and real sets from ../shared/data, which our import must
// read part for part as GDAL does, the damaged one included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/ShpTestSupport.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

std::string Ogrinfo(const std::string &args)
{
    return testcmd::RunCapture("ogrinfo -ro " + args + " 2>&1");
}

std::string Match(const std::string &text, const std::string &pattern)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string("<none>");
}

// The signed area of the first ring of a WKT polygon (negative: clockwise).
double FirstRingArea(const std::string &wkt)
{
    const size_t open = wkt.find("((");
    const size_t close = wkt.find(')', open);
    std::vector<double> v;
    std::string ring = wkt.substr(open + 2, close - open - 2);
    for (char &c : ring)
        if (c == ',')
            c = ' ';
    double d;
    std::istringstream in(ring);
    while (in >> d)
        v.push_back(d);
    // Numbers per vertex: those before the first comma.
    std::istringstream first(wkt.substr(open + 2, wkt.find(',', open) - open - 2));
    size_t stride = 0;
    while (first >> d)
        stride++;
    double s = 0;
    for (size_t i = 0; i + 2 * stride <= v.size(); i += stride)
        s += v[i] * v[i + stride + 1] - v[i + stride] * v[i + 1];
    return s / 2;
}

// Coordinate lists in ogrinfo's geometries: one per point, line part or ring.
long CountParts(const std::string &out, long *geometries)
{
    long parts = 0;
    *geometries = 0;
    std::istringstream in(out);
    std::string line;
    // Plain prefix tests: a regular expression overflows the stack on the
    // long lines of real sets.
    static const char *const kinds[] = {"POINT ", "LINESTRING ", "POLYGON ", "MULTILINESTRING ", "MULTIPOLYGON "};
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(' ');
        if (start == 0 || start == std::string::npos || line.find("EMPTY") != std::string::npos)
            continue;
        bool isGeometry = false;
        for (const char *k : kinds)
            isGeometry = isGeometry || line.compare(start, std::strlen(k), k) == 0;
        if (!isGeometry)
            continue;
        ++*geometries;
        for (size_t i = 0; i + 1 < line.size(); i++)
            if (line[i] == '(' && line[i + 1] != '(')
                parts++;
    }
    return parts;
}

} // namespace

TEST(ShapefileInterop, GdalReadsOurSets)
{
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    TempDir dir;
    CChainList lines;
    lines.AddAttributeColumn("NAME");
    AddLine(lines, 0, 7, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}})->SetAttribute(0, "square");
    AddLine(lines, 0, 3, {{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}});
    AddLine(lines, 0, 12, {{10, 20}, {30, 5}});
    const RECT ws{0, 0, 200, 100};
    const CExportMapping flip = CExportMapping::VerticalFlip(ws);

    ASSERT_EQ(CAVFile(dir.File("lines.shp"), lines, ws, flip, FALSE).Export(FALSE, FALSE), WriteStatus::Written);
    std::string out = Ogrinfo("-al -so " + dir.File("lines.shp"));
    EXPECT_EQ(Match(out, "Geometry: ([^\\n]*)"), "Line String") << out;
    EXPECT_EQ(Match(out, "Feature Count: ([0-9]+)"), "3");
    EXPECT_EQ(Match(out, "Extent: ([^\\n]*)"), "(0.000000, 0.000000) - (200.000000, 100.000000)");
    EXPECT_EQ(Match(out, "(ID: [^\\n]*)"), "ID: Integer64 (16.0)");
    EXPECT_EQ(Match(out, "(NAME: [^\\n]*)"), "NAME: String (30.0)");
    out = Ogrinfo("-al " + dir.File("lines.shp"));
    EXPECT_EQ(Match(out, "ID \\(Integer64\\) = ([0-9]+)"), "7");
    EXPECT_EQ(Match(out, "NAME \\(String\\) = ([^\\n]*)"), "square");
    EXPECT_NE(out.find("LINESTRING (10 80,30 95)"), std::string::npos) << out;

    ASSERT_EQ(CAVFile(dir.File("poly.shp"), lines, ws, flip, TRUE).Export(TRUE, TRUE), WriteStatus::Written);
    out = Ogrinfo("-al -so " + dir.File("poly.shp"));
    EXPECT_NE(Match(out, "Geometry: ([^\\n]*)").find("3D"), std::string::npos) << out;
    EXPECT_NE(Match(out, "Geometry: ([^\\n]*)").find("Polygon"), std::string::npos) << out;
    EXPECT_EQ(Match(out, "Feature Count: ([0-9]+)"), "1");
    EXPECT_EQ(Match(out, "(ID: [^\\n]*)"), "ID: Real (16.4)");
    out = Ogrinfo("-al " + dir.File("poly.shp"));
    const std::string wkt = Match(out, "\\n\\s*(POLYGON[^\\n]*)");
    long geometries = 0;
    EXPECT_EQ(CountParts(out, &geometries), 2) << "the hole is an interior ring: " << wkt;
    EXPECT_LT(FirstRingArea(wkt), 0.0) << "outer ring clockwise: " << wkt;
    EXPECT_NE(wkt.find("((0 100 7 0,"), std::string::npos) << "Z is the outer ring's ID: " << wkt;

    CPtList points;
    points.AddPoint(5, 10, 4, 3, 0);
    points.AddPoint(15, 30, 9, 3, 0);
    ASSERT_EQ(CAVFile(dir.File("pts.shp"), points, ws, CExportMapping::Image()).Export(FALSE, TRUE),
              WriteStatus::Written);
    out = Ogrinfo("-al " + dir.File("pts.shp"));
    EXPECT_NE(Match(out, "Geometry: ([^\\n]*)").find("3D"), std::string::npos) << out;
    EXPECT_EQ(Match(out, "Feature Count: ([0-9]+)"), "2");
    EXPECT_NE(out.find("POINT Z"), std::string::npos) << out;
    EXPECT_NE(out.find("(15 30 9 0)"), std::string::npos) << out;
}

TEST(ShapefileInterop, RealSetsImportAsGdalReadsThem)
{
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    const char *const files[] = {
        // Not 3dpoints.shp: its index points two records into the middle of
        // others, which GDAL follows; the main file itself is whole.
        "shapelib/tests/shape_eg_data/pline.shp",
        "shapelib/tests/shape_eg_data/polygon.shp",
        "shapelib/tests/shape_eg_data/brklinz.shp",
        "shapelib/tests/shape_eg_data/mexico/cities.shp",
        "shapelib/tests/shape_eg_data/mexico/rivers.shp",
        "mapserver/msautotest/misc/data/WORLD_TESTPOLY_UPPERCASE.SHP",
        "mapserver/msautotest/api/data/mn_counties.shp",
        "mapserver/msautotest/misc/data/shp_encoding/encoding_1251.shp",
        "pyshp/tests/shapefiles/blockgroups.shp",
        "pyshp/tests/shapefiles/corrupt_too_long.shp",
        "fiona/tests/data/coutwildrnp.shp",
        "rgdal/inst/vectors/kiritimati_primary_roads.shp",
    };
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    for (const char *name : files) {
        const std::string path = SharedDataFile(name);
        if (path.empty())
            GTEST_SKIP() << "../shared/data is absent";
        long geometries = 0;
        const long parts = CountParts(Ogrinfo("-al -q " + path), &geometries);
        CChainList lines;
        CPtList points;
        CVectorReadTarget target;
        target.lines = &lines;
        target.points = &points;
        ASSERT_TRUE(VectorFormats().ReaderForPath(path)->Read(path, CExportMapping::Image(), target)) << name;
        EXPECT_GT(parts, 0) << name;
        EXPECT_EQ(lines.GetCount() + points.GetCount(), parts) << name;
    }
}

TEST(ShapefileInterop, RegionPolygonsAreValidForShapely)
{
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    const std::string python = testcmd::FindPythonWith("shapely");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely is not installed";
    TempDir dir;
    CChainList lines;
    // Pixel outlines as the tracer gives them: two squares touching at a
    // corner in one ring; a square whose outline runs round a hole touching
    // it at a corner; a speck collapsed to a 3-point ring; repeated vertices.
    AddLine(lines, 0, 1, {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}, {0, 0}});
    AddLine(lines, 0, 2, {{30, 0}, {50, 0}, {50, 20}, {30, 20}, {30, 10}, {35, 15}, {40, 10}, {35, 5}, {30, 10},
                          {30, 0}});
    AddLine(lines, 0, 3, {{60, 0}, {61, 0}, {60, 0}});
    AddLine(lines, 0, 4, {{70, 0}, {80, 0}, {80, 0}, {80, 10}, {70, 10}, {70, 10}, {70, 0}});
    const RECT ws{0, 0, 100, 100};
    ASSERT_EQ(CAVFile(dir.File("regions.shp"), lines, ws, CExportMapping::VerticalFlip(ws), TRUE).Export(FALSE, FALSE),
              WriteStatus::Written);
    const std::string out = Ogrinfo("-al " + dir.File("regions.shp"));
    const std::string script = dir.File("valid.py");
    {
        std::ofstream py(script);
        py << "import sys\nfrom shapely import wkt\nn = bad = 0\n"
              "for l in open(sys.argv[1]):\n"
              "    l = l.strip()\n"
              "    if l.startswith('POLYGON') or l.startswith('MULTIPOLYGON'):\n"
              "        g = wkt.loads(l)\n"
              "        n += 1\n"
              "        bad += not g.is_valid\n"
              "        print(g.geom_type, len(getattr(g, 'geoms', [g])), g.area, g.is_valid)\n"
              "print('polygons', n, 'invalid', bad)\n";
    }
    const std::string listing = dir.File("ogr.txt");
    {
        std::ofstream o(listing);
        o << out;
    }
    const std::string verdict = testcmd::RunCapture(python + " " + script + " " + listing);
    // The speck is gone; the touching squares are two parts, the square
    // with the touching hole one part with a hole; no vertex repeats.
    EXPECT_NE(verdict.find("polygons 3 invalid 0"), std::string::npos) << verdict << out;
    EXPECT_NE(verdict.find("MultiPolygon 2 200.0 True"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("Polygon 1 350.0 True"), std::string::npos) << verdict;
    EXPECT_NE(out.find("POLYGON ((70 100,80 100,80 90,70 90,70 100))"), std::string::npos) << out;
}
