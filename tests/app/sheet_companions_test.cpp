// The files written beside a sheet's image describe the image on disk: a
// world file or project after an unsaved turn waits for the image; a
// companion of another case is replaced, not doubled; a georeference file
// that cannot be read leaves the map exports refused; a project at the
// shapefile's .prj name fails the export; a failed import leaves the
// document as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>

#include <cstdio>
#include <set>
#include <string>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"

// Named: the folder's tests are compiled as one unit.
namespace sheet_companions_test {

std::set<std::string> FilesIn(const std::string &folder)
{
    std::set<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

const char kWorld[] = "1.0\n0.0\n0.0\n-1.0\n500000.5\n4000039.5\n";

// An 80 x 40 sheet placed by sheet.tfw, opened quietly as a script run
// opens it, with one line drawn.
void OpenSheet(CZelDoc &doc, const TempDir &dir)
{
    const std::string image = WriteGreyTiff(dir, "sheet.tif", 80, 40);
    WriteFileBytes(dir.File("sheet.tfw"), kWorld);
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
    ASSERT_TRUE(doc.Georef().WorldFile().IsPresent());
    AddTestLine(*doc.Vectors().EditLines(), {{1, 1}, {30, 20}});
}

std::string LastMessage(const RecordingUiServices &ui)
{
    return ui.Messages().empty() ? std::string() : ui.Messages().back();
}

} // namespace sheet_companions_test

using namespace sheet_companions_test;

// A flip not yet saved: the world file and the project beside the image
// are refused with the reason; once the image is saved the world file
// goes to the lowercase companion there is, which then places the saved
// image as the document does.
TEST(SheetCompanions, AnUnsavedFlipWaitsForTheImage)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    OpenSheet(doc, dir);
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageFlip Vertical"));
    for (const char *line : {"SaveWorldFile TFW", "ExportVector PRJ", "SaveWorldFile TAB"}) {
        SCOPED_TRACE(line);
        ui.events.clear();
        EXPECT_FALSE(doc.ExecuteScriptLine(line));
        EXPECT_NE(LastMessage(ui).find("sheet.tif was turned, flipped, cropped or resized and is not saved"),
                  std::string::npos)
            << LastMessage(ui);
        EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"sheet.tfw", "sheet.tif"}));
        EXPECT_EQ(ReadFileBytes(dir.File("sheet.tfw")), kWorld);
    }
    ASSERT_TRUE(doc.ExecuteScriptLine("SaveImage OVERWRITE"));
    EXPECT_TRUE(doc.ExecuteScriptLine("SaveWorldFile TFW"));
    EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"sheet.tfw", "sheet.tif"}));
    CZelDoc again;
    again.SetQuiet(true);
    ASSERT_TRUE(again.OnOpenDocument(dir.File("sheet.tif").c_str()));
    ASSERT_TRUE(again.Georef().WorldFile().IsPresent());
    double x = 0, y = 0, ax = 0, ay = 0;
    doc.Georef().WorldFile().Map(3, 7, &x, &y);
    again.Georef().WorldFile().Map(3, 7, &ax, &ay);
    EXPECT_DOUBLE_EQ(ax, x);
    EXPECT_DOUBLE_EQ(ay, y);
    EXPECT_TRUE(doc.ExecuteScriptLine("ExportVector PRJ"));

    // A read-only companion is not doubled by a writable one of another case.
    chmod(dir.File("sheet.tfw").c_str(), 0444);
    ui.events.clear();
    EXPECT_FALSE(doc.ExecuteScriptLine("SaveWorldFile TFW"));
    EXPECT_EQ(FilesIn(dir.Path()).count("sheet.TFW"), 0u);
}

// A world file of five lines or of a pixel without area, and control
// points too few or on one line (from a control-point file or a raster
// table) place nothing: the map export is refused with the file's reason.
// A table loaded by the script is read as a table.
TEST(SheetCompanions, UnreadableGeoreferenceFilesRefuseMapExports)
{
    struct Case {
        const char *name, *text, *reason;
    };
    const std::string table = "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\nFile \"sheet.tif\"\n"
                              "Type \"RASTER\"\n(500000,4000040) (0,0) Label \"Pt 1\",\n"
                              "(500080,4000040) (80,0) Label \"Pt 2\"";
    const std::string tableEnd = "\nCoordSys NonEarth Units \"m\"\nUnits \"m\"\n";
    const std::string twoPoints = table + tableEnd;
    const std::string nanPoint = table + ",\n(nan,4000000) (0,40) Label \"Pt 3\"" + tableEnd;
    const Case cases[] = {
        {"sheet.tfw", "1.0\n0.0\n0.0\n-1.0\n500000.5\n", "world file sheet.tfw"},
        {"sheet.tfw", "0\n0\n0\n0\n500000\n4000000\n", "its pixel has no area"},
        {"sheet.tfw", "1\n0\n0\n0\n500000\n4000000\n", "its pixel has no area"},
        {"sheet.jgw", "1\n-1\n1\n-1\n500000\n4000000\n", "its pixel has no area"},
        {"sheet.cpt", "0 0 500000 4000000\n79 0 500079 4000000\n", "holds 2 usable control points"},
        {"sheet.cpt", "0 0 500000 4000000\n40 20 500040 4000020\n78 39 500078 4000039\n", "lie on one line"},
        {"sheet.cpt", "0 0 500000 4000000\n79 0 500000 4000000\n0 39 500000 4000000\n", "lie on one line"},
        {"sheet.tab", twoPoints.c_str(), "raster table sheet.tab holds 2 usable control points"},
        // A tie point that is no number is no point: the table is damaged.
        {"sheet.tab", nanPoint.c_str(),
         "line 10: \"(nan,4000000) (0,40) Label \"Pt 3\"\" is not a whole tie point"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingUiServices ui;
        ScopedUi scope(ui);
        const std::string image = WriteGreyTiff(dir, "sheet.tif", 80, 40);
        WriteFileBytes(dir.File(c.name), c.text);
        CZelDoc doc;
        doc.SetQuiet(true);
        ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
        EXPECT_NE(doc.Georef().GeoreferenceFailure().find(c.reason), std::string::npos)
            << doc.Georef().GeoreferenceFailure();
        AddTestLine(*doc.Vectors().EditLines(), {{1, 1}, {30, 20}});
        ui.events.clear();
        for (const char *line : {"ExportVector BiLinear SHP", "ExportVector SHP", "ExportVector DXF"}) {
            EXPECT_FALSE(doc.ExecuteScriptLine(line)) << line;
            EXPECT_FALSE(FileExists(dir.File("sheet.SHP")));
            EXPECT_FALSE(FileExists(dir.File("sheet.DXF")));
        }
        EXPECT_NE(LastMessage(ui).find(c.reason), std::string::npos) << LastMessage(ui);
    }

    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string image = WriteGreyTiff(dir, "sheet.tif", 80, 40);
    WriteFileBytes(dir.File("points.tab"),
                   "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\nFile \"sheet.tif\"\n"
                   "Type \"RASTER\"\n(500000,4000040) (0,0) Label \"Pt 1\",\n(500080,4000040) (80,0) Label \"Pt 2\",\n"
                   "(500000,4000000) (0,40) Label \"Pt 3\"\nCoordSys NonEarth Units \"m\"\nUnits \"m\"\n");
    CZelDoc doc;
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
    EXPECT_TRUE(doc.ExecuteScriptLine(("LoadControlPoints " + dir.File("points.tab")).c_str()));
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
}

// A project saved under the image's name (".PRJ") never holds the
// shapefile's .prj name, which is lower case: the shapefile is written with
// its coordinate system, and the project is kept. One saved by hand under
// the lower-case name does hold it: the shapefile is then not written
// without its coordinate system, and the project is kept.
TEST(SheetCompanions, AProjectBesideTheSheetKeepsItsNameAndTheShapefileItsPrj)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    OpenSheet(doc, dir);
    doc.Georef().SetCoordSys("EPSG:32617");
    ASSERT_TRUE(doc.ExecuteScriptLine("ExportVector PRJ"));
    const std::string project = ReadFileBytes(dir.File("sheet.PRJ"));
    EXPECT_TRUE(doc.ExecuteScriptLine("ExportVector BiLinear SHP"));
    EXPECT_TRUE(FileExists(dir.File("sheet.SHP")));
    EXPECT_EQ(ReadFileBytes(dir.File("sheet.PRJ")), project);
    EXPECT_EQ(ReadFileBytes(dir.File("sheet.prj")).rfind("PROJCS[", 0), 0u);

    ASSERT_EQ(std::rename(dir.File("sheet.PRJ").c_str(), dir.File("sheet.prj").c_str()), 0);
    ASSERT_EQ(std::remove(dir.File("sheet.SHP").c_str()), 0);
    ui.events.clear();
    EXPECT_FALSE(doc.ExecuteScriptLine("ExportVector BiLinear SHP"));
    EXPECT_FALSE(FileExists(dir.File("sheet.SHP")));
    EXPECT_EQ(ReadFileBytes(dir.File("sheet.prj")), project);
    std::string said;
    for (const std::string &m : ui.Messages())
        said += m + "\n";
    EXPECT_NE(said.find("holds no coordinate system (it may be a project), so it is kept"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("File exists"), std::string::npos) << said; // no reason that contradicts it
}

// A DXF whose reading spends the import budget after a line it read
// leaves the document's lines and layers as they were.
TEST(SheetCompanions, AFailedImportLeavesTheDocumentAsItWas)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    std::string dxf;
    for (const char *pair :
         {"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "C", "10", "0", "20", "0", "0", "CIRCLE", "10", "0", "20",
          "0", "40", "1000000", "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "LINE", "8",
          "roads", "10", "1", "20", "1", "11", "50", "21", "30", "0", "INSERT", "2", "C", "8", "circles", "10", "0",
          "20", "0", "70", "2000", "71", "2000", "44", "10", "45", "10", "0", "ENDSEC", "0", "EOF"})
        dxf += std::string(pair) + "\n";
    WriteFileBytes(dir.File("big.dxf"), dxf);
    CZelDoc doc;
    doc.SetQuiet(true);
    doc.SetWorkspace(RECT{0, 0, 400, 300});
    AddTestLine(*doc.Vectors().EditLines(), {{10, 10}, {200, 150}});
    const int layers = doc.Vectors().Layers().GetCount();
    EXPECT_FALSE(doc.ImportVector(dir.File("big.dxf").c_str()));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Layers().GetCount(), layers);
}
