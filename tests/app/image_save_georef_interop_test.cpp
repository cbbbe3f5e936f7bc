// Saving the image writes the georeference files that describe the file
// written, as GDAL sees them: a 200 x 150 sheet of 2 m pixels in UTM 33N with
// one 2 x 2 ink blob, georeferenced by a world file, control points, a
// raster table or GeoTIFF tags, is flipped, turned, cropped or resampled and
// saved over its file or under another name by a script, or over its file
// through the desktop's Save; GDAL then places the blob where it placed it
// before, and a file written elsewhere leaves the original's files as they
// were. Beside them: the Save World File chain that saves the image first
// under a new name, a project after pixel edits, and a shapefile beside a
// project of the same sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/GeorefCommands.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "raster/TiffFile.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

struct Place {
    double x, y;
};

// The blob's centre on the ground: pixels 60-61, 40-41 of a sheet whose
// top-left corner is at 400000, 5000300.
constexpr Place kBlobGround = {400000 + 61 * 2.0, 5000300 - 41 * 2.0};
constexpr double kHalfPixel = 1.0; // metres

bool WriteBlobSheet(const std::string &path)
{
    auto img = MakeImage(200, 150, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    if (!img)
        return false;
    for (int y = 40; y <= 41; y++)
        for (int x = 60; x <= 61; x++)
            img->SetPixel1(x, y, 1);
    return WriteTiffImage(path.c_str(), img.get(), TIFF_COMPRESS_CCITT_G4) == 1;
}

// The centre of the ink of an image file as our reader sees it (corner
// coordinates); false without ink.
bool InkCentre(const std::string &path, Place *centre)
{
    CRasterImage image;
    if (LoadImageFile(path.c_str(), &image, CImageFileReporter(true)) != 1 || !image.IsBilevel())
        return false;
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            if (image.GetPixel1(x, y)) {
                sx += x + 0.5;
                sy += y + 0.5;
                n++;
            }
    if (n == 0)
        return false;
    *centre = {sx / n, sy / n};
    return true;
}

// An image position on the ground, by gdaltransform on what GDAL opens.
bool GdalPlace(const std::string &opened, const Place &at, Place *ground)
{
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "echo " << at.x << " " << at.y << " | gdaltransform '" << opened << "' 2>/dev/null";
    double z = 0;
    return std::sscanf(RunCapture(cmd.str()).c_str(), "%lf %lf %lf", &ground->x, &ground->y, &z) >= 2;
}

// GDAL reads no control-point file: its points become GCPs of a VRT of the
// image, which GDAL fits as it fits a table's.
std::string CptAsVrt(const TempDir &dir, const std::string &image, const std::string &cpt)
{
    std::istringstream in(ReadFileBytes(cpt));
    std::string line, gcps;
    double v[4];
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4) {
            std::ostringstream g;
            g.precision(17);
            g << " -gcp " << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
            gcps += g.str();
        }
    const std::string vrt = dir.File("cpt.vrt");
    RunCapture("gdal_translate -q -of VRT" + gcps + " '" + image + "' '" + vrt + "' 2>&1");
    return vrt;
}

enum class Kind { WorldFile, ControlPoints, Table, GeoTiff };
const char *const kKindNames[] = {"world file", ".cpt", ".tab", "GeoTIFF"};
// The companion each kind writes beside the sheet (none for GeoTIFF).
const char *const kCompanionExt[] = {".tfw", ".CPT", ".tab", ""};

// The sheet of every kind in one folder, made once (GDAL writes the GeoTIFF).
struct Fixtures {
    TempDir dir;
    bool made = false;
    Fixtures()
    {
        if (!WriteBlobSheet(dir.File("plain.tif")))
            return;
        int status = 0;
        RunCapture("gdal_translate -q -a_srs EPSG:32633 -a_ullr 400000 5000300 400400 5000000 -co NBITS=1 "
                   "-co PHOTOMETRIC=MINISWHITE '" + dir.File("plain.tif") + "' '" + dir.File("geo.tif") + "' 2>&1",
                   &status);
        made = status == 0;
    }
};

// The sheet of the kind copied into dir; its name.
std::string PlaceSheet(const Fixtures &f, const TempDir &dir, Kind kind)
{
    const std::string name = kind == Kind::GeoTiff ? "geo.tif" : "sheet.tif";
    WriteFileBytes(dir.File(name), ReadFileBytes(f.dir.File(kind == Kind::GeoTiff ? "geo.tif" : "plain.tif")));
    switch (kind) {
    case Kind::WorldFile:
        WriteFileBytes(dir.File("sheet.tfw"), "2\n0\n0\n-2\n400001\n5000299\n");
        break;
    case Kind::ControlPoints:
        // Upper case, which the file written keeps.
        WriteFileBytes(dir.File("sheet.CPT"), "0 0 400000 5000300\n200 0 400400 5000300\n"
                                              "200 150 400400 5000000\n0 150 400000 5000000");
        break;
    case Kind::Table:
        WriteFileBytes(dir.File("sheet.tab"),
                       "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"sheet.tif\"\n"
                       "  Type \"RASTER\"\n  (400000,5000300) (0,0) Label \"Pt 1\",\n"
                       "  (400400,5000300) (200,0) Label \"Pt 2\",\n  (400400,5000000) (200,150) Label \"Pt 3\",\n"
                       "  (400000,5000000) (0,150) Label \"Pt 4\"\n"
                       "  CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0\n  Units \"m\"\n");
        break;
    case Kind::GeoTiff:
        break;
    }
    return name;
}

std::string Stem(const std::string &name)
{
    return name.substr(0, name.size() - 4);
}

int RunZelScript(const TempDir &dir, const std::string &image, const std::string &script, std::string *out)
{
    WriteFileBytes(dir.File("run.cmd"), script);
    int status = 0;
    *out = RunCapture("cd '" + dir.Path() + "' && '" + ZEL_PROGRAM + "' -i '" + image + "' -s run.cmd -l run.log 2>&1",
                      &status);
    *out += ReadFileBytes(dir.File("run.log"));
    return status;
}

enum class Save { ScriptOverwrite, ScriptNewName, DesktopSave };
const char *const kSaveNames[] = {"SaveImage OVERWRITE", "SaveImage (new name)", "desktop Save"};

// The desktop's Save Project on a sheet whose frame changed: "Save the image
// first?" Yes, the image over its file, "Save image as GeoTIFF?" as geoTiff
// says, the project beside it.
bool DesktopSave(const TempDir &dir, const std::string &sheet, const std::string &op, bool geoTiff, std::string *why)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    if (!doc.OnOpenDocument(dir.File(sheet).c_str()) || !doc.ExecuteScriptLine(op.c_str())) {
        *why = "the sheet did not open or the operation failed";
        return false;
    }
    ui.answers = {Answer::Yes, geoTiff ? Answer::Yes : Answer::No};
    ui.fileNames = {dir.File(sheet), dir.File(Stem(sheet) + ".PRJ")};
    const bool saved = doc.Project().SaveProjectCommand() != FALSE;
    for (const std::string &m : ui.Messages())
        *why += m + "\n";
    return saved;
}

// Whether a question that ends with the words was asked.
bool Asked(const RecordingUiServices &ui, const std::string &ending)
{
    for (const RecordingUiServices::Event &e : ui.events)
        if (e.kind == "yesno" && e.text.size() >= ending.size() &&
            e.text.compare(e.text.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

} // namespace

TEST(ImageSaveGeorefInterop, EverySavedImageIsPlacedByGdalWhereItsInkWas)
{
    if (!HaveProgram("gdaltransform") || !HaveProgram("gdal_translate"))
        GTEST_SKIP() << "gdaltransform or gdal_translate missing (gdal-bin)";
    const Fixtures f;
    ASSERT_TRUE(f.made);
    const char *const ops[] = {"ImageFlip Vertical", "ImageRotate 90", "ImageCrop 10 10 190 140",
                               "ImageResample down 2"};
    for (int k = 0; k < 4; k++) {
        const Kind kind = static_cast<Kind>(k);
        for (const char *op : ops) {
            for (int s = 0; s < 3; s++) {
                const Save save = static_cast<Save>(s);
                const std::string what = std::string(kKindNames[k]) + ", " + op + ", " + kSaveNames[s];
                SCOPED_TRACE(what);
                TempDir dir;
                const std::string sheet = PlaceSheet(f, dir, kind);
                const std::string companion = Stem(sheet) + kCompanionExt[k];
                const std::string imageBefore = ReadFileBytes(dir.File(sheet));
                const std::string companionBefore = kind == Kind::GeoTiff ? "" : ReadFileBytes(dir.File(companion));
                std::string out;
                if (save == Save::DesktopSave) {
                    ASSERT_TRUE(DesktopSave(dir, sheet, op, kind == Kind::GeoTiff, &out)) << out;
                } else {
                    const std::string line = save == Save::ScriptOverwrite ? "SaveImage OVERWRITE" : "SaveImage";
                    ASSERT_EQ(RunZelScript(dir, sheet, std::string(op) + "\r\n" + line + "\r\n", &out), 0) << out;
                }
                const std::string saved = save == Save::ScriptNewName ? Stem(sheet) + "_0.tif" : sheet;
                if (save == Save::ScriptNewName) {
                    EXPECT_EQ(ReadFileBytes(dir.File(sheet)), imageBefore) << "the original image changed";
                    if (kind != Kind::GeoTiff) {
                        EXPECT_EQ(ReadFileBytes(dir.File(companion)), companionBefore)
                            << "the original's " << companion << " changed";
                    }
                } else {
                    EXPECT_NE(ReadFileBytes(dir.File(sheet)), imageBefore);
                }
                // The companion of the file written, in the case on disk; no second one.
                const std::string savedCompanion = Stem(saved) + kCompanionExt[k];
                if (kind != Kind::GeoTiff) {
                    ASSERT_TRUE(FileExists(dir.File(savedCompanion))) << savedCompanion;
                    std::string other = savedCompanion;
                    for (size_t i = other.size() - 3; i < other.size(); i++)
                        other[i] = static_cast<char>(std::isupper(other[i]) ? std::tolower(other[i])
                                                                             : std::toupper(other[i]));
                    EXPECT_FALSE(FileExists(dir.File(other))) << other;
                }
                Place inkAt{}, ground{};
                ASSERT_TRUE(InkCentre(dir.File(saved), &inkAt));
                const std::string opened =
                    kind == Kind::ControlPoints ? CptAsVrt(dir, dir.File(saved), dir.File(savedCompanion))
                                                : dir.File(saved);
                ASSERT_TRUE(GdalPlace(opened, inkAt, &ground));
                EXPECT_NEAR(ground.x, kBlobGround.x, kHalfPixel);
                EXPECT_NEAR(ground.y, kBlobGround.y, kHalfPixel);
            }
        }
    }
}

// A companion that cannot be written stops the save: the image and its
// files stay as they were, and the run says why.
TEST(ImageSaveGeorefInterop, ASaveThatCannotWriteItsWorldFileChangesNothing)
{
    const Fixtures f;
    ASSERT_TRUE(f.made || FileExists(f.dir.File("plain.tif")));
    TempDir dir;
    const std::string sheet = PlaceSheet(f, dir, Kind::WorldFile);
    ASSERT_EQ(chmod(dir.File("sheet.tfw").c_str(), 0444), 0);
    const std::string imageBefore = ReadFileBytes(dir.File(sheet));
    std::string out;
    EXPECT_NE(RunZelScript(dir, sheet, "ImageFlip Vertical\r\nSaveImage OVERWRITE\r\n", &out), 0) << out;
    EXPECT_NE(out.find("sheet.tfw"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(dir.File(sheet)), imageBefore);
    EXPECT_EQ(ReadFileBytes(dir.File("sheet.tfw")), "2\n0\n0\n-2\n400001\n5000299\n");

    // Two control points place nothing: no world file can be written from
    // them beside the copy, so no copy is written.
    TempDir two;
    WriteFileBytes(two.File("sheet.tif"), imageBefore);
    WriteFileBytes(two.File("sheet.tfw"), "2\n0\n0\n-2\n400001\n5000299\n");
    WriteFileBytes(two.File("sheet_0.tfw"), "stale");
    WriteFileBytes(two.File("sheet.cpt"), "0 0 400000 5000300\n200 0 400400 5000300\n");
    EXPECT_NE(RunZelScript(two, "sheet.tif", "LoadControlPoints sheet.cpt\r\nImageFlip Vertical\r\nSaveImage\r\n", &out),
              0);
    EXPECT_FALSE(FileExists(two.File("sheet_0.tif"))) << out;
    EXPECT_EQ(ReadFileBytes(two.File("sheet_0.tfw")), "stale");
}

// File > Save World File after a crop, the image saved first under a new
// name: the world file goes beside the new image; the original's stays.
TEST(ImageSaveGeorefInterop, SaveWorldFileAfterSavingTheImageUnderANewName)
{
    if (!HaveProgram("gdaltransform"))
        GTEST_SKIP() << "gdaltransform missing (gdal-bin)";
    const Fixtures f;
    TempDir dir;
    const std::string sheet = PlaceSheet(f, dir, Kind::WorldFile);
    const std::string imageBefore = ReadFileBytes(dir.File(sheet));
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File(sheet).c_str()));
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageCrop 20 10 180 140"));
    ui.fileNames = {dir.File("sheet"), dir.File("sheet_crop.tif")};
    ui.answers = {Answer::Yes, Answer::No};
    RunSaveWorldFileCommand(doc);
    EXPECT_TRUE(Asked(ui, "which the world file would not fit. Save the image first?"));
    EXPECT_EQ(ReadFileBytes(dir.File(sheet)), imageBefore);
    EXPECT_EQ(ReadFileBytes(dir.File("sheet.tfw")), "2\n0\n0\n-2\n400001\n5000299\n");
    EXPECT_FALSE(FileExists(dir.File("sheet.TFW")));
    ASSERT_TRUE(FileExists(dir.File("sheet_crop.tfw")));
    Place inkAt{}, ground{};
    ASSERT_TRUE(InkCentre(dir.File("sheet_crop.tif"), &inkAt));
    EXPECT_NEAR(inkAt.x, 61 - 20, 1e-9);
    ASSERT_TRUE(GdalPlace(dir.File("sheet_crop.tif"), inkAt, &ground));
    EXPECT_NEAR(ground.x, kBlobGround.x, 1e-6);
    EXPECT_NEAR(ground.y, kBlobGround.y, 1e-6);
}

// A project names the image's file for its pixels: after a pixel edit a
// script refuses to write it with the reason, the desktop asks to save the
// image first, and the project then reopens with every line on ink.
TEST(ImageSaveGeorefInterop, AProjectAfterPixelEditsHoldsTheEditedPixels)
{
    TempDir dir;
    auto blank = MakeImage(200, 150, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    ASSERT_TRUE(blank && WriteTiffImage(dir.File("sheet.tif").c_str(), blank.get(), TIFF_COMPRESS_CCITT_G4) == 1);
    std::string out;
    EXPECT_NE(RunZelScript(dir, "sheet.tif", "ImageNegate\r\nExportVector PRJ\r\n", &out), 0);
    EXPECT_NE(out.find("was changed and is not saved"), std::string::npos) << out;
    EXPECT_FALSE(FileExists(dir.File("sheet.PRJ")));

    RecordingUiServices ui;
    ScopedUi scope(ui);
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(dir.File("sheet.tif").c_str()));
        // Image Editor > Draw Line: a stroke 5 pixels wide, then traced.
        ASSERT_TRUE(doc.EditPixels([](CRasterImage &image) {
            for (int y = 60; y < 65; y++)
                for (int x = 30; x < 170; x++)
                    image.SetPixel1(x, y, 1);
            return true;
        }));
        ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));
        ASSERT_GT(doc.Vectors().Lines().GetCount(), 0);
        // Declined: nothing is saved.
        ui.answers = {Answer::No};
        EXPECT_FALSE(doc.Project().SaveProjectAsCommand());
        EXPECT_TRUE(Asked(ui, "and the project names that file for its pixels. Save the image first?"));
        EXPECT_FALSE(FileExists(dir.File("sheet.PRJ")));
        ui.answers = {Answer::Yes};
        ui.fileNames = {dir.File("edited.tif"), dir.File("sheet")};
        EXPECT_TRUE(doc.Project().SaveProjectAsCommand());
    }
    ASSERT_TRUE(FileExists(dir.File("sheet.PRJ")));
    CZelDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(dir.File("sheet.PRJ").c_str()));
    EXPECT_EQ(reopened.Settings().imagePath, dir.File("edited.tif"));
    const CRasterImage &image = reopened.Raster().Image();
    int vertices = 0;
    for (const CChain *c : reopened.Vectors().Lines()) {
        for (int k = 0; k < c->GetCount(); k++) {
            const int x = static_cast<int>(c->GetPoint(k).x), y = static_cast<int>(c->GetPoint(k).y);
            ASSERT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height);
            EXPECT_EQ(image.GetPixel1(x, y), 1) << "vertex " << x << " " << y << " off the ink";
            vertices++;
        }
    }
    EXPECT_GT(vertices, 1);
}

// A project beside the sheet never stands where the shapefile's coordinate
// system goes: a script's shapefile of the sheet is written with it, GDAL
// reads it, and the project still opens.
TEST(ImageSaveGeorefInterop, AShapefileBesideTheSheetsProjectCarriesItsCoordinateSystem)
{
    if (!HaveProgram("ogrinfo") || !HaveProgram("gdal_translate"))
        GTEST_SKIP() << "ogrinfo or gdal_translate missing (gdal-bin)";
    const Fixtures f;
    ASSERT_TRUE(f.made);
    TempDir dir;
    WriteFileBytes(dir.File("s.tif"), ReadFileBytes(f.dir.File("geo.tif")));
    std::string out;
    ASSERT_EQ(RunZelScript(dir, "s.tif", "Vectorize Map Center\r\nExportVector PRJ\r\n", &out), 0) << out;
    ASSERT_TRUE(FileExists(dir.File("s.PRJ")));
    const std::string project = ReadFileBytes(dir.File("s.PRJ"));
    for (const char *input : {"s.tif", "s.PRJ"}) {
        SCOPED_TRACE(input);
        ASSERT_EQ(RunZelScript(dir, input, "Vectorize Map Center\r\nExportVector SHP\r\n", &out), 0) << out;
        EXPECT_EQ(ReadFileBytes(dir.File("s.PRJ")), project);
        const std::string info = RunCapture("ogrinfo -ro -al -so '" + dir.File("s.SHP") + "' 2>&1");
        EXPECT_NE(info.find("UTM zone 33N"), std::string::npos) << info;
    }
    EXPECT_TRUE(FileExists(dir.File("s.prj")));
    // The project still opens.
    ASSERT_EQ(RunZelScript(dir, "s.PRJ", "ExportVector GEN\r\n", &out), 0) << out;
}
