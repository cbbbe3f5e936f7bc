#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "raster/Thinning.h"
#include "support/TestImages.h"
#include "vectorize/EdgeTrace.h"
#include "vectorize/SkeletonTrace.h"

namespace {

std::unique_ptr<CRasterImage> Canvas(int w, int h, int bits = 8)
{
    return MakeImage(w, h, bits, 1, RI_KIND_BLACK_IS_ZERO, 0);
}

void Set(CRasterImage &img, int x, int y)
{
    if (img.bitsPerSample == 1)
        img.SetPixel1(x, y, 1);
    else
        img.SetPixel8(x, y, 1);
}

std::vector<CPointf> PointsOf(const CChain *c)
{
    return c->Points();
}

bool Near(const CPointf &p, float x, float y)
{
    return std::fabs(p.x - x) < 1e-4f && std::fabs(p.y - y) < 1e-4f;
}

} // namespace

TEST(SkeletonTrace, StraightLineGivesItsTwoEnds)
{
    for (int bits : {8, 1}) {
        auto img = Canvas(40, 20, bits);
        for (int x = 5; x < 25; x++)
            Set(*img, x, 8);
        CChainList list;
        ASSERT_TRUE(bits == 8 ? TraceSkeleton8(*img, &list, 0, 0, 40, 20) : TraceSkeleton1(*img, &list, 0, 0, 40, 20));
        ASSERT_EQ(list.GetCount(), 1) << bits;
        const auto pts = PointsOf(list.GetHead());
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_TRUE(Near(pts[0], 5.5f, 8.5f));
        EXPECT_TRUE(Near(pts[1], 24.5f, 8.5f));
        // The skeleton is consumed.
        for (int x = 0; x < 40; x++)
            EXPECT_EQ(bits == 8 ? img->GetPixel8(x, 8) : img->GetPixel1(x, 8), 0);
    }
}

TEST(SkeletonTrace, TJunctionSplitsIntoThreeLinesFromTheJunctionCentre)
{
    auto img = Canvas(40, 40);
    for (int x = 5; x <= 15; x++)
        Set(*img, x, 5);
    for (int y = 6; y <= 15; y++)
        Set(*img, 10, y);
    CChainList list;
    ASSERT_TRUE(TraceSkeleton8(*img, &list, 0, 0, 40, 40));
    ASSERT_EQ(list.GetCount(), 3);
    auto it = list.begin();
    const auto first = PointsOf(*it++);
    EXPECT_TRUE(Near(first.front(), 5.5f, 5.5f));
    EXPECT_TRUE(Near(first.back(), 10.5f, 5.5f));
    for (; it != list.end(); ++it)
        EXPECT_TRUE(Near(PointsOf(*it).front(), 10.5f, 5.5f));
}

TEST(SkeletonTrace, LineMetInsideIsFollowedBothWays)
{
    // An upside-down V whose apex is the first pixel the scan meets.
    auto img = Canvas(40, 40);
    for (int i = 0; i <= 8; i++) {
        Set(*img, 20 - i, 5 + i);
        Set(*img, 20 + i, 5 + i);
    }
    CChainList list;
    ASSERT_TRUE(TraceSkeleton8(*img, &list, 0, 0, 40, 40));
    ASSERT_EQ(list.GetCount(), 1);
    const auto pts = PointsOf(list.GetHead());
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_TRUE(Near(pts[1], 20.5f, 5.5f));
    EXPECT_TRUE(Near(pts.front(), 28.5f, 13.5f) || Near(pts.front(), 12.5f, 13.5f));
}

TEST(SkeletonTrace, IsolatedPixelAndBorder)
{
    auto img = Canvas(20, 20);
    Set(*img, 10, 10);
    CChainList list;
    ASSERT_TRUE(TraceSkeleton8(*img, &list, 0, 0, 20, 20));
    EXPECT_EQ(list.GetCount(), 0);

    CRasterImage none;
    EXPECT_FALSE(TraceSkeleton8(none, &list, 0, 0, 20, 20));
    auto bits = Canvas(20, 20, 1);
    EXPECT_FALSE(TraceSkeleton8(*bits, &list, 0, 0, 20, 20));
}

TEST(SkeletonTrace, RingClosesOnItself)
{
    // A diamond ring; the scan meets its top pixel, an inner pixel of the ring.
    auto img = Canvas(40, 40);
    const int cx = 20, cy = 20, r = 6;
    for (int i = 0; i < r; i++) {
        Set(*img, cx + i, cy - r + i);
        Set(*img, cx + r - i, cy + i);
        Set(*img, cx - i, cy + r - i);
        Set(*img, cx - r + i, cy - i);
    }
    CChainList list;
    ASSERT_TRUE(TraceSkeleton8(*img, &list, 0, 0, 40, 40));
    ASSERT_EQ(list.GetCount(), 1);
    const auto pts = PointsOf(list.GetHead());
    EXPECT_TRUE(Near(pts.front(), pts.back().x, pts.back().y));
    EXPECT_GE(pts.size(), 5u);
}

TEST(SkeletonTrace, JunctionIndexAgreesWithTheScanFromTheOldestEntry)
{
    // Random pushes and pops on a small patch, so positions repeat and
    // neighbours crowd; after each change every position of the patch (and
    // its rim) is looked up both ways.
    std::mt19937 rng(7);
    JunctionStack stack;
    int found = 0;
    for (int step = 0; step < 3000; step++) {
        if (stack.Empty() || rng() % 3 != 0)
            stack.Push(POINT{static_cast<int>(rng() % 6), static_cast<int>(rng() % 6)});
        else
            stack.Pop();
        for (int y = -1; y <= 6; y++)
            for (int x = -1; x <= 6; x++) {
                POINT a{-9, -9}, b{-9, -9};
                const BOOL hasA = stack.FindAdjacent(x, y, &a);
                const BOOL hasB = FindAdjacentPoint(stack.Entries(), x, y, &b);
                ASSERT_EQ(hasA, hasB) << step << ": " << x << "," << y;
                ASSERT_TRUE(a.x == b.x && a.y == b.y) << step << ": " << x << "," << y;
                found += hasA;
            }
    }
    EXPECT_GT(found, 1000);
}

TEST(SkeletonTrace, IndexedJunctionsTraceTheSameLinesAsTheScan)
{
    // A dense network of random strokes, thinned: thousands of crossings, in
    // clusters where a line end touches several waiting junctions.
    const int size = 500;
    for (int bits : {1, 8}) {
        auto img = Canvas(size, size, bits);
        std::mt19937 rng(20261215);
        for (int n = 0; n < 400; n++) {
            const double x0 = rng() % size, y0 = rng() % size, x1 = rng() % size, y1 = rng() % size;
            const double half = (1 + rng() % 5) / 2.0, dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy + 1e-9;
            const int xa = std::max(0, static_cast<int>(std::min(x0, x1) - half - 1)),
                      xb = std::min(size - 1, static_cast<int>(std::max(x0, x1) + half + 1)),
                      ya = std::max(0, static_cast<int>(std::min(y0, y1) - half - 1)),
                      yb = std::min(size - 1, static_cast<int>(std::max(y0, y1) + half + 1));
            for (int y = ya; y <= yb; y++)
                for (int x = xa; x <= xb; x++) {
                    const double t = std::clamp(((x + 0.5 - x0) * dx + (y + 0.5 - y0) * dy) / len2, 0.0, 1.0);
                    if (std::hypot(x0 + t * dx - x - 0.5, y0 + t * dy - y - 0.5) <= half)
                        Set(*img, x, y);
                }
        }
        ASSERT_EQ(ThinImageArea(*img, RECT{0, 0, size - 1, size - 1}, ThinEdges::Padded), 1);
        auto copy = Canvas(size, size, bits);
        std::memcpy(copy->pixels, img->pixels, static_cast<size_t>(img->GetBlockBytes()));

        CChainList indexed, scanned;
        auto trace = [bits](CRasterImage &image, CChainList &list, JunctionLookup lookup) {
            return bits == 8 ? TraceSkeleton8(image, &list, 0, 0, size, size, lookup)
                             : TraceSkeleton1(image, &list, 0, 0, size, size, lookup);
        };
        ASSERT_TRUE(trace(*img, indexed, JunctionLookup::Indexed));
        ASSERT_TRUE(trace(*copy, scanned, JunctionLookup::Scan));
        ASSERT_GT(scanned.GetCount(), 3000) << bits;
        ASSERT_EQ(indexed.GetCount(), scanned.GetCount()) << bits;
        auto a = indexed.begin();
        for (const CChain *b : scanned) {
            const auto pa = PointsOf(*a++), pb = PointsOf(b);
            ASSERT_EQ(pa.size(), pb.size()) << bits;
            for (size_t i = 0; i < pa.size(); i++)
                ASSERT_TRUE(pa[i].x == pb[i].x && pa[i].y == pb[i].y) << bits << " point " << i;
        }
    }
}

TEST(EdgeTrace, SquareOutline)
{
    auto img = Canvas(30, 30);
    for (int y = 20; y <= 22; y++)
        for (int x = 10; x <= 12; x++)
            Set(*img, x, y);
    CChainList list;
    CEdgeTrace tracer(img->pixels, 30, 30, 8, &list);
    ASSERT_TRUE(tracer.TraceAll(7));
    ASSERT_EQ(list.GetCount(), 1);
    const CChain *c = list.GetHead();
    EXPECT_EQ(c->m_id, 7.0f);
    const auto pts = PointsOf(c);
    const std::vector<std::pair<float, float>> corners = {{10, 20}, {12, 20}, {12, 22}, {10, 22}, {10, 20}};
    ASSERT_EQ(pts.size(), corners.size());
    for (size_t i = 0; i < corners.size(); i++)
        EXPECT_TRUE(Near(pts[i], corners[i].first, corners[i].second)) << i;
    EXPECT_EQ(img->GetPixel8(10, 20), 2); // outline marked
    EXPECT_EQ(img->GetPixel8(11, 21), 1); // centre untouched
}

TEST(EdgeTrace, SinglePixelAndPair)
{
    auto img = Canvas(20, 20);
    Set(*img, 5, 5);
    Set(*img, 10, 10);
    Set(*img, 11, 10);
    CChainList list;
    CEdgeTrace tracer(img->pixels, 20, 20, 8, &list);
    ASSERT_TRUE(tracer.TraceAll(0));
    ASSERT_EQ(list.GetCount(), 1); // the lone pixel is no start pixel
    const auto pts = PointsOf(list.GetHead());
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_TRUE(Near(pts[0], 10, 10));
    EXPECT_TRUE(Near(pts[1], 11, 10));
    EXPECT_TRUE(Near(pts[2], 10, 10));
}

TEST(EdgeTrace, HolesAndIslandsAreTracedAlikeOn8And1Bit)
{
    // A ring with an island in its hole, and a second ring cut by the
    // traced area's edge: the same pixels as bytes and as bits give the
    // same outlines, the hole and the island included.
    std::vector<std::vector<CPointf>> byBits[2];
    for (int bits : {8, 1}) {
        auto img = Canvas(70, 40, bits);
        for (int y = 10; y <= 30; y++)
            for (int x = 10; x <= 30; x++)
                if (x < 15 || x > 25 || y < 15 || y > 25 || (x >= 18 && x <= 22 && y >= 18 && y <= 22))
                    Set(*img, x, y);
        for (int y = 5; y <= 35; y++)
            for (int x = 40; x <= 69; x++)
                if (x < 45 || x > 60 || y < 10 || y > 30)
                    Set(*img, x, y);
        const std::vector<unsigned char> before(img->pixels, img->pixels + img->GetRowBytes() * 40);
        CChainList list;
        CEdgeTrace tracer(img->pixels, 70, 40, bits, &list);
        tracer.SetArea(RECT{3, 2, 66, 39});
        ASSERT_TRUE(tracer.TraceAll(0));
        EXPECT_EQ(list.GetCount(), 5) << bits; // outer, hole, island; outer and hole of the cut ring
        for (const CChain *c : list)
            byBits[bits == 1].push_back(c->Points());
        if (bits == 1) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), img->pixels)); // the caller's bits stay
        }
    }
    EXPECT_EQ(byBits[0], byBits[1]);
}

TEST(EdgeTrace, RegionOnTheBorder)
{
    auto img = Canvas(10, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 5; x++)
            Set(*img, x, y);
    CChainList list;
    CEdgeTrace tracer(img->pixels, 10, 10, 8, &list);
    ASSERT_TRUE(tracer.TraceAll(0));
    // A region along the left edge is traced although no pixel left of it
    // lies inside the image.
    ASSERT_EQ(list.GetCount(), 1);
    CRectf b = list.GetHead()->GetBoundsF();
    EXPECT_EQ(b.left, 0.0f);
    EXPECT_EQ(b.top, 0.0f);
    EXPECT_EQ(b.right, 4.0f);
    EXPECT_EQ(b.bottom, 9.0f);
}

TEST(BoundaryTracer, FollowsTheClickedRegion)
{
    auto img = Canvas(30, 30);
    for (int y = 10; y <= 20; y++)
        for (int x = 8; x <= 18; x++)
            img->SetPixel8(x, y, 9);
    CBoundaryTracer tracer;
    tracer.m_image = img.get();
    CChain chain;
    ASSERT_TRUE(tracer.TraceFromPoint(12, 15, &chain));
    EXPECT_EQ(tracer.m_value, 9);
    EXPECT_GT(chain.GetCount(), 3);
    // A uniform image has no edge on the clicked row.
    auto flat = Canvas(30, 30);
    tracer.m_image = flat.get();
    CChain none;
    EXPECT_FALSE(tracer.TraceFromPoint(12, 15, &none));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(EdgeTrace, BilevelUShapeGivesOneOutline)
{
    // A U whose arms are 3 pixels wide: after its outline is traced, no part
    // of it may start another outline.
    auto img = Canvas(40, 40, 1);
    for (int y = 5; y <= 30; y++)
        for (int x = 5; x <= 30; x++)
            if (x <= 7 || x >= 28 || y >= 28)
                Set(*img, x, y);
    CChainList list;
    CEdgeTrace tracer(img->pixels, 40, 40, 1, &list);
    ASSERT_TRUE(tracer.TraceAll(0));
    EXPECT_EQ(list.GetCount(), 1);
}
