// A script's Vectorize leaves the image as its 0/1 mask, as batch runs keep
// it; an image save after it writes the scan the person had, never the mask:
// a real grey scan flipped, vectorized and saved over its file holds the
// flipped scan (GDAL's statistics of the original, pixel for pixel the
// flipped rows), and a mask changed after Vectorize is refused with the
// reason, the file as it was.
#include <gtest/gtest.h>

#include <string>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace scan_save {

const char kScan[] = "gdal-autotest/autotest/gcore/data/byte.tif";

// GDAL's statistics line of the first band ("Minimum=74.000, Maximum=...").
std::string Statistics(const std::string &path)
{
    const std::string info = RunCapture("gdalinfo -stats '" + path + "' 2>/dev/null");
    const size_t at = info.find("Minimum=");
    return at == std::string::npos ? info : info.substr(at, info.find('\n', at) - at);
}


TEST(ScriptScanSaveInterop, SaveImageAfterVectorizeWritesTheScan)
{
    const std::string scan = SharedDataFile(kScan);
    if (!FileExists(scan))
        GTEST_SKIP() << "../shared/data is absent";
    if (!HaveProgram("gdalinfo"))
        GTEST_SKIP() << "gdalinfo missing (gdal-bin)";
    TempDir dir;
    WriteFileBytes(dir.File("scan.tif"), ReadFileBytes(scan));
    WriteFileBytes(dir.File("original.tif"), ReadFileBytes(scan));
    WriteFileBytes(dir.File("run.cmd"), "ImageFlip Vertical\r\nVectorize Map Center\r\nSaveImage overwrite\r\n"
                                        "SaveImage\r\n");
    int status = 0;
    const std::string out = RunCapture("cd '" + dir.Path() + "' && '" + ZEL_PROGRAM +
                                           "' -i scan.tif -s run.cmd -l run.log 2>&1",
                                       &status);
    ASSERT_EQ(status, 0) << out << ReadFileBytes(dir.File("run.log"));
    CRasterImage original;
    ASSERT_EQ(LoadImageFile(scan.c_str(), &original, CImageFileReporter(true)), 1);
    for (const char *name : {"scan.tif", "scan_0.tif"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Statistics(dir.File(name)), Statistics(dir.File("original.tif")));
        CRasterImage image;
        ASSERT_EQ(LoadImageFile(dir.File(name).c_str(), &image, CImageFileReporter(true)), 1);
        ASSERT_EQ(image.width, original.width);
        ASSERT_EQ(image.height, original.height);
        int differ = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                differ += image.GetPixel8(x, y) != original.GetPixel8(x, original.height - 1 - y);
        EXPECT_EQ(differ, 0);
    }
}

// The mask changed after Vectorize no longer holds the scan: the save is
// refused with the reason, and the file stays as it was.
TEST(ScriptScanSaveInterop, AMaskChangedAfterVectorizeIsNotSaved)
{
    const std::string scan = SharedDataFile(kScan);
    if (!FileExists(scan))
        GTEST_SKIP() << "../shared/data is absent";
    TempDir dir;
    WriteFileBytes(dir.File("scan.tif"), ReadFileBytes(scan));
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("scan.tif").c_str()));
    ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageNegate"));
    EXPECT_FALSE(doc.ExecuteScriptLine("SaveImage OVERWRITE"));
    std::string said;
    for (const std::string &m : ui.Messages())
        said += m + "\n";
    EXPECT_NE(said.find("Save the image before Vectorize"), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(dir.File("scan.tif")), ReadFileBytes(scan));
    // A new scan read into the document is saved as it is.
    ASSERT_TRUE(doc.ReadImageFile(dir.File("scan.tif").c_str()));
    EXPECT_TRUE(doc.ExecuteScriptLine("SaveImage"));
}

} // namespace scan_save
