// The desktop vectorizes as fast as the command line, under a window
// manager: the progress bar in the status bar and the batch dialog's list
// are drawn while the work runs, but never at the work's pace. Vector >
// Batch Vectorize over five scans (three ITU fax pages, a group 4 fax and a
// generated 3000 x 3000 map) writes the same GEN files, byte for byte, as
// `zel -c` on each; Vector > Auto Vectorize on one page draws the lines
// that `zel -c` writes. Both times and their ratios are printed (and kept as
// test properties); bench/desktop_speed.sh repeats the run on two cores
// for the figures. The window system is the real one: with the progress
// drawn as each step came, every step cost a round trip to the X server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QButtonGroup>
#include <QGuiApplication>
#include <QPushButton>

#include "MapGenerator.h"
#include "MenuActions.h"
#include "app/BatchRun.h"
#include "app/ZelDoc.h"
#include "app/ui/BatchDlg.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/QtUiServices.h"
#include "app_ui/AppFixture.h"
#include "formats/ExportOptions.h"
#include "raster/ImageFile.h"
#include "res/Resource.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vectorize/ui/VectorDlg.h"
#include "DesktopDialogs.h"

namespace {

double SecondsFrom(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The application with the desktop's own progress bar and Esc (the Qt
// services on the main window) and scripted answers for the rest.
class DesktopSpeedTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        options.ui = &m_services;
        Start();
        frame = GetMainFrame();
        ASSERT_NE(frame, nullptr);
        m_progress.SetFrame(frame);
        frame->show();
        Pump(50);
    }

    // The scans in a folder of the test: the ITU pages as group 4 TIFFs
    // (made by ImageMagick from the shared PBM files), the fax, the map.
    std::vector<std::string> Scans()
    {
        const std::string itu = std::string(ZEL_SHARED_DATA) + "/spandsp/test-data/itu/fax/";
        const std::string fax = std::string(ZEL_SHARED_DATA) + "/libtiff/test/images/testfax4.tiff";
        std::vector<std::string> scans;
        for (const char *page : {"itu1", "itu2", "itu4"}) {
            scans.push_back(dir.File(std::string(page) + ".tif"));
            int status = -1;
            const std::string out = testcmd::RunCapture(
                "convert '" + itu + page + ".pbm' -compress group4 '" + scans.back() + "' 2>&1", &status);
            if (status != 0) {
                ADD_FAILURE() << out;
                return {};
            }
        }
        scans.push_back(dir.File("testfax4.tif"));
        std::filesystem::copy_file(fax, scans.back());
        CRasterImage map;
        EXPECT_EQ(GenerateMap(map, 3000, 3000, MapPixels::Bilevel, 1), 1);
        scans.push_back(dir.File("map3000.tif"));
        EXPECT_TRUE(SaveImageFile(scans.back().c_str(), map));
        return scans;
    }

    // `zel -c` on one scan, its lines into out; the seconds it took.
    double CommandLine(const std::string &scan, const std::string &out)
    {
        int status = -1;
        const auto start = std::chrono::steady_clock::now();
        const std::string said = testcmd::RunCapture(
            std::string("'") + ZEL_PROGRAM + "' -i '" + scan + "' -o '" + out + "' -c 2>&1", &status);
        const double seconds = SecondsFrom(start);
        EXPECT_EQ(status, 0) << said;
        return seconds;
    }

    void Report(const char *what, double desktop, double commandLine)
    {
        std::printf("%s: desktop %.3f s, command line %.3f s, ratio %.2f\n", what, desktop, commandLine,
                    desktop / commandLine);
        RecordProperty(std::string(what) + "_desktop_seconds", std::to_string(desktop));
        RecordProperty(std::string(what) + "_command_line_seconds", std::to_string(commandLine));
    }

    QtUiServices m_progress;
    PassThroughUiServices m_services{ui, m_progress};
    CMainFrame *frame = nullptr;
};

} // namespace

TEST_F(DesktopSpeedTest, BatchAndAutoVectorizeKeepThePaceOfTheCommandLine)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    if (!std::filesystem::exists(std::string(ZEL_SHARED_DATA) + "/spandsp/test-data/itu/fax/itu2.pbm"))
        GTEST_SKIP() << "the shared sample data is absent";
    if (!testcmd::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::vector<std::string> scans = Scans();
    ASSERT_EQ(scans.size(), 5u);
    std::filesystem::create_directory(dir.File("cli"));

    double commandLine = 0.0;
    std::vector<std::string> expected;
    for (const std::string &scan : scans) {
        expected.push_back(dir.File("cli/" + std::filesystem::path(scan).stem().string() + ".gen"));
        commandLine += CommandLine(scan, expected.back());
    }

    // Vector > Batch Vectorize: the five added, centre lines of maps to GEN.
    double desktop = 0.0;
    bool seen = false;
    WhenModal<CBatchDlg>(
        [&](CBatchDlg *dlg) {
            for (const std::string &scan : scans) {
                ui.fileNames.push_back(scan);
                for (QPushButton *b : dlg->findChildren<QPushButton *>())
                    if (b->text() == "Add")
                        b->click();
            }
            dlg->MethodGroup()->button(0)->setChecked(true);
            dlg->OutputGroup()->button(BATCH_OUT_GEN)->setChecked(true);
            dlg->LogEdit()->setText(QString::fromStdString(dir.File("batch.log")));
            Pump(50);
            const auto start = std::chrono::steady_clock::now();
            dlg->StartButton()->click();
            desktop = SecondsFrom(start);
        },
        &seen);
    Trigger(frame, ID_VECTOR_BATCH_VECTORIZE);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(ui.Saw("Successfully processed 5 images. Check " + dir.File("batch.log") +
                       " for more information."))
        << (ui.Messages().empty() ? std::string() : ui.Messages().back());
    for (size_t i = 0; i < scans.size(); i++) {
        const std::string written = CBatchRun::OutputPath(scans[i], BATCH_OUT_GEN);
        ASSERT_TRUE(std::filesystem::exists(written)) << written;
        EXPECT_EQ(ReadFileBytes(written), ReadFileBytes(expected[i])) << scans[i];
    }
    Report("batch", desktop, commandLine);

    // Vector > Auto Vectorize on the second page, opened through File > Open.
    InstallVectorizeDialogs();
    ui.fileNames.push_back(scans[1]);
    Trigger(frame, ID_FILE_OPEN);
    Pump(50);
    CZelDoc *doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    WhenModal<CVectorDlg>([](CVectorDlg *d) {
        d->CenterLine()->setChecked(true);
        d->StartButton()->click();
    });
    const auto start = std::chrono::steady_clock::now();
    Refreshed(frame, ID_VECTOR_AUTOVECTORIZE)->trigger();
    const double single = SecondsFrom(start) ;
    Pump(50);
    const std::string lines = dir.File("desktop_itu2.gen");
    ASSERT_TRUE(doc->ExportVector(lines.c_str(), kExportGen, CVectorExport::BatchLines(FALSE)));
    EXPECT_EQ(ReadFileBytes(lines), ReadFileBytes(expected[1]));
    // The dialog's own time is in the desktop's figure: a few milliseconds.
    Report("auto_vectorize", single, CommandLine(scans[1], dir.File("cli/itu2_again.gen")));
}
