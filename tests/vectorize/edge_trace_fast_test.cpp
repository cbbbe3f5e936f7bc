#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "vectorize/EdgeTrace.h"

namespace {

struct FastTraceLine {
    std::vector<CPointf> points;
    RECT bounds;
    float id;
    bool operator==(const FastTraceLine &o) const
    {
        return points == o.points && bounds.left == o.bounds.left && bounds.top == o.bounds.top &&
               bounds.right == o.bounds.right && bounds.bottom == o.bounds.bottom && id == o.id;
    }
};

// threads < 0: the plain reference tracer. bandRows and maxWaiting 0: the
// tracer's own choice; serial, when given, gets the bands left to the
// single scan.
std::vector<FastTraceLine> FastTraceLinesOf(CRasterImage &img, const RECT &area, int threads, int bandRows = 0,
                                            int64_t maxWaiting = 0, int64_t *serial = nullptr)
{
    CChainList list;
    CEdgeTrace tracer(img.pixels, img.width, img.height, img.bitsPerSample, &list);
    tracer.SetArea(area);
    BOOL ok;
    if (threads < 0) {
        ok = tracer.TraceAllReference(5);
    } else {
        tracer.SetThreads(threads);
        tracer.SetBandRows(bandRows);
        tracer.SetMaxWaitingStarts(maxWaiting);
        ok = tracer.TraceAll(5);
        if (serial)
            *serial += tracer.SerialBands();
    }
    EXPECT_TRUE(ok);
    std::vector<FastTraceLine> lines;
    for (const CChain *c : list)
        lines.push_back({c->Points(), c->m_bounds, c->m_id});
    return lines;
}

void FastTraceFill(CRasterImage &img, int x0, int y0, int x1, int y1, int value = 1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            img.SetPixel1(x, y, value);
}

// Holes with islands (one with a hole of its own), a ring of one-pixel
// walls, regions joined by one-pixel bridges (straight and diagonal), a
// frame along the image's edges, lone pixels, pairs and a spiral.
std::unique_ptr<CRasterImage> FastTraceShapes()
{
    auto img = MakeImage(211, 131, 1, 1, RI_KIND_BLACK_IS_ZERO, 0);
    FastTraceFill(*img, 0, 0, 210, 1);     // the frame on the edges, two pixels wide at the top
    FastTraceFill(*img, 0, 0, 0, 130);     // one pixel wide on the left
    FastTraceFill(*img, 209, 0, 210, 130); // two on the right
    FastTraceFill(*img, 0, 130, 210, 130); // one at the bottom
    FastTraceFill(*img, 10, 10, 60, 60);   // a block with a hole, an island, its hole and an island in that
    FastTraceFill(*img, 15, 15, 55, 55, 0);
    FastTraceFill(*img, 20, 20, 50, 50);
    FastTraceFill(*img, 25, 25, 45, 45, 0);
    FastTraceFill(*img, 33, 33, 36, 36);
    FastTraceFill(*img, 70, 10, 90, 30); // a ring of one-pixel walls
    FastTraceFill(*img, 71, 11, 89, 29, 0);
    FastTraceFill(*img, 100, 10, 110, 20); // blocks joined by bridges one pixel wide
    FastTraceFill(*img, 111, 15, 120, 15);
    FastTraceFill(*img, 121, 10, 131, 20);
    FastTraceFill(*img, 132, 21, 132, 21); // a diagonal bridge of one pixel
    FastTraceFill(*img, 133, 22, 143, 32);
    for (int i = 0; i < 40; i++) // a diagonal line ending on the frame
        img->SetPixel1(150 + i, 40 + i, 1);
    img->SetPixel1(100, 50, 1); // a lone pixel, a pair, a pair at a corner
    FastTraceFill(*img, 104, 50, 105, 50);
    img->SetPixel1(108, 50, 1);
    img->SetPixel1(109, 51, 1);
    // A spiral of one-pixel paths.
    int x = 20, y = 70, len = 50, dir = 0;
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    while (len > 2) {
        for (int i = 0; i < len; i++, x += dx[dir], y += dy[dir])
            img->SetPixel1(x, y, 1);
        dir = (dir + 1) % 4;
        if (dir % 2 == 0)
            len -= 4;
    }
    return img;
}

std::unique_ptr<CRasterImage> FastTraceMap()
{
    auto img = MakeImage(1, 1, 1, 1, RI_KIND_BLACK_IS_ZERO, 0);
    EXPECT_TRUE(GenerateMap(*img, 607, 389, MapPixels::Bilevel, 62));
    std::mt19937 random(62);
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++)
            if (random() % 20 == 0)
                img->SetPixel1(x, y, img->GetPixel1(x, y) ^ 1);
    return img;
}

std::unique_ptr<CRasterImage> FastTraceNoise()
{
    auto img = MakeImage(150, 97, 1, 1, RI_KIND_BLACK_IS_ZERO, 0);
    std::mt19937 random(621);
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++)
            img->SetPixel1(x, y, random() % 2);
    return img;
}

// Shapes for bands of a few rows: a tall block whose holes start next to
// its outer outline (walls two pixels wide on their right), blocks joined
// by one-pixel bridges down and across rows, a comb whose outline goes up
// and down through every row several times, two blocks touching only at a
// start pixel (the walk from it comes back to it before it has gone round),
// and regions touching every edge of the image.
std::unique_ptr<CRasterImage> FastTraceSeamShapes()
{
    auto img = MakeImage(120, 61, 1, 1, RI_KIND_BLACK_IS_ZERO, 0);
    FastTraceFill(*img, 0, 0, 4, 60); // on the left, top and bottom edges
    FastTraceFill(*img, 0, 0, 119, 0);
    FastTraceFill(*img, 60, 60, 119, 60);
    FastTraceFill(*img, 8, 3, 24, 55); // the tall block and its holes
    for (int y = 6; y < 52; y += 5)
        FastTraceFill(*img, 10 + y % 3, y, 22, y + 2, 0);
    FastTraceFill(*img, 28, 3, 33, 8); // bridges: down, across, diagonal
    FastTraceFill(*img, 30, 9, 30, 20);
    FastTraceFill(*img, 28, 21, 33, 26);
    FastTraceFill(*img, 34, 23, 40, 23);
    FastTraceFill(*img, 41, 20, 46, 26);
    for (int i = 1; i <= 6; i++)
        img->SetPixel1(46 + i, 26 + i, 1);
    FastTraceFill(*img, 53, 33, 58, 38);
    for (int x = 62; x < 100; x += 4) // the comb: teeth from its back, up and down
        FastTraceFill(*img, x, 5, x + 1, 40);
    FastTraceFill(*img, 62, 41, 101, 42);
    for (int x = 64; x < 100; x += 4)
        FastTraceFill(*img, x, 43, x + 1, 55);
    FastTraceFill(*img, 105, 10, 110, 15); // touching at a corner only
    FastTraceFill(*img, 99, 11, 104, 16);
    FastTraceFill(*img, 112, 20, 119, 59); // on the right edge, with a hole
    FastTraceFill(*img, 114, 25, 116, 50, 0);
    return img;
}

std::unique_ptr<CRasterImage> FastTraceBytesOf(const CRasterImage &bits)
{
    auto bytes = MakeImage(bits.width, bits.height, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
    for (int y = 0; y < bits.height; y++)
        for (int x = 0; x < bits.width; x++)
            bytes->SetPixel8(x, y, bits.GetPixel1(x, y));
    return bytes;
}

} // namespace

TEST(EdgeTraceFast, GivesThePlainTracersLinesOnEveryThreadCount)
{
    struct Case {
        const char *name;
        std::unique_ptr<CRasterImage> img;
        size_t atLeast; // lines of the whole image
    };
    Case cases[] = {{"shapes", FastTraceShapes(), 10}, {"map", FastTraceMap(), 300}, {"noise", FastTraceNoise(), 100}};
    for (Case &c : cases) {
        CRasterImage &bits = *c.img;
        const int w = bits.width, h = bits.height;
        const RECT areas[] = {{0, 0, w - 1, h - 1}, {1, 2, w - 3, h - 2}, {63, 5, w - 1, h - 1}, {7, 0, 70, 40}};
        const std::vector<unsigned char> before(bits.pixels, bits.pixels + bits.GetRowBytes() * h);
        for (const RECT &area : areas) {
            const std::string where = std::string(c.name) + " area " + std::to_string(area.left) + "," +
                                      std::to_string(area.top) + "-" + std::to_string(area.right) + "," +
                                      std::to_string(area.bottom);
            const std::vector<FastTraceLine> reference = FastTraceLinesOf(bits, area, -1);
            if (area.left == 0 && area.top == 0) {
                EXPECT_GE(reference.size(), c.atLeast) << where;
            }
            for (int threads : {1, 2, 8}) {
                EXPECT_TRUE(FastTraceLinesOf(bits, area, threads) == reference) << where << ", threads " << threads;
                // The same pixels a byte each (the tracer marks those: a fresh copy every time).
                auto bytes = FastTraceBytesOf(bits);
                EXPECT_TRUE(FastTraceLinesOf(*bytes, area, threads) == reference) << where << ", bytes, threads " << threads;
            }
            auto bytes = FastTraceBytesOf(bits);
            EXPECT_TRUE(FastTraceLinesOf(*bytes, area, -1) == reference) << where << ", bytes, reference";
        }
        EXPECT_TRUE(std::equal(before.begin(), before.end(), bits.pixels)) << c.name; // the caller's bits stay
    }
}

// Bands of a few rows put a seam between nearly every two rows; the lines
// are the single scan's whatever the bands.
TEST(EdgeTraceFast, BandsOfAnyHeightGiveTheSingleScansLines)
{
    struct Case {
        const char *name;
        std::unique_ptr<CRasterImage> img;
    };
    Case cases[] = {{"seams", FastTraceSeamShapes()}, {"shapes", FastTraceShapes()}, {"map", FastTraceMap()},
                    {"noise", FastTraceNoise()}};
    int64_t serial = 0;
    for (Case &c : cases) {
        const int w = c.img->width, h = c.img->height;
        for (const RECT &area : {RECT{0, 0, w - 1, h - 1}, RECT{3, 4, w - 8, h - 3}}) {
            const std::vector<FastTraceLine> reference = FastTraceLinesOf(*c.img, area, -1);
            for (int bandRows : {1, 2, 3, 7})
                for (int threads : {4, 8})
                    EXPECT_TRUE(FastTraceLinesOf(*c.img, area, threads, bandRows) == reference)
                        << c.name << " area from " << area.left << "," << area.top << ", bands of " << bandRows
                        << " rows, threads " << threads;
            // Bands that may set aside only a few starts: some are left to
            // the single scan, between bands that are not.
            for (int bandRows : {2, 7})
                EXPECT_TRUE(FastTraceLinesOf(*c.img, area, 4, bandRows, 3, &serial) == reference)
                    << c.name << " area from " << area.left << "," << area.top << ", bands of " << bandRows
                    << " rows, few starts set aside";
        }
    }
    // The shapes take the way where a band is scanned again.
    EXPECT_GT(serial, 0);
}

TEST(EdgeTraceFast, CancelStopsEveryThreadCount)
{
    struct EscHeld : RecordingUiServices {
        bool ProgressCancelled() override { return true; }
    } ui;
    ScopedUi scope(ui);
    auto img = FastTraceMap();
    for (int threads : {1, 4}) {
        CChainList list;
        CEdgeTrace tracer(img->pixels, img->width, img->height, 1, &list);
        tracer.SetThreads(threads);
        EXPECT_TRUE(tracer.TraceAll(0));
        EXPECT_EQ(list.GetCount(), 0) << threads;
    }
}
