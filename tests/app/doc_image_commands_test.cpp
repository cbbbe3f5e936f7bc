// The document's image commands: what they tell the person, the modified
// flag and change count, the segmentation's steps, and the vector image's
// refusals (its drawing is tested with a real drawing surface in the view's
// tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "app/ImageCommands.h"
#include "app/ZelDoc.h"
#include "pixkit_colour.h"
#include "platform/UiServices.h"
#include "raster/BandedFilter.h"
#include "raster/DisplayBitmap.h"
#include "raster/Filters.h"
#include "raster/ImageConvert.h"
#include "raster/ImageGeometry.h"
#include "raster/PixelEdit.h"
#include "raster/Threshold.h"
#include "raster/RoutineAside.h"
#include "support/TestDocs.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

// Each case builds a small record, hands it to a new document and runs one operation on it. Three
// things must follow from success: the return value 1, the modified flag, and a higher change
// count. The empty event list at the end shows that success on sheets this small is silent,
// without even a progress event.
TEST(DocImageCommands, SuccessfulChangesMarkTheImageModified)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // The grey to RGB case passes bare pointers into this table, so it has to outlive the loop
    // that runs the cases.
    const std::array<BYTE, 256> table = IdentityTable();
    const BYTE *ramp = table.data();
    struct Case {
        const char *name;
        std::function<std::unique_ptr<CRasterImage>()> make;
        std::function<int(CZelDoc &)> run;
    } cases[] = {
        {"bilevel to grey", [] { return MakeImage(8, 4, 1); },
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ConvertBilevelToGrey()); }},
        {"grey to RGB", [] { return MakeImage(8, 4); },
         [&](CZelDoc &d) { return d.Raster().Apply(CImageOp::GreyToRGB(ramp, ramp, ramp)); }},
        {"palette to RGB",
         [] {
             // A palette image needs its colour tables before it can become RGB; MakeImage is told
             // only the kind, so the helper adds them.
             auto i = MakeImage(8, 4, 8, 1, RI_KIND_PALETTE);
             AddPalette(*i);
             return i;
         },
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::PaletteToRGB()); }},
        {"RGB to grey", [] { return MakeImage(8, 4, 8, 3, RI_KIND_RGB); },
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RGBToGrey()); }},
        {"median", [] { return MakeImage(8, 4); },
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::MedianFilter()); }},
        {"median of bilevel", [] { return MakeImage(8, 4, 1); },
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::MedianFilter()); }},
        {"negate", [] { return MakeImage(8, 4); },
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::NegateImage()); }},
    };
    for (const Case &c : cases) {
        CZelDoc doc;
        Take(doc, c.make());
        // Read after Take, so that whatever taking the image did to the count stays out of the
        // comparison.
        const auto count = doc.GetChangeMark().all;
        EXPECT_EQ(c.run(doc), 1) << c.name;
        EXPECT_TRUE(doc.IsImageModified()) << c.name;
        EXPECT_GT(doc.GetChangeMark().all, count) << c.name;
    }
    EXPECT_TRUE(ui.events.empty());
}

namespace {

// An RGB image's display palette and inverse table, as bytes.
struct RgbDisplayTables {
    // The palette holds the red, green and blue channels one after another, 256 bytes each and so
    // 768 in all. A vector stays empty when the image lacks the table, which the callers detect by
    // its size.
    std::vector<BYTE> palette, inverse;
};

// Copies the bytes out instead of keeping pointers, because the image may belong to a document
// that is gone by the time the tables are compared.
RgbDisplayTables DisplayTablesOf(const CRasterImage &image)
{
    RgbDisplayTables tables;
    // All three channels or none: with one missing the palette stays empty rather than short.
    if (image.red && image.green && image.blue)
        for (const BYTE *channel : {image.red, image.green, image.blue})
            tables.palette.insert(tables.palette.end(), channel, channel + 256);
    if (image.inverse)
        tables.inverse.assign(image.inverse, image.inverse + RI_INVERSE_TABLE_BYTES);
    return tables;
}

// The tables a fresh document builds when it opens the same pixels from a file.
RgbDisplayTables TablesOfAFreshOpen(const CRasterImage &image, const std::string &file)
{
    // A failed write or open returns empty tables. The test that calls this checks their sizes
    // before it compares them, so a failure here shows up there.
    if (WriteTiffImage(file.c_str(), &image, 1) != 1)
        return {};
    CZelDoc fresh;
    if (!fresh.OnOpenDocument(file.c_str()))
        return {};
    // The tables are copied while the local document still lives; its image goes with it at the
    // return.
    return DisplayTablesOf(fresh.Raster().Image());
}

// 24 x 16 pixels of many colours.
std::unique_ptr<CRasterImage> ManyColours(int seed)
{
    // The content depends on the seed alone, so two calls with the same seed give equal sheets,
    // which the test of one-pixel edits relies on.
    auto rgb = MakeImage(24, 16, 8, 3, RI_KIND_RGB);
    // Since 251 is prime, steps of 37 pass through all values from 0 to 250 before one repeats.
    // With seed 5 the bytes begin 5, 42, 79, and the eighth is 264 - 251 = 13.
    for (int64_t i = 0; i < 3 * 24 * 16; i++)
        rgb->pixels[i] = static_cast<BYTE>((i * 37 + seed) % 251);
    return rgb;
}

// The chain's image, reduced to a palette, has the pixels and display
// palette of the file opened afresh and reduced.
void ExpectSameAsFileReduced(CZelDoc &chain, const std::string &file)
{
    // The chain must already be reduced, and the file must hold its RGB pixels from before the
    // reduction. An ASSERT that fails in here leaves only this helper; the calling test goes on.
    CZelDoc fresh;
    ASSERT_TRUE(fresh.OnOpenDocument(file.c_str()));
    ASSERT_EQ(fresh.Raster().Apply(CImageOp::RGBToPalette()), 1);
    // Compared first because std::equal below reads as many bytes from the chain's image as the
    // fresh one has.
    ASSERT_EQ(chain.Raster().Image().GetBlockBytes(), fresh.Raster().Image().GetBlockBytes());
    EXPECT_TRUE(std::equal(fresh.Raster().Image().pixels,
                           fresh.Raster().Image().pixels + fresh.Raster().Image().GetBlockBytes(),
                           chain.Raster().Image().pixels));
    EXPECT_TRUE(DisplayTablesOf(chain.Raster().Image()).palette == DisplayTablesOf(fresh.Raster().Image()).palette);
}

} // namespace

// Every operation that changes the pixels of an RGB image, or leaves one
// behind, gives it the display palette of its own pixels (the one the view
// shows it through and RGB to Palette indexes by): the one a fresh document
// builds when it opens those pixels, not the palette of the pixels before.
TEST(DocImageCommands, RgbImagesKeepTheDisplayPaletteOfTheirPixels)
{
    // Each case must leave an RGB image, whatever it started from. Its tables are then compared
    // with those of a document that opens the same pixels from a file, so the expected values come
    // from the opening path and not from numbers written here.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    std::array<BYTE, 256> warm{}, cool{};
    // One ramp rises and the other falls. Used as warm, cool, warm they turn grey 10 into the
    // colour 10, 245, 10, so that the channels differ and a mixed-up channel would show.
    for (int i = 0; i < 256; i++) {
        warm[static_cast<size_t>(i)] = static_cast<BYTE>(i);
        cool[static_cast<size_t>(i)] = static_cast<BYTE>(255 - i);
    }
    // One RGB file serves three cases: it is the source of colour for colorize, the file that is
    // read in place of the image, and the target of the reload.
    const std::string rgbFile = dir.File("rgb.tif");
    ASSERT_EQ(WriteTiffImage(rgbFile.c_str(), ManyColours(5).get(), 1), 1);
    const auto grey = [] {
        auto image = MakeImage(24, 16);
        // Over the 384 pixels this climbs from 0 to 383 * 2 / 3 = 255 in steps of at most one, so
        // every grey value occurs and none overflows the byte.
        for (int i = 0; i < 24 * 16; i++)
            image->pixels[i] = static_cast<BYTE>(i * 2 / 3);
        return image;
    };
    const auto rgb = [] { return ManyColours(0); };
    // The command is captured by value, because the lambda returned here is run long after this
    // call's own parameter is gone.
    const auto command = [](ImageCommand c) { return [c](CZelDoc &d) { return RunImageCommand(d, c).Succeeded(); }; };
    // The stroke tells EditPixels whether the edit is complete or goes on. When saved is not null
    // it receives what RestorePixels needs to put the old pixels back.
    const auto paint = [](CZelDoc &d, PixelStroke stroke, std::vector<CPixelItem> *saved) {
        return d.EditPixels([&](CRasterImage &image) { return image.PaintRectPixels({3, 2, 6, 5, 0}, 250, 10, 40, saved) == 1; },
                            stroke);
    };
    // Here run returns bool, since the cases end in different kinds of result (1, Succeeded,
    // VectorizeResult::Done) and each reduces its own to success or failure.
    struct Case {
        const char *name;
        std::function<std::unique_ptr<CRasterImage>()> make;
        std::function<bool(CZelDoc &)> run;
    } cases[] = {
        {"grey to RGB", grey,
         [&](CZelDoc &d) { return d.Raster().Apply(CImageOp::GreyToRGB(warm.data(), cool.data(), warm.data())) == 1; }},
        {"palette to RGB",
         [] {
             // AddPalette comes first because the loop below writes through the channel pointers
             // that it sets up.
             auto pal = MakeImage(24, 16, 8, 1, RI_KIND_PALETTE);
             AddPalette(*pal);
             for (int i = 0; i < 256; i++) {
                 pal->red[i] = static_cast<BYTE>(i);
                 // The product wraps at 256: entry 40 gets green 280 - 256 = 24, with red 40 and
                 // blue 215. Red alone makes all 256 entries different.
                 pal->green[i] = static_cast<BYTE>(i * 7);
                 pal->blue[i] = static_cast<BYTE>(255 - i);
             }
             // The index wraps after 255, so the 384 pixels use every palette entry, and entries 0
             // to 127 twice.
             for (int i = 0; i < 24 * 16; i++)
                 pal->pixels[i] = static_cast<BYTE>(i);
             return pal;
         },
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::PaletteToRGB()) == 1; }},
        {"despeckle", rgb, command(ImageCommand::Despeckle)},
        {"median", rgb, command(ImageCommand::MedianFilter)},
        {"average", rgb, command(ImageCommand::AverageFilter)},
        {"sharpen", rgb, command(ImageCommand::Sharpen)},
        {"crop", rgb,
         [](CZelDoc &d) {
             return d.Raster().Apply(CImageOp::CropImage(RECT{2, 1, 14, 9})) == 1;
         }},
        {"rotate", rgb, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(30.0f)) == 1; }},
        {"flip", rgb, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::FlipImage(1)) == 1; }},
        {"transpose", rgb, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::TransposeImage()) == 1; }},
        {"resample", rgb, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ResampleImage(TRUE, 2)) == 1; }},
        {"crop by regions of interest", rgb,
         [](CZelDoc &d) {
             // The region has to be added before the crop, which is given no rectangle and takes
             // its area from the document.
             d.AddROIRect(RECT{2, 2, 12, 9});
             return d.Raster().Apply(CImageOp::CropImageByROI()) == 1;
         }},
        {"paste", rgb,
         [](CZelDoc &d) {
             // The rectangle has the pasted sheet's own size, 24 x 16, but starts at 10, 6 and so
             // reaches 10 columns and 6 rows beyond the image. The last argument, 1 here and 0 in
             // the next case, tells pasting from fusing.
             auto other = ManyColours(90);
             return d.Raster().Apply(CImageOp::MergeImage(*other, RECT{10, 6, 34, 22}, 1)) == 1;
         }},
        {"fuse", rgb,
         [](CZelDoc &d) {
             auto other = ManyColours(90);
             return d.Raster().Apply(CImageOp::MergeImage(*other, RECT{4, 4, 28, 20}, 0)) == 1;
         }},
        {"colorize", grey,
         [&](CZelDoc &d) { return d.Raster().Apply(CImageOp::ColorizeFromRGB(rgbFile.c_str())) == 1; }},
        {"a tool's edit", rgb, [&](CZelDoc &d) { return paint(d, PixelStroke::Done, nullptr); }},
        {"the end of a pen stroke", rgb,
         [&](CZelDoc &d) {
             // The second edit changes no pixel; it only ends the stroke. The palette must be
             // right after it although the pixels were changed by the edit before.
             return paint(d, PixelStroke::GoesOn, nullptr) &&
                    d.EditPixels([](CRasterImage &) { return true; });
         }},
        {"undo of a tool's edit", rgb,
         [&](CZelDoc &d) {
             // The painting fills this list and the second edit puts its pixels back. The palette
             // must then be that of the original colours again, not that of the painted ones.
             std::vector<CPixelItem> saved;
             return paint(d, PixelStroke::Done, &saved) && d.EditPixels([&](CRasterImage &image) {
                 image.RestorePixels(saved);
                 return true;
             });
         }},
        {"vectorize an area, which keeps its binary image", rgb,
         [](CZelDoc &d) {
             // The area runs to 23 and 15, one less than the sheet's width and height. The check
             // after the run also demands that the document still holds an RGB image once the
             // vectorizing is done.
             VectorizeParams area;
             area.training = RECT{2, 2, 8, 8};
             area.area = RECT{0, 0, 23, 15};
             area.imageCopy = ImageCopy::RestoreOnCancel;
             return d.Vectorize(area) == VectorizeResult::Done;
         }},
        {"one-pixel edits, each through the image's edit scope", rgb,
         [](CZelDoc &d) {
             // EditImage returns a temporary scope that ends with the statement, so this opens and
             // closes 8 * 24 * 3 = 576 scopes. Values reach at most 40 * 2 + 23 = 103.
             for (int y = 0; y < 16; y += 2)
                 for (int x = 0; x < 24; x++)
                     for (int p = 0; p < 3; p++)
                         d.Raster().EditImage()->SetPlanePixel8(x, y, p, static_cast<BYTE>(40 * p + x));
             return true;
         }},
        {"read another RGB file", rgb, [&](CZelDoc &d) { return d.ReadImageFile(rgbFile.c_str()) == 1; }},
        {"reload", grey,
         [&](CZelDoc &d) {
             // The document starts with a grey sheet while its path names the RGB file, so the
             // reload has to bring in an image of another kind. It must also leave the image
             // unmodified, since the pixels are then those of the file.
             d.Settings().imagePath = rgbFile;
             return ReloadImage(d) == 1 && !d.IsImageModified();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CZelDoc doc;
        Take(doc, c.make());
        ASSERT_TRUE(c.run(doc));
        // Fetched after the run, since a palette left pending by pixel edits is built when the
        // image is read through the document.
        const CRasterImage &image = doc.Raster().Image();
        ASSERT_TRUE(image.IsRGB());
        // The same file name serves every case; each case writes its own pixels there before they
        // are opened.
        const RgbDisplayTables fresh = TablesOfAFreshOpen(image, dir.File("fresh.tif"));
        // Without the size checks two empty palettes would count as equal, and a failed open could
        // pass as a match.
        ASSERT_EQ(fresh.palette.size(), 768u);
        ASSERT_EQ(fresh.inverse.size(), size_t{RI_INVERSE_TABLE_BYTES});
        const RgbDisplayTables kept = DisplayTablesOf(image);
        EXPECT_TRUE(kept.palette == fresh.palette) << "palette";
        EXPECT_TRUE(kept.inverse == fresh.inverse) << "inverse table";
    }
    EXPECT_TRUE(ui.Messages().empty());
}

// The seam a person meets: an opened RGB image filtered and then reduced to
// a palette image gives the indices and colours that opening the filtered
// pixels and reducing them gives, not those of the colours before the filter.
TEST(DocImageCommands, FilterThenPaletteReductionUsesTheFilteredColours)
{
    // Two routes lead to one palette image: filter and reduce in memory, or filter, save, open and
    // reduce. Stale tables in the first route would make its indices or colours differ from the
    // second.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    const std::string scan = dir.File("scan.tif"), filtered = dir.File("filtered.tif");
    ASSERT_EQ(WriteTiffImage(scan.c_str(), ManyColours(3).get(), 1), 1);
    CZelDoc chain;
    ASSERT_TRUE(chain.OnOpenDocument(scan.c_str()));
    ASSERT_TRUE(RunImageCommand(chain, ImageCommand::MedianFilter).Succeeded());
    // The filtered pixels must be written before the reduction on the next line, because after it
    // the document holds palette indices and the RGB pixels are gone.
    ASSERT_EQ(WriteTiffImage(filtered.c_str(), &chain.Raster().Image(), 1), 1);
    ASSERT_EQ(chain.Raster().Apply(CImageOp::RGBToPalette()), 1);

    ExpectSameAsFileReduced(chain, filtered);
}

// One-pixel edits in their own scopes leave the palette to be built when
// the image is next read; RGB to Palette, which indexes by its inverse
// table, reads it too and so takes the colours of the edited pixels.
TEST(DocImageCommands, PixelEditsThenPaletteReductionUseTheEditedColours)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // The colour depends on the column alone: plane 0 gets 200 to 223, plane 1 gets 140 to 163 and
    // plane 2 gets 80 to 103. These 24 colours replace nine rows of the sheet.
    const auto edit = [](CRasterImage &image, int x, int y) {
        for (int p = 0; p < 3; p++)
            image.SetPlanePixel8(x, y, p, static_cast<BYTE>(200 - 60 * p + x));
    };
    CZelDoc chain;
    Take(chain, ManyColours(4));
    // The test needs a table that the edits can make out of date. If none existed yet, the
    // reduction would have to build one anyway and the test would prove nothing.
    ASSERT_NE(chain.Raster().Image().inverse, nullptr) << "the palette of the colours before the edits";
    // A second sheet from the same seed gets the same edits outside any document, so it carries
    // the expected pixels without touching the chain.
    std::unique_ptr<CRasterImage> edited = ManyColours(4);
    for (int y = 3; y < 12; y++)
        for (int x = 0; x < 24; x++) {
            // The scope opened here ends with the statement, so the document sees 9 * 24 = 216
            // separate edits.
            edit(*chain.Raster().EditImage(), x, y);
            edit(*edited, x, y);
        }
    // Nothing reads the chain's image between the last edit and this call; such a read would build
    // the palette early and hide a reduction that fails to do so itself.
    ASSERT_EQ(chain.Raster().Apply(CImageOp::RGBToPalette()), 1);

    const std::string file = dir.File("edited.tif");
    // Written from the separate sheet, because the chain has already lost its RGB pixels to the
    // reduction.
    ASSERT_EQ(WriteTiffImage(file.c_str(), edited.get(), 1), 1);
    ExpectSameAsFileReduced(chain, file);
}

// The conversion alone must be enough to make the document ask about the image when it closes.
TEST(DocImageCommands, ClosingAfterAConversionAsksToSave)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    Take(doc, MakeImage(8, 4, 8, 3, RI_KIND_RGB));
    ASSERT_EQ(doc.Raster().Apply(CImageOp::RGBToPalette()), 1);
    // The answer is queued before the question is put. With No, SaveModified still returns TRUE:
    // the person declined to save, which does not hold up the closing.
    ui.answers.push_back(Answer::No);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(ui.Saw("Image has been modified. Save?"));
}

// A refusal returns 0, apart from the -1 of a stopped operation. It must leave the image and its
// modified flag alone and, at this level, say nothing to the person.
TEST(DocImageCommands, RefusalsChangeNothing)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    // The document has just been made and holds no image, so both calls must cope with an empty
    // record.
    EXPECT_EQ(doc.Raster().Apply(CImageOp::MedianFilter()), 0); // no image
    EXPECT_EQ(doc.Raster().Apply(CImageOp::NegateImage()), 0);
    auto pal = MakeImage(8, 4, 8, 1, RI_KIND_PALETTE, 3);
    AddPalette(*pal);
    Take(doc, std::move(pal));
    EXPECT_EQ(doc.Raster().Apply(CImageOp::MedianFilter()), 0);
    EXPECT_EQ(doc.Raster().Apply(CImageOp::RGBToGrey()), 0);
    // Left and right are both 1, so the rectangle has no width although it spans rows.
    EXPECT_EQ(doc.Raster().Apply(CImageOp::ClassToBilevel(RECT{1, 1, 1, 3})), 0); // empty rectangle
    EXPECT_TRUE(doc.Raster().Image().IsPalette());
    EXPECT_FALSE(doc.IsImageModified());

    // An RGB image takes the median, as an earlier test shows, but not the negation or the
    // segmentation's first step.
    CZelDoc rgb;
    Take(rgb, MakeImage(8, 4, 8, 3, RI_KIND_RGB));
    EXPECT_EQ(rgb.Raster().Apply(CImageOp::NegateImage()), 0);
    EXPECT_EQ(rgb.Raster().Apply(CImageOp::SegmentationPrepass()), 0);
    EXPECT_FALSE(rgb.IsImageModified());
    EXPECT_TRUE(ui.events.empty());
}

// Both conversions are run with an allocation that fails. The old image must survive whole, so the
// new one may replace it only once it is complete.
TEST(DocImageCommands, OutOfMemoryIsReportedAndLeavesTheImage)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (bool palette : {false, true}) {
        CZelDoc doc;
        Take(doc, MakeImage(8, 4, 8, 3, RI_KIND_RGB, 90));
        // The 96 bytes are the whole sheet: 8 x 4 pixels in 3 planes.
        const std::vector<BYTE> before(doc.Raster().Image().pixels, doc.Raster().Image().pixels + 96);
        // The handles are kept rather than the contents, to show that the very same blocks stay in
        // place and were not freed and built again.
        const HGLOBAL paletteBefore = doc.Raster().Image().hPalette, inverseBefore = doc.Raster().Image().hInverse;
        {
            // The failure is confined to this block, so that the checks after it run with normal
            // allocation.
            InjectAllocFailure fail(1);
            EXPECT_EQ(
                palette ? doc.Raster().Apply(CImageOp::RGBToPalette()) : doc.Raster().Apply(CImageOp::RGBToGrey()), 0);
        }
        EXPECT_TRUE(doc.Raster().Image().IsRGB());
        EXPECT_EQ(doc.Raster().Image().hPalette, paletteBefore);
        EXPECT_EQ(doc.Raster().Image().hInverse, inverseBefore);
        EXPECT_EQ(std::vector<BYTE>(doc.Raster().Image().pixels, doc.Raster().Image().pixels + 96), before);
        EXPECT_FALSE(doc.IsImageModified());
    }
    // Exactly one message for each of the two conversions, and no progress event or second message
    // beside them.
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].text, "Not enough memory for the conversion.");
    EXPECT_EQ(ui.events[0].icon, MsgIcon::Error);
}

// Median, gradient edge, row and column minimum, negation: a dark square in a
// light field becomes a light outline on dark.
TEST(DocImageCommands, SegmentationPrepassOutlinesRegions)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    auto img = MakeImage(24, 24, 8, 1, RI_KIND_BLACK_IS_ZERO, 220);
    // The square covers columns and rows 8 to 15 with value 20 in a field of 220, so the steps lie
    // between 7 and 8 and between 15 and 16.
    Fill8(*img, [](int x, int y) { return x >= 8 && x < 16 && y >= 8 && y < 16 ? 20 : 220; });
    Take(doc, std::move(img));
    ASSERT_EQ(doc.Raster().Apply(CImageOp::SegmentationPrepass()), 1);
    EXPECT_TRUE(doc.IsImageModified());
    EXPECT_EQ(doc.Raster().Image().GetPixel8(3, 3), 0);   // flat field: 255, negated
    EXPECT_EQ(doc.Raster().Image().GetPixel8(12, 12), 0); // inside the square too
    // Column 8 lies in the first outline band, which spans 6 to 8: the marked pixel 7 and one
    // neighbour on each side.
    EXPECT_EQ(doc.Raster().Image().GetPixel8(8, 12), 255); // on the square's edge
    EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 5), 0);   // border white, negated
    // The gradient marks the pixel before each step (7 and 15); the outline
    // grows by one pixel on both sides of it, not beside it.
    std::string row;
    // The string starts at column 1, so its position 5 is column 6. The two groups of three are
    // columns 6 to 8 and 14 to 16. A value other than 0 or 255 becomes a question mark and fails
    // the comparison.
    for (int x = 1; x < 23; x++)
        row += doc.Raster().Image().GetPixel8(x, 12) == 255 ? '#'
               : doc.Raster().Image().GetPixel8(x, 12) == 0 ? '.'
                                                            : '?';
    EXPECT_EQ(row, ".....###.....###......");
    std::string column;
    for (int y = 1; y < 23; y++)
        column += doc.Raster().Image().GetPixel8(12, y) == 255 ? '#'
                  : doc.Raster().Image().GetPixel8(12, y) == 0 ? '.'
                                                               : '?';
    // The square lies the same way in both directions, so the middle column must read like the
    // middle row. A minimum taken over rows alone or columns alone would break this.
    EXPECT_EQ(column, row);
    EXPECT_TRUE(ui.events.empty());
}

// Covers a rectangle with swapped sides, one that leaves the workspace, a scaled read and a
// document without an image.
TEST(DocImageCommands, RgbReadsOverTheWorkspace)
{
    CZelDoc doc;
    Take(doc, MakeImage(6, 4, 8, 1, RI_KIND_WHITE_IS_ZERO, 40));
    BYTE out[9] = {};
    // Left 3 and right 0 are swapped on purpose. The area is 3 columns by 1 row, and 3 pixels of 3
    // bytes fill the 9 bytes of out.
    RECT r{3, 1, 0, 2};
    ASSERT_TRUE(ReadImageRectRGB(doc.Raster().Image(), doc.Workspace(), &r, out));
    // The last byte, so the read reached the end of the buffer. White is zero in this image, so
    // the stored 40 shows as 255 - 40 = 215.
    EXPECT_EQ(out[8], 215);
    // These 6 x 2 pixels would need 36 bytes and out has 9, so the refusal must come before
    // anything is written.
    RECT tooFar{0, 0, 6, 2}; // the workspace ends at column 5
    EXPECT_FALSE(ReadImageRectRGB(doc.Raster().Image(), doc.Workspace(), &tooFar, out));
    BYTE small[3];
    // Reaches exactly to the workspace's limits, 5 and 3, and is accepted. Scaled to 1 x 1 it
    // needs just the 3 bytes of small.
    RECT whole{0, 0, 5, 3};
    EXPECT_TRUE(ReadImageRectRGBScaled(doc.Raster().Image(), doc.Workspace(), &whole, small, 1, 1));

    CZelDoc empty;
    RECT any{0, 0, 2, 2};
    EXPECT_FALSE(ReadImageRectRGB(empty.Raster().Image(), empty.Workspace(), &any, out));
}

// Each refusal must return 0, and at the end no file may exist under the path: a drawing that
// fails must not leave an empty one behind.
TEST(DocImageCommands, VectorImageRefusals)
{
    TempDir dir;
    CZelDoc doc;
    const std::string path = dir.File("v.bmp");
    EXPECT_EQ(doc.SaveVectorAsImage("x", 0), 0);
    // Without a drawing surface (no window system) nothing can be drawn.
    const PixelCanvasMaker previous = SetPixelCanvasMaker(nullptr);
    EXPECT_EQ(doc.SaveVectorAsImage(path.c_str(), 0), 0);
    // Left and right are both 5, so the workspace has no width and there is nothing to make an
    // image of.
    doc.SetWorkspace(RECT{5, 5, 5, 40});
    EXPECT_EQ(doc.SaveVectorAsImage(path.c_str(), 0), 0);
    // The maker is shared by the whole program, so the earlier one goes back for the tests that
    // follow.
    SetPixelCanvasMaker(previous);
    EXPECT_FALSE(std::ifstream(path).good());
}

namespace {

// A user who presses Esc while stop is set.
class StoppingUi : public RecordingUiServices {
public:
    // The count-down fires once: with stopAfter 3 the first two questions get false and the third
    // true, which leaves 0, and 0 means no stop. It must therefore be set again before each run
    // that is to be stopped. While stop is set the count-down does not move.
    bool ProgressCancelled() override
    {
        asked++;
        return stop || (stopAfter > 0 && --stopAfter == 0);
    }
    bool stop = false;
    // After a run without a stop this is the number of places where Esc could have ended it, which
    // a later test uses to choose its stops.
    int asked = 0;      // questions so far
    int stopAfter = 0; // Esc at this question (1 the first)
};

} // namespace

// A sheet of several bands: the median shows progress and gives the same
// pixels as one pass over the whole plane; Esc leaves the image as it was.
TEST(DocImageCommands, MedianOfALargeImageReportsProgressAndStopsOnEsc)
{
    StoppingUi ui;
    ScopedUi scope(ui);
    // At 8 bits this makes 9,830,400 bytes, enough for several bands at the usual band size, which
    // this test leaves unchanged.
    auto noisy = MakeImage(65536, 150);
    ASSERT_TRUE(noisy);
    uint32_t seed = 12345;
    for (int64_t i = 0; i < noisy->GetBlockBytes(); i++) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator of this kind repeat after
        // short periods.
        noisy->pixels[i] = static_cast<BYTE>(seed >> 24);
    }
    CRasterImage whole;
    // Copied before the document takes the sheet, as the move below leaves noisy without an image.
    ASSERT_TRUE(whole.CopyFrom(*noisy, TRUE, TRUE));
    CImageArea area;
    area = {0, 0, whole.width, whole.height, 0};
    ASSERT_EQ(MedianFilterInPlace(&whole, &area, 3, 3, nullptr), 1);

    CZelDoc doc;
    Take(doc, std::move(noisy));
    const std::vector<BYTE> before(doc.Raster().Image().pixels,
                                   doc.Raster().Image().pixels + doc.Raster().Image().GetBlockBytes());
    ui.stop = true;
    // A stop gives -1, so that a caller can tell it from a refusal, which gives 0.
    EXPECT_EQ(doc.Raster().Apply(CImageOp::MedianFilter()), -1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), doc.Raster().Image().pixels))
        << "stopped: the image as it was";
    EXPECT_FALSE(doc.IsImageModified());

    ui.stop = false;
    // Drops the events of the stopped run, so that the steps counted below belong to the complete
    // one.
    ui.events.clear();
    EXPECT_EQ(doc.Raster().Apply(CImageOp::MedianFilter()), 1);
    EXPECT_TRUE(std::equal(whole.pixels, whole.pixels + whole.GetBlockBytes(), doc.Raster().Image().pixels))
        << "banded and whole-plane medians differ";
    int steps = 0;
    for (const auto &e : ui.events)
        steps += e.kind == "progress";
    EXPECT_GT(steps, 1);
}

namespace {

// The whole-image passes the banded commands must equal.
int WholeMedian(CRasterImage &image)
{
    // The filter's area names one plane, in its last member, so a colour image needs one pass per
    // plane. A plane that fails ends the whole with 0.
    for (int p = 0; p < image.planes; p++) {
        CImageArea area;
        area = {0, 0, image.width, image.height, p};
        if (MedianFilterInPlace(&image, &area, 3, 3, nullptr) != 1)
            return 0;
    }
    return 1;
}
// Also the expected result of the median and average commands on a bilevel image: both are
// compared with this dilation.
int WholeDilate(CRasterImage &image) { return image.Dilate1(); }
int WholeDespeckle(CRasterImage &image) { return image.Despeckle1(); }
int WholeAverage(CRasterImage &image) { return AverageFilter8(&image); }
int WholeSharpen(CRasterImage &image) { return SharpenImage8(&image, kSharpenKernel); }
// ImageCommand::SobelEdge is compared with this pass, so the expected pixels are those of
// LaplacianEdge8.
int WholeSobel(CRasterImage &image) { return LaplacianEdge8(&image); }
int WholeGradient(CRasterImage &image) { return GradientEdge8(&image); }
// Rows come first and the columns work on their result; if the rows fail, the columns are not run
// and the result is 0.
int WholePropagate(CRasterImage &image) { return MinFilterRows8(&image, 3) && MinFilterColumns8(&image, 3); }

} // namespace

// Each long filter runs in bands (made 16 rows high here, so that a small
// image crosses several band borders, and the last band is one, two or more
// rows): the result is byte for byte that of one pass over the whole image;
// Esc after the first, the third or the last band leaves the image as it was
// and unmarked.
TEST(DocImageCommands, BandedFiltersEqualTheWholeImagePassAndStopOnEsc)
{
    StoppingUi ui;
    ScopedUi scope(ui);
    // One byte is less than a row, so the bands fall to their smallest height. The setting is
    // shared, and the value returned here is put back at the end.
    const int64_t previous = SetFilterBandBytes(1);
    struct Case {
        const char *name;
        ImageCommand command;
        int bits, planes, kind;
        int (*whole)(CRasterImage &);
    } cases[] = {
        {"despeckle bilevel", ImageCommand::Despeckle, 1, 1, RI_KIND_BLACK_IS_ZERO, WholeDespeckle},
        {"despeckle grey", ImageCommand::Despeckle, 8, 1, RI_KIND_BLACK_IS_ZERO, WholeMedian},
        {"median grey", ImageCommand::MedianFilter, 8, 1, RI_KIND_BLACK_IS_ZERO, WholeMedian},
        {"median grey16", ImageCommand::MedianFilter, 16, 1, RI_KIND_BLACK_IS_ZERO, WholeMedian},
        {"median rgb", ImageCommand::MedianFilter, 8, 3, RI_KIND_RGB, WholeMedian},
        {"median bilevel", ImageCommand::MedianFilter, 1, 1, RI_KIND_WHITE_IS_ZERO, WholeDilate},
        {"average grey", ImageCommand::AverageFilter, 8, 1, RI_KIND_WHITE_IS_ZERO, WholeAverage},
        {"average rgb", ImageCommand::AverageFilter, 8, 3, RI_KIND_RGB, WholeAverage},
        {"average bilevel", ImageCommand::AverageFilter, 1, 1, RI_KIND_BLACK_IS_ZERO, WholeDilate},
        {"sharpen grey", ImageCommand::Sharpen, 8, 1, RI_KIND_BLACK_IS_ZERO, WholeSharpen},
        {"sharpen rgb", ImageCommand::Sharpen, 8, 3, RI_KIND_RGB, WholeSharpen},
        {"sobel", ImageCommand::SobelEdge, 8, 1, RI_KIND_BLACK_IS_ZERO, WholeSobel},
        {"gradient", ImageCommand::GradientEdge, 8, 1, RI_KIND_WHITE_IS_ZERO, WholeGradient},
        {"propagate", ImageCommand::EdgePropagate, 8, 1, RI_KIND_BLACK_IS_ZERO, WholePropagate},
    };
    for (const Case &c : cases)
        for (int height : {65, 66, 67, 80}) {
            SCOPED_TRACE(std::string(c.name) + " height " + std::to_string(height));
            auto noisy = MakeImage(53, height, c.bits, c.planes, c.kind);
            ASSERT_TRUE(noisy);
            // The height enters the seed, so each height gets its own noise, yet every run of the
            // test sees the same pixels.
            uint32_t seed = 99u + static_cast<uint32_t>(height);
            for (int64_t i = 0; i < noisy->GetBlockBytes(); i++) {
                seed = seed * 1664525u + 1013904223u;
                // Mostly dark or light with some grey, so that every filter
                // has edges and specks to act on.
                const BYTE v = static_cast<BYTE>(seed >> 24);
                // Bytes below 100 become 0, those above 156 become 255, and the 57 values between
                // stay, about a fifth. A bilevel byte holds eight pixels and is left as it came.
                noisy->pixels[i] = c.bits == 1 ? v : v < 100 ? 0 : v > 156 ? 255 : v;
            }
            CRasterImage whole;
            ASSERT_TRUE(whole.CopyFrom(*noisy, TRUE, TRUE));
            // The expected pixels come from a copy made before the document takes the sheet, so
            // both passes start from the same bytes.
            ASSERT_EQ(c.whole(whole), 1);

            CZelDoc doc;
            Take(doc, std::move(noisy));
            const int64_t bytes = doc.Raster().Image().GetBlockBytes();
            const std::vector<BYTE> before(doc.Raster().Image().pixels, doc.Raster().Image().pixels + bytes);
            // Esc after the first band, after some and after the last one.
            const int bands = (height + 15) / 16 * c.planes;
            // The three stops use one document in turn, and the complete run follows on it. Each
            // stop must leave the pixels untouched or the next comparison would fail as well.
            // Stopping at the last band shows that the result is not put in place before the final
            // question.
            for (int stopAt : {1, 3, bands}) {
                ui.stopAfter = stopAt;
                EXPECT_EQ(RunImageCommand(doc, c.command).outcome, ImageCommandResult::Stopped) << stopAt;
                EXPECT_TRUE(std::equal(before.begin(), before.end(), doc.Raster().Image().pixels))
                    << "stopped at " << stopAt << ": as it was";
                EXPECT_FALSE(doc.IsImageModified());
            }

            ui.stopAfter = 0;
            ui.events.clear();
            // Runs on the document that was stopped three times, so it also shows that a stop
            // leaves nothing behind that would hinder the next run.
            EXPECT_TRUE(RunImageCommand(doc, c.command).Succeeded());
            EXPECT_TRUE(std::equal(whole.pixels, whole.pixels + bytes, doc.Raster().Image().pixels))
                << "banded and whole-image passes differ";
            EXPECT_TRUE(doc.IsImageModified());
            EXPECT_GT(std::count_if(ui.events.begin(), ui.events.end(),
                                    [](const auto &e) { return e.kind == "progress"; }),
                      1);
        }
    SetFilterBandBytes(previous);
}

// Classification and background removal are one library call each: run on a
// copy in a worker, they give the record a direct call gives, show a busy
// bar, and Esc leaves the image as it was and unmarked.
TEST(DocImageCommands, OneCallRoutinesMatchTheDirectCallAndStopOnEsc)
{
    StoppingUi ui;
    ScopedUi scope(ui);
    // The command and the direct call must be given the same numbers: 4 and 10 for the
    // classification, while the single 20 of RemoveBackground stands for both of BackCorrect's
    // arguments.
    struct Case {
        const char *name;
        int planes, kind;
        std::function<int(CZelDoc &)> command;
        std::function<int(CRasterImage &)> direct;
    } cases[] = {
        {"classification", 3, RI_KIND_RGB, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ClassifyImage(4, 10)); },
         [](CRasterImage &i) { return ImageCluster(&i, 4, 10); }},
        {"background removal", 1, RI_KIND_BLACK_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RemoveBackground(20)); },
         [](CRasterImage &i) { return BackCorrect(&i, 20, 20); }},
        {"background removal, white is zero", 1, RI_KIND_WHITE_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RemoveBackground(20)); },
         [](CRasterImage &i) { return BackCorrect(&i, 20, 20); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = MakeImage(97, 61, 8, c.planes, c.kind);
        ASSERT_TRUE(sheet);
        uint32_t seed = 7;
        for (int64_t i = 0; i < sheet->GetBlockBytes(); i++) {
            seed = seed * 1664525u + 1013904223u;
            // A ramp of 0 to 192 that repeats every 97 bytes, the sheet's width, plus noise of 0
            // to 31. The sum is at most 223, so the mask cuts nothing off.
            sheet->pixels[i] = static_cast<BYTE>(((i % 97) * 2 + (seed >> 27)) & 0xFF);
        }
        // The record as the document holds it, and an RGB result as it shows it.
        CRasterImage direct;
        ASSERT_TRUE(direct.CopyFrom(*sheet, TRUE, TRUE));
        ASSERT_EQ(BuildDisplayPalette(direct), 1);
        ASSERT_EQ(c.direct(direct), 1);
        // The classification leaves colours other than those it was given, so the palette built
        // before the call would not do for comparing with what the document shows.
        ASSERT_EQ(BuildDisplayPalette(direct), 1);

        CZelDoc doc;
        Take(doc, std::move(sheet));
        const std::vector<BYTE> before(doc.Raster().Image().pixels,
                                       doc.Raster().Image().pixels + doc.Raster().Image().GetBlockBytes());
        // Esc comes at the first question. A single library call has no bands to stop between, so
        // the command gives up waiting for it instead.
        ui.stopAfter = 1;
        EXPECT_EQ(c.command(doc), -1);
        // The call may still be running in its worker after the command has returned. Waiting for
        // its end means that a late write to the document's image would show in the comparison
        // below, and that it does not overlap with the next run.
        WaitForRoutinesLeftRunning();
        // The comparison below reads as many bytes as before holds, so the sizes must agree first.
        ASSERT_EQ(doc.Raster().Image().GetBlockBytes(), static_cast<int64_t>(before.size()));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), doc.Raster().Image().pixels)) << "stopped: as it was";
        EXPECT_EQ(doc.Raster().Image().planes, c.planes);
        EXPECT_FALSE(doc.IsImageModified());

        ui.stopAfter = 0;
        ui.events.clear();
        EXPECT_EQ(c.command(doc), 1);
        // A range whose upper end lies below its lower end stands for a bar without a known end.
        EXPECT_LT(ui.progressUpper, ui.progressLower) << "a busy bar";
        EXPECT_TRUE(doc.IsImageModified());
        const CRasterImage &done = doc.Raster().Image();
        EXPECT_EQ(done.planes, direct.planes);
        EXPECT_EQ(done.kind, direct.kind);
        EXPECT_EQ(done.colourCount, direct.colourCount);
        ASSERT_EQ(done.GetBlockBytes(), direct.GetBlockBytes());
        EXPECT_TRUE(std::equal(direct.pixels, direct.pixels + direct.GetBlockBytes(), done.pixels));
        // Only a result that has colour tables is compared by them; the document's must then have
        // them too.
        if (direct.red) {
            ASSERT_NE(done.red, nullptr);
            EXPECT_TRUE(std::equal(direct.red, direct.red + 256, done.red));
            EXPECT_TRUE(std::equal(direct.blue, direct.blue + 256, done.blue));
        }
    }
}

namespace {

// Runs an operation with bands larger than any test image: one pass, no
// progress.
int InOneBand(const std::function<int(CRasterImage &)> &run, CRasterImage &image)
{
    // The shift needs a 64-bit one, as 1 << 40 does not fit an int. The value put back afterwards
    // is the small band size of the calling test, so the command it runs next works in bands
    // again.
    const int64_t previous = SetFilterBandBytes(int64_t{1} << 40);
    const int done = run(image);
    SetFilterBandBytes(previous);
    return done;
}

bool SameImage(const CRasterImage &a, const CRasterImage &b)
{
    // The order matters: the block sizes are compared before the pixels are read, and whether both
    // images have a palette before either one is read. A red channel is taken to mean that green
    // and blue exist too. The inverse table is not compared.
    return a.width == b.width && a.height == b.height && a.planes == b.planes &&
           a.bitsPerSample == b.bitsPerSample && a.kind == b.kind && a.GetBlockBytes() == b.GetBlockBytes() &&
           std::equal(a.pixels, a.pixels + a.GetBlockBytes(), b.pixels) && (a.red == nullptr) == (b.red == nullptr) &&
           (!a.red || (std::equal(a.red, a.red + 256, b.red) && std::equal(a.green, a.green + 256, b.green) &&
                       std::equal(a.blue, a.blue + 256, b.blue)));
}

} // namespace

// The operations that build a new image (rotation, transpose, resampling and
// the long conversions) do so in bands of rows with progress. Without Esc
// they give the record of one direct call (Pixkit's own routine, or the same
// operation in a single band); Esc at the first, a middle or the last band
// leaves the image exactly as it was and unmarked, from the menu's document
// operation and from the script line, which then fails.
TEST(DocImageCommands, NewImageOperationsShowProgressAndStopOnEsc)
{
    StoppingUi ui;
    ScopedUi scope(ui);
    const int64_t previous = SetFilterBandBytes(1); // bands of 16 rows
    // Each case names the same operation three ways: through the document, as a script line, and
    // as a direct call on a bare record that gives the expected result.
    struct Case {
        const char *name;
        int bits, planes, kind;
        std::function<int(CZelDoc &)> command;
        const char *script;
        std::function<int(CRasterImage &)> direct;
    } cases[] = {
        {"rotate 10 degrees grey", 8, 1, RI_KIND_BLACK_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(10.0f)); }, "ImageRotate 10",
         [](CRasterImage &i) { return RotateImage(&i, 10.0f, 0); }},
        {"rotate 90 degrees rgb", 8, 3, RI_KIND_RGB,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(90.0f)); }, "ImageRotate 90",
         // A quarter turn is exact: Pixkit's transpose with the rows then
         // turned upside down.
         [](CRasterImage &i) {
             // The width and height are read after the transpose, because the && finishes it
             // first; for this sheet they are then 101 and 83. Pixel (0, 0) stays at (0, 0) in the
             // transpose and ends at (0, 82), the lower left corner.
             return TransposeImage(&i) && MirrorInPlace(&i, 0, 0, i.width, i.height, 0, 1) ? 1 : 0;
         }},
        {"rotate -33 degrees bilevel, white is zero", 1, 1, RI_KIND_WHITE_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(-33.0f)); }, "ImageRotate -33",
         [](CRasterImage &i) { return RotateImage(&i, -33.0f, 0); }},
        {"rotate 45 degrees 16-bit grey", 16, 1, RI_KIND_BLACK_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(45.0f)); }, "ImageRotate 45",
         [](CRasterImage &i) { return RotateImage(&i, 45.0f, 0); }},
        {"transpose grey", 8, 1, RI_KIND_BLACK_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::TransposeImage()); }, "ImageTranspose",
         [](CRasterImage &i) { return TransposeImage(&i); }},
        {"transpose rgb", 8, 3, RI_KIND_RGB, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::TransposeImage()); },
         "ImageTranspose", [](CRasterImage &i) { return TransposeImage(&i); }},
        {"transpose bilevel", 1, 1, RI_KIND_BLACK_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::TransposeImage()); }, "ImageTranspose",
         [](CRasterImage &i) { return TransposeImage(&i); }},
        {"resample down 2 rgb", 8, 3, RI_KIND_RGB,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ResampleImage(TRUE, 2)); }, "ImageResample down 2",
         [](CRasterImage &i) { return InOneBand([](CRasterImage &j) { return ZoomImageByFactor(&j, TRUE, 2); }, i); }},
        {"resample up 3 bilevel", 1, 1, RI_KIND_BLACK_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ResampleImage(FALSE, 3)); }, "ImageResample up 3",
         [](CRasterImage &i) { return InOneBand([](CRasterImage &j) { return ZoomImageByFactor(&j, FALSE, 3); }, i); }},
        {"rgb to grey", 8, 3, RI_KIND_RGB, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RGBToGrey()); },
         "ImageConvert Greyscale",
         [](CRasterImage &i) {
             // The conversion reports a ConvertResult, turned here into the 1 or 0 that the other
             // direct calls return.
             return InOneBand([](CRasterImage &j) { return RGBToGreyImage(j) == ConvertResult::Done ? 1 : 0; }, i);
         }},
        {"rgb to palette", 8, 3, RI_KIND_RGB, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RGBToPalette()); },
         "ImageConvert Color8",
         [](CRasterImage &i) {
             return InOneBand([](CRasterImage &j) { return RGBToPaletteImage(j) == ConvertResult::Done ? 1 : 0; }, i);
         }},
        {"grey to bilevel", 8, 1, RI_KIND_BLACK_IS_ZERO,
         [](CZelDoc &d) {
             return d.Raster().Apply(CImageOp::GreyToBilevel(RECT{0, 0, 0, 0}));
         },
         "ImageConvert BiLevel",
         [](CRasterImage &i) {
             // Made anew for the call, as the document of the command is, so that no threshold
             // setting from another case can enter the comparison.
             CThresholdSettings fresh;
             return InOneBand([&](CRasterImage &j) { return fresh.GreyToBilevel(j, RECT{0, 0, 0, 0}); }, i);
         }},
        {"bilevel to grey", 1, 1, RI_KIND_WHITE_IS_ZERO,
         [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ConvertBilevelToGrey()); }, "ImageConvert Greyscale",
         [](CRasterImage &i) { return i.BilevelToGrey(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Odd sizes: bit rows end within a byte, and bands within tiles.
        auto sheet = MakeImage(83, 101, c.bits, c.planes, c.kind);
        ASSERT_TRUE(sheet);
        uint32_t seed = 11;
        for (int64_t i = 0; i < sheet->GetBlockBytes(); i++) {
            seed = seed * 1664525u + 1013904223u;
            // The ramp reaches 82 * 3 = 246 and the noise 63, so some sums pass 255 and the mask
            // wraps them: 309 becomes 53. This gives sharp jumps beside the smooth ramp.
            sheet->pixels[i] = static_cast<BYTE>(((i % 83) * 3 + (seed >> 26)) & 0xFF);
        }
        // The record as the document holds it, and an RGB result as it shows it.
        CRasterImage direct;
        ASSERT_TRUE(direct.CopyFrom(*sheet, TRUE, TRUE));
        ASSERT_EQ(BuildDisplayPalette(direct), 1);
        ASSERT_EQ(c.direct(direct), 1);
        ASSERT_EQ(BuildDisplayPalette(direct), 1);

        // Not stopped: the direct call's record, with progress.
        CZelDoc done;
        // The sheet is copied here and not handed over, since the second document takes it further
        // down. The image is put in through the edit scope, so the workspace rectangle has to be
        // brought up to its size by a call of its own.
        ASSERT_TRUE(done.Raster().EditImage()->CopyFrom(*sheet, TRUE, TRUE));
        done.UpdateWorkspaceRect();
        ui.stopAfter = 0;
        // Reset just before the run, so that afterwards it holds the questions of this one run.
        ui.asked = 0;
        ui.events.clear();
        ASSERT_EQ(c.command(done), 1);
        EXPECT_TRUE(SameImage(done.Raster().Image(), direct)) << "banded and direct results differ";
        EXPECT_TRUE(done.IsImageModified());
        EXPECT_GT(std::count_if(ui.events.begin(), ui.events.end(), [](const auto &e) { return e.kind == "progress"; }),
                  1);
        // The number of questions is measured rather than computed, as the operations divide their
        // work differently.
        const int bands = ui.asked;
        // With fewer than three the first, middle and last stops below would fall together. With 7
        // questions they are 1, (7 + 1) / 2 = 4 and 7.
        ASSERT_GE(bands, 3);

        CZelDoc doc;
        Take(doc, std::move(sheet));
        // Taken from the document and not from the sheet, so that it includes the display palette
        // the document holds for an RGB image.
        CRasterImage before;
        ASSERT_TRUE(before.CopyFrom(doc.Raster().Image(), TRUE, TRUE));
        for (int stopAt : {1, (bands + 1) / 2, bands}) {
            ui.stopAfter = stopAt;
            EXPECT_EQ(c.command(doc), -1) << "stopped at " << stopAt;
            EXPECT_TRUE(SameImage(doc.Raster().Image(), before)) << "stopped at " << stopAt << ": as it was";
            // The stop before has used up the count-down, so it is set again for the script line,
            // which asks at the same places.
            ui.stopAfter = stopAt;
            EXPECT_FALSE(doc.ExecuteScriptLine(c.script)) << "the script line fails";
            EXPECT_TRUE(SameImage(doc.Raster().Image(), before)) << "script stopped at " << stopAt << ": as it was";
            // Checked after both routes, so neither the operation nor the script line may mark an
            // image it did not change.
            EXPECT_FALSE(doc.IsImageModified());
        }
    }
    // Puts back the band size that was in force before this test, as the setting outlives it.
    SetFilterBandBytes(previous);
}
