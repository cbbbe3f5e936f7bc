// A DEM written by Export Vector with the DEM Setting dialog's answers, read
// by gdalinfo: its size is the dialog's column and row counts and its
// spacing the dialog's cell size (record A's resolution, in arc-seconds for
// the geographic reference system the DEM declares).
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "ExportTestSupport.h"
#include "GridExportSupport.h"
#include "formats/DemDlgModel.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"

namespace {

struct AnswerDem : CElevationGridDialogs {
    long long columns = 0, rows = 0;
    bool RunDemDlg(CDemDlgModel &m) override
    {
        m.SetCellSize(12);
        columns = m.Columns();
        rows = m.Rows();
        return true;
    }
    bool RunGridDlg(CGridDlgModel &) override { return true; }
};

TEST(GridDialogsInterop, GdalReadsTheDialogsCellSize)
{
    if (!testcmd::HaveProgram("gdalinfo"))
        GTEST_SKIP() << "gdalinfo is not installed (tools/bootstrap installs it)";
    RecordingUiServices ui;
    ScopedUi scopeUi(ui);
    TempDir dir;
    CZelDoc doc;
    MakeSlope(doc);
    ScriptedExportPrompt prompt;
    ScopedPrompts<CExportOptionsPrompt> scopePrompt(prompt);
    AnswerDem dialogs;
    ScopedPrompts<CElevationGridDialogs> scope(dialogs);
    const std::string dem = dir.File("slope.dem");
    ASSERT_TRUE(doc.ExportVector(dem.c_str(), kExportDem));

    const std::string info = testcmd::RunCapture("gdalinfo '" + dem + "' 2>/dev/null");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Size is (\\d+), (\\d+)"))) << info;
    EXPECT_EQ(std::stoll(m[1]), dialogs.columns); // 200 / 12 + 1
    EXPECT_EQ(std::stoll(m[2]), dialogs.rows);    // 120 / 12 + 1
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pixel Size = \\(([-0-9.eE+]+),"))) << info;
    EXPECT_NEAR(std::stod(m[1]) * 3600.0, 12.0, 1e-6);
}

} // namespace
