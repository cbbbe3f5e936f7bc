// Every kind of georeference a sheet can carry travels with its image, as
// GDAL (or the file itself) places it: a grey 200 x 150 sheet with one 4 x 4
// ink block, placed by a world file, control points, a raster table, a KML
// box, GeoTIFF tags or a PNG's .pgw, is flipped, turned or cropped and saved
// over its file, under a new name, or as PNG or JPEG; the saved image's ink
// then lies where it lay, within half a pixel, and a file written elsewhere
// leaves the original's files as they were and takes the coordinate system
// in a .prj beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace companion_kinds {

struct Place {
    double x, y;
};

enum class Kind { WorldFile, ControlPoints, Table, Kml, GeoTiff, Pgw };
struct KindCase {
    Kind kind;
    const char *name;
    const char *sheet;     // the image file
    const char *companion; // its georeference file ("" for GeoTIFF tags)
    bool lonLat;           // placed in degrees, else in UTM metres
    bool knowsSystem;      // the sheet names its coordinate system
};
const KindCase kKinds[] = {
    {Kind::WorldFile, "world file", "sheet.tif", "sheet.tfw", false, false},
    {Kind::ControlPoints, ".cpt", "sheet.tif", "sheet.cpt", false, false},
    {Kind::Table, ".tab", "sheet.tif", "sheet.tab", false, true},
    {Kind::Kml, ".kml", "sheet.tif", "sheet.kml", true, true},
    {Kind::GeoTiff, "GeoTIFF tags", "geo.tif", "", false, true},
    // With the .prj a GIS program writes beside it.
    {Kind::Pgw, ".pgw", "sheet.png", "sheet.pgw", false, true},
};

// The ink block's centre on the ground: pixels 60-63, 40-43 of a sheet of 2 m
// pixels whose top-left corner is at 400000, 5000300 (or of 0.0002-degree
// pixels from 10 E, 50.03 N).
constexpr Place kInkUtm = {400000 + 62 * 2.0, 5000300 - 42 * 2.0};
constexpr Place kInkLonLat = {10.0 + 62 * 0.0002, 50.03 - 42 * 0.0002};

std::unique_ptr<CRasterImage> InkSheet()
{
    auto img = MakeImage(200, 150, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    for (int y = 40; y < 44; y++)
        for (int x = 60; x < 64; x++)
            img->pixels[y * 200 + x] = 0;
    return img;
}

// The sheet of every kind in one folder, made once.
struct Fixtures {
    TempDir dir;
    bool made = false;
    Fixtures()
    {
        auto sheet = InkSheet();
        if (SaveImageFile(dir.File("sheet.tif").c_str(), *sheet) != 1 ||
            SaveImageFile(dir.File("sheet.png").c_str(), *sheet) != 1)
            return;
        int status = 0;
        RunCapture("gdal_translate -q -a_srs EPSG:32633 -a_ullr 400000 5000300 400400 5000000 '" +
                       dir.File("sheet.tif") + "' '" + dir.File("geo.tif") + "' 2>&1",
                   &status);
        WriteFileBytes(dir.File("sheet.prj"), RunCapture("gdalsrsinfo -o wkt_esri EPSG:32633 2>/dev/null"));
        made = status == 0;
    }
};

const char kWorld[] = "2\n0\n0\n-2\n400001\n5000299\n";

void PlaceSheet(const Fixtures &f, const TempDir &dir, const KindCase &k)
{
    WriteFileBytes(dir.File(k.sheet), ReadFileBytes(f.dir.File(k.sheet)));
    switch (k.kind) {
    case Kind::WorldFile: WriteFileBytes(dir.File(k.companion), kWorld); break;
    case Kind::Pgw:
        WriteFileBytes(dir.File(k.companion), kWorld);
        WriteFileBytes(dir.File("sheet.prj"), ReadFileBytes(f.dir.File("sheet.prj")));
        break;
    case Kind::ControlPoints:
        WriteFileBytes(dir.File(k.companion), "0 0 400000 5000300\n200 0 400400 5000300\n"
                                              "200 150 400400 5000000\n0 150 400000 5000000");
        break;
    case Kind::Table:
        WriteFileBytes(dir.File(k.companion),
                       "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"sheet.tif\"\n"
                       "  Type \"RASTER\"\n  (400000,5000300) (0,0) Label \"Pt 1\",\n"
                       "  (400400,5000300) (200,0) Label \"Pt 2\",\n  (400400,5000000) (200,150) Label \"Pt 3\"\n"
                       "  CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0\n  Units \"m\"\n");
        break;
    case Kind::Kml:
        WriteFileBytes(dir.File(k.companion),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                       "<GroundOverlay>\n<name>sheet</name>\n<LatLonBox>\n<north>50.03</north>\n"
                       "<south>50</south>\n<east>10.04</east>\n<west>10</west>\n</LatLonBox>\n"
                       "</GroundOverlay>\n</kml>\n");
        break;
    case Kind::GeoTiff: break;
    }
}

// The centre of the dark pixels of an image file (corner coordinates).
bool InkCentre(const std::string &path, Place *centre)
{
    CRasterImage image;
    if (LoadImageFile(path.c_str(), &image, CImageFileReporter(true)) != 1 || image.bitsPerSample != 8)
        return false;
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            if (image.pixels[static_cast<int64_t>(y) * image.width + x] < 128) {
                sx += x + 0.5;
                sy += y + 0.5;
                n++;
            }
    if (n == 0)
        return false;
    *centre = {sx / n, sy / n};
    return true;
}

// The control-point file's own placement: the affine transform of its
// first three points (the sheet's corners, exact).
bool CptPlace(const std::string &cpt, const Place &at, Place *ground)
{
    std::istringstream in(ReadFileBytes(cpt));
    double p[3][4];
    for (auto &v : p)
        if (!(in >> v[0] >> v[1] >> v[2] >> v[3]))
            return false;
    const double det = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
    if (det == 0)
        return false;
    // Barycentric weights of the position among the three sources.
    const double l1 = ((at.x - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (at.y - p[0][1])) / det;
    const double l2 = ((p[1][0] - p[0][0]) * (at.y - p[0][1]) - (at.x - p[0][0]) * (p[1][1] - p[0][1])) / det;
    ground->x = p[0][2] + l1 * (p[1][2] - p[0][2]) + l2 * (p[2][2] - p[0][2]);
    ground->y = p[0][3] + l1 * (p[1][3] - p[0][3]) + l2 * (p[2][3] - p[0][3]);
    return true;
}

// The KML overlay's own placement: its LatLonBox, or the four corners of
// its gx:LatLonQuad (lower left, lower right, upper right, upper left),
// interpolated over an image of width x height.
bool KmlPlace(const std::string &kml, int width, int height, const Place &at, Place *ground)
{
    const std::string text = ReadFileBytes(kml);
    const double s = at.x / width, t = at.y / height;
    std::smatch m;
    if (std::regex_search(text, m, std::regex("<coordinates>([^<]*)</coordinates>"))) {
        std::istringstream in(m[1].str());
        Place c[4];
        char comma;
        for (Place &p : c)
            if (!(in >> p.x >> comma >> p.y))
                return false;
        const Place &ll = c[0], &lr = c[1], &ur = c[2], &ul = c[3];
        ground->x = (1 - s) * (1 - t) * ul.x + s * (1 - t) * ur.x + s * t * lr.x + (1 - s) * t * ll.x;
        ground->y = (1 - s) * (1 - t) * ul.y + s * (1 - t) * ur.y + s * t * lr.y + (1 - s) * t * ll.y;
        return true;
    }
    double v[4];
    const char *tags[4] = {"north", "south", "east", "west"};
    for (int i = 0; i < 4; i++) {
        if (!std::regex_search(text, m, std::regex(std::string("<") + tags[i] + ">([^<]*)</")))
            return false;
        v[i] = std::stod(m[1].str());
    }
    ground->x = v[3] + s * (v[2] - v[3]);
    ground->y = v[0] - t * (v[0] - v[1]);
    return true;
}

enum class Save { Overwrite, NewName, Png, Jpeg };
const char *const kSaveNames[] = {"SaveImage OVERWRITE", "SaveImage (new name)", "Save Image As PNG",
                                  "Save Image As JPEG"};

std::string Stem(const std::string &name)
{
    return name.substr(0, name.rfind('.'));
}

std::string Ext(const std::string &name)
{
    return name.substr(name.rfind('.'));
}

// The file each save writes, and the companion that places it there.
std::string SavedName(const KindCase &k, Save save)
{
    switch (save) {
    case Save::Overwrite: return k.sheet;
    case Save::NewName: return Stem(k.sheet) + "_0.tif";
    case Save::Png: return "out.png";
    case Save::Jpeg: return "out.jpg";
    }
    return "";
}

std::string SavedCompanion(const KindCase &k, const std::string &saved)
{
    const std::string ext = Ext(saved);
    const std::string world = ext == ".tif" ? ".tfw" : ext == ".png" ? ".pgw" : ".jgw";
    switch (k.kind) {
    case Kind::WorldFile:
    case Kind::Pgw: return Stem(saved) + world;
    case Kind::GeoTiff: return ext == ".tif" ? "" : Stem(saved) + world;
    default: return Stem(saved) + Ext(k.companion);
    }
}


TEST(ImageCompanionKindsInterop, EveryKindPlacesTheSavedInkWhereItWas)
{
    if (!HaveProgram("gdaltindex") || !HaveProgram("ogrinfo") || !HaveProgram("gdal_translate"))
        GTEST_SKIP() << "gdaltindex, ogrinfo or gdal_translate missing (gdal-bin)";
    const Fixtures f;
    ASSERT_TRUE(f.made);
    const char *const ops[] = {"ImageFlip Vertical", "ImageRotate 90", "ImageCrop 10 10 190 140"};
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Every saved image GDAL is to place, with where its ink is; GDAL reads
    // them all at the end.
    struct Cell {
        std::string what, saved;
        const KindCase *kind;
        Place inkAt;
        int width, height;
    };
    std::vector<Cell> cells;
    std::vector<std::unique_ptr<TempDir>> dirs;
    for (const KindCase &k : kKinds) {
        for (const char *op : ops) {
            for (int s = 0; s < 4; s++) {
                const Save save = static_cast<Save>(s);
                const std::string what = std::string(k.name) + ", " + op + ", " + kSaveNames[s];
                SCOPED_TRACE(what);
                dirs.push_back(std::make_unique<TempDir>());
                const TempDir &dir = *dirs.back();
                PlaceSheet(f, dir, k);
                const std::string imageBefore = ReadFileBytes(dir.File(k.sheet));
                const std::string companionBefore = *k.companion ? ReadFileBytes(dir.File(k.companion)) : "";
                const std::string saved = SavedName(k, save);
                {
                    ui.events.clear();
                    CZelDoc doc;
                    doc.SetQuiet(true);
                    ASSERT_TRUE(doc.OnOpenDocument(dir.File(k.sheet).c_str()));
                    ASSERT_TRUE(doc.ExecuteScriptLine(op));
                    bool ok;
                    if (save == Save::Overwrite)
                        ok = doc.ExecuteScriptLine("SaveImage OVERWRITE");
                    else if (save == Save::NewName)
                        ok = doc.ExecuteScriptLine("SaveImage");
                    else
                        ok = doc.OnSaveDocument(dir.File(saved).c_str());
                    std::string said;
                    for (const std::string &m : ui.Messages())
                        said += m + "\n";
                    ASSERT_TRUE(ok) << said;
                }
                if (save != Save::Overwrite) {
                    EXPECT_EQ(ReadFileBytes(dir.File(k.sheet)), imageBefore) << "the original image changed";
                    if (*k.companion) {
                        EXPECT_EQ(ReadFileBytes(dir.File(k.companion)), companionBefore) << "its companion changed";
                    }
                    // The coordinate system, when the sheet names one, goes
                    // beside (a GeoTIFF carries its own).
                    if (k.knowsSystem && !(k.kind == Kind::GeoTiff && Ext(saved) == ".tif")) {
                        const std::string prj = ReadFileBytes(dir.File(Stem(saved) + ".prj"));
                        EXPECT_NE(prj.find(k.lonLat ? "GEOGCS[" : "PROJCS["), std::string::npos) << prj;
                    }
                }
                const std::string companion = SavedCompanion(k, saved);
                if (!companion.empty()) {
                    ASSERT_TRUE(FileExists(dir.File(companion))) << companion;
                }
                Cell cell{what, dir.File(saved), &k, {}, 0, 0};
                ASSERT_TRUE(InkCentre(dir.File(saved), &cell.inkAt));
                CRasterImage image;
                ASSERT_EQ(LoadImageFile(dir.File(saved).c_str(), &image, CImageFileReporter(true)), 1);
                cell.width = image.width;
                cell.height = image.height;
                const Place want = k.lonLat ? kInkLonLat : kInkUtm;
                const double half = k.lonLat ? 0.0001 : 1.0;
                // The kinds GDAL does not read, by their own files.
                Place ground{};
                if (k.kind == Kind::ControlPoints || k.kind == Kind::Kml) {
                    ASSERT_TRUE(k.kind == Kind::Kml
                                    ? KmlPlace(dir.File(companion), image.width, image.height, cell.inkAt, &ground)
                                    : CptPlace(dir.File(companion), cell.inkAt, &ground));
                    EXPECT_NEAR(ground.x, want.x, half);
                    EXPECT_NEAR(ground.y, want.y, half);
                }
                // A PNG or JPEG of any sheet comes with a world file.
                if (!(k.kind == Kind::ControlPoints || k.kind == Kind::Kml) || Ext(saved) != ".tif")
                    cells.push_back(cell);
            }
        }
    }
    const std::map<std::string, testcmd::GdalCorners> placed =
        testcmd::GdalFootprints([&] {
            std::vector<std::string> files;
            for (const Cell &c : cells)
                files.push_back(c.saved);
            return files;
        }(), dirs.front()->File("index.geojson"));
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.what + " (GDAL)");
        const auto found = placed.find(c.saved);
        ASSERT_NE(found, placed.end()) << "GDAL does not place " << c.saved;
        Place ground{};
        found->second.Place(c.inkAt.x / c.width, c.inkAt.y / c.height, &ground.x, &ground.y);
        const Place want = c.kind->lonLat ? kInkLonLat : kInkUtm;
        const double half = c.kind->lonLat ? 0.0001 : 1.0;
        EXPECT_NEAR(ground.x, want.x, half);
        EXPECT_NEAR(ground.y, want.y, half);
    }
}

// A KML overlay written for a turned or mirrored image is a quad of its
// corners, which the program reads back to the same placement.
TEST(ImageCompanionKindsInterop, AKmlQuadReadsBackToTheSamePlacement)
{
    TempDir dir;
    ASSERT_EQ(SaveImageFile(dir.File("s.tif").c_str(), *InkSheet()), 1);
    WriteFileBytes(dir.File("s.kml"), "<kml><GroundOverlay><LatLonBox>\n<north>50.03</north>\n<south>50</south>\n"
                                      "<east>10.04</east>\n<west>10</west>\n</LatLonBox></GroundOverlay></kml>\n");
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("s.tif").c_str()));
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageFlip Horizontal"));
    ASSERT_TRUE(doc.ExecuteScriptLine("SaveImage OVERWRITE"));
    const std::string kml = ReadFileBytes(dir.File("s.kml"));
    EXPECT_NE(kml.find("<gx:LatLonQuad>"), std::string::npos) << kml;
    CControlPtList corners;
    ASSERT_TRUE(corners.ReadKmlCorners(dir.File("s.kml").c_str(), 200, 150));
    // The image's top-left corner is now the north-east one.
    const CControlPt *first = corners.InOrder().front();
    EXPECT_DOUBLE_EQ(first->m_sourceX, 0);
    EXPECT_NEAR(first->m_targetX, 10.04, 1e-12);
    EXPECT_NEAR(first->m_targetY, 50.03, 1e-12);
    // A quad without four corners is refused with its reason.
    WriteFileBytes(dir.File("bad.kml"), "<gx:LatLonQuad>\n<coordinates>10,50 11,50</coordinates>\n</gx:LatLonQuad>\n");
    std::string why;
    EXPECT_FALSE(corners.ReadKmlCorners(dir.File("bad.kml").c_str(), 200, 150, &why));
    EXPECT_NE(why.find("four corners"), std::string::npos) << why;
}

// A KML beside a sheet mapped in metres cannot be rewritten in degrees: the
// save is refused with the reason, and every file stays as it was.
TEST(ImageCompanionKindsInterop, AKmlBesideASheetInMetresRefusesTheSave)
{
    TempDir dir;
    ASSERT_EQ(SaveImageFile(dir.File("s.tif").c_str(), *InkSheet()), 1);
    WriteFileBytes(dir.File("s.tab"),
                   "!table\n!version 300\n\nDefinition Table\n  File \"s.tif\"\n  Type \"RASTER\"\n"
                   "  (400000,5000300) (0,0) Label \"1\",\n  (400400,5000300) (200,0) Label \"2\",\n"
                   "  (400400,5000000) (200,150) Label \"3\"\n"
                   "  CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0\n");
    const std::string kml = "<kml><LatLonBox>\n<north>1</north>\n<south>0</south>\n<east>1</east>\n<west>0</west>\n"
                            "</LatLonBox></kml>\n";
    WriteFileBytes(dir.File("s.kml"), kml);
    const std::string image = ReadFileBytes(dir.File("s.tif")), table = ReadFileBytes(dir.File("s.tab"));
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("s.tif").c_str()));
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageFlip Vertical"));
    EXPECT_FALSE(doc.ExecuteScriptLine("SaveImage OVERWRITE"));
    std::string said;
    for (const std::string &m : ui.Messages())
        said += m + "\n";
    EXPECT_NE(said.find("not in longitude and latitude"), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(dir.File("s.tif")), image);
    EXPECT_EQ(ReadFileBytes(dir.File("s.tab")), table);
    EXPECT_EQ(ReadFileBytes(dir.File("s.kml")), kml);
}

} // namespace companion_kinds
