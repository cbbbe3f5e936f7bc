// A batch run over real scans (a colour map sheet, a bilevel and a grey
// TIFF) into shapefiles, read back by GDAL's ogrinfo.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/BatchRun.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

TEST(BatchRunInterop, RealScansToShapefiles)
{
    const char *const scans[] = {"map-vectorizer/test.tif", "libtiff/test/images/miniswhite-1c-1b.tiff",
                                 "libtiff/test/images/minisblack-1c-8b.tiff"};
    TempDir dir;
    CBatchJob job;
    for (const char *scan : scans) {
        const std::string from = SharedDataFile(scan);
        if (from.empty())
            GTEST_SKIP() << "the shared sample data is absent";
        const std::string to = dir.File(std::filesystem::path(scan).filename().string());
        std::filesystem::copy_file(from, to);
        job.images.push_back(to);
    }
    job.outputType = BATCH_OUT_SHP;
    job.logName = dir.File("batch.log");
    CBatchRun run(job);
    EXPECT_EQ(run.Run(), 2); // the colour sheet is not vectorized without a script

    EXPECT_FALSE(std::filesystem::exists(dir.File("test.SHP")));
    for (const char *name : {"miniswhite-1c-1b.SHP", "minisblack-1c-8b.SHP"}) {
        std::string info;
        EXPECT_GT(testcmd::OgrFeatureCount(dir.File(name), &info), 0) << info;
        EXPECT_NE(info.find("Line String"), std::string::npos) << info;
    }
}
