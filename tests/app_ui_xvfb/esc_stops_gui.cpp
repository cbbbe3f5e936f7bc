// Esc in a real window under a window manager, with the desktop's own
// progress bar and Esc: pressed during Auto Vectorize's thinning of a
// large generated map, during the export of its outlines as regions, or
// while a library routine that cannot stop inside runs aside on a copy (as
// Classification does), the desktop has control back within a second, with
// the image as it was and no file written; and a process left with such a
// routine running, or ended in the middle of a region export, ends at once,
// not when the work does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QGuiApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include "MapGenerator.h"
#include "MenuActions.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/QtUiServices.h"
#include "app_ui/AppFixture.h"
#include "formats/RegionBatch.h"
#include "formats/ui/ExportDlgs.h"
#include "raster/ImageFile.h"
#include "raster/RoutineAside.h"
#include "res/Resource.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"
#include "vectorize/ui/VectorDlg.h"
#include "DesktopDialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long after its bar shows Esc comes to a region export: while its
// regions are made valid.
constexpr int kEscIntoExportMs = 500;

// A routine that takes twenty seconds and cannot be stopped inside.
int LongRoutine(CRasterImage &)
{
    std::this_thread::sleep_for(std::chrono::seconds(20));
    return 1;
}

// The least steps of the bar of a region export of outlines.
int RegionBarSteps(int outlines)
{
    return std::max(101, outlines / 200);
}

double SecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

class EscStopsTest : public AppFixture {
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

    // A generated map of side pixels opened through File > Open.
    CZelDoc *OpenMap(int side, MapPixels pixels, const char *name)
    {
        const std::string path = dir.File(name);
        MakeMap(side, pixels, path);
        return OpenFile(path);
    }

    static void MakeMap(int side, MapPixels pixels, const std::string &path)
    {
        CRasterImage map;
        EXPECT_EQ(GenerateMap(map, side, side, pixels, 7), 1);
        EXPECT_TRUE(SaveImageFile(path.c_str(), map));
    }

    CZelDoc *OpenFile(const std::string &path)
    {
        ui.fileNames.push_back(path);
        Trigger(frame, ID_FILE_OPEN);
        Pump(50);
        return frame->ActiveDocument();
    }

    // The map's outlines traced by Auto Vectorize (boundary lines).
    void TraceOutlines()
    {
        InstallVectorizeDialogs();
        WhenModal<CVectorDlg>([](CVectorDlg *d) {
            d->BoundaryLine()->setChecked(true);
            d->StartButton()->click();
        });
        Refreshed(frame, ID_VECTOR_AUTOVECTORIZE)->trigger();
        Pump(50);
    }

    // File > Export Vector of the lines as a shapefile set of regions at path.
    void ExportRegions(const std::string &path)
    {
        ui.fileNames.push_back(path);
        WhenModal<CAVDialog>([](CAVDialog *d) {
            d->LayerButton(kShpLines)->setChecked(true);
            d->Polygons()->setChecked(true);
            d->accept();
        });
        Trigger(frame, ID_FILE_EXPORT_VECTOR);
    }

    // Esc pressed on the main window after delayMs of the command's run,
    // or, when atRows, as a bar over an image's rows begins (so that a fast machine cannot
    // finish before it), delayMs after it; the time from the press to the
    // command's return, in seconds.
    double EscAfter(int delayMs, const std::function<void()> &command, bool atRows = false)
    {
        // The event loop waits for the person a moment first, as between
        // two commands, which forgets an Esc pressed in the last one.
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
        Clock::time_point pressed{};
        const auto pressEsc = [this, &pressed] {
            pressed = Clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(frame, &press);
        };
        if (atRows)
            m_services.onRows = [this, pressEsc, delayMs] {
                if (delayMs > 0)
                    QTimer::singleShot(delayMs, frame, pressEsc);
                else if (QThread::currentThread() == frame->thread())
                    pressEsc();
                else
                    QMetaObject::invokeMethod(frame, pressEsc, Qt::QueuedConnection);
            };
        else
            QTimer::singleShot(delayMs, frame, pressEsc);
        command();
        m_services.onRows = nullptr;
        const Clock::time_point back = Clock::now();
        EXPECT_NE(pressed, Clock::time_point{}) << "the command ended before Esc";
        return SecondsBetween(pressed, back);
    }

    // The desktop's progress, which tells the test once when a bar of at
    // least barSteps steps begins (the thinning's over many rows, not a
    // short step's before it).
    struct WatchedServices : PassThroughUiServices {
        using PassThroughUiServices::PassThroughUiServices;
        void ProgressBegin(int lower, int upper) override
        {
            PassThroughUiServices::ProgressBegin(lower, upper);
            if (upper - lower >= barSteps)
                if (auto begun = std::exchange(onRows, nullptr))
                    begun();
        }
        std::function<void()> onRows;
        int barSteps = 10000;
    };

    QtUiServices m_progress;
    WatchedServices m_services{ui, m_progress};
    CMainFrame *frame = nullptr;
};

} // namespace

TEST_F(EscStopsTest, EscDuringThinningOrARoutineAsideGivesControlBackWithinASecond)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    // Auto Vectorize, centre lines, on a 12000-pixel map: Esc while it thins.
    CZelDoc *doc = OpenMap(12000, MapPixels::Bilevel, "map.tif");
    ASSERT_NE(doc, nullptr);
    InstallVectorizeDialogs();
    WhenModal<CVectorDlg>([](CVectorDlg *d) {
        d->CenterLine()->setChecked(true);
        d->StartButton()->click();
    });
    const double vectorize = EscAfter(
        0, [&] { Refreshed(frame, ID_VECTOR_AUTOVECTORIZE)->trigger(); }, true);
    std::printf("Auto Vectorize: back %.3f s after Esc\n", vectorize);
    EXPECT_LT(vectorize, 1.0);
    EXPECT_EQ(doc->Vectors().Lines().GetCount(), 0) << "a stopped run adds no lines";

    // A routine of the library that cannot stop inside, run aside on a
    // copy of a map as Image > Classification runs one, here one that
    // takes twenty seconds: Esc gives control back, the map as it was.
    CRasterImage map;
    ASSERT_EQ(GenerateMap(map, 2000, 2000, MapPixels::Grey8, 7), 1);
    const std::vector<BYTE> before(map.pixels, map.pixels + map.GetBlockBytes());
    int result = 2;
    const double routine = EscAfter(300, [&] { result = RunRoutineAside(map, LongRoutine); });
    std::printf("a routine aside: back %.3f s after Esc\n", routine);
    EXPECT_EQ(result, -1);
    EXPECT_LT(routine, 1.0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), map.pixels)) << "stopped: as it was";
}

TEST_F(EscStopsTest, AProcessLeftWithARoutineRunningAfterEscEndsAtOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    // In a process of its own: Esc while the routine runs aside, then the
    // program ends (through exit, as File > Exit does) with the routine
    // still running; it would run on for twenty seconds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Clock::time_point run = Clock::now();
    EXPECT_EXIT(
        {
            CRasterImage map;
            if (GenerateMap(map, 2000, 2000, MapPixels::Grey8, 7) != 1)
                std::exit(1);
            EscAfter(300, [&] { RunRoutineAside(map, LongRoutine); });
            std::fprintf(stderr, "stopped\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "stopped");
    const double ended = SecondsBetween(run, Clock::now());
    std::printf("the process that left a routine of 20 s running ended %.3f s after its start\n", ended);
    RecordProperty("exit_seconds", std::to_string(ended));
    EXPECT_LT(ended, 15.0) << "the process waited for the routine";
}

// The outlines of a 12000-pixel map exported as regions (tens of thousands
// of polygons, one of them with thousands of holes, made valid on every
// core): Esc while the export's bar shows gives control back with no file
// written and the reason said.
TEST_F(EscStopsTest, EscDuringARegionExportGivesControlBackAndWritesNothing)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    CZelDoc *doc = OpenMap(12000, MapPixels::Bilevel, "map.tif");
    ASSERT_NE(doc, nullptr);
    TraceOutlines();
    const int lines = doc->Vectors().Lines().GetCount();
    ASSERT_GT(lines, 10000);
    // The export's bar counts a step for every 20 polygons, each of an
    // outer outline and the few holes in it (a percentage bar before it).
    m_services.barSteps = RegionBarSteps(lines);
    const std::string shp = dir.File("regions.shp");
    const double exportBack = EscAfter(kEscIntoExportMs, [&] { ExportRegions(shp); }, true);
    std::printf("region export: back %.3f s after Esc\n", exportBack);
    RecordProperty("region_export_esc_seconds", std::to_string(exportBack));
    // Also while the polygon of thousands of holes is repaired, which
    // cannot stop inside (seconds on a busy machine): it ends on its own.
    EXPECT_LT(exportBack, 1.0);
    EXPECT_NE(MessageText(ui).find(kRegionsStoppedMessage), std::string::npos) << MessageText(ui);
    for (const char *ext : {".shp", ".shx", ".dbf"})
        EXPECT_FALSE(std::filesystem::exists(dir.File(std::string("regions") + ext))) << ext;
}

TEST_F(EscStopsTest, AProcessEndedInTheMiddleOfARegionExportEndsAtOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    // In a process of its own, the export of the 12000-pixel map's outlines
    // as regions, ended (through exit, as File > Exit does) while its
    // regions are made valid. The process (which runs this test again from
    // its start) works in this one's folder, where it writes down when it
    // began to end.
    setenv("ZEL_TEST_EXIT_FOLDER", dir.Path().c_str(), 0);
    const std::string folder = std::getenv("ZEL_TEST_EXIT_FOLDER");
    const std::string map = folder + "/map.tif", stamp = folder + "/exit-stamp";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MakeMap(12000, MapPixels::Bilevel, map);
    const auto exportEndedByExit = [&] {
        CZelDoc *doc = OpenFile(map);
        if (!doc)
            std::exit(1);
        TraceOutlines();
        m_services.barSteps = RegionBarSteps(doc->Vectors().Lines().GetCount());
        m_services.onRows = [this, stamp] {
            QTimer::singleShot(kEscIntoExportMs, [this, stamp] {
                std::filesystem::remove_all(dir.Path()); // this process's own, left otherwise
                if (FILE *f = std::fopen(stamp.c_str(), "w")) {
                    std::fprintf(f, "%.6f\n", std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
                    std::fclose(f);
                }
                std::exit(0);
            });
        };
        ExportRegions(folder + "/ended.shp");
        std::exit(2); // the export ended first
    };
    EXPECT_EXIT(exportEndedByExit(), testing::ExitedWithCode(0), "");
    const double ended = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    FILE *f = std::fopen(stamp.c_str(), "r");
    ASSERT_NE(f, nullptr) << "the process did not end in the export";
    double asked = 0;
    ASSERT_EQ(std::fscanf(f, "%lf", &asked), 1);
    std::fclose(f);
    std::printf("a process ended in the middle of a region export: gone %.3f s after exit\n", ended - asked);
    RecordProperty("region_export_exit_seconds", std::to_string(ended - asked));
    EXPECT_LT(ended - asked, 1.0) << "the process waited for the regions";
}
