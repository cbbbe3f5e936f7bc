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

#include "geometry/GeosLibrary.h"
#include "support/GeosShapes.h"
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
        // b a whole number of runs from a (some along a column or a row,
        // as traced outlines run); c on the line through them (a few runs
        // on, or back), or a step or two beside it.
        const int64_t ax = coordinate(random), ay = coordinate(random);
        const int64_t runX = i % 7 == 0 ? 0 : coordinate(random) / 64, runY = i % 7 == 1 ? 0 : coordinate(random) / 64;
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

// Whether the point (x, y) lies on the closed ring of integer vertices
// (1) or inside it by the even-odd rule (2), else 0: in integers.
int IntegerPlace(const std::vector<int64_t> &ring, int64_t x, int64_t y)
{
    bool inside = false;
    for (size_t i = 0; i + 3 < ring.size(); i += 2) {
        const int64_t ax = ring[i], ay = ring[i + 1], bx = ring[i + 2], by = ring[i + 3];
        const int turn = IntegerTurn(ax, ay, bx, by, x, y);
        if (turn == 0 && std::min(ax, bx) <= x && x <= std::max(ax, bx) && std::min(ay, by) <= y &&
            y <= std::max(ay, by))
            return 1;
        if ((ay > y) != (by > y) && (by > ay ? turn > 0 : turn < 0))
            inside = !inside;
    }
    return inside ? 2 : 0;
}

// An area of many edges is looked at by rows of its edges: points on a grid
// of quarters over a comb of 300 teeth at map coordinates, inside or not as
// integer arithmetic finds.
TEST(RingPredicates, PointsInsideAnAreaOfManyEdgesAreInsideInIntegers)
{
    std::vector<int64_t> comb; // in quarters
    const auto at = [&comb](int64_t x, int64_t y) {
        comb.push_back(4 * x);
        comb.push_back(y);
    };
    at(0, 0);
    for (int64_t t = 0; t < 300; t++) { // teeth 2 wide, 2 apart, 40 high
        at(4 * t + 2, 0);
        at(4 * t + 2, 160);
        at(4 * t + 4, 160);
        at(4 * t + 4, 2 * (t % 2));
    }
    at(1202, 0);
    at(1202, -20);
    at(0, -20);
    at(0, 0);
    std::vector<double> xy;
    for (size_t i = 0; i < comb.size(); i += 2) {
        xy.push_back(kEast + static_cast<double>(comb[i]) / 4);
        xy.push_back(kNorth + static_cast<double>(comb[i + 1]) / 4);
    }
    ASSERT_TRUE(IsSimpleRing(xy.data(), xy.size() / 2));
    const CRingArea area = RingAreaOf({xy});
    std::mt19937_64 random(17);
    std::uniform_int_distribution<int64_t> x(-12, 4820), y(-32, 180);
    int inside = 0, tested = 0;
    for (int i = 0; i < 20000; i++) {
        const int64_t qx = x(random), qy = y(random);
        const int place = IntegerPlace(comb, qx, qy);
        if (place == 1)
            continue;
        tested++;
        inside += place == 2;
        ASSERT_EQ(area.Inside(kEast + static_cast<double>(qx) / 4, kNorth + static_cast<double>(qy) / 4), place == 2)
            << qx << " " << qy;
    }
    EXPECT_GT(inside, 2000);
    EXPECT_GT(tested - inside, 2000);
}

} // namespace
