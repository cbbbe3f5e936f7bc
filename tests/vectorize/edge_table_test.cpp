// Scan-line edge table: the region-of-interest mask, the crop fill and the
// inside fill on 8-bit and 1-bit rows.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vectorize/EdgeTable.h"

namespace {

// The points go in as given and nothing is closed here: a caller that wants a closed line lists
// its first point again at the end. The chain belongs to the list's set of lines, so the returned
// pointer lets a test look at it again after a fill has run.
CChain *AddLine(CChainList &list, std::initializer_list<std::pair<float, float>> pts)
{
    CChain *c = list.NewChain();
    for (const auto &p : pts)
        c->AddPoint(p.first, p.second);
    return c;
}

// Five points, the last repeating the first, so the outline is already closed when the table reads
// it.
CChain *AddRect(CChainList &list, float l, float t, float r, float b)
{
    return AddLine(list, {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
}

// Runs a fill over a fresh table of `count` lines (the image height by default).
BOOL RunFill(CChainList &list, CRasterImage &img, int which, int count = -1, int value = 0)
{
    CEdgeTable table;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns the fill's result. The table needs its line count before chains are added.
    EXPECT_TRUE(table.Init(count < 0 ? img.height : count));
    table.AddChains(&list);
    // 0 clears outside, 1 fills outside with white, and other numbers fill inside; only the inside
    // fill uses value.
    switch (which) {
    case 0:
        return table.ClearOutsidePolygons(&img);
    case 1:
        return table.FillOutsidePolygons(&img);
    default:
        return table.FillInsidePolygons(&img, value);
    }
}

// Inside test of the expected mask: a function of the pixel.
template <class F> void ExpectMask8(const CRasterImage &img, F insideValue)
{
    // The ASSERT ends this helper at the first wrong pixel, which keeps the output short, but the
    // calling test carries on.
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            ASSERT_EQ(img.GetPixel8(x, y), insideValue(x, y)) << "pixel " << x << ", " << y;
}

TEST(EdgeTable, RectangleMaskClearsOutsideAndTheLastLine)
{
    auto img = MakeImage(100, 100, 8, 1, RI_KIND_BLACK_IS_ZERO, 1);
    CChainList roi;
    AddRect(roi, 10, 10, 20, 20);
    ASSERT_TRUE(RunFill(roi, *img, 0));
    // Both end columns belong to the span, the bottom line does not: corners 10 and 20 keep
    // columns 10 to 20 but only rows 10 to 19.
    ExpectMask8(*img, [](int x, int y) { return y >= 10 && y <= 19 && x >= 10 && x <= 20 ? 1 : 0; });
}

TEST(EdgeTable, MaskKeepsZeroOneValuesInside)
{
    auto img = MakeImage(40, 30, 8);
    // The alternating values show that pixels inside are kept as they are and not set to 1.
    Fill8(*img, [](int x, int y) { return (x + y) % 2; });
    CChainList roi;
    // The bottom line is row 29 here and is expected to be kept, unlike the bottom line of a
    // rectangle that ends higher up in the image.
    AddRect(roi, 0, 0, 39, 29);
    ASSERT_TRUE(RunFill(roi, *img, 0));
    // The table's last line is the image's last row: its spans still count.
    ExpectMask8(*img, [](int x, int y) { return (x + y) % 2; });
}

TEST(EdgeTable, NestedRectanglesLeaveTheRingInside)
{
    auto img = MakeImage(60, 60, 8, 1, RI_KIND_BLACK_IS_ZERO, 1);
    CChainList roi;
    AddRect(roi, 10, 10, 50, 50);
    AddRect(roi, 20, 20, 40, 40);
    ASSERT_TRUE(RunFill(roi, *img, 0));
    ExpectMask8(*img, [](int x, int y) {
        if (y < 10 || y > 49 || x < 10 || x > 50)
            return 0;
        // Crossings are paired from left to right: row 30 meets edges at 10, 20, 40 and 50, giving
        // spans 10 to 20 and 40 to 50. Row 40 is the inner rectangle's bottom line, so it has the
        // outer span alone.
        if (y >= 20 && y <= 39)
            return (x <= 20 || x >= 40) ? 1 : 0; // both pairs include their end columns
        return 1;
    });
}

TEST(EdgeTable, OpenLineIsClosedAndStaysClosed)
{
    auto img = MakeImage(30, 30, 8, 1, RI_KIND_BLACK_IS_ZERO, 1);
    CChainList roi;
    CChain *open = AddLine(roi, {{5, 5}, {25, 5}, {25, 25}, {5, 25}});
    ASSERT_TRUE(RunFill(roi, *img, 0));
    // The closing point is added to the caller's own chain, not to a private copy: four points
    // become five, and they remain so after the table is gone.
    EXPECT_EQ(open->GetCount(), 5);
    EXPECT_TRUE(open->IsClosed(0));
    EXPECT_EQ(img->GetPixel8(15, 15), 1);
    EXPECT_EQ(img->GetPixel8(2, 15), 0);
}

TEST(EdgeTable, TwoPointLineAddsNothing)
{
    auto img = MakeImage(20, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 1);
    CChainList roi;
    AddLine(roi, {{2, 2}, {15, 15}});
    CEdgeTable table;
    ASSERT_TRUE(table.Init(20));
    table.AddChains(&roi);
    // No edge was entered, so the last line stays 0 and the mask that follows clears the whole
    // image.
    EXPECT_EQ(table.GetLastLine(), 0);
    ASSERT_TRUE(table.ClearOutsidePolygons(img.get()));
    ExpectMask8(*img, [](int, int) { return 0; });
}

TEST(EdgeTable, PolygonBeyondTheImageIsCutAtItsBorders)
{
    auto img = MakeImage(30, 30, 8, 1, RI_KIND_BLACK_IS_ZERO, 1);
    CChainList roi;
    // Beyond the right and the bottom border, and above the top one.
    AddRect(roi, 10, -10, 60, 80);
    ASSERT_TRUE(RunFill(roi, *img, 0));
    // The rectangle's rows -10 to 79 cover the image's 0 to 29, and its right edge at 60 is cut to
    // column 29, so only the left edge shows.
    ExpectMask8(*img, [](int x, int) { return x >= 10 ? 1 : 0; });
}

TEST(EdgeTable, TableShorterThanTheImageReadsNoBucketPastItsEnd)
{
    auto img = MakeImage(30, 60, 8, 1, RI_KIND_BLACK_IS_ZERO, 1);
    CChainList roi;
    AddRect(roi, 5, 10, 20, 50);
    AddRect(roi, 8, 40, 12, 45); // starts beyond the table's 30 lines: not kept
    ASSERT_TRUE(RunFill(roi, *img, 0, 30));
    // Had the second rectangle been kept, rows 40 to 44 would pair as 5 to 8 and 12 to 20, and
    // columns 9 to 11 would be cleared.
    ExpectMask8(*img, [](int x, int y) { return y >= 10 && y <= 49 && x >= 5 && x <= 20 ? 1 : 0; });
}

TEST(EdgeTable, OneBitRowsOfOddWidthLeaveThePaddingAlone)
{
    for (int width : {13, 16, 21}) {
        auto img = MakeImage(width, 12, 1, 1, RI_KIND_BLACK_IS_ZERO, 0xFF);
        CChainList roi;
        AddRect(roi, 3, 2, 9, 8);
        ASSERT_TRUE(RunFill(roi, *img, 0));
        const int rowBytes = img->GetRowBytes();
        for (int y = 0; y < 12; y++) {
            for (int x = 0; x < width; x++)
                ASSERT_EQ(img->GetPixel1(x, y), y >= 2 && y <= 7 && x >= 3 && x <= 9 ? 1 : 0)
                    << "width " << width << " pixel " << x << ", " << y;
            // Padding bits of a row with spans are untouched; outside rows are cleared whole.
            const unsigned char last = img->pixels[y * rowBytes + rowBytes - 1];
            // The unused bits are the low ones of the last byte. With 13 pixels in a two-byte row
            // 3 bits are left over, giving a mask of 7; when the width fills the row the mask is 0
            // and the check holds trivially.
            const unsigned char padding = static_cast<unsigned char>((1u << (rowBytes * 8 - width)) - 1);
            EXPECT_EQ(last & padding, (y >= 2 && y <= 7) ? padding : 0) << "width " << width << " row " << y;
        }
    }
}

TEST(EdgeTable, FillOutsideUsesWhiteOfTheImageKind)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    struct Case {
        int kind, planes;
        int white;
    } cases[] = {{RI_KIND_WHITE_IS_ZERO, 1, 0}, {RI_KIND_BLACK_IS_ZERO, 1, 255}, {RI_KIND_RGB, 3, 255}};
    for (const Case &c : cases) {
        // 77 is neither white value, so a pixel wrongly filled or wrongly left alone shows up in
        // each of the three kinds.
        auto img = MakeImage(50, 45, 8, c.planes, c.kind, 77);
        CChainList roi;
        AddRect(roi, 10, 10, 30, 30);
        ASSERT_TRUE(RunFill(roi, *img, 1));
        for (int p = 0; p < c.planes; p++)
            for (int y = 0; y < 45; y++)
                for (int x = 0; x < 50; x++) {
                    const bool inside = y >= 10 && y <= 29 && x >= 10 && x <= 30;
                    ASSERT_EQ(img->GetPlanePixel8(x, y, p), inside ? 77 : c.white) << x << "," << y << " plane " << p;
                }
    }
    // Integer division: 45 rows give an upper limit of 2. The three images have the same height,
    // so it does not matter which fill set it last.
    EXPECT_EQ(ui.progressUpper, 45 / 20);
}

TEST(EdgeTable, FillOutsideOfAPaletteImageTakesTheNearestWhiteEntry)
{
    auto img = MakeImage(20, 20, 8, 1, RI_KIND_PALETTE, 3);
    AddPalette(*img);
    // Pixels hold palette indexes, so the outside must become 9, the index of this near-white
    // entry, and not a grey level such as 255.
    img->red[9] = img->green[9] = img->blue[9] = 250;
    CChainList roi;
    AddRect(roi, 5, 5, 15, 15);
    ASSERT_TRUE(RunFill(roi, *img, 1));
    EXPECT_EQ(img->GetPixel8(0, 0), 9);
    EXPECT_EQ(img->GetPixel8(10, 10), 3);
}

TEST(EdgeTable, FillOutsideOfOneBitImages)
{
    // Kind 0 shows a clear bit as white, other kinds a set bit.
    for (int kind : {RI_KIND_WHITE_IS_ZERO, RI_KIND_BLACK_IS_ZERO}) {
        // The start value is the opposite of white for the kind, so the outside has to change and
        // the inside has to stay.
        const unsigned char start = kind == RI_KIND_WHITE_IS_ZERO ? 0xFF : 0x00;
        auto img = MakeImage(19, 10, 1, 1, kind, start);
        CChainList roi;
        AddRect(roi, 2, 2, 12, 7);
        ASSERT_TRUE(RunFill(roi, *img, 1));
        const int white = kind == RI_KIND_WHITE_IS_ZERO ? 0 : 1;
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 19; x++) {
                const bool inside = y >= 2 && y <= 6 && x >= 2 && x <= 12;
                ASSERT_EQ(img->GetPixel1(x, y), inside ? (start ? 1 : 0) : white) << x << "," << y;
            }
    }
}

TEST(EdgeTable, FillInsideClearsTheInsideOnly)
{
    auto img = MakeImage(21, 16, 1, 1, RI_KIND_BLACK_IS_ZERO, 0xFF);
    CChainList outline;
    AddRect(outline, 4, 3, 14, 12);
    ASSERT_TRUE(RunFill(outline, *img, 2));
    // Unlike the outside fills, this one includes the bottom line: row 12 is cleared along with
    // rows 3 to 11.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 21; x++)
            ASSERT_EQ(img->GetPixel1(x, y), y >= 3 && y <= 12 && x >= 4 && x <= 14 ? 0 : 1) << x << "," << y;
}

TEST(EdgeTable, FillInsideLeavesTheGapBetweenSpans)
{
    // A U: rows 6 to 12 have two spans with a gap at columns 9 to 13.
    auto uShape = [](CChainList &list) {
        // Rows 2 to 5 have the single span 2 to 20; from row 6 on the spans are 2 to 8 and 14 to
        // 20.
        AddLine(list, {{2, 2}, {20, 2}, {20, 12}, {14, 12}, {14, 6}, {8, 6}, {8, 12}, {2, 12}, {2, 2}});
    };
    auto inside = [](int x, int y) {
        return y >= 2 && y <= 12 && x >= 2 && x <= 20 && !(y >= 6 && x >= 9 && x <= 13);
    };
    auto bits = MakeImage(203, 20, 1, 1, RI_KIND_BLACK_IS_ZERO, 0xFF);
    CChainList a;
    uShape(a);
    ASSERT_TRUE(RunFill(a, *bits, 2));
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 203; x++)
            ASSERT_EQ(bits->GetPixel1(x, y), inside(x, y) ? 0 : 1) << x << "," << y;
    // 8-bit rows are ANDed whole: with the value inside, with 1 elsewhere on rows with spans.
    auto bytes = MakeImage(30, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 7);
    CChainList b;
    uShape(b);
    ASSERT_TRUE(RunFill(b, *bytes, 2, -1, 2));
    // Starting from 7, the inside becomes 7 & 2 = 2 and the rest of a row with spans 7 & 1 = 1,
    // while rows without spans are not touched and keep 7.
    ExpectMask8(*bytes, [&](int x, int y) { return inside(x, y) ? 2 : (y >= 2 && y <= 12 ? 1 : 7); });
}

TEST(EdgeTable, FailuresLeaveTheImageAsItWas)
{
    auto img = MakeImage(20, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 1);
    CChainList roi;
    AddRect(roi, 5, 5, 15, 15);
    CEdgeTable table;
    ASSERT_TRUE(table.Init(20));
    table.AddChains(&roi);
    {
        // Set only after the table is built, so that the failing allocation is one made by the
        // fill itself; the braces end the injection before the later fills.
        InjectAllocFailure fail(1); // the row buffer
        EXPECT_FALSE(table.ClearOutsidePolygons(img.get()));
    }
    // The fill has to get its buffer before it changes the first row, or a failure would leave a
    // half-cleared image.
    ExpectMask8(*img, [](int, int) { return 1; });
    // 16-bit samples are refused, as these fills handle 1-bit and 8-bit rows.
    auto deep = MakeImage(20, 20, 16);
    EXPECT_FALSE(table.ClearOutsidePolygons(deep.get()));
    CRasterImage empty;
    EXPECT_FALSE(table.FillOutsidePolygons(&empty));
    // The table is not used up by a fill.
    EXPECT_TRUE(table.ClearOutsidePolygons(img.get()));
    EXPECT_EQ(img->GetPixel8(0, 0), 0);
    EXPECT_EQ(img->GetPixel8(10, 10), 1);
}

} // namespace
