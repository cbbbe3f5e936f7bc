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
        doc.EditLines()->AddTail(std::move(c));
    }
    doc.EditWorldFile()->Set(kLonLatDx, 0.0, kLonLatWest, 0.0, -kLonLatDy, kLonLatNorth);
    doc.SetCoordSys("EPSG:4326");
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
        CGrid grid(&doc.Lines(), nullptr, doc.Workspace(), cellSize, "");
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
        for (const std::string &file : {grd, dem}) {
            SCOPED_TRACE(file);
            const std::string fileInfo = file == grd ? info : demInfo;
            double fw, fn, fe, fs;
            ASSERT_TRUE(GdalCorners(fileInfo, &fw, &fn, &fe, &fs)) << fileInfo;
            COpenGLDoc model;
            ASSERT_TRUE(model.OnOpenDocument(file));
            const std::string xyz = dir.File("sheet.xyz");
            ASSERT_TRUE(model.ExportModel(xyz, 1.0f));
            const std::string x = RunCapture("gdalinfo '" + xyz + "' 2>&1");
            EXPECT_NE(x.find("Driver: XYZ"), std::string::npos) << x;
            long long xw = 0, xh = 0;
            ASSERT_TRUE(GdalSize(x, &xw, &xh)) << x;
            EXPECT_EQ(xw, grid.Columns());
            EXPECT_EQ(xh, grid.Rows());
            double xWest, xNorth, xEast, xSouth;
            ASSERT_TRUE(GdalCorners(x, &xWest, &xNorth, &xEast, &xSouth)) << x;
            EXPECT_NEAR(xWest, fw, 2e-7);
            EXPECT_NEAR(xNorth, fn, 2e-7);
            EXPECT_NEAR(xEast, fe, 2e-7);
            EXPECT_NEAR(xSouth, fs, 2e-7);
        }
    }
}
