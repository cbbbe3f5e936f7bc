// The document's georeference files and the three File menu commands over
// them, with the person's answers and file choices scripted.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/GeorefCommands.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/TiffFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace {

// Each line is column, row, then map x and y. The three points describe x = 100 + 2 * column and y
// = 900 - 2 * row: column 80 gives 260, row 40 gives 820. The last line has no line break, so the
// reader must accept a file ending in a digit.
const char kThreePoints[] = "0 0 100 900\n80 0 260 900\n0 40 100 820";
// The same transform as kThreePoints in world file form. The last two values place the centre of
// the first pixel, half a pixel of 2 units inside the corner (100, 900), which gives 101 and 899.
const char kWorld[] = "2\n0\n0\n-2\n101\n899\n";

} // namespace

// The blocks share one folder and depend on its state: each later one first removes the companion
// that won before, so the next in line (control points, then world file, then table) gets its
// turn. Every block opens the image in a new document, so nothing loaded earlier carries over.
TEST(GeorefDoc, OpeningAnImageOffersOnlyTheFirstCompanion)
{
    TempDir dir;
    const std::string image = WriteGreyTiff(dir, "sheet.tif", 80, 40);
    WriteFileBytes(dir.File("sheet.cpt"), kThreePoints);
    WriteFileBytes(dir.File("sheet.TFW"), kWorld);

    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        ui.answers.push_back(Answer::No);
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
        // The whole list is compared, so a second question about sheet.TFW after the No would fail
        // here. Declining the first companion ends the search instead of moving on to the next.
        EXPECT_EQ(YesNoQuestions(ui), std::vector<std::string>{
                                     "Would you like to open the control point file for geo-referencing? sheet.cpt"});
        EXPECT_TRUE(doc.Georef().ControlPoints().IsEmpty());
        EXPECT_FALSE(doc.Georef().WorldFile().IsPresent());
    }
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        ui.answers.push_back(Answer::Yes);
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
        EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
        EXPECT_EQ(doc.Settings().controlPointPath, dir.File("sheet.cpt"));
        EXPECT_FALSE(doc.Georef().WorldFile().IsPresent());
        EXPECT_TRUE(ui.Messages().empty());
    }
    // Without the control-point file the upper-case world file is next; a
    // quiet (batch) document loads it without a question.
    std::remove(dir.File("sheet.cpt").c_str());
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
        EXPECT_TRUE(YesNoQuestions(ui).empty());
        ASSERT_TRUE(doc.Georef().WorldFile().IsPresent());
        // The file's pixel centre is turned back into the corner on loading: 101 - 2 / 2 = 100 and
        // 899 + 2 / 2 = 900. Code that uses m_C and m_F must not take off the half pixel again.
        EXPECT_EQ(doc.Georef().WorldFile().m_C, 100);
        EXPECT_EQ(doc.Georef().WorldFile().m_F, 900);
        EXPECT_EQ(doc.Settings().worldFilePath, dir.File("sheet.TFW"));
    }
    // A table: its points and CoordSys clause, the control-point path untouched.
    std::remove(dir.File("sheet.TFW").c_str());
    // A table's tie points put the map position first and the pixel second, the reverse of a
    // control-point file. These are the same three points as in kThreePoints.
    WriteFileBytes(dir.File("sheet.tab"), "(100,900) (0,0)\n(260,900) (80,0)\n(100,820) (0,40)\nCoordSys Earth Projection 1, 104\n");
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
        // No answer is queued in this block, so the table loads on the answer the recorder gives
        // by default.
        EXPECT_EQ(YesNoQuestions(ui), std::vector<std::string>{
                                     "Would you like to open the tab file for geo-referencing? sheet.tab"});
        EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
        EXPECT_EQ(doc.Georef().MifCoordSys(), "CoordSys Earth Projection 1, 104");
        EXPECT_EQ(doc.Settings().controlPointPath, "");
    }
}

// One document goes through all the loads, so each step starts from what the step before left. The
// order of the loads and of the queued answers is part of the test.
TEST(GeorefDoc, LoadersReplaceWhatTheySayAndKeepEverythingOnFailure)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "scan.tif", 200, 100).c_str()));
    WriteFileBytes(dir.File("a.cpt"), kThreePoints);
    WriteFileBytes(dir.File("a.tfw"), kWorld);
    // Five numbers instead of six: the last one, the y position, is missing.
    WriteFileBytes(dir.File("bad.tfw"), "1\n0\n0\n-1\n5\n");
    WriteFileBytes(dir.File("a.kml"), "<north>50</north>\n<south>49</south>\n<east>11</east>\n<west>10</west>\n");
    WriteFileBytes(dir.File("bad.kml"), "<north>50</north>\n<south>49</south>\n<west>10</west>\n");

    // A world file drops the control points only when the person agrees.
    ASSERT_TRUE(doc.Georef().LoadFile(GeorefFileKind::ControlPoints, dir.File("a.cpt").c_str()));
    ui.answers.push_back(Answer::No);
    // Declining the replacement still returns TRUE. FALSE means the file could not be loaded, so a
    // caller must look at the georeference itself to learn whether the world file was taken.
    EXPECT_TRUE(doc.Georef().LoadFile(GeorefFileKind::WorldFile, dir.File("a.tfw").c_str()));
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
    EXPECT_FALSE(doc.Georef().WorldFile().IsPresent());
    ui.answers.push_back(Answer::Yes);
    EXPECT_FALSE(doc.Georef().LoadFile(GeorefFileKind::WorldFile, dir.File("bad.tfw").c_str()));
    EXPECT_EQ(ui.FirstLines().back(), "Error loading TFW file.");
    // The points survive even though the person agreed to lose them: they may be dropped only once
    // the new file has been read in full.
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
    ui.answers.push_back(Answer::Yes);
    // The mark is taken just before the load that succeeds, so the comparison below sees this
    // replacement and not the edits of the earlier steps.
    const unsigned long long changes = doc.GetChangeMark().all;
    EXPECT_TRUE(doc.Georef().LoadFile(GeorefFileKind::WorldFile, dir.File("a.tfw").c_str()));
    EXPECT_EQ(YesNoQuestions(ui).back(), "The new TFW data will replace existing control points. Continue?");
    EXPECT_TRUE(doc.Georef().ControlPoints().IsEmpty());
    EXPECT_NE(doc.GetChangeMark().all, changes);
    EXPECT_TRUE(doc.Georef().WorldFile().IsPresent());
    EXPECT_EQ(doc.Project().IsProjectModified(), 1);

    // A KML box keeps the world transform and spans the whole image.
    ui.events.clear();
    EXPECT_FALSE(doc.Georef().LoadFile(GeorefFileKind::Kml, dir.File("bad.kml").c_str()));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error reading KML file. bad.kml has no LatLonBox value "
                                                      "<east>, so the image cannot be placed."});
    // The three edges that were found leave no partial set of points behind.
    EXPECT_TRUE(doc.Georef().ControlPoints().IsEmpty());
    ASSERT_TRUE(doc.Georef().LoadFile(GeorefFileKind::Kml, dir.File("a.kml").c_str()));
    ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 4);
    // The third of the four points is the lower right corner, so its pixel position equals the
    // size of the 200 by 100 image.
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(2)->m_sourceX, 200);
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(2)->m_sourceY, 100);
    // The remembered path still names the last control-point file, since the corner points of a
    // KML box come from no such file.
    EXPECT_EQ(doc.Settings().controlPointPath, dir.File("a.cpt"));
    EXPECT_TRUE(doc.Georef().WorldFile().IsPresent());

    // A control-point file drops the world transform; a missing one changes nothing.
    ui.events.clear();
    EXPECT_FALSE(doc.Georef().LoadFile(GeorefFileKind::ControlPoints, dir.File("none.cpt").c_str()));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error reading control point file."});
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 4);
    EXPECT_TRUE(doc.Georef().WorldFile().IsPresent());
    ASSERT_TRUE(doc.Georef().LoadFile(GeorefFileKind::ControlPoints, dir.File("a.cpt").c_str()));
    // The count falls from the four KML corners to three: a loaded file replaces the list and does
    // not add to it.
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
    EXPECT_FALSE(doc.Georef().WorldFile().IsPresent());

    // Saving into a folder that does not exist.
    ui.events.clear();
    EXPECT_FALSE(doc.Georef().SaveControlPointFile(dir.File("no/such/dir.cpt").c_str()));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error saving control points."});
    // A failed save must not change the remembered path, or it would name a file that was never
    // written.
    EXPECT_EQ(doc.Settings().controlPointPath, dir.File("a.cpt"));
}

TEST(GeorefDoc, LoadCommandChoosesTheReaderByExtension)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "scan.tif", 80, 40).c_str()));
    // The name proposed for loading carries the extension, while the names proposed for saving
    // leave it off and the save commands add it.
    EXPECT_EQ(ProposedControlPointLoadName(doc), dir.File("scan.cpt"));
    WriteFileBytes(dir.File("pts.TAB"),
                   "(100,900) (0,0)\n(260,900) (80,0)\n(100,820) (0,40)\nCoordSys NonEarth Units \"m\"\n");
    WriteFileBytes(dir.File("empty.tab"), "!table\n");
    WriteFileBytes(dir.File("w.JGW"), kWorld);
    WriteFileBytes(dir.File("bad.wld"), "1\n");
    WriteFileBytes(dir.File("pts.txt"), kThreePoints);

    // The steps run in this order on one document. The points of pts.TAB must outlast the failed
    // empty.tab for w.JGW to have something to replace, and pts.txt then replaces the world
    // transform of w.JGW. The upper-case names check that the extension is matched without regard
    // to case.
    struct Step {
        const char *file;
        bool changed;
        std::vector<std::string> messages;
    } steps[] = {
        {"pts.TAB", true, {}},
        {"empty.tab", false,
         {"Error reading TAB file empty.tab: it holds no tie point \"(x,y) (column,row)\": it is no raster table."}},
        {"w.JGW", true, {}}, // the control points give way (Yes)
        {"bad.wld", false, {"Error loading TFW file.", "Failed reading world file."}},
        {"pts.txt", true, {}}, // any other extension is a control-point file
        {"missing.cpt", false, {"Error reading control point file."}},
    };
    ui.answers.push_back(Answer::Yes);
    for (const Step &s : steps) {
        ui.events.clear();
        ui.fileNames.push_back(dir.File(s.file));
        const CGeorefCommandOutcome outcome = RunLoadControlPointsCommand(doc);
        EXPECT_EQ(outcome.georeferenceChanged, s.changed) << s.file;
        EXPECT_EQ(outcome.repaint, s.changed) << s.file;
        // Only the first line of each message is compared. A bad world file gives two messages,
        // the loader's and then the command's own.
        EXPECT_EQ(ui.FirstLines(), s.messages) << s.file;
        if (std::string(s.file) == "pts.TAB") {
            // Loading a table through the command sets the control-point path to the table's name
            // with the extension CPT, though no such file exists yet. Opening the table as an
            // image's companion leaves the path empty.
            EXPECT_EQ(doc.Settings().controlPointPath, dir.File("pts.CPT"));
        }
        if (std::string(s.file) == "w.JGW") {
            EXPECT_TRUE(doc.Georef().WorldFile().IsPresent() && doc.Georef().ControlPoints().IsEmpty());
        }
    }
    EXPECT_EQ(doc.Settings().controlPointPath, dir.File("pts.txt"));
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 3);

    // Cancel does nothing.
    ui.events.clear();
    // No file name is queued, which the recorder treats as a cancelled file dialog.
    EXPECT_FALSE(RunLoadControlPointsCommand(doc).repaint);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(GeorefDoc, SaveCommandsFollowTheirRulesAndNames)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "scan.tif", 80, 40).c_str()));
    EXPECT_FALSE(CanSaveControlPoints(doc));
    EXPECT_FALSE(CanSaveWorldFile(doc));
    EXPECT_EQ(ProposedWorldFileName(doc), dir.File("scan"));
    EXPECT_EQ(ProposedControlPointSaveName(doc), dir.File("scan"));

    // Fewer than three points and no world transform: nothing, silently.
    doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddCopy(CControlPt(0, 0, 100, 900));
    doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddCopy(CControlPt(80, 0, 260, 900));
    // Two points are enough for a control-point file, which just lists them. A world file needs
    // three, because its six coefficients take two equations from each point.
    EXPECT_TRUE(CanSaveControlPoints(doc));
    EXPECT_FALSE(CanSaveWorldFile(doc));
    ui.fileNames.push_back(dir.File("two.tfw"));
    RunSaveWorldFileCommand(doc);
    EXPECT_FALSE(FileExists(dir.File("two.tfw")));
    EXPECT_TRUE(ui.Messages().empty());

    // Save Control Points adds the extension and remembers the file.
    ui.fileNames.push_back(dir.File("mine"));
    RunSaveControlPointsCommand(doc);
    // Values have six decimals and lines are parted by CR LF, with none after the last point.
    EXPECT_EQ(ReadFileBytes(dir.File("mine.cpt")), "0.000000 0.000000 100.000000 900.000000\r\n"
                                                "80.000000 0.000000 260.000000 900.000000");
    EXPECT_EQ(doc.Settings().controlPointPath, dir.File("mine.cpt"));
    // The proposal now follows the remembered file instead of the image's name.
    EXPECT_EQ(ProposedControlPointSaveName(doc), dir.File("mine"));

    // Three points: a world file of the fit, or a table naming the image
    // with the remembered CoordSys clause.
    doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddCopy(CControlPt(0, 40, 100, 820));
    EXPECT_TRUE(CanSaveWorldFile(doc));
    ui.fileNames.push_back(dir.File("scan"));
    RunSaveWorldFileCommand(doc);
    // The fit gives (260 - 100) / 80 = 2 across and (820 - 900) / 40 = -2 down, with the corner at
    // (100, 900). The file holds the first pixel's centre, hence 101 and 899.
    EXPECT_EQ(ReadFileBytes(dir.File("scan.TFW")), "2\r\n0\r\n0\r\n-2\r\n101\r\n899\r\n");
    doc.Georef().SetMifCoordSys("CoordSys Earth Projection 1, 104");
    ui.fileNames.push_back(dir.File("scan.TAB"));
    RunSaveWorldFileCommand(doc);
    const std::string table = ReadFileBytes(dir.File("scan.TAB"));
    // The table names the image without its folder.
    EXPECT_NE(table.find("File \"scan.tif\"\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\nCoordSys Earth Projection 1, 104\r\n"), std::string::npos) << table;
    EXPECT_TRUE(ui.Messages().empty());

    // Collinear points cannot be fitted.
    {
        auto points = doc.Georef().EditControlPoints(DocEditCount::NotCounted);
        // This moves the third point from (0, 40) to (40, 0). All three then lie on row 0, so
        // nothing tells how the map position changes from row to row.
        points->GetAt(2)->m_sourceY = 0;
        points->GetAt(2)->m_sourceX = 40;
    }
    ui.fileNames.push_back(dir.File("line.tfw"));
    RunSaveWorldFileCommand(doc);
    // The fit reports its own error first, then the command adds its general one.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{
                                 "Error calculating transformation parameters.",
                                 "Can not generate image world file. Please check your selected control points."}));
    EXPECT_FALSE(FileExists(dir.File("line.tfw")));

    // A world transform alone: written as it is, but never under a table's name.
    ui.events.clear();
    doc.Georef().EditControlPoints(DocEditCount::NotCounted)->RemoveAll();
    doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(0.5, 0, 10, 0, -0.5, 20);
    EXPECT_TRUE(CanSaveWorldFile(doc));
    ui.fileNames.push_back(dir.File("alone.tfw"));
    RunSaveWorldFileCommand(doc);
    // The half pixel is added on writing: 10 + 0.25 = 10.25 and 20 - 0.25 = 19.75. The scales 0.5
    // and -0.5 stand in lines one and four, with the zero rotation terms between them.
    EXPECT_EQ(ReadFileBytes(dir.File("alone.tfw")), "0.5\r\n0\r\n0\r\n-0.5\r\n10.25\r\n19.75\r\n");
    ui.fileNames.push_back(dir.File("alone.TAB"));
    RunSaveWorldFileCommand(doc);
    // A table is made of tie points and this document has none, so the command refuses the name
    // with a message and creates no file.
    EXPECT_FALSE(FileExists(dir.File("alone.TAB")));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{
                                 "Can not generate image world file. Please check your selected control points."});
}

// A georeference from a world file (or a GeoTIFF's pixel scale) has no
// points of its own: saving control points writes the workspace's corners
// mapped by it, and without any georeference the save says why it fails.
TEST(GeorefDoc, SaveControlPointsWritesTheCornersOfAWorldTransform)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    // No image is loaded: the corners come from the workspace rectangle alone.
    doc.SetWorkspace(RECT{0, 0, 80, 40});
    EXPECT_FALSE(doc.Georef().SaveControlPointFile(dir.File("none.cpt").c_str()));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No control points to save: the image has no georeference."});
    EXPECT_FALSE(FileExists(dir.File("none.cpt")));

    doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2.0, 0.0, 1000.0, 0.0, -2.0, 5000.0);
    EXPECT_TRUE(CanSaveControlPoints(doc));
    ASSERT_TRUE(doc.Georef().SaveControlPointFile(dir.File("world.cpt").c_str()));
    CControlPtList back;
    ASSERT_TRUE(back.ReadCptFile(dir.File("world.cpt").c_str()));
    ASSERT_EQ(back.GetCount(), 4);
    // The corners run clockwise from the upper left. The far ones are 1000 + 80 * 2 = 1160 and
    // 5000 - 40 * 2 = 4920. Whole numbers pass through the file's six decimals unchanged, so exact
    // comparison works.
    const double expected[4][4] = {{0, 0, 1000, 5000}, {80, 0, 1160, 5000}, {80, 40, 1160, 4920}, {0, 40, 1000, 4920}};
    for (int i = 0; i < 4; i++) {
        const CControlPt *p = back.GetAt(i);
        EXPECT_EQ(p->m_sourceX, expected[i][0]);
        EXPECT_EQ(p->m_sourceY, expected[i][1]);
        EXPECT_EQ(p->m_targetX, expected[i][2]);
        EXPECT_EQ(p->m_targetY, expected[i][3]);
    }
}

// A KML box puts the sheet in WGS 84 longitude and latitude; the raster
// table written for it then declares that, not the NonEarth clause of a
// sheet of unknown system.
TEST(GeorefDoc, KmlSheetTableDeclaresLongitudeLatitude)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "scan.tif", 80, 40).c_str()));
    WriteFileBytes(dir.File("a.kml"), "<north>50</north>\n<south>49</south>\n<east>11</east>\n<west>10</west>\n");
    ASSERT_TRUE(doc.Georef().LoadFile(GeorefFileKind::Kml, dir.File("a.kml").c_str()));
    EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:4326");
    ui.fileNames.push_back(dir.File("scan.TAB"));
    RunSaveWorldFileCommand(doc);
    const std::string table = ReadFileBytes(dir.File("scan.TAB"));
    // The test sets no CoordSys clause itself, so the clause has to follow from the system that
    // the KML load gave the document. The Units line must come directly after it.
    EXPECT_NE(table.find("\r\nCoordSys Earth Projection 1, 104\r\nUnits \"degree\"\r\n"), std::string::npos)
        << table;
}

