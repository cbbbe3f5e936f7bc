// Grids of a longitude/latitude sheet, as GDAL reads them: lines traced on
// the first and last pixels of a sheet whose pixels are 0.000608 by
// 0.000455 degrees. The ASCII grid's extent holds the lines' extent and
// ends within one cell of it on every side; the DEM has the grid's rows and
// columns; and the 3-D viewer's XYZ points of either file open in GDAL's
// XYZ reader where the file lies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ExportTestSupport.h"
#include "GridExportSupport.h"
#include "app/OpenGLDoc.h"
#include "formats/DemDlgModel.h"
#include "formats/ElevationGrid.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

using testcmd::RunCapture;

constexpr double kLonLatWest = -88.0, kLonLatNorth = 42.0;
constexpr double kLonLatDx = 0.000608, kLonLatDy = 0.000455;

// The grid dialogs answering with one cell size.
struct CellSizeDialogs : CElevationGridDialogs {
    int cellSize = 2;
    bool RunDemDlg(CDemDlgModel &m) override
    {
        m.SetCellSize(cellSize);
        return true;
    }
    bool RunGridDlg(CGridDlgModel &m) override
    {
        m.SetCellSize(cellSize);
        return true;
    }
};

// A sheet of 401 x 301 pixels in WGS 84 degrees with lines of rising
// elevation, the outer ones on the centres of the first and last pixel
// columns and reaching the centres of the first and last rows.
void MakeLonLatSheet(CZelDoc &doc)
{
    doc.SetWorkspace(RECT{0, 0, 400, 300});
    const float xs[] = {0.5f, 150.5f, 275.5f, 400.5f};
    for (int i = 0; i < 4; i++) {
        auto c = std::make_unique<CChain>();
        c->AddPoint(CPointf(xs[i], 0.5f));
        c->AddPoint(CPointf(xs[i], 300.5f));
        c->m_id = 100.0f + 25 * i;
        doc.Vectors().EditLines()->AddTail(std::move(c));
    }
    doc.Georef().EditWorldFile()->Set(kLonLatDx, 0.0, kLonLatWest, 0.0, -kLonLatDy, kLonLatNorth);
    doc.Georef().SetCoordSys("EPSG:4326");
}

} // namespace

TEST(GridSheetEdgeInterop, LonLatGridsHoldTheirLinesAndOpenInGdal)
{
    if (!testcmd::HaveProgram("gdalinfo"))
        GTEST_SKIP() << "gdalinfo is not installed (tools/bootstrap installs it)";
    RecordingUiServices ui;
    ScopedUi scopeUi(ui);
    ScriptedExportPrompt prompt;
    ScopedPrompts<CExportOptionsPrompt> scopePrompt(prompt);
    CellSizeDialogs dialogs;
    ScopedPrompts<CElevationGridDialogs> scopeDialogs(dialogs);
    TempDir dir;
    CZelDoc doc;
    MakeLonLatSheet(doc);
    const double lineWest = kLonLatWest + 0.5 * kLonLatDx, lineEast = kLonLatWest + 400.5 * kLonLatDx;
    const double lineNorth = kLonLatNorth - 0.5 * kLonLatDy, lineSouth = kLonLatNorth - 300.5 * kLonLatDy;

    // Cell size 2 used to end the grid a pixel short of the east and south
    // edges; 5 and 7 leave other remainders.
    for (int cellSize : {2, 5, 7}) {
        SCOPED_TRACE("cell size " + std::to_string(cellSize));
        dialogs.cellSize = cellSize;
        const double cellX = cellSize * kLonLatDx, cellY = cellSize * kLonLatDy;
        const std::string grd = dir.File("sheet.grd");
        ASSERT_TRUE(doc.ExportVector(grd.c_str(), kExportGrid)) << testing::PrintToString(ui.Messages());
        const std::string info = RunCapture("gdalinfo '" + grd + "' 2>&1");
        CGrid grid(&doc.Vectors().Lines(), nullptr, doc.Workspace(), cellSize, "");
        ASSERT_TRUE(grid.CollectSamples());
        long long w = 0, h = 0;
        ASSERT_TRUE(GdalSize(info, &w, &h)) << info;
        EXPECT_EQ(w, grid.Columns());
        EXPECT_EQ(h, grid.Rows());
        double west, north, east, south;
        ASSERT_TRUE(GdalCorners(info, &west, &north, &east, &south)) << info;
        // gdalinfo prints seven decimals of a degree.
        const double slack = 1e-7;
        EXPECT_LE(west, lineWest + slack);
        EXPECT_GE(east, lineEast - slack);
        EXPECT_LE(south, lineSouth + slack);
        EXPECT_GE(north, lineNorth - slack);
        EXPECT_GE(west, lineWest - cellX);
        EXPECT_LE(east, lineEast + cellX);
        EXPECT_GE(south, lineSouth - cellY);
        EXPECT_LE(north, lineNorth + cellY);
        // The cells are as wide and as tall as the sheet's pixels make them.
        EXPECT_NEAR((east - west) / w, cellX, 1e-9) << info;
        EXPECT_NEAR((north - south) / h, cellY, 1e-9) << info;

        // The 3-D viewer's points of the grid and of the DEM, each read back
        // by GDAL's XYZ reader where GDAL places the file itself.
        const std::string dem = dir.File("sheet.dem");
        ASSERT_TRUE(doc.ExportVector(dem.c_str(), kExportDem));
        const std::string demInfo = RunCapture("gdalinfo '" + dem + "' 2>&1");
        ASSERT_TRUE(GdalSize(demInfo, &w, &h)) << demInfo;
        EXPECT_EQ(w, grid.Columns());
        EXPECT_EQ(h, grid.Rows());
        ExpectXyzWhereGdalPlacesTheGrid(grd, info, dir.File("grid.xyz"), 2e-7);
        ExpectXyzWhereGdalPlacesTheGrid(dem, demInfo, dir.File("dem.xyz"), 2e-7);
    }
}

namespace {

// ogrinfo's "Extent: (west, south) - (east, north)" of a file's layer.
bool OgrExtent(const std::string &path, double *west, double *south, double *east, double *north)
{
    const std::string info = RunCapture("ogrinfo -ro -so -al '" + path + "' 2>/dev/null");
    const std::string number = "\\s*([-0-9.]+),\\s*([-0-9.]+)\\)";
    return GdalPairAfter(info, "Extent: \\(", number, west, south) &&
           GdalPairAfter(info, "Extent: \\([-0-9., ]+\\) - \\(", number, east, north);
}

} // namespace

// The road of a user with a sheet in longitude and latitude: a scanned
// contour sheet (real 1:250 000 contours around a 1150 m summit, burnt by
// GDAL into a GeoTIFF of 0.0002 by 0.000176 degree pixels), its contours
// loaded from a MIF file in degrees, then every export that starts from
// the sheet's georeference: the shapefile of the lines, the ASCII grid, the
// DEM and the 3-D viewer's points of both, SVG and IGES.
TEST(GridSheetEdgeInterop, LonLatContourSheetFromImportToEveryExport)
{
    RecordingUiServices ui;
    ScopedUi scopeUi(ui);
    TempDir dir;
    const std::string mif = dir.File("contours.mif"), sheet = dir.File("sheet.tif");
    bool skip = false;
    const std::string why =
        MakeContourSheet("EPSG:4326", "153.15 -28.28 153.21 -28.22", "0.0002 0.000176", mif, sheet, &skip);
    if (skip)
        GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    double lineWest, lineSouth, lineEast, lineNorth;
    ASSERT_TRUE(OgrExtent(mif, &lineWest, &lineSouth, &lineEast, &lineNorth));

    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(sheet.c_str()));
    EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:4326");
    ASSERT_TRUE(doc.ImportVector(mif.c_str(), CVectorImport::GeoVector("", 0)));
    ASSERT_GT(doc.Vectors().Lines().GetCount(), 50);

    // The lines come back where they were, to a pixel.
    const std::string shp = dir.File("lines.shp");
    ASSERT_TRUE(doc.ExportVector(shp.c_str(), kExportShape));
    double west, south, east, north;
    ASSERT_TRUE(OgrExtent(shp, &west, &south, &east, &north));
    EXPECT_NEAR(west, lineWest, 0.0002);
    EXPECT_NEAR(east, lineEast, 0.0002);
    EXPECT_NEAR(south, lineSouth, 0.000176);
    EXPECT_NEAR(north, lineNorth, 0.000176);

    // The grid holds the lines and ends within a cell of the sheet: 5
    // pixels a cell.
    const double cellX = 5 * 0.0002, cellY = 5 * 0.000176;
    const std::string grd = dir.File("sheet.grd"), dem = dir.File("sheet.dem");
    ASSERT_TRUE(doc.ExportVector(grd.c_str(), kExportGrid));
    const std::string info = RunCapture("gdalinfo '" + grd + "' 2>&1");
    ASSERT_TRUE(GdalCorners(info, &west, &north, &east, &south)) << info;
    EXPECT_LE(west, lineWest);
    EXPECT_GE(east, lineEast);
    EXPECT_LE(south, lineSouth);
    EXPECT_GE(north, lineNorth);
    EXPECT_NEAR(west, 153.15 - cellX / 2, 1e-7);
    EXPECT_NEAR(north, -28.22 + cellY / 2, 1e-7);
    EXPECT_GE(east, 153.21);
    EXPECT_LE(east, 153.21 + cellX);
    EXPECT_LE(south, -28.28);
    EXPECT_GE(south, -28.28 - cellY);
    ASSERT_TRUE(doc.ExportVector(dem.c_str(), kExportDem));
    const std::string demInfo = RunCapture("gdalinfo '" + dem + "' 2>&1");
    ExpectXyzWhereGdalPlacesTheGrid(grd, info, dir.File("grid.xyz"), 2e-7);
    ExpectXyzWhereGdalPlacesTheGrid(dem, demInfo, dir.File("dem.xyz"), 2e-7);

    // SVG and IGES in degrees as well.
    const std::string svg = dir.File("sheet.svg"), igs = dir.File("sheet.igs");
    ASSERT_TRUE(doc.ExportVector(svg.c_str(), kExportSvg));
    EXPECT_NE(ReadFileBytes(svg).find("viewBox=\"153.15 28.22 0.06 "), std::string::npos);
    ASSERT_TRUE(doc.ExportVector(igs.c_str(), kExportIges));
    EXPECT_NE(ReadFileBytes(igs).find("3HDEG,"), std::string::npos);
    // Nothing but the DEM reader's record A box was shown.
    for (const std::string &m : ui.Messages())
        EXPECT_EQ(m.rfind("Quad name field:", 0), 0u) << m;
}
