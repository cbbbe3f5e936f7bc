// The main of the Qt test programs: one application object for all tests.
// Without a platform chosen they run offscreen on one screen of the given
// size, so they need no display; under a real X server
// (QT_QPA_PLATFORM=xcb) the same tests show real windows.
#ifndef ZEL_TESTS_GUITESTMAIN_H
#define ZEL_TESTS_GUITESTMAIN_H

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>

#include "support/TestSupport.h"

// Qt keeps the state of its own dialogs (the file chooser's last folder,
// its history and column widths) in the user's configuration folder, and
// the program its settings there and its autosaves in the user's state
// folder. Tests running side by side would read what another one has just
// written there, and a developer's own settings would change under the
// tests. So each test gets both folders fresh and empty (below the run's
// folder, removed at the run's end), however many tests its program runs:
// no test reads what an earlier one left. A run of the program that one of
// its tests starts (the same tests on another screen, the manual's
// pictures) shares the folders of the test that started it: what one run
// saves, the next reads, as for a person who starts the program twice.
class GuiTestSettingsHome : public ::testing::EmptyTestEventListener {
public:
    static constexpr const char *kVariable = "ZEL_TEST_SETTINGS_HOME";

    GuiTestSettingsHome()
    {
        const char *inherited = std::getenv(kVariable);
        if (inherited && *inherited) {
            m_root = inherited;
            if (!UseFolders(m_root))
                m_root.clear();
            return;
        }
        m_owned = std::make_unique<TempDir>();
        m_root = m_owned->Path();
        if (m_root.empty() || !UseFolders(m_root))
            m_root.clear();
    }
    // False when the folders could not be made: the tests then must not run
    // on the user's own settings.
    bool Ready() const { return !m_root.empty(); }
    const std::string &Root() const { return m_root; }
    // A run of its own gives each test its folders; a run started by a test
    // keeps that test's.
    bool OwnsRun() const { return m_owned != nullptr; }

    void OnTestStart(const ::testing::TestInfo &) override
    {
        const std::string folder = m_root + "/test" + std::to_string(++m_tests);
        if (mkdir(folder.c_str(), 0700) != 0 || !UseFolders(folder)) {
            std::fprintf(stderr, "no settings folders of its own could be made for the test in %s\n",
                         folder.c_str());
            std::abort();
        }
    }

private:
    // The configuration and state folders below root, made when missing, in
    // force for Qt's settings, the program's and the children's.
    static bool UseFolders(const std::string &root)
    {
        const std::string config = root + "/config", state = root + "/state";
        if ((mkdir(config.c_str(), 0700) != 0 && errno != EEXIST) ||
            (mkdir(state.c_str(), 0700) != 0 && errno != EEXIST))
            return false;
        setenv(kVariable, root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        // Qt reads the configuration folder once, at the first settings
        // store made; the place is given again for each test.
        const QString place = QString::fromStdString(config);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, place);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, place);
        return true;
    }

    std::unique_ptr<TempDir> m_owned;
    std::string m_root;
    int m_tests = 0;
};

inline int RunGuiTests(int argc, char **argv, int screenWidth, int screenHeight)
{
    // Made before the application, which reads the folders' places once;
    // handed to the test runner, which deletes it after the run.
    auto *settingsHome = new GuiTestSettingsHome;
    if (!settingsHome->Ready()) {
        std::fprintf(stderr, "no temporary folder for the tests' own settings could be made\n");
        return 1;
    }
    std::string config;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        config = "/tmp/zel_offscreen_" + std::to_string(getpid()) + ".json";
        std::ofstream(config) << R"({"screens": [{"name": "Zel", "x": 0, "y": 0, "width": )" << screenWidth
                              << R"(, "height": )" << screenHeight
                              << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    }
    int result;
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        ::testing::InitGoogleTest(&argc, argv);
        if (settingsHome->OwnsRun())
            ::testing::UnitTest::GetInstance()->listeners().Append(settingsHome);
        else
            delete settingsHome;
        result = RUN_ALL_TESTS();
    }
    if (!config.empty())
        std::remove(config.c_str());
    return result;
}

#endif
