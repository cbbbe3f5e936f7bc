// The models of "Grid Cell Size" and "DEM Setting": the slider's range and
// start, the node counts it shows, the default files and record A's entries.
#include <gtest/gtest.h>

#include <string>

#include "formats/DemDlgModel.h"
#include "formats/GridDlgModel.h"
#include "support/TestRect.h"

namespace {

// Checks the slider limits on a table of workspaces, then follows one model through several cell
// sizes to see that counts and captions are worked out from the current size.
TEST(GridDialogs, SliderRangeStartAndCounts)
{
    struct Case {
        RECT workspace;
        // The largest size is half the smaller side, rounded down but never below 2. The slider
        // starts at 5, or at 2 when 5 is out of range: a 9 by 9 sheet gives 9 / 2 = 4 and so
        // starts at 2.
        int max, start;
    } cases[] = {
        {Rect(0, 0, 1000, 600), 300, 5},
        {Rect(100, 50, 110, 2050), 5, 5}, // half the smaller side is exactly 5
        {Rect(0, 0, 9, 9), 4, 2},         // below 5: the smallest cell
        {Rect(0, 0, 3, 1000), 2, 2},      // too narrow for a range: one size
        {Rect(0, 0, 0, 0), 2, 2},
    };
    for (const Case &c : cases) {
        CGridDlgModel m(c.workspace, "");
        EXPECT_EQ(m.MinCellSize(), 2);
        // The right edge differs in each case, so printing it tells which one failed.
        EXPECT_EQ(m.MaxCellSize(), c.max) << c.workspace.right;
        EXPECT_EQ(m.CellSize(), c.start) << c.workspace.right;
    }

    CGridDlgModel m(Rect(0, 0, 1000, 600), "");
    EXPECT_EQ(m.Columns(), 201); // a node every 5 pixels from 0 to 1000
    EXPECT_EQ(m.CellSizeText(), "5");
    EXPECT_EQ(m.ColumnsText(), "Col=201");
    EXPECT_EQ(m.RowsText(), "Row=121");
    m.SetCellSize(7);
    EXPECT_EQ(m.CellSizeText(), "7");
    // 143 nodes would end at pixel 994, whose cell stops short of the
    // sheet's edge at 1001.
    EXPECT_EQ(m.ColumnsText(), "Col=144");
    // 86 rows would end at 85 * 7 = 595, short of 600, so one more is needed.
    EXPECT_EQ(m.RowsText(), "Row=87");
    m.SetCellSize(1); // a slider never leaves its range
    EXPECT_EQ(m.CellSize(), 2);
    m.SetCellSize(100000);
    EXPECT_EQ(m.CellSize(), 300);
    // Nodes at 0, 300 and 600.
    EXPECT_EQ(m.RowsText(), "Row=3");
}

TEST(GridDialogs, DefaultFilesAndBrowse)
{
    const RECT ws = Rect(0, 0, 100, 100);
    EXPECT_EQ(CGridDlgModel(ws, "").Path(), "NewGrid.grd");
    EXPECT_EQ(CDemDlgModel(ws, "").Path(), "NewDEM.dem");
    // The dot in the folder name must not be taken for the start of the extension.
    EXPECT_EQ(CGridDlgModel(ws, "/maps/quad.v1/sheet.tif").Path(), "/maps/quad.v1/sheet.grd");
    EXPECT_EQ(CDemDlgModel(ws, "/maps/sheet.TIF").Path(), "/maps/sheet.dem");
    // With no extension to replace, the new one is appended.
    EXPECT_EQ(CDemDlgModel(ws, "/maps/sheet").Path(), "/maps/sheet.dem");
    EXPECT_STREQ(CDemDlgModel(ws, "").DefaultExtension(), "dem");
    EXPECT_STREQ(CGridDlgModel::BrowseFilter(), "Grid File (*.grd)|*.grd|All Files(*.*)|*.*||");
    EXPECT_STREQ(CDemDlgModel::BrowseFilter(), "DEM File (*.dem)|*.dem|All Files(*.*)|*.*||");

    CGridDlgModel m(ws, "/maps/sheet.tif");
    EXPECT_FALSE(m.TakeBrowsedPath("")); // cancelled: the old file stays
    EXPECT_EQ(m.Path(), "/maps/sheet.grd");
    EXPECT_TRUE(m.TakeBrowsedPath("/tmp/other.grd"));
    EXPECT_EQ(m.Path(), "/tmp/other.grd");
}

TEST(GridDialogs, DemEntriesBecomeRecordA)
{
    // The workspace starts away from zero, so corners built from its width and height instead of
    // its edges would fail.
    CDemDlgModel m(Rect(10, 20, 410, 320), "");
    EXPECT_EQ(m.m_quadName, "BOSTON-E");
    EXPECT_EQ(m.m_groundUnitsCode, 2);
    EXPECT_EQ(m.m_elevationUnitsCode, 3);
    // Corners run left to right along the top edge, then along the bottom one.
    const float x[4] = {10, 410, 10, 410}, y[4] = {20, 20, 320, 320};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(m.m_cornerX[i], x[i]) << i;
        EXPECT_EQ(m.m_cornerY[i], y[i]) << i;
    }

    m.SetCellSize(8);
    m.m_quadName = "SHEET 7";
    // Both coordinates are exactly representable as floats, so the header can be compared without
    // a tolerance.
    m.m_cornerX[3] = 512000.5f;
    m.m_cornerY[2] = 4650000.0f;
    const DemHeader h = m.Header();
    EXPECT_EQ(h.quadName, "SHEET 7");
    EXPECT_EQ(h.resolution, 8.0f);
    EXPECT_EQ(h.cornerX[3], 512000.5f);
    EXPECT_EQ(h.cornerY[2], 4650000.0f);
    EXPECT_EQ(h.groundUnitsCode, 2);
    EXPECT_EQ(h.elevationUnitsCode, 3);
}

} // namespace

namespace {

TEST(GridDialogs, DemFieldChecks)
{
    // Fields alternate x and y: entry 2i is corner i's x and entry 2i + 1 its y. Surrounding
    // spaces and exponents are accepted.
    const std::string good[8] = {"1", "2", "3.5", " 4 ", "-5e3", "6", "7", "8"};
    struct Case {
        const char *ground, *elevation;
        // An index into the eight text fields, not the four corners: 5 is the y of corner 2.
        int badCorner; // -1: none
        // Null marks input that must be accepted.
        const char *message;
    } cases[] = {
        {"2", "3", -1, nullptr},
        {"2x", "3", -1, "Please enter an integer."},
        {"", "3", -1, "Please enter an integer."},
        {"2", "99999999999", -1, "Please enter an integer."},
        {"2", "3", 5, "Please enter a number."},
    };
    for (const Case &c : cases) {
        CDemDlgModel m(RECT{0, 0, 100, 100}, "");
        std::string corners[8];
        std::copy(good, good + 8, corners);
        if (c.badCorner >= 0)
            corners[c.badCorner] = "north";
        std::string message;
        const bool taken = m.TakeFields("QUAD", c.ground, c.elevation, corners, &message);
        EXPECT_EQ(taken, c.message == nullptr) << c.ground << " " << c.elevation;
        if (!taken) {
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(m.m_quadName, "BOSTON-E"); // nothing taken
            // Field 2, a valid "3.5", comes before the bad field 5, yet this corner keeps the
            // workspace's right edge. Fields must all be checked before one is stored.
            EXPECT_EQ(m.m_cornerX[1], 100.0f);
            continue;
        }
        EXPECT_EQ(m.m_quadName, "QUAD");
        EXPECT_EQ(m.m_cornerX[0], 1.0f);
        EXPECT_EQ(m.m_cornerY[0], 2.0f);
        EXPECT_EQ(m.m_cornerX[1], 3.5f);
        EXPECT_EQ(m.m_cornerY[1], 4.0f);
        EXPECT_EQ(m.m_cornerX[2], -5000.0f);
        EXPECT_EQ(m.m_cornerY[3], 8.0f);
    }

    CDemDlgModel m(RECT{0, 0, 100, 100}, "");
    std::string message;
    // An overlong name is cut, not refused.
    ASSERT_TRUE(m.TakeFields(std::string(200, 'N'), "1", "1", good, &message));
    EXPECT_EQ(m.m_quadName.size(), 144u); // what record A holds
}

} // namespace
