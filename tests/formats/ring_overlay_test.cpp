// The overlay of rings on their own vertices: the region's outline faults
// it must take exactly (touching, shared stretches, holes in holes, pieces
// cut off), the crossings it must hand back, and random rings on a small
// grid against the geometry engine's overlay of the same rings.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "geometry/GeosLibrary.h"
#include "geometry/RingOverlay.h"
#include "geometry/RingPredicates.h"
#include "support/RandomRings.h"

namespace {

using RingXy = std::vector<double>;

RingXy Square(double left, double top, double right, double bottom)
{
    return {left, top, right, top, right, bottom, left, bottom, left, top};
}

// The region of an outer ring and holes: each ring's area as loops (a
// simple ring turned counter-clockwise), the outer ring's counting a, the
// holes' b. The crossings of the first ring found crossing itself, or of
// the region.
COverlayResult Region(const std::vector<RingXy> &rings)
{
    static thread_local std::vector<RingXy> loops;
    loops.clear();
    std::vector<int> roles;
    for (size_t r = 0; r < rings.size(); r++) {
        const RingXy &xy = rings[r];
        const size_t n = xy.size() / 2;
        if (IsSimpleRing(xy.data(), n)) {
            loops.push_back(xy);
            if (RingAreaSign(xy.data(), n) < 0)
                for (size_t a = 0, b = xy.size() - 2; a < b; a += 2, b -= 2) {
                    std::swap(loops.back()[a], loops.back()[b]);
                    std::swap(loops.back()[a + 1], loops.back()[b + 1]);
                }
            roles.push_back(r == 0);
            continue;
        }
        COverlayResult area = OverlayRingArea(xy.data(), n);
        if (!area.crossings.empty()) {
            area.crossings.assign(1, {r, r});
            return area;
        }
        const COverlayPolygons &p = area.polygons;
        for (size_t k = 0; k < p.starts.size(); k++) {
            const size_t from = static_cast<size_t>(p.starts[k]);
            const size_t to = k + 1 < p.starts.size() ? static_cast<size_t>(p.starts[k + 1]) : p.xy.size() / 2;
            loops.emplace_back(p.xy.begin() + 2 * from, p.xy.begin() + 2 * to);
            roles.push_back(r == 0);
        }
    }
    std::vector<COverlayRing> in;
    for (size_t k = 0; k < loops.size(); k++)
        in.push_back({loops[k].data(), loops[k].size() / 2, roles[k] ? 1 : 0, roles[k] ? 0 : 1});
    return OverlayRings(in, OverlayRule::AWithoutB);
}

double LoopArea(const COverlayPolygons &p, size_t r)
{
    const size_t from = static_cast<size_t>(p.starts[r]);
    const size_t to = r + 1 < p.starts.size() ? static_cast<size_t>(p.starts[r + 1]) : p.xy.size() / 2;
    double sum = 0.0;
    for (size_t v = from; v + 1 < to; v++)
        sum += p.xy[2 * v] * p.xy[2 * v + 3] - p.xy[2 * v + 2] * p.xy[2 * v + 1];
    return sum / 2.0;
}

// The polygons as one multipolygon of the engine's.
GeosGeom EngineOf(GEOSContextHandle_t h, const COverlayPolygons &p)
{
    std::vector<GeosGeom> polygons;
    for (size_t r = 0; r < p.starts.size(); r++) {
        if (!p.outer[r])
            continue;
        std::vector<GeosGeom> rings;
        for (size_t k = r; k < p.starts.size() && (k == r || !p.outer[k]); k++) {
            const size_t from = static_cast<size_t>(p.starts[k]);
            const size_t to = k + 1 < p.starts.size() ? static_cast<size_t>(p.starts[k + 1]) : p.xy.size() / 2;
            rings.push_back(GeosRingPolygon(h, RingXy(p.xy.begin() + 2 * from, p.xy.begin() + 2 * to)));
        }
        std::vector<const GEOSGeometry *> holes;
        for (size_t k = 1; k < rings.size(); k++)
            holes.push_back(Geos().GEOSGetExteriorRing_r(h, rings[k].get()));
        polygons.push_back(GeosPolygonOfRings(h, Geos().GEOSGetExteriorRing_r(h, rings[0].get()), holes));
    }
    return GeosCollection(h, GEOS_MULTIPOLYGON, GeosViews(polygons));
}

double GeosAreaOfEach(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    double area = -1.0;
    Geos().GEOSArea_r(h, g, &area);
    return area;
}

struct OverlayCase {
    const char *name;
    std::vector<RingXy> rings; // the outer ring, then the holes
    int outers, holes;
    double area;
    bool apart;
};

} // namespace

TEST(RingOverlay, TouchingSharingAndNestedRingsGiveTheirRegionExactly)
{
    const std::vector<OverlayCase> cases = {
        {"a square with a hole apart", {Square(0, 0, 10, 10), Square(2, 2, 4, 4)}, 1, 1, 96.0, true},
        {"an outline touching itself at a vertex",
         {{0, 0, 2, 0, 2, 2, 4, 2, 4, 4, 2, 4, 2, 2, 0, 2, 0, 0}}, 2, 0, 8.0, false},
        {"a loop turning back inside, touching at a vertex",
         {{0, 0, 10, 0, 10, 10, 5, 10, 7, 5, 3, 5, 5, 10, 0, 10, 0, 0}}, 1, 1, 90.0, false},
        {"a spike back along itself", {{0, 0, 10, 0, 10, 10, 14, 10, 10, 10, 0, 10, 0, 0}}, 1, 0, 100.0, true},
        {"a hole touching the outer ring at two vertices",
         {{0, 0, 10, 0, 10, 5, 10, 10, 0, 10, 0, 5, 0, 0}, {0, 5, 5, 3, 10, 5, 5, 7, 0, 5}}, 2, 0, 80.0, false},
        {"two holes touching each other twice",
         {Square(0, 0, 20, 20), {2, 2, 10, 2, 10, 10, 2, 10, 2, 2}, {10, 2, 18, 2, 18, 10, 10, 10, 14, 6, 10, 2}},
         2, 1, 400.0 - 64.0 - 48.0, false},
        {"holes across the region touching one another and the outer ring",
         {Square(0, 0, 20, 20),
          {0, 10, 3, 8, 6, 10, 3, 12, 0, 10},
          {6, 10, 10, 8, 14, 10, 10, 12, 6, 10},
          {14, 10, 17, 8, 20, 10, 17, 12, 14, 10}},
         2, 0, 400.0 - 40.0, false},
        {"two holes touching the outer ring at one vertex",
         {Square(0, 0, 20, 20), {0, 10, 5, 5, 5, 9, 0, 10}, {0, 10, 5, 11, 5, 15, 0, 10}}, 1, 2, 380.0, false},
        {"a hole along the outer ring's edge", {Square(0, 0, 10, 10), Square(0, 4, 3, 6)}, 1, 0, 94.0, false},
        {"a hole's vertex on the outer ring's edge", {Square(0, 0, 10, 10), {0, 5, 3, 4, 3, 6, 0, 5}}, 1, 1, 97.0,
         false},
        {"two holes sharing an edge", {Square(0, 0, 10, 10), Square(2, 2, 5, 5), Square(5, 2, 8, 5)}, 1, 1, 82.0,
         false},
        {"a hole inside a hole", {Square(0, 0, 10, 10), Square(2, 2, 8, 8), Square(3, 3, 5, 5)}, 1, 1, 64.0, true},
        {"a hole outside the outer ring", {Square(0, 0, 10, 10), Square(20, 2, 24, 4)}, 1, 0, 100.0, true},
        // The piece in the middle is cut off by the holes round it.
        {"a checkerboard of holes touching at corners",
         {Square(0, 0, 8, 8), Square(3, 1, 5, 3), Square(1, 3, 3, 5), Square(5, 3, 7, 5), Square(3, 5, 5, 7)}, 2,
         1, 64.0 - 16.0, false},
        // A fax page's outline: the piece it winds round no times reaches
        // the rest of its edges only across a lobe it winds round twice.
        {"a loop turning back inside beside a lobe wound twice",
         {{220, 280, 236, 264, 240, 260, 230, 255, 200, 240, 180, 200, 220, 200, 220, 240, 230, 255, 236, 264, 260,
           300, 300, 300, 300, 100, 100, 100, 100, 280, 220, 280}},
         1, 1, 35370.0, true},
        {"a speck of no area", {{0, 0, 1, 0, 0, 0}}, 0, 0, 0.0, true},
    };
    for (const OverlayCase &c : cases) {
        SCOPED_TRACE(c.name);
        const COverlayResult result = Region(c.rings);
        ASSERT_TRUE(result.crossings.empty());
        EXPECT_EQ(result.apart, c.apart);
        int outers = 0, holes = 0;
        double area = 0.0;
        for (size_t r = 0; r < result.polygons.starts.size(); r++) {
            const double signedArea = LoopArea(result.polygons, r);
            EXPECT_EQ(signedArea > 0.0, result.polygons.outer[r] == 1) << "loop " << r;
            (result.polygons.outer[r] ? outers : holes)++;
            area += signedArea;
        }
        EXPECT_EQ(outers, c.outers);
        EXPECT_EQ(holes, c.holes);
        EXPECT_DOUBLE_EQ(area, c.area);
        if (const GEOSContextHandle_t h = GeosContext()) {
            const GeosGeom engine = EngineOf(h, result.polygons);
            ASSERT_TRUE(engine);
            EXPECT_EQ(Geos().GEOSisValid_r(h, engine.get()), 1);
        }
    }
}

TEST(RingOverlay, EdgesCrossingAtAPointOfNeitherAreHandedBack)
{
    const COverlayResult bowTie = Region({Square(0, 0, 10, 10), {2, 2, 8, 8, 8, 2, 2, 8, 2, 2}});
    EXPECT_EQ(bowTie.crossings, (std::vector<std::pair<size_t, size_t>>{{1, 1}}));
    EXPECT_TRUE(bowTie.polygons.starts.empty());
    const COverlayResult across =
        Region({Square(0, 0, 10, 10), Square(2, 2, 4, 4), Square(8, 4, 12, 6), Square(3, 3, 6, 6)});
    EXPECT_EQ(across.crossings, (std::vector<std::pair<size_t, size_t>>{{0, 2}, {1, 3}}));
}

TEST(RingOverlay, AStopEndsItWithoutPolygons)
{
    std::vector<RingXy> rings{Square(0, 0, 1000, 1000)};
    for (int i = 0; i < 2000; i++)
        rings.push_back(Square(1 + (i % 40) * 20, 1 + (i / 40) * 19, 11 + (i % 40) * 20, 11 + (i / 40) * 19));
    std::vector<COverlayRing> in;
    for (size_t r = 0; r < rings.size(); r++)
        in.push_back({rings[r].data(), 5, r == 0 ? 1 : 0, r == 0 ? 0 : 1});
    const std::atomic<bool> stop{true};
    const COverlayResult result = OverlayRings(in, OverlayRule::AWithoutB, &stop);
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.polygons.starts.empty());
}

// Noded on several threads, the overlay finds what it finds on one: on
// random rings strewn over a wide area, crossing one another everywhere,
// the same crossings and crossing edges in the same order; on a frame
// holding squares that share edges and corners with their neighbours and
// with smaller squares on their sides (enough vertices that several
// threads number the nodes and edges in shares), the same polygons.
TEST(RingOverlay, NodingOnThreadsFindsWhatOneThreadFinds)
{
    std::mt19937_64 random(7);
    std::vector<RingXy> strewn, tiled{Square(0, 0, 1200, 1200)};
    for (int i = 0; i < 4000; i++)
        strewn.push_back(RandomGridRing(random, 3, 9, 1.0, (i % 64) * 3.0, (i / 64) * 3.0));
    for (int i = 0; i < 2500; i++) {
        const double x = 5.0 + (i % 50) * 12.0, y = 5.0 + (i / 50) * 12.0;
        tiled.push_back(Square(x, y, x + 12.0, y + 12.0));
        if (i % 3 == 0)
            tiled.push_back(Square(x + 3.0, y + 12.0, x + 9.0, y + 18.0));
    }
    for (const std::vector<RingXy> *rings : {&strewn, &tiled}) {
        std::vector<COverlayRing> in;
        for (size_t r = 0; r < rings->size(); r++)
            in.push_back({(*rings)[r].data(), (*rings)[r].size() / 2, r == 0 ? 1 : 0, r == 0 ? 0 : 1});
        const COverlayResult alone = OverlayRings(in, OverlayRule::AWithoutB, nullptr, 1);
        EXPECT_EQ(alone.crossings.empty(), rings == &tiled);
        EXPECT_EQ(alone.polygons.starts.empty(), rings == &strewn);
        for (int threads : {2, 3, 0}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const COverlayResult shared = OverlayRings(in, OverlayRule::AWithoutB, nullptr, threads);
            EXPECT_EQ(shared.crossings, alone.crossings);
            ASSERT_EQ(shared.crossingEdges.size(), alone.crossingEdges.size());
            for (size_t k = 0; k < alone.crossingEdges.size(); k++) {
                const COverlayCrossing &a = alone.crossingEdges[k], &b = shared.crossingEdges[k];
                EXPECT_TRUE(a.ring[0] == b.ring[0] && a.ring[1] == b.ring[1] && a.end[0] == b.end[0] &&
                            a.end[1] == b.end[1]) << k;
            }
            EXPECT_EQ(shared.polygons.starts, alone.polygons.starts);
            EXPECT_EQ(shared.polygons.outer, alone.polygons.outer);
            EXPECT_EQ(shared.polygons.xy, alone.polygons.xy);
            EXPECT_EQ(shared.apart, alone.apart);
        }
    }
}

// Many parts apart, each counted from the edges of the others where it
// lies: a frame holding 40 x 40 holes, each hole an island (a ring taking
// the hole away again), each island a hole of its own. Enough edges that
// the counts are made on several threads; on one thread and on several,
// the same polygons, with the area the rings' windings give.
TEST(RingOverlay, PartsApartTakeTheirCountsFromTheOthers)
{
    std::vector<RingXy> rings{Square(0, 0, 1200, 1200)};
    std::vector<COverlayRing> in;
    for (int i = 0; i < 1600; i++) {
        const double x = (i % 40) * 30.0, y = (i / 40) * 30.0;
        for (double inset : {3.0, 7.0, 11.0})
            rings.push_back(Square(x + inset, y + inset, x + 30.0 - inset, y + 30.0 - inset));
    }
    for (size_t r = 0; r < rings.size(); r++) {
        const int depth = r == 0 ? 0 : static_cast<int>((r - 1) % 3) + 1; // hole, island, hole
        in.push_back({rings[r].data(), rings[r].size() / 2, r == 0 ? 1 : 0, depth == 0 ? 0 : depth == 2 ? -1 : 1});
    }
    const COverlayResult alone = OverlayRings(in, OverlayRule::AWithoutB, nullptr, 1);
    ASSERT_TRUE(alone.crossings.empty());
    double area = 0.0;
    size_t outer = 0;
    for (size_t r = 0; r < alone.polygons.starts.size(); r++) {
        area += (alone.polygons.outer[r] ? 1.0 : -1.0) * std::fabs(LoopArea(alone.polygons, r));
        outer += alone.polygons.outer[r] ? 1 : 0;
    }
    EXPECT_EQ(outer, 1601u);
    EXPECT_EQ(alone.polygons.starts.size(), 1601u + 3200u);
    EXPECT_EQ(area, 1200.0 * 1200.0 - 1600.0 * (24.0 * 24.0 - 16.0 * 16.0 + 8.0 * 8.0));
    const COverlayResult shared = OverlayRings(in, OverlayRule::AWithoutB, nullptr, 0);
    EXPECT_EQ(shared.polygons.starts, alone.polygons.starts);
    EXPECT_EQ(shared.polygons.outer, alone.polygons.outer);
    EXPECT_EQ(shared.polygons.xy, alone.polygons.xy);
}

// A region the size of a map's background, whose steps run in shares on
// several threads (the cells of segments in bands, the points and
// stretches numbered in pieces, the faces counted in waves): a frame
// holding 40 x 40 holes side by side, sharing their edges, with a vertex
// at every unit or every fifth (so that one hole's vertices split its
// neighbour's edges), and every third hole an island. On any number of
// threads the one thread's polygons, with the area the windings give.
TEST(RingOverlay, ALargeRegionOnThreadsIsTheOneThreadsRegion)
{
    const auto square = [](double left, double bottom, double side, double step = 1.0) {
        RingXy xy;
        const double corners[5][2] = {
            {left, bottom}, {left + side, bottom}, {left + side, bottom + side}, {left, bottom + side}, {left, bottom}};
        for (int c = 0; c < 4; c++)
            for (double t = 0; t < side; t += step) {
                xy.push_back(corners[c][0] + (corners[c + 1][0] - corners[c][0]) * t / side);
                xy.push_back(corners[c][1] + (corners[c + 1][1] - corners[c][1]) * t / side);
            }
        xy.push_back(left);
        xy.push_back(bottom);
        return xy;
    };
    std::vector<RingXy> rings{square(0, 0, 1100)};
    std::vector<int> b{0};
    for (int i = 0; i < 1600; i++) {
        const double x = 50.0 + (i % 40) * 25.0, y = 50.0 + (i / 40) * 25.0;
        rings.push_back(square(x, y, 25.0, (i + i / 40) % 2 ? 5.0 : 1.0));
        b.push_back(1);
        if (i % 3 == 0) {
            rings.push_back(square(x + 5.0, y + 5.0, 10.0));
            b.push_back(-1);
        }
    }
    std::vector<COverlayRing> in;
    for (size_t r = 0; r < rings.size(); r++)
        in.push_back({rings[r].data(), rings[r].size() / 2, r == 0 ? 1 : 0, b[r]});
    const COverlayResult alone = OverlayRings(in, OverlayRule::AWithoutB, nullptr, 1);
    ASSERT_TRUE(alone.crossings.empty());
    double area = 0.0;
    for (size_t r = 0; r < alone.polygons.starts.size(); r++)
        area += (alone.polygons.outer[r] ? 1.0 : -1.0) * std::fabs(LoopArea(alone.polygons, r));
    EXPECT_EQ(area, 1100.0 * 1100.0 - 1000.0 * 1000.0 + 534.0 * 100.0);
    EXPECT_EQ(alone.polygons.starts.size(), 2u + 534u);
    for (int threads : {2, 3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const COverlayResult shared = OverlayRings(in, OverlayRule::AWithoutB, nullptr, threads);
        EXPECT_EQ(shared.polygons.starts, alone.polygons.starts);
        EXPECT_EQ(shared.polygons.outer, alone.polygons.outer);
        EXPECT_EQ(shared.polygons.xy, alone.polygons.xy);
        EXPECT_EQ(shared.apart, alone.apart);
    }
}

// Random outer rings and holes on a 5 x 5 grid, where vertices fall on
// edges and edges on edges all the time: where no edges cross at a point
// of neither, the overlay's polygons are valid and cover exactly what the
// engine's repair and overlay of the same rings cover.
TEST(RingOverlay, RandomGridRingsGiveTheEnginesRegion)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS cannot be opened";
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> holes(0, 3);
    const auto ring = [&](double step, double dx, double dy) { return RandomGridRing(random, 3, 7, step, dx, dy); };
    int compared = 0, touching = 0;
    for (int i = 0; i < 12000; i++) {
        const double step = i % 2 ? 0.25 : 0.1, dx = i % 3 ? 500000.0 : 0.0, dy = i % 3 ? 4000000.0 : 0.0;
        std::vector<RingXy> rings{ring(step, dx, dy)};
        for (int k = holes(random); k > 0; k--)
            rings.push_back(ring(step, dx, dy));
        const COverlayResult result = Region(rings);
        if (!result.crossings.empty())
            continue;
        compared++;
        touching += !result.apart;
        // The engine: each ring repaired alone (its lobes kept, loops
        // turning back left out), the holes' union taken from the outer
        // ring's inside.
        std::vector<GeosGeom> insides;
        for (const RingXy &xy : rings)
            insides.push_back(GeosMakeValid(h, GeosRingPolygon(h, xy).get(), 0.0));
        std::vector<const GEOSGeometry *> holeViews;
        for (size_t r = 1; r < insides.size(); r++)
            holeViews.push_back(insides[r].get());
        const GeosGeom holesUnion(
            Geos().GEOSUnaryUnion_r(h, GeosCollection(h, GEOS_GEOMETRYCOLLECTION, holeViews).get()));
        const GeosGeom expected = GeosDifference(h, insides[0].get(), holesUnion.get(), 0.0);
        const GeosGeom got = EngineOf(h, result.polygons);
        ASSERT_TRUE(expected && got) << i;
        ASSERT_EQ(Geos().GEOSisValid_r(h, got.get()), 1) << i;
        const GeosGeom apart(Geos().GEOSSymDifference_r(h, expected.get(), got.get()));
        double area = -1.0;
        ASSERT_TRUE(apart && Geos().GEOSArea_r(h, apart.get(), &area)) << i;
        std::string wkt;
        for (const RingXy &xy : rings) {
            wkt += "\n";
            for (size_t k = 0; k < xy.size(); k += 2)
                wkt += std::to_string((xy[k] - dx) / step) + " " + std::to_string((xy[k + 1] - dy) / step) + ", ";
        }
        EXPECT_LT(area, 1e-9 * (dx + 1.0)) << i << wkt << "\n" << area << " " << GeosAreaOfEach(h, expected.get()) << " "
                                           << GeosAreaOfEach(h, got.get());
    }
    EXPECT_GT(compared, 1500);
    EXPECT_GT(touching, 200);
    std::cout << compared << " compared, " << touching << " touching\n";
}

// After noding, the overlay that looks for crossings only about the points
// put in and the edges that crossed finds what looking at every pair of
// edges finds, round by round: on random rings strewn over a wide area,
// their crossings put on a coarse grid so that they cross again nearby,
// the same crossings, the same rings noded from them with the same marks
// and, once none cross, the same polygons, on one thread and on several.
TEST(RingOverlay, CrossingsLookedForAboutThePointsPutInAreThoseOfEveryEdge)
{
    std::mt19937_64 random(5);
    std::vector<RingXy> rings{Square(-1, -1, 200, 200)};
    for (int i = 0; i < 3000; i++)
        rings.push_back(RandomGridRing(random, 3, 9, 1.0, (i % 64) * 3.0, (i / 64) * 3.0));
    const auto coarse = [](double v) { return std::round(v); };
    std::vector<std::vector<char>> again;
    int rounds = 0, noded = 0;
    for (; rounds < 12; rounds++) {
        std::vector<COverlayRing> in;
        for (size_t r = 0; r < rings.size(); r++)
            in.push_back({rings[r].data(), rings[r].size() / 2, r == 0 ? 1 : 0, r == 0 ? 0 : 1});
        std::vector<COverlayRing> marked = in;
        for (size_t r = 0; r < marked.size() && !again.empty(); r++)
            marked[r].again = again[r].data();
        const COverlayResult every = OverlayRings(in, OverlayRule::AWithoutB, nullptr, 1);
        std::vector<std::vector<char>> next;
        const std::vector<std::vector<double>> nodedAll = NodeAtCrossings(in, every.crossingEdges, coarse, &next);
        for (int threads : {1, 0}) {
            SCOPED_TRACE("round " + std::to_string(rounds) + ", " + std::to_string(threads) + " threads");
            const COverlayResult about = OverlayRings(marked, OverlayRule::AWithoutB, nullptr, threads);
            EXPECT_EQ(about.crossings, every.crossings);
            EXPECT_EQ(about.crossingEdges.size(), every.crossingEdges.size());
            std::vector<std::vector<char>> marks;
            EXPECT_EQ(NodeAtCrossings(in, about.crossingEdges, coarse, &marks, threads), nodedAll);
            EXPECT_EQ(marks, next);
            EXPECT_EQ(about.polygons.starts, every.polygons.starts);
            EXPECT_EQ(about.polygons.xy, every.polygons.xy);
            EXPECT_EQ(about.apart, every.apart);
        }
        if (every.crossings.empty())
            break;
        noded += again.empty() ? 0 : 1;
        rings = nodedAll;
        again = std::move(next);
    }
    EXPECT_GE(noded, 2); // rounds with marks that found crossings
    EXPECT_LT(rounds, 12);
}
