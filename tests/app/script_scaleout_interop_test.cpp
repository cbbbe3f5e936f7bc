// Vectorizing a folder of sheets on one machine with GNU parallel, one
// batch run per sheet, exactly as the README shows it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "app/ScaleOutSheets.h"

TEST(ScaleOut, GnuParallelOverTwentySheets)
{
    int status = 0;
    RunShell("parallel --version >/dev/null 2>&1", &status);
    if (status != 0)
        GTEST_SKIP() << "GNU parallel is not installed (tools/bootstrap installs it)";
    TempDir dir;
    const ScaleOutSheets s = MakeScaleOutSheets(dir.Path(), 20);
    const std::string cmd = "cd '" + dir.Path() + "' && parallel --halt never -j 4 '" + ZEL_PROGRAM +
                            "' -i {} -s vectorize.cmd -l {.}.log ::: sheet*.tif 2>&1";
    const std::string out = RunShell(cmd, &status);
    // parallel's exit code is the number of failed jobs: the damaged sheet.
    EXPECT_EQ(status, 1) << out;

    for (const std::string &sheet : s.sheets) {
        const std::string log = ReadFileBytes(WithExtension(sheet, ".log"));
        if (sheet == s.damaged) {
            const std::string name = sheet.substr(sheet.rfind('/') + 1);
            EXPECT_EQ(log.find("Failed to open image " + name + ".\r\n"), 0u) << log;
            EXPECT_TRUE(ReadFileBytes(WithExtension(sheet, ".DXF")).empty());
            continue;
        }
        EXPECT_EQ(log, "ImageSetThresh 0 128 completed successfully.\r\n"
                       "Vectorize Map Center UserThresh completed successfully.\r\n"
                       "ExportVector DXF completed successfully.\r\n")
            << sheet;
        const std::string info = RunShell("ogrinfo -ro -al -so '" + WithExtension(sheet, ".DXF") + "' 2>&1");
        const size_t at = info.find("Feature Count: ");
        ASSERT_NE(at, std::string::npos) << sheet << "\n" << info;
        EXPECT_GE(std::stoi(info.substr(at + 15)), 3) << sheet << "\n" << info;
    }
}
