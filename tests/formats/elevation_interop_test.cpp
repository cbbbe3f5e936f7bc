// Our elevation files checked with GDAL: gdalinfo reads the ASCII grid with
// the builder's size and extremes and identifies the DEM with its
// USGSDEM driver; real DEMs and ASCII grids read with the sizes gdalinfo
// reports; ogrinfo reads the 3-D model's faces.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "app/OpenGLDoc.h"
#include "formats/ElevationFile.h"
#include "formats/ElevationGrid.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vector/PtList.h"

namespace {

// Records the messages of one test.
struct ScopedQuiet {
    RecordingUiServices ui;
    ScopedUi scope{ui};
};

#define REQUIRE_TOOL(tool)                                                                                  \
    if (!testcmd::HaveProgram(tool))                                                                       \
    GTEST_SKIP() << tool << " is not installed (tools/bootstrap installs it)"

std::string RunTool(const std::string &command)
{
    return testcmd::RunCapture(command + " 2>/dev/null");
}

// "Size is W, H" of gdalinfo.
bool GdalSize(const std::string &info, int *w, int *h)
{
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Size is (\\d+), (\\d+)")))
        return false;
    *w = std::stoi(m[1]);
    *h = std::stoi(m[2]);
    return true;
}

double GdalStat(const std::string &info, const char *name)
{
    std::smatch m;
    if (!std::regex_search(info, m, std::regex(std::string("STATISTICS_") + name + "=([-0-9.eE+]+)")))
        return NAN;
    return std::stod(m[1]);
}

// Synthetic contours: rings of rising ID around a hill, and a few points.
void MakeContours(CChainList &lines, CPtList &points)
{
    for (int ring = 1; ring <= 6; ring++) {
        auto c = std::make_unique<CChain>();
        for (int a = 0; a <= 72; a++) {
            const double t = a * 2 * M_PI / 72;
            c->AddPoint(static_cast<float>(150 + ring * 20 * std::cos(t)), static_cast<float>(100 + ring * 14 * std::sin(t)));
        }
        c->m_id = static_cast<float>(700 - ring * 50);
        lines.AddTail(std::move(c));
    }
    auto p = std::make_unique<PtItem>();
    p->x = 150;
    p->y = 100;
    p->id = 760;
    points.AddTail(std::move(p));
}

} // namespace

TEST(ElevationInterop, GdalReadsOurAsciiGridAndDem)
{
    REQUIRE_TOOL("gdalinfo");
    ScopedQuiet quiet;
    TempDir dir;
    CChainList lines;
    CPtList points;
    MakeContours(lines, points);
    const RECT ws{0, 0, 299, 199};

    const std::string grd = dir.File("hill.grd");
    CGrid grid(&lines, &points, ws, 5, grd);
    ASSERT_TRUE(grid.WriteAsciiGridFile());
    const std::string info = RunTool("gdalinfo -stats '" + grd + "'");
    int w = 0, h = 0;
    ASSERT_TRUE(GdalSize(info, &w, &h)) << info;
    EXPECT_EQ(w, grid.Columns());
    EXPECT_EQ(h, grid.Rows());
    EXPECT_NEAR(GdalStat(info, "MINIMUM"), grid.Minimum(), 0.0005);
    EXPECT_NEAR(GdalStat(info, "MAXIMUM"), grid.Maximum(), 0.0005);

    for (int rows : {146, 147, 316}) {
        SCOPED_TRACE(rows);
        const std::string dem = dir.File("hill" + std::to_string(rows) + ".dem");
        // A node every pixel: the last one's cell reaches the sheet's edge,
        // a pixel below the workspace's last row.
        const RECT tall{0, 0, 299, rows - 2};
        const DemHeader header = DefaultDemHeader(tall, 1);
        CGrid g(&lines, &points, tall, 1, dem, &header);
        // rows rows, a column every pixel.
        ASSERT_TRUE(g.WriteDemFile());
        ASSERT_EQ(g.Rows(), rows);
        const int blocks = rows <= 146 ? 1 : 1 + (rows - 146 + 169) / 170;
        EXPECT_EQ(ReadFileBytes(dem).size(), size_t(1024) * (1 + g.Columns() * blocks));
        const std::string d = RunTool("gdalinfo -stats '" + dem + "'");
        EXPECT_NE(d.find("Driver: USGSDEM/USGS"), std::string::npos) << d;
        ASSERT_TRUE(GdalSize(d, &w, &h)) << d;
        EXPECT_EQ(w, g.Columns());
        EXPECT_EQ(h, rows);
        EXPECT_EQ(GdalStat(d, "MINIMUM"), std::trunc(g.Minimum()));
        EXPECT_EQ(GdalStat(d, "MAXIMUM"), std::trunc(g.Maximum()));
        // Row 0 of GDAL's raster is the north edge, our grid's row 0.
        const std::string v = RunTool("gdallocationinfo -valonly '" + dem + "' 150 40");
        EXPECT_EQ(std::stod(v), std::trunc(g.NodeValues()[40 * g.Columns() + 150])) << v;
    }
}

// A contour sheet whose frame and one stray line carry no label (ID 0):
// gdalinfo's statistics of its grid and DEM start at the lowest contour,
// and the nodes beyond the outermost ring are the files' no-data value.
TEST(ElevationInterop, NodesNoContourReachesAreNoData)
{
    REQUIRE_TOOL("gdalinfo");
    ScopedQuiet quiet;
    TempDir dir;
    CChainList lines;
    CPtList points;
    MakeContours(lines, points); // rings 650 down to 400
    for (const auto &stray : {std::vector<CPointf>{{1, 1}, {298, 1}, {298, 198}, {1, 198}, {1, 1}},
                              std::vector<CPointf>{{140, 95}, {160, 105}}}) {
        auto c = std::make_unique<CChain>();
        for (const CPointf &p : stray)
            c->AddPoint(p);
        lines.AddTail(std::move(c)); // ID 0
    }
    const RECT ws{0, 0, 299, 199};
    const struct {
        const char *name;
        const char *nodata;
    } files[] = {{"sheet.grd", "-9999"}, {"sheet.dem", "-32767"}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.File(f.name);
        const bool dem = std::string(f.name).find(".dem") != std::string::npos;
        const DemHeader header = DefaultDemHeader(ws, 5);
        CGrid grid(&lines, &points, ws, 5, path, dem ? &header : nullptr);
        ASSERT_TRUE(dem ? grid.WriteDemFile() : grid.WriteAsciiGridFile());
        EXPECT_GT(grid.InformedNodes(), 0);
        EXPECT_LT(grid.InformedNodes(), int64_t(grid.Columns()) * grid.Rows());
        const std::string info = RunTool("gdalinfo -stats '" + path + "'");
        EXPECT_GE(GdalStat(info, "MINIMUM"), 400.0) << info;
        EXPECT_LE(GdalStat(info, "MAXIMUM"), 760.0) << info;
        EXPECT_NE(info.find(std::string("NoData Value=") + f.nodata), std::string::npos) << info;
        EXPECT_LT(GdalStat(info, "VALID_PERCENT"), 100.0) << info;
        // The sheet's corner lies beyond the outermost ring.
        EXPECT_EQ(std::stod(RunTool("gdallocationinfo -valonly '" + path + "' 0 0")), std::stod(f.nodata));
    }
}

TEST(ElevationInterop, RealGridsReadWithGdalsSizes)
{
    REQUIRE_TOOL("gdalinfo");
    ScopedQuiet quiet;
    TempDir dir;
    const char *grids[] = {
        "landlab/docs/source/tutorials/ecohydrology/cellular_automaton_vegetation_DEM/DEM_10m.asc",
        "landlab/docs/source/teaching/surface_water_hydrology_exercises/overland_flow_notebooks/Long_TestBasin.asc",
        "landlab/docs/source/tutorials/reading_dem_into_landlab/west_bijou_gully.asc",
        "landlab/docs/source/tutorials/tidal_flow/zSW3.asc",
        "landlab/tests/io/test_read_esri_ascii/4_x_3.asc",
        "gdal-autotest/autotest/gdrivers/data/aaigrid/pixel_per_line_comma.asc",
        "gdal-autotest/autotest/gdrivers/data/aaigrid/nodata_float.asc",
        "gdal-autotest/autotest/gdrivers/data/aaigrid/float64.asc",
    };
    for (const char *g : grids) {
        const std::string path = SharedDataFile(g);
        if (path.empty())
            GTEST_SKIP() << "../shared/data is absent";
        SCOPED_TRACE(g);
        int w = 0, h = 0;
        ASSERT_TRUE(GdalSize(RunTool("gdalinfo '" + path + "'"), &w, &h));
        // The viewer opens ".grd" files: read a copy under that name.
        const std::string copy = dir.File("copy.grd");
        WriteFileBytes(copy, ReadFileBytes(path));
        COpenGLDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(copy));
        EXPECT_EQ(doc.Columns(), w);
        EXPECT_EQ(doc.Rows(), h);
    }
    const char *dems[] = {"math370/USGSDATA/Cathedral_Canyon.dem", "math370/USGSDATA/Oleary_Peak.dem",
                          "math370/USGSDATA/San_Fran_North.dem", "math370/USGSDATA/sanfranciscos.dem",
                          "vtkdata/Data/SainteHelens.dem"};
    for (const char *d : dems) {
        const std::string path = SharedDataFile(d);
        SCOPED_TRACE(d);
        int w = 0, h = 0;
        ASSERT_TRUE(GdalSize(RunTool("gdalinfo '" + path + "'"), &w, &h));
        COpenGLDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // A profile is a row of the document, its elevations (south first)
        // the columns, each placed by where its profile starts.
        EXPECT_EQ(doc.Rows(), w);
        EXPECT_EQ(doc.Columns(), h);

        // Every sample as GDAL decodes it, band-sequential from the north
        // edge; voids and cells no profile reaches are GDAL's no-data value
        // (-32767) in both, and the lowest elevation the viewer takes is
        // GDAL's lowest valid sample.
        const std::string text = ReadFileBytes(path);
        CElevationGrid grid;
        ASSERT_EQ(ParseDem(reinterpret_cast<const uint8_t *>(text.data()), text.size(), grid, nullptr),
                  ElevationReadResult::Read);
        ASSERT_EQ(grid.rows, w);
        ASSERT_EQ(grid.columns, h);
        const std::string raw = dir.File("dem.bin");
        RunTool("gdal_translate -q -of ENVI -ot Float32 '" + path + "' '" + raw + "'");
        const std::string bytes = ReadFileBytes(raw);
        ASSERT_EQ(bytes.size(), size_t(w) * h * sizeof(float));
        int differ = 0, valid = 0;
        float lowest = 1e30f;
        for (int gy = 0; gy < h; gy++) {
            for (int gx = 0; gx < w; gx++) {
                float g = 0;
                std::memcpy(&g, bytes.data() + (size_t(gy) * w + gx) * sizeof(float), sizeof g);
                if (g != -32767.0f) {
                    valid++;
                    lowest = std::min(lowest, g);
                }
                differ += grid.heights[size_t(gx) * h + (h - 1 - gy)] != g;
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(valid, w * h / 2);
        EXPECT_EQ(doc.HeightBase(), lowest);
    }
}

TEST(ElevationInterop, OgrinfoReadsTheModelFaces)
{
    REQUIRE_TOOL("ogrinfo");
    ScopedQuiet quiet;
    TempDir dir;
    WriteFileBytes(dir.File("m.grd"), "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n"
                                      "1 2 3\n4 5 6\n7 8 19\n");
    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("m.grd")));
    ASSERT_TRUE(doc.ExportModel(dir.File("m.dxf"), 1.0f));
    const std::string info = RunTool("ogrinfo -al -so '" + dir.File("m.dxf") + "'");
    EXPECT_NE(info.find("Feature Count: 26"), std::string::npos) << info;
    // The nodes where the grid lies, each the centre of its 10 m cell.
    EXPECT_NE(info.find("Extent: (5.000000, 5.000000) - (25.000000, 25.000000)"), std::string::npos) << info;
    const std::string all = RunTool("ogrinfo -al '" + dir.File("m.dxf") + "'");
    EXPECT_NE(all.find("Layer (String) = DEM"), std::string::npos);
    // The base 40 below the lowest elevation, 1.
    EXPECT_NE(all.find("-39"), std::string::npos);
}
