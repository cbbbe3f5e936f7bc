// A started application for the shell's tests: settings in a temporary
// file, the autosave folder in a temporary state folder, questions and
// file choosers answered by a script.
#ifndef ZEL_TESTS_APP_UI_APPFIXTURE_H
#define ZEL_TESTS_APP_UI_APPFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "app/ui/Application.h"
#include "app/ui/Autosave.h"
#include "app/ui/MainFrame.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

// Runs the event loop for a while (posted requests, timers, deferred deletes).
inline void Pump(int milliseconds = 0)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        options.settingsFile = QString::fromStdString(dir.File("zel.ini"));
        options.autosaveFolder = dir.File("state/zel/autosave");
        options.ui = &ui;
        options.languageFolders = {QString::fromStdString(dir.Path())};
        options.openFileAtStart = false;
        savedWriter = AutosaveProjectWriter();
    }

    void TearDown() override
    {
        app.reset();
        Pump();
        AutosaveProjectWriter() = savedWriter;
    }

    void Start()
    {
        app = std::make_unique<CZelApp>(options);
        ASSERT_TRUE(app->InitInstance());
    }

    // Ends the application as the program does at exit.
    void Stop()
    {
        app.reset();
        Pump();
    }

    TempDir dir;
    RecordingUiServices ui;
    CStartOptions options;
    std::unique_ptr<CZelApp> app;
    AutosaveWriter savedWriter = nullptr;
};

// The application started, with its main window.
class StartedAppFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Start();
        frame = GetMainFrame();
        ASSERT_NE(frame, nullptr);
    }
    CMainFrame *frame = nullptr;
};

#endif
