// A document of points and no line (Geoscience Australia's spot heights,
// 107 points) through every export: each file holds the 107 points as
// GDAL reads them, or the export fails with its reason and leaves no file;
// never an empty file reported as done.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/VectorExportCommands.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

// The lines of a text file that hold three numbers (PNT and XYZ records).
long NumberLines(const std::string &path)
{
    const std::string text = ReadFileBytes(path);
    long n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        double a, b, c;
        if (std::sscanf(text.substr(start, end - start).c_str(), "%lf%*[ ,]%lf%*[ ,]%lf", &a, &b, &c) == 3)
            n++;
        start = end + 1;
    }
    return n;
}

// SDL's single-point records ("M, ...").
long SdlPointRecords(const std::string &text)
{
    long n = text.rfind("M, ", 0) == 0 ? 1 : 0;
    for (size_t at = text.find("\nM, "); at != std::string::npos; at = text.find("\nM, ", at + 1))
        n++;
    return n;
}

class PointsOnlyExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string mif = SharedDataFile("mapinfo2kml/mapinfo2kml/TestData/g5615e_p.mif");
        if (mif.empty() || ReadFileBytes(mif).empty())
            GTEST_SKIP() << "../shared/data/mapinfo2kml/mapinfo2kml/TestData/g5615e_p.mif is not there";
        if (!HaveProgram("ogrinfo"))
            GTEST_SKIP() << "ogrinfo missing (gdal-bin)";
        WriteFileBytes(dir.File("spots.mif"), ReadFileBytes(mif));
        WriteFileBytes(dir.File("spots.mid"), ReadFileBytes(mif.substr(0, mif.size() - 3) + "mid"));
        ui.answers.assign(8, Answer::Yes);
        ASSERT_TRUE(doc.ImportVector(dir.File("spots.mif").c_str()));
        ASSERT_EQ(doc.Vectors().Points().GetCount(), 107);
        ASSERT_TRUE(doc.Vectors().Lines().IsEmpty());
    }

    // The outcome of one export: the file's 107 points, or no file and the
    // export's reason.
    void ExpectPointsOrReason(const std::string &name, BOOL done, size_t messagesBefore)
    {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        const std::string ext = name.substr(name.rfind('.') + 1);
        if (!FileExists(path)) {
            EXPECT_GT(ui.Messages().size(), messagesBefore) << "no file and no reason";
            return;
        }
        EXPECT_TRUE(done);
        long count = -1;
        if (ext == "pnt" || ext == "xyz")
            count = NumberLines(path);
        else if (ext == "sdl")
            count = SdlPointRecords(ReadFileBytes(path));
        else
            count = testcmd::OgrFeatureCount(path);
        EXPECT_EQ(count, 107) << ReadFileBytes(path).substr(0, 300);
    }

    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope{ui};
    CZelDoc doc;
};

// Scripts, batch runs and the command line: the batch formats.
TEST_F(PointsOnlyExportsTest, BatchExportsWriteThePointsOrFailWithTheReason)
{
    for (const CVectorWriter *writer : BatchLineWriters()) {
        const std::string name = "batch." + OwnExtension(writer->Id());
        const size_t before = ui.Messages().size();
        const BOOL done = doc.ExportVector(dir.File(name).c_str(), writer->Id(), CVectorExport::BatchLines(FALSE));
        ExpectPointsOrReason(name, done, before);
        if (writer->Id() == kExportGen) {
            EXPECT_EQ(done, FALSE);
            EXPECT_NE(ui.Messages().back().find("Export Point Layer"), std::string::npos);
        }
    }
}

// File > Export Vector with each format the Save dialog offers, its options
// as they open.
TEST_F(PointsOnlyExportsTest, EveryOfferedFormatWritesThePointsOrSaysWhyNot)
{
    for (const FileFilterEntry &entry : VectorExportFilters()) {
        const std::string ext = entry.patterns.front().substr(2);
        if (ext == "dem" || ext == "grd")
            continue; // elevation grids of the points' values, not the points
        const std::string name = "menu." + ext;
        ui.fileNames.push_back(dir.File(name));
        const size_t before = ui.Messages().size();
        const BOOL done = RunExportVectorCommand(doc);
        ExpectPointsOrReason(name, done, before);
    }
}

} // namespace
