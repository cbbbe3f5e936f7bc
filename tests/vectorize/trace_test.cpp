#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "platform/UiServices.h"
#include "raster/Thinning.h"
#include "raster/ImageFile.h"
#include "support/TestSupport.h"
#include "support/TestImages.h"
#include "vectorize/EdgeTrace.h"
#include "vectorize/SkeletonNodes.h"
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
    // Random pushes and pops, looked up both ways. On a small patch
    // positions repeat and neighbours crowd, and after each change every
    // position of the patch (and its rim) is looked up. On a large one the
    // index grows several times and its positions share probe runs that
    // pops break up; the neighbourhood of each position pushed or popped is
    // looked up, and every position now and then, down to the empty stack.
    struct Patch {
        int size, steps, everyStep;
    };
    for (const Patch &patch : {Patch{6, 3000, 1}, Patch{100, 9000, 500}}) {
        std::mt19937 rng(7);
        JunctionStack stack;
        int found = 0;
        auto check = [&](int x, int y, int step) {
            POINT a{-9, -9}, b{-9, -9};
            const BOOL hasA = stack.FindAdjacent(x, y, &a);
            const BOOL hasB = FindAdjacentPoint(stack.Entries(), x, y, &b);
            ASSERT_EQ(hasA, hasB) << patch.size << ", " << step << ": " << x << "," << y;
            ASSERT_TRUE(a.x == b.x && a.y == b.y) << patch.size << ", " << step << ": " << x << "," << y;
            found += hasA;
        };
        for (int step = 0; step < patch.steps || !stack.Empty(); step++) {
            POINT changed;
            if (step < patch.steps && (stack.Empty() || rng() % 3 != 0)) {
                changed = POINT{static_cast<int>(rng() % patch.size), static_cast<int>(rng() % patch.size)};
                stack.Push(changed);
            } else {
                changed = stack.Pop();
            }
            for (int y = changed.y - 1; y <= changed.y + 1; y++) {
                for (int x = changed.x - 1; x <= changed.x + 1; x++)
                    ASSERT_NO_FATAL_FAILURE(check(x, y, step));
            }
            if (step % patch.everyStep == 0) {
                for (int y = -1; y <= patch.size; y++)
                    for (int x = -1; x <= patch.size; x++)
                        ASSERT_NO_FATAL_FAILURE(check(x, y, step));
            }
        }
        EXPECT_GT(found, 1000) << patch.size;
    }
}

namespace {

// A dense network of random strokes 1 to 5 pixels wide, thinned: thousands
// of crossings, in clusters where a line end touches several waiting
// junctions.
std::unique_ptr<CRasterImage> ThinnedStrokes(int size, int bits)
{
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
    if (ThinImageArea(*img, RECT{0, 0, size - 1, size - 1}, ThinEdges::Padded) != 1)
        return nullptr;
    return img;
}

// A generated 700 x 600 map, thinned; null when it could not be made.
std::unique_ptr<CRasterImage> ThinnedMap()
{
    auto map = std::make_unique<CRasterImage>();
    if (!GenerateMap(*map, 700, 600, MapPixels::Bilevel) ||
        ThinImageArea(*map, RECT{0, 0, 699, 599}, ThinEdges::Padded) != 1)
        return nullptr;
    return map;
}

std::unique_ptr<CRasterImage> CopyOf(const CRasterImage &img)
{
    auto copy = MakeImage(img.width, img.height, img.bitsPerSample, 1, img.kind, 0);
    std::memcpy(copy->pixels, img.pixels, static_cast<size_t>(img.GetBlockBytes()));
    return copy;
}

BOOL TraceSkeletonOf(CRasterImage &image, CChainList &list, const RECT &area, int bands)
{
    const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
    return image.bitsPerSample == 8 ? TraceSkeleton8(image, &list, area.left, area.top, w, h, bands)
                                    : TraceSkeleton1(image, &list, area.left, area.top, w, h, bands);
}

// The same lines in the same order, each with the same points in the same
// direction and the same properties.
void ExpectSameLines(const CChainList &expected, const CChainList &actual, const std::string &what)
{
    ASSERT_EQ(actual.GetCount(), expected.GetCount()) << what;
    auto a = actual.begin();
    int index = 0;
    for (const CChain *e : expected) {
        const CChain *b = *a++;
        ASSERT_TRUE(e->Points() == b->Points()) << what << ": line " << index;
        ASSERT_TRUE(e->m_width == b->m_width && e->m_id == b->m_id && e->m_color == b->m_color &&
                    e->m_penStyle == b->m_penStyle && e->m_layer == b->m_layer &&
                    std::memcmp(&e->m_bounds, &b->m_bounds, sizeof(RECT)) == 0)
            << what << ": line " << index;
        index++;
    }
}

// Crops of real scans in ../shared/data, thresholded to 1 bit (ink set).
struct RealCrop {
    const char *file;
    RECT area;
};
const RealCrop kRealCrops[] = {
    {"map-vectorizer/test.tif", RECT{0, 300, 599, 899}},
    {"libtiff/test/images/lzw-single-strip.tiff", RECT{6000, 400, 6799, 1199}},
    {"edocr2/tests/test_samples/Gripper.jpg", RECT{100, 2400, 899, 3099}},
};

std::unique_ptr<CRasterImage> LoadBinaryCrop(const std::string &path, RECT r)
{
    CRasterImage file;
    if (!LoadImageFile(path.c_str(), &file))
        return nullptr;
    r.right = std::min<LONG>(r.right, file.width - 1);
    r.bottom = std::min<LONG>(r.bottom, file.height - 1);
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    if (w < 100 || h < 100)
        return nullptr;
    auto bits = Canvas(w, h, 1);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool ink;
            if (file.bitsPerSample == 1) {
                ink = (file.kind == RI_KIND_WHITE_IS_ZERO) == (file.GetPixel1(r.left + x, r.top + y) != 0);
            } else {
                int v = 0;
                for (int p = 0; p < std::min(file.planes, 3); p++)
                    v += file.GetPlanePixel8(r.left + x, r.top + y, p);
                ink = v < 128 * std::min(file.planes, 3);
            }
            if (ink)
                Set(*bits, x, y);
        }
    return bits;
}

// A case of the tests below: a thinned image and what it is.
struct SkeletonCase {
    std::string what;
    std::unique_ptr<CRasterImage> img;
};

// Random specks: each pixel of a 240 x 230 canvas is ink with the chance given.
std::unique_ptr<CRasterImage> Specks(std::mt19937 &random, int percent, int bits)
{
    auto specks = Canvas(240, 230, bits);
    std::bernoulli_distribution ink(percent / 100.0);
    for (int y = 0; y < specks->height; y++)
        for (int x = 0; x < specks->width; x++)
            if (ink(random))
                Set(*specks, x, y);
    return specks;
}

// The crops of the real scans at hand, thinned (null where one could not be
// read or thinned).
void AddThinnedRealCrops(std::vector<SkeletonCase> &cases)
{
    for (const RealCrop &c : kRealCrops) {
        const std::string path = SharedDataFile(c.file);
        if (path.empty())
            continue;
        auto img = LoadBinaryCrop(path, c.area);
        if (img && ThinImageArea(*img, RECT{0, 0, img->width - 1, img->height - 1}, ThinEdges::Padded) != 1)
            img.reset();
        cases.push_back({c.file, std::move(img)});
    }
}

} // namespace

TEST(SkeletonTrace, BandsTraceTheLinesOfTheOneScanOverTheArea)
{
    // Random strokes and a generated map, whole and in an inner area, real
    // drawings and maps, and unthinned random specks (pixels with two
    // neighbours in every arrangement, rings and loops on one junction):
    // bands from two to one row each, and one band per core, against one
    // scan. Every pixel of the area is erased either way.
    std::vector<SkeletonCase> cases;
    for (int bits : {1, 8})
        cases.push_back({"strokes, " + std::to_string(bits) + " bits", ThinnedStrokes(400, bits)});
    cases.push_back({"generated map", ThinnedMap()});
    std::mt19937 random(62);
    for (int percent : {8, 25, 45}) {
        const int bits = percent == 25 ? 8 : 1;
        cases.push_back(
            {std::to_string(percent) + "% specks, " + std::to_string(bits) + " bits", Specks(random, percent, bits)});
    }
    AddThinnedRealCrops(cases);
    for (const SkeletonCase &c : cases) {
        ASSERT_TRUE(c.img) << c.what;
        const CRasterImage &img = *c.img;
        const RECT whole{0, 0, img.width - 1, img.height - 1};
        const RECT inner{13, 7, img.width - 30, img.height - 21};
        for (const RECT &area : {whole, inner}) {
            auto once = CopyOf(img);
            CChainList expected;
            ASSERT_TRUE(TraceSkeletonOf(*once, expected, area, 1));
            ASSERT_GT(expected.GetCount(), 50) << c.what;
            for (int bands : {2, 3, 7, 64, 0, static_cast<int>(area.bottom - area.top + 1)}) {
                auto banded = CopyOf(img);
                CChainList actual;
                ASSERT_TRUE(TraceSkeletonOf(*banded, actual, area, bands));
                const std::string what = c.what + ", area from (" + std::to_string(area.left) + "," +
                                         std::to_string(area.top) + "), " + std::to_string(bands) + " bands";
                ExpectSameLines(expected, actual, what);
                EXPECT_EQ(std::memcmp(once->pixels, banded->pixels, static_cast<size_t>(img.GetBlockBytes())), 0)
                    << what;
            }
        }
    }
}

// The junctions are found by pieces of rows and by 64-pixel words, all at
// once: the same skeleton moved across those seams (and off the edge of
// the area) gives the same lines, moved.
// The walk reads each position's neighbourhood from the rows it carries
// along; they must give what the image itself gives, at every step, with
// the pixels erased on the way, near the area's edges, after long runs
// sideways and in areas that start inside a byte.
TEST(SkeletonTrace, WalkWindowGivesTheImagesRingsAsItSteps)
{
    std::mt19937 rng(86);
    for (int bits : {1, 8}) {
        auto img = Canvas(203, 61, bits);
        for (int y = 0; y < img->height; y++)
            for (int x = 0; x < img->width; x++)
                if (rng() % 3 == 0)
                    Set(*img, x, y);
        for (const skeleton::AreaBounds area :
             {skeleton::AreaBounds{0, 0, 202, 60}, skeleton::AreaBounds{3, 2, 197, 57}, skeleton::AreaBounds{67, 9, 69, 11}}) {
            auto check = [&](auto pix) {
                skeleton::WalkWindow<decltype(pix)> window(pix);
                int x = area.left, y = area.top;
                window.MoveTo(x, y);
                for (int step = 0; step < 20000; step++) {
                    const int ring = pix.Ring(x, y), walk = window.Walk(x), first = skeleton::kNeighbourhoods.firstStep[ring];
                    ASSERT_EQ(walk & 0xFF, ring) << bits << " bits, step " << step << " at " << x << "," << y;
                    ASSERT_EQ(walk >> 8 & 15, first);
                    if (first < 8) {
                        ASSERT_EQ((walk >> 12 & 3) - 1, skeleton::kStepDx[first]);
                        ASSERT_EQ((walk >> 14 & 3) - 1, skeleton::kStepDy[first]);
                    }
                    if (rng() % 4 == 0) {
                        pix.Clear(x, y);
                        window.Clear(x);
                    }
                    // Mostly along a row for a while, so that the window moves sideways too.
                    const int k = step / 500 % 2 ? static_cast<int>(rng() % 8) : (step / 1000 % 2 ? 2 : 1);
                    const int nx = x + skeleton::kStepDx[k], ny = y + skeleton::kStepDy[k];
                    if (!area.Inside(nx, ny)) {
                        x = area.left + static_cast<int>(rng() % static_cast<unsigned>(area.right - area.left + 1));
                        y = area.top + static_cast<int>(rng() % static_cast<unsigned>(area.bottom - area.top + 1));
                        window.MoveTo(x, y);
                        continue;
                    }
                    x = nx;
                    y = ny;
                    window.Step(x, y);
                }
            };
            if (bits == 1)
                check(skeleton::Bits1(*img, area));
            else
                check(skeleton::Bytes8(*img, area));
        }
    }
}

TEST(SkeletonTrace, JunctionsAreFoundAlikeWhereverThePiecesAndWordsSplit)
{
    struct Case {
        std::string what;
        std::unique_ptr<CRasterImage> img;
    };
    std::vector<Case> cases;
    {
        auto map = ThinnedMap();
        ASSERT_TRUE(map);
        auto bytes = Canvas(map->width, map->height, 8);
        for (int y = 0; y < map->height; y++)
            for (int x = 0; x < map->width; x++)
                if (map->GetPixel1(x, y))
                    Set(*bytes, x, y);
        cases.push_back({"generated map", std::move(map)});
        cases.push_back({"generated map, 8 bits", std::move(bytes)});
    }
    const int kMargin = 70;
    auto placed = [&](const CRasterImage &img, int dx, int dy) {
        auto canvas = Canvas(img.width + kMargin, img.height + kMargin, img.bitsPerSample);
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++)
                if (img.bitsPerSample == 1 ? img.GetPixel1(x, y) : img.GetPixel8(x, y))
                    Set(*canvas, x + dx, y + dy);
        return canvas;
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.img) << c.what;
        auto first = placed(*c.img, 0, 0);
        CChainList expected;
        ASSERT_TRUE(TraceSkeletonOf(*first, expected, RECT{0, 0, first->width - 1, first->height - 1}, 1));
        ASSERT_GT(expected.GetCount(), 50) << c.what;
        for (const POINT shift : {POINT{1, 0}, POINT{0, 1}, POINT{63, 0}, POINT{0, 63}, POINT{37, 50}, POINT{64, 64}}) {
            auto moved = placed(*c.img, shift.x, shift.y);
            CChainList actual;
            ASSERT_TRUE(TraceSkeletonOf(*moved, actual, RECT{0, 0, moved->width - 1, moved->height - 1}, 1));
            const std::string what = c.what + ", moved by (" + std::to_string(shift.x) + "," + std::to_string(shift.y) + ")";
            ASSERT_EQ(actual.GetCount(), expected.GetCount()) << what;
            auto a = actual.begin();
            int index = 0;
            for (const CChain *e : expected) {
                const CChain *b = *a++;
                std::vector<CPointf> back = b->Points();
                for (CPointf &p : back) {
                    p.x -= static_cast<float>(shift.x);
                    p.y -= static_cast<float>(shift.y);
                }
                ASSERT_TRUE(e->Points() == back) << what << ": line " << index;
                index++;
            }
            // An area that starts inside a byte (its rows read pixel by
            // pixel, not straight from the bytes) and whose words start
            // elsewhere, over the same ink: the same lines.
            if (shift.x > 3) {
                auto again = placed(*c.img, shift.x, shift.y);
                CChainList offByte;
                ASSERT_TRUE(TraceSkeletonOf(*again, offByte, RECT{3, 0, again->width - 1, again->height - 1}, 1));
                ExpectSameLines(actual, offByte, what + ", area from column 3");
            }
        }
    }
}

// The junction pixels are grouped into nodes in pieces of rows, on every
// core, the clumps that reach over pieces after: any size of piece gives
// the nodes and bridges of one piece over all of them (the one pass in the
// scan's order), on thinned maps, strokes, real drawings and unthinned
// specks (clumps of every size and shape).
TEST(SkeletonTrace, NodesAreGroupedAlikeWhereverThePiecesSplit)
{
    std::vector<SkeletonCase> cases;
    cases.push_back({"generated map", ThinnedMap()});
    cases.push_back({"strokes, 8 bits", ThinnedStrokes(400, 8)});
    std::mt19937 random(86);
    for (int percent : {30, 55})
        cases.push_back({std::to_string(percent) + "% specks", Specks(random, percent, 1)});
    AddThinnedRealCrops(cases);
    auto find = [](CRasterImage &img, size_t pixelsPerPiece, skeleton::SkeletonNodes &nodes) {
        const skeleton::AreaBounds area = skeleton::ImageBounds(img);
        return img.bitsPerSample == 1 ? nodes.Find(skeleton::Bits1(img, area), pixelsPerPiece)
                                      : nodes.Find(skeleton::Bytes8(img, area), pixelsPerPiece);
    };
    for (const SkeletonCase &c : cases) {
        ASSERT_TRUE(c.img) << c.what;
        auto once = CopyOf(*c.img);
        skeleton::SkeletonNodes expected;
        ASSERT_TRUE(find(*once, static_cast<size_t>(-1), expected)) << c.what;
        for (size_t pixelsPerPiece : {size_t{1}, size_t{3}, size_t{64}, size_t{500}}) {
            const std::string what = c.what + ", pieces of " + std::to_string(pixelsPerPiece);
            auto pieces = CopyOf(*c.img);
            skeleton::SkeletonNodes actual;
            ASSERT_TRUE(find(*pieces, pixelsPerPiece, actual)) << what;
            ASSERT_EQ(actual.Bridges().size(), expected.Bridges().size()) << what;
            for (size_t i = 0; i < expected.Bridges().size(); i++) {
                const auto &a = actual.Bridges()[i], &e = expected.Bridges()[i];
                EXPECT_TRUE(a.first.x == e.first.x && a.first.y == e.first.y && a.second.x == e.second.x &&
                            a.second.y == e.second.y)
                    << what << ": bridge " << i;
            }
            int differ = 0;
            for (int y = 0; y < c.img->height; y++)
                for (int x = 0; x < c.img->width; x++) {
                    POINT a[2], e[2];
                    const int na = actual.NodesTouching(x, y, a), ne = expected.NodesTouching(x, y, e);
                    differ += na != ne;
                    for (int k = 0; k < std::min(na, ne); k++)
                        differ += a[k].x != e[k].x || a[k].y != e[k].y;
                }
            EXPECT_EQ(differ, 0) << what;
            EXPECT_EQ(std::memcmp(once->pixels, pieces->pixels, static_cast<size_t>(c.img->GetBlockBytes())), 0)
                << what;
        }
    }
}

// A junction clump with two pixels equally near its centre (a crossing of
// two thin lines from a generated map): copies of it all along a wide
// sheet and down a tall one each get the node at the same pixel, the one
// the scan meets first, so all their lines are alike.
TEST(SkeletonTrace, ClumpNodeIsTheSamePixelAnywhereOnTheSheet)
{
    const char *const kClump[] = {
        "................#", "...............#.", "..............#..", ".............#...", "............#....",
        ".........###.....", "........#.#......", "......##.##......", "....##..##.......", "..##....#........",
        "###....#.........", "#.....#..........", ".....#...........", "....#............", "...#.............",
        "..#..............", ".#...............",
    };
    const int kSide = 17, kPitch = 24, kCopies = 700;
    // The first of the two equally central pixels in the scan (the other
    // is at 8.5, 8.5).
    const CPointf kNode{9.5f, 7.5f};
    for (const bool wide : {true, false}) {
        const int w = wide ? kPitch * kCopies : kPitch, h = wide ? kPitch : kPitch * kCopies;
        auto img = Canvas(w, h, 1);
        for (int k = 0; k < kCopies; k++)
            for (int y = 0; y < kSide; y++)
                for (int x = 0; x < kSide; x++)
                    if (kClump[y][x] == '#')
                        Set(*img, (wide ? k * kPitch : 0) + x + 1, (wide ? 0 : k * kPitch) + y + 1);
        CChainList lines;
        ASSERT_TRUE(TraceSkeletonOf(*img, lines, RECT{0, 0, w - 1, h - 1}, 1));
        // Each copy's lines moved back to the first copy's place, in the order traced.
        std::vector<std::vector<std::vector<CPointf>>> copies(kCopies);
        for (const CChain *c : lines) {
            std::vector<CPointf> pts = c->Points();
            const int k = static_cast<int>(wide ? pts.front().x : pts.front().y) / kPitch;
            for (CPointf &p : pts) {
                (wide ? p.x : p.y) -= static_cast<float>(k * kPitch);
            }
            copies[static_cast<size_t>(k)].push_back(pts);
        }
        // Two nodes (the clump is too large for one) and a bridge between
        // them; three lines end on the node of the two equal pixels.
        ASSERT_EQ(copies[0].size(), 4u);
        int onNode = 0;
        for (const std::vector<CPointf> &line : copies[0])
            onNode += Near(line.front(), kNode.x + 1, kNode.y + 1) || Near(line.back(), kNode.x + 1, kNode.y + 1);
        EXPECT_EQ(onNode, 3);
        for (int k = 1; k < kCopies; k++)
            ASSERT_TRUE(copies[static_cast<size_t>(k)] == copies[0])
                << (wide ? "across, copy at x " : "down, copy at y ") << k * kPitch + 1;
    }
}

// Esc held from the start: neither the one scan nor the bands trace a line.
TEST(SkeletonTrace, CancelStopsTheScanAndTheBands)
{
    struct EscHeld : RecordingUiServices {
        bool ProgressCancelled() override { return true; }
    } ui;
    ScopedUi scope(ui);
    auto img = ThinnedStrokes(300, 1);
    ASSERT_TRUE(img);
    for (int bands : {1, 3}) {
        auto copy = CopyOf(*img);
        CChainList lines;
        EXPECT_TRUE(TraceSkeletonOf(*copy, lines, RECT{0, 0, 299, 299}, bands));
        EXPECT_EQ(lines.GetCount(), 0) << bands;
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

TEST(EdgeTrace, BitsTraceAsTheirBytesOnAGeneratedMap)
{
    // A generated map with one pixel in 25 flipped (specks, pinholes,
    // pixels meeting at corners): traced from its bits, and from the same
    // pixels a byte each, over areas at every bit offset and word edge.
    auto bits = Canvas(1, 1, 1);
    ASSERT_TRUE(GenerateMap(*bits, 453, 300, MapPixels::Bilevel));
    std::mt19937 random(63);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 453; x++)
            if (random() % 25 == 0)
                bits->SetPixel1(x, y, bits->GetPixel1(x, y) ^ 1);
    const std::vector<unsigned char> before(bits->pixels, bits->pixels + bits->GetRowBytes() * 300);
    const RECT areas[] = {{0, 0, 452, 299}, {1, 3, 451, 298}, {63, 0, 128, 299}, {7, 50, 200, 120}, {64, 10, 64, 200},
                          {100, 100, 99, 150}};
    for (const RECT &area : areas) {
        auto bytes = Canvas(453, 300, 8);
        for (int y = 0; y < 300; y++)
            for (int x = 0; x < 453; x++)
                bytes->SetPixel8(x, y, bits->GetPixel1(x, y));
        std::vector<std::vector<CPointf>> traced[2];
        for (int b : {8, 1}) {
            CChainList list;
            CEdgeTrace tracer(b == 1 ? bits->pixels : bytes->pixels, 453, 300, b, &list);
            tracer.SetArea(area);
            ASSERT_TRUE(tracer.TraceAll(0));
            for (const CChain *c : list)
                traced[b == 1].push_back(c->Points());
        }
        EXPECT_EQ(traced[0], traced[1]) << area.left << "," << area.top << "-" << area.right << "," << area.bottom;
        if (area.left == 0) {
            EXPECT_GT(traced[1].size(), 200u);
        }
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bits->pixels)); // the caller's bits stay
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

TEST(EdgeTrace, AnOutlineThroughItsStartPixelTwiceIsTracedOnceWhole)
{
    // A loop right of the first pixel and a stem down-left of it: the
    // outline passes the first pixel on its way round the loop and again
    // on its way round the stem. Traced to its first return there, the
    // loop came out alone and the whole outline again from the stem.
    const char *glyph[] = {"....###.", "...#.#.#", "...#.#.#", "...#..#.", "...#....", "...#....", "...####."};
    std::vector<std::vector<CPointf>> traced[3];
    for (int way = 0; way < 3; way++) {
        const int bits = way == 0 ? 8 : 1;
        auto img = Canvas(20, 20, bits);
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 8; x++)
                if (glyph[y][x] == '#')
                    Set(*img, 5 + x, 5 + y);
        CChainList list;
        CEdgeTrace tracer(img->pixels, 20, 20, bits, &list);
        ASSERT_TRUE(way == 2 ? tracer.TraceAllReference(0) : tracer.TraceAll(0));
        for (const CChain *c : list)
            traced[way].push_back(c->Points());
    }
    // The outline once (the loop's hole opens to the outside at a corner).
    ASSERT_EQ(traced[0].size(), 1u);
    const std::vector<CPointf> &outline = traced[0][0];
    EXPECT_EQ(outline.front(), (CPointf{9, 5}));
    EXPECT_EQ(outline.back(), outline.front());
    EXPECT_EQ(std::count(outline.begin(), outline.end(), CPointf{9, 5}), 3) << "start, pinch, end";
    bool reachesStem = false;
    for (const CPointf &p : outline)
        reachesStem = reachesStem || (p.x == 8 && p.y == 11);
    EXPECT_TRUE(reachesStem);
    EXPECT_EQ(traced[0], traced[1]);
    EXPECT_EQ(traced[0], traced[2]);
}
