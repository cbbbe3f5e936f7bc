// Vector files that describe far more than their bytes: a block reference
// arrayed 2000 by 2000, references nested fifteen deep, a megabyte of
// circles, arcs or ellipses a million units across, a megabyte of one
// spline (60,000 points, degree 3 or 32, or fit points), a spline block
// arrayed 1000 by 1000. The program runs each
// import as a script in a child process, as a user's batch run does, and
// must end within 10 s of processor time and 1 GB with the import done or
// its reason in the log; never an abort. A child whose memory is capped on
// purpose must end the run with "Out of memory" in the log.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

// Named: the folder's tests are compiled as one unit.
namespace import_budget_test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::string Pairs(std::initializer_list<std::string> pairs)
{
    std::string text;
    for (const std::string &p : pairs) {
        const size_t blank = p.find(' ');
        text += p.substr(0, blank) + "\n" + p.substr(blank + 1) + "\n";
    }
    return text;
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// One INSERT of a one-circle block as a 2000 x 2000 array.
std::string InsertArray()
{
    return Pairs({"0 SECTION", "2 BLOCKS", "0 BLOCK", "2 C", "10 0", "20 0", "0 CIRCLE", "10 0", "20 0",
                  "40 1000000", "0 ENDBLK", "0 ENDSEC", "0 SECTION", "2 ENTITIES", "0 INSERT", "2 C", "10 0", "20 0",
                  "70 2000", "71 2000", "44 10", "45 10", "0 ENDSEC", "0 EOF"});
}

// Fifteen levels, each a 2 x 2 array of the level below with a circle of
// its own: 4^15 circles at the bottom.
std::string NestedInsert()
{
    std::string text = Pairs({"0 SECTION", "2 BLOCKS", "0 BLOCK", "2 L0", "10 0", "20 0", "0 CIRCLE", "10 0",
                              "20 0", "40 5", "0 ENDBLK"});
    for (int k = 1; k <= 15; k++)
        text += Pairs({"0 BLOCK", "2 L" + std::to_string(k), "10 0", "20 0", "0 CIRCLE", "10 0", "20 0", "40 50",
                       "0 INSERT", "2 L" + std::to_string(k - 1), "10 0", "20 0", "70 2", "71 2", "44 1", "45 1",
                       "0 ENDBLK"});
    return text + Pairs({"0 ENDSEC", "0 SECTION", "2 ENTITIES", "0 INSERT", "2 L15", "10 0", "20 0", "0 ENDSEC",
                         "0 EOF"});
}

// A megabyte of circles of radius 10^6 around centres close together.
std::string Circles()
{
    std::string body;
    for (int i = 0; body.size() < 1000000; i++)
        body += Pairs({"0 CIRCLE", "8 0", "10 " + std::to_string(i % 100), "20 " + std::to_string(i / 100),
                       "40 1000000"});
    return Pairs({"0 SECTION", "2 ENTITIES"}) + body + Pairs({"0 ENDSEC", "0 EOF"});
}

// One SPLINE of the given degree through (or, by fit points, along) a
// wave of points, until the file holds about the given number of bytes.
std::string Spline(int degree, bool fitPoints, size_t bytes)
{
    std::string body = Pairs({"0 SPLINE", "8 0", "70 8", "71 " + std::to_string(degree)});
    const std::string x = fitPoints ? "11 " : "10 ", y = fitPoints ? "21 " : "20 ";
    for (int i = 0; body.size() < bytes; i++)
        body += Pairs({x + std::to_string(i % 1000),
                       y + std::to_string(static_cast<int>(40 * std::sin(i / 37.0)) + 100 * (i / 1000))});
    return Pairs({"0 SECTION", "2 ENTITIES"}) + body + Pairs({"0 ENDSEC", "0 EOF"});
}

// A block of one spline of 900 control points placed as a 1000 x 1000 array.
std::string SplineBlockArray(int degree)
{
    std::string text = Pairs({"0 SECTION", "2 BLOCKS", "0 BLOCK", "2 S", "10 0", "20 0", "0 SPLINE", "70 8",
                              "71 " + std::to_string(degree)});
    for (int i = 0; i < 900; i++)
        text += Pairs({"10 " + std::to_string(i), "20 " + std::to_string(static_cast<int>(40 * std::sin(i / 7.0)))});
    return text + Pairs({"0 ENDBLK", "0 ENDSEC", "0 SECTION", "2 ENTITIES", "0 INSERT", "2 S", "10 0", "20 0",
                         "70 1000", "71 1000", "44 10", "45 10", "0 ENDSEC", "0 EOF"});
}

// A megabyte of MIF objects, each from the maker, with its MID file.
void WriteMif(const std::string &path, const std::function<std::string(int)> &object)
{
    std::string mif = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 1\n  ID Integer\nData\n\n";
    std::string mid;
    for (int i = 0; mif.size() < 1000000; i++) {
        mif += object(i);
        mid += std::to_string(i) + "\n";
    }
    WriteFile(path, mif);
    WriteFile(path.substr(0, path.size() - 4) + ".mid", mid);
}

std::string Box(int i)
{
    return std::to_string(-1000000 + i % 50) + " -1000000 1000000 " + std::to_string(1000000 + i % 50);
}

struct ChildRun {
    int exitCode = -1; // -1: killed by a signal
    double seconds = 0;    // wall clock
    double cpuSeconds = 0; // user and system: what the run cost, whatever else the machine did
    long maxKb = 0;
    std::string log;
};

// zel -s script -l log, optionally with its address space capped or a
// time budget (-t).
ChildRun RunZel(const TempDir &dir, const std::string &script, rlim_t addressSpace = 0,
                const char *timeBudget = nullptr)
{
    const std::string scriptPath = dir.File("run.cmd"), logPath = dir.File("run.log");
    WriteFile(scriptPath, script);
    std::remove(logPath.c_str());
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (addressSpace) {
            rlimit lim{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &lim);
        }
        // Past a minute of processor time the child is stopped: a hang fails
        // the test instead of the suite.
        rlimit cpu{60, 60};
        setrlimit(RLIMIT_CPU, &cpu);
        if (timeBudget)
            execl(ZEL_PROGRAM, ZEL_PROGRAM, "-t", timeBudget, "-s", scriptPath.c_str(), "-l", logPath.c_str(),
                  static_cast<char *>(nullptr));
        else
            execl(ZEL_PROGRAM, ZEL_PROGRAM, "-s", scriptPath.c_str(), "-l", logPath.c_str(),
                  static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxKb = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(logPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    return run;
}

} // namespace import_budget_test

namespace ib = import_budget_test;

TEST(ImportBudget, HostileVectorFilesEndInTimeAndMemoryWithTheirReason)
{
    // What this measures is the program's time and memory, which
    // sanitizers multiply (about 20 s a file); the readers' own tests run
    // under them.
    if (ib::kSanitized)
        GTEST_SKIP() << "measures the unsanitized program";
    TempDir dir;
    ib::WriteFile(dir.File("insert_array.dxf"), ib::InsertArray());
    ib::WriteFile(dir.File("nested_insert.dxf"), ib::NestedInsert());
    ib::WriteFile(dir.File("circles.dxf"), ib::Circles());
    ib::WriteFile(dir.File("spline3.dxf"), ib::Spline(3, false, 1000000));
    ib::WriteFile(dir.File("spline32.dxf"), ib::Spline(32, false, 1000000));
    ib::WriteFile(dir.File("fit_points.dxf"), ib::Spline(3, true, 1000000));
    ib::WriteFile(dir.File("spline_block3.dxf"), ib::SplineBlockArray(3));
    ib::WriteFile(dir.File("spline_block32.dxf"), ib::SplineBlockArray(32));
    ib::WriteMif(dir.File("arcs.mif"), [](int i) { return "Arc " + ib::Box(i) + "\n  0 359\n"; });
    ib::WriteMif(dir.File("ellipses.mif"), [](int i) { return "Ellipse " + ib::Box(i) + "\n"; });
    const char *const kStopped = "the import stopped there.";
    struct Case {
        const char *file;
        bool imported; // else it fails with the budget's reason
    };
    const Case cases[] = {
        {"insert_array.dxf", false}, {"nested_insert.dxf", false},   {"circles.dxf", true},
        {"spline3.dxf", true},       {"spline32.dxf", true},         {"fit_points.dxf", true},
        {"spline_block3.dxf", false}, {"spline_block32.dxf", false}, {"arcs.mif", true},
        {"ellipses.mif", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string line = "LoadVector " + dir.File(c.file);
        const ib::ChildRun run = ib::RunZel(dir, line + "\n");
        std::printf("%s: exit %d, %.2f s (%.2f s of processor), %ld KB\n", c.file, run.exitCode, run.seconds,
                    run.cpuSeconds, run.maxKb);
        EXPECT_EQ(run.exitCode, c.imported ? 0 : 1) << run.log;
        if (c.imported) {
            EXPECT_NE(run.log.find(line + " completed successfully."), std::string::npos) << run.log;
        } else {
            EXPECT_NE(run.log.find("Failed doing " + line + "."), std::string::npos) << run.log;
            EXPECT_NE(run.log.find(kStopped), std::string::npos) << run.log;
        }
        // Processor time, so that tests running beside it on a busy
        // machine do not count.
        EXPECT_LT(run.cpuSeconds, 10.0);
        EXPECT_LT(run.maxKb, 1024L * 1024L);
    }
}

TEST(ImportBudget, MemoryExhaustionEndsTheScriptWithItsReason)
{
    if (ib::kSanitized)
        GTEST_SKIP() << "an address-space cap does not suit a sanitized program";
    TempDir dir;
    ib::WriteFile(dir.File("insert_array.dxf"), ib::InsertArray());
    const std::string line = "LoadVector " + dir.File("insert_array.dxf");
    // The budget would stop the import at about 250 MB; at 100 MB of address
    // space the memory gives out first.
    const ib::ChildRun run = ib::RunZel(dir, line + "\nLoadVector " + dir.File("never.gen") + "\n", 100u << 20);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_NE(run.log.find("Failed doing " + line + "."), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Out of memory"), std::string::npos) << run.log;
    // The run ends there.
    EXPECT_EQ(run.log.find("never.gen"), std::string::npos) << run.log;
}

TEST(ImportBudget, TheTimeBudgetStopsTheBuildingOfOneLongCurve)
{
    if (ib::kSanitized)
        GTEST_SKIP() << "measures the unsanitized program";
    // A single spline of 600,000 points of degree 32 takes several seconds
    // to build; the run's time budget stops it inside the curve.
    TempDir dir;
    ib::WriteFile(dir.File("long_spline.dxf"), ib::Spline(32, false, 10000000));
    const std::string line = "LoadVector " + dir.File("long_spline.dxf");
    const ib::ChildRun run = ib::RunZel(dir, line + "\n", 0, "1");
    std::printf("long_spline.dxf: exit %d, %.2f s (%.2f s of processor)\n", run.exitCode, run.seconds,
                run.cpuSeconds);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_NE(run.log.find("Failed doing " + line + "."), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("the import was stopped before the end of the file."), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("time budget of 1 seconds"), std::string::npos) << run.log;
    EXPECT_LT(run.cpuSeconds, 4.0);
}
