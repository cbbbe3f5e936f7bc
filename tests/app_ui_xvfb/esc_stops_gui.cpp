// Esc in a real window under a window manager, with the desktop's own
// progress bar and Esc: pressed during Auto Vectorize's thinning of a
// large generated map, or during Remove Background (a library routine that
// cannot stop inside, run aside on a copy), the desktop has control back
// within a second, with the image as it was; and a process left with such
// a routine running when it exits ends at once, not when the routine does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#include "MapGenerator.h"
#include "MenuActions.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/QtUiServices.h"
#include "app_ui/AppFixture.h"
#include "raster/ImageFile.h"
#include "res/Resource.h"
#include "support/TestSupport.h"
#include "vectorize/ui/VectorDlg.h"
#include "DesktopDialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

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
        CRasterImage map;
        EXPECT_EQ(GenerateMap(map, side, side, pixels, 7), 1);
        const std::string path = dir.File(name);
        EXPECT_TRUE(SaveImageFile(path.c_str(), map));
        ui.fileNames.push_back(path);
        Trigger(frame, ID_FILE_OPEN);
        Pump(50);
        return frame->ActiveDocument();
    }

    // Esc pressed on the main window after delayMs of the command's run;
    // the time from the press to the command's return, in seconds.
    double EscAfter(int delayMs, const std::function<void()> &command)
    {
        Clock::time_point pressed{};
        QTimer::singleShot(delayMs, frame, [&] {
            pressed = Clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(frame, &press);
        });
        command();
        const Clock::time_point back = Clock::now();
        EXPECT_NE(pressed, Clock::time_point{}) << "the command ended before Esc";
        return SecondsBetween(pressed, back);
    }

    QtUiServices m_progress;
    PassThroughUiServices m_services{ui, m_progress};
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
    const double vectorize = EscAfter(300, [&] { Refreshed(frame, ID_VECTOR_AUTOVECTORIZE)->trigger(); });
    std::printf("Auto Vectorize: back %.3f s after Esc\n", vectorize);
    EXPECT_LT(vectorize, 1.0);
    EXPECT_EQ(doc->Vectors().Lines().GetCount(), 0) << "a stopped run adds no lines";

    // Remove Background with a wide window on a grey map: Esc while the
    // routine runs aside; the image stays as it was.
    CZelDoc *grey = OpenMap(6000, MapPixels::Grey8, "grey.tif");
    ASSERT_NE(grey, nullptr);
    const std::vector<BYTE> before(grey->Raster().Image().pixels,
                                   grey->Raster().Image().pixels + grey->Raster().Image().GetBlockBytes());
    const double routine = EscAfter(300, [&] { grey->ExecuteScriptLine("ImageRemoveBackground 201"); });
    std::printf("Remove Background: back %.3f s after Esc\n", routine);
    EXPECT_LT(routine, 1.0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), grey->Raster().Image().pixels)) << "stopped: as it was";
}

TEST_F(EscStopsTest, AProcessLeftWithARoutineRunningAfterEscEndsAtOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    double opening = 0, whole = 0;
    if (!child) {
        // The routine's own time on the map, beside which the process's end is measured.
        const Clock::time_point start = Clock::now();
        CZelDoc *grey = OpenMap(6000, MapPixels::Grey8, "grey.tif");
        ASSERT_NE(grey, nullptr);
        const Clock::time_point opened = Clock::now();
        ASSERT_TRUE(grey->ExecuteScriptLine("ImageRemoveBackground 201"));
        opening = SecondsBetween(start, opened);
        whole = SecondsBetween(opened, Clock::now());
    }

    // In a process of its own: the map opened, Esc while the routine runs,
    // then the program ends (through exit, as File > Exit does) while the
    // routine runs on.
    const Clock::time_point run = Clock::now();
    EXPECT_EXIT(
        {
            CZelDoc *grey = OpenMap(6000, MapPixels::Grey8, "grey.tif");
            if (!grey)
                std::exit(1);
            EscAfter(300, [&] { grey->ExecuteScriptLine("ImageRemoveBackground 201"); });
            std::fprintf(stderr, "stopped\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "stopped");
    const double ended = SecondsBetween(run, Clock::now());
    std::printf("opening %.3f s, Remove Background %.3f s; the process that left it running ended %.3f s after "
                "its start\n",
                opening, whole, ended);
    RecordProperty("routine_seconds", std::to_string(whole));
    RecordProperty("exit_seconds", std::to_string(ended));
    // Waiting for the routine would take the process past opening + whole.
    EXPECT_LT(ended, opening + whole) << "the process waited for the routine";
}
