// Grids of a georeferenced sheet lie where its lines are: GDAL reads the
// ASCII grid with the document's coordinate system and an extent holding
// the lines' extent, the DEM with the builder's row and column counts, and
// the 3-D viewer's XYZ points with its XYZ reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "ExportTestSupport.h"
#include "GridExportSupport.h"
#include "app/OpenGLDoc.h"
#include "formats/ElevationGrid.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

using testcmd::RunCapture;

bool Size(const std::string &info, long long *w, long long *h)
{
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Size is (\\d+), (\\d+)")))
        return false;
    *w = std::stoll(m[1]);
    *h = std::stoll(m[2]);
    return true;
}

// gdalinfo's corner coordinates: upper left and lower right.
bool Corners(const std::string &info, double *west, double *north, double *east, double *south)
{
    std::smatch m;
    const std::string number = "\\s*([-0-9.]+),\\s*([-0-9.]+)\\)";
    if (!std::regex_search(info, m, std::regex("Upper Left\\s*\\(" + number)))
        return false;
    *west = std::stod(m[1]);
    *north = std::stod(m[2]);
    if (!std::regex_search(info, m, std::regex("Lower Right\\s*\\(" + number)))
        return false;
    *east = std::stod(m[1]);
    *south = std::stod(m[2]);
    return true;
}

} // namespace

TEST(GridGeorefInterop, GridsLieOnTheirLinesInTheDocumentsSystem)
{
    if (!testcmd::HaveProgram("gdalinfo") || !testcmd::HaveProgram("gdalsrsinfo"))
        GTEST_SKIP() << "gdalinfo is not installed (tools/bootstrap installs it)";
    RecordingUiServices ui;
    ScopedUi scopeUi(ui);
    TempDir dir;
    CZelDoc doc;
    doc.m_quiet = TRUE;
    MakeSlope(doc); // lines from x = 10 to 160, y = 0 to 120 pixels
    // Two metres a pixel in NAD27 UTM zone 16, north up.
    doc.m_tfw.Set(2.0, 0.0, 400000.0, 0.0, -2.0, 4600000.0);
    doc.m_coordSys = "EPSG:26716";
    const double lineWest = 400020, lineEast = 400320, lineSouth = 4599760, lineNorth = 4600000;

    const std::string grd = dir.File("slope.grd");
    ASSERT_TRUE(doc.ExportVector(grd.c_str(), kExportGrid)) << ui.Messages().size();
    const std::string info = RunCapture("gdalinfo '" + grd + "' 2>/dev/null");
    CGrid grid(&doc.m_lines, nullptr, doc.m_workspace, DefaultGridCellSize(doc.m_workspace), "");
    ASSERT_TRUE(grid.CollectSamples());
    long long w = 0, h = 0;
    ASSERT_TRUE(Size(info, &w, &h)) << info;
    EXPECT_EQ(w, grid.Columns());
    EXPECT_EQ(h, grid.Rows());
    double west, north, east, south;
    ASSERT_TRUE(Corners(info, &west, &north, &east, &south)) << info;
    EXPECT_LE(west, lineWest);
    EXPECT_GE(east, lineEast);
    EXPECT_LE(south, lineSouth);
    EXPECT_GE(north, lineNorth);
    // Half a cell of 10 m beyond the outermost nodes, no more.
    EXPECT_NEAR(west, 400000 - 5, 1e-6);
    EXPECT_NEAR(north, 4600000 + 5, 1e-6);
    EXPECT_EQ(RunCapture("gdalsrsinfo -o epsg '" + grd + "' 2>/dev/null").find("EPSG:26716"), 1u) << info;

    const std::string dem = dir.File("slope.dem");
    ASSERT_TRUE(doc.ExportVector(dem.c_str(), kExportDem));
    const std::string d = RunCapture("gdalinfo '" + dem + "' 2>/dev/null");
    ASSERT_TRUE(Size(d, &w, &h)) << d;
    EXPECT_EQ(w, grid.Columns());
    EXPECT_EQ(h, grid.Rows());

    // The 3-D viewer's points, from the grid just written.
    COpenGLDoc model;
    ASSERT_TRUE(model.OnOpenDocument(grd));
    const std::string xyz = dir.File("slope.xyz");
    ASSERT_TRUE(model.ExportModel(xyz, 1.0f));
    const std::string x = RunCapture("gdalinfo '" + xyz + "' 2>/dev/null");
    EXPECT_NE(x.find("Driver: XYZ"), std::string::npos) << x;
    ASSERT_TRUE(Size(x, &w, &h)) << x;
    EXPECT_EQ(w, grid.Columns());
    EXPECT_EQ(h, grid.Rows());
    // The points are the grid's nodes: GDAL places both files alike.
    double xWest, xNorth, xEast, xSouth;
    ASSERT_TRUE(Corners(x, &xWest, &xNorth, &xEast, &xSouth)) << x;
    EXPECT_NEAR(xWest, west, 1e-3);
    EXPECT_NEAR(xNorth, north, 1e-3);
    EXPECT_NEAR(xEast, east, 1e-3);
    EXPECT_NEAR(xSouth, south, 1e-3);
}

// Record A names the document's system as GDAL reads it back: UTM and State
// Plane zones by their codes, in metres or US survey feet, and longitude and
// latitude; the grid has the builder's rows and columns and lies half a cell
// beyond its outer nodes. GDAL lays projected DEMs on multiples of the cell
// size: nodes off those lines move north or south by less than half a cell,
// with the row count kept.
TEST(GridGeorefInterop, DemRecordANamesTheDocumentsSystem)
{
    if (!testcmd::HaveProgram("gdalinfo") || !testcmd::HaveProgram("gdalsrsinfo"))
        GTEST_SKIP() << "gdalinfo is not installed (tools/bootstrap installs it)";
    struct Case {
        const char *coordSys;
        double pixel, west, north; // north-up world file
        const char *epsg;          // the system GDAL reads from the DEM
        bool onLattice;            // the northern node on a multiple of the cell size
    } cases[] = {
        {"EPSG:32633", 2.0, 400001.0, 5000003.0, "EPSG:32633", false},  // WGS 84 UTM 33
        {"EPSG:26771", 32.8, 681480.0, 1913050.0, "EPSG:26771", false}, // NAD27 Illinois East, US feet
        {"EPSG:3435", 32.8, 681480.0, 1913050.0, "EPSG:3435", false},   // NAD83 Illinois East, US feet
        {"EPSG:26971", 10.0, 300000.0, 400000.0, "EPSG:26971", true},   // NAD83 Illinois East, metres
        {"EPSG:4326", 0.0001, -88.0, 42.0, "EPSG:4326", true},          // longitude and latitude
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coordSys);
        RecordingUiServices ui;
        ScopedUi scopeUi(ui);
        TempDir dir;
        CZelDoc doc;
        doc.m_quiet = TRUE;
        MakeSlope(doc);
        doc.m_tfw.Set(c.pixel, 0.0, c.west, 0.0, -c.pixel, c.north);
        doc.m_coordSys = c.coordSys;
        const std::string dem = dir.File("slope.dem");
        ASSERT_TRUE(doc.ExportVector(dem.c_str(), kExportDem));
        EXPECT_EQ(RunCapture("gdalsrsinfo -o proj4 '" + dem + "' 2>/dev/null"),
                  RunCapture(std::string("gdalsrsinfo -o proj4 ") + c.epsg + " 2>/dev/null"));
        const std::string d = RunCapture("gdalinfo '" + dem + "' 2>/dev/null");
        long long w = 0, h = 0;
        ASSERT_TRUE(Size(d, &w, &h)) << d;
        EXPECT_EQ(w, 41); // nodes every 5 pixels over 200 x 120
        EXPECT_EQ(h, 25);
        double west, north, east, south;
        ASSERT_TRUE(Corners(d, &west, &north, &east, &south)) << d;
        // The DEM's resolution holds 6 digits.
        const double cell = 5 * c.pixel, slack = cell * 1e-4;
        EXPECT_NEAR(west, c.west - cell / 2, slack);
        EXPECT_NEAR(east, c.west + 200 * c.pixel + cell / 2, slack);
        EXPECT_NEAR(north - south, 120 * c.pixel + cell, slack);
        EXPECT_NEAR(north, c.north + cell / 2, c.onLattice ? slack : cell / 2);
    }
}
