// Polygon clipper: the worked examples vertex for vertex, degenerate inputs,
// untouched inputs, running out of memory, and a randomised comparison of
// areas with an independent clipping library.
#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "vectorize/PolygonClipper.h"

namespace {

using Ring = std::vector<std::pair<double, double>>;

// A polygon record allocated the way users fill it, freed with FreePolygon.
class Polygon {
public:
    Polygon() = default;
    explicit Polygon(const std::vector<Ring> &rings) { Set(rings); }
    ~Polygon() { FreePolygon(&p); }
    Polygon(const Polygon &) = delete;
    Polygon &operator=(const Polygon &) = delete;

    void Set(const std::vector<Ring> &rings)
    {
        FreePolygon(&p);
        if (rings.empty())
            return;
        p.contourCount = static_cast<int>(rings.size());
        p.holeFlags = static_cast<int *>(std::calloc(rings.size(), sizeof(int)));
        p.contours = static_cast<ContourEntry *>(std::calloc(rings.size(), sizeof(ContourEntry)));
        for (size_t c = 0; c < rings.size(); c++) {
            p.contours[c].vertexCount = static_cast<int>(rings[c].size());
            p.contours[c].vertices =
                static_cast<ContourVertex *>(std::malloc(sizeof(ContourVertex) * (rings[c].size() + 1)));
            for (size_t i = 0; i < rings[c].size(); i++)
                p.contours[c].vertices[i] = {rings[c][i].first, rings[c][i].second};
        }
    }

    std::vector<Ring> Rings() const
    {
        std::vector<Ring> out;
        for (int c = 0; c < p.contourCount; c++) {
            Ring r;
            for (int i = 0; i < p.contours[c].vertexCount; i++)
                r.emplace_back(p.contours[c].vertices[i].x, p.contours[c].vertices[i].y);
            out.push_back(r);
        }
        return out;
    }

    std::vector<int> Holes() const { return std::vector<int>(p.holeFlags, p.holeFlags + p.contourCount); }

    // Outer contours add, holes subtract.
    double Area() const
    {
        double total = 0.0;
        for (int c = 0; c < p.contourCount; c++) {
            const ContourEntry &e = p.contours[c];
            double a = 0.0;
            for (int i = 0; i < e.vertexCount; i++) {
                const ContourVertex &u = e.vertices[i];
                const ContourVertex &v = e.vertices[(i + 1) % e.vertexCount];
                a += u.x * v.y - v.x * u.y;
            }
            total += (p.holeFlags[c] ? -0.5 : 0.5) * std::fabs(a);
        }
        return total;
    }

    ContourPolygon p{0, nullptr, nullptr};
};

const Ring kSquare10 = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Ring kSquareBig = {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}};

std::vector<Ring> Clip(int op, const std::vector<Ring> &subject, const std::vector<Ring> &clip,
                       std::vector<int> *holes = nullptr)
{
    Polygon s(subject), c(clip), r;
    ClipPolygons(op, &s.p, &c.p, &r.p);
    if (holes)
        *holes = r.Holes();
    if (r.p.contourCount == 0) {
        EXPECT_EQ(r.p.holeFlags, nullptr);
        EXPECT_EQ(r.p.contours, nullptr);
    }
    return r.Rings();
}

TEST(PolygonClipper, SquareInsideLargerSquareKeepsItsVerticesInOrder)
{
    std::vector<int> holes;
    const auto r = Clip(CLIP_INTERSECTION, {kSquare10}, {kSquareBig}, &holes);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(holes, std::vector<int>{0});
    EXPECT_EQ(r[0], (Ring{{10, 0}, {0, 0}, {0, 10}, {10, 10}}));
}

TEST(PolygonClipper, SquareWithHoleGivesHoleFirstThenOuter)
{
    const Ring holeCcw = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
    const Ring holeCw = {{3, 7}, {7, 7}, {7, 3}, {3, 3}};
    for (const Ring &hole : {holeCcw, holeCw}) {
        std::vector<int> holes;
        const auto r = Clip(CLIP_INTERSECTION, {kSquare10, hole}, {kSquareBig}, &holes);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(holes, (std::vector<int>{1, 0}));
        EXPECT_EQ(r[0], (Ring{{7, 7}, {3, 7}, {3, 3}, {7, 3}}));
        EXPECT_EQ(r[1], (Ring{{10, 0}, {0, 0}, {0, 10}, {10, 10}}));
    }
}

TEST(PolygonClipper, OverlappingSquaresGiveTheirCommonPart)
{
    const Ring shifted = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    Polygon s({kSquare10}), c({shifted}), r;
    ClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &r.p);
    ASSERT_EQ(r.p.contourCount, 1);
    EXPECT_DOUBLE_EQ(r.Area(), 25.0);
    const auto rings = r.Rings();
    for (const auto &v : rings[0]) {
        EXPECT_GE(v.first, 5.0);
        EXPECT_GE(v.second, 5.0);
        EXPECT_LE(v.first, 10.0);
        EXPECT_LE(v.second, 10.0);
    }
    // The other three operations on the same pair.
    const double expected[4] = {75.0, 25.0, 150.0, 175.0};
    for (int op = 0; op < 4; op++) {
        Polygon out;
        ClipPolygons(op, &s.p, &c.p, &out.p);
        EXPECT_DOUBLE_EQ(out.Area(), expected[op]) << "operation " << op;
    }
}

TEST(PolygonClipper, DisjointAndTouchingBoxes)
{
    const Ring farAway = {{20, 0}, {30, 0}, {30, 10}, {20, 10}};
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {kSquare10}, {farAway}).empty());
    // Sharing an edge: the boxes overlap, the scan runs, the common part has no area.
    const Ring touching = {{10, 0}, {20, 0}, {20, 10}, {10, 10}};
    Polygon s({kSquare10}), c({touching}), r;
    ClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &r.p);
    EXPECT_NEAR(r.Area(), 0.0, 1e-12);
    // The union of the touching pair is the 20 x 10 rectangle.
    Polygon u;
    ClipPolygons(CLIP_UNION, &s.p, &c.p, &u.p);
    EXPECT_DOUBLE_EQ(u.Area(), 200.0);
}

TEST(PolygonClipper, EmptyInputs)
{
    for (int op = 0; op < 4; op++) {
        EXPECT_TRUE(Clip(op, {}, {}).empty());
        // Difference and union with an empty clip keep the subject.
        const auto withEmptyClip = Clip(op, {kSquare10}, {});
        if (op == CLIP_INTERSECTION)
            EXPECT_TRUE(withEmptyClip.empty());
        else
            EXPECT_EQ(withEmptyClip.size(), 1u);
        const auto withEmptySubject = Clip(op, {}, {kSquare10});
        if (op == CLIP_INTERSECTION || op == CLIP_DIFFERENCE)
            EXPECT_TRUE(withEmptySubject.empty());
        else
            EXPECT_EQ(withEmptySubject.size(), 1u);
    }
}

TEST(PolygonClipper, DegenerateContoursGiveNothing)
{
    // All vertices at one height; two vertices; one vertex.
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {{{0, 5}, {4, 5}, {9, 5}}}, {kSquareBig}).empty());
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {{{0, 0}, {5, 5}}}, {kSquareBig}).empty());
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {{{1, 1}}}, {kSquareBig}).empty());
    // A thin sliver shares no area with the clip: nothing of two vertices survives.
    for (const auto &ring : Clip(CLIP_INTERSECTION, {{{0, 0}, {10, 0}, {10, 0}}}, {kSquareBig}))
        EXPECT_GT(ring.size(), 2u);
}

TEST(PolygonClipper, DuplicatedContourCancels)
{
    EXPECT_TRUE(Clip(CLIP_INTERSECTION, {kSquare10, kSquare10}, {kSquareBig}).empty());
    // A repeated closing vertex is harmless.
    Ring closed = kSquare10;
    closed.push_back(closed.front());
    const auto r = Clip(CLIP_INTERSECTION, {closed}, {kSquareBig});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].size(), 4u);
}

TEST(PolygonClipper, InputsComeBackUnchanged)
{
    // The second subject contour and the second clip contour are far from the
    // other polygon and are left out of the scan.
    const std::vector<Ring> subject = {kSquare10, {{100, 100}, {110, 100}, {110, 110}}};
    const std::vector<Ring> clip = {kSquareBig, {{-100, -100}, {-90, -100}, {-90, -90}}};
    for (int op = 0; op < 4; op++) {
        Polygon s(subject), c(clip), r;
        ClipPolygons(op, &s.p, &c.p, &r.p);
        EXPECT_EQ(s.Rings(), subject);
        EXPECT_EQ(c.Rings(), clip);
        EXPECT_EQ(s.p.contourCount, 2);
        EXPECT_EQ(c.p.contourCount, 2);
    }
}

TEST(PolygonClipper, ResultMayReplaceAnInput)
{
    Polygon s({kSquare10}), c({kSquareBig});
    ClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &s.p);
    ASSERT_EQ(s.p.contourCount, 1);
    EXPECT_DOUBLE_EQ(s.Area(), 100.0);
    ClipPolygons(CLIP_DIFFERENCE, &s.p, &c.p, &c.p);
    EXPECT_EQ(c.p.contourCount, 0);
    // An empty result written over an input frees that input.
    Polygon empty;
    ClipPolygons(CLIP_INTERSECTION, &s.p, &empty.p, &s.p);
    EXPECT_EQ(s.p.contourCount, 0);
    EXPECT_EQ(s.p.contours, nullptr);
}

TEST(PolygonClipper, MalformedContoursAreLeftOut)
{
    Polygon s({kSquare10, {{0, 0}, {NAN, 1}, {2, 2}}, {{1, 1}, {2, 1}, {2, 2}}}), c({kSquareBig}), r;
    s.p.contours[2].vertexCount = -3;
    ClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &r.p);
    EXPECT_DOUBLE_EQ(r.Area(), 100.0);
    EXPECT_EQ(s.p.contours[2].vertexCount, -3);
    s.p.contours[2].vertexCount = 3;
    // An unknown operation gives an empty result.
    Polygon bad;
    ClipPolygons(7, &s.p, &c.p, &bad.p);
    EXPECT_EQ(bad.p.contourCount, 0);
}

TEST(PolygonClipper, RunningOutOfMemoryGivesAWellFormedResult)
{
    // Many contours so that the work blocks fill up.
    std::vector<Ring> grid;
    for (int i = 0; i < 40; i++)
        for (int j = 0; j < 40; j++)
            grid.push_back({{i * 3.0, j * 3.0}, {i * 3.0 + 2, j * 3.0 + 0.5}, {i * 3.0 + 1, j * 3.0 + 2}});
    Polygon s(grid), c({{{1, 1}, {119, 2}, {60, 119}}});
    bool sawFailure = false;
    for (long n = 1; n < 40; n++) {
        Polygon r;
        ClipInjectAllocFailure(n);
        const int ok = TryClipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &r.p);
        ClipInjectAllocFailure(0);
        if (ok) {
            EXPECT_GT(r.p.contourCount, 0);
        } else {
            sawFailure = true;
            EXPECT_EQ(r.p.contourCount, 0);
            EXPECT_EQ(r.p.contours, nullptr);
            EXPECT_EQ(r.p.holeFlags, nullptr);
        }
        EXPECT_EQ(s.Rings(), grid);
    }
    EXPECT_TRUE(sawFailure);
}

// ---- Comparison with an independent library ----

const double kOracleScale = 1e15; // the other library works on 64-bit integers

ClipperLib::Paths ToPaths(const std::vector<Ring> &rings)
{
    ClipperLib::Paths paths;
    for (const Ring &r : rings) {
        ClipperLib::Path path;
        for (const auto &v : r)
            path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(v.first * kOracleScale)),
                              static_cast<ClipperLib::cInt>(std::llround(v.second * kOracleScale)));
        paths.push_back(path);
    }
    return paths;
}

double OracleArea(int op, const std::vector<Ring> &subject, const std::vector<Ring> &clip)
{
    static const ClipperLib::ClipType types[4] = {ClipperLib::ctDifference, ClipperLib::ctIntersection,
                                                  ClipperLib::ctXor, ClipperLib::ctUnion};
    ClipperLib::Clipper c;
    c.AddPaths(ToPaths(subject), ClipperLib::ptSubject, true);
    c.AddPaths(ToPaths(clip), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    c.Execute(types[op], solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    double area = 0.0;
    for (const auto &path : solution)
        area += ClipperLib::Area(path);
    return std::fabs(area) / (kOracleScale * kOracleScale);
}

// The area of an operation by slabs: between consecutive heights of all
// vertices and edge crossings no two edges cross, so the covered width is
// linear in y and its value at mid-height gives the slab's area exactly.
// Used to decide between the two clippers where they disagree.
double SlabArea(int op, const std::vector<Ring> &subject, const std::vector<Ring> &clip)
{
    struct Edge {
        double x0, y0, x1, y1;
        int polygon;
    };
    std::vector<Edge> edges;
    std::vector<double> ys;
    const std::vector<Ring> *polys[2] = {&subject, &clip};
    for (int p = 0; p < 2; p++)
        for (const Ring &r : *polys[p])
            for (size_t i = 0; i < r.size(); i++) {
                const auto &a = r[i];
                const auto &b = r[(i + 1) % r.size()];
                ys.push_back(a.second);
                if (a.second != b.second)
                    edges.push_back({a.first, a.second, b.first, b.second, p});
            }
    for (size_t i = 0; i < edges.size(); i++)
        for (size_t j = i + 1; j < edges.size(); j++) {
            const Edge &a = edges[i], &b = edges[j];
            const double dax = a.x1 - a.x0, day = a.y1 - a.y0, dbx = b.x1 - b.x0, dby = b.y1 - b.y0;
            const double den = dax * dby - day * dbx;
            if (den == 0.0)
                continue;
            const double t = ((b.x0 - a.x0) * dby - (b.y0 - a.y0) * dbx) / den;
            const double u = ((b.x0 - a.x0) * day - (b.y0 - a.y0) * dax) / den;
            if (t > 0 && t < 1 && u > 0 && u < 1)
                ys.push_back(a.y0 + t * day);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    double area = 0.0;
    for (size_t k = 0; k + 1 < ys.size(); k++) {
        const double ym = 0.5 * (ys[k] + ys[k + 1]);
        std::vector<std::pair<double, int>> xs;
        for (const Edge &e : edges)
            if ((e.y0 < ym) != (e.y1 < ym))
                xs.emplace_back(e.x0 + (ym - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.polygon);
        std::sort(xs.begin(), xs.end());
        int in[2] = {0, 0};
        double width = 0.0;
        for (size_t i = 0; i + 1 < xs.size(); i++) {
            in[xs[i].second] ^= 1;
            const bool s = in[0], c = in[1];
            const bool covered = op == CLIP_DIFFERENCE ? (s && !c)
                                 : op == CLIP_INTERSECTION ? (s && c)
                                 : op == CLIP_XOR ? (s != c)
                                                  : (s || c);
            if (covered)
                width += xs[i + 1].first - xs[i].first;
        }
        area += width * (ys[k + 1] - ys[k]);
    }
    return area;
}

// Random rings, self-crossing as often as not; `grid` > 0 puts the vertices
// on integer points of a small grid, where edges coincide, vertices share
// heights and three edges often cross in one point.
std::vector<Ring> RandomPolygon(std::mt19937_64 &rng, int grid)
{
    std::uniform_int_distribution<int> contours(1, 3), vertices(3, 10);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    std::uniform_int_distribution<int> gridCoord(0, grid > 0 ? grid : 1);
    std::vector<Ring> rings(contours(rng));
    for (Ring &r : rings) {
        const int n = vertices(rng);
        for (int i = 0; i < n; i++) {
            if (grid > 0)
                r.emplace_back(gridCoord(rng), gridCoord(rng));
            else
                r.emplace_back(coord(rng), coord(rng));
        }
    }
    return rings;
}

bool AreasAgree(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(b), 1.0);
}

// Where the independent clipper disagrees on grid vertices, the slab area
// decides; the other library is known to stumble on some of these.
void CompareWithOracle(int pairs, int grid, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    int failures = 0;
    for (int k = 0; k < pairs && failures < 10; k++) {
        const auto subject = RandomPolygon(rng, grid);
        const auto clip = RandomPolygon(rng, grid);
        for (int op = 0; op < 4; op++) {
            Polygon s(subject), c(clip), r;
            ClipPolygons(op, &s.p, &c.p, &r.p);
            const double ours = r.Area();
            const double theirs = OracleArea(op, subject, clip);
            if (AreasAgree(ours, theirs))
                continue;
            const double slabs = grid > 0 ? SlabArea(op, subject, clip) : theirs;
            if (grid > 0 && std::fabs(ours - slabs) <= 1e-9 * std::max(slabs, 1.0) &&
                std::fabs(theirs - slabs) > 1e-6)
                continue;
            ADD_FAILURE() << "pair " << k << " operation " << op << ": area " << ours << ", other library "
                          << theirs << ", by slabs " << slabs;
            failures++;
        }
    }
}

TEST(PolygonClipper, SlabAreaOfTheWorkedExamples)
{
    EXPECT_DOUBLE_EQ(SlabArea(CLIP_INTERSECTION, {kSquare10, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}}, {kSquareBig}), 84.0);
    EXPECT_DOUBLE_EQ(SlabArea(CLIP_XOR, {{{2, 4}, {3, 1}, {3, 3}, {1, 3}}}, {{{3, 3}, {2, 4}, {1, 3}}}), 1.0);
}

TEST(PolygonClipper, AreasAgreeWithAnIndependentClipper)
{
    CompareWithOracle(10000, 0, 20240611);
}

// Three edges crossing in one point: the crossings must be taken in the
// order of the edges, not in the order rounding gives their heights.
TEST(PolygonClipper, ThreeEdgesThroughOnePoint)
{
    const std::vector<Ring> subject = {{{0, 0}, {3, 0}, {0, 2}, {3, 3}}};
    const std::vector<Ring> clip = {{{2, 0}, {1, 3}, {0, 3}}};
    for (int op = 0; op < 4; op++) {
        Polygon s(subject), c(clip), r;
        ClipPolygons(op, &s.p, &c.p, &r.p);
        EXPECT_NEAR(r.Area(), SlabArea(op, subject, clip), 1e-12) << "operation " << op;
    }
}

TEST(PolygonClipper, AreasAgreeOnGridVertices)
{
    CompareWithOracle(3000, 8, 77);
}

} // namespace
