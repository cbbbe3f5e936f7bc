// The 3-D model exports land where the grid lies: DXF faces read by ezdxf
// and binary STL read number by number have easting and northing as X and
// Y and the elevation as Z, for an ASCII grid and for a DEM (whose rows
// are its profiles); the STL stays a closed solid for admesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/OpenGLDoc.h"
#include "formats/ElevationGrid.h"
#include "formats/GridExportSupport.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

struct MapPoint {
    double x, y, z;
};

// The corners of every 3DFACE as ezdxf reads them.
std::vector<MapPoint> EzdxfFaceCorners(const std::string &python, const std::string &path, const TempDir &dir)
{
    const std::string script = dir.File("faces.py");
    WriteFileBytes(script, "import sys, ezdxf\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "for e in doc.modelspace().query('3DFACE'):\n"
                           "    for v in (e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3):\n"
                           "        print(repr(v.x), repr(v.y), repr(v.z))\n");
    int status = 0;
    const std::string out = testcmd::RunCapture(python + " '" + script + "' '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<MapPoint> corners;
    std::istringstream in(out);
    MapPoint p;
    while (in >> p.x >> p.y >> p.z)
        corners.push_back(p);
    return corners;
}

// The vertices of every facet of a binary STL, plus the origin its header
// names ("origin east north" after the title), as a reader of the file
// would place them.
std::vector<MapPoint> StlVertices(const std::string &bytes)
{
    std::vector<MapPoint> vertices;
    if (bytes.size() < 84)
        return vertices;
    double east = 0.0, north = 0.0;
    const std::string header = bytes.substr(0, 80);
    const size_t at = header.find("origin ");
    if (at != std::string::npos) {
        EXPECT_EQ(std::sscanf(header.c_str() + at, "origin %lf %lf", &east, &north), 2) << header;
    }
    uint32_t count;
    std::memcpy(&count, bytes.data() + 80, 4);
    EXPECT_EQ(bytes.size(), 84 + 50 * uint64_t(count));
    for (uint32_t t = 0; t < count && 84 + 50 * uint64_t(t + 1) <= bytes.size(); t++)
        for (int v = 0; v < 3; v++) {
            float f[3];
            std::memcpy(f, bytes.data() + 84 + 50 * t + 12 + 12 * v, 12);
            vertices.push_back({f[0] + east, f[1] + north, f[2]});
        }
    return vertices;
}

// Grid nodes by their map position in eighths of a unit.
using NodeKey = std::pair<long, long>;
NodeKey KeyOf(double x, double y)
{
    return {std::lround(8 * x), std::lround(8 * y)};
}

// Every point is either on the base, 40 below the lowest elevation, or a
// node of the grid at its elevation times the exaggeration above the
// lowest; and the points span the grid's nodes.
void ExpectOnTheGrid(const std::vector<MapPoint> &points, const std::map<NodeKey, double> &nodes, double lowest,
                     double exaggeration, double tolerance)
{
    ASSERT_FALSE(points.empty());
    double west = 1e300, east = -1e300, south = 1e300, north = -1e300;
    for (const auto &[node, z] : nodes) {
        west = std::min(west, node.first / 8.0);
        east = std::max(east, node.first / 8.0);
        south = std::min(south, node.second / 8.0);
        north = std::max(north, node.second / 8.0);
    }
    int base = 0, top = 0;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const MapPoint &p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        if (std::fabs(p.z - (lowest - 40)) <= tolerance) {
            base++;
            continue;
        }
        EXPECT_NEAR(p.x * 8, std::round(p.x * 8), 8 * tolerance) << p.x;
        EXPECT_NEAR(p.y * 8, std::round(p.y * 8), 8 * tolerance) << p.y;
        const auto node = nodes.find(KeyOf(p.x, p.y));
        ASSERT_NE(node, nodes.end()) << p.x << " " << p.y << " " << p.z;
        EXPECT_NEAR(p.z, lowest + exaggeration * (node->second - lowest), tolerance) << p.x << " " << p.y;
        top++;
    }
    EXPECT_GT(base, 0);
    EXPECT_GT(top, 0);
    EXPECT_NEAR(minX, west, tolerance);
    EXPECT_NEAR(maxX, east, tolerance);
    EXPECT_NEAR(minY, south, tolerance);
    EXPECT_NEAR(maxY, north, tolerance);
}

long AdmeshCount(const std::string &report, const std::string &label)
{
    const size_t at = report.find(label);
    if (at == std::string::npos)
        return -1;
    const size_t colon = report.find(':', at);
    return colon == std::string::npos ? -1 : std::atol(report.c_str() + colon + 1);
}

} // namespace

TEST(ModelMapAxesInterop, FacesAndStlInMapUnitsWithHeightUp)
{
    const std::string python = testcmd::FindPythonWith("ezdxf");
    if (python.empty() || !testcmd::HaveProgram("admesh"))
        GTEST_SKIP() << "python3-ezdxf or admesh is not installed";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;

    // ASCII grids in UTM, row 0 the northern one: 10 m cells with nodes at
    // eastings 400005..400045 and northings 4600005..4600025, and 2.25 m
    // cells off the whole metres, which a float holds near a northing of
    // 4.6e6 only to half a metre.
    struct Grid {
        double west, south, cell;
    };
    for (const Grid grid : {Grid{400000, 4600000, 10}, Grid{400000.375, 4600000.125, 2.25}})
    for (double exaggeration : {1.0, 2.0}) {
        SCOPED_TRACE("cell " + std::to_string(grid.cell) + ", exaggeration " + std::to_string(exaggeration));
        std::ostringstream text;
        text.precision(12);
        text << "ncols 5\nnrows 3\nxllcorner " << grid.west << "\nyllcorner " << grid.south << "\ncellsize "
             << grid.cell << "\nNODATA_value -9999\n";
        std::map<NodeKey, double> gridNodes;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 5; c++) {
                const double h = 300 + 7 * r + (c == 2 ? 25 : 3 * c);
                text << h << " ";
                gridNodes[KeyOf(grid.west + grid.cell * (c + 0.5), grid.south + grid.cell * (2 - r + 0.5))] = h;
            }
            text << "\n";
        }
        WriteFileBytes(dir.File("utm.grd"), text.str());

        COpenGLDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir.File("utm.grd")));
        ASSERT_TRUE(doc.ExportModel(dir.File("utm.dxf"), static_cast<float>(exaggeration)));
        ExpectOnTheGrid(EzdxfFaceCorners(python, dir.File("utm.dxf"), dir), gridNodes, 300, exaggeration, 1e-6);
        ASSERT_TRUE(doc.ExportModel(dir.File("utm.stl"), static_cast<float>(exaggeration)));
        ExpectOnTheGrid(StlVertices(ReadFileBytes(dir.File("utm.stl"))), gridNodes, 300, exaggeration, 1e-3);

        int status = 0;
        const std::string report = testcmd::RunCapture("admesh '" + dir.File("utm.stl") + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << report;
        EXPECT_EQ(AdmeshCount(report, "Number of facets"), static_cast<long>(StlTriangleCount(5, 3))) << report;
        for (const char *fault : {"Normals fixed", "Facets reversed", "Backwards edges", "Edges fixed"})
            EXPECT_EQ(AdmeshCount(report, fault), 0) << fault << "\n" << report;
    }
}

// A DEM holds its profiles, west to east, as the grid's rows: its faces
// still run east along X and north along Y, where GDAL places the DEM's
// nodes, with the slope's elevations rising to the east.
TEST(ModelMapAxesInterop, DemFacesLieWhereGdalPlacesTheDem)
{
    const std::string python = testcmd::FindPythonWith("ezdxf");
    if (python.empty() || !testcmd::HaveProgram("gdalinfo"))
        GTEST_SKIP() << "python3-ezdxf or gdalinfo is not installed";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    CZelDoc sheet;
    sheet.SetQuiet(TRUE);
    MakeSlope(sheet); // IDs 100 to 130 from x = 10 to 160
    sheet.Georef().EditWorldFile()->Set(10.0, 0.0, 400000.0, 0.0, -10.0, 4600000.0);
    sheet.Georef().SetCoordSys("EPSG:32633");
    const std::string dem = dir.File("slope.dem");
    ASSERT_TRUE(sheet.ExportVector(dem.c_str(), kExportDem));
    const std::string info = testcmd::RunCapture("gdalinfo '" + dem + "' 2>/dev/null");
    double west, north, east, south;
    ASSERT_TRUE(GdalCorners(info, &west, &north, &east, &south)) << info;
    long long w = 0, h = 0;
    ASSERT_TRUE(GdalSize(info, &w, &h)) << info;
    const double cellY = (north - south) / h;

    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dem));
    ASSERT_TRUE(doc.ExportModel(dir.File("slope.dxf"), 1.0f));
    const std::vector<MapPoint> corners = EzdxfFaceCorners(python, dir.File("slope.dxf"), dir);
    ASSERT_FALSE(corners.empty());
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    double lowest = 1e300, westTop = -1e300, eastTop = -1e300;
    for (const MapPoint &p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        lowest = std::min(lowest, p.z);
    }
    for (const MapPoint &p : corners) {
        if (p.z == lowest)
            continue;
        // The DEM holds whole units, truncated.
        EXPECT_GE(p.z, 99.0 - 1e-6);
        EXPECT_LE(p.z, 130.0 + 1e-6);
        // The first and the last contour (pixels 10 and 160): the nodes
        // beyond them have no height.
        if (std::fabs(p.x - 400100.0) < 1e-3)
            westTop = std::max(westTop, p.z);
        if (std::fabs(p.x - 401600.0) < 1e-3)
            eastTop = std::max(eastTop, p.z);
    }
    EXPECT_LT(westTop, eastTop);
    // The solid lies between the first and the last contour, from the
    // DEM's southern node to its northern one.
    EXPECT_NEAR(minX, 400100.0, 1e-3);
    EXPECT_NEAR(maxX, 401600.0, 1e-3);
    EXPECT_GT(minX, west);
    EXPECT_LT(maxX, east);
    EXPECT_NEAR(minY, south + cellY / 2, 1e-3);
    EXPECT_NEAR(maxY, north - cellY / 2, 1e-3);
    // The base lies 40 below the lowest elevation.
    EXPECT_NEAR(lowest, doc.HeightBase() - 40.0, 1e-6);
}

// Void nodes (an ASCII grid's NODATA_value) have no height: GDAL reads the
// XYZ points with the grid's own lowest and highest heights, and no face of
// the DXF, STL or VRML model, nor any wall, reaches a void node; walls go
// down along the voids as along the grid's sides, so the model is one
// closed solid.
TEST(ModelMapAxesInterop, VoidNodesAreLeftOutOfEveryModel)
{
    const std::string python = testcmd::FindPythonWith("ezdxf");
    if (python.empty() || !testcmd::HaveProgram("gdalinfo") || !testcmd::HaveProgram("admesh"))
        GTEST_SKIP() << "python3-ezdxf, gdalinfo or admesh is not installed";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;

    // 5 columns, 4 rows of 10 m cells; the north-west corner and one inner
    // node are void, and the void value lies far below every height.
    const int C = 5, R = 4;
    const double west = 500000, south = 4100000, cell = 10;
    std::ostringstream text;
    text.precision(12);
    text << "ncols " << C << "\nnrows " << R << "\nxllcorner " << west << "\nyllcorner " << south << "\ncellsize "
         << cell << "\nNODATA_value -9999\n";
    auto isVoid = [](int r, int c) { return (r == 0 && c == 0) || (r == 2 && c == 2); };
    std::map<NodeKey, double> nodes;
    for (int r = 0; r < R; r++) {
        for (int c = 0; c < C; c++) {
            const double h = 700 + 5 * r + 2 * c;
            text << (isVoid(r, c) ? -9999.0 : h) << " ";
            if (!isVoid(r, c))
                nodes[KeyOf(west + cell * (c + 0.5), south + cell * (R - 1 - r + 0.5))] = h;
        }
        text << "\n";
    }
    const std::string grd = dir.File("voids.asc");
    WriteFileBytes(grd, text.str());
    WriteFileBytes(dir.File("voids.grd"), text.str());
    const std::string gridInfo = testcmd::RunCapture("gdalinfo -stats '" + grd + "' 2>/dev/null");

    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("voids.grd")));
    const double lowest = 702; // row 0, column 1

    ASSERT_TRUE(doc.ExportModel(dir.File("voids.xyz"), 1.0f));
    const std::string xyz = ReadFileBytes(dir.File("voids.xyz"));
    EXPECT_EQ(std::count(xyz.begin(), xyz.end(), '\n'), static_cast<long>(nodes.size())) << xyz;
    const std::string xyzInfo = testcmd::RunCapture("gdalinfo -stats '" + dir.File("voids.xyz") + "' 2>/dev/null");
    for (const char *stat : {"STATISTICS_MINIMUM=", "STATISTICS_MAXIMUM="}) {
        const size_t a = gridInfo.find(stat), b = xyzInfo.find(stat);
        ASSERT_NE(a, std::string::npos) << gridInfo;
        ASSERT_NE(b, std::string::npos) << xyzInfo;
        EXPECT_EQ(std::atof(gridInfo.c_str() + a + std::strlen(stat)), std::atof(xyzInfo.c_str() + b + std::strlen(stat)))
            << stat << "\n" << xyzInfo;
    }
    EXPECT_NE(gridInfo.find("STATISTICS_MINIMUM=702"), std::string::npos) << gridInfo;

    ASSERT_TRUE(doc.ExportModel(dir.File("voids.dxf"), 1.0f));
    ExpectOnTheGrid(EzdxfFaceCorners(python, dir.File("voids.dxf"), dir), nodes, lowest, 1.0, 1e-6);

    ASSERT_TRUE(doc.ExportModel(dir.File("voids.stl"), 1.0f));
    ExpectOnTheGrid(StlVertices(ReadFileBytes(dir.File("voids.stl"))), nodes, lowest, 1.0, 1e-3);
    // The cells that touch a void (1 at the corner, 4 around the inner node)
    // are left out; a wall goes down from every edge of the surface that
    // borders no other cell with data (the grid's sides and the voids'),
    // and the base lies under every cell with data: one closed solid.
    auto hasData = [&](int r, int c) {
        return r >= 0 && c >= 0 && r + 1 < R && c + 1 < C && !isVoid(r, c) && !isVoid(r, c + 1) &&
               !isVoid(r + 1, c) && !isVoid(r + 1, c + 1);
    };
    long cells = 0, walls = 0;
    for (int r = 0; r + 1 < R; r++)
        for (int c = 0; c + 1 < C; c++)
            if (hasData(r, c)) {
                cells++;
                walls += !hasData(r - 1, c) + !hasData(r + 1, c) + !hasData(r, c - 1) + !hasData(r, c + 1);
            }
    ASSERT_EQ(cells, (C - 1) * (R - 1) - 5);
    const long facets = 4 * cells + 2 * walls;
    int status = 0;
    const std::string report = testcmd::RunCapture("admesh '" + dir.File("voids.stl") + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(AdmeshCount(report, "Number of facets"), facets) << report;
    // The cells with data west of the inner void meet the others at one
    // node only: two parts, each closed.
    EXPECT_EQ(AdmeshCount(report, "Number of parts"), 2) << report;
    for (const char *fault : {"Total disconnected facets", "Backwards edges", "Edges fixed", "Degenerate facets",
                              "Facets reversed", "Facets added"})
        EXPECT_EQ(AdmeshCount(report, fault), 0) << fault << "\n" << report;

    // VRML: the same triangles.
    ASSERT_TRUE(doc.ExportModel(dir.File("voids.wrl"), 1.0f));
    const std::string wrl = ReadFileBytes(dir.File("voids.wrl"));
    const size_t index = wrl.find("coordIndex");
    ASSERT_NE(index, std::string::npos);
    long triangles = 0;
    for (size_t at = wrl.find("-1", index); at != std::string::npos; at = wrl.find("-1", at + 2))
        triangles++;
    EXPECT_EQ(triangles, facets);
}
