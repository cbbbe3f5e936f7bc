// Merging, fusing and mosaicking images.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"
#include "raster/CombineImages.h"
#include "raster/ImageFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// A reproducible texture with no zero samples: neighbouring pixels differ,
// so an overlap matches at one place only.
int Texture(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 20 + static_cast<int>(h % 216);
}

std::unique_ptr<CRasterImage> Textured(int w, int h, int ox = 0, int oy = 0)
{
    auto img = MakeImage(w, h);
    Fill8(*img, [&](int x, int y) { return Texture(x + ox, y + oy); });
    return img;
}

// Writes the w x h part of the texture at (ox, oy) as a TIFF file.
std::string WriteTile(const TempDir &dir, const std::string &name, int w, int h, int ox, int oy)
{
    auto tile = Textured(w, h, ox, oy);
    const std::string path = dir.File(name);
    EXPECT_TRUE(SaveImageFile(path.c_str(), *tile));
    return path;
}

// The tiles of a columns x rows grid, each w x h, every stepX columns and
// stepY rows of the texture, in rows from the top left.
std::vector<std::string> GridTiles(const TempDir &dir, int columns, int rows, int stepX, int stepY)
{
    std::vector<std::string> files;
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < columns; col++)
            files.push_back(WriteTile(dir, "t" + std::to_string(row) + "_" + std::to_string(col) + ".tif", 100, 80,
                                      col * stepX, row * stepY));
    return files;
}

// Pixels of the w x h top left that differ from the texture, leaving out
// the blended seams at column seamX and row seamY.
int OffTexture(const CRasterImage &mosaic, int w, int h, int seamX, int seamY)
{
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (x != seamX && y != seamY && mosaic.GetPixel8(x, y) != Texture(x, y))
                wrong++;
    return wrong;
}

class CancellingUi : public RecordingUiServices {
public:
    bool ProgressCancelled() override { return true; }
};

} // namespace

TEST(MergeImages, PasteAtNegativeOffsetGrowsTheCanvas)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto target = MakeImage(200, 200, 8, 1, RI_KIND_BLACK_IS_ZERO, 50);
    auto source = MakeImage(100, 100, 8, 1, RI_KIND_BLACK_IS_ZERO, 9);
    ASSERT_EQ(MergeImages(*target, *source, RECT{-20, -10, 80, 90}, 1), 1);
    ASSERT_EQ(target->width, 220);
    ASSERT_EQ(target->height, 210);
    EXPECT_EQ(target->GetPixel8(0, 0), 9);
    EXPECT_EQ(target->GetPixel8(99, 99), 9);
    EXPECT_EQ(target->GetPixel8(100, 99), 50); // the old image, moved by (20, 10)
    EXPECT_EQ(target->GetPixel8(219, 209), 50);
    EXPECT_EQ(target->GetPixel8(219, 0), 255); // new canvas is white
    EXPECT_EQ(target->GetPixel8(0, 209), 255);
}

TEST(MergeImages, GreyPastedIntoRgbIsConvertedNotReadPastItsBlock)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto target = MakeImage(60, 40, 8, 3, RI_KIND_RGB, 0);
    for (int p = 0; p < 3; p++)
        Fill8(*target, [p](int, int) { return 10 * (p + 1); }, p);
    auto grey = MakeImage(30, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 77);

    // The copy alone refuses a source of other planes and leaves the target.
    EXPECT_EQ(CopyImageBlock(*target, 0, 0, 30, 20, *grey), 0);
    EXPECT_EQ(target->GetPlanePixel8(0, 0, 2), 30);

    ASSERT_EQ(MergeImages(*target, *grey, RECT{50, 30, 80, 50}, 1), 1);
    ASSERT_EQ(target->width, 80);
    ASSERT_EQ(target->height, 50);
    ASSERT_EQ(target->planes, 3);
    for (int p = 0; p < 3; p++) {
        EXPECT_EQ(target->GetPlanePixel8(50, 30, p), 77);
        EXPECT_EQ(target->GetPlanePixel8(79, 49, p), 77);
        EXPECT_EQ(target->GetPlanePixel8(49, 30, p), 10 * (p + 1));
        EXPECT_EQ(target->GetPlanePixel8(79, 0, p), 255);
    }
}

TEST(MergeImages, TypesAreUnifiedBeforeFusing)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    {
        auto a = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 100);
        auto b = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 201);
        ASSERT_EQ(MergeImages(*a, *b, RECT{0, 0, 10, 10}, 0), 1);
        EXPECT_EQ(a->GetPixel8(5, 5), 150);
    }
    {
        // A palette image fused with a grey one: both become RGB.
        auto pal = MakeImage(10, 10, 8, 1, RI_KIND_PALETTE, 1);
        AddPalette(*pal);
        pal->red[1] = 200;
        pal->green[1] = 100;
        pal->blue[1] = 0;
        auto grey = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 100);
        ASSERT_EQ(MergeImages(*pal, *grey, RECT{0, 0, 10, 10}, 0), 1);
        ASSERT_TRUE(pal->IsRGB());
        EXPECT_EQ(pal->GetPlanePixel8(3, 3, 0), 150);
        EXPECT_EQ(pal->GetPlanePixel8(3, 3, 1), 100);
        EXPECT_EQ(pal->GetPlanePixel8(3, 3, 2), 50);
    }
    {
        // Palette images with other palettes are pasted by colour, not by index.
        auto a = MakeImage(10, 10, 8, 1, RI_KIND_PALETTE, 1);
        auto b = MakeImage(4, 4, 8, 1, RI_KIND_PALETTE, 1);
        AddPalette(*a);
        AddPalette(*b);
        a->red[1] = 250;
        b->blue[1] = 240;
        ASSERT_EQ(MergeImages(*a, *b, RECT{0, 0, 4, 4}, 1), 1);
        ASSERT_TRUE(a->IsRGB());
        EXPECT_EQ(a->GetPlanePixel8(1, 1, 2), 240);
        EXPECT_EQ(a->GetPlanePixel8(1, 1, 0), 0);
        EXPECT_EQ(a->GetPlanePixel8(8, 8, 0), 250);
    }
    {
        // A classified image cannot join a grey one: nothing changes.
        auto grey = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 40);
        auto cls = MakeImage(10, 10, 8, 1, RI_KIND_CLASSIFIED, 3);
        EXPECT_EQ(MergeImages(*grey, *cls, RECT{0, 0, 10, 10}, 1), 1);
        EXPECT_EQ(grey->GetPixel8(5, 5), 40);
        EXPECT_EQ(grey->kind, RI_KIND_BLACK_IS_ZERO);
    }
    {
        // A white-is-zero grey source keeps white white in a black-is-zero image.
        auto target = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
        auto source = MakeImage(4, 4, 8, 1, RI_KIND_WHITE_IS_ZERO, 0);
        source->SetPixel8(1, 1, 255); // black
        ASSERT_EQ(MergeImages(*target, *source, RECT{2, 2, 6, 6}, 1), 1);
        EXPECT_EQ(target->GetPixel8(2, 2), 255);
        EXPECT_EQ(target->GetPixel8(3, 3), 0);
    }
}

TEST(MergeImages, BilevelBlackWinsWhateverEachImagesConvention)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Target: kind 0 (set bit black), all white. Source: kind 1 (clear bit
    // black), all white but one black pixel.
    auto target = MakeImage(16, 8, 1, 1, RI_KIND_WHITE_IS_ZERO, 0x00);
    auto source = MakeImage(8, 4, 1, 1, RI_KIND_BLACK_IS_ZERO, 0xFF);
    source->SetPixel1(2, 1, 0);
    for (int paste : {0, 1}) {
        std::memset(target->pixels, 0, static_cast<size_t>(target->GetBlockBytes()));
        ASSERT_EQ(MergeImages(*target, *source, RECT{4, 2, 12, 6}, paste), 1);
        int black = 0;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 16; x++)
                black += target->GetPixel1(x, y);
        EXPECT_EQ(black, 1) << paste;
        EXPECT_EQ(target->GetPixel1(6, 3), 1) << paste;
    }
}

TEST(MergeImages, CanvasTooLargeForTheRecordIsRefused)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto image = MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 7);
    const LONG big = std::numeric_limits<LONG>::max();
    for (RECT r : {RECT{-10, 0, big, 5}, RECT{0, -big, 5, big}, RECT{-1, -1, 70000, 70000}}) {
        EXPECT_EQ(ExtendCanvas(*image, r), 0);
        EXPECT_EQ(image->width, 10);
        EXPECT_EQ(image->GetPixel8(9, 9), 7);
    }
    // 16-bit images do not grow.
    auto wide = MakeImage(4, 4, 16);
    RECT r{0, 0, 8, 8};
    EXPECT_EQ(ExtendCanvas(*wide, r), 0);
}

TEST(ColorizeGrey, KeepsTheLuminanceOfEachPixel)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto image = MakeImage(2, 1, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    auto rgb = MakeImage(2, 1, 8, 3, RI_KIND_RGB, 0);
    // Pixel 0 (0, 0, 0); pixel 1 (200, 100, 50).
    rgb->SetPlanePixel8(1, 0, 0, 200);
    rgb->SetPlanePixel8(1, 0, 1, 100);
    rgb->SetPlanePixel8(1, 0, 2, 50);
    ASSERT_EQ(ColorizeGrey(*image, *rgb, 0, *rgb, 1, *rgb, 2), 1);
    ASSERT_TRUE(image->IsRGB());
    EXPECT_EQ(image->GetPlanePixel8(0, 0, 0) + image->GetPlanePixel8(0, 0, 1) + image->GetPlanePixel8(0, 0, 2), 0);
    EXPECT_EQ(image->GetPlanePixel8(1, 0, 0), 255);
    EXPECT_EQ(image->GetPlanePixel8(1, 0, 1), 205);
    EXPECT_EQ(image->GetPlanePixel8(1, 0, 2), 102);
}

TEST(FuseColorPlanes, MissingChannelsAreZeroAndLaterBandsAreResampled)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    auto green = MakeImage(40, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
    Fill8(*green, [](int x, int) { return x * 5; });
    auto blue = MakeImage(20, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
    Fill8(*blue, [](int x, int) { return x; });
    const std::string gp = dir.File("g.tif"), bp = dir.File("b.tif");
    ASSERT_TRUE(SaveImageFile(gp.c_str(), *green));
    ASSERT_TRUE(SaveImageFile(bp.c_str(), *blue));

    CRasterImage fused;
    ASSERT_EQ(FuseColorPlanes(fused, "", gp.c_str(), bp.c_str()), 1);
    ASSERT_TRUE(fused.IsRGB());
    EXPECT_EQ(fused.width, 40);
    EXPECT_EQ(fused.height, 20);
    EXPECT_EQ(fused.GetPlanePixel8(39, 19, 0), 0);
    EXPECT_EQ(fused.GetPlanePixel8(39, 19, 1), 195);
    EXPECT_EQ(fused.GetPlanePixel8(39, 19, 2), 19); // blue sampled at x / 2
    EXPECT_TRUE(fused.hPalette);

    CRasterImage none;
    EXPECT_EQ(FuseColorPlanes(none, "", "", ""), 0);
    EXPECT_TRUE(ui.Saw("Error, no image source available."));
    EXPECT_EQ(FuseColorPlanes(none, "", gp.c_str(), dir.File("missing.tif").c_str()), 0);
    EXPECT_TRUE(ui.Saw("Error reading blue source image."));
    EXPECT_EQ(none.pixels, nullptr);
}

TEST(BuildMosaic, GridOfTilesCutFromAnImageRebuildsIt)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    const std::vector<std::string> files = GridTiles(dir, 3, 2, 100, 80);
    CRasterImage mosaic;
    ASSERT_EQ(BuildMosaic(files, 3, 2, mosaic, kMosaicGrid, 0.0, 0.0), 1);
    ASSERT_EQ(mosaic.width, 300);
    ASSERT_EQ(mosaic.height, 160);
    auto whole = Textured(300, 160);
    EXPECT_EQ(0, std::memcmp(mosaic.pixels, whole->pixels, 300 * 160));
}

TEST(BuildMosaic, LaterTilesAreResampledToTheFirstOnesSize)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    auto small = MakeImage(50, 40, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
    Fill8(*small, [](int x, int y) { return x + y; });
    const std::string sp = dir.File("small.tif");
    ASSERT_TRUE(SaveImageFile(sp.c_str(), *small));
    const std::vector<std::string> files = {WriteTile(dir, "a.tif", 100, 80, 0, 0), sp, sp, sp};
    CRasterImage mosaic;
    ASSERT_EQ(BuildMosaic(files, 2, 2, mosaic, kMosaicGrid, 0.0, 0.0), 1);
    ASSERT_EQ(mosaic.width, 200);
    ASSERT_EQ(mosaic.height, 160);
    // Each small tile fills its whole 100 x 80 cell, sampled every second pixel.
    EXPECT_EQ(mosaic.GetPixel8(100, 0), 0);
    EXPECT_EQ(mosaic.GetPixel8(199, 79), 49 + 39);
    EXPECT_EQ(mosaic.GetPixel8(199, 159), 49 + 39);
}

TEST(BuildMosaic, OverlapMatchingRecoversTenPercentOverlaps)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // Tiles of 100 x 80 every 90 columns and 72 rows: 10% overlap.
    const std::vector<std::string> files = GridTiles(dir, 2, 2, 90, 72);
    CRasterImage mosaic;
    ASSERT_EQ(BuildMosaic(files, 2, 2, mosaic, kMosaicOverlap, 0.1, 0.1), 1);
    ASSERT_EQ(mosaic.width, 200);
    ASSERT_EQ(mosaic.height, 160);
    // Everything but the blended seams (column 90, row 72) is the texture.
    EXPECT_EQ(OffTexture(mosaic, 190, 152, 90, 72), 0);
    EXPECT_EQ(mosaic.GetPixel8(195, 10), 255); // past the joined tiles: canvas
}

TEST(BuildMosaic, GeoreferencedTilesGoWhereTheirWorldFilesSay)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // The georeference comes from a stand-in that knows each tile's origin:
    // the files' own lookup is the application's (tests/app).
    std::map<std::string, std::pair<int, int>> origins;
    const int places[4][2] = {{0, 0}, {85, 60}, {85, 0}, {0, 60}};
    std::vector<std::string> files;
    for (int i = 0; i < 4; i++) {
        const std::string path =
            WriteTile(dir, "g" + std::to_string(i) + ".tif", 100, 80, places[i][0], places[i][1]);
        origins[path] = {places[i][0], places[i][1]};
        files.push_back(path);
    }
    MosaicGeoTransform geo = [&](const char *path, const CRasterImage &, double x[4], double y[4], BOOL inverse) {
        const auto it = origins.find(path);
        if (it == origins.end())
            return FALSE;
        // map = (1000 + px + origin x, 5000 - py - origin y)
        const double ox = 1000 + it->second.first, oy = 5000 - it->second.second;
        if (inverse) {
            x[0] = 1, x[1] = 0, x[2] = 0, x[3] = -ox;
            y[0] = 0, y[1] = -1, y[2] = 0, y[3] = oy;
        } else {
            x[0] = 1, x[1] = 0, x[2] = 0, x[3] = ox;
            y[0] = 0, y[1] = -1, y[2] = 0, y[3] = oy;
        }
        return TRUE;
    };
    CRasterImage mosaic;
    ASSERT_EQ(BuildMosaic(files, 2, 2, mosaic, kMosaicGeoreferenced, 0.0, 0.0, geo), 1);
    EXPECT_EQ(OffTexture(mosaic, 185, 140, 85, 60), 0);
    // Without the first image's georeference the tiles go into the grid.
    CRasterImage grid;
    ASSERT_EQ(BuildMosaic(files, 2, 2, grid, kMosaicGeoreferenced, 0.0, 0.0), 1);
    EXPECT_EQ(grid.GetPixel8(100, 0), Texture(85, 60));
}

TEST(BuildMosaic, RefusesWhatItCannotBuild)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    const std::string tile = WriteTile(dir, "a.tif", 100, 100, 0, 0);
    CRasterImage mosaic;
    EXPECT_EQ(BuildMosaic({}, 2, 2, mosaic, kMosaicGrid, 0, 0), 0);
    EXPECT_EQ(BuildMosaic({dir.File("none.tif")}, 2, 2, mosaic, kMosaicGrid, 0, 0), 0);
    // 1000 x 1000 tiles of 100 x 100: more than a record can hold.
    EXPECT_EQ(BuildMosaic({tile}, 1000, 1000, mosaic, kMosaicGrid, 0, 0), 0);
    EXPECT_TRUE(ui.Saw("Out of memory."));
    EXPECT_EQ(mosaic.pixels, nullptr);
    // A tile that cannot be read ends the mosaic with the tiles so far.
    EXPECT_EQ(BuildMosaic({tile, dir.File("none.tif")}, 2, 1, mosaic, kMosaicGrid, 0, 0), 0);
    // What would leave pixels out is refused with the reason: a tile of
    // another depth, a grid tile larger than the first (181 columns beside
    // 180), more images than places, a tile reaching beyond the canvas.
    auto bits = MakeImage(100, 100, 1, 1, RI_KIND_BLACK_IS_ZERO, 0);
    const std::string bilevel = dir.File("b.tif");
    ASSERT_TRUE(SaveImageFile(bilevel.c_str(), *bits));
    const std::string narrow = WriteTile(dir, "n.tif", 180, 100, 0, 0);
    const std::string wide = WriteTile(dir, "w.tif", 181, 100, 0, 0);
    const struct {
        std::vector<std::string> files;
        int columns, mode;
        const char *reason;
    } refused[] = {
        {{tile, bilevel}, 2, kMosaicGrid, "b.tif is not an image of the first one's type"},
        {{narrow, wide}, 2, kMosaicGrid, "w.tif is 181 x 100 pixels, larger than the first image's 180 x 100"},
        {{tile, tile, tile}, 2, kMosaicGrid, "3 images do not fit 2 x 1 places"},
        {{narrow, wide}, 2, kMosaicOverlap, "w.tif reaches beyond the mosaic's 360 x 100 pixels"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.reason);
        ui.events.clear();
        CRasterImage none;
        EXPECT_EQ(BuildMosaic(r.files, r.columns, 1, none, r.mode, 0.0, 0.0), 0);
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_NE(ui.Messages().back().find(r.reason), std::string::npos) << ui.Messages().back();
    }
    // A smaller tile is resampled up to its place: every pixel is kept.
    CRasterImage up;
    ASSERT_EQ(BuildMosaic({wide, narrow}, 2, 1, up, kMosaicGrid, 0.0, 0.0), 1);
    EXPECT_EQ(up.width, 362);
}

TEST(MatchOverlap, ThePersonCanStopTheSearch)
{
    TempDir dir;
    std::vector<std::string> files = {WriteTile(dir, "a.tif", 100, 80, 0, 0), WriteTile(dir, "b.tif", 100, 80, 90, 0)};
    auto mosaic = Textured(200, 80);
    auto tile = Textured(100, 80, 90, 0);
    int x = -1, y = -1;
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        ASSERT_EQ(MatchOverlap(*mosaic, RECT{80, 0, 99, 4}, RECT{90, 0, 99, 79}, *tile, RECT{0, 0, 10, 79}, &x, &y), 1);
        EXPECT_EQ(x, 90);
        EXPECT_EQ(y, 0);
        // Too little of the template over the mosaic: no score.
        EXPECT_EQ(MatchOverlap(*mosaic, RECT{199, 0, 199, 0}, RECT{0, 0, 199, 79}, *tile, RECT{0, 0, 99, 79}, &x, &y),
                  0);
    }
    CancellingUi cancel;
    ScopedUi scope(cancel);
    EXPECT_EQ(MatchOverlap(*mosaic, RECT{80, 0, 99, 4}, RECT{90, 0, 99, 79}, *tile, RECT{0, 0, 10, 79}, &x, &y),
              kMosaicCancelled);
    CRasterImage built;
    EXPECT_EQ(BuildMosaic(files, 2, 1, built, kMosaicOverlap, 0.1, 0.1), kMosaicCancelled);
}

TEST(CombineDialogModels, OkRulesAndButtons)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CColorizeDlgModel colorize;
    EXPECT_FALSE(colorize.OnOK());
    colorize.redPath = "r.tif";
    colorize.greenPath = "g.tif";
    EXPECT_FALSE(colorize.OnOK());
    EXPECT_TRUE(ui.Saw("Please specify all image color source files first."));
    EXPECT_FALSE(colorize.UpdateButtons().rgb);
    colorize.bluePath = "b.tif";
    EXPECT_TRUE(colorize.OnOK());
    CColorizeDlgModel rgbOnly;
    rgbOnly.rgbPath = "c.tif";
    EXPECT_TRUE(rgbOnly.OnOK());
    EXPECT_FALSE(rgbOnly.UpdateButtons().red);
    rgbOnly.rgbPath = "c.x"; // fewer than 4 characters
    EXPECT_TRUE(rgbOnly.UpdateButtons().red);

    CFusionDlgModel fusion;
    EXPECT_FALSE(fusion.OnOK());
    EXPECT_TRUE(ui.Saw("Please specify image color source files first."));
    fusion.redPath = "r.tif";
    EXPECT_TRUE(fusion.OnOK());

    CMosaicDlgModel mosaic;
    EXPECT_FALSE(mosaic.OnOK());
    EXPECT_TRUE(ui.Saw("Please add image files for creating mosaic."));
    EXPECT_FALSE(mosaic.Remove(-1));
    EXPECT_TRUE(ui.Saw("Please select a file from the list to remove."));
    mosaic.AddImages({"a.tif", "b.tif"});
    EXPECT_EQ(mosaic.CountText(), "2\n");
    EXPECT_TRUE(mosaic.Remove(0));
    EXPECT_EQ(mosaic.files, std::vector<std::string>{"b.tif"});
    EXPECT_TRUE(mosaic.OnOK());
    mosaic.rows = 1001;
    EXPECT_FALSE(mosaic.OnOK());
    mosaic.rows = 2;
    mosaic.overlap = true;
    mosaic.leftOverlap = 95;
    EXPECT_FALSE(mosaic.OnOK());
    EXPECT_EQ(mosaic.Mode(), 1);
    mosaic.georeferenced = true;
    EXPECT_EQ(mosaic.Mode(), 2);

    CBackgroundDlgModel background;
    EXPECT_TRUE(background.OnOK());
    background.thickness = 1;
    EXPECT_FALSE(background.OnOK());
}
