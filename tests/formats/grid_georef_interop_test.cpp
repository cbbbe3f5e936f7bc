// Grids of a georeferenced sheet lie where its lines are: GDAL reads the
// ASCII grid with the document's coordinate system and an extent holding
// the lines' extent, the DEM with the builder's row and column counts, and
// the 3-D viewer's XYZ points with its XYZ reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The PROJ string of gdalinfo -proj4 or gdalsrsinfo -o proj4; "" for none.
std::string Proj4Of(const std::string &text)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\\+proj=[^'\\n]*")))
        return "";
    std::string s = m[0];
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// gdalinfo's geotransform: the origin and the pixel size.
bool Geotransform(const std::string &info, double *x0, double *y0, double *dx, double *dy)
{
    const std::string pair = "\\(([-0-9.e+]+),([-0-9.e+]+)\\)";
    return GdalPairAfter(info, "Origin = ", pair, x0, y0) && GdalPairAfter(info, "Pixel Size = ", pair, dx, dy);
}

// Whether our 3-D viewer, reading the DEM at path back, places its
// south-west node and its node spacing where GDAL (gdalinfo's text info)
// does.
void ExpectReadBackWhereGdalPlacesIt(const std::string &path, const std::string &info, long long rows)
{
    double x0, y0, dx, dy;
    ASSERT_TRUE(Geotransform(info, &x0, &y0, &dx, &dy)) << info;
    COpenGLDoc model;
    ASSERT_TRUE(model.OnOpenDocument(path));
    const double slack = std::fabs(dx) * 1e-6;
    EXPECT_NEAR(model.FirstNodeX(), x0 + dx / 2, slack);
    EXPECT_NEAR(model.FirstNodeY(), y0 + (rows - 0.5) * dy, slack);
    EXPECT_NEAR(model.NodeStepX(), dx, slack);
    EXPECT_NEAR(model.NodeStepY(), -dy, slack);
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
    doc.SetQuiet(TRUE);
    MakeSlope(doc); // lines from x = 10 to 160, y = 0 to 120 pixels
    // Two metres a pixel in NAD27 UTM zone 16, north up.
    doc.Georef().EditWorldFile()->Set(2.0, 0.0, 400000.0, 0.0, -2.0, 4600000.0);
    doc.Georef().SetCoordSys("EPSG:26716");
    const double lineWest = 400020, lineEast = 400320, lineSouth = 4599760, lineNorth = 4600000;

    const std::string grd = dir.File("slope.grd");
    ASSERT_TRUE(doc.ExportVector(grd.c_str(), kExportGrid)) << ui.Messages().size();
    const std::string info = RunCapture("gdalinfo '" + grd + "' 2>/dev/null");
    CGrid grid(&doc.Vectors().Lines(), nullptr, doc.Workspace(), DefaultGridCellSize(doc.Workspace()), "");
    ASSERT_TRUE(grid.CollectSamples());
    long long w = 0, h = 0;
    ASSERT_TRUE(GdalSize(info, &w, &h)) << info;
    EXPECT_EQ(w, grid.Columns());
    EXPECT_EQ(h, grid.Rows());
    double west, north, east, south;
    ASSERT_TRUE(GdalCorners(info, &west, &north, &east, &south)) << info;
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
    ASSERT_TRUE(GdalSize(d, &w, &h)) << d;
    EXPECT_EQ(w, grid.Columns());
    EXPECT_EQ(h, grid.Rows());

    // The 3-D viewer's points, from the grid just written: they are the
    // grid's nodes, and GDAL places both files alike.
    ExpectXyzWhereGdalPlacesTheGrid(grd, info, dir.File("slope.xyz"), 1e-3);
}

// Record A names the document's system as GDAL reads it back: UTM zones of
// either hemisphere and State Plane zones by their codes, in metres or US
// survey feet (international feet become metres, the unit GDAL reads
// besides, and NAD27 zones are in US survey feet, the only unit GDAL reads
// them in), and longitude and latitude; a system a DEM cannot name keeps
// its map coordinates with no system named. The grid has the builder's rows
// and columns and lies half a cell beyond its outer nodes. GDAL lays
// projected DEMs on multiples of the cell size: nodes off those lines move
// north or south by less than half a cell, with the row count kept, and our
// own reader places what it reads back where GDAL does.
TEST(GridGeorefInterop, DemRecordANamesTheDocumentsSystem)
{
    if (!testcmd::HaveProgram("gdalinfo") || !testcmd::HaveProgram("gdalsrsinfo"))
        GTEST_SKIP() << "gdalinfo is not installed (tools/bootstrap installs it)";
    struct Case {
        const char *coordSys;
        double pixel, west, north; // north-up world file
        const char *epsg;          // the system GDAL reads from the DEM, none for nullptr
        double unit;               // the DEM's ground units per map unit
        bool onLattice;            // the northern node on a multiple of the cell size
    } cases[] = {
        {"EPSG:32633", 2.0, 400001.0, 5000003.0, "EPSG:32633", 1.0, false},    // WGS 84 UTM 33 north
        {"EPSG:32756", 2.0, 500001.0, 6900003.0, "EPSG:32756", 1.0, false},    // WGS 84 UTM 56 south
        {"EPSG:26771", 32.8, 681480.0, 1913050.0, "EPSG:26771", 1.0, false},   // NAD27 Illinois East, US feet
        {"EPSG:3435", 32.8, 681480.0, 1913050.0, "EPSG:3435", 1.0, false},     // NAD83 Illinois East, US feet
        {"EPSG:26971", 10.0, 300000.0, 400000.0, "EPSG:26971", 1.0, true},     // NAD83 Illinois East, metres
        {"EPSG:2222", 32.8, 700001.0, 1000003.0, "EPSG:26948", 0.3048, false}, // NAD83 Arizona East, feet
        // NAD27 Illinois East in metres, as the State Plane dialog makes it:
        // GDAL reads NAD27 zones in US survey feet only.
        {"+proj=tmerc +lat_0=36.6666666666667 +lon_0=-88.3333333333333 +k=0.999975 +x_0=152400.30480061 +y_0=0 "
         "+datum=NAD27 +units=m +no_defs +type=crs",
         10.0, 207700.0, 583100.0, "EPSG:26771", 3937.0 / 1200.0, false},
        {"EPSG:4326", 0.0001, -88.0, 42.0, "EPSG:4326", 1.0, true},            // longitude and latitude
        {"EPSG:4326", 0.00013, -88.00007, 42.00011, "EPSG:4326", 1.0, true},   // off the arc-second lattice
        {"EPSG:28356", 2.0, 500001.0, 6900003.0, nullptr, 1.0, false},         // GDA94 / MGA 56: no DEM datum
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.coordSys) + " at " + std::to_string(c.west));
        RecordingUiServices ui;
        ScopedUi scopeUi(ui);
        TempDir dir;
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        MakeSlope(doc);
        doc.Georef().EditWorldFile()->Set(c.pixel, 0.0, c.west, 0.0, -c.pixel, c.north);
        doc.Georef().SetCoordSys(c.coordSys);
        const std::string dem = dir.File("slope.dem");
        ASSERT_TRUE(doc.ExportVector(dem.c_str(), kExportDem));
        const std::string d = RunCapture("gdalinfo -proj4 '" + dem + "' 2>/dev/null");
        const std::string expected =
            c.epsg ? Proj4Of(RunCapture(std::string("gdalsrsinfo -o proj4 ") + c.epsg + " 2>/dev/null")) : "";
        if (c.epsg) {
            EXPECT_NE(expected, "");
        }
        EXPECT_EQ(Proj4Of(d), expected) << d;
        long long w = 0, h = 0;
        ASSERT_TRUE(GdalSize(d, &w, &h)) << d;
        EXPECT_EQ(w, 41); // nodes every 5 pixels over 200 x 120
        EXPECT_EQ(h, 25);
        double west, north, east, south;
        ASSERT_TRUE(GdalCorners(d, &west, &north, &east, &south)) << d;
        // The DEM's resolution holds 6 digits.
        const double cell = 5 * c.pixel * c.unit, slack = cell * 1e-4;
        EXPECT_NEAR(west, c.west * c.unit - cell / 2, slack);
        EXPECT_NEAR(east, (c.west + 200 * c.pixel) * c.unit + cell / 2, slack);
        EXPECT_NEAR(north - south, 120 * c.pixel * c.unit + cell, slack);
        EXPECT_NEAR(north, c.north * c.unit + cell / 2, c.onLattice ? slack : cell / 2);
        ExpectReadBackWhereGdalPlacesIt(dem, d, h);
    }
}

// A contour sheet as a GIS user makes one: a scanned sheet in WGS 84 / UTM
// zone 56 south (the contour ink of real 1:250 000 topographic data around
// a 1150 m summit, burnt by GDAL into a GeoTIFF), its contours loaded onto
// it from a MIF file whose first column is the elevation, then the ASCII
// grid and the DEM written by the export command. GDAL opens both with the
// sheet's system, an extent that holds every contour, and the builder's
// rows and columns; our reader places the DEM read back where GDAL does.
TEST(GridGeorefInterop, ContourSheetGridsHoldTheirContours)
{
    RecordingUiServices ui;
    ScopedUi scopeUi(ui);
    TempDir dir;
    // The contours of a 6 km square, in UTM 56 south, on 20 m pixels.
    const std::string mif = dir.File("contours.mif"), sheet = dir.File("sheet.tif");
    bool skip = false;
    const std::string why = MakeContourSheet("EPSG:32756", "514600 6871600 520700 6878500", "20 20", mif, sheet, &skip);
    if (skip)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    // The contours' extent as GDAL reads the MIF file: 514710..520606 by
    // 6871762..6878417.
    double lineWest = 514710.185, lineSouth = 6871762.358, lineEast = 520605.663, lineNorth = 6878417.426;

    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(sheet.c_str()));
    EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:32756");
    ASSERT_TRUE(doc.ImportVector(mif.c_str(), CVectorImport::GeoVector("", 0)));
    ASSERT_GT(doc.Vectors().Lines().GetCount(), 50);
    float highest = 0;
    for (const CChain *c : doc.Vectors().Lines())
        highest = std::max(highest, c->m_id);
    EXPECT_EQ(highest, 1150.0f);

    CGrid grid(&doc.Vectors().Lines(), nullptr, doc.Workspace(), DefaultGridCellSize(doc.Workspace()), "");
    ASSERT_TRUE(grid.CollectSamples());
    const std::string proj4 = Proj4Of(RunCapture("gdalsrsinfo -o proj4 EPSG:32756 2>/dev/null"));
    ASSERT_NE(proj4, "");
    for (int code : {kExportGrid, kExportDem}) {
        const std::string path = dir.File(code == kExportGrid ? "contours.grd" : "contours.dem");
        SCOPED_TRACE(path);
        ASSERT_TRUE(doc.ExportVector(path.c_str(), code));
        const std::string info = RunCapture("gdalinfo -proj4 '" + path + "' 2>/dev/null");
        EXPECT_EQ(Proj4Of(info), proj4) << info;
        long long w = 0, h = 0;
        ASSERT_TRUE(GdalSize(info, &w, &h)) << info;
        EXPECT_EQ(w, grid.Columns());
        EXPECT_EQ(h, grid.Rows());
        double west, north, east, south;
        ASSERT_TRUE(GdalCorners(info, &west, &north, &east, &south)) << info;
        EXPECT_LE(west, lineWest);
        EXPECT_GE(east, lineEast);
        EXPECT_LE(south, lineSouth);
        EXPECT_GE(north, lineNorth);
        // The sheet's 20 m pixels, a node every 5: half a 100 m cell beyond
        // the sheet's corner, the DEM within half a cell more north or south.
        EXPECT_NEAR(west, 514600 - 50, 1e-3);
        EXPECT_NEAR(north, 6878500 + 50, code == kExportGrid ? 1e-3 : 50);
        if (code != kExportDem)
            continue;
        ExpectReadBackWhereGdalPlacesIt(path, info, h);
        // The 3-D viewer's points of the DEM read back: GDAL's XYZ reader
        // places them as it places the DEM, rows and columns included.
        ExpectXyzWhereGdalPlacesTheGrid(path, info, dir.File("contours.xyz"), 1e-3);
    }
}
