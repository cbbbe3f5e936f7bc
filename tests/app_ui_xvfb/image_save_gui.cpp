// File > Save World File after a crop in a real window under a window
// manager: the sheet (samples/map.png as a G4 TIFF with a world file) is
// cropped, Save World File is named after the sheet, "Save the image
// first?" is answered Yes and the image saved under a new name. The
// original's world file stays as it was; the new image gets the world file
// that GDAL places it with. A picture of the screen is kept in the build
// folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <string>

#include "app_ui_xvfb/XvfbInput.h"
#include "support/Commands.h"

namespace {

class ImageSaveXvfbTest : public ScanXvfbFixture {};

// Where gdaltransform puts an image position of a file (its world file).
bool GdalGround(const std::string &image, double col, double row, double *x, double *y)
{
    char line[128];
    std::snprintf(line, sizeof line, "echo %.3f %.3f | gdaltransform '", col, row);
    const std::string out = testcmd::RunCapture(line + image + "' 2>/dev/null");
    double z = 0;
    return std::sscanf(out.c_str(), "%lf %lf %lf", x, y, &z) >= 2;
}

} // namespace

TEST_F(ImageSaveXvfbTest, SaveWorldFileAfterACropSavedUnderANewNameLeavesTheOriginalsWorldFile)
{
    if (!testcmd::HaveProgram("gdal_translate") || !testcmd::HaveProgram("gdaltransform"))
        GTEST_SKIP() << "gdal_translate or gdaltransform missing (gdal-bin)";
    const std::string sheet = dir.File("map_bw.tif");
    int status = 0;
    testcmd::RunCapture("gdal_translate -q -co NBITS=1 -co COMPRESS=CCITTFAX4 '" + std::string(ZEL_SOURCE_DIR) +
                            "/samples/map.png' '" + sheet + "' 2>&1",
                        &status);
    ASSERT_EQ(status, 0);
    const std::string world = "2\n0\n0\n-2\n400001\n5000299\n";
    WriteFileBytes(dir.File("map_bw.tfw"), world);
    const std::string imageBefore = ReadFileBytes(sheet);

    ui.answers = {Answer::Yes}; // the world file beside the sheet is loaded
    CZelView *view = OpenImage(sheet);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(doc->Georef().WorldFile().IsPresent());
    // Image > Crop Region 20, 10, 180, 140.
    ASSERT_TRUE(doc->ExecuteScriptLine("ImageCrop 20 10 180 140"));
    Pump(50);

    ui.fileNames = {dir.File("map_bw"), dir.File("map_bw_crop.tif")};
    ui.answers = {Answer::Yes, Answer::No}; // save the image first; no GeoTIFF
    Trigger(frame, ID_FILE_SAVE_WORLD_FILE);
    Pump(100);
    QApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/image_save_world_file.png"));

    EXPECT_EQ(ReadFileBytes(sheet), imageBefore);
    EXPECT_EQ(ReadFileBytes(dir.File("map_bw.tfw")), world);
    ASSERT_TRUE(FileExists(dir.File("map_bw_crop.tif")));
    ASSERT_TRUE(FileExists(dir.File("map_bw_crop.tfw")));
    EXPECT_EQ(doc->Settings().imagePath, dir.File("map_bw_crop.tif"));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(GdalGround(sheet, 20, 10, &x0, &y0));
    ASSERT_TRUE(GdalGround(dir.File("map_bw_crop.tif"), 0, 0, &x1, &y1));
    EXPECT_NEAR(x1, x0, 1e-6);
    EXPECT_NEAR(y1, y0, 1e-6);
    EXPECT_NEAR(x1, 400040, 1e-6);
    EXPECT_NEAR(y1, 5000280, 1e-6);
}
