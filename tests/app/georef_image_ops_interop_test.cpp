// Every geometric image operation keeps the sheet on the ground, as GDAL
// sees it: a 200 x 150 bi-level sheet of 2 m pixels in UTM 33N, georeferenced
// as a GeoTIFF, by a world file and by control points, goes through each
// operation of the script; GDAL reads the ink of the image the program then
// saves (with the GeoTIFF tags, the world file or the tie points it wrote)
// and maps it where it mapped the ink of the sheet before. The lines traced
// before the operation, and those traced after it, go to the same places on
// the ground too. A PixelIsPoint GeoTIFF that GDAL places like the
// PixelIsArea one gives the same exports and is saved in the same place.
// The shapefile, MIF and DXF files written after each operation, read by
// ogrinfo, hold every vertex where they held it without the operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "raster/TiffFile.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

struct Ground {
    double x, y;
};

constexpr double kSheetPixel = 2.0;       // metres
constexpr double kSameGround = 0.02; // a hundredth of a pixel

// The sheet's ink: three one-pixel strokes (across, down, diagonal) that
// start and end on even pixels, so that halving keeps them whole, inside
// the crop below.
std::vector<std::pair<int, int>> SheetInk()
{
    std::vector<std::pair<int, int>> ink;
    for (int x = 20; x <= 80; x++)
        ink.emplace_back(x, 40);
    for (int y = 20; y <= 120; y++)
        ink.emplace_back(150, y);
    for (int i = 0; i <= 40; i++)
        ink.emplace_back(30 + i, 90 + i);
    return ink;
}

bool WritePlainSheet(const std::string &path)
{
    auto img = MakeImage(200, 150, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    if (!img)
        return false;
    for (const auto &p : SheetInk())
        img->SetPixel1(p.first, p.second, 1);
    return WriteTiffImage(path.c_str(), img.get(), TIFF_COMPRESS_CCITT_G4) == 1;
}

// The centres of the ink pixels of an image, as GDAL reads its first band.
std::vector<Ground> GdalInkCentres(const TempDir &dir, const std::string &image)
{
    std::vector<Ground> centres;
    const std::string pgm = dir.File("ink.pgm");
    int status = 0;
    RunCapture("gdal_translate -q -b 1 -of PNM '" + image + "' '" + pgm + "' 2>&1", &status);
    const std::string bytes = ReadFileBytes(pgm);
    int w = 0, h = 0, max = 0, used = 0;
    if (status != 0 || std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used) != 3 || w <= 0 || h <= 0)
        return centres;
    const size_t start = static_cast<size_t>(used) + 1;
    if (bytes.size() < start + static_cast<size_t>(w) * h)
        return centres;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (bytes[start + static_cast<size_t>(y) * w + x] != 0)
                centres.push_back({x + 0.5, y + 0.5});
    return centres;
}

// Image positions to the ground by gdaltransform on the image (its own
// georeference, or the world or table file beside it).
std::vector<Ground> GdalTransform(const TempDir &dir, const std::string &image, const std::vector<Ground> &at)
{
    std::ostringstream in;
    in.precision(17);
    for (const Ground &p : at)
        in << p.x << " " << p.y << "\n";
    WriteFileBytes(dir.File("positions.txt"), in.str());
    std::istringstream out(RunCapture("gdaltransform '" + image + "' < '" + dir.File("positions.txt") + "' 2>/dev/null"));
    std::vector<Ground> ground;
    Ground g{};
    double z = 0;
    std::string line;
    while (std::getline(out, line))
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &g.x, &g.y, &z) >= 2)
            ground.push_back(g);
    return ground;
}

// The ends of every line of a GEN file, each line's ends in one order (to
// the millimetre, so that rounding noise cannot turn a line round).
std::vector<std::vector<double>> GenLineEnds(const std::string &path)
{
    std::vector<std::vector<double>> lines;
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    std::vector<Ground> vertices;
    while (std::getline(in, line)) {
        Ground g{};
        if (std::sscanf(line.c_str(), "%lf,%lf", &g.x, &g.y) == 2) {
            vertices.push_back({std::round(g.x * 1000) / 1000, std::round(g.y * 1000) / 1000});
        } else if (line.rfind("END", 0) == 0 && !vertices.empty()) {
            std::vector<double> ends = {vertices.front().x, vertices.front().y, vertices.back().x, vertices.back().y};
            if (std::make_pair(ends[2], ends[3]) < std::make_pair(ends[0], ends[1]))
                ends = {ends[2], ends[3], ends[0], ends[1]};
            lines.push_back(ends);
            vertices.clear();
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

void ExpectSameLineEnds(const std::vector<std::vector<double>> &want, const std::vector<std::vector<double>> &got,
                     const std::string &what)
{
    ASSERT_FALSE(want.empty()) << what;
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++)
        for (size_t k = 0; k < 4; k++)
            EXPECT_NEAR(got[i][k], want[i][k], kSameGround) << what << " line " << i;
}

enum class InkCheck {
    Exact,   // each new ink pixel shows one old one, centre on centre, none lost
    Kept,    // each new ink pixel shows one old one, centre on centre (some dropped)
    Covers,  // new pixels lie inside old ink pixels and show every one of them
    Inside,  // new pixels lie inside old ink pixels (nearest turning may pass some over)
};

struct SheetOp {
    const char *script;
    InkCheck ink;
    bool linesFollow; // lines traced before move with the pixels
    bool retrace;     // lines traced after lie where those traced before did
    bool allKinds;    // run on every kind of sheet, not only on the GeoTIFF
};

// Every operation on the GeoTIFF, whose tags take every form (tie point and
// scale, matrix, tie points); the world file and the control points, which
// follow one map for all operations, take one of each kind of map (GDAL
// costs half a second a call).
const SheetOp kSheetOps[] = {
    {"ImageFlip Vertical", InkCheck::Exact, true, true, true},
    {"ImageFlip Horizontal", InkCheck::Exact, true, true, false},
    {"ImageRotate 90", InkCheck::Exact, true, true, true},
    {"ImageRotate 180", InkCheck::Exact, true, true, false},
    {"ImageRotate 270", InkCheck::Exact, true, true, false},
    {"ImageRotate 0", InkCheck::Exact, true, true, false},
    {"ImageTranspose", InkCheck::Exact, true, true, true},
    {"ImageCrop 10 10 190 140", InkCheck::Exact, true, true, true},
    {"ImageResample down 2", InkCheck::Kept, true, true, true},
    {"ImageResample up 3", InkCheck::Covers, true, false, false},
    {"ImageRotate 33", InkCheck::Inside, true, false, true},
    {"ImageWarp BiLinear", InkCheck::Covers, true, false, true},
};

// The ground of every old ink pixel's centre, and where GDAL puts the ink
// of the image saved after the operation.
void CheckInk(const std::vector<Ground> &before, const std::vector<Ground> &after, InkCheck check,
              const std::string &what)
{
    ASSERT_FALSE(after.empty()) << what;
    std::vector<int> seen(before.size(), 0);
    const bool centres = check == InkCheck::Exact || check == InkCheck::Kept;
    const double reach = centres ? kSameGround : kSheetPixel / 2 + kSameGround;
    for (const Ground &g : after) {
        bool inside = false;
        for (size_t i = 0; i < before.size(); i++)
            if (std::fabs(g.x - before[i].x) <= reach && std::fabs(g.y - before[i].y) <= reach) {
                inside = true;
                seen[i]++;
            }
        EXPECT_TRUE(inside) << what << ": ink at " << std::fixed << g.x << " " << g.y << " is off the old ink";
        if (!inside)
            return;
    }
    if (check == InkCheck::Inside || check == InkCheck::Kept)
        return;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0) << what << ": old ink lost";
    if (check == InkCheck::Exact) {
        EXPECT_EQ(after.size(), before.size()) << what;
    }
}

std::string RunZel(const TempDir &dir, const std::string &image, const std::string &script, int *status)
{
    WriteFileBytes(dir.File("run.cmd"), script);
    return RunCapture("cd '" + dir.Path() + "' && '" + ZEL_PROGRAM + "' -i '" + image +
                          "' -s run.cmd -l run.log 2>&1",
                      status);
}

bool HaveGdalTools()
{
    return HaveProgram("gdal_translate") && HaveProgram("gdaltransform");
}

enum class SheetKind { GeoTiff, WorldFile, ControlPoints };

// The sheet of the kind in the folder; its file name.
std::string MakeOpsSheet(const TempDir &dir, SheetKind kind)
{
    if (!WritePlainSheet(dir.File("plain.tif")))
        return "";
    switch (kind) {
    case SheetKind::GeoTiff: {
        int status = 0;
        RunCapture("gdal_translate -q -a_srs EPSG:32633 -a_ullr 400000 5000300 400400 5000000 -co NBITS=1 "
                   "-co PHOTOMETRIC=MINISWHITE '" + dir.File("plain.tif") + "' '" + dir.File("sheet.tif") + "' 2>&1",
                   &status);
        return status == 0 ? "sheet.tif" : "";
    }
    case SheetKind::WorldFile:
        // Centre of the top-left pixel.
        WriteFileBytes(dir.File("plain.tfw"), "2\n0\n0\n-2\n400001\n5000299\n");
        return "plain.tif";
    case SheetKind::ControlPoints:
        // The program's own points, and the same as a raster table for GDAL.
        WriteFileBytes(dir.File("plain.cpt"), "0 0 400000 5000300\n200 0 400400 5000300\n"
                                              "200 150 400400 5000000\n0 150 400000 5000000");
        WriteFileBytes(dir.File("plain.tab"),
                       "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"plain.tif\"\n"
                       "  Type \"RASTER\"\n  (400000,5000300) (0,0) Label \"Pt 1\",\n"
                       "  (400400,5000300) (200,0) Label \"Pt 2\",\n  (400400,5000000) (200,150) Label \"Pt 3\",\n"
                       "  (400000,5000000) (0,150) Label \"Pt 4\"\n"
                       "  CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0\n  Units \"m\"\n");
        return "plain.tif";
    }
    return "";
}

// Each operation on a sheet of the kind: the ink of the image saved after
// it where GDAL put the ink before; the lines traced before it moved with
// the pixels, and those traced after it, where the lines traced before were.
void CheckSheetOperations(SheetKind kind)
{
    TempDir first;
    const std::string sheet = MakeOpsSheet(first, kind);
    ASSERT_FALSE(sheet.empty());
    const std::string title = sheet.substr(0, sheet.size() - 4);
    const std::vector<Ground> before = GdalTransform(first, first.File(sheet), GdalInkCentres(first, first.File(sheet)));
    ASSERT_EQ(before.size(), SheetInk().size());
    int status = 0;
    std::string out = RunZel(first, sheet, "Vectorize Map Center\r\nExportVector GEN\r\n", &status);
    ASSERT_EQ(status, 0) << out << ReadFileBytes(first.File("run.log"));
    const auto traced = GenLineEnds(first.File(title + ".GEN"));

    for (const SheetOp &op : kSheetOps) {
        // The warp needs more than three control points.
        const bool warp = std::string(op.script).rfind("ImageWarp", 0) == 0;
        if ((warp && kind != SheetKind::ControlPoints) || (!op.allKinds && kind != SheetKind::GeoTiff))
            continue;
        const std::string what = op.script;
        SCOPED_TRACE(what);
        TempDir dir;
        for (const char *name : {"plain.tif", "sheet.tif", "plain.tfw", "plain.cpt", "plain.tab"})
            if (FileExists(first.File(name)))
                WriteFileBytes(dir.File(name), ReadFileBytes(first.File(name)));
        if (op.linesFollow) {
            out = RunZel(dir, sheet, "Vectorize Map Center\r\n" + what + "\r\nExportVector GEN\r\n", &status);
            ASSERT_EQ(status, 0) << out << ReadFileBytes(dir.File("run.log"));
            ExpectSameLineEnds(traced, GenLineEnds(dir.File(title + ".GEN")), what + ", lines moved");
        }
        // The operation, the saved image and its georeference, the lines
        // traced anew.
        // The GeoTIFF sheet is saved with the document's georeference after
        // the operations every kind runs, and with the tags it was read
        // with, carried along, after the others.
        // The world file follows the image it is written beside: the image
        // is saved over its file first, and the world file beside it is
        // updated in place.
        const std::string save = kind == SheetKind::WorldFile ? "SaveImage OVERWRITE\r\nSaveWorldFile TFW\r\n"
                                 : kind == SheetKind::GeoTiff && !op.allKinds ? "SaveImage\r\n"
                                                                               : "SaveImage GeoTIFF\r\n";
        out = RunZel(dir, sheet, what + "\r\n" + save + "Vectorize Map Center\r\nExportVector GEN\r\n", &status);
        ASSERT_EQ(status, 0) << out << ReadFileBytes(dir.File("run.log"));
        const std::string saved = dir.File(kind == SheetKind::WorldFile ? title + ".tif" : title + "_0.tif");
        if (kind == SheetKind::WorldFile) {
            EXPECT_FALSE(FileExists(dir.File(title + ".TFW"))) << what << ": a second world file beside the image";
        }
        CheckInk(before, GdalTransform(dir, saved, GdalInkCentres(dir, saved)), op.ink, what);
        if (op.retrace)
            ExpectSameLineEnds(traced, GenLineEnds(dir.File(title + ".GEN")), what + ", lines traced after");
    }
}

} // namespace

TEST(GeorefImageOpsInterop, GeoTiffSheetStaysOnItsGroundThroughEveryOperation)
{
    if (!HaveGdalTools())
        GTEST_SKIP() << "gdal_translate or gdaltransform missing (gdal-bin)";
    CheckSheetOperations(SheetKind::GeoTiff);
}

TEST(GeorefImageOpsInterop, WorldFileSheetStaysOnItsGroundThroughEveryOperation)
{
    if (!HaveGdalTools())
        GTEST_SKIP() << "gdal_translate or gdaltransform missing (gdal-bin)";
    CheckSheetOperations(SheetKind::WorldFile);
}

TEST(GeorefImageOpsInterop, ControlPointSheetStaysOnItsGroundThroughEveryOperation)
{
    if (!HaveGdalTools())
        GTEST_SKIP() << "gdal_translate or gdaltransform missing (gdal-bin)";
    CheckSheetOperations(SheetKind::ControlPoints);
}

TEST(GeorefImageOpsInterop, PixelIsPointSheetsGoWhereGdalPutsThem)
{
    if (!HaveGdalTools())
        GTEST_SKIP() << "gdal_translate or gdaltransform missing (gdal-bin)";
    TempDir dir;
    ASSERT_TRUE(WritePlainSheet(dir.File("plain.tif")));
    // GDAL writes the same placement as PixelIsPoint by moving the tie
    // points half a pixel; a tie point with a scale, and control points.
    struct Pair {
        const char *georef;
        const char *area, *point;
    } pairs[] = {
        {"-a_ullr 400000 5000300 400400 5000000", "area.tif", "point.tif"},
        {"-gcp 0 0 400000 5000300 -gcp 200 0 400400 5000300 -gcp 0 150 400000 5000000 "
         "-gcp 200 150 400400 5000000",
         "gcparea.tif", "gcppoint.tif"},
    };
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.point);
        int status = 0;
        std::string out = RunCapture("cd '" + dir.Path() + "' && gdal_translate -q -a_srs EPSG:32633 " + p.georef +
                                         " -co NBITS=1 -co PHOTOMETRIC=MINISWHITE plain.tif " + p.area +
                                         " && gdal_translate -q -mo AREA_OR_POINT=Point -co NBITS=1 "
                                         "-co PHOTOMETRIC=MINISWHITE " + p.area + " " + p.point + " 2>&1",
                                     &status);
        ASSERT_EQ(status, 0) << out;
        if (HaveProgram("listgeo")) {
            ASSERT_NE(RunCapture("listgeo '" + dir.File(p.point) + "'").find("RasterPixelIsPoint"), std::string::npos);
        }
        std::vector<std::vector<double>> exported[2];
        for (int i = 0; i < 2; i++) {
            const std::string image = i == 0 ? p.area : p.point;
            const std::string title = image.substr(0, image.size() - 4);
            out = RunZel(dir, image, "Vectorize Map Center\r\nExportVector GEN\r\nSaveImage GeoTIFF\r\n", &status);
            ASSERT_EQ(status, 0) << out << ReadFileBytes(dir.File("run.log"));
            exported[i] = GenLineEnds(dir.File(title + ".GEN"));
            // Saved again, the sheet stays where GDAL put it.
            const std::vector<Ground> corners = {{0, 0}, {200, 0}, {0, 150}, {200, 150}};
            CheckInk(GdalTransform(dir, dir.File(image), corners),
                     GdalTransform(dir, dir.File(title + "_0.tif"), corners), InkCheck::Exact, image + " saved");
        }
        ExpectSameLineEnds(exported[0], exported[1], "PixelIsPoint against PixelIsArea");
    }
}

namespace {

// Every vertex of every line of a vector file as ogrinfo reads it, line by
// line in the file's order.
std::vector<std::vector<Ground>> OgrLines(const std::string &path)
{
    std::vector<std::vector<Ground>> lines;
    std::istringstream in(RunCapture("ogrinfo -ro -al -q '" + path + "' 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        const size_t open = line.find("LINESTRING (");
        if (open == std::string::npos)
            continue;
        std::vector<Ground> vertices;
        std::istringstream coords(line.substr(open + 12));
        std::string pair;
        while (std::getline(coords, pair, ',')) {
            Ground g{};
            if (std::sscanf(pair.c_str(), " %lf %lf", &g.x, &g.y) == 2)
                vertices.push_back(g);
        }
        lines.push_back(vertices);
    }
    return lines;
}

// The chain vectorize, operation, export: every vertex of the lines the
// shapefile, MIF and DXF files hold lies where the same file put it without
// the operation, to the centimetre (every operation here moves the lines by
// the map its pixels followed, which the georeference follows exactly).
void CheckExportsThroughOperations(SheetKind kind)
{
    TempDir first;
    const std::string sheet = MakeOpsSheet(first, kind);
    ASSERT_FALSE(sheet.empty());
    const std::string title = sheet.substr(0, sheet.size() - 4);
    const std::string exports = "ExportVector SHP\r\nExportVector MIF\r\nExportVector DXF\r\n";
    int status = 0;
    std::string out = RunZel(first, sheet, "Vectorize Map Center\r\n" + exports, &status);
    ASSERT_EQ(status, 0) << out << ReadFileBytes(first.File("run.log"));
    const char *formats[] = {".SHP", ".MIF", ".DXF"};
    std::vector<std::vector<Ground>> before[3];
    for (int f = 0; f < 3; f++) {
        before[f] = OgrLines(first.File(title + formats[f]));
        ASSERT_GE(before[f].size(), 3u) << formats[f];
    }
    const char *operations[] = {"ImageFlip Vertical", "ImageFlip Horizontal", "ImageRotate 90", "ImageRotate 180",
                                "ImageRotate 270",    "ImageRotate 33",       "ImageTranspose", "ImageCrop 10 10 190 140",
                                "ImageSetROI 5 5 195 145\r\nImageROICrop",   "ImageResample down 2",
                                "ImageResample up 3"};
    for (const char *op : operations) {
        SCOPED_TRACE(op);
        TempDir dir;
        for (const char *name : {"plain.tif", "sheet.tif", "plain.tfw", "plain.cpt", "plain.tab"})
            if (FileExists(first.File(name)))
                WriteFileBytes(dir.File(name), ReadFileBytes(first.File(name)));
        out = RunZel(dir, sheet, "Vectorize Map Center\r\n" + std::string(op) + "\r\n" + exports, &status);
        ASSERT_EQ(status, 0) << out << ReadFileBytes(dir.File("run.log"));
        for (int f = 0; f < 3; f++) {
            const auto after = OgrLines(dir.File(title + formats[f]));
            ASSERT_EQ(after.size(), before[f].size()) << formats[f];
            double worst = 0;
            for (size_t i = 0; i < after.size(); i++) {
                ASSERT_EQ(after[i].size(), before[f][i].size()) << formats[f] << " line " << i;
                for (size_t k = 0; k < after[i].size(); k++)
                    worst = std::max({worst, std::fabs(after[i][k].x - before[f][i][k].x),
                                      std::fabs(after[i][k].y - before[f][i][k].y)});
            }
            EXPECT_LT(worst, 0.005) << formats[f] << ": a vertex moved " << worst << " m";
        }
    }
}

} // namespace

TEST(GeorefImageOpsInterop, GeoTiffExportsAfterEveryOperationPutTheLinesWhereTheyWere)
{
    if (!HaveGdalTools() || !HaveProgram("ogrinfo"))
        GTEST_SKIP() << "gdal_translate, gdaltransform or ogrinfo missing (gdal-bin)";
    CheckExportsThroughOperations(SheetKind::GeoTiff);
}

TEST(GeorefImageOpsInterop, WorldFileExportsAfterEveryOperationPutTheLinesWhereTheyWere)
{
    if (!HaveGdalTools() || !HaveProgram("ogrinfo"))
        GTEST_SKIP() << "gdal_translate, gdaltransform or ogrinfo missing (gdal-bin)";
    CheckExportsThroughOperations(SheetKind::WorldFile);
}

TEST(GeorefImageOpsInterop, ControlPointExportsAfterEveryOperationPutTheLinesWhereTheyWere)
{
    if (!HaveGdalTools() || !HaveProgram("ogrinfo"))
        GTEST_SKIP() << "gdal_translate, gdaltransform or ogrinfo missing (gdal-bin)";
    CheckExportsThroughOperations(SheetKind::ControlPoints);
}
