/*
 * Drives the batch command line inside the test process, on real files in a temporary folder, and
 * judges it by exit code, log text and the files left behind. ParseCommandLine is checked alone
 * for how arguments are read; the other tests go through RunCommandLine, on drawings made here or
 * on inputs broken on purpose. Code 0 is a finished run, 1 a run that failed on its way and 2 a
 * run refused because of its output name. Runs append to their log, so a test that must judge one
 * run alone removes the file first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/CommandLine.h"
#include "app/ZelDoc.h"
#include "raster/ImageFile.h"
#include "support/HostileImages.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// A line drawing on white paper: a grid of strokes 1 to 4 pixels wide and a ring.
std::string WriteSizedDrawing(const TempDir &dir, int size)
{
    // With black as zero, 255 is white paper, and the callback below draws ink by returning 0.
    auto img = MakeImage(size, size, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    Fill8(*img, [size](int x, int y) {
        for (int k = 1; k <= 4; k++) {
            // Stroke k starts at k sixths of the size and is k pixels wide. For size 600 the third
            // covers 300 to 302, once as a column and once as a row, and runs from 11 to 589,
            // clear of the sheet's edges.
            const int at = k * size / 6;
            if ((x >= at && x < at + k && y > 10 && y < size - 10) || (y >= at && y < at + k && x > 10 && x < size - 10))
                return 0;
        }
        // The ring is centred at three quarters of the size. For 600 that is (450, 450) with r =
        // 60, and ink lies where the squared distance is between 58 * 58 and 60 * 60. The ring
        // reaches from 390 to 510, so it crosses the fourth strokes, which start at 400.
        const int dx = x - size * 3 / 4, dy = y - size * 3 / 4, r2 = dx * dx + dy * dy;
        const int r = size / 10;
        return (r2 >= (r - 2) * (r - 2) && r2 <= r * r) ? 0 : 255;
    });
    const std::string path = dir.File("drawing.png");
    // A fatal ASSERT returns without a value and cannot be used in a function that returns a
    // string. After a failed save the test is marked as failed and still gets the path.
    EXPECT_EQ(SaveImageFile(path.c_str(), *img), 1);
    return path;
}

} // namespace

TEST(CommandLine, OptionTable)
{
    // An empty string in a row says the option must stay unset. The rows also fix that a bare name
    // is not taken as the image, and that the unknown -x does not swallow the -s after it.
    struct Case {
        std::vector<std::string> args;
        std::string image, output, script, log;
        bool boundary;
    } cases[] = {
        {{"-i", "a.tif", "-o", "b.gen"}, "a.tif", "b.gen", "", "", false},
        {{"/I", "a.tif", "/O", "b.gen", "/B"}, "a.tif", "b.gen", "", "", true},
        {{"-image", "a.tif", "-output", "b.gen"}, "a.tif", "b.gen", "", "", false}, // two characters count
        {{"-r", "a.tif", "-v", "b.gen", "-b", "-c"}, "a.tif", "b.gen", "", "", false}, // the last of -b/-c wins
        {{"-I", "a.tif", "-V", "b.gen"}, "a.tif", "", "", "", false},                 // -V is no option
        {{"lonely.tif", "-x", "-s", "run.cmd", "-L", "log.txt"}, "", "", "run.cmd", "log.txt", false},
        {{"-i"}, "", "", "", "", false}, // a missing last value is empty
    };
    for (const Case &c : cases) {
        const CommandLineOptions o = ParseCommandLine(c.args);
        EXPECT_EQ(o.imagePath, c.image);
        EXPECT_EQ(o.outputPath, c.output);
        EXPECT_EQ(o.scriptPath, c.script);
        EXPECT_EQ(o.logPath, c.log);
        EXPECT_EQ(o.boundary, c.boundary);
    }
}

TEST(CommandLine, MissingFilesAreLoggedAndFail)
{
    TempDir dir;
    const std::string log = dir.File("run.log");
    // The image is given but -V sets no output; the next run has neither, as its name stands
    // without an option. Both end in the same log line.
    EXPECT_NE(RunCommandLine({"-I", "a.tif", "-V", "b.gen", "-l", log}), 0);
    EXPECT_NE(RunCommandLine({"lonely.tif", "-l", log}), 0);
    // Both runs appended to the same log, the earlier first.
    EXPECT_EQ(ReadFileBytes(log), "Error: missing input/output files\r\nError: missing input/output files\r\n");

    // The log still holds the two earlier lines, so the new message is searched for instead of
    // comparing the whole text.
    EXPECT_NE(RunCommandLine({"-i", dir.File("nothing.tif"), "-o", dir.File("out.gen"), "-l", log}), 0);
    EXPECT_NE(ReadFileBytes(log).find("Failed to open image"), std::string::npos);
    EXPECT_FALSE(std::ifstream(dir.File("out.gen")).good());
}

TEST(CommandLine, ColourImagesAreSkippedWithAReason)
{
    TempDir dir;
    // Three channels in an otherwise readable PNG: the run has to fail on the colour, not on
    // opening the file.
    auto rgb = MakeImage(20, 20, 8, 3, RI_KIND_RGB, 100);
    const std::string path = dir.File("colour.png");
    ASSERT_EQ(SaveImageFile(path.c_str(), *rgb), 1);
    const std::string log = dir.File("run.log");
    EXPECT_NE(RunCommandLine({"-i", path, "-o", dir.File("out.gen"), "-l", log}), 0);
    EXPECT_NE(ReadFileBytes(log).find("not greyscale or bi-level"), std::string::npos);
    EXPECT_FALSE(std::ifstream(dir.File("out.gen")).good());
}

TEST(CommandLine, WritesTheSameLinesAsTheDocument)
{
    TempDir dir;
    const std::string image = WriteSizedDrawing(dir, 600);
    // The output's extension chooses the format among the batch formats;
    // a name without one is GEN.
    const struct {
        const char *name;
        bool boundary;
        int format;
    } outputs[] = {{"centre.gen", false, kExportGen},
                   {"outlines.dxf", true, kExportDxf},
                   {"centre.MIF", false, kExportMif},
                   {"centre", false, kExportGen}};
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.name);
        const std::string out = dir.File(o.name);
        const std::string log = dir.File("run.log");
        // The comparison below needs the output, so a failed run ends the test here.
        ASSERT_EQ(RunCommandLine({"-i", image, "-o", out, o.boundary ? "-b" : "-c", "-l", log}), 0);
        // All four runs append to this one log, so it must still be empty after the last of them.
        EXPECT_EQ(ReadFileBytes(log), ""); // nothing is logged on success

        // The reference comes from direct calls on a document with the same boundary flag, and the
        // two files must then agree byte for byte.
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
        ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, o.boundary, FALSE, FALSE));
        // Two empty exports would also compare equal, so a least number of lines is required
        // first. Four columns, four rows and the ring make the nine for centre lines.
        EXPECT_GE(doc.Vectors().Lines().GetCount(), o.boundary ? 5 : 9);
        // The format is passed explicitly here, so the reference does not depend on its name; the
        // run had to find the same format from the extension alone.
        const std::string ref = dir.File(std::string("reference.") + o.name);
        ASSERT_TRUE(doc.ExportVector(ref.c_str(), o.format, CVectorExport::BatchLines(FALSE)));
        EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(ref));
    }
}

// A name of a vector format -o does not write, or of no vector format (the
// sheet's world file, its project, a name of its own), is refused before
// the scan is read: exit code 2, the reason in the log, no file written or
// changed.
TEST(CommandLine, OtherFormatsAreRefusedWithTheReason)
{
    TempDir dir;
    const std::string image = WriteSizedDrawing(dir, 100);
    WriteFileBytes(dir.File("drawing.tfw"), "1\n0\n0\n-1\n0.5\n99.5\n");
    WriteFileBytes(dir.File("drawing.PRJ"), "a project");
    for (const char *name : {"out.pnt", "out.svg", "out.XYZ", "out.sdl", "drawing.tfw", "drawing.PRJ", "out.lines"}) {
        const std::string log = dir.File("run.log");
        // A fresh log for each name, or the message of an earlier run would satisfy the search
        // below.
        std::remove(log.c_str());
        // The .tfw and .PRJ files exist already and must keep their content; the other names have
        // no file yet.
        const std::string before = ReadFileBytes(dir.File(name));
        EXPECT_EQ(RunCommandLine({"-i", image, "-o", dir.File(name), "-c", "-l", log}), 2) << name;
        EXPECT_EQ(ReadFileBytes(dir.File(name)), before) << name;
        EXPECT_NE(ReadFileBytes(log).find("it writes GEN, DXF, MIF or SHP lines"), std::string::npos) << ReadFileBytes(log);
    }
}

TEST(CommandLine, TheScanIsNeverItsOwnOutput)
{
    TempDir dir;
    const std::string image = WriteSizedDrawing(dir, 100);
    const std::string before = ReadFileBytes(image);
    const std::string alias = dir.File("alias.png");
    // The link's target is relative to the folder of the link, so alias.png leads to the drawing
    // beside it.
    ASSERT_EQ(::symlink("drawing.png", alias.c_str()), 0);
    const std::string log = dir.File("run.log");
    // Comparing path texts would catch only the first of these three names; the link and the "/./"
    // path differ as text but reach the same file.
    for (const std::string &output : {image, alias, dir.Path() + "/./drawing.png"})
        EXPECT_EQ(RunCommandLine({"-i", image, "-o", output, "-c", "-l", log}), 2) << output;
    EXPECT_EQ(ReadFileBytes(image), before);
    EXPECT_NE(ReadFileBytes(log).find("is the input image"), std::string::npos);
}

TEST(CommandLine, TheReaderSaysWhyInTheLogAfterTheFailure)
{
    TempDir dir;
    const std::string image = dir.File("broken.png");
    {
        // The inner block closes the stream, so the bytes are on file before the run opens it.
        // They start with the PNG signature, so the file passes for a PNG until its content is
        // read.
        std::ofstream f(image, std::ios::binary);
        f << "\x89PNG\r\n\x1a\n but nothing more";
    }
    const std::string log = dir.File("run.log");
    EXPECT_EQ(RunCommandLine({"-i", image, "-o", dir.File("out.gen"), "-l", log}), 1);
    const std::string text = ReadFileBytes(log);
    const std::string first = "Failed to open image " + image + ".\r\n";
    ASSERT_EQ(text.compare(0, first.size(), first), 0) << text;
    // More than a bare line ending, two bytes, has to follow the failure line.
    EXPECT_GT(text.size(), first.size() + 2) << "no reason after the failure line";
}

TEST(CommandLine, EveryFailureIsLoggedWithItsReasonOnTheNextLine)
{
    TempDir dir;
    // The string is built from iterators, so zero bytes inside the data are kept.
    const auto write = [&](const std::string &name, const Bytes &bytes) {
        WriteFileBytes(dir.File(name), std::string(bytes.begin(), bytes.end()));
        return dir.File(name);
    };
    const std::string drawing = WriteSizedDrawing(dir, 120);
    const std::string folder = dir.File("folder.png");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string wide = write("wide.tif", Tiff({(1u << 31) - 1, 1, 8}));
    // 65535 is the largest size a GIF's 16-bit fields can state; squared it claims about 4.29
    // billion pixels from a tiny file.
    const std::string bomb = write("bomb.gif", Gif(65535, 65535, 8));
    const std::string truncated = write("truncated.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0});
    const std::string readOnly = dir.File("kept.gen");
    WriteFileBytes(readOnly, "old");
    // Mode 0444 refuses writing to an ordinary user; root is not bound by mode bits, and the
    // read-only row would not fail for it.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    WriteFileBytes(dir.File("bad.cmd"), "ExportVector DXF\r\n");
    ASSERT_EQ(::mkdir(dir.File("scan.cpt").c_str(), 0700), 0);
    WriteFileBytes(dir.File("companion.cmd"), "LoadControlPoints " + dir.File("scan.cpt") + "\r\n");
    // A script's writes under a file size limit: each says the limit.
    for (const char *what : {"ExportVector GEN", "ExportVector DXF", "ExportVector PRJ", "SaveImage"})
        WriteFileBytes(dir.File(std::string(what).substr(std::string(what).rfind(' ') + 1) + ".cmd"),
                       std::string("Vectorize Map Center\r\n") + what + "\r\n");

    // The script rows use the files written above, named by the last word of their command:
    // "ExportVector GEN" gives GEN.cmd. "SaveImage" has no space, so rfind returns npos, npos + 1
    // wraps to 0 and the whole word is the name.
    struct Case {
        const char *kind;
        std::vector<std::string> args;
        std::string line;   // the failure's line
        std::string reason; // found in the lines after it
        // Zero, the default, runs the row without a limit.
        int limitBytes = 0; // a full disk after this many bytes
    } cases[] = {
        {"missing file", {"-i", dir.File("none.png"), "-o", dir.File("a.gen")}, "Failed to open image",
         "No such file or directory"},
        {"missing file, no extension", {"-i", dir.File("none"), "-o", dir.File("a.gen")}, "Failed to open image",
         "No such file or directory"},
        {"folder", {"-i", folder, "-o", dir.File("a.gen")}, "Failed to open image", "It is a folder"},
        {"wide TIFF", {"-i", wide, "-o", dir.File("a.gen")}, "Failed to open image", "TIFF"},
        {"GIF bomb", {"-i", bomb, "-o", dir.File("a.gen")}, "Failed to open image", "GIF"},
        {"truncated PNG", {"-i", truncated, "-o", dir.File("a.gen")}, "Failed to open image", "PNG"},
        {"unwritable output", {"-i", drawing, "-o", dir.File("no/such/folder/a.gen")}, "Failed to write",
         "No such file or directory"},
        {"full disk", {"-i", drawing, "-o", dir.File("full.gen")}, "Failed to write", "disk is full", 2000},
        {"read-only output", {"-i", drawing, "-o", readOnly}, "Failed to write", "Permission denied"},
        {"bad script line", {"-s", dir.File("bad.cmd")}, "Failed doing ExportVector DXF", "no image is open"},
        {"unreadable companion", {"-s", dir.File("companion.cmd")}, "Failed doing LoadControlPoints",
         "It is a folder"},
        {"script GEN, full disk", {"-i", drawing, "-s", dir.File("GEN.cmd")}, "Failed doing ExportVector GEN",
         "File too large (the disk is full", 1500},
        {"script DXF, full disk", {"-i", drawing, "-s", dir.File("DXF.cmd")}, "Failed doing ExportVector DXF",
         "File too large (the disk is full", 1500},
        {"script project, full disk", {"-i", drawing, "-s", dir.File("PRJ.cmd")}, "Failed doing ExportVector PRJ",
         "File too large (the disk is full", 400},
        {"script image, full disk", {"-i", drawing, "-s", dir.File("SaveImage.cmd")}, "Failed doing SaveImage",
         "File too large (the disk is full", 1500},
    };
    for (const Case &c : cases) {
        const std::string log = dir.File("run.log");
        std::remove(log.c_str());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-c", "-l", log});
        {
            // The limit object lives only as long as this block, so it covers the run and is gone
            // before the log is read and the next row starts.
            std::unique_ptr<FileSizeLimit> full;
            if (c.limitBytes)
                full = std::make_unique<FileSizeLimit>(c.limitBytes);
            EXPECT_EQ(RunCommandLine(args), 1) << c.kind;
        }
        const std::string text = ReadFileBytes(log);
        const size_t at = text.find(c.line);
        // Both positions are asserted because npos would spoil the next step: npos + 2 wraps to 1,
        // and nearly the whole log would count as the text after the failure line.
        ASSERT_NE(at, std::string::npos) << c.kind << ":\n" << text;
        const size_t next = text.find("\r\n", at);
        ASSERT_NE(next, std::string::npos) << c.kind;
        // Only text after the failure line counts, so a reason logged before it does not pass.
        const std::string after = text.substr(next + 2);
        EXPECT_FALSE(after.empty()) << c.kind << ": no reason after\n" << text;
        if (!c.reason.empty()) {
            EXPECT_NE(after.find(c.reason), std::string::npos) << c.kind << ":\n" << text;
        }
        // A file the system refused has no format to blame.
        if (c.reason == "No such file or directory" || c.reason == "It is a folder") {
            EXPECT_EQ(text.find("Unknown file format"), std::string::npos) << c.kind << ":\n" << text;
        }
    }
    // The refused write must not have emptied the file first.
    EXPECT_EQ(ReadFileBytes(readOnly), "old");
}

TEST(CommandLine, ALongRunStopsWhenItsTimeBudgetIsSpent)
{
    EXPECT_EQ(ParseCommandLine({"-i", "a.png"}).timeBudget, CommandLineOptions::kDefaultTimeBudget);
    EXPECT_EQ(ParseCommandLine({"-t", "90"}).timeBudget, 90.0);
    EXPECT_EQ(ParseCommandLine({"-T", "0"}).timeBudget, 0.0);
    // Text that is no number keeps the default; read as 0 it would switch the budget off, as the
    // last run of this test does with "-t 0".
    EXPECT_EQ(ParseCommandLine({"-t", "soon"}).timeBudget, CommandLineOptions::kDefaultTimeBudget);

    // Thick ink: a solid black sheet, stopped at its first question.
    TempDir dir;
    auto img = MakeImage(600, 600, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
    const std::string path = dir.File("solid.png");
    ASSERT_EQ(SaveImageFile(path.c_str(), *img), 1);
    const std::string log = dir.File("run.log");
    // One microsecond is spent before any real work is done. The log prints the same value in its
    // short form, 1e-06.
    EXPECT_EQ(RunCommandLine({"-i", path, "-o", dir.File("out.gen"), "-c", "-t", "0.000001", "-l", log}), 1);
    const std::string text = ReadFileBytes(log);
    const size_t failed = text.find("Failed doing vectorization of " + path + ".\r\n");
    ASSERT_NE(failed, std::string::npos) << text;
    // The search starts at the failure line, so the reason has to come after it.
    EXPECT_NE(text.find("Stopped: the run took longer than its time budget of 1e-06 seconds (-t).\r\n", failed),
              std::string::npos)
        << text;
    // A stopped run leaves no partial output behind.
    EXPECT_FALSE(std::ifstream(dir.File("out.gen")).good());
    // Without the budget the same sheet is vectorized.
    EXPECT_EQ(RunCommandLine({"-i", path, "-o", dir.File("out.gen"), "-c", "-t", "0", "-l", log}), 0);
}
