// File > Save Project As in the program's own file chooser under a window
// manager, on a GeoTIFF sheet with a coordinate system (UTM zone 17N): Return takes the
// proposed name, and the project is "<sheet>.PRJ", so the sheet's shapefile
// exported beside it then gets its ".prj", which GDAL reads. A picture of
// the chooser is kept in the build folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>

#include <cstdlib>
#include <string>

#include "app/ui/QtUiServices.h"
#include "app_ui_xvfb/XvfbInput.h"
#include "formats/ui/ExportDlgs.h"
#include "support/Commands.h"
#include "support/TestImages.h"

namespace {

class ProjectNameXvfbTest : public ScanXvfbFixture {};

} // namespace

TEST_F(ProjectNameXvfbTest, TheProposedProjectNameIsPRJAndTheShapefileGoesBesideIt)
{
    for (const char *program : {"xdotool", "ogrinfo", "gdalsrsinfo", "gdal_translate"})
        if (!testcmd::HaveProgram(program))
            GTEST_SKIP() << program << " is not installed";
    // A grey sheet with a frame of lines, made a GeoTIFF in UTM zone 17N.
    auto img = MakeImage(200, 100, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    for (int y = 20; y <= 80; y++)
        for (int x = 91; x <= 180; x++)
            if (y <= 22 || y >= 78 || x <= 93 || x >= 178)
                img->pixels[y * img->GetRowBytes() + x] = 0;
    const std::string plain = dir.File("plain.tif"), sheet = dir.File("sheet.tif");
    ASSERT_EQ(WriteTiffImage(plain.c_str(), img.get(), 1), 1);
    int status = 0;
    testcmd::RunCapture("gdal_translate -q -a_srs EPSG:32617 -a_ullr 500000 4000100 500200 4000000 '" + plain + "' '" +
                            sheet + "' 2>&1",
                        &status);
    ASSERT_EQ(status, 0);
    CZelView *view = OpenImage(sheet);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(doc->Georef().CoordSys().empty());
    ASSERT_TRUE(doc->ExecuteScriptLine("Vectorize Map Center"));
    ASSERT_GT(doc->Vectors().Lines().GetCount(), 0);

    // The real chooser, answered from the keyboard as a person would.
    QtUiServices chooser(frame);
    UiServices *previous = SetUi(&chooser);
    bool seen = false, closedByKey = false;
    QString proposed;
    WhenModal<QFileDialog>(
        [&](QFileDialog *d) {
            d->activateWindow();
            Pump(500);
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                proposed = name->text();
            QApplication::primaryScreen()->grabWindow(0).save(
                QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/project_save_as.png"));
            EXPECT_EQ(std::system("xdotool key Return"), 0);
            for (int i = 0; i < 40 && d->isVisible(); i++)
                Pump(50);
            closedByKey = !d->isVisible();
            if (d->isVisible())
                d->reject();
        },
        &seen);
    Trigger(frame, ID_FILE_SAVE_PROJECT_AS);
    SetUi(previous);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(closedByKey) << "Return did not take the proposed name";
    EXPECT_EQ(proposed, QStringLiteral("sheet"));
    EXPECT_TRUE(FileExists(dir.File("sheet.PRJ")));
    EXPECT_FALSE(FileExists(dir.File("sheet.prj")));
    EXPECT_EQ(doc->Settings().projectPath, dir.File("sheet.PRJ"));
    const std::string project = ReadFileBytes(dir.File("sheet.PRJ"));

    // File > Export Vector to the sheet's shapefile beside the project.
    ui.fileNames.push_back(dir.File("sheet.shp"));
    bool optionsSeen = false;
    WhenModal<CAVDialog>([](CAVDialog *d) { d->accept(); }, &optionsSeen);
    Trigger(frame, ID_FILE_EXPORT_VECTOR);
    Pump(20);
    EXPECT_TRUE(optionsSeen);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    const std::string out = testcmd::RunCapture("ogrinfo -ro -al -so '" + dir.File("sheet.shp") + "' 2>&1");
    EXPECT_NE(out.find("Feature Count: " + std::to_string(doc->Vectors().Lines().GetCount())), std::string::npos)
        << out;
    std::string epsg = testcmd::RunCapture("gdalsrsinfo -o epsg '" + dir.File("sheet.shp") + "' 2>&1");
    epsg.erase(epsg.find_last_not_of(" \r\n") + 1);
    epsg.erase(0, epsg.find_first_not_of(" \r\n"));
    EXPECT_EQ(epsg, "EPSG:32617");
    EXPECT_EQ(ReadFileBytes(dir.File("sheet.PRJ")), project) << "the project stays as saved";
}
