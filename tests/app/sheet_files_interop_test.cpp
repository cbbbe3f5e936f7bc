// The files of a sheet as a script run meets them: the next sheet a script
// opens is placed by its own georeference and carries nothing of the sheet
// before; a run never writes over the vector file it read; a project
// copied to another folder saves back to the copy and exports beside it.
// Placements as ogrinfo reads the shapefiles.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "app/CommandLine.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace sheet_files_interop_test {

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string &folder)
{
    std::map<std::string, std::string> files;
    if (DIR *d = opendir(folder.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                files[e->d_name] = ReadFileBytes(folder + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

// A 200 x 100 white grey sheet with a black frame of lines 3 pixels wide:
// the left one covers columns 91 to 93, so its centre line lies at 92.5.
std::string WriteInkedSheet(const TempDir &dir, const std::string &name)
{
    auto img = MakeImage(200, 100, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    const int64_t row = img->GetRowBytes();
    for (int y = 20; y <= 80; y++)
        for (int x = 91; x <= 180; x++)
            if (y <= 22 || y >= 78 || x <= 93 || x >= 178)
                img->pixels[y * row + x] = 0;
    const std::string path = dir.File(name);
    EXPECT_EQ(WriteTiffImage(path.c_str(), img.get(), 1), 1);
    return path;
}

// The least x of the lines' vertices as ogrinfo reads them (the header's
// extent is the sheet's).
bool OgrMinX(const std::string &path, double *x0)
{
    const std::string out = RunCapture("ogrinfo -ro -al '" + path + "' 2>&1");
    bool any = false;
    for (size_t at = out.find("LINESTRING ("); at != std::string::npos; at = out.find("LINESTRING (", at + 1)) {
        const char *p = out.c_str() + at + 12;
        double x = 0, y = 0;
        int used = 0;
        while (std::sscanf(p, "%lf %lf%n", &x, &y, &used) == 2) {
            *x0 = any ? std::min(*x0, x) : x;
            any = true;
            p += used;
            if (*p != ',')
                break;
            p++;
        }
    }
    return any;
}

} // namespace sheet_files_interop_test

using namespace sheet_files_interop_test;

// c.tif placed by its control points, with a point, a note and a region of
// interest; then "OpenImage w2.tif", whose world file places it 10 km
// east: w2's lines lie on w2's ground, and nothing of c goes with them.
TEST(SheetFilesInterop, AScriptsNextSheetIsANewSheet)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo missing (gdal-bin)";
    TempDir dir;
    const std::string c = WriteInkedSheet(dir, "c.tif");
    WriteFileBytes(dir.File("c.cpt"), "0 0 500000 4000100\n200 0 500200 4000100\n200 100 500200 4000000\n"
                                      "0 100 500000 4000000\n");
    WriteInkedSheet(dir, "w2.tif");
    WriteFileBytes(dir.File("w2.tfw"), "1\n0\n0\n-1\n510000.5\n4000099.5\n");
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument(c.c_str()));
    ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 4);
    doc.Vectors().EditPoints()->AddPoint(10, 10, 7, 3, 0);
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageSetROI 80 10 190 90"));
    ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));

    ASSERT_TRUE(doc.ExecuteScriptLine(("OpenImage " + dir.File("w2.tif")).c_str()));
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 0);
    EXPECT_TRUE(doc.Georef().WorldFile().IsPresent());
    EXPECT_TRUE(doc.Vectors().Points().IsEmpty());
    EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());
    EXPECT_TRUE(doc.Vectors().ROI().IsEmpty());
    ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));
    ASSERT_GT(doc.Vectors().Lines().GetCount(), 0);
    ASSERT_TRUE(doc.ExecuteScriptLine("ExportVector BiLinear SHP"));

    double x0 = 0;
    ASSERT_TRUE(OgrMinX(dir.File("w2.SHP"), &x0));
    EXPECT_NEAR(x0, 510092.5, 1.0);
    // No file of w2 holds a point (c's or any).
    for (const auto &file : FolderBytes(dir.Path())) {
        if (file.first.compare(0, 3, "w2.") != 0 && file.first.compare(0, 3, "w2_") != 0)
            continue;
        const std::string out = RunCapture("ogrinfo -ro -al '" + dir.File(file.first) + "' 2>&1");
        EXPECT_EQ(out.find("POINT"), std::string::npos) << file.first;
    }
    EXPECT_FALSE(FileExists(dir.File("w2.prj"))) << "c has no coordinate system to give w2";

    // A file that cannot be read leaves an empty sheet, not c's.
    EXPECT_FALSE(doc.ExecuteScriptLine(("OpenImage " + dir.File("none.tif")).c_str()));
    EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());
    EXPECT_FALSE(doc.Georef().WorldFile().IsPresent());
}

// "LoadVector scan.mif" then "ExportVector MIF": the export would replace
// the file the run read, and is refused with the reason; the file stays.
TEST(SheetFilesInterop, ARunNeverWritesOverTheVectorFileItRead)
{
    TempDir dir;
    WriteInkedSheet(dir, "scan.tif");
    {
        CZelDoc source;
        source.SetQuiet(true);
        CChain *circle = source.Vectors().EditLines()->NewChain();
        for (int i = 0; i <= 100; i++)
            circle->AddPoint(static_cast<float>(100 + 40 * std::cos(i * 0.0628318)),
                             static_cast<float>(50 + 40 * std::sin(i * 0.0628318)));
        ASSERT_TRUE(source.ExportVector(dir.File("scan.mif").c_str(), kExportMif, CVectorExport::BatchLines(FALSE)));
    }
    const std::map<std::string, std::string> before = FolderBytes(dir.Path());
    ASSERT_EQ(before.count("scan.mid"), 1u);
    WriteFileBytes(dir.File("run.cmd"), "LoadVector " + dir.File("scan.mif") + "\r\nLineSmooth 5\r\nExportVector MIF\r\n");
    const std::string log = dir.File("run.log");
    EXPECT_EQ(RunCommandLine({"-i", dir.File("scan.tif"), "-s", dir.File("run.cmd"), "-l", log}), 1);
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find("Failed doing ExportVector MIF."), std::string::npos) << text;
    EXPECT_NE(text.find("It is an input file of this run, and no output of the run replaces it."), std::string::npos)
        << text;
    std::map<std::string, std::string> after = FolderBytes(dir.Path());
    after.erase("run.cmd");
    after.erase("run.log");
    EXPECT_EQ(after, before);
}

// A project saved in folder A beside its image, the folder copied to B (or
// only the project): "zel -i B/g.PRJ" with "ExportVector PRJ" and "SHP"
// changes B's project and exports there; A stays byte for byte.
TEST(SheetFilesInterop, ACopiedProjectSavesAndExportsWhereItIs)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo missing (gdal-bin)";
    for (const bool withImage : {true, false}) {
        SCOPED_TRACE(withImage ? "folder copied" : "project copied alone");
        TempDir dir;
        const std::string a = dir.File("A"), b = dir.File("B");
        ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
        TempDir scratch;
        const std::string image = WriteInkedSheet(scratch, "g.tif");
        WriteFileBytes(a + "/g.tif", ReadFileBytes(image));
        WriteFileBytes(a + "/g.tfw", "1\n0\n0\n-1\n500000.5\n4000099.5\n");
        {
            QuietUiServices quiet;
            ScopedUi scope(quiet);
            CZelDoc doc;
            doc.SetQuiet(true);
            ASSERT_TRUE(doc.OnOpenDocument((a + "/g.tif").c_str()));
            ASSERT_TRUE(doc.Project().SaveProject((a + "/g.PRJ").c_str()));
        }
        const std::map<std::string, std::string> inA = FolderBytes(a);
        for (const auto &file : inA)
            if (withImage || file.first == "g.PRJ")
                WriteFileBytes(b + "/" + file.first, file.second);
        WriteFileBytes(dir.File("edit.cmd"), "Vectorize Map Center\r\nExportVector PRJ\r\nExportVector BiLinear SHP\r\n");
        const std::string log = dir.File("run.log");
        EXPECT_EQ(RunCommandLine({"-i", b + "/g.PRJ", "-s", dir.File("edit.cmd"), "-l", log}), 0)
            << ReadFileBytes(log);

        EXPECT_EQ(FolderBytes(a), inA);
        EXPECT_NE(ReadFileBytes(b + "/g.PRJ"), inA.at("g.PRJ"));
        EXPECT_EQ(ReadFileBytes(b + "/g.pbk"), inA.at("g.PRJ"));
        double x0 = 0;
        ASSERT_TRUE(OgrMinX(b + "/g.SHP", &x0));
        EXPECT_NEAR(x0, 500092.5, 1.0);
        // The project read back names the image it was run on.
        CZelDoc again;
        again.SetQuiet(true);
        QuietUiServices quiet;
        ScopedUi scope(quiet);
        ASSERT_TRUE(again.OnOpenDocument((b + "/g.PRJ").c_str()));
        EXPECT_EQ(again.Settings().imagePath, (withImage ? b : a) + "/g.tif");
        EXPECT_GT(again.Vectors().Lines().GetCount(), 0);
    }
}
