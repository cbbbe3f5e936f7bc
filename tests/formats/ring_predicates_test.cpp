// The exact ring tests the region repair sorts rings, meeting holes and the
// holes an outer ring holds by, against independent answers: the turn of
// three points against integer arithmetic, simple rings, meeting and held
// areas against the geometry engine,
// on small grids where vertices land on edges, edges lie over edges and
// rings touch at points, at map coordinates where the doubles round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "formats/GeosLibrary.h"
#include "geometry/RingPredicates.h"

namespace {

// Points on a grid of 1/1024 within +-2^20, moved to a map's coordinates:
// exact in doubles, and their turn exact in 128-bit integers.
constexpr double kStep = 1.0 / 1024.0;
constexpr double kEast = 500000.0, kNorth = 4000000.0;

int IntegerTurn(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy)
{
    const __int128 det = static_cast<__int128>(ax - cx) * (by - cy) - static_cast<__int128>(ay - cy) * (bx - cx);
    return det > 0 ? 1 : (det < 0 ? -1 : 0);
}

TEST(RingPredicates, TurnSignIsExactOnAndBesideTheLine)
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> coordinate(-(int64_t{1} << 30), int64_t{1} << 30);
    std::uniform_int_distribution<int64_t> nudge(-2, 2);
    int collinear = 0;
    for (int i = 0; i < 200000; i++) {
        // b a whole number of runs from a; c on the line through them (a
        // few runs on, or back), or a step or two beside it.
        const int64_t ax = coordinate(random), ay = coordinate(random);
        const int64_t runX = coordinate(random) / 64, runY = coordinate(random) / 64;
        const int64_t bx = ax + 64 * runX, by = ay + 64 * runY;
        const int64_t k = nudge(random) * 3 + 1;
        const int64_t cx = ax + k * runX, cy = ay + k * runY + (i % 3 ? 0 : nudge(random));
        const int expected = IntegerTurn(ax, ay, bx, by, cx, cy);
        collinear += expected == 0;
        const auto at = [](int64_t v, double origin) { return origin + static_cast<double>(v) * kStep; };
        ASSERT_EQ(TurnSign(at(ax, kEast), at(ay, kNorth), at(bx, kEast), at(by, kNorth), at(cx, kEast), at(cy, kNorth)),
                  expected)
            << i;
    }
    EXPECT_GT(collinear, 20000); // the hard cases are well represented
}

GeosGeom EnginePolygonOf(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings)
{
    std::vector<GeosGeom> parts;
    for (const std::vector<double> &ring : rings)
        parts.push_back(GeosRingPolygon(h, ring));
    std::vector<const GEOSGeometry *> holes;
    for (size_t r = 1; r < parts.size(); r++)
        holes.push_back(Geos().GEOSGetExteriorRing_r(h, parts[r].get()));
    return GeosPolygonOfRings(h, Geos().GEOSGetExteriorRing_r(h, parts[0].get()), holes);
}

// A ring of 3 to 8 vertices on a 5 x 5 grid (no vertex repeated in a row),
// at map coordinates, scaled by a step that rounds (0.1) or not (0.25).
std::vector<double> GridRing(std::mt19937_64 &random, double step, double dx, double dy)
{
    std::uniform_int_distribution<int> node(0, 4), count(3, 8);
    std::vector<int> xs, ys;
    const int n = count(random);
    while (static_cast<int>(xs.size()) < n) {
        const int x = node(random), y = node(random);
        if (!xs.empty() && xs.back() == x && ys.back() == y)
            continue;
        xs.push_back(x);
        ys.push_back(y);
    }
    if (xs.back() == xs.front() && ys.back() == ys.front()) {
        xs.pop_back();
        ys.pop_back();
    }
    std::vector<double> xy;
    for (size_t v = 0; v <= xs.size(); v++) {
        xy.push_back(kEast + (xs[v % xs.size()] + dx) * step);
        xy.push_back(kNorth + (ys[v % ys.size()] + dy) * step);
    }
    return xy;
}

TEST(RingPredicates, SimpleRingsAreTheOnesTheEngineFindsValid)
{
    const GEOSContextHandle_t h = GeosContext();
    ASSERT_NE(h, nullptr);
    std::mt19937_64 random(11);
    int simple = 0, rings = 0;
    for (double step : {0.25, 0.1}) {
        for (int i = 0; i < 20000; i++) {
            const std::vector<double> xy = GridRing(random, step, 0.0, 0.0);
            if (xy.size() < 8)
                continue; // fewer than three vertices: no ring
            const GeosGeom polygon = GeosRingPolygon(h, xy);
            ASSERT_NE(polygon, nullptr);
            const bool valid = Geos().GEOSisValid_r(h, polygon.get()) == 1;
            ASSERT_EQ(IsSimpleRing(xy.data(), xy.size() / 2), valid) << "ring " << i << " step " << step;
            simple += valid;
            rings++;
        }
    }
    EXPECT_GT(simple, rings / 10);
    EXPECT_LT(simple, rings * 9 / 10);
    const double open[] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 0.5};
    EXPECT_FALSE(IsSimpleRing(open, 5));
    const double notFinite[] = {0, 0, NAN, 0, 1, 1, 0, 0};
    EXPECT_FALSE(IsSimpleRing(notFinite, 4));
}

// A ring's turn against the sign of its area in integers: star-shaped
// rings (simple) on the 1/1024 grid at map coordinates, both ways round,
// areas of a few grid squares where a sum of cross products in doubles
// rounds away; a ring of no area has no turn.
TEST(RingPredicates, RingTurnIsTheSignOfTheAreaOfSmallRingsFarFromTheOrigin)
{
    std::mt19937_64 random(13);
    std::uniform_int_distribution<int> count(3, 9), reach(1, 4);
    int wrongBySums = 0;
    for (int i = 0; i < 20000; i++) {
        // Vertices at distinct angles round the centre: a star-shaped ring.
        const int n = count(random);
        std::vector<int64_t> xs, ys;
        for (int v = 0; v < n; v++) {
            const double angle = 6.283185307179586 * (v + 0.5) / n;
            const int r = reach(random);
            xs.push_back(std::llround(r * std::cos(angle)));
            ys.push_back(std::llround(r * std::sin(angle)));
        }
        if (i % 2)
            std::reverse(xs.begin(), xs.end()), std::reverse(ys.begin(), ys.end());
        __int128 twiceArea = 0;
        std::vector<double> xy;
        for (int v = 0; v <= n; v++) {
            const int a = v % n, b = (v + 1) % n;
            if (v < n)
                twiceArea += static_cast<__int128>(xs[a]) * ys[b] - static_cast<__int128>(xs[b]) * ys[a];
            xy.push_back(kEast + xs[a] * kStep);
            xy.push_back(kNorth + ys[a] * kStep);
        }
        const int expected = twiceArea > 0 ? 1 : (twiceArea < 0 ? -1 : 0);
        ASSERT_EQ(RingTurn(xy.data(), xy.size() / 2), expected) << "ring " << i;
        double sum = 0.0;
        for (size_t v = 0; v + 1 < xy.size() / 2; v++)
            sum += xy[2 * v] * xy[2 * v + 3] - xy[2 * v + 2] * xy[2 * v + 1];
        wrongBySums += expected != 0 && (sum > 0) != (expected > 0);
    }
    EXPECT_GT(wrongBySums, 1000) << "the rings should be small enough to defeat the sum";
    const double flat[] = {kEast, kNorth, kEast + 1, kNorth, kEast + 2, kNorth, kEast, kNorth};
    EXPECT_EQ(RingTurn(flat, 4), 0);
    // The lowest vertex repeated in a row still has its turn.
    const double repeated[] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    EXPECT_EQ(RingTurn(repeated, 6), 1);
}

// Slivers are told from thin rings: the hole a repair left on a sheet in
// degrees (two vertices a bit apart) against a pixel of that sheet, a
// stroke a pixel wide and a millimetre of a map in metres.
TEST(RingPredicates, SliversAreNarrowerThanTheirCoordinatesCanTell)
{
    const struct {
        const char *name;
        std::vector<double> xy;
        bool sliver;
    } cases[] = {
        {"repair's sliver",
         {-73.98130304478076, 40.721143346462846, -73.98130214698864, 40.72114424425497, -73.98130214698864,
          40.721144244254965, -73.98130304478076, 40.721143346462846},
         true},
        {"pixel in degrees", {-73.981, 40.721, -73.981, 40.721001, -73.980999, 40.721001, -73.981, 40.721}, false},
        {"stroke a pixel wide", {100, 100, 2100, 100, 2100, 101, 100, 101, 100, 100}, false},
        {"millimetre in metres",
         {500000.0, 4000000.0, 500000.001, 4000000.0, 500000.001, 4000000.001, 500000.0, 4000000.0},
         false},
        {"line folded back", {0, 0, 1, 1, 2, 2, 0, 0}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSliverRing(c.xy.data(), c.xy.size() / 2), c.sliver) << c.name;
}

CRingArea RingAreaOf(const std::vector<std::vector<double>> &rings)
{
    CRingArea area;
    for (const std::vector<double> &ring : rings)
        area.AddRing(ring.data(), ring.size() / 2);
    area.Finish();
    return area;
}

TEST(RingPredicates, AreasMeetAndHoldWhereTheEngineFindsThemSo)
{
    const GEOSContextHandle_t h = GeosContext();
    ASSERT_NE(h, nullptr);
    std::mt19937_64 random(13);
    // Valid areas: simple rings, some with a simple ring inside as a hole,
    // on grids offset by whole and half steps.
    std::vector<std::vector<std::vector<double>>> areas;
    std::vector<GeosGeom> engine;
    for (double step : {0.25, 0.1}) {
        while (areas.size() < (step == 0.25 ? 400u : 800u)) {
            const double dx = 0.5 * static_cast<double>(random() % 3), dy = 0.5 * static_cast<double>(random() % 3);
            std::vector<std::vector<double>> rings{GridRing(random, step, dx, dy)};
            if (rings[0].size() < 8 || !IsSimpleRing(rings[0].data(), rings[0].size() / 2))
                continue;
            if (random() % 3 == 0) {
                std::vector<double> hole = GridRing(random, step * 0.25, 4 * dx + 6.0, 4 * dy + 6.0);
                rings.push_back(hole);
            }
            GeosGeom polygon = EnginePolygonOf(h, rings);
            if (!polygon || Geos().GEOSisValid_r(h, polygon.get()) != 1)
                continue;
            areas.push_back(rings);
            engine.push_back(std::move(polygon));
        }
    }
    int counts[3] = {0, 0, 0}, held = 0;
    for (size_t a = 0; a < areas.size(); a++) {
        const CRingArea first = RingAreaOf(areas[a]);
        for (size_t b = a + 1; b < areas.size(); b += 7) {
            const CRingArea second = RingAreaOf(areas[b]);
            const int contact = AreaContact(first, second);
            // Held properly: inside, the boundaries apart.
            for (const auto &[outer, inner, one, other] :
                 {std::tuple{&first, &second, a, b}, std::tuple{&second, &first, b, a}}) {
                const char properly =
                    Geos().GEOSRelatePattern_r(h, engine[one].get(), engine[other].get(), "T**FF*FF*");
                if (properly != 2) {
                    ASSERT_EQ(HoldsProperly(*outer, *inner), properly == 1) << one << " holds " << other;
                    held += properly == 1;
                }
            }
            // The engine's relate gives up (2) on a few rounded pairs.
            const char apart = Geos().GEOSRelatePattern_r(h, engine[a].get(), engine[b].get(), "FF*FF****");
            if (apart == 2)
                continue;
            ASSERT_EQ(contact != 0, apart == 0) << a << " " << b;
            if (contact == 2) {
                // Overlapping, or sharing a stretch of edge: no valid
                // multipolygon of the two.
                const GeosGeom both = GeosCollection(h, GEOS_MULTIPOLYGON, {engine[a].get(), engine[b].get()});
                ASSERT_NE(both, nullptr);
                ASSERT_EQ(Geos().GEOSisValid_r(h, both.get()), 0) << a << " " << b;
            }
            counts[contact]++;
        }
    }
    for (int contact : {0, 1, 2})
        EXPECT_GT(counts[contact], 200) << contact;
    EXPECT_GT(held, 20);
}

// Areas of many edges are looked at by rows of their edges: a comb of 300
// teeth with squares in, on and beside its teeth, against the engine.
TEST(RingPredicates, AreasOfManyEdgesMeetAndHoldAsTheEngineFinds)
{
    const GEOSContextHandle_t h = GeosContext();
    ASSERT_NE(h, nullptr);
    std::vector<double> comb;
    const auto at = [&comb](double x, double y) {
        comb.push_back(kEast + x);
        comb.push_back(kNorth + y);
    };
    at(0, 0);
    for (int t = 0; t < 300; t++) { // teeth 2 wide, 2 apart, 40 high
        at(4 * t + 2, 0);
        at(4 * t + 2, 40);
        at(4 * t + 4, 40);
        at(4 * t + 4, 0.5 * (t % 2));
    }
    at(1202, 0);
    at(1202, -5);
    at(0, -5);
    at(0, 0);
    ASSERT_TRUE(IsSimpleRing(comb.data(), comb.size() / 2));
    const CRingArea big = RingAreaOf({comb});
    const GeosGeom engineBig = GeosRingPolygon(h, comb);
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> x(-3.0, 1205.0), y(-8.0, 45.0);
    std::uniform_int_distribution<int> side(1, 8);
    int counts[3] = {0, 0, 0}, held = 0;
    for (int i = 0; i < 3000; i++) {
        // Squares on a grid of quarters, so that many edges lie on the comb's.
        const double x0 = std::round(4 * x(random)) / 4, y0 = std::round(4 * y(random)) / 4;
        const double size = side(random) * 0.25;
        const std::vector<double> square{kEast + x0,        kNorth + y0,        kEast + x0 + size, kNorth + y0,
                                         kEast + x0 + size, kNorth + y0 + size, kEast + x0,        kNorth + y0 + size,
                                         kEast + x0,        kNorth + y0};
        const CRingArea small = RingAreaOf({square});
        const GeosGeom engineSmall = GeosRingPolygon(h, square);
        const char apart = Geos().GEOSRelatePattern_r(h, engineBig.get(), engineSmall.get(), "FF*FF****");
        const char properly = Geos().GEOSRelatePattern_r(h, engineBig.get(), engineSmall.get(), "T**FF*FF*");
        ASSERT_NE(apart, 2);
        ASSERT_NE(properly, 2);
        const int contact = AreaContact(big, small);
        ASSERT_EQ(contact != 0, apart == 0) << x0 << " " << y0 << " " << size;
        ASSERT_EQ(AreaContact(small, big), contact);
        ASSERT_EQ(HoldsProperly(big, small), properly == 1) << x0 << " " << y0 << " " << size;
        counts[contact]++;
        held += properly == 1;
    }
    EXPECT_GT(counts[0], 100);
    EXPECT_GT(counts[1], 0); // squares on a tooth's corner
    EXPECT_GT(counts[2], 100);
    EXPECT_GT(held, 100);
}

} // namespace
