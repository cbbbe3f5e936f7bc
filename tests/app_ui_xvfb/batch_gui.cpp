// Vector > Batch Vectorize... in a real window over real scans: a colour
// map sheet, a fax form and a small bilevel TIFF copied into a folder,
// added through the dialog's Add, written as shapefiles by Start. The
// screen is kept while the third image is under way (batch_run.png in the
// build's tests folder); ogrinfo reads the shapefiles. A fourth scan, cut
// short, fails with its reason in the log (batch_run.log beside it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app_ui/AppFixture.h"
#include "app/ui/BatchDlg.h"
#include "app/ui/HorzListBox.h"
#include "res/Resource.h"
#include "support/Commands.h"
#include "MenuActions.h"

namespace {

class BatchWindowTest : public StartedAppFixture {};

} // namespace

TEST_F(BatchWindowTest, RealScansFromTheDialog)
{
    const char *const scans[] = {"map-vectorizer/test.tif", "libtiff/test/images/testfax4.tiff",
                                 "libtiff/test/images/miniswhite-1c-1b.tiff"};
    std::vector<std::string> copies;
    for (const char *scan : scans) {
        const std::string from = std::string(ZEL_SHARED_DATA) + "/" + scan;
        if (!std::filesystem::exists(from))
            GTEST_SKIP() << "the shared sample data is absent";
        copies.push_back(dir.File(std::filesystem::path(scan).filename().string()));
        std::filesystem::copy_file(from, copies.back());
    }
    // A scan cut short: the run goes on, and the log says why it failed.
    const std::string broken = dir.File("broken.png");
    std::ofstream(broken, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    copies.push_back(broken);
    const std::string log = dir.File("batch.log");
    const std::string shot = std::string(ZEL_TEST_OUTPUT) + "/batch_run.png";
    std::filesystem::remove(shot);

    frame->show();
    Pump(50);
    bool seen = false, taken = false;
    WhenModal<CBatchDlg>(
        [&](CBatchDlg *dlg) {
            for (const std::string &path : copies) {
                ui.fileNames.push_back(path);
                for (QPushButton *b : dlg->findChildren<QPushButton *>())
                    if (b->text() == "Add")
                        b->click();
            }
            ASSERT_EQ(dlg->ImageList()->count(), 4);
            dlg->OutputGroup()->button(3)->setChecked(true); // SHP (ArcView)
            dlg->LogEdit()->setText(QString::fromStdString(log));
            Pump(100);
            // The run handles the window's events between images: the
            // picture is taken when the last row has been selected.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (taken || dlg->ImageList()->currentRow() != 2)
                    return;
                taken = true;
                dlg->repaint();
                if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) != 0)
                    dlg->grab().save(QString::fromStdString(shot));
            });
            watch.start(0);
            dlg->StartButton()->click();
        },
        &seen);
    Trigger(frame, ID_VECTOR_BATCH_VECTORIZE);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_TRUE(ui.Saw("Successfully processed 2 images. Check " + log + " for more information."));
    EXPECT_FALSE(std::filesystem::exists(dir.File("test.SHP")));
    EXPECT_GT(testcmd::OgrFeatureCount(dir.File("testfax4.SHP")), 100);
    EXPECT_GT(testcmd::OgrFeatureCount(dir.File("miniswhite-1c-1b.SHP")), 0);
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("The image type is not supported for batch vectorization: " + copies[0]), std::string::npos)
        << text;
    const size_t failed = text.find("Can not open or process " + broken + "\r\n");
    ASSERT_NE(failed, std::string::npos) << text;
    const size_t reason = text.find("\r\n", failed) + 2;
    EXPECT_NE(text.substr(reason, text.find("\r\n", reason) - reason).find("PNG"), std::string::npos) << text;
    // Kept for a look at the log the person gets.
    std::filesystem::copy_file(log, std::string(ZEL_TEST_OUTPUT) + "/batch_run.log",
                               std::filesystem::copy_options::overwrite_existing);
}
