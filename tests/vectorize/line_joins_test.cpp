// Centre lines that join up: a line end stops either at the tip of its
// stroke, or on another line, or on the area's edge. Counted on generated
// tees and crosses with ragged edges and on crops of real scans, with the
// vectorizer's stages run with and without joining the ends. On a generated
// map, joining gives the same lines on one thread as on several, and each
// new end lies on another line's vertex or on the area's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "raster/ImageFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "CentreLineStages.h"

namespace {

bool InkAt(const CRasterImage &img, int x, int y)
{
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return false;
    return img.bitsPerSample == 1 ? img.GetPixel1(x, y) != 0 : img.GetPlanePixel8(x, y, 0) != 0;
}

double SegmentDistance(CPointf p, CPointf a, CPointf b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y);
}

// The ends that are neither at the tip of their stroke nor on another line
// (within 0.75 px) nor on the area's edge pixels. An end is not at a tip
// when, straight on from it and without leaving the ink, another line or
// the area's edge comes within a pixel before twice the stroke's radius
// and two pixels more: its stroke runs on into another stroke or off the area.
std::vector<CPointf> UnjoinedEnds(const CRasterImage &img, const RECT &area, const CChainList &lines)
{
    auto ink = [&](double x, double y) {
        const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        return px >= area.left && px <= area.right && py >= area.top && py <= area.bottom && InkAt(img, px, py);
    };
    std::vector<const CChain *> all(lines.begin(), lines.end());
    std::vector<CPointf> unjoined;
    for (size_t l = 0; l < all.size(); l++) {
        const std::vector<CPointf> &pts = all[l]->Points();
        const int n = static_cast<int>(pts.size());
        if (n < 2 || (pts[0].x == pts[n - 1].x && pts[0].y == pts[n - 1].y))
            continue;
        for (bool last : {false, true}) {
            auto at = [&](int i) { return pts[last ? n - 1 - i : i]; };
            const CPointf e = at(0);
            if (e.x - area.left <= 1.25 || area.right + 1 - e.x <= 1.25 || e.y - area.top <= 1.25 ||
                area.bottom + 1 - e.y <= 1.25)
                continue;
            // Whether p lies within d of another line (of its own line, of the
            // segments more than two pixels along from the end).
            auto near = [&](CPointf p, double d) {
                for (size_t k = 0; k < all.size(); k++) {
                    const std::vector<CPointf> &q = all[k]->Points();
                    double walked = 0;
                    for (size_t i = 0; i + 1 < q.size(); i++) {
                        const size_t a = k == l && last ? q.size() - 1 - i : i, b = k == l && last ? a - 1 : a + 1;
                        if (k == l) {
                            walked += std::hypot(q[b].x - q[a].x, q[b].y - q[a].y);
                            if (walked <= 2.0)
                                continue;
                        }
                        if (SegmentDistance(p, q[a], q[b]) <= d)
                            return true;
                    }
                }
                return false;
            };
            if (near(e, 0.75))
                continue;
            // The stroke's radius: the distance to the nearest background pixel centre.
            double radius = 20;
            for (int y = static_cast<int>(e.y) - 20; y <= static_cast<int>(e.y) + 20; y++)
                for (int x = static_cast<int>(e.x) - 20; x <= static_cast<int>(e.x) + 20; x++)
                    if (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom && !InkAt(img, x, y))
                        radius = std::min(radius, std::hypot(x + 0.5 - e.x, y + 0.5 - e.y));
            // The heading over the last three pixels of the line.
            CPointf from = at(n - 1);
            double walked = 0;
            for (int i = 1; i < n; i++) {
                walked += std::hypot(at(i).x - at(i - 1).x, at(i).y - at(i - 1).y);
                if (walked >= 3) {
                    from = at(i);
                    break;
                }
            }
            const double len = std::hypot(e.x - from.x, e.y - from.y);
            bool tip = true;
            for (double s = 0.5; len > 0 && s <= 2 * radius + 2; s += 0.5) {
                const CPointf p{static_cast<float>(e.x + (e.x - from.x) / len * s),
                                static_cast<float>(e.y + (e.y - from.y) / len * s)};
                if (!ink(p.x, p.y))
                    break;
                if (p.x <= area.left + 0.5 || p.x >= area.right + 0.5 || p.y <= area.top + 0.5 ||
                    p.y >= area.bottom + 0.5 || near(p, 1.0)) {
                    tip = false;
                    break;
                }
            }
            if (!tip)
                unjoined.push_back(e);
        }
    }
    return unjoined;
}

std::string Where(const std::vector<CPointf> &points)
{
    std::ostringstream s;
    for (const CPointf &p : points)
        s << " (" << p.x << "," << p.y << ")";
    return s.str();
}

struct Lcg {
    uint32_t seed;
    uint32_t Next() { return seed = seed * 1664525u + 1013904223u; }
    bool OneIn(uint32_t n) { return (Next() >> 8) % n == 0; }
};

// Ragged edges: strokes of 3 px and more lose random edge pixels, thinner
// ones gain random pixels beside them (a bite would cut them).
void Roughen(CRasterImage &img, int width, Lcg &rng)
{
    std::vector<std::pair<int, int>> change;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            const bool self = InkAt(img, x, y);
            const int inked = InkAt(img, x - 1, y) + InkAt(img, x + 1, y) + InkAt(img, x, y - 1) + InkAt(img, x, y + 1);
            if (width >= 3 ? self && inked < 4 : !self && inked > 0)
                change.emplace_back(x, y);
        }
    for (const auto &p : change)
        if (rng.OneIn(width >= 3 ? 3 : 5))
            SetBinaryPixel(img, p.first, p.second, width < 3);
}

} // namespace

TEST(LineJoins, RaggedTeesAndCrossesLeaveNoEndUnjoined)
{
    // Tees (the bar running off the sides), slanted tees and crosses, 1 to 9
    // px wide, at several sub-pixel positions, with ragged edges.
    const int side = 72;
    int before = 0, cases = 0;
    Lcg rng{20261215};
    for (int width = 1; width <= 9; width++)
        for (int shape = 0; shape < 4; shape++)
            for (double shift : {0.0, 0.3, 0.5, 0.8})
                for (int bits : {8, 1}) {
                    const double r = std::max(width / 2.0, 0.6);
                    const double mid = side / 2.0 + shift;
                    auto draw = [&](CRasterImage &img) {
                        switch (shape) {
                        case 0: // a tee: stem from the bar down, ending inside
                            DrawStrokeOfRadius(img, -5, 20 + shift, side + 5, 20 + shift, r);
                            DrawStrokeOfRadius(img, mid, 20 + shift, mid, side - 12, r);
                            break;
                        case 1: // a slanted stem
                            DrawStrokeOfRadius(img, -5, 20 + shift, side + 5, 20 + shift, r);
                            DrawStrokeOfRadius(img, mid, 20 + shift, mid - 20, side - 12, r);
                            break;
                        case 2: // a cross running off all four sides
                            DrawStrokeOfRadius(img, -5, mid, side + 5, mid - 3, r);
                            DrawStrokeOfRadius(img, mid + 2, -5, mid, side + 5, r);
                            break;
                        default: // a stem meeting a slanted bar, inside the image
                            DrawStrokeOfRadius(img, 8, 12 + shift, side - 8, 30 + shift, r);
                            DrawStrokeOfRadius(img, mid, 21 + shift, mid + 3, side - 10, r);
                            break;
                        }
                    };
                    auto img = MakeImage(side, side, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
                    draw(*img);
                    Roughen(*img, width, rng);
                    const RECT area{0, 0, side - 1, side - 1};
                    auto plain = MakeImage(side, side, bits, 1, img->kind);
                    std::memcpy(plain->pixels, img->pixels, static_cast<size_t>(img->GetBlockBytes()));
                    before +=
                        static_cast<int>(UnjoinedEnds(*plain, area, *CentreLinesInArea(*plain, area, false)).size());
                    const auto lines = CentreLinesInArea(*img, area, true);
                    const std::vector<CPointf> ends = UnjoinedEnds(*img, area, *lines);
                    EXPECT_TRUE(ends.empty()) << "width " << width << " shape " << shape << " shift " << shift << ", "
                                              << bits << " bits:" << Where(ends);
                    cases++;
                }
    std::printf("%d ragged cases, %d unjoined ends without joining\n", cases, before);
}

namespace {

struct Crop {
    const char *file;
    RECT area;
    const char *what;
};

// The file's pixels in the rectangle as a 0/1 image: ink is black on a
// 1-bit image and darker than the crop's optimal threshold otherwise.
std::unique_ptr<CRasterImage> LoadCrop(const std::string &path, const RECT &r)
{
    CRasterImage file;
    if (!LoadImageFile(path.c_str(), &file))
        return nullptr;
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    auto grey = MakeImage(w, h, 8, 1, RI_KIND_BLACK_IS_ZERO);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int v;
            if (file.bitsPerSample == 1) {
                const int bit = file.GetPixel1(r.left + x, r.top + y);
                v = (file.kind == RI_KIND_WHITE_IS_ZERO) == (bit != 0) ? 0 : 255;
            } else if (file.planes >= 3) {
                v = (30 * file.GetPlanePixel8(r.left + x, r.top + y, 0) + 59 * file.GetPlanePixel8(r.left + x, r.top + y, 1) +
                     11 * file.GetPlanePixel8(r.left + x, r.top + y, 2)) / 100;
            } else {
                v = file.GetPlanePixel8(r.left + x, r.top + y, 0);
            }
            grey->SetPixel8(x, y, v);
        }
    CThresholdSettings thresholds;
    VectorizeParams params;
    if (!Binarise(*grey, thresholds, params, RECT{0, 0, w - 1, h - 1}).ok)
        return nullptr;
    return grey;
}

} // namespace

TEST(LineJoins, RealScansLeaveNoEndUnjoined)
{
    const Crop crops[] = {
        {"edocr2/tests/test_samples/Adapterplatte.jpg", RECT{1340, 900, 1539, 1199}, "hatched section of a drawing"},
        {"edocr2/tests/test_samples/Gripper.jpg", RECT{200, 2680, 499, 2929}, "title block: ruled cells and text"},
        {"map-vectorizer/test.tif", RECT{40, 380, 299, 559}, "insurance atlas: lot lines, walls, numbers"},
        {"libtiff/test/images/lzw-single-strip.tiff", RECT{6160, 560, 6559, 899}, "1-bit track plan: table and text"},
    };
    for (const Crop &c : crops) {
        const std::string path = SharedDataFile(c.file);
        if (path.empty())
            GTEST_SKIP() << "../shared/data is absent";
        auto img = LoadCrop(path, c.area);
        ASSERT_TRUE(img) << c.file;
        const RECT area{0, 0, img->width - 1, img->height - 1};
        auto plain = MakeImage(img->width, img->height, 8, 1, RI_KIND_BLACK_IS_ZERO);
        std::memcpy(plain->pixels, img->pixels, static_cast<size_t>(img->GetBlockBytes()));
        const auto was = CentreLinesInArea(*plain, area, false);
        const size_t unjoinedBefore = UnjoinedEnds(*plain, area, *was).size();
        const auto lines = CentreLinesInArea(*img, area, true);
        const std::vector<CPointf> ends = UnjoinedEnds(*img, area, *lines);
        std::printf("| %s (%ld,%ld)-(%ld,%ld) | %s | %zu | %zu | %d | %d |\n", c.file, static_cast<long>(c.area.left),
                    static_cast<long>(c.area.top), static_cast<long>(c.area.right), static_cast<long>(c.area.bottom),
                    c.what, unjoinedBefore, ends.size(), was->GetCount(), lines->GetCount());
        EXPECT_TRUE(ends.empty()) << c.file << ":" << Where(ends);
    }
}

TEST(LineJoins, SameOnOneThreadAsOnSeveral)
{
    // A generated map with thousands of lines and free ends: enough for the
    // joining to share its lines and ends out in many pieces. The tracer
    // ends its lines on their junctions, so every line that runs from a
    // junction is first cut back by two pixels there, as a ragged stroke
    // would leave it.
    CRasterImage img;
    ASSERT_TRUE(GenerateMap(img, 6000, 6000, MapPixels::Binary8));
    const RECT area{0, 0, img.width - 1, img.height - 1};
    std::unique_ptr<CChainList> lines = CentreLinesInArea(img, area, false);
    ASSERT_GT(lines->GetCount(), 15000);
    std::map<std::pair<float, float>, int> endsAt;
    for (const CChain *c : *lines)
        for (const CPointf &p : {c->Points().front(), c->Points().back()})
            endsAt[{p.x, p.y}]++;
    for (CChain *c : *lines) {
        std::vector<CPointf> pts = c->Points();
        if (pts.size() < 3 || c->GetLength() < 12)
            continue;
        for (bool last : {false, true}) {
            const CPointf e = last ? pts.back() : pts.front();
            if (endsAt[{e.x, e.y}] < 2)
                continue;
            const CPointf n = last ? pts[pts.size() - 2] : pts[1];
            const double len = std::hypot(n.x - e.x, n.y - e.y);
            if (len <= 3)
                continue;
            const CPointf cut{static_cast<float>(e.x + (n.x - e.x) * 2 / len), static_cast<float>(e.y + (n.y - e.y) * 2 / len)};
            (last ? pts.back() : pts.front()) = cut;
        }
        c->SetPoints(pts);
        c->RecalcRect();
    }
    std::vector<std::vector<CPointf>> unjoined;
    for (const CChain *c : *lines)
        unjoined.push_back(c->Points());
    std::vector<std::vector<CPointf>> reference;
    for (int threads : {1, 3, 0}) {
        size_t k = 0;
        for (CChain *c : *lines) {
            c->SetPoints(unjoined[k++]);
            c->RecalcRect();
        }
        JoinEnds(img, area, *lines, threads);
        std::vector<std::vector<CPointf>> joined;
        for (const CChain *c : *lines)
            joined.push_back(c->Points());
        if (threads == 1) {
            reference = std::move(joined);
            size_t changed = 0;
            for (size_t i = 0; i < reference.size(); i++)
                changed += reference[i].size() != unjoined[i].size();
            EXPECT_GT(changed, 300u) << "too few ends joined to cover many pieces";
            // A new end lies on the area's edge or on a vertex of another line.
            std::map<std::pair<float, float>, int> vertices;
            for (const std::vector<CPointf> &pts : reference)
                for (const CPointf &p : pts)
                    vertices[{p.x, p.y}]++;
            auto onEdge = [&](CPointf p) {
                return std::fabs(p.x - 0.5) < 0.01 || std::fabs(p.y - 0.5) < 0.01 ||
                       std::fabs(p.x - (img.width - 0.5)) < 0.01 || std::fabs(p.y - (img.height - 0.5)) < 0.01;
            };
            int newEnds = 0;
            for (size_t i = 0; i < reference.size(); i++)
                for (bool last : {false, true}) {
                    const CPointf was = last ? unjoined[i].back() : unjoined[i].front();
                    const CPointf now = last ? reference[i].back() : reference[i].front();
                    if (was.x == now.x && was.y == now.y)
                        continue;
                    newEnds++;
                    EXPECT_TRUE(onEdge(now) || vertices[std::make_pair(now.x, now.y)] >= 2)
                        << "line " << i << " ends at " << now.x << "," << now.y << ", on no other line";
                }
            EXPECT_GT(newEnds, 300);
            continue;
        }
        ASSERT_EQ(joined.size(), reference.size());
        for (size_t i = 0; i < joined.size(); i++) {
            ASSERT_EQ(joined[i].size(), reference[i].size()) << "line " << i << " on " << threads << " threads";
            EXPECT_EQ(0, std::memcmp(joined[i].data(), reference[i].data(), joined[i].size() * sizeof(CPointf)))
                << "line " << i << " on " << threads << " threads";
        }
    }
}

// Dropping short lines keeps a short line only when other lines share both
// its ends (the bridge between two junctions close together), whatever
// comes before or after it in the list; a line of one point is no end.
TEST(DropShortLines, KeepsBridgesBetweenJunctionsAndDropsStubs)
{
    struct Line {
        const char *name;
        std::vector<CPointf> points;
        bool kept;
    };
    const std::vector<Line> table = {
        {"long west", {{0, 0}, {20, 0}}, true},
        {"long east", {{22, 0}, {40, 0}}, true},
        {"branch at west end", {{20, 0}, {20, 20}}, true},
        {"branch at east end", {{22, 0}, {22, 20}}, true},
        {"bridge", {{20, 0}, {22, 0}}, true},
        {"stub from a junction", {{20, 0}, {20, -1}}, false},
        {"lone short", {{50, 50}, {51, 50}}, false},
        {"one point at a junction", {{22, 0}}, false},
        {"long after them", {{0, 30}, {30, 30}}, true},
    };
    CChainList lines;
    for (const Line &l : table) {
        CChain *c = lines.NewChain();
        for (const CPointf p : l.points)
            c->AddPoint(p.x, p.y);
    }
    DropShortLines(lines, 3);
    std::vector<std::string> kept, expected;
    for (const CChain *c : lines)
        for (const Line &l : table)
            if (c->GetCount() == static_cast<int>(l.points.size()) && c->GetPoint(0).x == l.points[0].x &&
                c->GetPoint(0).y == l.points[0].y && c->GetPoint(c->GetCount() - 1).x == l.points.back().x &&
                c->GetPoint(c->GetCount() - 1).y == l.points.back().y)
                kept.push_back(l.name);
    for (const Line &l : table)
        if (l.kept)
            expected.push_back(l.name);
    EXPECT_EQ(kept, expected);
}

// The ends counted only at the positions asked about answer as all of them do.
TEST(SharedEnds, AskedPositionsAnswerAsTheWholeList)
{
    CChainList lines;
    std::vector<CPointf> ends, asked;
    for (int i = 0; i < 200; i++) {
        CChain *c = lines.NewChain();
        const CPointf a{static_cast<float>(i % 7), static_cast<float>(i % 5)}, b{static_cast<float>(i % 11), 3.5f};
        c->AddPoint(a.x, a.y);
        c->AddPoint(b.x, b.y);
        ends.push_back(a);
        ends.push_back(b);
        if (i % 3 == 0)
            asked.push_back(a);
    }
    asked.push_back(CPointf{100, 100});
    const CSharedEnds whole(lines), some(ends, asked);
    for (const CPointf p : asked)
        EXPECT_EQ(some.Shared(p), whole.Shared(p)) << p.x << "," << p.y;
}
