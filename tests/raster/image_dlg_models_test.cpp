// The models of the image dialogs: the raw header dialog, contrast, palette
// (files, cells, reset), classification, image attributes, the pixel value
// dialogs and the bilevel image colours.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/UiServices.h"
#include "raster/ContrastDlgModel.h"
#include "raster/HeaderDlgModel.h"
#include "raster/ImageDlgModels.h"
#include "raster/ImageFile.h"
#include "raster/PaletteDlgModel.h"
#include "raster/PixelValueDlgModel.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

} // namespace

// The model writes the header as text and LoadImageFile reads it back, so the test ties the
// dialog's keywords to what the loader understands. The final pixel comparison covers size, skip,
// sample depth and photometric kind together.
TEST(HeaderDlgModel, SavedHeaderOpensThroughTheLoader)
{
    // The dialog's messages land in ui, and the last one is read with Messages().back(). The scope
    // object is declared after ui, so it is destroyed first and never outlives the object it
    // refers to.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // 100 bytes of something else before the image: skip -1 finds the data
    // at the end of the file.
    std::string data(100, '\x7f');
    // The byte pattern repeats every 251 samples, which does not divide the row length of 1024.
    // Row 0 starts with 0 and row 1 with 1024 * 7 % 251 = 140, so a wrong skip or row length shows
    // up in the comparison.
    for (int i = 0; i < 1024 * 1024; i++)
        data += static_cast<char>(i * 7 % 251);
    WriteFileBytes(dir.File("scan.raw"), data);

    // The defaults describe just the image written above, 1024 x 1024 samples of 8 bits, so the
    // test only has to fill in the two paths.
    CHeaderDlgModel m;
    EXPECT_EQ(m.columns, 1024);
    EXPECT_EQ(m.rows, 1024);
    EXPECT_EQ(m.planes, 1);
    EXPECT_EQ(m.bitsPerPixel, 8);
    EXPECT_EQ(m.skipBytes, -1);
    EXPECT_EQ(m.photometric, RAW_MINISWHITE);

    // Without a data path nothing is written.
    m.headerPath = dir.File("scan.hdr");
    // The refusal must come before the file is touched: the empty read below shows that no partial
    // header was left behind.
    EXPECT_FALSE(m.OnSaveHeader());
    EXPECT_EQ(ui.Messages().back(), "File names must be defined to create a header file.");
    EXPECT_EQ(ReadFileBytes(m.headerPath), "");

    m.dataPath = dir.File("scan.raw");
    ASSERT_TRUE(m.OnSaveHeader());
    EXPECT_EQ(ui.Messages().back(), "Header file saved successfully:" + m.headerPath);
    // The whole text is compared, so the order of the keywords, the CR LF line ends and the line
    // without a value for each of byte order and photometric are all fixed here.
    EXPECT_EQ(ReadFileBytes(m.headerPath), "FILENAME " + m.dataPath +
                                               "\r\nCOLS 1024\r\nROWS 1024\r\nPLANES 1\r\nBITSPERPIXEL 8\r\n"
                                               "SKIPBYTES -1\r\nLITTLEENDIAN\r\nMINISWHITE\r\n");

    CRasterImage image;
    // With skip -1 the offset comes from the file size: 1048676 bytes less 1024 * 1024 samples
    // leaves the 100 bytes in front.
    ASSERT_EQ(LoadImageFile(m.headerPath.c_str(), &image), 1);
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 1024);
    EXPECT_EQ(image.bitsPerSample, 8);
    EXPECT_EQ(image.kind, RI_KIND_WHITE_IS_ZERO);
    // The first 100 bytes are cut from the expected data, and the length is given explicitly
    // because the samples contain zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.pixels), 1024 * 1024), data.substr(100));

    // A header that cannot be created keeps the dialog open with its message.
    m.headerPath = dir.File("missing/scan.hdr");
    // Both paths are set by now, so this failure comes from the directory that does not exist and
    // not from the check for empty names.
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(ui.Messages().back(), "Can not save to the specified header file.");
}

TEST(HeaderDlgModel, BrowsingToAnExistingHeaderLoadsIt)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // The lines end in a bare LF and stand in another order than the one OnSaveHeader writes, so
    // the reader has to go by keyword and not by position.
    WriteFileBytes(dir.File("a.hdr"), "FILENAME /data/a.raw\nCOLS 300\nROWS 200\nPLANES 3\nCOLOR\nSKIPBYTES 12\n");
    CHeaderDlgModel m;
    // Names queued here are the answers of the file chooser, one for each browse. With nothing
    // queued the chooser counts as cancelled.
    ui.fileNames.push_back(dir.File("a.hdr"));
    ASSERT_TRUE(m.OnBrowseHeader());
    EXPECT_EQ(m.headerPath, dir.File("a.hdr"));
    EXPECT_EQ(m.dataPath, "/data/a.raw");
    EXPECT_EQ(m.columns, 300);
    EXPECT_EQ(m.rows, 200);
    EXPECT_EQ(m.planes, 3);
    EXPECT_EQ(m.bitsPerPixel, 8); // no line: the dialog's value stays
    EXPECT_EQ(m.skipBytes, 12);
    EXPECT_EQ(m.photometric, RAW_COLOR);

    // A new name only takes the path; a cancelled chooser changes nothing.
    ui.fileNames.push_back(dir.File("new.hdr"));
    // No file of this name exists, so there is nothing to read and the 300 columns from a.hdr
    // stay.
    ASSERT_TRUE(m.OnBrowseHeader());
    EXPECT_EQ(m.headerPath, dir.File("new.hdr"));
    EXPECT_EQ(m.columns, 300);
    // The queue is empty at this point, which is the cancelled case.
    EXPECT_FALSE(m.OnBrowseData());
    ui.fileNames.push_back("/data/b.raw");
    ASSERT_TRUE(m.OnBrowseData());
    EXPECT_EQ(m.dataPath, "/data/b.raw");
}

TEST(ContrastDlgModel, SliderValuesAreClampedLevels)
{
    CContrastDlgModel m;
    EXPECT_EQ(m.low, 0);
    EXPECT_EQ(m.high, 255);
    EXPECT_EQ(CContrastDlgModel::kSelectionColour, RGB(255, 255, 100));
    m.SetRange(30, 200);
    EXPECT_EQ(m.LowText(), "30");
    EXPECT_EQ(m.HighText(), "200");
    // Values lose their fraction and are then held to 0..255: 12.9 gives 12, and 300 gives 255. An
    // inverted slider reports negated positions, so -20.7 becomes 20 while 5 becomes -5 and ends
    // at 0. The last case leaves low at 255 and high at 0, so the two are not put in order.
    const struct {
        double left, right;
        bool inverted;
        int low, high;
    } cases[] = {
        {12.9, 99.5, false, 12, 99}, {-4, 300, false, 0, 255}, {-20.7, -250.2, true, 20, 250},
        {5, 260, true, 0, 0},        {-300, 10, true, 255, 0},
    };
    for (const auto &c : cases) {
        m.OnRangeChanged(c.left, c.right, c.inverted);
        EXPECT_EQ(m.low, c.low) << c.left;
        EXPECT_EQ(m.high, c.high) << c.right;
    }
}

TEST(PaletteFile, LinesSetTheirEntries)
{
    TempDir dir;
    // Each entry starts as 9, 9, 9 with flags 1, so an entry the reader leaves alone can be told
    // from one it sets to zero.
    PaletteEntry entries[256];
    for (int i = 0; i < 256; i++)
        entries[i] = PaletteEntry{9, 9, 9, 1};
    // Line 3 holds two numbers, values wrap at 256, CR LF and LF both read,
    // and the short file leaves the entries after it alone.
    WriteFileBytes(dir.File("a.pal"), "1 2 3\r\n300 -1 256\n7 8\n 4  5 6 trailing\n");
    ASSERT_TRUE(ReadPaletteFile(dir.File("a.pal"), entries));
    // 300 wraps to 300 - 256 = 44, -1 to 255 and 256 to 0. The incomplete third line still uses up
    // entry 2, so the fourth line goes to entry 3, not to entry 2.
    const int expected[][3] = {{1, 2, 3}, {44, 255, 0}, {9, 9, 9}, {4, 5, 6}, {9, 9, 9}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(entries[i].red, expected[i][0]) << i;
        EXPECT_EQ(entries[i].green, expected[i][1]) << i;
        EXPECT_EQ(entries[i].blue, expected[i][2]) << i;
        // The file carries no flags, so reading must keep those already in the array.
        EXPECT_EQ(entries[i].flags, 1) << i;
    }

    // Saved and opened again: the same 256 entries, written with CR LF.
    for (int i = 0; i < 256; i++)
        entries[i] = PaletteEntry{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
    ASSERT_TRUE(WritePaletteFile(dir.File("b.pal"), entries));
    const std::string bytes = ReadFileBytes(dir.File("b.pal"));
    // Two lines of nine bytes each, CR LF included, make up the 18 bytes compared.
    EXPECT_EQ(bytes.substr(0, 18), "0 255 0\r\n1 254 3\r\n");
    PaletteEntry back[256] = {};
    ASSERT_TRUE(ReadPaletteFile(dir.File("b.pal"), back));
    // The flags are left out of this comparison because the file format has no place for them.
    for (int i = 0; i < 256; i++)
        EXPECT_TRUE(back[i].red == entries[i].red && back[i].green == entries[i].green &&
                    back[i].blue == entries[i].blue)
            << i;

    RecordingUiServices ui;
    ScopedUi scope(ui);
    CPaletteDlgModel m;
    // Opening and saving report a failure with the same text, so the two checks differ only in the
    // path that fails.
    EXPECT_FALSE(m.OpenPalette(dir.File("none.pal")));
    EXPECT_EQ(ui.Messages().back(), "Error opening palette file.");
    EXPECT_FALSE(m.SavePalette(dir.File("missing/x.pal")));
    EXPECT_EQ(ui.Messages().back(), "Error opening palette file.");
}

TEST(PaletteDlgModel, PickColorChangesTheSelectedCells)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CPaletteDlgModel m;
    // A new model has no selection, and the pick fails with a message instead of falling back to
    // some entry.
    EXPECT_FALSE(m.OnPickColor(255, 255));
    EXPECT_EQ(ui.Messages().back(), "Please draw a rectangle to select color entries first.");

    // Cells of a 255 x 255 area are 16 x 16: a selection inside the first
    // cell changes entry 0 only; one across cells 17..18 and 33..34 four.
    m.entries[0].flags = 1;
    // The corners come in reverse order, as when dragging up and to the left, and must be sorted.
    // Both divide by 16 to column 0 and row 0.
    m.SetSelection(POINT{10, 12}, POINT{2, 3});
    ui.colours.push_back(RGB(10, 20, 30));
    ASSERT_TRUE(m.OnPickColor(255, 255));
    EXPECT_EQ(m.entries[0].red, 10);
    EXPECT_EQ(m.entries[0].blue, 30);
    // A new colour replaces red, green and blue but keeps the entry's flags.
    EXPECT_EQ(m.entries[0].flags, 1);
    // Entry 1 is the cell to the right and entry 16 the cell below, so these two catch a selection
    // that spills over in either direction.
    EXPECT_EQ(m.entries[1].red, 0);
    EXPECT_EQ(m.entries[16].red, 0);

    // 20 / 16 = 1 and 40 / 16 = 2, so columns 1 to 2 and rows 1 to 2 are covered. With 16 entries
    // to a row these are entries 17, 18, 33 and 34.
    m.SetSelection(POINT{20, 20}, POINT{40, 40});
    m.SetSelectedColour(RGB(1, 1, 1), 255, 255);
    int changed = 0;
    for (int i = 0; i < 256; i++)
        changed += m.entries[i].red == 1;
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(m.entries[17].red, 1);
    EXPECT_EQ(m.entries[34].red, 1);

    // The chooser cancelled: nothing changes.
    m.SetSelection(POINT{100, 100}, POINT{110, 110});
    // The only queued colour was used by the first pick, so this chooser is cancelled. The
    // selection lies in column 6 and row 6, which is entry 102.
    EXPECT_FALSE(m.OnPickColor(255, 255));
    EXPECT_EQ(m.entries[6 * 16 + 6].red, 0);
}

TEST(PaletteDlgModel, ResetByImageKindAndRangeText)
{
    CPaletteDlgModel m;
    m.entries[5] = PaletteEntry{1, 2, 3, 0};
    // Reset depends on the image's kind, so without an image it fails and the edited entry
    // survives.
    EXPECT_FALSE(m.OnReset()); // no image
    EXPECT_EQ(m.entries[5].red, 1);

    // Each case holds the expected entries 0, 1 and 100. White-is-zero reverses the grey ramp,
    // giving 255 - 100 = 155, but for bilevel images only entries 0 and 1 change places. In the
    // colour cube the low three bits are red, the next three green and the top two blue: 100 = 4 +
    // 4 * 8 + 1 * 64. Grey entries have flags 1, colour entries 0.
    struct Case {
        int bits, planes, kind;
        bool palette;
        PaletteEntry e0, e1, e100;
        const char *range;
    } cases[] = {
        {1, 1, RI_KIND_BLACK_IS_ZERO, false, {50, 50, 50, 1}, {200, 200, 200, 1}, {100, 100, 100, 1},
         "Bi-level Image Range: 0 - 1"},
        {1, 1, RI_KIND_WHITE_IS_ZERO, false, {200, 200, 200, 1}, {50, 50, 50, 1}, {100, 100, 100, 1},
         "Bi-level Image Range: 0 - 1"},
        {8, 1, RI_KIND_BLACK_IS_ZERO, false, {0, 0, 0, 1}, {1, 1, 1, 1}, {100, 100, 100, 1},
         "Image Grayscale Range: 0 - 255"},
        {8, 1, RI_KIND_WHITE_IS_ZERO, false, {255, 255, 255, 1}, {254, 254, 254, 1}, {155, 155, 155, 1},
         "Image Grayscale Range: 0 - 255"},
        {8, 1, RI_KIND_PALETTE, true, {0, 255, 0, 0}, {1, 254, 2, 0}, {100, 155, 200, 0},
         "Color Image Pixel Range: 0 - 255"},
        // Without a palette: the colour cube, entry 100 = (4 x 32, 4 x 32, 1 x 64).
        {8, 1, RI_KIND_CLASSIFIED, false, {0, 0, 0, 0}, {32, 0, 0, 0}, {128, 128, 64, 0},
         "Color Image Pixel Range: 0 - 255"},
        {8, 3, RI_KIND_RGB, false, {0, 0, 0, 0}, {32, 0, 0, 0}, {128, 128, 64, 0},
         "Color Image Pixel Range: 0 - 255"},
    };
    // One model serves all cases, so each reset also has to replace what the case before it left
    // in the entries.
    for (const Case &c : cases) {
        auto image = MakeImage(8, 8, c.bits, c.planes, c.kind);
        ASSERT_TRUE(image);
        if (c.palette) {
            AddPalette(*image);
            for (int i = 0; i < 256; i++) {
                image->red[i] = static_cast<BYTE>(i);
                image->green[i] = static_cast<BYTE>(255 - i);
                image->blue[i] = static_cast<BYTE>(2 * i);
            }
        }
        // The model gets a plain pointer while the local smart pointer keeps ownership, so it must
        // be set anew in each pass before OnReset is called.
        m.image = image.get();
        ASSERT_TRUE(m.OnReset());
        const PaletteEntry *want[] = {&c.e0, &c.e1, &c.e100};
        const int index[] = {0, 1, 100};
        for (int k = 0; k < 3; k++) {
            const PaletteEntry &got = m.entries[index[k]];
            EXPECT_TRUE(got.red == want[k]->red && got.green == want[k]->green && got.blue == want[k]->blue &&
                        got.flags == want[k]->flags)
                << c.bits << "/" << c.kind << " entry " << index[k] << ": " << int(got.red) << " "
                << int(got.green) << " " << int(got.blue) << " " << int(got.flags);
        }
        EXPECT_EQ(CPaletteDlgModel::RangeText(*image), c.range);
    }
}

TEST(ClusterDlgModel, RangesOfTheFields)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CClusterDlgModel m;
    EXPECT_EQ(m.colours, 5);
    EXPECT_EQ(m.iterations, 10);
    EXPECT_TRUE(m.OnOK());
    m.colours = 256;
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(ui.Messages().back(), "Please enter an integer between 1 and 255.");
    // One colour is within range, so the failure below can only come from the iterations, whose
    // lower limit is 2.
    m.colours = 1;
    m.iterations = 1;
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(ui.Messages().back(), "Please enter an integer between 2 and 500.");
}

TEST(ImageInfoDlgModel, TextsAndApply)
{
    // The number in the text is bits times planes, so 8 bits in 3 planes read as 24-bit. Palette
    // and classified images have the same layout and are told apart by kind alone. Three planes of
    // 16 bits have no text of their own.
    struct {
        int bits, planes, kind;
        const char *text;
    } cases[] = {
        {8, 1, RI_KIND_BLACK_IS_ZERO, "8-bit Greyscale"},   {8, 3, RI_KIND_RGB, "24-bit True Color"},
        {8, 1, RI_KIND_PALETTE, "8-bit Palette Color"},     {8, 1, RI_KIND_CLASSIFIED, "8-bit Classified Color"},
        {1, 1, RI_KIND_WHITE_IS_ZERO, "1-bit Bilevel/Monochrome"}, {16, 1, RI_KIND_BLACK_IS_ZERO, "16-bit Greyscale"},
        {16, 3, RI_KIND_RGB, "Unknown image type"},
    };
    for (const auto &c : cases) {
        auto image = MakeImage(4, 3, c.bits, c.planes, c.kind);
        ASSERT_TRUE(image);
        EXPECT_EQ(CImageInfoDlgModel::TypeText(*image), c.text);
    }
    auto offset = MakeImage(4, 3, 16, 1, RI_KIND_BLACK_IS_ZERO);
    offset->sampleOffset = 32768; // signed samples, as the readers store them
    EXPECT_EQ(CImageInfoDlgModel::TypeText(*offset), "16-bit Signed Greyscale");
    EXPECT_EQ(CImageInfoDlgModel::UnitText(2), "Inch");
    EXPECT_EQ(CImageInfoDlgModel::UnitText(3), "Centimeter");
    // Codes other than 2 and 3 fall back to Pixel, which UnitOf turns into 1, so a code such as 7
    // does not survive the way there and back.
    EXPECT_EQ(CImageInfoDlgModel::UnitText(7), "Pixel");
    EXPECT_EQ(CImageInfoDlgModel::UnitOf("Centimeter"), 3);
    EXPECT_EQ(CImageInfoDlgModel::UnitOf("Inch"), 2);
    EXPECT_EQ(CImageInfoDlgModel::UnitOf("Pixel"), 1);

    auto image = MakeImage(40, 30, 8, 1, RI_KIND_BLACK_IS_ZERO);
    image->xResolution = 300.0f;
    image->resolutionUnit = 2;
    CImageInfoDlgModel m;
    m.SetImage(*image);
    EXPECT_EQ(m.columns, 40);
    EXPECT_EQ(m.rows, 30);
    EXPECT_EQ(m.bits, 8);
    EXPECT_EQ(m.planes, 1);
    EXPECT_EQ(m.resolution, 300.0);
    EXPECT_EQ(m.unitText, "Inch");

    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Rejected text gives a message; the valid number that follows shows that the model can still
    // be used.
    EXPECT_FALSE(m.TakeResolution("abc"));
    EXPECT_EQ(ui.Messages().back(), "Please enter a number.");
    ASSERT_TRUE(m.TakeResolution("118.5"));
    m.unitText = "Centimeter";
    EXPECT_FALSE(m.Apply(*image)); // the box not ticked
    EXPECT_EQ(image->xResolution, 300.0f);
    m.apply = true;
    // The single resolution of the dialog goes to both axes, and the unit text is turned back into
    // its code. 118.5 is exact in a float, so plain equality holds.
    ASSERT_TRUE(m.Apply(*image));
    EXPECT_EQ(image->xResolution, 118.5f);
    EXPECT_EQ(image->yResolution, 118.5f);
    EXPECT_EQ(image->resolutionUnit, 3);
}

TEST(PixelValueDlgModels, TextsRangesAndColours)
{
    // The value text by kind; Reverse twice gives the first text again.
    const struct {
        int kind;
        const char *zero, *one;
    } texts[] = {{RI_KIND_WHITE_IS_ZERO, "0 (White)", "1 (Black)"},
                 {RI_KIND_BLACK_IS_ZERO, "0 (Black)", "1 (White)"},
                 {RI_KIND_PALETTE, "0 (Black)", "1 (White)"}};
    // A two-colour palette image is described like black-is-zero; only white-is-zero swaps the
    // words.
    for (const auto &t : texts) {
        CPixValueDlgModel m;
        m.kind = t.kind;
        EXPECT_EQ(m.Text(), t.zero);
        m.OnReverse();
        EXPECT_EQ(m.Text(), t.one);
        m.OnReverse();
        EXPECT_EQ(m.Text(), t.zero);
    }

    RecordingUiServices ui;
    ScopedUi scope(ui);
    CPix8DlgModel pix8;
    EXPECT_TRUE(pix8.TakeValue("255"));
    EXPECT_EQ(pix8.value, 255);
    // Values just outside each end, a word and an empty text are all refused, and the 255 taken
    // before must stay.
    for (const char *bad : {"256", "-1", "x", ""}) {
        EXPECT_FALSE(pix8.TakeValue(bad)) << bad;
        EXPECT_EQ(pix8.value, 255);
    }
    EXPECT_EQ(ui.Messages().back(), "Please enter an integer between 0 and 255.");
    CPixRGBDlgModel rgb;
    // The three fields are taken together or not at all: the valid 10 is not stored when 256
    // fails.
    EXPECT_FALSE(rgb.TakeValues("10", "256", "30"));
    EXPECT_EQ(rgb.Colour(), RGB(0, 0, 0)); // nothing taken
    ASSERT_TRUE(rgb.TakeValues("10", "20", "30"));
    EXPECT_EQ(rgb.Colour(), RGB(10, 20, 30));

    // The foreground is the colour of the black pixels: entry 1 for kind 0,
    // entry 0 for every other kind.
    PaletteEntry palette[2] = {{50, 50, 50, 1}, {200, 200, 200, 1}};
    // Here 0 is black, so the foreground is entry 0; for white-is-zero below the same palette
    // gives the colours the other way round.
    CImageColorDlgModel kind1(palette, RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(kind1.foreground, RGB(50, 50, 50));
    EXPECT_EQ(kind1.background, RGB(200, 200, 200));
    CImageColorDlgModel kind0(palette, RI_KIND_WHITE_IS_ZERO);
    EXPECT_EQ(kind0.foreground, RGB(200, 200, 200));
    EXPECT_EQ(kind0.background, RGB(50, 50, 50));
    EXPECT_EQ(CImageColorDlgModel::ForegroundEntry(RI_KIND_PALETTE), 0);
    // A null palette is accepted and leaves the foreground black.
    CImageColorDlgModel none(nullptr, 1);
    EXPECT_EQ(none.foreground, RGB(0, 0, 0));
    // A cancelled chooser leaves the colour.
    EXPECT_FALSE(kind1.OnForeground());
    EXPECT_EQ(kind1.foreground, RGB(50, 50, 50));
    ui.colours.push_back(RGB(1, 2, 3));
    EXPECT_TRUE(kind1.OnBackground());
    EXPECT_EQ(kind1.background, RGB(1, 2, 3));
}
