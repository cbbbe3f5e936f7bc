// Export Vector to ".grd" and ".dem" through the grid dialogs: the answers
// give the same file as the grid built directly with them; Cancel writes
// nothing; batch runs and a program without the dialogs keep the start
// values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ExportTestSupport.h"
#include "GridExportSupport.h"
#include "formats/DemDlgModel.h"
#include "formats/ElevationGrid.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vector/PtList.h"

namespace {

struct ScriptedGridDialogs : CElevationGridDialogs {
    std::function<bool(CDemDlgModel &)> dem = [](CDemDlgModel &) { return true; };
    std::function<bool(CGridDlgModel &)> grid = [](CGridDlgModel &) { return true; };
    int calls = 0;
    bool RunDemDlg(CDemDlgModel &m) override
    {
        calls++;
        return dem(m);
    }
    bool RunGridDlg(CGridDlgModel &m) override
    {
        calls++;
        return grid(m);
    }
};

// The file CGrid writes directly with the cell size and header.
std::string DirectGrid(const CZelDoc &doc, const std::string &path, int cellSize, const DemHeader *header)
{
    CGrid grid(&doc.Vectors().Lines(), &doc.Vectors().Points(), doc.Workspace(), cellSize, path);
    CGrid dem(&doc.Vectors().Lines(), &doc.Vectors().Points(), doc.Workspace(), cellSize, path, header);
    EXPECT_TRUE(header ? dem.WriteDemFile() : grid.WriteAsciiGridFile());
    return ReadFileBytes(path);
}

// A document with the slope, messages recorded and the export dialogs
// answering OK.
struct GridExportDialogs : ::testing::Test {
    GridExportDialogs() { MakeSlope(doc); }
    RecordingUiServices ui;
    ScopedUi scopeUi{ui};
    TempDir dir;
    CZelDoc doc;
    ScriptedExportPrompt prompt;
    ScopedPrompts<CExportOptionsPrompt> scopePrompt{prompt};
};

TEST_F(GridExportDialogs, AnswersReachTheFile)
{
    ScriptedGridDialogs dialogs;
    ScopedPrompts<CElevationGridDialogs> scope(dialogs);

    RECT shownWorkspace{};
    bool askedFile = true;
    dialogs.grid = [&](CGridDlgModel &m) {
        shownWorkspace = m.Workspace();
        askedFile = m.AsksFile();
        EXPECT_EQ(m.CellSize(), 5);
        m.SetCellSize(8);
        return true;
    };
    ASSERT_TRUE(doc.ExportVector(dir.File("a.grd").c_str(), kExportGrid));
    EXPECT_EQ(shownWorkspace.right, 200);
    EXPECT_EQ(shownWorkspace.bottom, 120);
    EXPECT_FALSE(askedFile); // the Save dialog chose the file
    EXPECT_EQ(ReadFileBytes(dir.File("a.grd")), DirectGrid(doc, dir.File("direct.grd"), 8, nullptr));

    DemHeader expected;
    dialogs.dem = [&](CDemDlgModel &m) {
        m.SetCellSize(12);
        const std::string corners[8] = {"1000", "2000", "1200", "2000", "1000", "1880", "1200", "1880"};
        std::string message;
        EXPECT_TRUE(m.TakeFields("EXPORTED QUAD", "2", "3", corners, &message));
        expected = m.Header();
        return true;
    };
    ASSERT_TRUE(doc.ExportVector(dir.File("a.dem").c_str(), kExportDem));
    const std::string dem = ReadFileBytes(dir.File("a.dem"));
    EXPECT_EQ(dem.substr(0, 13), "EXPORTED QUAD");
    EXPECT_EQ(dem, DirectGrid(doc, dir.File("direct.dem"), 12, &expected));
    EXPECT_EQ(dialogs.calls, 2);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(GridExportDialogs, CancelBatchAndNoDialogs)
{

    // Without the dialogs: the start values, as before.
    ASSERT_TRUE(doc.ExportVector(dir.File("plain.grd").c_str(), kExportGrid));
    EXPECT_EQ(ReadFileBytes(dir.File("plain.grd")), DirectGrid(doc, dir.File("direct.grd"), 5, nullptr));
    const DemHeader start = DefaultDemHeader(doc.Workspace(), 5);
    ASSERT_TRUE(doc.ExportVector(dir.File("plain.dem").c_str(), kExportDem));
    EXPECT_EQ(ReadFileBytes(dir.File("plain.dem")), DirectGrid(doc, dir.File("direct.dem"), 5, &start));

    ScriptedGridDialogs dialogs;
    ScopedPrompts<CElevationGridDialogs> scope(dialogs);
    dialogs.grid = [](CGridDlgModel &m) {
        m.SetCellSize(9);
        return false;
    };
    dialogs.dem = [](CDemDlgModel &) { return false; };
    EXPECT_TRUE(doc.ExportVector(dir.File("cancelled.grd").c_str(), kExportGrid));
    EXPECT_TRUE(doc.ExportVector(dir.File("cancelled.dem").c_str(), kExportDem));
    EXPECT_FALSE(FileExists(dir.File("cancelled.grd")));
    EXPECT_FALSE(FileExists(dir.File("cancelled.dem")));
    EXPECT_EQ(dialogs.calls, 2);

    // A batch run never shows a dialog.
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.ExportVector(dir.File("batch.grd").c_str(), kExportGrid));
    EXPECT_EQ(dialogs.calls, 2);
    EXPECT_EQ(ReadFileBytes(dir.File("batch.grd")), ReadFileBytes(dir.File("plain.grd")));
}

} // namespace
