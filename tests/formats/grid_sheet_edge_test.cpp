// The grid reaches the sheet's far edges: its node counts, shared by the
// builder and the grid dialogs, for the remainders a cell size leaves; and
// an ASCII grid of cells that are not square, written with the digits its
// degrees need, read back by the 3-D viewer's reader.
#include <gtest/gtest.h>

#include <string>

#include "formats/DemDlgModel.h"
#include "formats/ElevationFile.h"
#include "formats/ElevationGrid.h"
#include "formats/GridDlgModel.h"
#include "formats/NumberText.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"

TEST(GridSheetEdge, NodesReachTheSheetsFarEdge)
{
    struct Case {
        int last, cellSize;
        int64_t nodes;
    } cases[] = {
        {999, 5, 201}, // 1000 pixels: the last node on the sheet's edge
        {999, 2, 501}, // it used to stop at pixel 998, a pixel short
        {1000, 5, 201},
        {200, 5, 41},
        {120, 5, 25},
        {6, 7, 2},     // the first node's cell alone would end half a cell short
        {0, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + " by " + std::to_string(c.cellSize));
        const int64_t nodes = GridNodeCount(0, c.last, c.cellSize);
        EXPECT_EQ(nodes, c.nodes);
        // The outermost cell reaches the sheet's edge, and the one before
        // it did not.
        EXPECT_GE(2 * (nodes - 1) * c.cellSize + c.cellSize, 2 * (c.last + 1));
        if (nodes > 1) {
            EXPECT_LT(2 * (nodes - 2) * c.cellSize + c.cellSize, 2 * (c.last + 1));
        }
        // The same count whatever the sheet's first pixel.
        EXPECT_EQ(GridNodeCount(-37, c.last - 37, c.cellSize), nodes);

        // The grid and both dialogs count alike.
        const RECT ws{0, 0, c.last, c.last};
        CChainList lines;
        auto line = std::make_unique<CChain>();
        line->m_id = 100.0f; // a label: lines of ID 0 tell no height
        line->AddPoint(CPointf(0.5f, 0.5f));
        lines.AddTail(std::move(line));
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CGrid grid(&lines, nullptr, ws, c.cellSize, "");
        ASSERT_TRUE(grid.CollectSamples());
        EXPECT_EQ(grid.Columns(), nodes);
        EXPECT_EQ(grid.Rows(), nodes);
        CGridDlgModel model(ws, "");
        model.SetCellSize(c.cellSize);
        if (model.CellSize() == c.cellSize) {
            EXPECT_EQ(model.Columns(), nodes);
            EXPECT_EQ(model.ColumnsText(), "Col=" + std::to_string(nodes));
        }
    }
}

TEST(GridSheetEdge, LonLatCellsKeepTheirDigitsAndShape)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    CChainList lines;
    for (float x : {0.5f, 400.5f}) {
        auto c = std::make_unique<CChain>();
        c->AddPoint(CPointf(x, 0.5f));
        c->AddPoint(CPointf(x, 300.5f));
        c->m_id = x;
        lines.AddTail(std::move(c));
    }
    const RECT ws{0, 0, 400, 300};
    // Degrees of a sheet drawn true to scale at 41 degrees north.
    const double x[4] = {0.000608, 0.0, -88.0, 0.0}, y[4] = {0.0, -0.000455, 42.0, 0.0};
    const std::string path = dir.File("lonlat.grd");
    CGrid grid(&lines, nullptr, ws, 2, path);
    grid.PlaceBy(CExportMapping::Records(x, y, kTransformAffine));
    ASSERT_TRUE(grid.WriteAsciiGridFile());
    const std::vector<std::string> header = CrLfLines(ReadFileBytes(path));
    ASSERT_GE(header.size(), 7u);
    EXPECT_EQ(header[0], "ncols         201");
    EXPECT_EQ(header[1], "nrows         151");
    EXPECT_EQ(header[2], "xllcorner     -88.000608");
    EXPECT_EQ(header[3], "yllcorner     41.863045");
    EXPECT_EQ(header[4], "dx            0.001216");
    EXPECT_EQ(header[5], "dy            0.00091");
    EXPECT_EQ(header[6], "NODATA_value  -9999");

    CElevationGrid read;
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(ParseAsciiGrid(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), read),
              ElevationReadResult::Read);
    EXPECT_EQ(read.columns, 201);
    EXPECT_EQ(read.rows, 151);
    EXPECT_DOUBLE_EQ(read.nodeStepX, 0.001216);
    EXPECT_DOUBLE_EQ(read.nodeStepY, 0.00091);
    EXPECT_NEAR(read.firstNodeX, -88.0, 1e-12);
    EXPECT_NEAR(read.firstNodeY, 42.0 - 150 * 0.00091, 1e-12);

    // Square cells keep the one cell size and its familiar three decimals.
    const double px[4] = {5.0, 0.0, 400000.0, 0.0}, py[4] = {0.0, -5.0, 4600000.0, 0.0};
    CGrid square(&lines, nullptr, ws, 2, path);
    square.PlaceBy(CExportMapping::Records(px, py, kTransformAffine));
    ASSERT_TRUE(square.WriteAsciiGridFile());
    const std::vector<std::string> squareHeader = CrLfLines(ReadFileBytes(path));
    ASSERT_GE(squareHeader.size(), 6u);
    EXPECT_EQ(squareHeader[2], "xllcorner     399995.000");
    EXPECT_EQ(squareHeader[4], "cellsize      10.000");
}

TEST(GridSheetEdge, NumbersResolvedToTheirStep)
{
    struct Case {
        double value, resolution;
        int minDecimals;
        const char *text;
    } cases[] = {
        {5.0, 5e-9, 3, "5.000"},
        {153.15, 6.08e-13, 3, "153.150"},
        {0.000608333333333, 6.08e-13, 3, "0.0006083333333"},
        {-88.000608, 1e-10, 6, "-88.000608"},
        {20.49f, 1e-3, 0, "20.49"},
        {11.0, 1e-3, 0, "11"},
        {1.0, 0.0, 6, "1.000000"}, // no resolution: the least decimals
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatResolved(c.value, c.resolution, c.minDecimals), c.text) << c.value;
}
