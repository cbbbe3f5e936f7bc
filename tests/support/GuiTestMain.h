// The main of the Qt test programs: one application object for all tests.
// Without a platform chosen they run offscreen on one screen of the given
// size, so they need no display; under a real X server
// (QT_QPA_PLATFORM=xcb) the same tests show real windows.
#ifndef ZEL_TESTS_GUITESTMAIN_H
#define ZEL_TESTS_GUITESTMAIN_H

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include <QApplication>

inline int RunGuiTests(int argc, char **argv, int screenWidth, int screenHeight)
{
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
