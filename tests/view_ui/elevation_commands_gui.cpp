// File > 3D Data > Create 3D DEM File... and Create 3D Grid File...: the
// update rules, the dialogs answered by script (the file written where the
// dialog says, with its cell size, then handed to the 3-D viewer), and the
// Qt dialogs over their models.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "ViewFixture.h"
#include "formats/DemDlgModel.h"
#include "formats/ui/GridDlgs.h"
#include "platform/FilePath.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/TestSupport.h"
#include "view/window/ElevationCommands.h"

namespace {

// Each override only forwards to a replaceable function, so a test scripts a dialog by assigning a
// lambda that edits the model and returns true for OK or false for Cancel. The defaults return
// true and leave the model alone, which stands for accepting what was offered.
struct ScriptedGridDialogs : CElevationGridDialogs {
    std::function<bool(CDemDlgModel &)> dem = [](CDemDlgModel &) { return true; };
    std::function<bool(CGridDlgModel &)> grid = [](CGridDlgModel &) { return true; };
    bool RunDemDlg(CDemDlgModel &m) override { return dem(m); }
    bool RunGridDlg(CGridDlgModel &m) override { return grid(m); }
};

// Kept outside any object because RecordOpen is a free function with nowhere else to put the
// paths. It outlives a single test, so ScopedOpener empties it on construction.
std::vector<std::string> g_opened;
bool RecordOpen(const char *path)
{
    g_opened.push_back(path);
    return true;
}

// Swaps the opener hook for RecordOpen during its lifetime. The old hook is copied in the
// initialiser list, before the body overwrites it, and the destructor puts it back even when an
// ASSERT leaves the test early.
struct ScopedOpener {
    ScopedOpener() : saved(ElevationFileOpenerHook())
    {
        g_opened.clear();
        ElevationFileOpenerHook() = &RecordOpen;
    }
    ~ScopedOpener() { ElevationFileOpenerHook() = saved; }
    ElevationFileOpener saved;
};

// A 100 x 60 workspace with a sloping line of ID 10 and a point of ID 30.
void MakeHill(CZelDoc &doc)
{
    // One pixel more than the workspace's extent each way, since coordinates 0..100 and 0..60 are
    // both inclusive.
    GiveGreyImage(doc, 101, 61, [](int, int) { return 255; });
    doc.SetWorkspace(RECT{0, 0, 100, 60});
    auto c = std::make_unique<CChain>();
    c->AddPoint(CPointf(5, 5));
    c->AddPoint(CPointf(95, 55));
    c->m_id = 10;
    doc.Vectors().EditLines()->AddTail(std::move(c));
    auto p = std::make_unique<PtItem>();
    p->x = 50;
    p->y = 10;
    p->id = 30;
    doc.Vectors().EditPoints()->AddTail(std::move(p));
}

} // namespace

TEST(ElevationCommands, EnabledWhenLinesOrPointsExist)
{
    CZelDoc doc;
    GiveGreyImage(doc, 40, 30, [](int, int) { return 255; });
    auto view = ShowView(doc, 200, 150);
    EXPECT_FALSE(Enabled(*view, ID_FILE_CREATE_DEM));
    EXPECT_FALSE(Enabled(*view, ID_FILE_CREATE_GRID));

    auto p = std::make_unique<PtItem>();
    p->x = 3;
    p->y = 4;
    doc.Vectors().EditPoints()->AddTail(std::move(p));
    EXPECT_TRUE(Enabled(*view, ID_FILE_CREATE_DEM));
    EXPECT_TRUE(Enabled(*view, ID_FILE_CREATE_GRID));

    // The point goes before the line arrives, so the next checks show that lines alone are enough.
    doc.Vectors().EditPoints()->Clear();
    auto c = std::make_unique<CChain>();
    c->AddPoint(CPointf(1, 1));
    c->AddPoint(CPointf(9, 9));
    doc.Vectors().EditLines()->AddTail(std::move(c));
    EXPECT_TRUE(Enabled(*view, ID_FILE_CREATE_DEM));
    EXPECT_TRUE(Enabled(*view, ID_FILE_CREATE_GRID));
}

// The hill in a document, messages recorded and the viewer's opening
// recorded.
struct ElevationCommandsTest : ::testing::Test {
    // The body runs after all members exist, so doc can be filled here. The declaration order
    // matters: scopeUi refers to ui, so ui must be built before it and destroyed after it.
    ElevationCommandsTest() { MakeHill(doc); }
    RecordingUiServices ui;
    ScopedUi scopeUi{ui};
    ScopedOpener opener;
    TempDir dir;
    CZelDoc doc;
};

TEST_F(ElevationCommandsTest, WriteWhereTheDialogsSayAndOpenTheFile)
{
    doc.Settings().pathName = dir.File("hill.tif");
    auto view = ShowView(doc, 200, 150);

    ScriptedGridDialogs dialogs;
    ScopedPrompts<CElevationGridDialogs> scope(dialogs);
    std::string offeredGrid, offeredDem;
    // The path is noted before anything is changed, so it is the name the command itself offered:
    // the document's path with its extension replaced.
    dialogs.grid = [&](CGridDlgModel &m) {
        offeredGrid = m.Path();
        m.SetCellSize(10);
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_FILE_CREATE_GRID));
    EXPECT_EQ(offeredGrid, dir.File("hill.grd"));
    const std::string grid = ReadFileBytes(dir.File("hill.grd"));
    // A cell of 10 gives 100 / 10 + 1 = 11 columns and 60 / 10 + 1 = 7 rows. Searching backwards
    // from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(grid.rfind("ncols         11\r\nnrows         7\r\n", 0), 0u) << grid.substr(0, 80);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], dir.File("hill.grd"));

    dialogs.dem = [&](CDemDlgModel &m) {
        offeredDem = m.Path();
        EXPECT_TRUE(m.TakeBrowsedPath(dir.File("named.dem")));
        m.SetCellSize(20);
        m.m_quadName = "HILL";
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_FILE_CREATE_DEM));
    EXPECT_EQ(offeredDem, dir.File("hill.dem"));
    const std::string dem = ReadFileBytes(dir.File("named.dem"));
    // Record A and one block for each of the 100 / 20 + 1 columns.
    ASSERT_EQ(dem.size(), 1024u * 7);
    EXPECT_EQ(dem.substr(0, 5), "HILL ");
    EXPECT_EQ(dem.substr(858, 6), "     6"); // profiles: 6 columns
    EXPECT_EQ(dem.substr(816, 12), " 2.00000E+01"); // the cell size as resolution
    // The list still holds the grid file from the first command, so the DEM is the second entry.
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_opened[1], dir.File("named.dem"));
    EXPECT_TRUE(ui.Messages().empty());

    // Cancel writes nothing and opens nothing.
    dialogs.grid = [&](CGridDlgModel &m) {
        // A name not used so far, because hill.grd already exists and could not show that Cancel
        // wrote nothing.
        EXPECT_TRUE(m.TakeBrowsedPath(dir.File("cancelled.grd")));
        return false;
    };
    // Still true after Cancel: the result says that the command was handled, not that a file was
    // made.
    ASSERT_TRUE(view->OnCommand(ID_FILE_CREATE_GRID));
    EXPECT_FALSE(CFilePath(dir.File("cancelled.grd")).Exists());
    EXPECT_EQ(g_opened.size(), 2u);
}

TEST_F(ElevationCommandsTest, NothingToSampleOpensNothing)
{
    // Everything outside the workspace's left edge is dropped.
    doc.Vectors().EditLines()->Clear();
    // The point is moved, not removed, so the document still has an item although none lies in the
    // workspace, which starts at x = 0.
    doc.Vectors().Points().GetHead()->x = -20;
    doc.Settings().pathName = dir.File("empty.tif");
    auto view = ShowView(doc, 200, 150);
    ScriptedGridDialogs dialogs;
    ScopedPrompts<CElevationGridDialogs> scope(dialogs);
    // The default script accepts the dialog, so the missing file is due to the data and not to a
    // cancel.
    ASSERT_TRUE(view->OnCommand(ID_FILE_CREATE_GRID));
    EXPECT_FALSE(CFilePath(dir.File("empty.grd")).Exists());
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST(ElevationDialogs, SliderTextsAndFieldChecks)
{
    RecordingUiServices ui;
    ScopedUi scopeUi(ui);
    CDemDlgModel model(RECT{0, 0, 1000, 600}, "/maps/sheet.tif");
    CDemDlg dialog(model);
    CGridCellPanel *panel = dialog.Panel();
    EXPECT_EQ(panel->Slider()->minimum(), 2);
    // Equal to half the shorter side, 600 / 2; the 9 x 9 area below likewise gives 4, rounded
    // down.
    EXPECT_EQ(panel->Slider()->maximum(), 300);
    EXPECT_EQ(panel->Slider()->value(), 5);
    // 1000 / 5 + 1, as both edges carry a column.
    EXPECT_EQ(panel->ColumnsLabel()->text(), "Col=201");
    EXPECT_EQ(panel->PathLabel()->text(), "/maps/sheet.dem");
    EXPECT_EQ(dialog.QuadNameEdit()->text(), "BOSTON-E");
    EXPECT_EQ(dialog.GroundUnitsEdit()->text(), "2");
    EXPECT_EQ(dialog.ElevationUnitsEdit()->text(), "3");
    // The corner fields run in x, y pairs, so even indices are x and odd ones y.
    EXPECT_EQ(dialog.CornerEdit(2)->text(), "1000"); // upper-right x
    EXPECT_EQ(dialog.CornerEdit(7)->text(), "600");  // lower-right y

    // Moving the slider must update the model and the labels together: 1000 / 10 + 1 = 101 columns
    // and 600 / 10 + 1 = 61 rows.
    panel->Slider()->setValue(10);
    EXPECT_EQ(model.CellSize(), 10);
    EXPECT_EQ(panel->CellSizeLabel()->text(), "10");
    EXPECT_EQ(panel->ColumnsLabel()->text(), "Col=101");
    EXPECT_EQ(panel->RowsLabel()->text(), "Row=61");

    // One queued name serves one click; the second click finds none left, which counts as a
    // cancel.
    ui.fileNames.push_back("/tmp/chosen.dem");
    panel->Browse()->click();
    EXPECT_EQ(model.Path(), "/tmp/chosen.dem");
    EXPECT_EQ(panel->PathLabel()->text(), "/tmp/chosen.dem");
    panel->Browse()->click(); // cancelled: the file stays
    EXPECT_EQ(model.Path(), "/tmp/chosen.dem");

    // A refused field must keep the dialog from being accepted yet leave it usable, so the same
    // dialog is corrected and accepted next.
    dialog.GroundUnitsEdit()->setText("two");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.Saw("Please enter an integer."));
    dialog.GroundUnitsEdit()->setText("1");
    dialog.QuadNameEdit()->setText("SHEET");
    dialog.CornerEdit(0)->setText("512000.5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(model.m_groundUnitsCode, 1);
    EXPECT_EQ(model.m_quadName, "SHEET");
    // Exact comparison works because 512000.5 has an exact float representation.
    EXPECT_EQ(model.m_cornerX[0], 512000.5f);

    CGridDlgModel gridModel(RECT{0, 0, 9, 9}, "");
    CGridDlg gridDialog(gridModel);
    // The starting value of 5 seen above would not fit a range ending at 4; here the slider starts
    // at 2.
    EXPECT_EQ(gridDialog.Panel()->Slider()->maximum(), 4);
    EXPECT_EQ(gridDialog.Panel()->Slider()->value(), 2);
    EXPECT_EQ(gridDialog.Panel()->PathLabel()->text(), "NewGrid.grd");
}
