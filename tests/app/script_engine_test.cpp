// The script interpreter: which command a line runs, argument scanning and
// defaults, the commands' effects on a small document, script files, the
// script editor's model and the script run of the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "app/CommandLine.h"
#include "app/MacroList.h"
#include "app/ScriptDlgModel.h"
#include "app/ScriptEngine.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "raster/TiffFile.h"
#include "support/TestImages.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"

namespace {

// A grey document of w x h pixels, white with a dark cross, named path.
void MakeGreyDoc(CZelDoc &doc, int w, int h, const std::string &path = "/tmp/none/sheet.tif")
{
    auto img = MakeImage(w, h, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    Fill8(*img, [&](int x, int y) { return (x == w / 2 || y == h / 2) ? 0 : 255; });
    MoveImageRecord(img.get(), &*doc.Raster().EditImage());
    doc.Settings().imagePath = path;
    doc.UpdateWorkspaceRect();
    doc.SetQuiet(TRUE);
}

std::string CommandWord(const std::string &line)
{
    return GetScriptCommandInfo(FindScriptCommand(line)).word;
}

} // namespace

// The first word decides when it is a command word; otherwise the keywords
// in table order, anywhere in the line, first hit wins.
TEST(ScriptCommands, WhichCommandALineRuns)
{
    const struct {
        const char *line;
        const char *command; // "" for none
    } cases[] = {
        {"", ""},
        {";OpenImage c:\\a.tif", ""},
        {"   ", ""},
        {"no command here", ""},
        {"openimage c:\\a.tif", "OpenImage"},
        {" ;OpenImage c:\\a.tif", ""}, // no comment (only the first character counts), and no command
        // only the first word names the command: a keyword in an argument
        // or inside a longer word runs nothing
        {"LoadOCR c:\\hedge.ocr", "LoadOCR"},
        {"SaveNotes c:\\snap.nts", "SaveNotes"},
        {"LoadColorFeature c:\\background.clf", "LoadColorFeature"},
        {"SaveTextBlocks c:\\polygon.blk", "SaveTextBlocks"},
        {"SetLayer Edges", "SetLayer"},
        {"DeleteLayer Background", "DeleteLayer"},
        {"LineSnap 2 ; after ImageNegate", "LineSnap"},
        {"ImageNegate ; then LineSnap", "ImageNegate"},
        {"load:c:\\hedge.ocr LoadOCR", ""},
        {"run LineSnap 2 ; after ImageNegate", ""},
        {"x SetCurLayer Roads", ""},
        {"please ROIFromPolygon now", ""},
        {"do VECTORIZATION", ""},
        {"LineSnapp 2", ""},
        {"FooSnapBar 2", ""},
        {"VectorizeMe Map Center", ""},
        {"ExportVectorXYZ GEN", ""},
        {"c:\\maps\\snap.cmd", ""},
        {"  ImageNegate", "ImageNegate"},
        {"ImageNegate\r", "ImageNegate"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandWord(c.line), c.command) << c.line;

    // Every command word, and every example line the editor offers, runs its own command.
    for (int i = 1; i <= SCRIPT_COMMAND_COUNT; i++)
        EXPECT_EQ(FindScriptCommand(std::string(GetScriptCommandInfo(i).word) + " x"), i);
    for (int r = 1; r < CScriptDlgModel::FunctionCount(); r++) {
        const ScriptFunctionRow &row = CScriptDlgModel::Function(r);
        EXPECT_EQ(CommandWord(row.example), row.row) << row.example;
    }
    EXPECT_EQ(CScriptDlgModel::FunctionCount(), 47);
}

static bool SawPart(const RecordingUiServices &ui, const std::string &part)
{
    for (const std::string &m : ui.Messages())
        if (m.find(part) != std::string::npos)
            return true;
    return false;
}

// Empty, comment and blank lines do nothing and succeed; a line that names
// no command (a misspelt one) fails, and so does a command line longer
// than a script line may be.
TEST(ScriptCommands, LinesThatDoNothing)
{
    CZelDoc doc;
    MakeGreyDoc(doc, 20, 10);
    for (const char *line : {"", ";FileClose", "   ", "\t \r", "DeleteLayer NoSuchLayer"})
        EXPECT_TRUE(doc.ExecuteScriptLine(line)) << line;
    const std::string longComment = ";" + std::string(600, 'c') + " FileClose";
    EXPECT_TRUE(doc.ExecuteScriptLine(longComment.c_str()));
    EXPECT_TRUE(doc.Raster().Image().pixels);
    EXPECT_EQ(doc.Raster().Image().width, 20);

    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (const char *line : {"misspelt Imagenegat", "ExportVectr DXF", "hello", " ; a comment after a blank"})
        EXPECT_FALSE(doc.ExecuteScriptLine(line)) << line;
    const std::string longCommand = "SaveNotes " + std::string(300, 'n');
    EXPECT_FALSE(doc.ExecuteScriptLine(longCommand.c_str()));
    EXPECT_TRUE(SawPart(ui, "The script line is longer than 255 characters and is not run: SaveNotes nnn"));
    EXPECT_TRUE(doc.Raster().Image().pixels);
}

// BSpline refuses a node count whose lines could not be held in memory,
// with a message, and leaves the lines as they were.
TEST(ScriptCommands, BSplineRefusesNodeCountsBeyondMemory)
{
    CZelDoc doc;
    MakeGreyDoc(doc, 20, 10);
    CChain *line = doc.Vectors().EditLines()->NewChain();
    for (int i = 0; i < 10; i++)
        line->AddPoint(CPointf(static_cast<float>(i), static_cast<float>(i % 2)));
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (const char *text : {"BSpline 2000000000", "BSpline 300000000"}) {
        EXPECT_FALSE(doc.ExecuteScriptLine(text)) << text;
        EXPECT_EQ(line->GetCount(), 10) << text;
    }
    EXPECT_TRUE(SawPart(ui, "BSpline 2000000000: the smoothed lines would not fit in memory"));
    EXPECT_TRUE(doc.ExecuteScriptLine("BSpline 3"));
    EXPECT_GT(line->GetCount(), 10);
}

// Short scans: FALSE, defaults or nothing, as each command has it.
TEST(ScriptCommands, ShortScansAndDefaults)
{
    CZelDoc doc;
    MakeGreyDoc(doc, 40, 30);
    for (const char *line : {"ImageSetROI 1 2 3", "ImageCrop 0 0 10", "ImageResample up", "LineSnap", "LineSnap x",
                             "LineDelete", "ImageFlip", "ImageSmooth", "ImageClassification"})
        EXPECT_FALSE(doc.ExecuteScriptLine(line)) << line;

    EXPECT_TRUE(doc.ExecuteScriptLine("ImageSetThresh"));
    EXPECT_EQ(doc.Raster().Thresholds().greyLow, 0);
    EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 150);
    EXPECT_TRUE(doc.ExecuteScriptLine("ImageSetThresh 20"));
    EXPECT_EQ(doc.Raster().Thresholds().greyLow, 20);
    EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 150);
    EXPECT_TRUE(doc.ExecuteScriptLine("ImageSetThresh 30 99999"));
    EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 255);

    EXPECT_TRUE(doc.ExecuteScriptLine("ImagePickColor 7"));
    EXPECT_TRUE(doc.ExecuteScriptLine("ImagePickColor 9"));
    EXPECT_EQ(doc.Raster().Thresholds().selectedClasses.size(), 2u);
    EXPECT_TRUE(doc.ExecuteScriptLine("ImagePickColor"));
    EXPECT_TRUE(doc.Raster().Thresholds().selectedClasses.empty());

    EXPECT_TRUE(doc.ExecuteScriptLine("ImageSetROI 1 2 30 20"));
    EXPECT_EQ(doc.Vectors().ROI().GetCount(), 1);

    // MIFCoordSys keeps the blanks after its single separating blank.
    EXPECT_TRUE(doc.ExecuteScriptLine("MIFCoordSys  CoordSys Earth Projection 1, 104"));
    EXPECT_EQ(doc.Georef().MifCoordSys(), " CoordSys Earth Projection 1, 104");
}

// Line commands: delete by length with one or two numbers, layers by name
// (added when missing), the whole list emptied.
TEST(ScriptCommands, LinesAndLayers)
{
    CZelDoc doc;
    MakeGreyDoc(doc, 200, 200);
    AddTestLine(*doc.Vectors().EditLines(), {{0, 0}, {5, 0}});
    AddTestLine(*doc.Vectors().EditLines(), {{0, 10}, {8, 10}});
    AddTestLine(*doc.Vectors().EditLines(), {{0, 20}, {50, 20}});
    EXPECT_TRUE(doc.ExecuteScriptLine("LineDelete 6 10"));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_TRUE(doc.ExecuteScriptLine("LineDelete 10"));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);

    EXPECT_TRUE(doc.ExecuteScriptLine("SetLayer Edges"));
    const CLayer *edges = doc.Vectors().EditLayers()->FindLayerByName("Edges");
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->m_layer, edges->m_id);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->m_color, edges->m_color);
    EXPECT_NE(doc.Vectors().Layers().GetCurrentLayerId(), edges->m_id);

    EXPECT_TRUE(doc.ExecuteScriptLine("SetCurLayer Roads"));
    ASSERT_NE(doc.Vectors().EditLayers()->FindLayerByName("Roads"), nullptr);
    std::string current;
    doc.Vectors().Layers().GetCurrentLayerName(current);
    EXPECT_EQ(current, "Roads");
    EXPECT_TRUE(doc.ExecuteScriptLine("SetCurLayer"));
    doc.Vectors().Layers().GetCurrentLayerName(current);
    EXPECT_EQ(current, "Unknown");

    EXPECT_TRUE(doc.ExecuteScriptLine("DeleteLayer Edges"));
    EXPECT_EQ(doc.Vectors().EditLayers()->FindLayerByName("Edges"), nullptr);
    EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());

    AddTestLine(*doc.Vectors().EditLines(), {{0, 0}, {5, 0}});
    EXPECT_TRUE(doc.ExecuteScriptLine("DeleteAllLines"));
    EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());
}

// Resampling: a factor below 2 becomes 2; control points, or else the
// world file, and the ROI polygons follow the pixels.
TEST(ScriptCommands, ResampleScalesGeoreferenceAndROIs)
{
    CZelDoc doc;
    MakeGreyDoc(doc, 40, 30);
    doc.Georef().EditControlPoints()->AddCopy(CControlPt(10, 20, 1000, 2000));
    doc.ExecuteScriptLine("ImageSetROI 4 6 20 10");
    EXPECT_TRUE(doc.ExecuteScriptLine("ImageResample down 1"));
    EXPECT_EQ(doc.Raster().Image().width, 20);
    EXPECT_EQ(doc.Raster().Image().height, 15);
    EXPECT_EQ(doc.Workspace().right, 19);
    // Old pixel 10 is new pixel 5, centre on centre: position 10 is 5.25.
    EXPECT_DOUBLE_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceX, 5.25);
    EXPECT_DOUBLE_EQ(doc.Georef().ControlPoints().GetAt(0)->m_targetX, 1000.0);
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
    float left = 1e9f, right = -1e9f;
    for (const CPointf &p : doc.Vectors().ROI().GetHead()->Points()) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
    }
    // The regions follow the map the pixels followed, as everything else.
    EXPECT_FLOAT_EQ(left, 2.25f);
    EXPECT_FLOAT_EQ(right, 10.25f);

    CZelDoc world;
    MakeGreyDoc(world, 10, 10);
    world.Georef().EditWorldFile()->Set(2.0, 0.0, 100.0, 0.0, -2.0, 500.0);
    EXPECT_TRUE(world.ExecuteScriptLine("ImageResample up 3"));
    EXPECT_EQ(world.Raster().Image().width, 30);
    EXPECT_NEAR(world.Georef().WorldFile().m_A, 2.0 / 3.0, 1e-12);
}

// SaveImage writes "<title>_0.tif" beside the image; with OVERWRITE the
// image's own file in the format its extension names, never TIFF bytes
// under another format's name.
TEST(ScriptCommands, SaveImageTargets)
{
    TempDir dir;
    CZelDoc doc;
    MakeGreyDoc(doc, 16, 12, dir.File("sheet.jpg"));
    EXPECT_TRUE(doc.ExecuteScriptLine("SaveImage"));
    const std::string tif = ReadFileBytes(dir.File("sheet_0.tif"));
    ASSERT_GE(tif.size(), 4u);
    EXPECT_EQ(tif.substr(0, 2), "II");

    EXPECT_TRUE(doc.ExecuteScriptLine("SaveImage overwrite"));
    const std::string jpg = ReadFileBytes(dir.File("sheet.jpg"));
    ASSERT_GE(jpg.size(), 3u);
    EXPECT_EQ(jpg.substr(0, 3), std::string("\xFF\xD8\xFF"));

    RecordingUiServices ui;
    ScopedUi scope(ui);
    doc.Settings().imagePath = dir.File("sheet.xyz");
    EXPECT_FALSE(doc.ExecuteScriptLine("SaveImage overwrite"));
    EXPECT_TRUE(ReadFileBytes(dir.File("sheet.xyz")).empty());
    // Told as File > Save tells it: the same formats by the same rule.
    EXPECT_TRUE(ui.Saw(ImageSaveFormatRefusal(dir.File("sheet.xyz").c_str())));
}

// Script files: whole lines of up to 255 characters, LF or CR LF, a last
// line without line end, blank lines kept, appended to what the list holds.
TEST(MacroList, ReadsWholeLines)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string path = dir.File("a.cmd");
    WriteFileBytes(path, "ImageNegate\r\n\r\nLineSnap 2\nFileClose");
    CMacroList list;
    list.AddTail("first");
    EXPECT_EQ(list.ReadFile(path.c_str()), 4);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetAt(1), "ImageNegate");
    EXPECT_EQ(list.GetAt(2), "");
    EXPECT_EQ(list.GetAt(3), "LineSnap 2");
    EXPECT_EQ(list.GetAt(4), "FileClose");

    // Lines of any length are taken whole, never cut into pieces.
    const std::string longest = "SaveNotes " + std::string(245, 'n');
    WriteFileBytes(path, longest + "\r\nImageNegate\r\n");
    CMacroList ok;
    EXPECT_EQ(ok.ReadFile(path.c_str()), 2);
    EXPECT_EQ(ok.GetAt(0), longest);
    const std::string longer = "SaveNotes " + std::string(290, 'n');
    WriteFileBytes(path, "ImageNegate\r\n" + longer + "\r\n");
    CMacroList whole;
    EXPECT_EQ(whole.ReadFile(path.c_str()), 2);
    EXPECT_EQ(whole.GetAt(1), longer);
    CMacroList refused;

    EXPECT_EQ(refused.ReadFile(dir.File("missing.cmd").c_str()), 0);
    EXPECT_TRUE(ui.Saw("Error opening macro file."));

    // Written with CR LF and read back alike.
    ok.AddTail("");
    ASSERT_TRUE(ok.WriteFile(path.c_str()));
    EXPECT_EQ(ReadFileBytes(path), longest + "\r\nImageNegate\r\n\r\n");
    EXPECT_FALSE(ok.WriteFile(dir.File("no/such/dir.cmd").c_str()));
    EXPECT_TRUE(ui.Saw("Error opening macro file. Not saved."));
}

// The editor: inserting at the top, removing, a cancelled file dialog that
// keeps the modified flag, Open replacing the script, Run on Image that
// reports each failed line and goes on, OK handing the script over.
TEST(ScriptEditor, EditsFilesAndRuns)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    MakeGreyDoc(doc, 20, 10);
    int refreshed = 0;
    CMacroList list;
    list.AddTail("ImageNegate");
    CScriptDlgModel m(&list, &doc, [&]() { refreshed++; });
    EXPECT_TRUE(m.CanRunOnImage());

    m.SelectFunction(12); // ImageDespeckle
    EXPECT_EQ(m.m_command, "ImageDespeckle");
    m.SelectFunction(11);
    EXPECT_EQ(m.m_command, "ImageRotate 90");
    EXPECT_EQ(m.m_syntax, "ImageRotate Angle(degree)");
    m.SelectFunction(0);
    EXPECT_EQ(m.m_command, "; your comments here");
    EXPECT_EQ(m.m_syntax, "ImageRotate Angle(degree)");

    m.m_scriptSel = -1;
    m.Insert();
    EXPECT_TRUE(ui.Saw("Please select a position to insert."));
    m.Remove();
    EXPECT_TRUE(ui.Saw("Please select a command to remove."));
    EXPECT_FALSE(m.m_unsavedScript);
    m.m_command = "ImageCrop 0 0";
    m.m_scriptSel = 0;
    m.Insert();
    EXPECT_EQ(m.m_script.front(), "ImageCrop 0 0");
    EXPECT_TRUE(m.m_unsavedScript);

    // A cancelled Open leaves the edits unsaved; Cancel then asks.
    EXPECT_FALSE(m.Open());
    EXPECT_TRUE(m.m_unsavedScript);
    ui.answers.push_back(Answer::No);
    m.Cancel();
    EXPECT_TRUE(ui.Saw("Script modified, save to a file?"));
    EXPECT_EQ(list.GetCount(), 1);

    // Run on Image: the failing first line is reported in one message that
    // names its cause once, the rest runs.
    ui.events.clear();
    EXPECT_EQ(m.RunOnImage(), 1);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.FirstLines()[0], "Error running ImageCrop 0 0.");
    EXPECT_NE(ui.Messages()[0].find("\nImageCrop: "), std::string::npos) << ui.Messages()[0];
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(0, 0, 0), 0); // negated
    // A misspelt command and a line that fails for a reason of its own: one
    // message each, whose cause is said once.
    {
        CScriptDlgModel bad(nullptr, &doc);
        bad.m_script = {"ImageNegat", "LoadVector " + dir.File("none.gen")};
        ui.events.clear();
        EXPECT_EQ(bad.RunOnImage(), 2);
        const std::vector<std::string> said = ui.Messages();
        ASSERT_EQ(said.size(), 2u);
        EXPECT_EQ(said[0], "Error running ImageNegat.\n\"ImageNegat\" is not a script command; the line is not run.");
        EXPECT_EQ(ui.FirstLines()[1], "Error running LoadVector " + dir.File("none.gen") + ".");
        EXPECT_EQ(std::count(said[1].begin(), said[1].end(), '\n'), 1) << said[1];
    }

    // Save As then Open.
    ui.fileNames.push_back(dir.File("saved"));
    EXPECT_TRUE(m.SaveAs());
    EXPECT_FALSE(m.m_unsavedScript);
    EXPECT_EQ(ReadFileBytes(dir.File("saved.cmd")), "ImageCrop 0 0\r\nImageNegate\r\n");
    m.m_command = "FileClose";
    m.Add();
    WriteFileBytes(dir.File("empty.cmd"), "");
    ui.fileNames.push_back(dir.File("empty.cmd"));
    EXPECT_FALSE(m.Open());
    EXPECT_TRUE(ui.Saw("Error reading script file.\n" + dir.File("empty.cmd") + ": the file is empty."));
    EXPECT_EQ(m.m_script.size(), 3u);
    ui.fileNames.push_back(dir.File("saved.cmd"));
    EXPECT_TRUE(m.Open());
    EXPECT_EQ(m.m_script.size(), 2u);
    EXPECT_FALSE(m.m_unsavedScript);

    m.Ok();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0), "ImageCrop 0 0");

    CScriptDlgModel noView(nullptr, nullptr);
    EXPECT_FALSE(noView.CanRunOnImage());
    noView.RunOnImage();
    EXPECT_TRUE(ui.Saw("No image is available to apply the script."));
    CScriptDlgModel empty(nullptr, &doc);
    empty.RunOnImage();
    EXPECT_TRUE(ui.Saw("No command has been defined, please edit the script first."));
}

namespace {

// A 30 x 20 grey sheet with a cross, written as sheet.tif in the folder.
std::string WriteSheet(const TempDir &dir)
{
    const std::string image = dir.File("sheet.tif");
    CZelDoc doc;
    MakeGreyDoc(doc, 30, 20);
    EXPECT_EQ(WriteTiffImage(image.c_str(), &doc.Raster().Image(), TIFF_COMPRESS_NONE), 1);
    return image;
}

} // namespace

// The command line's script run: every line logged, a failed line does not
// stop the run but makes its exit code 1; an unreadable image or script
// ends the run.
TEST(ScriptCommandLine, LogsEveryLineAndFailsOnAFailedLine)
{
    TempDir dir;
    const std::string image = WriteSheet(dir);
    const std::string script = dir.File("run.cmd");
    const std::string log = dir.File("run.log");
    const std::string longComment = "; " + std::string(400, '-');
    const std::string longCommand = "SaveNotes " + std::string(300, 'n');
    WriteFileBytes(script, "ImageNegate\r\nImageCrop 1 2\r\n; note\r\n\r\n" + longComment + "\r\nExportVectr DXF\r\n" +
                               longCommand + "\r\nSaveImage\r\n");
    EXPECT_EQ(RunCommandLine({"-i", image, "-s", script, "-o", dir.File("ignored.gen"), "-l", log}), 1);
    EXPECT_EQ(ReadFileBytes(log), "ImageNegate completed successfully.\r\n"
                                  "Failed doing ImageCrop 1 2.\r\n"
                                  "ImageCrop: the line does not hold four whole numbers; it is written ImageCrop "
                                  "left top right bottom.\r\n"
                                  "Failed doing ExportVectr DXF.\r\n"
                                  "\"ExportVectr\" is not a script command; the line is not run.\r\n"
                                  "Failed doing " +
                                      longCommand.substr(0, 60) +
                                      "....\r\n"
                                      "The script line is longer than 255 characters and is not run: " +
                                      longCommand.substr(0, 60) +
                                      "...\r\n"
                                      "SaveImage completed successfully.\r\n");
    EXPECT_TRUE(ReadFileBytes(dir.File("sheet.DXF")).empty());
    EXPECT_FALSE(ReadFileBytes(dir.File("sheet_0.tif")).empty());
    EXPECT_TRUE(ReadFileBytes(dir.File("ignored.gen")).empty());

    WriteFileBytes(script, "ImageNegate\n");
    EXPECT_EQ(RunCommandLine({"-i", image, "-s", script}), 0);
    EXPECT_EQ(RunCommandLine({"-i", dir.File("missing.tif"), "-s", script, "-l", log}), 1);
    EXPECT_NE(ReadFileBytes(log).find("Failed to open image " + dir.File("missing.tif") + ".\r\n"),
              std::string::npos);
    EXPECT_EQ(RunCommandLine({"-s", dir.File("missing.cmd"), "-l", log}), 1);
    EXPECT_NE(ReadFileBytes(log).find("Error reading script file.\r\n"), std::string::npos);
}

// A spent time budget ends a script run before its next line, and the run
// fails with the reason, even when no line itself failed.
// Editors on some systems begin a UTF-8 script with a byte order mark:
// the first line runs as it is written.
TEST(ScriptCommandLine, AByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    TempDir dir;
    const std::string image = WriteSheet(dir);
    const std::string script = dir.File("bom.cmd"), log = dir.File("run.log");
    WriteFileBytes(script, "\xEF\xBB\xBFVectorize Map Center\nExportVector GEN\n");
    EXPECT_EQ(RunCommandLine({"-i", image, "-s", script, "-l", log}), 0);
    EXPECT_EQ(ReadFileBytes(log), "Vectorize Map Center completed successfully.\r\n"
                                  "ExportVector GEN completed successfully.\r\n");
}

TEST(ScriptCommandLine, ASpentBudgetStopsTheScript)
{
    TempDir dir;
    const std::string image = WriteSheet(dir);
    const std::string script = dir.File("run.cmd");
    const std::string log = dir.File("run.log");
    WriteFileBytes(script, "ImageNegate\nSaveImage\n");
    EXPECT_EQ(RunCommandLine({"-i", image, "-s", script, "-t", "0.000001", "-l", log}), 1);
    EXPECT_EQ(ReadFileBytes(log), "Stopped: the run took longer than its time budget of 1e-06 seconds (-t).\r\n");
    EXPECT_TRUE(ReadFileBytes(dir.File("sheet_0.tif")).empty());
}

// Files named after the image: the world file (never six world-file lines
// under a ".TAB" name), the project for ExportVector without a type; rest
// arguments after leading blanks.
TEST(ScriptCommands, FilesBesideTheImage)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    MakeGreyDoc(doc, 30, 20, dir.File("sheet.tif"));
    EXPECT_FALSE(doc.ExecuteScriptLine("SaveWorldFile TFW")); // nothing to write
    doc.Georef().EditWorldFile()->Set(2.0, 0.0, 100.0, 0.0, -2.0, 500.0);
    EXPECT_FALSE(doc.ExecuteScriptLine("SaveWorldFile TAB"));
    EXPECT_TRUE(ReadFileBytes(dir.File("sheet.TAB")).empty());
    EXPECT_TRUE(doc.ExecuteScriptLine("SaveWorldFile TFW"));
    EXPECT_FALSE(ReadFileBytes(dir.File("sheet.TFW")).empty());

    AddTestLine(*doc.Vectors().EditLines(), {{1, 1}, {20, 15}});
    EXPECT_TRUE(doc.ExecuteScriptLine("ExportVector BiLinear"));
    CZelDoc project;
    EXPECT_TRUE(project.Project().ProjectReadArchive(dir.File("sheet.PRJ").c_str()));
    EXPECT_EQ(project.Vectors().Lines().GetCount(), 1);
    EXPECT_TRUE(doc.ExecuteScriptLine("ExportVector GEN"));
    EXPECT_NE(ReadFileBytes(dir.File("sheet.GEN")).find("END"), std::string::npos);

    // Leading blanks before the command word do not shift the path.
    const std::string saved = dir.File("sheet_0.tif");
    ASSERT_TRUE(doc.ExecuteScriptLine("SaveImage"));
    CZelDoc other;
    EXPECT_TRUE(other.ExecuteScriptLine(("  OpenImage " + saved).c_str()));
    EXPECT_EQ(other.Raster().Image().width, 30);
    EXPECT_EQ(other.Workspace().right, 29);
    EXPECT_FALSE(other.ExecuteScriptLine(("OpenImage " + dir.File("missing.tif")).c_str()));
}

// A 16-bit grey scan comes down to 8 bits by the script's grey conversion
// (the Image menu runs the same document operation), after which it can be
// thresholded like any grey image.
TEST(ScriptCommands, SixteenBitGreyConvertsAndThresholds)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    auto img = MakeImage(8, 4, 16, 1, RI_KIND_BLACK_IS_ZERO, 0);
    ASSERT_TRUE(img);
    uint16_t *wide = reinterpret_cast<uint16_t *>(img->pixels);
    for (int i = 0; i < 32; i++)
        wide[i] = i < 16 ? 65535 : 1000; // upper half white, lower half dark
    wide[0] = 32896;                     // 128 x 257
    MoveImageRecord(img.get(), &*doc.Raster().EditImage());
    doc.UpdateWorkspaceRect();
    doc.SetQuiet(TRUE);
    EXPECT_FALSE(doc.Raster().Image().IsGrey());
    EXPECT_FALSE(doc.ExecuteScriptLine("ImageConvert BiLevel"));

    ASSERT_TRUE(doc.ExecuteScriptLine("ImageConvert GreyScale"));
    ASSERT_TRUE(doc.Raster().Image().IsGrey());
    EXPECT_EQ(doc.Raster().Image().bitsPerSample, 8);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 0), 128);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(1, 0), 255);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 3), 4); // 1000 / 257, rounded
    EXPECT_TRUE(doc.IsImageModified());

    ASSERT_TRUE(doc.ExecuteScriptLine("ImageConvert BiLevel"));
    EXPECT_TRUE(doc.Raster().Image().IsBilevel());
}
