// Character recognition: sampling, similarity, training and recognition of
// synthetic glyphs, ".ocr" files, the archive record, and the reading of
// text blocks into notes.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "vector/Box.h"
#include "vector/Note.h"
#include "vectorize/CharRecog.h"
#include "vectorize/TextNotes.h"

namespace {

// Right and bottom are exclusive wherever a glyph is drawn: DrawGlyph loops to < right and <
// bottom, so R(10, 0, 20, 40) spans x 10 to 19.
RECT R(int l, int t, int r, int b)
{
    RECT x;
    SetRect(&x, l, t, r, b);
    return x;
}

// A 5 x 7 font of the letters and digits, one byte a row, bit 4 leftmost.
const char kGlyphCodes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Rows run parallel to kGlyphCodes: 0 to 25 are 'A' to 'Z' and 26 to 35 are '0' to '9', so '7' is
// 26 + 7 = 33. The tests use these indexes as plain numbers, so reordering either table breaks
// them. 0x0E is 01110 and blackens the three middle columns.
const uint8_t kGlyphs[36][7] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Draws glyph g scaled into a bilevel image whose set bits are black
// (kind 0), top-left at (x, y); returns the glyph's rectangle. noise flips
// that share of the rectangle's pixels.
RECT DrawGlyph(CRasterImage &img, int g, int x, int y, int scale, double noise = 0.0, std::mt19937 *rng = nullptr)
{
    // Bits are set but not cleared here, so the area must be blank beforehand. Division maps
    // pixels back to font cells: at scale 4, columns 4 to 7 give col / scale = 1 and test 0x10 >>
    // 1 = 0x08.
    for (int row = 0; row < 7 * scale; row++)
        for (int col = 0; col < 5 * scale; col++)
            if (kGlyphs[g][row / scale] & (0x10 >> (col / scale)))
                img.SetPixel1(x + col, y + row, 1);
    // The rectangle is the whole 5 x 7 cell, not the ink. An 'I', whose outer columns are empty,
    // still gets 20 x 28 at scale 4, so the glyphs of one scale share one size.
    const RECT r = R(x, y, x + 5 * scale, y + 7 * scale);
    // The generator is drawn from just for noisy glyphs, once per pixel in row order, so a fixed
    // seed gives the same flips on each run. Flips go both ways, ink to paper and paper to ink,
    // and stay inside the rectangle.
    if (noise > 0.0 && rng) {
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int py = r.top; py < r.bottom; py++)
            for (int px = r.left; px < r.right; px++)
                if (u(*rng) < noise)
                    img.SetPixel1(px, py, !img.GetPixel1(px, py));
    }
    return r;
}

void UseImage(CZelDoc &doc, const CRasterImage &img)
{
    // A failed ASSERT leaves just this helper and the calling test goes on, which is also why the
    // helper must return void.
    ASSERT_TRUE(doc.Raster().EditImage()->CopyFrom(img, 1, 1));
}

std::unique_ptr<CRasterImage> Bilevel(int w, int h)
{
    // White is zero and the page is filled with 0, so it starts all white and a bit set by
    // DrawGlyph is ink.
    return MakeImage(w, h, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
}

// The 36 glyphs trained at scale 4 from a clean image.
void Train(CZelDoc &doc, CCharList &set)
{
    // Each glyph has a slot 30 wide: glyph g starts at 5 + 30g and is 20 wide, leaving 10 clear
    // pixels before the next. The 28 rows from y 5 end at 33, within the height of 40.
    auto img = Bilevel(36 * 30, 40);
    std::vector<RECT> rects;
    for (int g = 0; g < 36; g++)
        rects.push_back(DrawGlyph(*img, g, 5 + g * 30, 5, 4));
    // The sheet must be complete and in the document before the first AddTrainingChar, which
    // samples from the document's image. It stays there afterwards, so a test that goes on with
    // the same document sets its own image again.
    UseImage(doc, *img);
    // The cells are checked, not the pointer, because AddTrainingChar returns a character even
    // when sampling failed, as the WithoutImage test shows.
    for (int g = 0; g < 36; g++)
        ASSERT_TRUE(
            set.AddTrainingChar(doc.Raster().Image(), doc.Raster().Thresholds(), rects[g], kGlyphCodes[g])->HasCells());
}

} // namespace

// ---- Sampling and similarity ----

TEST(CharSample, TallRectangleSamplesACentredSquare)
{
    // The bar fills its rectangle completely, so a grid stretched to fit would read 1 in all 16
    // cells. The expected single column shows that the taller side, 40, sets the step in both
    // directions: 40 / 4 = 10. Grid columns 0 and 1 then fall left of the bar and column 3 falls
    // right of it.
    auto img = Bilevel(40, 50);
    for (int y = 0; y < 40; y++)
        for (int x = 10; x < 20; x++)
            img->SetPixel1(x, y, 1);
    CThresholdSettings thresholds;
    CChar c;
    ASSERT_TRUE(c.SampleFromImage(*img, thresholds, R(10, 0, 20, 40), 'I', 4, 4));
    EXPECT_EQ(c.m_code, 'I');
    // Step 10, centre (15, 20): rows at y 1, 11, 20, 30; only the column at
    // x 15 lies inside the rectangle.
    const std::vector<BYTE> expected = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    EXPECT_EQ(c.m_cells, expected);
}

TEST(CharSample, RefusalsAndImageKinds)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CThresholdSettings thresholds;
    auto img = Bilevel(10, 10);
    CChar c;
    // A marker value: a refused sample must leave the code at 5 and the cells empty, so the checks
    // in the loop also catch a half-done change.
    c.m_code = 5;
    // The refused grids are zero, unequal, negative and one above the limit. The pair -4, -4
    // matters because its product is a valid-looking 16, so each side has to be tested by itself.
    for (auto wh : {std::pair<int, int>{0, 0}, {4, 5}, {-4, -4}, {kMaxCharGrid + 1, kMaxCharGrid + 1}}) {
        EXPECT_FALSE(c.SampleFromImage(*img, thresholds, R(0, 0, 10, 10), 1, wh.first, wh.second));
        EXPECT_EQ(c.m_code, 5);
        EXPECT_FALSE(c.HasCells());
    }
    // A bad grid is refused silently, while a missing image is reported. This check has to come
    // before the call with the empty image, which adds a message.
    EXPECT_TRUE(ui.Messages().empty());
    CRasterImage none;
    EXPECT_FALSE(c.SampleFromImage(none, thresholds, R(0, 0, 10, 10), 1, 4, 4));
    EXPECT_TRUE(ui.Saw("Image is needed for OCR training."));

    // Palette and RGB images give the low byte of the sample: the index,
    // or the blue component.
    auto pal = MakeImage(8, 8, 8, 1, RI_KIND_PALETTE, 0x17);
    ASSERT_TRUE(c.SampleFromImage(*pal, thresholds, R(0, 0, 8, 8), 1, 2, 2));
    EXPECT_EQ(c.m_cells, (std::vector<BYTE>{0x17, 0x17, 0x17, 0x17}));
    auto rgb = MakeImage(8, 8, 8, 3, RI_KIND_RGB, 0);
    // Blue alone is set to 0x44 and the other components keep the fill value 0, so a cell of 0x44
    // cannot have come from red or green.
    Fill8(*rgb, [](int, int) { return 0x44; }, 2);
    ASSERT_TRUE(c.SampleFromImage(*rgb, thresholds, R(0, 0, 8, 8), 1, 2, 2));
    EXPECT_EQ(c.m_cells, (std::vector<BYTE>{0x44, 0x44, 0x44, 0x44}));

    // A grey image with a stored threshold: the dark side is foreground.
    auto grey = MakeImage(8, 8, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    Fill8(*grey, [](int x, int) { return x < 4 ? 10 : 250; });
    // The value 10 lies within 0 to 100 and becomes 1, and 250 lies outside and becomes 0. With
    // the dark half on the left, both rows of the 2 x 2 grid read 1, 0.
    thresholds.greyLow = 0;
    thresholds.greyHigh = 100;
    ASSERT_TRUE(c.SampleFromImage(*grey, thresholds, R(0, 0, 8, 8), 1, 2, 2));
    EXPECT_EQ(c.m_cells, (std::vector<BYTE>{1, 0, 1, 0}));

    // Rectangles beyond the int range stay defined.
    EXPECT_TRUE(c.SampleFromImage(*img, thresholds, R(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 1, 8, 8));
}

TEST(CharSimilarity, Cases)
{
    // Cells are assigned directly, without SetGrid, so the caller must pass exactly 2 x 2 = 4 of
    // them, in row order.
    const auto make = [](std::vector<BYTE> cells, int code = 0) {
        auto c = std::make_unique<CChar>();
        c->m_code = code;
        c->m_width = 2;
        c->m_height = 2;
        c->m_cells = std::move(cells);
        return c;
    };
    auto a = make({1, 0, 0, 1});
    EXPECT_EQ(a->Similarity(*make({1, 0, 0, 1})), 1.0f);
    // Two cells are set in both grids, one differs, and three are set in at least one of them: (2
    // - 1) / 3. The expected value is written as the same float expression because EXPECT_EQ
    // compares exactly.
    EXPECT_EQ(a->Similarity(*make({1, 1, 0, 1})), (2.0f - 1.0f) / 3.0f);
    EXPECT_EQ(make({0, 0, 0, 0})->Similarity(*a), -1.0f);
    // Two blank grids have no set cell to divide by, and the result is a defined -1, not a perfect
    // match.
    EXPECT_EQ(make({0, 0, 0, 0})->Similarity(*make({0, 0, 0, 0})), -1.0f);
    CChar empty;
    // A character without cells scores 0 from either side, which ranks above the -1 of a blank
    // grid. CharRecognize relies on this order.
    EXPECT_EQ(a->Similarity(empty), 0.0f);
    EXPECT_EQ(empty.Similarity(*a), 0.0f);
}

TEST(CharRecognize, Cases)
{
    CCharList set;
    // The set's grid has to agree with that of the sample, or Recognize answers -1 whatever the
    // cells hold.
    set.m_gridWidth = set.m_gridHeight = 2;
    CChar sample;
    sample.SetGrid(2, 2);
    sample.m_cells = {1, 0, 0, 1};
    EXPECT_EQ(set.Recognize(sample), -1); // nothing trained

    // Both characters get the same cells, so both score 1 against the sample and the tie must go
    // to the one added first.
    for (int code : {'x', 'y'}) {
        CChar *c = set.NewChar();
        c->m_code = code;
        c->SetGrid(2, 2);
        c->m_cells = {1, 0, 0, 1};
    }
    set.NewChar()->m_code = 'z'; // no cells: scores 0
    EXPECT_EQ(set.Recognize(sample), 'x'); // equal grids: the earlier one

    CChar blank;
    blank.SetGrid(2, 2);
    EXPECT_EQ(set.Recognize(blank), 'z'); // -1 against every grid, 0 against the empty one
    // Without 'z' the remaining characters both score -1 against the blank sample. That is too low
    // to count as a match, so the answer is -1 for "none" and not 'x'.
    set.DeleteAt(2);
    EXPECT_EQ(set.Recognize(blank), -1);

    CChar bigger;
    bigger.SetGrid(3, 3);
    // One cell is set so that the sample is not blank, and the -1 below comes from the 3 x 3 grid
    // meeting a 2 x 2 set.
    bigger.m_cells[0] = 1;
    EXPECT_EQ(set.Recognize(bigger), -1);
    EXPECT_EQ(set.Recognize(CChar()), -1);

    // The set holds two characters here, so index 7 is past the end and must be ignored. Removing
    // index 0 then moves 'y' down to the front and leaves nothing at index 1.
    set.DeleteAt(7);
    set.DeleteAt(0);
    EXPECT_EQ(set.GetAt(0)->m_code, 'y');
    EXPECT_EQ(set.GetAt(1), nullptr);
}

TEST(CharRecognize, NoisyCopiesOfTrainedGlyphs)
{
    CZelDoc doc;
    CCharList set;
    Train(doc, set);
    ASSERT_EQ(set.GetCount(), 36);

    // Ten copies of each glyph at three sizes, shifted about, a tenth of
    // their pixels flipped.
    std::mt19937 rng(113);
    std::uniform_int_distribution<int> shift(0, 3);
    // Scale 4 is the trained size, while 3 and 5 show that recognition does not depend on the size
    // of the glyph.
    const int scales[] = {4, 3, 5};
    // Each copy has a slot of 40 x 45. The largest is 25 x 35 and starts at most 3 + 3 = 6 pixels
    // in, so it ends by 31 and 41 and cannot touch its neighbours.
    auto img = Bilevel(36 * 40, 10 * 45);
    struct Copy {
        RECT rect;
        int glyph;
    };
    std::vector<Copy> copies;
    for (int g = 0; g < 36; g++)
        for (int i = 0; i < 10; i++)
            copies.push_back({DrawGlyph(*img, g, 3 + g * 40 + shift(rng), 3 + i * 45 + shift(rng), scales[i % 3], 0.10, &rng), g});
    CZelDoc noisy;
    UseImage(noisy, *img);
    int right = 0;
    for (const Copy &c : copies) {
        CChar sample;
        // The sample is taken with the set's own grid, since another size would be refused. Its
        // code of -1 matches no trained character; the answer comes from the cells alone.
        ASSERT_TRUE(sample.SampleFromImage(noisy.Raster().Image(), noisy.Raster().Thresholds(), c.rect, -1,
                                           set.m_gridWidth, set.m_gridHeight));
        right += set.Recognize(sample) == kGlyphCodes[c.glyph];
    }
    // Integer arithmetic avoids rounding: of 360 copies, right * 100 must reach 34200, so at least
    // 342 have to be read correctly and 18 may miss.
    EXPECT_GE(right * 100, 95 * static_cast<int>(copies.size())) << right << " of " << copies.size();
}

TEST(CharTraining, WithoutImage)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    CCharList set;
    // Training without an image still appends a character and returns it, so callers must check
    // HasCells and not just the pointer.
    CChar *c = set.AddTrainingChar(doc.Raster().Image(), doc.Raster().Thresholds(), R(0, 0, 10, 10), 'Q');
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->HasCells());
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_TRUE(ui.Saw("Image is needed for OCR training."));

    TempDir dir;
    ASSERT_TRUE(set.WriteOcrFile(dir.File("e.ocr").c_str()));
    // The character without cells is left out of the text file: END follows the grid line at once.
    // The empty description still takes its own line, since the reader goes by line position, and
    // 32 32 is the default grid of a new set.
    EXPECT_EQ(ReadFileBytes(dir.File("e.ocr")), "ZEL OCR FILE\r\n\r\n32 32\r\nEND");
    CArchive out;
    // Unlike the text file, the archive keeps the empty character, so the count and the order of
    // the set survive in a project.
    set.Serialize(out);
    const std::vector<uint8_t> &b = out.GetBuffer();
    // count, class tag of "CChar", code 0xFFFF, width 0, height 0.
    ASSERT_GE(b.size(), 2u + 11u + 10u);
    // Two bytes of count and 11 of class tag put the record at offset 13; its code word and two
    // 4-byte sizes end at 23. The code is 0xFFFF and not 'Q' because a refused sample leaves the
    // initial -1 in place.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 13, b.begin() + 23),
              (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// ---- ".ocr" files ----

class OcrFiles : public ::testing::Test {
protected:
    TempDir dir;
    RecordingUiServices ui;
    // Declared after ui on purpose: members are built in order and destroyed in reverse, so the
    // scope ends while the recorder it refers to still exists.
    ScopedUi scope{ui};

    // A set of two 2 x 2 characters.
    static void Fill(CCharList &set)
    {
        set.m_gridWidth = set.m_gridHeight = 2;
        set.m_description = "Two marks";
        // The second character holds 255 and 7 so that a file format reduced to 0 and 1 would fail
        // the round trip.
        const std::vector<BYTE> cells[2] = {{1, 0, 0, 1}, {0, 255, 7, 0}};
        for (int i = 0; i < 2; i++) {
            CChar *c = set.NewChar();
            c->m_code = 'a' + i;
            c->SetGrid(2, 2);
            c->m_cells = cells[i];
        }
    }
};

TEST_F(OcrFiles, RoundTrip)
{
    CCharList set;
    Fill(set);
    // The description has one line in the file. A line break written as it stands would push "line
    // two" into the place of the grid, so the writer turns it into a space.
    set.m_description = "line one\nline two";
    const std::string path = dir.File("s.ocr");
    ASSERT_TRUE(set.WriteOcrFile(path.c_str()));
    // A successful write also makes the file the set's path, as a successful read does further
    // down.
    EXPECT_EQ(set.m_path, path);
    EXPECT_EQ(ReadFileBytes(path), "ZEL OCR FILE\r\nline one line two\r\n2 2\r\n97\r\n1\r\n0\r\n0\r\n1\r\n98\r\n0\r\n255\r\n7\r\n0\r\nEND");

    CCharList back;
    ASSERT_TRUE(back.ReadOcrFile(path.c_str()));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.m_description, "line one line two");
    EXPECT_EQ(back.m_gridWidth, 2);
    EXPECT_EQ(back.GetAt(1)->m_code, 'b');
    EXPECT_EQ(back.GetAt(1)->m_cells, set.GetAt(1)->m_cells);
    EXPECT_EQ(back.m_path, path);

    // The directory does not exist, so the file cannot be created; the failure must be both
    // returned and reported.
    EXPECT_FALSE(set.WriteOcrFile(dir.File("no/such/dir/x.ocr").c_str()));
    EXPECT_TRUE(ui.Saw("Error saving OCR file."));
}

TEST_F(OcrFiles, ReaderTable)
{
    // Position decides what a bad line means. Where a code is expected, text that is no number
    // ends the list and the read succeeds; where a cell is expected, it fails the whole read. The
    // codes 1 and 2 in a row mean that the set was left as it was.
    struct Case {
        const char *name;
        std::string bytes;
        BOOL result;
        std::vector<int> codes; // of the set afterwards
        const char *message;
    } cases[] = {
        {"CR LF and header in other case", "zel ocr File\r\nd\r\n1 2\r\n65\r\n1\r\n0\r\nEND", TRUE, {65}, nullptr},
        {"no END", "ZEL OCR FILE\nd\n1 1\n65\n1\n66\n0\n", TRUE, {65, 66}, nullptr},
        {"a line that is no number ends the list", "ZEL OCR FILE\nd\n1 1\n65\n1\nx\n66\n0\n", TRUE, {65}, nullptr},
        {"cells cut short", "ZEL OCR FILE\nd\n1 2\n65\n1\n", FALSE, {1, 2}, nullptr},
        {"a cell that is no number", "ZEL OCR FILE\nd\n1 1\n65\nx\n", FALSE, {1, 2}, nullptr},
        {"oversized grid", "ZEL OCR FILE\nd\n1000 1000\nEND", FALSE, {1, 2}, nullptr},
        {"zero grid", "ZEL OCR FILE\nd\n0 1\nEND", FALSE, {1, 2}, nullptr},
        {"no grid line", "ZEL OCR FILE\nd\n", FALSE, {1, 2}, nullptr},
        {"no description", "ZEL OCR FILE\n", FALSE, {1, 2}, nullptr},
        {"header without line end", "ZEL OCR FILE", FALSE, {1, 2}, "Invalid OCR file."},
        {"other header", "ZEL OCR FILES\nd\n1 1\nEND", FALSE, {1, 2}, "Invalid OCR file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so messages of the one before would otherwise be
        // found in this one.
        ui.events.clear();
        const std::string path = dir.File("t.ocr");
        WriteFileBytes(path, c.bytes);
        CCharList set;
        // The path, the two codes and the 32 x 32 grid all differ from what the files hold, so a
        // reader that changes the set before it has seen the whole file is caught.
        set.m_path = "before.ocr";
        for (int code : {1, 2}) {
            CChar *ch = set.NewChar();
            ch->m_code = code;
            ch->SetGrid(32, 32);
        }
        EXPECT_EQ(set.ReadOcrFile(path.c_str()), c.result);
        std::vector<int> codes;
        for (int i = 0; i < set.GetCount(); i++)
            codes.push_back(set.GetAt(i)->m_code);
        EXPECT_EQ(codes, c.codes);
        // A read replaces the set entirely or not at all: on success the characters, description
        // and path are new, on failure path and grid are still the old ones.
        if (c.result) {
            EXPECT_EQ(set.m_description, "d");
            EXPECT_EQ(set.m_path, path);
        } else {
            EXPECT_EQ(set.m_path, "before.ocr");
            EXPECT_EQ(set.m_gridWidth, 32);
        }
        // A null message demands silence. A wrong header is reported, while a fault in the body
        // shows up just in the return value.
        if (c.message)
            EXPECT_TRUE(ui.Saw(c.message));
        else
            EXPECT_TRUE(ui.Messages().empty());
    }
    CCharList set;
    // A file that cannot be opened has its own message, distinct from the one for a wrong header.
    EXPECT_FALSE(set.ReadOcrFile(dir.File("missing.ocr").c_str()));
    EXPECT_TRUE(ui.Saw("Error reading OCR file."));
}

TEST_F(OcrFiles, LargeSetReadsWithinTheGrid)
{
    // A sample of a set read with a 16 x 16 grid is refused when it is 32 x 32.
    std::string text = "ZEL OCR FILE\r\nsmall\r\n16 16\r\n88\r\n";
    // 256 lines fill the 16 x 16 grid exactly. Every third cell from the first is 1, so the
    // character is not blank and can score above 0.
    for (int i = 0; i < 256; i++)
        text += (i % 3 ? "0\r\n" : "1\r\n");
    WriteFileBytes(dir.File("g.ocr"), text);
    CCharList set;
    ASSERT_TRUE(set.ReadOcrFile(dir.File("g.ocr").c_str()));
    CChar sample;
    sample.SetGrid(32, 32);
    sample.m_cells[0] = 1;
    EXPECT_EQ(set.Recognize(sample), -1);
    CChar same;
    same.SetGrid(16, 16);
    // With the trained cells copied the score is 1, which shows that the earlier -1 came from the
    // grid size and not from a set that failed to load.
    same.m_cells = set.GetAt(0)->m_cells;
    EXPECT_EQ(set.Recognize(same), 88);
}

// ---- Archive ----

TEST(OcrArchive, GoldenBytes)
{
    CCharList set;
    set.m_gridWidth = set.m_gridHeight = 2;
    CChar *a = set.NewChar();
    a->m_code = 'A';
    a->SetGrid(2, 2);
    a->m_cells = {1, 0, 0, 1};
    set.NewChar(); // code -1, no cells
    set.m_description = "d";
    CArchive out;
    set.Serialize(out);
    // The bytes are spelled out because they are the stored format: a change in order or width
    // would make existing records unreadable. Numbers are little-endian. The first character names
    // its class in full and the second refers back to it with 0x8001, the high bit marking a class
    // already seen.
    const std::vector<uint8_t> expected = {
        0x02, 0x00,                                     // two characters
        0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'C', 'C', 'h', 'a', 'r', // new class, schema 1
        0x41, 0x00, 0x02, 0, 0, 0, 0x02, 0, 0, 0, 1, 0, 0, 1,          // 'A', 2 x 2, cells
        0x01, 0x80,                                     // the class again
        0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,             // -1 as a word, 0 x 0
        0x02, 0, 0, 0, 0x02, 0, 0, 0,                   // grid
        0x00,                                           // empty path
        0x01, 'd',                                      // description
    };
    EXPECT_EQ(out.GetBuffer(), expected);

    CCharList back;
    // Loading starts from the literal bytes, not from the buffer just written, so writer and
    // reader cannot drift together unnoticed.
    CArchive in(expected);
    back.Serialize(in);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(0)->m_cells, a->m_cells);
    // The code is stored as 16 bits and read back unsigned, so -1 returns as 65535. Code that
    // looks for -1 will not find it after loading.
    EXPECT_EQ(back.GetAt(1)->m_code, 65535);
    EXPECT_EQ(back.m_description, "d");
    EXPECT_EQ(back.m_gridWidth, 2);
}

TEST(OcrArchive, DamagedRecordsLeaveTheSetAsItWas)
{
    CCharList set;
    set.m_gridWidth = set.m_gridHeight = 2;
    CChar *a = set.NewChar();
    a->SetGrid(2, 2);
    a->m_cells = {1, 1, 1, 1};
    CArchive out;
    set.Serialize(out);
    const std::vector<uint8_t> good = out.GetBuffer();

    std::vector<std::vector<uint8_t>> bad;
    // Every proper prefix is tried, from the empty record to the one short of its last byte, so
    // running out of data is met in each field.
    for (size_t cut = 0; cut < good.size(); cut++)
        bad.emplace_back(good.begin(), good.begin() + cut);
    std::vector<uint8_t> bigGrid = good; // the set's grid 300
    // The record ends with width (4), height (4), an empty path (1) and an empty description (1),
    // so the width starts 10 bytes from the end. 0x2C, 0x01 is 0x012C = 300. Adding a character to
    // the path or description would shift these offsets.
    bigGrid[good.size() - 10] = 0x2C;
    bigGrid[good.size() - 9] = 0x01;
    bad.push_back(bigGrid);
    std::vector<uint8_t> otherGrid = good; // a 2 x 2 character in a 1 x 2 set
    otherGrid[good.size() - 10] = 1;
    bad.push_back(otherGrid);
    // The sizes announce 4096 * 4096 = 16777216 cells, but the record stops right after them, so
    // the claim must not be taken at its word.
    std::vector<uint8_t> hugeChar = {0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'C', 'C', 'h', 'a', 'r',
                                     0x41, 0x00, 0x00, 0x10, 0, 0, 0x00, 0x10, 0, 0}; // 4096 x 4096
    bad.push_back(hugeChar);

    for (const auto &bytes : bad) {
        // Loading may not touch the set until the whole record has been read and checked. The
        // marker code, the description and the default grid of 32 would show any early change
        // after the throw.
        CCharList target;
        target.m_description = "kept";
        target.NewChar()->m_code = 9;
        CArchive in(bytes);
        EXPECT_THROW(target.Serialize(in), CArchiveException);
        ASSERT_EQ(target.GetCount(), 1);
        EXPECT_EQ(target.GetAt(0)->m_code, 9);
        EXPECT_EQ(target.m_description, "kept");
        EXPECT_EQ(target.m_gridWidth, 32);
    }
}

// ---- Text blocks read into notes ----

TEST(RecognizeTextBlocks, StringsBecomeNotes)
{
    CZelDoc doc;
    CCharList set;
    Train(doc, set);
    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    // New notes go on the layer passed to the recognition, which is the current one; the layer id
    // of the first note is compared with this layer below.
    doc.Vectors().EditLayers()->SetCurrentLayer(layer->m_name);

    // "AB7" as one string, a blank block followed by "C" as another, "Z" alone.
    auto img = Bilevel(400, 100);
    const int g7 = 33, gC = 2, gZ = 25;
    CBoxList blocks;
    CBox *a = blocks.AddBox(DrawGlyph(*img, 0, 10, 10, 4), 0);
    CBox *b = blocks.AddBox(DrawGlyph(*img, 1, 35, 10, 4), 0);
    CBox *seven = blocks.AddBox(DrawGlyph(*img, g7, 60, 12, 4), 0);
    // Nothing is drawn in this rectangle, so its sample has no ink and cannot be recognized,
    // although it heads a string.
    CBox *blank = blocks.AddBox(R(150, 10, 170, 38), 0);
    CBox *c = blocks.AddBox(DrawGlyph(*img, gC, 175, 10, 4), 0);
    blocks.AddBox(DrawGlyph(*img, gZ, 300, 50, 4), 0);
    // Strings exist through these links alone. Both directions are set for each pair, and "Z"
    // keeps none, which makes it a string of one block.
    a->m_next = b;
    b->m_prev = a;
    b->m_next = seven;
    seven->m_prev = b;
    blank->m_next = c;
    c->m_prev = blank;
    UseImage(doc, *img);
    // The workspace is passed to the recognition below, so it is brought up to date after the new
    // image is in place.
    doc.UpdateWorkspaceRect();

    // Lines: one inside "A", one inside the blank block, one crossing "B",
    // one elsewhere, and one inside "Z" on a locked layer.
    const auto addLine = [&](float x1, float y1, float x2, float y2) {
        CChain *l = doc.Vectors().EditLines()->NewChain();
        l->AddPoint(x1, y1);
        l->AddPoint(x2, y2);
        l->RecalcRect();
        return l;
    };
    CChain *inA = addLine(14, 14, 20, 30);
    CChain *inBlank = addLine(155, 15, 160, 30);
    CChain *crossing = addLine(30, 20, 50, 20);
    CChain *outside = addLine(200, 80, 250, 90);
    CChain *locked = addLine(305, 55, 315, 70);
    // Layer 9 is listed in lockedLayers below, so this line must stay although it lies wholly
    // within the block of "Z".
    locked->m_layer = 9;

    CNoteList notes;
    // A note that was there before shows that the conversion adds to the list and leaves its
    // contents alone.
    notes.AddNote(R(0, 90, 10, 99), "kept");
    CTextNotesTaken taken;
    const std::vector<int> lockedLayers = {9};
    // Three strings go in and 3 comes back, yet just two notes are new: the string headed by the
    // blank block produces none.
    EXPECT_EQ(RecognizeTextBlocks(doc.Raster().Image(), doc.Raster().Thresholds(), set,
                                  doc.Vectors().Layers().GetCurrentLayerId(), blocks, notes,
                                  CTextNotesLines{*doc.Vectors().EditLines(), doc.Workspace(), lockedLayers}, taken),
              3);
    ASSERT_EQ(notes.GetCount(), 3);
    EXPECT_EQ(notes.GetHead()->m_text, "kept");
    notes.Erase(notes.GetHead());
    ASSERT_EQ(notes.GetCount(), 2);
    const CNote *first = notes.GetHead();
    EXPECT_EQ(first->m_text, "AB7");
    EXPECT_EQ(first->m_layer, layer->m_id);
    // The note covers the union of its blocks: x from 10 at "A" to 60 + 20 = 80 at "7". The "7"
    // sits two pixels lower, so the bottom is 12 + 28 = 40 and not 38.
    EXPECT_EQ(first->m_rect.left, 10);
    EXPECT_EQ(first->m_rect.top, 10);
    EXPECT_EQ(first->m_rect.right, 80);
    EXPECT_EQ(first->m_rect.bottom, 40);
    EXPECT_EQ((*std::next(notes.begin()))->m_text, "Z");
    // All blocks leave the list, including those of the string that gave no note.
    EXPECT_TRUE(blocks.IsEmpty());
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 3);
    EXPECT_EQ(doc.Vectors().Lines().GetHead(), crossing);
    EXPECT_EQ(*std::next(doc.Vectors().Lines().begin()), outside);
    EXPECT_EQ(doc.Vectors().Lines().GetTail(), locked) << "a line on a locked layer stays";

    // What the conversion took, for its undo: the notes it made, the lines
    // with their places in the list, every block with its links.
    EXPECT_EQ(taken.notes.GetCount(), 2);
    EXPECT_EQ(taken.notes.GetHead(), notes.GetHead());
    ASSERT_EQ(taken.lines.GetCount(), 2);
    EXPECT_EQ(taken.lines.GetHead(), inA);
    EXPECT_EQ(taken.lines.GetTail(), inBlank);
    // The indexes count places in the list before anything was removed. The lines in "A" and in
    // the blank block were first and second, hence 0 and 1.
    EXPECT_EQ(taken.lineIndexes, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(taken.linesKept, 1);
    EXPECT_EQ(taken.blocks.GetCount(), 6);
    // Taken blocks keep their links, so an undo gets the strings back without linking them again.
    EXPECT_EQ(a->m_next, b);
    EXPECT_EQ(c->m_prev, blank);
    // Lines and indexes go together in matching order; the two lines return to the head, ahead of
    // the three that stayed, and the count is 5 again.
    doc.Vectors().EditLines()->PutBackAt(taken.lines, taken.lineIndexes);
    EXPECT_EQ(doc.Vectors().Lines().GetHead(), inA);
    EXPECT_EQ(*std::next(doc.Vectors().Lines().begin()), inBlank);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 5);
}

TEST(RecognizeTextBlocks, WithoutImageNothingIsLost)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    CCharList set;
    // One character is present so that the set is not empty and the missing image is what stops
    // the conversion.
    set.NewChar();
    CBoxList blocks;
    blocks.AddBox(R(0, 0, 10, 10), 0);
    // The line lies inside the block, where a successful conversion would take it. Its survival
    // shows that nothing is removed before recognition is known to work.
    CChain *l = doc.Vectors().EditLines()->NewChain();
    l->AddPoint(2, 2);
    l->AddPoint(5, 5);
    l->RecalcRect();
    CNoteList notes;
    CTextNotesTaken taken;
    const std::vector<int> noLocks;
    EXPECT_EQ(RecognizeTextBlocks(doc.Raster().Image(), doc.Raster().Thresholds(), set, 0, blocks, notes,
                                  CTextNotesLines{*doc.Vectors().EditLines(), doc.Workspace(), noLocks}, taken),
              0);
    EXPECT_TRUE(ui.Saw("Image is needed for OCR training."));
    EXPECT_EQ(blocks.GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_TRUE(taken.blocks.IsEmpty());
}

// A gap in a string as wide as a word space is a space in its note; the
// narrow gaps between letters are not.
TEST(RecognizeTextBlocks, AWordGapInAStringIsASpace)
{
    CZelDoc doc;
    CCharList set;
    Train(doc, set);
    // Glyphs 20 x 28: "PARK" with gaps of 4, then "60" 18 further on.
    auto img = Bilevel(300, 60);
    const int gP = 15, gA = 0, gR = 17, gK = 10, g6 = 32, g0 = 26;
    CBoxList blocks;
    BoxView string;
    int x = 10;
    for (int g : {gP, gA, gR, gK, g6, g0}) {
        string.Add(blocks.AddBox(DrawGlyph(*img, g, x, 10, 4), 0));
        // Glyphs are 20 wide, so a step of 24 leaves a gap of 4 and the step of 38 after "K"
        // leaves 18. The blocks start at 10, 34, 58, 82, 120 and 144.
        x += g == gK ? 38 : 24;
    }
    // Linking makes one string of all six blocks. Unlinked, each would become a note of its own
    // and there would be no gap to judge.
    LinkInOrder(string);
    UseImage(doc, *img);
    doc.UpdateWorkspaceRect();
    CNoteList notes;
    CTextNotesTaken taken;
    const std::vector<int> noLocks;
    ASSERT_EQ(RecognizeTextBlocks(doc.Raster().Image(), doc.Raster().Thresholds(), set, 0, blocks, notes,
                                  CTextNotesLines{*doc.Vectors().EditLines(), doc.Workspace(), noLocks}, taken),
              1);
    EXPECT_EQ(notes.GetHead()->m_text, "PARK 60");
}

// Word spaces on strings traced from type: the heights, block widths and
// gaps of labels rendered in several faces and sizes, as the vectorizer's
// text blocks have them.
TEST(WordSpaces, WideGapsOnlyAndNarrowGlyphsMeasuredByTheirCell)
{
    // gaps[i] lies between blocks i and i + 1, while spaces[i] tells whether a space comes before
    // block i, so a wide gap i shows up at spaces[i + 1]. In the first case the 16 at gaps[3] sets
    // spaces[4], the "6". The first block has no gap before it and stays false.
    struct Case {
        const char *text;
        int height;
        std::vector<int> widths, gaps;
        std::vector<bool> spaces;
    };
    const Case cases[] = {
        {"PARK 60, sans 40 pt", 31, {17, 23, 20, 22, 18, 18}, {2, 6, 8, 16, 7}, {0, 0, 0, 0, 1, 0}},
        {"ELM 3478, sans 40 pt", 29, {19, 16, 26, 17, 17, 16, 17}, {7, 6, 17, 5, 5, 6}, {0, 0, 0, 1, 0, 0, 0}},
        {"ROAD 125, serif 40 pt", 29, {26, 23, 25, 25, 11, 19, 14}, {3, 7, 1, 18, 5, 3}, {0, 0, 0, 0, 1, 0, 0}},
        // A "1" stands narrow in a cell as wide as the other digits: its
        // side bearings are no space.
        {"1259, sans 40 pt", 29, {8, 17, 17, 17}, {11, 5, 5}, {0, 0, 0, 0}},
        {"125, sans 64 pt", 43, {12, 26, 27}, {20, 9}, {0, 0, 0}},
        // Bold type traced to its centre lines leaves wide, even gaps.
        {"MAIN, bold 64 pt", 39, {42, 36, 2, 32}, {18, 18, 22}, {0, 0, 0, 0}},
        // Two blocks have no usual gap to measure a space by.
        {"two blocks", 30, {20, 20}, {40}, {0, 0}},
        {"one block", 30, {20}, {}, {0}},
        {"none", 30, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The boxes own the blocks and the string holds plain pointers to them. Separate
        // allocation keeps those pointers valid while the vector grows.
        std::vector<std::unique_ptr<CBox>> boxes;
        std::vector<const CBox *> string;
        int left = 100;
        for (size_t i = 0; i < c.widths.size(); i++) {
            boxes.push_back(std::make_unique<CBox>());
            boxes.back()->m_rect = R(left, 50, left + c.widths[i], 50 + c.height);
            string.push_back(boxes.back().get());
            // There is one gap fewer than blocks, so the last block must not read one. The first
            // case places its blocks at 100, then 100 + 17 + 2 = 119, then 119 + 23 + 6 = 148.
            if (i < c.gaps.size())
                left += c.widths[i] + c.gaps[i];
        }
        EXPECT_EQ(WordSpacesBefore(string), c.spaces);
    }
}

// ---- The project file ----

TEST(TextDataInProject, BlocksSymbolsCharactersAndNotesRoundTrip)
{
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    TempDir dir;
    CZelDoc doc;
    CBox *a = doc.Vectors().EditTextBlocks()->AddBox(R(0, 0, 10, 10), 0);
    CBox *b = doc.Vectors().EditTextBlocks()->AddBox(R(12, 0, 22, 10), -1);
    doc.Vectors().EditTextBlocks()->AddBox(R(50, 50, 60, 60), 3);
    // The file cannot hold pointers, so the link has to be rebuilt to point into the loaded list;
    // the checks on ba->m_next follow it there.
    a->m_next = b;
    b->m_prev = a;
    doc.Vectors().EditSymbols()->AddBox(R(5, 5, 8, 8), 0);
    CChar *c = doc.Vectors().EditCharacters()->NewChar();
    c->m_code = 'K';
    c->SetGrid(32, 32);
    // Cell 33 of a grid 32 wide is row 1, column 1. A single cell off the first row and column
    // reveals a shift or a wrong row length.
    c->m_cells[33] = 1;
    doc.Vectors().EditCharacters()->m_description = "map labels";
    CNote *n = doc.Vectors().EditNotes()->AddNote(R(1, 2, 30, 12), "Hill 404");
    n->m_angle = 30;
    n->m_layer = 2;
    // Notes on hidden layers are kept in a list of their own, and both lists must be saved. Each
    // is expected to come back with one note, so neither may leak into the other.
    doc.Vectors().EditNotes({}, OnLayers::Hidden)->AddNote(R(7, 7, 9, 9), "hidden")->m_layer = 5;
    // The font is made on demand, so a document can have none; the loaded pointer is therefore
    // checked before use. The negative height tests that the sign survives.
    doc.Vectors().EditNotes()->EnsureFont().height = -17;

    const std::string path = dir.File("text.prj");
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    CZelDoc back;
    ASSERT_TRUE(back.Project().ProjectReadArchive(path.c_str()));

    ASSERT_EQ(back.Vectors().TextBlocks().GetCount(), 3);
    const CBox *ba = back.Vectors().TextBlocks().GetHead();
    ASSERT_NE(ba->m_next, nullptr);
    EXPECT_EQ(ba->m_next->m_tag, -1);
    EXPECT_EQ(ba->m_next->m_rect.left, 12);
    EXPECT_EQ(back.Vectors().TextBlocks().GetTail()->m_tag, 3);
    // The test sets no color for blocks or symbols, so these are the values the lists have by
    // themselves, and they must differ between the two after loading.
    EXPECT_EQ(back.Vectors().TextBlocks().m_color, 255u);
    ASSERT_EQ(back.Vectors().Symbols().GetCount(), 1);
    EXPECT_EQ(back.Vectors().Symbols().m_color, 0xFA0000u);
    ASSERT_EQ(back.Vectors().Characters().GetCount(), 1);
    EXPECT_EQ(back.Vectors().Characters().GetAt(0)->m_code, 'K');
    EXPECT_EQ(back.Vectors().Characters().GetAt(0)->m_cells, c->m_cells);
    EXPECT_EQ(back.Vectors().Characters().m_description, "map labels");
    ASSERT_EQ(back.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(back.Vectors().Notes().GetHead()->m_angle, 30);
    EXPECT_EQ(back.Vectors().Notes().GetHead()->m_layer, 2);
    EXPECT_EQ(back.Vectors().Notes().GetHead()->m_text, "Hill 404");
    ASSERT_NE(back.Vectors().Notes().m_font, nullptr);
    EXPECT_EQ(back.Vectors().Notes().m_font->height, -17);
    ASSERT_EQ(back.Vectors().Notes(OnLayers::Hidden).GetCount(), 1);
    EXPECT_EQ(back.Vectors().Notes(OnLayers::Hidden).GetHead()->m_layer, 5);
}
