// A started application for the shell's tests: settings in a temporary
// file, the autosave folder in a temporary state folder, questions and
// file choosers answered by a script.
#ifndef ZEL_TESTS_APP_UI_APPFIXTURE_H
#define ZEL_TESTS_APP_UI_APPFIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include "app/ui/Application.h"
#include "app/ui/Autosave.h"
#include "app/ui/MainFrame.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

// Runs the event loop for a while (posted requests, timers, deferred deletes).
// Once a modal window of type T is up, act on it (the window is then
// expected to close itself or be closed by act). Polls, since the window
// opens inside the command that the test runs next. With seen given, the
// caller checks that the window came; without, a window that never comes
// fails the test.
template <class T> void WhenModal(std::function<void(T *)> act, bool *seen = nullptr, int triesLeft = 500)
{
    QTimer::singleShot(10, [act, seen, triesLeft] {
        if (T *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            if (seen)
                *seen = true;
            act(w);
            return;
        }
        if (triesLeft > 0)
            WhenModal<T>(act, seen, triesLeft - 1);
        else if (!seen)
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
    });
}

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

// The state of a command by the main window's update rules.
inline CCmdUI FrameCommandState(CMainFrame *frame, int id)
{
    CCmdUI ui(id);
    frame->UpdateCommand(ui);
    return ui;
}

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
    // The menu's item of the command after the menu's update ran, as when
    // the person opens the menu; null when no menu holds it.
    QAction *MenuItem(int id)
    {
        for (QAction *a : frame->ActionsOf(id))
            for (QObject *o : a->associatedObjects())
                if (auto *menu = qobject_cast<QMenu *>(o)) {
                    emit menu->aboutToShow();
                    return a;
                }
        return nullptr;
    }
    CMainFrame *frame = nullptr;
};

#endif
