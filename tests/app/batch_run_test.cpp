// Vector > Batch Vectorize without its window: the run over a list of
// images (log texts, outputs, georeference companions, script lines,
// stopping) and the dialog's model (list, messages, closing message).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/BatchDlgModel.h"
#include "app/BatchRun.h"
#include "app/ZelDoc.h"
#include "raster/ImageFile.h"
#include "support/HostileImages.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// The log as read back: CR LF ends checked and made LF, and every time
// text ("%c" in the C locale) replaced by <T>.
std::string ReadLog(const std::string &path)
{
    std::string text = ReadFileBytes(path);
    std::string lf;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a lone CR at " << i;
            continue;
        }
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a line end without CR at " << i;
        }
        lf += text[i];
    }
    static const std::regex time("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    return std::regex_replace(lf, time, "<T>");
}

// A drawing on white: strokes 1 to 4 pixels wide and a ring, in the image
// kind asked for (grey, bilevel through grey values, or RGB).
std::unique_ptr<CRasterImage> Drawing(int size, int planes, int kind)
{
    auto img = MakeImage(size, size, 8, planes, kind, 255);
    for (int p = 0; p < planes; p++)
        Fill8(
            *img,
            [size](int x, int y) {
                for (int k = 1; k <= 4; k++) {
                    const int at = k * size / 6;
                    if ((x >= at && x < at + k && y > 10 && y < size - 10) ||
                        (y >= at && y < at + k && x > 10 && x < size - 10))
                        return 0;
                }
                const int dx = x - size * 3 / 4, dy = y - size * 3 / 4, r2 = dx * dx + dy * dy;
                const int r = size / 6;
                return (r2 >= (r - 3) * (r - 3) && r2 <= r * r) ? 0 : 255;
            },
            p);
    return img;
}

std::string WriteBatchDrawing(const TempDir &dir, const std::string &name, int planes = 1,
                         int kind = RI_KIND_BLACK_IS_ZERO)
{
    auto img = Drawing(160, planes, kind);
    const std::string path = dir.File(name);
    EXPECT_EQ(SaveImageFile(path.c_str(), *img), 1);
    return path;
}

// Vertices of a GEN line file (lines "x,y" between an ID and "END").
int GenVertices(const std::string &path)
{
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.find(',') != std::string::npos)
            n++;
    return n;
}

// The first vertex of a GEN file.
bool FirstGenVertex(const std::string &path, double *x, double *y)
{
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), " %lf , %lf", x, y) == 2 && line.find(',') != std::string::npos)
            return true;
    return false;
}

class StopAfter : public CBatchRunObserver {
public:
    explicit StopAfter(int images) : m_left(images) {}
    bool StopRequested() override { return m_left-- <= 0; }
    void ImageStarted(int row) override { rows.push_back(row); }
    void ShowProgressText(const std::string &text) override { texts.push_back(text); }
    std::vector<int> rows;
    std::vector<std::string> texts;

private:
    int m_left;
};

} // namespace

// Three images, one of them RGB: two outputs, the log in the run's own
// words, and the closing message with the count, with no other box.
TEST(BatchRun, ThreeImagesOneRgb)
{
    TempDir dir;
    const std::string a = WriteBatchDrawing(dir, "a.png");
    const std::string b = WriteBatchDrawing(dir, "b.png", 3, RI_KIND_RGB);
    const std::string c = WriteBatchDrawing(dir, "c.tif");

    RecordingUiServices ui;
    ScopedUi scope(ui);
    CBatchDlgModel model;
    EXPECT_EQ(model.AddFiles({c, a, b}), 3);
    model.m_logName = dir.File("run.log");
    EXPECT_EQ(model.Start(), 2);

    EXPECT_TRUE(FileExists(dir.File("a.GEN")));
    EXPECT_FALSE(FileExists(dir.File("b.GEN")));
    EXPECT_TRUE(FileExists(dir.File("c.GEN")));
    EXPECT_GT(GenVertices(dir.File("a.GEN")), 10);

    const std::string expected = "<T>\nTotal number of files to be vectorized: 3\n"
                                 "\n<T>\nStart vectorizing " + a + "\n" + a +
                                 " is vectorized. \nThe vector data is saved to " + dir.File("a.GEN") +
                                 "\nCurrent time is <T>\n"
                                 "\n<T>\nStart vectorizing " + b +
                                 "\nThe image type is not supported for batch vectorization: " + b +
                                 "\n<T>\nStart vectorizing " + c + "\n" + c +
                                 " is vectorized. \nThe vector data is saved to " + dir.File("c.GEN") +
                                 "\nCurrent time is <T>\n";
    EXPECT_EQ(ReadLog(dir.File("run.log")), expected);
    ASSERT_EQ(ui.Messages().size(), 1u) << "a document of the run showed a box";
    EXPECT_EQ(ui.Messages()[0], "Successfully processed 2 images. Check " + dir.File("run.log") +
                                    " for more information.");
}

// Every step that fails is followed, on the next line of the log, by why:
// the reader's or writer's own message and the file with the system's
// reason, as in the command line's log. The run goes on after each.
TEST(BatchRun, EveryFailureIsLoggedWithItsReasonOnTheNextLine)
{
    TempDir dir;
    const std::string folder = dir.File("folder.png");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string broken = dir.File("broken.tif");
    WriteFileBytes(broken, "not an image");
    const std::string truncated = dir.File("truncated.png");
    WriteFileBytes(truncated, std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    const Bytes gif = Gif(65535, 65535, 8);
    const std::string bomb = dir.File("bomb.gif");
    WriteFileBytes(bomb, std::string(gif.begin(), gif.end()));
    // An input named like its output: a vector file kept from being
    // replaced by its own export.
    const std::string gen = dir.File("lines.GEN");
    const std::string genText = "1\n10.0,10.0\n20.0,20.0\nEND\nEND\n";
    WriteFileBytes(gen, genText);
    const std::string kept = WriteBatchDrawing(dir, "kept.png");
    WriteFileBytes(dir.File("kept.GEN"), "old");
    ASSERT_EQ(::chmod(dir.File("kept.GEN").c_str(), 0444), 0);

    struct Case {
        std::string line;   // the failure's line
        std::string reason; // on the lines after it
    };
    // The reasons of a failure are the lines after it up to the next image.
    const auto check = [](const std::string &log, const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            const size_t at = log.find(c.line + "\n");
            ASSERT_NE(at, std::string::npos) << c.line << ":\n" << log;
            const size_t from = at + c.line.size() + 1;
            const std::string reasons = log.substr(from, log.find("\n<T>", from) - from);
            EXPECT_NE(reasons.find(c.reason), std::string::npos) << c.line << ":\n" << log;
        }
        // The reasons end their lines without leaving an empty one.
        EXPECT_EQ(log.find("\n\n\n"), std::string::npos) << log;
    };

    CBatchJob job;
    job.images = {dir.File("none.png"), folder, broken, truncated, bomb, kept};
    job.logName = dir.File("batch.log");
    CBatchRun run(job);
    EXPECT_EQ(run.Run(), 0);
    check(ReadLog(job.logName),
          {{"Can not open or process " + dir.File("none.png"), dir.File("none.png") + ": No such file or directory"},
           {"Can not open or process " + folder, folder + ": It is a folder"},
           {"Can not open or process " + broken, "Unknown file format."},
           {"Can not open or process " + truncated, "Error reading PNG file"},
           {"Can not open or process " + bomb, "Error reading GIF file"},
           {"Error saving vector data to " + dir.File("kept.GEN"), dir.File("kept.GEN") + ": Permission denied"}});

    // A script's failing line (a companion that cannot be read), and the
    // export over the input itself.
    const std::string line = "LoadControlPoints " + folder;
    job.images = {gen};
    job.script = {line};
    CBatchRun scripted(job);
    EXPECT_EQ(scripted.Run(), 0);
    check(ReadLog(job.logName), {{"Failed doing " + line + " on " + gen, folder + ": It is a folder"},
                                 {"Error saving vector data to " + gen, "it is the image itself"}});
    EXPECT_EQ(ReadFileBytes(gen), genText);
    EXPECT_EQ(ReadFileBytes(dir.File("kept.GEN")), "old");
}

// With no images the script runs once on an empty document; with no
// script either, the log holds the time and the total alone.
TEST(BatchRun, EmptyListRunsTheScriptOnce)
{
    TempDir dir;
    CBatchJob job;
    job.logName = dir.File("empty.log");
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CBatchDlgModel model;
        model.m_logName = job.logName;
        EXPECT_EQ(model.Start(), 0);
        EXPECT_EQ(ReadLog(job.logName), "<T>\nTotal number of files to be vectorized: 0\n");
        EXPECT_TRUE(ui.Saw("Successfully processed 0 images. Check " + job.logName + " for more information."));
    }
    job.script = {"; note", "ImageNegate"};
    CBatchRun run(job);
    EXPECT_EQ(run.Run(), 0);
    // A comment is no command and is not logged as one.
    EXPECT_EQ(ReadLog(job.logName), "<T>\nTotal number of files to be vectorized: 0\n"
                                    "Failed doing ImageNegate.\n"
                                    "ImageNegate: no image is open.\n");
}

// A script replaces the dialog's vectorization: every line on every
// image, a failing line logged without stopping the script, and the
// result exported (an RGB image too).
TEST(BatchRun, ScriptRunsOnEveryImage)
{
    TempDir dir;
    const std::string grey = WriteBatchDrawing(dir, "grey.png");
    const std::string rgb = WriteBatchDrawing(dir, "rgb.png", 3, RI_KIND_RGB);
    CBatchJob job;
    job.images = {grey, rgb};
    job.script = {"ImageNegate", "Vectorize"};
    job.logName = dir.File("script.log");
    job.outputType = BATCH_OUT_DXF;
    CBatchRun run(job);
    EXPECT_EQ(run.Run(), 2);
    const std::string log = ReadLog(job.logName);
    EXPECT_NE(log.find("\nStart vectorizing " + grey + "ImageNegate on " + grey + " completed successfully.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Failed doing ImageNegate on " + rgb + "\n"), std::string::npos) << log;
    EXPECT_TRUE(FileExists(dir.File("grey.DXF")));
    EXPECT_TRUE(FileExists(dir.File("rgb.DXF")));
}

// The companion files beside an image without georeference of its own, in
// their order: the world file before the KML box, the KML box before the
// raster table.
TEST(BatchRun, CompanionPriority)
{
    TempDir dir;
    const std::string kml = "<kml><GroundOverlay><LatLonBox><north>41</north><south>40</south>"
                            "<east>-73</east><west>-74</west></LatLonBox></GroundOverlay></kml>\n";
    const std::string tab = "!table\n!version 300\nDefinition Table\n  File \"m.png\"\n  Type \"RASTER\"\n"
                            "  (0,0) (0,0) Label \"1\",\n  (100,0) (160,0) Label \"2\",\n"
                            "  (100,100) (160,160) Label \"3\",\n"
                            "  CoordSys Earth Projection 1, 104\n  Units \"degree\"\n";
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        bool world;   // the world transform was loaded
        int points;   // control points loaded
    } cases[] = {
        {{{"m.tfw", "2\n0\n0\n-2\n500000\n4000000\n"}, {"m.kml", kml}}, true, 0},
        {{{"m.KML", kml}, {"m.tab", tab}}, false, 4},
        {{{"m.tab", tab}}, false, 3},
        {{}, false, 0},
    };
    for (const Case &c : cases) {
        TempDir folder;
        const std::string image = WriteBatchDrawing(folder, "m.png");
        for (const auto &f : c.files)
            WriteFileBytes(folder.File(f.first), f.second);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        auto img = Drawing(160, 1, RI_KIND_BLACK_IS_ZERO);
        MoveImageRecord(img.get(), &*doc.Raster().EditImage());
        doc.UpdateWorkspaceRect();
        EXPECT_EQ(CBatchRun::LoadGeoreferenceCompanion(doc, image) != FALSE, !c.files.empty());
        EXPECT_EQ(doc.Georef().WorldFile().IsPresent() != FALSE, c.world) << c.files.size();
        EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), c.points) << c.files.size();
    }

    // In a run the lines of a georeferenced image come out in map units.
    const std::string image = WriteBatchDrawing(dir, "map.png");
    WriteFileBytes(dir.File("map.tfw"), "2\n0\n0\n-2\n500000\n4000000\n");
    WriteFileBytes(dir.File("map.kml"), kml);
    CBatchJob job;
    job.images = {image};
    job.logName = dir.File("geo.log");
    CBatchRun run(job);
    EXPECT_EQ(run.Run(), 1);
    double x = 0, y = 0;
    ASSERT_TRUE(FirstGenVertex(dir.File("map.GEN"), &x, &y));
    EXPECT_GE(x, 500000.0);
    EXPECT_LE(x, 500000.0 + 2 * 160);
    EXPECT_LE(y, 4000000.0);
    EXPECT_GE(y, 4000000.0 - 2 * 160);
}

// "CAD Drawings" simplifies the lines that "Maps" keeps as traced;
// boundary lines and centre lines differ; the project output reopens as a
// project in the next run, which exports its lines.
TEST(BatchRun, SettingsReachTheRun)
{
    TempDir dir;
    const std::string image = WriteBatchDrawing(dir, "d.png");
    auto vertices = [&](const std::string &source, int method) {
        CBatchJob job;
        job.images = {image};
        job.sourceType = source;
        job.method = method;
        job.logName = dir.File("s.log");
        CBatchRun run(job);
        EXPECT_EQ(run.Run(), 1);
        return GenVertices(dir.File("d.GEN"));
    };
    const int map = vertices("Maps", 0);
    EXPECT_LT(vertices("CAD Drawings", 0), map);
    EXPECT_NE(vertices("Maps", 1), map);

    CBatchJob job;
    job.images = {image};
    job.outputType = BATCH_OUT_PROJECT;
    job.logName = dir.File("p.log");
    CBatchRun toProject(job);
    EXPECT_EQ(toProject.Run(), 1);
    ASSERT_TRUE(FileExists(dir.File("d.PRJ")));
    std::remove(dir.File("d.GEN").c_str());
    job.images = {dir.File("d.PRJ")};
    job.outputType = BATCH_OUT_GEN;
    job.script = {"; the project's own lines"};
    CBatchRun fromProject(job);
    EXPECT_EQ(fromProject.Run(), 1);
    EXPECT_EQ(GenVertices(dir.File("d.GEN")), map);
}

// Stopping between images, the rows announced, and the log kept off an
// image named as the log.
TEST(BatchRun, StopsBetweenImagesAndSparesImages)
{
    TempDir dir;
    const std::string a = WriteBatchDrawing(dir, "a.png");
    const std::string b = WriteBatchDrawing(dir, "b.png");
    CBatchJob job;
    job.images = {a, b};
    job.logName = dir.File("stop.log");
    StopAfter observer(1);
    CBatchRun run(job, &observer);
    EXPECT_EQ(run.Run(), 1);
    EXPECT_TRUE(run.Stopped());
    EXPECT_EQ(observer.rows, std::vector<int>{0});
    EXPECT_EQ(observer.texts, std::vector<std::string>{"Currently processing..."});
    EXPECT_FALSE(FileExists(dir.File("b.GEN")));

    const std::string before = ReadFileBytes(b);
    job.images = {b};
    job.logName = b;
    CBatchRun spared(job);
    EXPECT_EQ(spared.Run(), 1);
    EXPECT_EQ(ReadFileBytes(b), before);
}

// Services on which the person presses Esc as soon as a vectorization
// shows its progress.
class EscDuringVectorizing : public QuietUiServices {
public:
    bool ProgressCancelled() override { return true; }
};

// A stopped run says so, in the closing message and in the log, with the
// count done: Cancel between images, or Esc while an image is vectorized,
// is neither a failure nor a success.
TEST(BatchDlgModel, AStoppedRunSaysStoppedWithTheCountDone)
{
    TempDir dir;
    const std::string a = WriteBatchDrawing(dir, "a.png");
    const std::string b = WriteBatchDrawing(dir, "b.png");
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CBatchDlgModel m;
        m.AddFiles({a, b});
        m.m_logName = dir.File("cancel.log");
        StopAfter cancel(1);
        EXPECT_EQ(m.Start(&cancel), 1);
        EXPECT_EQ(ui.Messages().back(), "Batch vectorization stopped: 1 of 2 images processed. Check " +
                                            dir.File("cancel.log") + " for more information.");
        EXPECT_NE(ReadFileBytes(dir.File("cancel.log")).find("Stopped before " + b + "\r\n"), std::string::npos);
    }
    {
        EscDuringVectorizing esc;
        ScopedUi scope(esc);
        CBatchJob job;
        job.images = {a, b};
        job.logName = dir.File("esc.log");
        CBatchRun run(job);
        EXPECT_EQ(run.Run(), 0);
        EXPECT_TRUE(run.Stopped());
        const std::string log = ReadFileBytes(dir.File("esc.log"));
        EXPECT_NE(log.find("Stopped while vectorizing " + a + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Error vectorizing"), std::string::npos) << log;
    }
}

// Services on which the person asks to stop once the script's first line
// is done: the bar over the script has reached 1.
class StopAfterFirstLine : public QuietUiServices {
public:
    void ProgressSetPos(int pos) override { stop = stop || pos >= 1; }
    bool ProgressCancelled() override { return stop; }
    bool stop = false;
};

// A stop asked for between two script lines ends the run there: the rest
// of the script is not run, the image in hand is not exported and the
// next image is not opened.
TEST(BatchRun, AStopBetweenScriptLinesEndsTheRun)
{
    TempDir dir;
    const std::string a = WriteBatchDrawing(dir, "a.png");
    const std::string b = WriteBatchDrawing(dir, "b.png");
    CBatchJob job;
    job.images = {a, b};
    job.script = {"ImageNegate", "; a comment", "ImageNegate", "Vectorize"};
    job.logName = dir.File("stop.log");
    StopAfterFirstLine ui;
    ScopedUi scope(ui);
    StopAfter observer(5);
    CBatchRun run(job, &observer);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.Stopped());
    EXPECT_EQ(observer.rows, std::vector<int>{0});
    const std::string log = ReadLog(job.logName);
    ASSERT_NE(log.find("ImageNegate on " + a + " completed successfully.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ImageNegate on " + a + " completed successfully.\n"),
              log.rfind("ImageNegate on " + a + " completed successfully.\n"))
        << log;
    EXPECT_NE(log.find("Stopped while processing " + a + "\n"), std::string::npos) << log;
    EXPECT_FALSE(FileExists(dir.File("a.GEN")));
    EXPECT_FALSE(FileExists(dir.File("b.GEN")));
}

TEST(BatchRun, PathsOfOutputsAndLog)
{
    EXPECT_EQ(CBatchRun::OutputPath("/m/a.tif", BATCH_OUT_GEN), "/m/a.GEN");
    EXPECT_EQ(CBatchRun::OutputPath("/m/a.b.png", BATCH_OUT_SHP), "/m/a.b.SHP");
    EXPECT_EQ(CBatchRun::OutputPath("/m/scan", BATCH_OUT_MIF), "/m/scan.MIF");
    EXPECT_EQ(CBatchRun::OutputPath("/m/a.prj", BATCH_OUT_PROJECT), "/m/a.PRJ");
    EXPECT_EQ(CBatchRun::ResolveLogPath("batch.log", {"/m/b.tif", "/n/a.tif"}), "/m/batch.log");
    EXPECT_EQ(CBatchRun::ResolveLogPath("", {"/m/b.tif"}), "/m/batch.log");
    EXPECT_EQ(CBatchRun::ResolveLogPath("/var/x.log", {"/m/b.tif"}), "/var/x.log");
    EXPECT_EQ(CBatchRun::ResolveLogPath("batch.log", {}), "batch.log");
}

// A run's services keep every box, question and chooser from the person
// (messages go to the run's log, questions take their defaults) and hand
// progress, the busy cursor, status text and Esc on.
TEST(BatchRun, ServicesKeepQuestionsFromThePersonAndPassProgressOn)
{
    RecordingUiServices outer;
    outer.answers = {Answer::Cancel, Answer::Cancel};
    outer.fileNames = {"chosen.tif"};
    CBatchUiServices batch(outer);
    std::vector<std::string> log;
    batch.Quiet().SetLog(
        [](const std::string &line, void *ctx) { static_cast<std::vector<std::string> *>(ctx)->push_back(line); },
        &log);
    UiServices &ui = batch;
    ui.Message("Error reading image file.", MsgIcon::Warning, "");
    EXPECT_EQ(ui.AskYesNo("Save?", Answer::No), Answer::No);
    EXPECT_EQ(ui.AskYesNoCancel("Close?", Answer::Yes), Answer::Yes);
    EXPECT_EQ(ui.ChooseOpenFile("Open", "*", ""), "");
    EXPECT_EQ(ui.ChooseSaveFile("Save", "*", ""), "");
    EXPECT_TRUE(ui.ChooseOpenFiles("Add", "*", "").empty());
    COLORREF colour = 0;
    EXPECT_FALSE(ui.ChooseColour(&colour));
    ui.ProgressBegin(0, 5);
    ui.ProgressStep(3);
    ui.ProgressEnd();
    ui.BeginBusy();
    EXPECT_EQ(outer.busyDepth, 1);
    ui.EndBusy();
    ui.SetStatusText("Vectorizing");

    EXPECT_EQ(log, std::vector<std::string>{"Error reading image file."});
    std::vector<std::string> kinds;
    for (const RecordingUiServices::Event &e : outer.events)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"progress", "progress", "status"}));
    EXPECT_EQ(outer.progressPos, 3);
    EXPECT_EQ(outer.answers.size(), 2u);
    EXPECT_EQ(outer.fileNames.size(), 1u);
}

TEST(BatchDlgModel, ListButtonsAndDefaults)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CBatchDlgModel m;
    EXPECT_EQ(m.m_method, 0);
    EXPECT_EQ(m.m_outputType, BATCH_OUT_GEN);
    EXPECT_EQ(m.m_logName, "batch.log");
    EXPECT_EQ(m.m_sourceType, "Maps");
    EXPECT_EQ(m.m_regions, 0);
    EXPECT_TRUE(m.m_script.IsEmpty());

    // Names differ by case on this system: both stay; a repeat does not.
    EXPECT_EQ(m.AddFiles({"/m/b.tif", "/m/A.tif", "/m/a.tif", "/m/b.tif"}), 3);
    EXPECT_EQ(m.AddFiles({"/m/a.tif"}), 0);
    EXPECT_EQ(m.m_images, (std::vector<std::string>{"/m/A.tif", "/m/a.tif", "/m/b.tif"}));
    ui.fileNames.push_back("/m/0.png");
    m.Add();
    EXPECT_EQ(m.m_images.front(), "/m/0.png");

    EXPECT_FALSE(m.Delete(-1));
    EXPECT_EQ(ui.Messages().back(), "Please select a file from the list to remove.");
    EXPECT_EQ(ui.events.back().icon, MsgIcon::Information);
    EXPECT_TRUE(m.Delete(1));
    EXPECT_EQ(m.m_images, (std::vector<std::string>{"/m/0.png", "/m/a.tif", "/m/b.tif"}));

    m.Help();
    EXPECT_EQ(ui.Messages().back(),
              "Select a list of image files to be batch vectorized. Only binary and gray-scale images are supported "
              "for this operation. The generated vector data is saved to the same file name with different "
              "extension. Check the output log file for processing status.Use Edit Script to define a list of "
              "processing functions.");

    ui.fileNames.push_back("/logs/run.log");
    EXPECT_TRUE(m.ChooseLogFile());
    EXPECT_EQ(m.m_logName, "/logs/run.log");
    EXPECT_FALSE(m.ChooseLogFile()); // cancelled
    EXPECT_EQ(m.m_logName, "/logs/run.log");

    m.m_logName.clear();
    m.m_sourceType = "CAD Drawings";
    m.m_regions = 1;
    m.m_script.AddTail("Vectorize");
    const CBatchJob job = m.Job();
    EXPECT_EQ(job.logName, "batch.log");
    EXPECT_EQ(job.regions, TRUE);
    EXPECT_EQ(job.script, std::vector<std::string>{"Vectorize"});
    EXPECT_EQ(job.images.size(), 3u);
}
