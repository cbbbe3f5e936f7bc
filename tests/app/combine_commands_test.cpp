// The document's image combinations and the documents the Fusion and Mosaic
// commands create.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/CombineCommands.h"
#include "app/ZelDoc.h"
#include "georef/GeorefFiles.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"
#include "raster/CombineImages.h"
#include "raster/ImageConvert.h"
#include "raster/ImageFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace {

int Texture(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 2654435761u + static_cast<uint32_t>(y) * 40503u;
    h ^= h >> 11;
    return 1 + static_cast<int>(h % 250);
}

void WriteWorldText(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// The w x h part of the texture at (ox, oy) as a TIFF with a world file
// that puts its pixels at map (1000 + x, 5000 - y) of the whole texture.
std::string WriteGeoTile(const TempDir &dir, const std::string &title, int ox, int oy)
{
    auto tile = MakeImage(100, 80);
    Fill8(*tile, [&](int x, int y) { return Texture(x + ox, y + oy); });
    const std::string path = dir.File(title + ".tif");
    EXPECT_TRUE(SaveImageFile(path.c_str(), *tile));
    char world[256];
    std::snprintf(world, sizeof world, "1.0\r\n0.0\r\n0.0\r\n-1.0\r\n%.1f\r\n%.1f\r\n", 1000.5 + ox, 4999.5 - oy);
    WriteWorldText(dir.File(title + ".tfw"), world);
    return path;
}

// Whether two records hold the same image: header, pixels and display
// palette, byte for byte.
void ExpectSameImage(const CRasterImage &got, const CRasterImage &expected)
{
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    ASSERT_EQ(got.planes, expected.planes);
    ASSERT_EQ(got.bitsPerSample, expected.bitsPerSample);
    EXPECT_EQ(got.kind, expected.kind);
    EXPECT_EQ(got.xResolution, expected.xResolution);
    EXPECT_EQ(got.tiePointCount, expected.tiePointCount);
    ASSERT_GT(expected.GetBlockBytes(), 0);
    EXPECT_EQ(std::memcmp(got.pixels, expected.pixels, static_cast<size_t>(expected.GetBlockBytes())), 0);
    ASSERT_EQ(got.red != nullptr, expected.red != nullptr);
    if (expected.red) {
        for (const auto plane : {&CRasterImage::red, &CRasterImage::green, &CRasterImage::blue})
            EXPECT_EQ(std::memcmp(got.*plane, expected.*plane, 256), 0);
    }
}

} // namespace

// Fusion and Mosaic in every variant are image operations applied to a new
// document: its image is the one the combining routine builds from the same
// files, and closing the document asks before it is thrown away.
TEST(CombineCommands, NewDocumentsHoldTheCombinedImageAndAskBeforeClosing)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // Four tiles of one texture overlapping by a tenth of their size, each
    // with a world file that places it.
    const std::vector<std::string> tiles = {WriteGeoTile(dir, "nw", 0, 0), WriteGeoTile(dir, "ne", 90, 0),
                                            WriteGeoTile(dir, "sw", 0, 72), WriteGeoTile(dir, "se", 90, 72)};
    const auto mosaic = [&](int mode) {
        CMosaicDlgModel dialog;
        dialog.files = tiles;
        dialog.overlap = mode == kMosaicOverlap;
        dialog.georeferenced = mode == kMosaicGeoreferenced;
        return dialog;
    };
    CFusionDlgModel fusion;
    fusion.redPath = tiles[0];
    fusion.greenPath = tiles[3]; // blue left out
    const struct {
        const char *name;
        std::function<std::unique_ptr<CZelDoc>()> command;
        std::function<int(CRasterImage &)> routine;
    } cases[] = {
        {"fusion", [&] { return CreateFusionDocument(fusion); },
         [&](CRasterImage &image) { return FuseColorPlanes(image, tiles[0].c_str(), tiles[3].c_str(), ""); }},
        {"grid mosaic", [&] { return CreateMosaicDocument(mosaic(kMosaicGrid)); },
         [&](CRasterImage &image) { return BuildMosaic(tiles, 2, 2, image, kMosaicGrid, 0.1, 0.1); }},
        {"overlap mosaic", [&] { return CreateMosaicDocument(mosaic(kMosaicOverlap)); },
         [&](CRasterImage &image) { return BuildMosaic(tiles, 2, 2, image, kMosaicOverlap, 0.1, 0.1); }},
        {"georeferenced mosaic", [&] { return CreateMosaicDocument(mosaic(kMosaicGeoreferenced)); },
         [&](CRasterImage &image) {
             return BuildMosaic(tiles, 2, 2, image, kMosaicGeoreferenced, 0.1, 0.1, &GetImageGeoTransform);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CRasterImage expected;
        ASSERT_EQ(c.routine(expected), 1);
        BuildDisplayPalette(expected);
        ui.events.clear();
        const std::unique_ptr<CZelDoc> doc = c.command();
        ASSERT_TRUE(doc) << MessageText(ui);
        ExpectSameImage(doc->Raster().Image(), expected);
        EXPECT_EQ(doc->Workspace().right, expected.width - 1);
        EXPECT_EQ(doc->Workspace().bottom, expected.height - 1);
        EXPECT_TRUE(doc->IsImageModified());
        ui.answers.push_back(Answer::No);
        ui.answers.push_back(Answer::No);
        EXPECT_TRUE(doc->SaveModified());
        EXPECT_TRUE(ui.Saw("Image has been modified. Save?"));
    }
}

// A combination that fails or finds nothing leaves the sheet's image as it
// was and unmarked; an image that arrived whole (a scan) takes its place.
TEST(DocImageCombine, ImagesBuiltOrArrivedReplaceTheImageOnlyWhenWhole)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    CZelDoc doc;
    doc.Raster().EditImage()->CopyFrom(*MakeImage(20, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 128), TRUE, TRUE);
    doc.UpdateWorkspaceRect();
    const auto before = doc.GetChangeMark().all;
    const std::vector<std::string> missing = {dir.File("none.tif")};
    EXPECT_EQ(doc.Raster().Apply(CImageOp::BuildMosaic(missing, 2, 2, kMosaicGrid, 0, 0)), 0);
    EXPECT_EQ(doc.Raster().Apply(CImageOp::FuseColorPlanes(missing[0].c_str(), "", "")), 0);
    CRasterImage nothing;
    EXPECT_EQ(doc.Raster().Apply(CImageOp::ReplaceImage(nothing)), 0);
    ExpectSameImage(doc.Raster().Image(), *MakeImage(20, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 128));
    EXPECT_FALSE(doc.IsImageModified());
    EXPECT_EQ(doc.GetChangeMark().all, before);

    CRasterImage scan;
    scan.CopyFrom(*MakeImage(30, 25, 8, 3, RI_KIND_RGB, 0), TRUE, TRUE);
    Fill8(scan, [](int x, int y) { return Texture(x, y); }, 1);
    CRasterImage expected;
    expected.CopyFrom(scan, TRUE, TRUE);
    BuildDisplayPalette(expected);
    ASSERT_EQ(doc.Raster().Apply(CImageOp::ReplaceImage(scan)), 1);
    EXPECT_EQ(scan.pixels, nullptr); // the document owns the pixels now
    ExpectSameImage(doc.Raster().Image(), expected);
    EXPECT_EQ(doc.Workspace().right, 29);
    EXPECT_EQ(doc.Workspace().bottom, 24);
    EXPECT_TRUE(doc.IsImageModified());
    EXPECT_GT(doc.GetChangeMark().all, before);
}

TEST(DocImageCombine, PasteGrowsTheImageAndTheWorkspace)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.Raster().EditImage()->CopyFrom(*MakeImage(200, 200, 8, 3, RI_KIND_RGB, 90), TRUE, TRUE);
    doc.UpdateWorkspaceRect();
    auto grey = MakeImage(100, 100, 8, 1, RI_KIND_BLACK_IS_ZERO, 30);
    const auto before = doc.GetChangeMark().all;
    ASSERT_EQ(doc.Raster().Apply(CImageOp::MergeImage(*grey, RECT{-20, -10, 80, 90}, 1)), 1);
    EXPECT_EQ(doc.Raster().Image().width, 220);
    EXPECT_EQ(doc.Raster().Image().height, 210);
    EXPECT_EQ(doc.Workspace().right, 219);
    EXPECT_EQ(doc.Workspace().bottom, 209);
    EXPECT_TRUE(doc.Raster().Image().hPalette); // the RGB image's palette is rebuilt
    EXPECT_TRUE(doc.IsImageModified());
    EXPECT_GT(doc.GetChangeMark().all, before);
}

TEST(DocImageCombine, ColourMergedIntoWhiteIsZeroScanMakesBothRgb)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (int paste : {0, 1}) {
        SCOPED_TRACE(paste);
        CZelDoc doc;
        // A white-is-zero scan: 0 is white, 200 a dark grey.
        doc.Raster().EditImage()->CopyFrom(*MakeImage(20, 20, 8, 1, RI_KIND_WHITE_IS_ZERO, 0), TRUE, TRUE);
        doc.Raster().EditImage()->SetPixel8(15, 15, 200);
        doc.UpdateWorkspaceRect();
        auto colour = MakeImage(6, 6, 8, 3, RI_KIND_RGB, 0);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 6; x++) {
                colour->SetPlanePixel8(x, y, 0, 250);
                colour->SetPlanePixel8(x, y, 1, 10);
                colour->SetPlanePixel8(x, y, 2, 20);
            }
        ASSERT_EQ(doc.Raster().Apply(CImageOp::MergeImage(*colour, RECT{2, 2, 8, 8}, paste)), 1);
        ASSERT_TRUE(doc.Raster().Image().IsRGB());
        // The scan keeps its look: white stays white, the grey stays dark.
        for (int p = 0; p < 3; p++) {
            EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(0, 0, p), 255);
            EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(15, 15, p), 55);
        }
        // The colour lies over the white: pasted as it is, fused as the
        // mean of each sample with white.
        const int expected[2][3] = {{252, 132, 137}, {250, 10, 20}};
        for (int p = 0; p < 3; p++)
            EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(4, 4, p), expected[paste][p]);
    }
}

TEST(DocImageCombine, RefusalsSayWhy)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    CZelDoc doc;
    doc.Raster().EditImage()->CopyFrom(*MakeImage(20, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 128), TRUE, TRUE);
    const std::string grey = dir.File("grey.tif");
    ASSERT_TRUE(SaveImageFile(grey.c_str(), *MakeImage(10, 10)));
    EXPECT_EQ(doc.Raster().Apply(CImageOp::ColorizeFromRGB(grey.c_str())), 0);
    EXPECT_TRUE(ui.Saw("Error: color image is not RGB true color."));
    EXPECT_EQ(
        doc.Raster().Apply(CImageOp::ColorizeFromPlanes(grey.c_str(), dir.File("none.tif").c_str(), grey.c_str())), 0);
    EXPECT_TRUE(ui.Saw("Error reading green source image."));
    EXPECT_TRUE(doc.Raster().Image().IsGrey());
    ASSERT_EQ(doc.Raster().Apply(CImageOp::ColorizeFromPlanes(grey.c_str(), grey.c_str(), grey.c_str())), 1);
    EXPECT_TRUE(doc.Raster().Image().IsRGB());
    EXPECT_EQ(doc.Raster().Apply(CImageOp::RemoveBackground(20)), 0); // RGB now: grey images only
}

TEST(CombineCommands, GeoreferencedMosaicUsesTheWorldFiles)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    CMosaicDlgModel dialog;
    dialog.columns = 2;
    dialog.rows = 2;
    dialog.georeferenced = true;
    // Listed out of grid order: the world files alone say where each goes.
    dialog.files = {WriteGeoTile(dir, "nw", 0, 0), WriteGeoTile(dir, "se", 90, 70), WriteGeoTile(dir, "ne", 90, 0),
                    WriteGeoTile(dir, "sw", 0, 70)};
    std::unique_ptr<CZelDoc> doc = CreateMosaicDocument(dialog);
    ASSERT_TRUE(doc);
    const CRasterImage &m = doc->Raster().Image();
    // The canvas spans the tiles.
    ASSERT_EQ(m.width, 190);
    ASSERT_EQ(m.height, 150);
    int wrong = 0;
    for (int y = 0; y < 150; y++)
        for (int x = 0; x < 190; x++)
            if (x != 90 && y != 70 && m.GetPixel8(x, y) != Texture(x, y))
                wrong++;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(doc->IsImageModified());
    // The mosaic takes the first image's georeference.
    EXPECT_TRUE(doc->Georef().WorldFile().IsPresent());
    EXPECT_DOUBLE_EQ(doc->Georef().WorldFile().m_F, 5000.0); // the corner of pixel (0, 0)
}

TEST(CombineCommands, FusedImageIsMarkedUnsaved)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    const std::string plane = dir.File("plane.tif");
    ASSERT_TRUE(SaveImageFile(plane.c_str(), *MakeImage(30, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 77)));
    CFusionDlgModel fusion;
    fusion.redPath = fusion.greenPath = fusion.bluePath = plane;
    std::unique_ptr<CZelDoc> doc = CreateFusionDocument(fusion);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->Raster().Image().IsRGB());
    EXPECT_EQ(doc->Raster().Image().width, 30);
    // Closing it asks before the fused image is thrown away.
    EXPECT_TRUE(doc->IsImageModified());
}

TEST(CombineCommands, FailuresEndWithTheCommandsMessage)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    CFusionDlgModel fusion;
    fusion.redPath = dir.File("none.tif");
    EXPECT_FALSE(CreateFusionDocument(fusion));
    EXPECT_TRUE(ui.Saw("Error reading red source image."));
    EXPECT_TRUE(ui.Saw("Error creating mosaic image."));
    CMosaicDlgModel mosaic;
    mosaic.files = {dir.File("none.tif")};
    ui.events.clear();
    EXPECT_FALSE(CreateMosaicDocument(mosaic));
    EXPECT_TRUE(ui.Saw("Error creating mosaic image."));
}
