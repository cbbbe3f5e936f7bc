// Vectorizing a folder of sheets on a cluster: a Slurm job array, one sheet
// per array task, the same batch command as on one machine. The test starts
// a one-node Slurm of its own (tests/app/scaleout/slurm_one_node.sh) and
// skips where its daemons cannot start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "app/ScaleOutSheets.h"

TEST(ScaleOut, SlurmJobArrayOverTwentySheets)
{
    TempDir dir;
    const ScaleOutSheets s = MakeScaleOutSheets(dir.Path(), 20);
    std::string cmd = std::string("'") + ZEL_SOURCE_DIR + "/tests/app/scaleout/slurm_one_node.sh' '" + dir.Path() +
                      "' '" + ZEL_PROGRAM + "' '" + s.script + "'";
    for (const std::string &sheet : s.sheets)
        cmd += " '" + sheet + "'";
    int status = 0;
    const std::string out = RunShell(cmd + " 2>&1", &status);
    if (status == 77)
        GTEST_SKIP() << out;
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("failed=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("completed=19\n"), std::string::npos) << out;

    for (const std::string &sheet : s.sheets) {
        const std::string log = ReadFileBytes(WithExtension(sheet, ".log"));
        if (sheet == s.damaged) {
            EXPECT_EQ(log.find("Failed to open image " + sheet + ".\r\n"), 0u) << log;
            continue;
        }
        EXPECT_NE(log.find("ExportVector DXF completed successfully.\r\n"), std::string::npos) << sheet << log;
        const std::string dxf = ReadFileBytes(WithExtension(sheet, ".DXF"));
        EXPECT_NE(dxf.find("POLYLINE"), std::string::npos) << sheet;
    }
}
