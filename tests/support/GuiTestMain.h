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

#include "support/TestSupport.h"

// Qt keeps the state of its own dialogs (the file chooser's last folder,
// its history and column widths) in the user's configuration folder, and
// the program its settings there and its autosaves in the user's state
// folder. Tests running side by side would read what another one has just
// written there, and a developer's own settings would change under the
// tests. So each run of a test program gets both folders fresh and empty,
// removed at its end. A run of the program that one of its tests starts
// (the same tests on another screen, the manual's pictures) shares the
// folders of the run that started it: what one run saves, the next reads,
// as for a person who starts the program twice.
class GuiTestSettingsHome {
public:
    static constexpr const char *kVariable = "ZEL_TEST_SETTINGS_HOME";

    GuiTestSettingsHome()
    {
        const char *inherited = std::getenv(kVariable);
        if (inherited && *inherited) {
            m_root = inherited;
        } else {
            m_owned = std::make_unique<TempDir>();
            m_root = m_owned->Path();
            if (m_root.empty())
                return;
            setenv(kVariable, m_root.c_str(), 1);
        }
        const std::string config = m_root + "/config", state = m_root + "/state";
        if ((mkdir(config.c_str(), 0700) != 0 && errno != EEXIST) ||
            (mkdir(state.c_str(), 0700) != 0 && errno != EEXIST)) {
            m_root.clear();
            return;
        }
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    // False when the folders could not be made: the tests then must not run
    // on the user's own settings.
    bool Ready() const { return !m_root.empty(); }
    const std::string &Root() const { return m_root; }

private:
    std::unique_ptr<TempDir> m_owned;
    std::string m_root;
};

inline int RunGuiTests(int argc, char **argv, int screenWidth, int screenHeight)
{
    // Made before the application, which reads the folders' places once.
    const GuiTestSettingsHome settingsHome;
    if (!settingsHome.Ready()) {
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
        result = RUN_ALL_TESTS();
    }
    if (!config.empty())
        std::remove(config.c_str());
    return result;
}

#endif
