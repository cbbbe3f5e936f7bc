// A georeferenced mosaic places every tile by its own georeference, in any
// order of the files: a bi-level sheet with ink is cut into four tiles of
// unequal size, each placed by a world file or by GeoTIFF tags; in all 24
// orders the mosaic holds every ink pixel of the sheet, each at its place on
// the ground, and GDAL places the saved mosaic's ink where the sheet's was.
// A tile that cannot be placed refuses the mosaic, naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CombineCommands.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"
#include "raster/ImageFile.h"
#include "raster/TiffFile.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace mosaic_georef {

constexpr int kWidth = 200, kHeight = 160, kCutX = 90, kCutY = 70;
constexpr double kLeft = 400000, kTop = 5000300, kPixel = 2;

// A ring and two diagonals, in black on white (1 = ink).
bool IsInk(int x, int y)
{
    const double r = std::hypot(x - 100.5, y - 80.5);
    return (r > 50 && r < 54) || std::abs(x - y) < 2 || std::abs(x + y - 180) < 2;
}

int SheetInk()
{
    int n = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            n += IsInk(x, y);
    return n;
}

struct Tile {
    const char *title;
    int x, y, w, h;
};
const Tile kTiles[] = {{"nw", 0, 0, kCutX, kCutY},
                       {"ne", kCutX, 0, kWidth - kCutX, kCutY},
                       {"sw", 0, kCutY, kCutX, kHeight - kCutY},
                       {"se", kCutX, kCutY, kWidth - kCutX, kHeight - kCutY}};

bool WriteTilePixels(const std::string &path, const Tile &t)
{
    auto img = MakeImage(t.w, t.h, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    for (int y = 0; y < t.h; y++)
        for (int x = 0; x < t.w; x++)
            img->SetPixel1(x, y, IsInk(t.x + x, t.y + y));
    return WriteTiffImage(path.c_str(), img.get(), TIFF_COMPRESS_CCITT_G4) == 1;
}

// The tiles of both kinds in one folder: "<title>.tif" with a world file,
// "<title>_geo.tif" with GeoTIFF tags (written by GDAL).
struct Fixtures {
    TempDir dir;
    bool made = true;
    Fixtures()
    {
        for (const Tile &t : kTiles) {
            const double ulx = kLeft + t.x * kPixel, uly = kTop - t.y * kPixel;
            made = made && WriteTilePixels(dir.File(std::string(t.title) + ".tif"), t);
            std::ostringstream world, cmd;
            world.precision(17);
            world << kPixel << "\n0\n0\n" << -kPixel << "\n" << ulx + kPixel / 2 << "\n" << uly - kPixel / 2 << "\n";
            WriteFileBytes(dir.File(std::string(t.title) + ".tfw"), world.str());
            cmd.precision(17);
            cmd << "gdal_translate -q -a_srs EPSG:32633 -a_ullr " << ulx << " " << uly << " " << ulx + t.w * kPixel
                << " " << uly - t.h * kPixel << " -co NBITS=1 -co PHOTOMETRIC=MINISWHITE '"
                << dir.File(std::string(t.title) + ".tif") << "' '" << dir.File(std::string(t.title) + "_geo.tif")
                << "' 2>&1";
            int status = 0;
            RunCapture(cmd.str(), &status);
            made = made && status == 0;
        }
    }
};

std::string Said(const RecordingUiServices &ui)
{
    std::string said;
    for (const std::string &m : ui.Messages())
        said += m + "\n";
    return said;
}


TEST(MosaicGeorefInterop, EveryOrderKeepsEveryInkPixelAtItsPlace)
{
    if (!HaveProgram("gdaltindex") || !HaveProgram("ogrinfo") || !HaveProgram("gdal_translate"))
        GTEST_SKIP() << "gdaltindex, ogrinfo or gdal_translate missing (gdal-bin)";
    const Fixtures f;
    ASSERT_TRUE(f.made);
    const int ink = SheetInk();
    RecordingUiServices ui;
    ScopedUi scope(ui);
    struct Saved {
        std::string path, names;
        double inkX, inkY;
        int width, height;
    };
    std::vector<Saved> saved;
    std::vector<std::unique_ptr<TempDir>> outs;
    for (const char *suffix : {"", "_geo"}) {
        std::vector<int> order = {0, 1, 2, 3};
        int orders = 0;
        do {
            std::string names;
            CMosaicDlgModel dialog;
            dialog.columns = dialog.rows = 2;
            dialog.georeferenced = true;
            for (int i : order) {
                dialog.files.push_back(f.dir.File(std::string(kTiles[i].title) + suffix + ".tif"));
                names += std::string(kTiles[i].title) + suffix + " ";
            }
            SCOPED_TRACE(names);
            ui.events.clear();
            std::unique_ptr<CZelDoc> doc = CreateMosaicDocument(dialog);
            ASSERT_TRUE(doc) << Said(ui);
            const CRasterImage &m = doc->Raster().Image();
            ASSERT_TRUE(m.IsBilevel());
            const CTfw &world = doc->Georef().WorldFile();
            ASSERT_TRUE(world.IsPresent());
            // Every ink pixel of the mosaic on the ground, and on the sheet's ink there.
            int found = 0, misplaced = 0;
            double sx = 0, sy = 0;
            for (int y = 0; y < m.height; y++)
                for (int x = 0; x < m.width; x++) {
                    if (!m.GetPixel1(x, y))
                        continue;
                    found++;
                    sx += x + 0.5;
                    sy += y + 0.5;
                    double gx, gy;
                    world.Map(x + 0.5, y + 0.5, &gx, &gy);
                    const int px = static_cast<int>(std::floor((gx - kLeft) / kPixel));
                    const int py = static_cast<int>(std::floor((kTop - gy) / kPixel));
                    misplaced += !IsInk(px, py);
                }
            EXPECT_EQ(found, ink);
            EXPECT_EQ(misplaced, 0);
            if (*suffix) {
                EXPECT_EQ(doc->Georef().CoordSys(), "EPSG:32633");
            }
            // Saved as GeoTIFF, for GDAL to place at the end.
            outs.push_back(std::make_unique<TempDir>());
            ui.answers = {Answer::Yes}; // "Save image as GeoTIFF?"
            ASSERT_TRUE(doc->OnSaveDocument(outs.back()->File("m.tif").c_str())) << Said(ui);
            saved.push_back({outs.back()->File("m.tif"), names, sx / found, sy / found, m.width, m.height});
            orders++;
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_EQ(orders, 24);
    }
    // GDAL places each saved mosaic's ink where the sheet's is.
    double cx = 0, cy = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            if (IsInk(x, y)) {
                cx += kLeft + (x + 0.5) * kPixel;
                cy += kTop - (y + 0.5) * kPixel;
            }
    std::vector<std::string> files;
    for (const Saved &s : saved)
        files.push_back(s.path);
    const auto placed = testcmd::GdalFootprints(files, outs.front()->File("index.geojson"));
    for (const Saved &s : saved) {
        SCOPED_TRACE(s.names + "(GDAL)");
        const auto found = placed.find(s.path);
        ASSERT_NE(found, placed.end());
        double gx, gy;
        found->second.Place(s.inkX / s.width, s.inkY / s.height, &gx, &gy);
        EXPECT_NEAR(gx, cx / ink, kPixel);
        EXPECT_NEAR(gy, cy / ink, kPixel);
    }
}

// A tile that cannot be placed refuses the mosaic, naming it: one without
// georeference (first or not), one whose pixels are of another size.
TEST(MosaicGeorefInterop, ATileThatCannotBePlacedRefusesTheMosaicNamingIt)
{
    TempDir dir;
    for (const Tile &t : kTiles)
        ASSERT_TRUE(WriteTilePixels(dir.File(std::string(t.title) + ".tif"), t));
    WriteFileBytes(dir.File("nw.tfw"), "2\n0\n0\n-2\n400001\n5000299\n");
    WriteFileBytes(dir.File("ne.tfw"), "4\n0\n0\n-4\n400182\n5000298\n");
    const struct {
        std::vector<std::string> tiles;
        const char *named;
    } cases[] = {
        {{"nw", "sw"}, "sw.tif has no georeference"},
        {{"sw", "nw"}, "sw.tif has no georeference"},
        {{"nw", "ne"}, "ne.tif has pixels of another size"},
    };
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        CMosaicDlgModel dialog;
        dialog.columns = dialog.rows = 2;
        dialog.georeferenced = true;
        for (const std::string &t : c.tiles)
            dialog.files.push_back(dir.File(t + ".tif"));
        ui.events.clear();
        EXPECT_FALSE(CreateMosaicDocument(dialog));
        EXPECT_NE(Said(ui).find(c.named), std::string::npos) << Said(ui);
    }
}

} // namespace mosaic_georef
