// The 3-D document's elevation file readers: ASCII grids (our own layout
// and the header variants of real files) and USGS DEMs (our own, real
// products, thinning and malformed files).
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "app/OpenGLDoc.h"
#include "formats/ElevationFile.h"
#include "formats/ElevationGrid.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"
#include "vector/PtList.h"

namespace {

// Records the messages of one test.
ElevationReadResult ParseGrid(const std::string &text, CElevationGrid &grid)
{
    return ParseAsciiGrid(reinterpret_cast<const uint8_t *>(text.data()), text.size(), grid);
}

const char kAsciiGridHeader[] = "ncols         3\r\nnrows         2\r\nxllcorner     30.000\r\nyllcorner     20.000\r\n"
                       "cellsize      10.000\r\nNODATA_value  -9999\r\n";

// A DEM of the given profiles and profile length written by the grid builder.
std::string WriteDem(const TempDir &dir, int profiles, int length, float resolution, std::vector<float> ids = {})
{
    CPtList pts;
    auto add = [&](float x, float y, float z) {
        auto p = std::make_unique<PtItem>();
        p->x = x;
        p->y = y;
        p->id = z;
        pts.AddTail(std::move(p));
    };
    if (ids.empty())
        ids = {10.0f, 20.0f, 30.0f, 40.0f};
    // The first sample within a cell of a node wins its quadrant: from the
    // bottom right, so that each corner node takes its own sample.
    add(static_cast<float>(profiles - 1), static_cast<float>(length - 1), ids[3]);
    add(0, static_cast<float>(length - 1), ids[2]);
    add(static_cast<float>(profiles - 1), 0, ids[1]);
    add(0, 0, ids[0]);
    // A node every pixel: the last node's cell reaches the sheet's edge,
    // one pixel beyond the workspace's last one.
    RECT ws{0, 0, profiles - 2, length - 2};
    DemHeader header = DefaultDemHeader(ws, 1);
    header.resolution = resolution;
    const std::string path = dir.File("g.dem");
    CGrid g(nullptr, &pts, ws, 1, path, &header);
    EXPECT_TRUE(g.WriteDemFile());
    return path;
}

} // namespace

TEST(AsciiGridReader, OwnLayoutNodataAndTrailingBlanks)
{
    ScopedRecording rec;
    TempDir dir;
    // Trailing blank on the first row, none on the second; one nodata cell.
    WriteFileBytes(dir.File("a.GRD"),
                   std::string(kAsciiGridHeader) + "5.000 -9999.000 7.000 \r\n8.000 9.000 4.000\r\n");
    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("a.GRD")));
    EXPECT_EQ(doc.Columns(), 3);
    EXPECT_EQ(doc.Rows(), 2);
    EXPECT_EQ(doc.ReferenceX(), 30.0f);
    EXPECT_EQ(doc.ReferenceY(), 20.0f);
    EXPECT_EQ(doc.CellSize(), 10.0f);
    // The lower-left cell's corner is half a cell from its node.
    EXPECT_EQ(doc.FirstNodeX(), 35.0);
    EXPECT_EQ(doc.FirstNodeY(), 25.0);
    EXPECT_EQ(doc.Nodata(), -9999.0f);
    // The nodata cell takes the smallest valid height, which becomes 0.
    EXPECT_EQ(doc.Heights(), (std::vector<float>{1, 0, 3, 4, 5, 0}));
    EXPECT_EQ(doc.HeightRange(), 5.0f);
    EXPECT_EQ(doc.Title(), dir.File("a.GRD"));
    EXPECT_TRUE(rec.ui.Messages().empty());
}

TEST(AsciiGridReader, NodesFromCornerOrCentreInFullPrecision)
{
    // Map coordinates beyond a float's 7 digits; one header of each kind.
    CElevationGrid grid;
    ASSERT_EQ(ParseGrid("ncols 2\nnrows 1\nxllcorner 4600000.25\nyllcenter 1913050.125\ncellsize 0.5\n1 2\n", grid),
              ElevationReadResult::Read);
    EXPECT_EQ(grid.firstNodeX, 4600000.5);
    EXPECT_EQ(grid.firstNodeY, 1913050.125);
}

TEST(AsciiGridReader, RefusesWhatItCannotHold)
{
    ScopedRecording rec;
    struct Case {
        const char *name;
        std::string text;
        ElevationReadResult result;
    } cases[] = {
        {"short row", std::string(kAsciiGridHeader) + "1 2 3\n4 5\n6 7 8\n", ElevationReadResult::Malformed},
        {"missing row", std::string(kAsciiGridHeader) + "1 2 3\n", ElevationReadResult::Malformed},
        {"not a number", std::string(kAsciiGridHeader) + "1 2 3\n4 x 6\n", ElevationReadResult::Malformed},
        {"no columns", "ncols 0\nnrows 2\ncellsize 1\n1\n2\n", ElevationReadResult::NoGrid},
        {"negative rows", "ncols 2\nnrows -3\ncellsize 1\n1 2\n", ElevationReadResult::NoGrid},
        {"huge", "ncols 2000000000\nnrows 2000000000\n1 2\n", ElevationReadResult::TooLarge},
        {"more cells than bytes", "ncols 100000\nnrows 100\n1 2\n", ElevationReadResult::Malformed},
        {"no header", "1 2 3\n", ElevationReadResult::Malformed},
        {"one value per line", "ncols 2\nnrows 2\ncellsize 1\n1\n2\n3\n4\n", ElevationReadResult::Read},
        {"header in any order, no nodata", "NROWS 1\nCellSize 2\nNCOLS 2\n  7  8\n", ElevationReadResult::Read},
        {"decimal comma", "ncols 1\nnrows 1\ncellsize ,5E+01\n    ,250E+01\n", ElevationReadResult::Read},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CElevationGrid grid;
        EXPECT_EQ(ParseGrid(c.text, grid), c.result);
    }
    CElevationGrid comma;
    ASSERT_EQ(ParseGrid(cases[10].text, comma), ElevationReadResult::Read);
    EXPECT_EQ(comma.cellSize, 5.0f);
    EXPECT_EQ(comma.heights, std::vector<float>{2.5f});
    EXPECT_FALSE(comma.hasNodata);

    // A grid of nodata only is refused with a message.
    TempDir dir;
    WriteFileBytes(dir.File("n.grd"), std::string(kAsciiGridHeader) + "-9999 -9999 -9999\n-9999 -9999 -9999\n");
    COpenGLDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("n.grd")));
    EXPECT_EQ(rec.ui.Messages().size(), 1u);
    // Other extensions are not read.
    WriteFileBytes(dir.File("a.asc"), std::string(kAsciiGridHeader) + "1 2 3\n4 5 6\n");
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("a.asc")));
    EXPECT_TRUE(rec.ui.Saw("Only *.DEM or *.GRD files are supported."));
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("missing.grd")));
}

TEST(DemReader, ElevationsFlagsAndExponents)
{
    ScopedRecording rec;
    TempDir dir;
    // -32767 (void) is no height: it lies at the lowest height there is,
    // not at 0. Four samples on the four nodes of a 2 x 2 grid give them
    // exactly.
    const std::string path = WriteDem(dir, 2, 2, 30.0f, {-32767.0f, -32767.0f, 50.0f, 60.0f});
    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Rows(), 2);
    EXPECT_EQ(doc.Columns(), 2);
    // Each profile from the south: the sample, then the void, shifted by
    // the lowest height (50).
    EXPECT_EQ(doc.Heights(), (std::vector<float>{0, 0, 10, 0}));
    EXPECT_EQ(doc.HeightRange(), 10.0f);

    // D exponents in record A read as E exponents.
    std::string bytes = ReadFileBytes(path);
    std::string withD = bytes;
    for (size_t i = 0; i < 1024; i++)
        if (withD[i] == 'E' && i >= 168)
            withD[i] = 'D';
    const std::string dPath = dir.File("d.dem");
    WriteFileBytes(dPath, withD);
    COpenGLDoc d;
    ASSERT_TRUE(d.OnOpenDocument(dPath));
    EXPECT_EQ(d.Heights(), doc.Heights());
    EXPECT_EQ(d.CellSize(), 30.0f);
    EXPECT_EQ(rec.ui.Messages()[0], rec.ui.Messages()[1]);
}

TEST(DemReader, LargeFilesAreThinnedByFive)
{
    ScopedRecording rec;
    TempDir dir;
    const std::string path = WriteDem(dir, 600, 400, 10.0f);
    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Rows(), 120);
    EXPECT_EQ(doc.Columns(), 80);
    EXPECT_EQ(doc.CellSize(), 50.0f);

    // Cut to 3 of its 1800 blocks, the file cannot stand for 120 x 80 cells.
    const std::string cut = dir.File("cut.dem");
    WriteFileBytes(cut, ReadFileBytes(path).substr(0, 3072));
    COpenGLDoc shortDoc;
    EXPECT_FALSE(shortDoc.OnOpenDocument(cut));
    EXPECT_TRUE(rec.ui.Saw("The DEM file holds far fewer elevations than its header says."));

    // Thinning needs 5 profiles: a DEM of 4 long profiles is refused.
    const std::string few = WriteDem(dir, 4, 600, 10.0f);
    COpenGLDoc small;
    EXPECT_FALSE(small.OnOpenDocument(few));
    EXPECT_EQ(rec.ui.Messages().size(), 5u); // a record A box for each file, two refusals
}

TEST(DemReader, RealProductsAndMalformedFiles)
{
    ScopedRecording rec;
    struct Case {
        const char *file;
        // Profiles, and the rows of the extent that record A's corners
        // span (GDAL's height).
        int rows, columns;
    } cases[] = {
        {"math370/USGSDATA/Cathedral_Canyon.dem", 371, 465},
        {"vtkdata/Data/SainteHelens.dem", 327, 468},
    };
    for (const Case &c : cases) {
        const std::string path = SharedDataFile(c.file);
        if (path.empty())
            GTEST_SKIP() << "../shared/data is absent";
        SCOPED_TRACE(c.file);
        COpenGLDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.Rows(), c.rows);
        EXPECT_EQ(doc.Columns(), c.columns);
        EXPECT_GT(doc.HeightRange(), 0.0f);
    }
    // GDAL's truncated and malformed DEMs: read or refused, never a crash.
    const std::string folder = SharedDataFile("gdal-autotest/autotest/gdrivers/data/usgsdem");
    DIR *d = opendir(folder.c_str());
    ASSERT_NE(d, nullptr);
    int files = 0;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string text = ReadFileBytes(folder + "/" + e->d_name);
        CElevationGrid grid;
        CDemSummary summary;
        const ElevationReadResult r =
            ParseDem(reinterpret_cast<const uint8_t *>(text.data()), text.size(), grid, &summary);
        if (r == ElevationReadResult::Read) {
            EXPECT_EQ(grid.heights.size(), size_t(grid.rows) * grid.columns) << e->d_name;
        }
        files++;
    }
    closedir(d);
    EXPECT_GE(files, 9);
}
