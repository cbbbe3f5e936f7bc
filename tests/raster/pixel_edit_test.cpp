// Pixel editing: the integer points of a segment, the pen, the brush and
// its save, the flood fill and the undo of each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "raster/PixelEdit.h"
#include "support/TestSupport.h"

namespace {

// One segment from a to b with the points expected for it. The end b is not among them, so a
// segment of zero length expects an empty list.
struct BresCase {
    POINT a, b;
    std::vector<POINT> want;
};

TEST(BresenhamLine, PointsFromTheStartWithoutTheEnd)
{
    const BresCase cases[] = {
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}}},
        {{0, 0}, {0, 0}, {}},
        {{5, 5}, {5, 2}, {{5, 5}, {5, 4}, {5, 3}}},
        {{2, 0}, {-2, -2}, {{2, 0}, {1, -1}, {0, -1}, {-1, -2}}},
        {{0, 0}, {2, 2}, {{0, 0}, {1, 1}}},
    };
    for (const BresCase &c : cases) {
        // The array is both input and output: the ends go in through the first two slots and the
        // points come back over them. It therefore needs two slots even when fewer points are
        // expected, as for (0, 0) to (0, 0).
        std::vector<POINT> pts(std::max<size_t>(2, c.want.size()));
        pts[0] = c.a;
        pts[1] = c.b;
        const int n = BresenhamLine(pts.data());
        ASSERT_EQ(n, int(c.want.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(pts[i].x, c.want[i].x) << i;
            EXPECT_EQ(pts[i].y, c.want[i].y) << i;
        }
    }
}

TEST(BresenhamLine, EveryStepIsToANeighbourAndTheEndFollows)
{
    for (int ex = -9; ex <= 9; ++ex)
        for (int ey = -9; ey <= 9; ++ey) {
            std::vector<POINT> pts(20);
            pts[0] = {0, 0};
            pts[1] = {ex, ey};
            const int n = BresenhamLine(pts.data());
            // Each step moves one pixel along the longer axis, so the count is the larger
            // distance: an end of (-9, 4) gives 9 points.
            ASSERT_EQ(n, std::max(std::abs(ex), std::abs(ey)));
            pts.resize(n);
            // Dropping the unused slots and adding the end puts the last step, from the final
            // point to the end, under the same neighbour check. For the end (0, 0) only this one
            // point is left and the loop has nothing to compare.
            pts.push_back({ex, ey});
            for (size_t i = 1; i < pts.size(); ++i) {
                EXPECT_LE(std::abs(pts[i].x - pts[i - 1].x), 1);
                EXPECT_LE(std::abs(pts[i].y - pts[i - 1].y), 1);
            }
        }
}

// --- Images for the editing tests ---

// depth 1, 8 (one plane), 16 (one plane) or 24 (RGB); every sample starts at 0.
void SetUpImage(CRasterImage &image, int width, int height, int depth)
{
    // Alloc takes no sizes, so the fields that describe the image have to be set before it is
    // called.
    image.width = width;
    image.height = height;
    image.planes = depth == 24 ? 3 : 1;
    image.bitsPerSample = depth == 24 ? 8 : depth;
    image.kind = depth == 24 ? RI_KIND_RGB : RI_KIND_BLACK_IS_ZERO;
    ASSERT_TRUE(image.Alloc());
    std::memset(image.pixels, 0, size_t(image.GetBlockBytes()));
}

int SampleAt(const CRasterImage &image, int x, int y, int plane = 0)
{
    // A 1-bit image has one plane here, so the plane number matters only for the byte samples.
    return image.bitsPerSample == 1 ? image.GetPixel1(x, y) : image.GetPlanePixel8(x, y, plane);
}

// Every sample of every plane, row by row.
std::vector<int> Samples(const CRasterImage &image)
{
    // The order is fixed as plane, row, column, so comparing two of these lists compares the
    // images sample by sample.
    std::vector<int> out;
    for (int p = 0; p < image.planes; p++)
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                out.push_back(SampleAt(image, x, y, p));
    return out;
}

// A pattern no edit reproduces by chance.
void FillPattern(CRasterImage &image)
{
    for (int p = 0; p < image.planes; p++)
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                // The remainder keeps byte samples between 0 and 199, below the 201 to 203 of the
                // pen test and the 250 to 252 of the brush test, so every stroke over them is a
                // visible change. The sample at (3, 2) of plane 1 is 21 + 26 + 50 = 97.
                if (image.bitsPerSample == 1)
                    image.SetPixel1(x, y, (x * 3 + y) % 5 == 0);
                else
                    image.SetPlanePixel8(x, y, p, (x * 7 + y * 13 + p * 50) % 200);
            }
}

// The image as text rows, '#' for a set sample of the first plane, for
// 1-bit images drawn into by the fill tests.
std::vector<std::string> Rows(const CRasterImage &image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; y++) {
        std::string row;
        for (int x = 0; x < image.width; x++)
            row += SampleAt(image, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The width comes from the first row, so there must be at least one row and the others must be no
// shorter.
void LoadRows(CRasterImage &image, const std::vector<std::string> &rows)
{
    SetUpImage(image, int(rows[0].size()), int(rows.size()), 1);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            image.SetPixel1(x, y, rows[y][x] == '#');
}

// --- Pen ---

TEST(PixelPen, WidthOneAndThreeFromStartToEnd)
{
    for (int width : {1, 3}) {
        SCOPED_TRACE(width);
        CRasterImage image;
        SetUpImage(image, 10, 8, 8);
        POINT a{0, 2}, b{5, 4};
        std::vector<CPixelItem> saved;
        ASSERT_EQ(image.DrawLine(a, b, width, 9, 0, 0, &saved), 1);
        // The centre line (0, 2) .. (5, 4): six pixels, the last on the end.
        const POINT centre[] = {{0, 2}, {1, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 4}};
        int set = 0;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 10; x++)
                set += image.GetPixel8(x, y) == 9;
        // The line is wider than it is high, so a pen of 3 covers three pixels one above the other
        // at each of the six centres. The centres lie in six different columns, nothing overlaps,
        // and 6 * 3 = 18.
        EXPECT_EQ(set, width == 1 ? 6 : 18);
        for (const POINT &c : centre)
            for (int k = -(width / 2); k <= width / 2; k++)
                EXPECT_EQ(image.GetPixel8(c.x, c.y + k), 9) << c.x << "," << c.y + k;
        // One stroke records each pixel it changes once, so the record is as long as the number of
        // pixels set.
        EXPECT_EQ(saved.size(), size_t(set));
    }
}

TEST(PixelPen, SteepLinesGetTheirPenAcross)
{
    CRasterImage image;
    SetUpImage(image, 6, 6, 8);
    // On a vertical line the pen has to spread sideways, or it would only cover its own column
    // again. Width 3 around column 2 gives columns 1 to 3, in all six rows because the end is
    // drawn too.
    POINT a{2, 0}, b{2, 5};
    image.DrawLine(a, b, 3, 1, 0, 0, nullptr);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(image.GetPixel8(x, y), x >= 1 && x <= 3 ? 1 : 0) << x << "," << y;
}

TEST(PixelPen, EndsAreLimitedToTheImageAndThePenIsClipped)
{
    CRasterImage image;
    SetUpImage(image, 8, 6, 1);
    POINT a{-5, 0}, b{20, 0};
    std::vector<CPixelItem> saved;
    image.DrawLine(a, b, 3, 1, 0, 0, &saved);
    // DrawLine takes its ends by reference and writes the limited positions back: -5 becomes 0 and
    // 20 becomes 7, the last column.
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(b.x, 7);
    EXPECT_EQ(b.y, 0);
    // Row -1 is outside: rows 0 and 1 only.
    EXPECT_EQ(Rows(image), (std::vector<std::string>{"########", "########", "........", "........",
                                                      "........", "........"}));
    // Eight columns in two rows make 16. The pen's part in row -1 must not be recorded, since the
    // undo would write it back outside the image.
    EXPECT_EQ(saved.size(), 16u);
    for (const CPixelItem &p : saved) {
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.x, 8);
    }
}

TEST(PixelPen, StrokesOverTheSamePixelsUndoExactly)
{
    // A drag draws segment after segment into one record, so the joints
    // are saved twice: the second time with the pen's own value.
    for (int depth : {1, 8, 24}) {
        SCOPED_TRACE(depth);
        CRasterImage image;
        SetUpImage(image, 16, 12, depth);
        FillPattern(image);
        const std::vector<int> before = Samples(image);
        // The record lives outside the loop, so each segment adds to it. The pixel (9, 4) ends the
        // first segment and starts the second: at depth 8 it is saved first with its pattern value
        // 115 and then with 201. The undo must let the earliest entry win, or 201 would stay.
        std::vector<CPixelItem> saved;
        const POINT path[] = {{1, 1}, {9, 4}, {3, 10}, {15, 11}, {1, 1}};
        for (size_t i = 0; i + 1 < std::size(path); i++) {
            POINT a = path[i], b = path[i + 1];
            image.DrawLine(a, b, 3, 201, 202, 203, &saved);
        }
        EXPECT_NE(Samples(image), before);
        if (depth == 24) {
            // The three values go to the three planes in order, so the joint at (9, 4) holds 203
            // in the last one.
            EXPECT_EQ(image.GetPlanePixel8(9, 4, 2), 203);
        }
        image.RestorePixels(saved);
        EXPECT_EQ(Samples(image), before);
    }
}

TEST(PixelPen, OtherDepthsAreLeftAlone)
{
    CRasterImage image;
    SetUpImage(image, 4, 4, 16);
    POINT a{0, 0}, b{3, 3};
    std::vector<CPixelItem> saved;
    // A 16-bit image gives 0 and adds nothing to the record, so the caller has no stroke to undo.
    EXPECT_EQ(image.DrawLine(a, b, 1, 5, 0, 0, &saved), 0);
    EXPECT_TRUE(saved.empty());
}

// --- Brush and its save ---

TEST(PixelBrush, SaveCoversExactlyWhatIsPainted)
{
    // Inside, over each edge, past the last row and column, at negative
    // origins, wholly outside, and empty.
    const CImageArea areas[] = {
        {3, 2, 5, 5, 0},   {-2, -3, 5, 5, 0}, {17, 3, 5, 5, 0}, {2, 9, 5, 5, 0},  {16, 8, 4, 4, 0},
        {-4, 5, 5, 1, 0},  {0, 0, 20, 12, 0}, {25, 2, 5, 5, 0}, {-9, -9, 5, 5, 0}, {4, 4, 0, 5, 0},
    };
    for (int depth : {1, 8, 24}) {
        for (const CImageArea &area : areas) {
            SCOPED_TRACE(testing::Message() << depth << ": " << area.x << "," << area.y << " " << area.width
                                            << "x" << area.height);
            CRasterImage image;
            SetUpImage(image, 20, 12, depth);
            FillPattern(image);
            const std::vector<int> before = Samples(image);
            std::vector<CPixelItem> saved{CPixelItem{}}; // replaced, not appended to
            ASSERT_EQ(image.PaintRectPixels(area, 250, 251, 252, &saved), 1);
            // Every painted pixel is saved once, and nothing else is.
            const int64_t x0 = std::max(area.x, 0), x1 = std::min(area.x + area.width, 20);
            const int64_t y0 = std::max(area.y, 0), y1 = std::min(area.y + area.height, 12);
            // An area outside the image gives a negative extent, which would turn into a huge
            // count when cast to size_t, so it is tested first. The area at (-2, -3) of 5 by 5
            // keeps columns 0 to 2 and rows 0 to 1, which is 6 pixels; the one at (25, 2) keeps
            // none.
            const size_t inside = x1 > x0 && y1 > y0 ? size_t((x1 - x0) * (y1 - y0)) : 0;
            EXPECT_EQ(saved.size(), inside);
            for (int y = 0; y < 12; y++)
                for (int x = 0; x < 20; x++) {
                    const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                    if (in) {
                        // A 1-bit sample is expected to take the lowest bit of the value, and 250
                        // is even, so it becomes 0 and not 1.
                        EXPECT_EQ(SampleAt(image, x, y), depth == 1 ? 0 : 250) << x << "," << y;
                    }
                }
            std::vector<CPixelItem> again;
            // Saving the same area separately must give the same number of pixels, so both calls
            // have to limit the area to the image in the same way.
            image.SaveRectPixels(area, again);
            EXPECT_EQ(again.size(), saved.size());
            image.RestorePixels(saved);
            // This also covers the pixels outside the area: one painted there but not saved would
            // keep its new value and make the lists differ.
            EXPECT_EQ(Samples(image), before);
        }
    }
}

TEST(PixelBrush, SavedRowByRowLeftToRight)
{
    CRasterImage image;
    SetUpImage(image, 6, 5, 24);
    FillPattern(image);
    std::vector<CPixelItem> saved;
    // Only columns 4 and 5 and rows 3 and 4 of this area lie in the 6 by 5 image. Nothing is
    // painted, so the saved values can be compared with the image directly.
    image.SaveRectPixels(CImageArea{4, 3, 5, 5, 0}, saved);
    ASSERT_EQ(saved.size(), 4u);
    const POINT order[] = {{4, 3}, {5, 3}, {4, 4}, {5, 4}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(saved[i].x, order[i].x);
        EXPECT_EQ(saved[i].y, order[i].y);
        for (int p = 0; p < 3; p++)
            EXPECT_EQ(saved[i].value[p], image.GetPlanePixel8(order[i].x, order[i].y, p));
    }
}

// --- Flood fill ---

TEST(FloodFill, FillsTheFourConnectedRegionOnlyAndUndoesExactly)
{
    // The fill from (1, 1) must not leak through the diagonal gaps at
    // (0, 3)/(1, 4) and (8, 1)/(9, 2) into the region below.
    const std::vector<std::string> rows = {
        "..........##", //
        "...#####.#..", //
        "..#...#.#...", //
        ".#...#.###..", //
        "#...#...#...", //
        "###.####..#.", //
        "............", //
    };
    CRasterImage image;
    LoadRows(image, rows);
    CFillRecord record;
    ASSERT_EQ(image.FloodFill(1, 1, 1, &record), 1);
    // One old value is enough for the undo, because every filled pixel held the value of the seed.
    // The spans tell where to put it back.
    EXPECT_EQ(record.oldValue, 0);
    EXPECT_EQ(record.newValue, 1);
    EXPECT_EQ(Rows(image), (std::vector<std::string>{
                               "############", //
                               "##########..", //
                               "###...#.#...", //
                               "##...#.###..", //
                               "#...#...#...", //
                               "###.####..#.", //
                               "............", //
                           }));
    image.RestoreSpans(record);
    EXPECT_EQ(Rows(image), rows);
}

TEST(FloodFill, EightBitFirstPlaneAndRunsCoverEveryChange)
{
    CRasterImage image;
    SetUpImage(image, 40, 30, 8);
    // Rings of value 5 on 0: a fill of the 0 background reaches around them.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            // The larger of the two distances from (20, 15) gives square rings: the centre dot at
            // 0, then rings at 4, 8, 12 and so on, as far as they lie in the image.
            const int d = std::max(std::abs(x - 20), std::abs(y - 15));
            image.SetPixel8(x, y, d % 4 == 0 ? 5 : 0);
        }
    const std::vector<int> before = Samples(image);
    CFillRecord record;
    // The seed (39, 29) is at distance 19, beyond the ring at 16, which here is the full column
    // 36. The fill covers columns 37 to 39 over 30 rows, 90 pixels.
    ASSERT_EQ(image.FloodFill(39, 29, 77, &record), 1);
    int filled = 0;
    for (int v : Samples(image))
        filled += v == 77;
    size_t spanned = 0;
    for (const CSpan &s : record.spans)
        spanned += size_t(s.right - s.left + 1);
    // Both ends of a span are filled, hence the + 1 above. The sum equals the number of filled
    // pixels only if no span overlaps another and none is missing.
    EXPECT_EQ(spanned, size_t(filled));
    EXPECT_EQ(image.GetPixel8(20, 15), 5); // the centre dot is a ring of its own
    EXPECT_EQ(image.GetPixel8(21, 15), 0); // inside the first ring
    image.RestoreSpans(record);
    EXPECT_EQ(Samples(image), before);
}

TEST(FloodFill, NothingForSeedsOutsideOrOfTheNewValue)
{
    CRasterImage image;
    SetUpImage(image, 8, 8, 8);
    CFillRecord record;
    // The record gets contents that no fill here would produce, so the checks at the end show that
    // a refused call leaves an earlier record as it was.
    record.oldValue = 3;
    record.spans.push_back(CSpan{1, 2, 3});
    // The seeds at 8 are the first column and row past the image, where a limit that is off by one
    // would show.
    for (POINT seed : {POINT{-1, 0}, POINT{0, -1}, POINT{8, 0}, POINT{0, 8}, POINT{100000, -100000}})
        EXPECT_EQ(image.FloodFill(seed.x, seed.y, 9, &record), 0);
    EXPECT_EQ(image.FloodFill(2, 2, 0, &record), 0); // already the new value
    EXPECT_EQ(image.FloodFill(2, 2, 9, nullptr), 0); // no record
    EXPECT_EQ(record.oldValue, 3);
    EXPECT_EQ(record.spans.size(), 1u);
    for (int v : Samples(image))
        EXPECT_EQ(v, 0);
}

TEST(FloodFill, OtherDepthsAreRefusedWithTheirMessage)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CRasterImage image;
    SetUpImage(image, 4, 4, 16);
    CFillRecord record;
    EXPECT_EQ(image.FloodFill(1, 1, 3, &record), 0);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unsupported image type."});
}

// A comb of many narrow teeth: each tooth leaves a pending segment, far
// more than the first stack holds.
void MakeComb(CRasterImage &image, int teeth)
{
    // The even columns are set from row 1 down and the odd ones stay clear, so the gaps between
    // the teeth are joined only through row 0. With 30000 teeth the image is 60001 by 40.
    SetUpImage(image, 2 * teeth + 1, 40, 1);
    for (int x = 0; x < image.width; x += 2)
        for (int y = 1; y < image.height; y++)
            image.SetPixel1(x, y, 1);
}

// The comb of 30000 teeth, its samples before the fill, and the fill's record.
class CombFill : public testing::Test {
protected:
    void SetUp() override
    {
        // The comb is drawn before its samples are taken, so the undo is compared with the comb
        // and not with an empty image.
        MakeComb(image, 30000);
        before = Samples(image);
    }
    // The order of these two members matters: scoped is built from ui, and as members are
    // destroyed in reverse order, ui outlives it.
    RecordingUiServices ui;
    ScopedUi scoped{ui};
    CRasterImage image;
    std::vector<int> before;
    CFillRecord record;
};

TEST_F(CombFill, AMazeBeyondTheFirstStackIsFilledToItsEnd)
{
    // The seed is at the foot of the first gap. The fill has to climb to row 0 and go down from
    // there into all the other gaps to set every sample.
    ASSERT_EQ(image.FloodFill(1, 39, 1, &record), 1);
    // The image has 60001 * 40 = 2400040 samples, so the check stops at the first wrong one and
    // does not report each of them.
    for (int v : Samples(image))
        ASSERT_EQ(v, 1);
    EXPECT_TRUE(ui.Messages().empty());
    image.RestoreSpans(record);
    EXPECT_EQ(Samples(image), before);
}

TEST_F(CombFill, AStackThatCannotGrowStopsWithTheMessageAndStaysUndoable)
{
    {
        // The 2 lets the first stack be allocated and makes its growth fail. The braces keep the
        // failure to this one call.
        InjectAllocFailure failGrowth(2);
        // The result is 1 although the fill stopped early: pixels have changed, and the record
        // must hold their spans so that the caller can undo them.
        EXPECT_EQ(image.FloodFill(1, 39, 1, &record), 1);
    }
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"FillArea error: out of memory."});
    EXPECT_NE(Samples(image), before);
    image.RestoreSpans(record);
    EXPECT_EQ(Samples(image), before);

    // Without even the first stack the image stays as it was.
    RecordingUiServices ui2;
    // A second recorder takes over here, so the message of the first half cannot pass for the one
    // expected below.
    ScopedUi scoped2(ui2);
    CFillRecord none;
    {
        InjectAllocFailure failFirst(1);
        // With no stack nothing is filled, so the result is 0, unlike the fill that stopped
        // halfway.
        EXPECT_EQ(image.FloodFill(1, 39, 1, &none), 0);
    }
    EXPECT_EQ(ui2.Messages(), std::vector<std::string>{"FillArea error: out of memory."});
    EXPECT_EQ(Samples(image), before);
}

// --- Minimum and maximum of a rectangle ---

TEST(RectMinMax, OverTheRectangleInsideTheImage)
{
    CRasterImage image;
    SetUpImage(image, 10, 10, 8);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            image.SetPixel8(x, y, 10 * y + x);
    // Samples grow along each row and from row to row, so the minimum is the top left pixel of a
    // rectangle and the maximum its last one inside. For {2, 3, 5, 6} these are (2, 3) with 32 and
    // (4, 5) with 54.
    struct Case {
        RECT rect;
        int low, high;
    };
    const Case cases[] = {
        {{2, 3, 5, 6}, 32, 54},      // right and bottom excluded
        {{-5, -5, 2, 1}, 0, 1},      // limited to the image
        {{8, 8, 50, 50}, 88, 99},
        {{4, 4, 4, 9}, 255, 0},      // empty
        {{20, 20, 30, 30}, 255, 0},  // outside
    };
    for (const Case &c : cases) {
        // The start value -1 is no sample value, so a result that was never written would show. A
        // rectangle without pixels does write both: 255 and 0, with the low above the high.
        int low = -1, high = -1;
        image.GetRectMinMax(c.rect, low, high);
        EXPECT_EQ(low, c.low) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ(high, c.high) << c.rect.left << "," << c.rect.top;
    }
    CRasterImage bilevel;
    SetUpImage(bilevel, 4, 4, 1);
    int low = -1, high = -1;
    bilevel.GetRectMinMax(RECT{0, 0, 4, 4}, low, high);
    // A 1-bit image is not measured and both variables keep what the caller put in, unlike the
    // empty rectangle of an 8-bit image.
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, -1);
}

} // namespace
