// The command line never damages what it reads: an argument that names a
// path is never taken for an option, a log that is the input image or the
// script (by any name) refuses the run and stays byte for byte as it was,
// and no output of the run replaces its script or its log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

TEST(CommandLineArguments, APathIsNeverAnOption)
{
    const double never = CommandLineOptions::kDefaultTimeBudget;
    const struct {
        std::vector<std::string> args;
        const char *image, *output, *script, *log;
        double budget;
    } cases[] = {
        // "/tiles/b.gen" is no "/t" that swallows "-l"; "-V" is no option
        {{"-i", "a.tif", "-V", "/tiles/b.gen", "-l", "/tiles/run.log"}, "a.tif", "", "", "/tiles/run.log", never},
        {{"/i", "a.tif", "/o", "b.gen", "/l", "run.log"}, "a.tif", "b.gen", "", "run.log", never},
        {{"-i", "/tiles/a.tif", "-o", "/tiles/b.gen"}, "/tiles/a.tif", "/tiles/b.gen", "", "", never},
        {{"/tiles/run.log", "-s", "/tiles/s.cmd"}, "", "", "/tiles/s.cmd", "", never},
        {{"/t", "60", "-l", "x.log"}, "", "", "", "x.log", 60.0},
        // a folder that exists is a path, one level down or not
        {{"-i", "a.tif", "/tmp", "-l", "x.log"}, "a.tif", "", "", "x.log", never},
        {{"-i", "a.tif", "/tmp/", "-o", "b.gen"}, "a.tif", "b.gen", "", "", never},
        // only the first two characters of an option count
        {{"-image", "a.tif", "/output", "b.gen"}, "a.tif", "b.gen", "", "", never},
        {{"-i", "a.tif", "-l"}, "a.tif", "", "", "", never},
    };
    for (const auto &c : cases) {
        const CommandLineOptions o = ParseCommandLine(c.args);
        std::string all;
        for (const std::string &a : c.args)
            all += a + " ";
        EXPECT_EQ(o.imagePath, c.image) << all;
        EXPECT_EQ(o.outputPath, c.output) << all;
        EXPECT_EQ(o.scriptPath, c.script) << all;
        EXPECT_EQ(o.logPath, c.log) << all;
        EXPECT_EQ(o.timeBudget, c.budget) << all;
    }
}

// "-l" naming the image or the script, by its name, a symbolic link or a
// second hard link: the run does not start (exit code 2) and the file is
// byte for byte what it was.
TEST(CommandLineLog, ALogThatIsAnInputRefusesTheRun)
{
    TempDir dir;
    const std::string image = WriteGreyTiff(dir, "scan.tif", 32, 24);
    const std::string script = dir.File("run.cmd");
    WriteFileBytes(script, "ImageNegate\r\n");
    ASSERT_EQ(::symlink(image.c_str(), dir.File("image-link.log").c_str()), 0);
    ASSERT_EQ(::link(script.c_str(), dir.File("script-hard.log").c_str()), 0);
    const std::string imageBytes = ReadFileBytes(image), scriptBytes = ReadFileBytes(script);
    const std::string out = dir.File("nowhere/x.gen");

    const std::vector<std::vector<std::string>> runs = {
        {"-i", image, "-o", out, "-c", "-l", image},
        {"-i", image, "-o", out, "-c", "-l", dir.File("image-link.log")},
        {"-s", script, "-l", script},
        {"-i", image, "-s", script, "-l", dir.File("script-hard.log")},
        {"-i", image, "-s", script, "-l", image},
    };
    for (const auto &args : runs) {
        EXPECT_EQ(RunCommandLine(args), 2) << args.back();
        EXPECT_EQ(ReadFileBytes(image), imageBytes) << args.back();
        EXPECT_EQ(ReadFileBytes(script), scriptBytes) << args.back();
    }
}

// A script that would write over itself or over the run's log fails that
// line with the reason; both files keep what they had, and the log goes on.
TEST(CommandLineLog, NoOutputReplacesTheScriptOrTheLog)
{
    TempDir dir;
    const std::string image = WriteGreyTiff(dir, "scan.tif", 32, 24);
    const std::string script = dir.File("run.cmd");
    const std::string log = dir.File("run.log");
    const std::string text = "SaveNotes " + script + "\r\nSaveTextBlocks " + log + "\r\nSaveNotes " +
                             dir.File("notes.nts") + "\r\n";
    WriteFileBytes(script, text);
    EXPECT_EQ(RunCommandLine({"-i", image, "-s", script, "-l", log}), 1);
    EXPECT_EQ(ReadFileBytes(script), text);
    EXPECT_EQ(ReadFileBytes(log), "Failed doing SaveNotes " + script + ".\r\nError saving notes file.\r\n" +
                                      script +
                                      ": It is the script of this run, and no output of the run replaces it.\r\n"
                                      "Failed doing SaveTextBlocks " +
                                      log + ".\r\nError saving text blocks file.\r\n" + log +
                                      ": It is the log of this run, and no output of the run replaces it.\r\n"
                                      "SaveNotes " +
                                      dir.File("notes.nts") + " completed successfully.\r\n");
}

// A georeference file beside the image that cannot be read is named with
// the system's reason; the run goes on in image pixels, as asked.
TEST(CommandLineLog, AnUnreadableCompanionSaysWhy)
{
    TempDir dir;
    const std::string image = WriteGreyTiff(dir, "scan.tif", 32, 24);
    ASSERT_EQ(::mkdir(dir.File("scan.tfw").c_str(), 0700), 0);
    const std::string script = dir.File("run.cmd"), log = dir.File("run.log");
    WriteFileBytes(script, "ImageNegate\r\n");
    EXPECT_EQ(RunCommandLine({"-i", image, "-s", script, "-l", log}), 0);
    EXPECT_NE(ReadFileBytes(log).find(dir.File("scan.tfw") + ": It is a folder, not a file.\r\n"), std::string::npos)
        << ReadFileBytes(log);
}
