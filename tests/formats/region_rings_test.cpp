// Region rings made valid for the writers that export regions: the cases a
// simplified pixel outline gives (specks, loops touching at a vertex, rings
// crossing themselves, one another or the outer ring, holes cutting the
// region apart), and for MIF the rings of a valid polygon kept as they came
// and the vertices of a rebuilt one on the text's grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/GeosLibrary.h"
#include "support/GeosShapes.h"
#include "formats/FeatureParts.h"
#include "formats/RegionRings.h"
#include "platform/TextFile.h"
#include "support/RandomRings.h"

namespace {

using RingXy = std::vector<double>;

RingXy SquareRing(double left, double top, double right, double bottom)
{
    return {left, top, right, top, right, bottom, left, bottom, left, top};
}

double PartArea(const CRegionRings &parts, size_t r)
{
    const size_t from = static_cast<size_t>(parts.starts[r]);
    const size_t to = r + 1 < parts.starts.size() ? static_cast<size_t>(parts.starts[r + 1]) : parts.xy.size() / 2;
    double sum = 0.0;
    for (size_t v = from; v + 1 < to; v++)
        sum += parts.xy[2 * v] * parts.xy[2 * v + 3] - parts.xy[2 * v + 2] * parts.xy[2 * v + 1];
    return sum / 2.0;
}

struct RingsCase {
    const char *name;
    std::vector<RingXy> rings; // the outer ring, then the holes
    int outers, holes;
    double area; // of the region: the outer parts less the holes
};

} // namespace

TEST(RegionRings, EachOutlineFaultBecomesValidPartsOfTheSameArea)
{
    const std::vector<RingsCase> cases = {
        {"a collapsed speck", {{0, 0, 1, 0, 0, 0}}, 0, 0, 0.0},
        {"a plain square with a hole", {SquareRing(0, 0, 10, 10), SquareRing(2, 2, 4, 4)}, 1, 1, 96.0},
        {"an outline touching itself at a vertex",
         {{0, 0, 2, 0, 2, 2, 4, 2, 4, 4, 2, 4, 2, 2, 0, 2, 0, 0}},
         2,
         0,
         8.0},
        {"a spike back along itself", {{0, 0, 10, 0, 10, 10, 14, 10, 10, 10, 0, 10, 0, 0}}, 1, 0, 100.0},
        {"a hole crossing itself", {SquareRing(0, 0, 10, 10), {2, 2, 8, 8, 8, 2, 2, 5, 2, 2}}, 1, 2, 85.0},
        {"a hole across the outer ring", {SquareRing(0, 0, 10, 10), SquareRing(8, 4, 12, 6)}, 1, 0, 96.0},
        {"two holes crossing each other", {SquareRing(0, 0, 20, 20), SquareRing(2, 2, 8, 8), SquareRing(5, 5, 11, 11)},
         1,
         1,
         400.0 - 63.0},
        {"a hole touching the outer ring at two vertices",
         {{0, 0, 10, 0, 10, 5, 10, 10, 0, 10, 0, 5, 0, 0}, {0, 5, 5, 3, 10, 5, 5, 7, 0, 5}},
         2,
         0,
         80.0},
        // The piece between them is cut off: a part of its own.
        {"two holes touching each other twice",
         {SquareRing(0, 0, 20, 20), {2, 2, 10, 2, 10, 10, 2, 10, 2, 2}, {10, 2, 18, 2, 18, 10, 10, 10, 14, 6, 10, 2}},
         2,
         1,
         400.0 - 64.0 - 48.0},
        {"a hole whose vertices touch another hole's edge twice",
         {SquareRing(0, 0, 20, 20), {2, 2, 10, 2, 10, 10, 2, 10, 2, 2}, {10, 4, 16, 4, 16, 8, 10, 8, 13, 6, 10, 4}},
         2,
         1,
         400.0 - 64.0 - 18.0},
        // Outer ring, hole, hole, hole and outer ring again, touching round.
        {"holes across the region touching one another and the outer ring",
         {SquareRing(0, 0, 20, 20),
          {0, 10, 3, 8, 6, 10, 3, 12, 0, 10},
          {6, 10, 10, 8, 14, 10, 10, 12, 6, 10},
          {14, 10, 17, 8, 20, 10, 17, 12, 14, 10}},
         2,
         0,
         400.0 - 12.0 - 16.0 - 12.0},
        // Touching at one vertex all three, the rings close no cycle.
        {"two holes touching the outer ring at the same vertex",
         {SquareRing(0, 0, 20, 20), {0, 10, 5, 5, 5, 9, 0, 10}, {0, 10, 5, 11, 5, 15, 0, 10}},
         1,
         2,
         380.0},
        // The outer ring's edge runs through a vertex of the hole and ends
        // on the hole's edge: the two pass through one another there.
        {"a hole and the outer ring through one another at vertices on edges",
         {{0, 0, 6, 0, 6, 2, 4, 6, 2, 7, 4, 7, 5, 9, 12, 9, 12, 12, 0, 12, 0, 0},
          {6, 5, 6, 7, 5, 8, 4, 7, 4, 5, 5, 4, 6, 5}},
         1,
         0,
         79.5},
    };
    for (const RingsCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CRegionRings parts = ValidRegionRings(c.rings);
        int outers = 0, holes = 0;
        double area = 0.0;
        for (size_t r = 0; r < parts.starts.size(); r++) {
            // Outer rings clockwise (y up), holes the other way.
            const double signedArea = PartArea(parts, r);
            EXPECT_EQ(signedArea < 0.0, parts.outer[r] == 1) << "part " << r;
            (parts.outer[r] ? outers : holes)++;
            area -= signedArea;
        }
        EXPECT_EQ(outers, c.outers);
        EXPECT_EQ(holes, c.holes);
        EXPECT_DOUBLE_EQ(area, c.area);
    }
}

TEST(RegionRings, ValidRingsKeepTheirVerticesAndRebuiltOnesTheTextsValues)
{
    // A counter-clockwise outer ring with a clockwise hole, valid as it
    // stands: kept vertex for vertex, in its directions, for MIF.
    const RingXy outer{0, 0, 0, 30, 30, 30, 30, 0, 0, 0};
    const RingXy still = SquareRing(20, 20, 25, 25);
    CRegionRingOptions asText;
    asText.orient = false;
    asText.decimals = 6;
    CRegionRings parts = ValidRegionRings({outer, still}, asText);
    ASSERT_EQ(parts.starts.size(), 2u);
    EXPECT_EQ(parts.xy, (RingXy{0, 0, 0, 30, 30, 30, 30, 0, 0, 0, 20, 20, 25, 20, 25, 25, 20, 25, 20, 20}));
    EXPECT_EQ(parts.outer, (std::vector<char>{1, 0}));
    // With a hole crossing itself at a point of no short decimal form the
    // polygon is rebuilt: every vertex is a value the text gives back.
    const RingXy bowTie{3, 3, 13, 10, 13, 3, 3, 9, 3, 3};
    parts = ValidRegionRings({outer, still, bowTie}, asText);
    ASSERT_EQ(parts.starts.size(), 4u);
    bool cut = false;
    for (double v : parts.xy) {
        EXPECT_EQ(v, StrToDoubleC(FormatC("%f", v).c_str(), nullptr));
        cut = cut || v != std::floor(v);
    }
    EXPECT_TRUE(cut) << "the crossing is a vertex of the mended holes";
}

namespace {

// The area of a geometry of the engine's; -1 when it has none.
double GeosAreaOf(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    double area = -1.0;
    if (!g || !Geos().GEOSArea_r(h, g, &area))
        return -1.0;
    return area;
}

// The parts as one multipolygon of the engine's: each outer ring with the
// holes that follow it.
GeosGeom PartsGeometry(GEOSContextHandle_t h, const CRegionRings &parts)
{
    std::vector<GeosGeom> rings, polygons;
    for (size_t r = 0; r < parts.starts.size(); r++) {
        const size_t from = static_cast<size_t>(parts.starts[r]);
        const size_t to = r + 1 < parts.starts.size() ? static_cast<size_t>(parts.starts[r + 1]) : parts.xy.size() / 2;
        rings.push_back(GeosRingPolygon(h, RingXy(parts.xy.begin() + 2 * from, parts.xy.begin() + 2 * to)));
    }
    for (size_t r = 0; r < rings.size(); r++) {
        if (!parts.outer[r])
            continue;
        std::vector<const GEOSGeometry *> holes;
        for (size_t k = r + 1; k < rings.size() && !parts.outer[k]; k++)
            holes.push_back(Geos().GEOSGetExteriorRing_r(h, rings[k].get()));
        polygons.push_back(GeosPolygonOfRings(h, Geos().GEOSGetExteriorRing_r(h, rings[r].get()), holes));
    }
    std::vector<const GEOSGeometry *> all;
    for (const GeosGeom &p : polygons)
        all.push_back(p.get());
    return GeosCollection(h, GEOS_MULTIPOLYGON, all);
}

} // namespace

namespace {

// A frame with a grid of cells x cells holes of every kind the pieces are
// cut for, its outer ring with a loop touching it inside.
std::vector<RingXy> FrameOfFaultyHoles(int cells)
{
    const double size = 48.0 * cells + 16, mid = size / 2;
    std::vector<RingXy> rings{{0, 0, mid, 0, size, 0, size, size, mid, size, mid, size - 100, mid + 10, size - 90, mid,
                               size - 80, mid - 10, size - 90, mid, size - 100, mid, size, 0, size, 0, 0}};
    for (int gy = 0; gy < cells; gy++)
        for (int gx = 0; gx < cells; gx++) {
            const double x = 12 + gx * 48, y = 12 + gy * 48;
            switch ((gy * cells + gx) % 7) {
            case 0: // a bow-tie
                rings.push_back({x, y, x + 30, y + 30, x + 30, y, x, y + 20, x, y});
                break;
            case 1: // across its right-hand neighbour, or the outer ring
                rings.push_back({x, y, x + 70, y + 5, x + 70, y + 15, x, y + 20, x, y});
                break;
            case 2: // sharing an edge with a second square
                rings.push_back(SquareRing(x, y, x + 15, y + 30));
                rings.push_back(SquareRing(x + 15, y, x + 30, y + 30));
                break;
            case 3: // four squares touching at corners round a piece with a hole
                rings.push_back(SquareRing(x + 13, y + 13, x + 17, y + 17));
                rings.push_back(SquareRing(x, y + 10, x + 10, y + 20));
                rings.push_back(SquareRing(x + 10, y, x + 20, y + 10));
                rings.push_back(SquareRing(x + 20, y + 10, x + 30, y + 20));
                rings.push_back(SquareRing(x + 10, y + 20, x + 20, y + 30));
                break;
            case 4: // a loop turning back inside, touching the hole at a vertex
                rings.push_back({x, y, x + 30, y, x + 30, y + 30, x + 15, y + 30, x + 22, y + 15, x + 8, y + 15, x + 15,
                                 y + 30, x, y + 30, x, y});
                break;
            case 5: // touching the outer ring at a point in the first row
                rings.push_back({x, gy == 0 ? 0 : y, x + 20, y + 20, x, y + 20, x, gy == 0 ? 0 : y});
                break;
            default: // a square holding a smaller one
                rings.push_back(SquareRing(x, y, x + 30, y + 30));
                rings.push_back(SquareRing(x + 10, y + 10, x + 20, y + 20));
            }
        }
    return rings;
}

} // namespace

// The rings repaired one by one and the holes placed group by group give
// the region that one overlay of the whole polygon gives (the outer ring's
// inside less the union of the holes' insides), as valid parts: a frame
// with a grid of holes of every kind the pieces are cut for.
TEST(RegionRings, LocalRepairGivesTheWholeOverlaysRegion)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS cannot be opened";
    const std::vector<RingXy> rings = FrameOfFaultyHoles(8);
    // The oracle: one overlay of the whole polygon.
    std::vector<GeosGeom> insides;
    std::vector<const GEOSGeometry *> holes;
    for (const RingXy &ring : rings) {
        insides.push_back(GeosMakeValid(h, GeosRingPolygon(h, ring).get(), 0.0));
        if (insides.size() > 1)
            holes.push_back(insides.back().get());
    }
    const GeosGeom holesUnion(Geos().GEOSUnaryUnion_r(h, GeosCollection(h, GEOS_GEOMETRYCOLLECTION, holes).get()));
    const double expected = GeosAreaOf(h, GeosDifference(h, insides[0].get(), holesUnion.get(), 0.0).get());
    ASSERT_GT(expected, 0.0);
    CRegionRingOptions asText;
    asText.decimals = 6;
    for (const CRegionRingOptions &options : {CRegionRingOptions(), asText}) {
        SCOPED_TRACE(options.decimals);
        const GeosGeom parts = PartsGeometry(h, ValidRegionRings(rings, options));
        ASSERT_TRUE(parts);
        EXPECT_EQ(Geos().GEOSisValid_r(h, parts.get()), 1);
        // On the text's grid a new vertex moves by half a millionth at most.
        EXPECT_NEAR(GeosAreaOf(h, parts.get()), expected, options.decimals < 0 ? 1e-6 : 1e-3);
        EXPECT_GT(Geos().GEOSGetNumGeometries_r(h, parts.get()), 8) << "islands are parts of their own";
    }
}

// Holes a hair's breadth inside the outer ring, far from the holes cut out
// of it, and holes clear of both: every one ends where it lies, as valid
// parts of the region, in doubles and on the text's grid.
TEST(RegionRings, HolesNearTheOuterRingOrTheCutAreTestedTheOthersPlaced)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS cannot be opened";
    std::vector<RingXy> rings{SquareRing(0, 0, 1000, 1000)};
    rings.push_back({990, 500, 1010, 505, 1010, 515, 990, 520, 990, 500}); // across the right edge: cut out
    for (int i = 0; i < 20; i++) {
        const double y = 20 + i * 45;
        rings.push_back(SquareRing(3e-7, y, 10, y + 10)); // 3e-7 inside the left edge
        rings.push_back(SquareRing(985, y, 990 - 2e-7, y + 10)); // beside the cut's hole, or the right edge
        for (int j = 0; j < 8; j++)
            rings.push_back(SquareRing(100 + j * 100, y, 130 + j * 100, y + 30)); // clear of every edge
    }
    std::vector<GeosGeom> insides;
    std::vector<const GEOSGeometry *> holes;
    for (const RingXy &ring : rings) {
        insides.push_back(GeosRingPolygon(h, ring));
        if (insides.size() > 1)
            holes.push_back(insides.back().get());
    }
    const GeosGeom holesUnion(Geos().GEOSUnaryUnion_r(h, GeosCollection(h, GEOS_GEOMETRYCOLLECTION, holes).get()));
    const double expected = GeosAreaOf(h, GeosDifference(h, insides[0].get(), holesUnion.get(), 0.0).get());
    CRegionRingOptions asText;
    asText.decimals = 6;
    for (const CRegionRingOptions &options : {CRegionRingOptions(), asText}) {
        SCOPED_TRACE(options.decimals);
        const CRegionRings valid = ValidRegionRings(rings, options);
        // In doubles every hole but the one cut out stays a hole. On the
        // six-decimal grid the 20 holes 3e-7 inside the left edge, and the
        // one 2e-7 beside the cut, lie on those edges in the file's numbers:
        // they become notches of the outline.
        EXPECT_EQ(valid.starts.size(), options.decimals < 0 ? rings.size() - 1 : rings.size() - 22);
        const GeosGeom parts = PartsGeometry(h, valid);
        ASSERT_TRUE(parts);
        EXPECT_EQ(Geos().GEOSisValid_r(h, parts.get()), 1);
        EXPECT_NEAR(GeosAreaOf(h, parts.get()), expected, options.decimals < 0 ? 1e-6 : 1e-3);
    }
}

// Rings a few centimetres across at a sheet's longitude and latitude, as a
// georeferenced scan's specks come out: each turned to its role (the
// outer ring clockwise, as shapefile readers take it), though the sum of
// cross products over their vertices rounds to nothing or the wrong sign.
TEST(RegionRings, TinyRingsFarFromTheOriginTurnToTheirRoles)
{
    const double step = 1.0 / (1 << 24), east = -73.98125, north = 40.72125;
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        // A square hole well inside a square, in steps; as given, the outer
        // ring counter-clockwise and the hole clockwise, or the other way.
        RingXy outer{0, 0, 9, 0, 9, 9, 0, 9, 0, 0}, hole{3, 3, 3, 6, 6, 6, 6, 3, 3, 3};
        for (RingXy *ring : {&outer, &hole}) {
            if (clockwise)
                for (size_t a = 0, b = ring->size() - 2; a < b; a += 2, b -= 2) {
                    std::swap((*ring)[a], (*ring)[b]);
                    std::swap((*ring)[a + 1], (*ring)[b + 1]);
                }
            for (size_t i = 0; i < ring->size(); i += 2) {
                (*ring)[i] = east + (*ring)[i] * step;
                (*ring)[i + 1] = north + (*ring)[i + 1] * step;
            }
        }
        const CRegionRings valid = ValidRegionRings({outer, hole}, CRegionRingOptions());
        ASSERT_EQ(valid.starts.size(), 2u);
        for (size_t r = 0; r < 2; r++) {
            // Twice the area in steps, exact: the grid's doubles less the corner.
            const size_t from = static_cast<size_t>(valid.starts[r]);
            const size_t to = r + 1 < valid.starts.size() ? static_cast<size_t>(valid.starts[r + 1]) : valid.xy.size() / 2;
            long long twiceArea = 0;
            for (size_t v = from; v + 1 < to; v++) {
                const long long x0 = std::llround((valid.xy[2 * v] - east) / step);
                const long long y0 = std::llround((valid.xy[2 * v + 1] - north) / step);
                const long long x1 = std::llround((valid.xy[2 * v + 2] - east) / step);
                const long long y1 = std::llround((valid.xy[2 * v + 3] - north) / step);
                twiceArea += x0 * y1 - x1 * y0;
            }
            EXPECT_EQ(twiceArea, valid.outer[r] ? -162 : 18) << "ring " << r;
        }
    }
}

// A hole far off the outer ring, among enough holes for the grids of cells:
// left out, the others kept, in doubles and on the text's grid.
TEST(RegionRings, AHoleFarOffTheOuterRingIsLeftOut)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS cannot be opened";
    std::vector<RingXy> rings{SquareRing(0, 0, 100, 100)};
    for (int i = 0; i < 20; i++)
        rings.push_back(SquareRing(5 + 4 * i, 40, 8 + 4 * i, 43));
    rings.push_back(SquareRing(1e15, 1e15, 1e15 + 4, 1e15 + 4));
    CRegionRingOptions asText;
    asText.decimals = 6;
    for (const CRegionRingOptions &options : {CRegionRingOptions(), asText}) {
        SCOPED_TRACE(options.decimals);
        const CRegionRings valid = ValidRegionRings(rings, options);
        ASSERT_EQ(valid.starts.size(), 21u);
        EXPECT_EQ(std::count(valid.outer.begin(), valid.outer.end(), 1), 1);
        const GeosGeom parts = PartsGeometry(h, valid);
        ASSERT_TRUE(parts);
        EXPECT_EQ(Geos().GEOSisValid_r(h, parts.get()), 1);
        EXPECT_NEAR(GeosAreaOf(h, parts.get()), 100.0 * 100.0 - 20 * 9.0, 1e-6);
    }
}

// A polygon of many rings is repaired on several threads, each ring, group
// and hole on its own, gathered in order, its tests (the outer ring's
// simplicity, the crossings, the parts' validity) shared out by cells: the
// same rings, vertex for vertex, as on one thread; also where the outer ring
// is long (a saw of 5,000 teeth along its lower side, tested by cells too).
TEST(RegionRings, ThreadedRepairEqualsTheOneThreadRepair)
{
    if (!GeosContext())
        GTEST_SKIP() << "GEOS cannot be opened";
    std::vector<RingXy> sawn = FrameOfFaultyHoles(20);
    RingXy saw; // between the outer ring's first two vertices, (0, 0) and (mid, 0)
    for (int i = 1; i <= 5000; i++)
        saw.insert(saw.end(), {sawn[0][2] * i / 5001, i % 2 ? -3.0 : 0.0});
    sawn[0].insert(sawn[0].begin() + 2, saw.begin(), saw.end());
    for (const std::vector<RingXy> &rings : {FrameOfFaultyHoles(20), sawn}) {
        for (int decimals : {-1, 6}) {
            CRegionRingOptions options;
            options.decimals = decimals;
            options.threads = 1;
            const CRegionRings alone = ValidRegionRings(rings, options);
            ASSERT_GT(alone.starts.size(), 400u);
            for (int threads : {2, 4, 0}) {
                SCOPED_TRACE(std::to_string(rings[0].size()) + " outer values, " + std::to_string(decimals) +
                             " decimals, " + std::to_string(threads) + " threads");
                options.threads = threads;
                const CRegionRings shared = ValidRegionRings(rings, options);
                EXPECT_EQ(shared.starts, alone.starts);
                EXPECT_EQ(shared.outer, alone.outer);
                EXPECT_EQ(shared.xy, alone.xy);
            }
        }
    }
}

namespace {

// The oracle: the area where the outer ring winds round a point (either
// way) and no hole does, summed over vertical slabs between the x of every
// vertex and every crossing; inside a slab no edges cross, so they stack in
// order and the windings step from one to the next.
double WindingRegionArea(const std::vector<RingXy> &rings)
{
    struct Seg {
        long double x0, y0, x1, y1;
        size_t ring;
        int up; // +1 where x rises along the ring
    };
    std::vector<Seg> segs;
    std::vector<long double> xs;
    for (size_t r = 0; r < rings.size(); r++)
        for (size_t k = 0; k + 3 < rings[r].size(); k += 2) {
            const long double x0 = rings[r][k], y0 = rings[r][k + 1], x1 = rings[r][k + 2], y1 = rings[r][k + 3];
            xs.push_back(x0);
            if (x0 != x1)
                segs.push_back(x0 < x1 ? Seg{x0, y0, x1, y1, r, 1} : Seg{x1, y1, x0, y0, r, -1});
        }
    for (size_t i = 0; i < segs.size(); i++)
        for (size_t j = i + 1; j < segs.size(); j++) {
            const Seg &p = segs[i], &q = segs[j];
            const long double rx = p.x1 - p.x0, ry = p.y1 - p.y0, sx = q.x1 - q.x0, sy = q.y1 - q.y0;
            const long double across = rx * sy - ry * sx;
            if (across == 0)
                continue;
            const long double t = ((q.x0 - p.x0) * sy - (q.y0 - p.y0) * sx) / across;
            const long double u = ((q.x0 - p.x0) * ry - (q.y0 - p.y0) * rx) / across;
            if (t > 0 && t < 1 && u > 0 && u < 1)
                xs.push_back(p.x0 + t * rx);
        }
    std::sort(xs.begin(), xs.end());
    long double area = 0;
    for (size_t k = 0; k + 1 < xs.size(); k++) {
        const long double a = xs[k], b = xs[k + 1], mid = (a + b) / 2;
        if (b - a <= 0)
            continue;
        struct Across {
            long double ya, yb, ymid;
            size_t ring;
            int up;
        };
        std::vector<Across> here;
        for (const Seg &s : segs)
            if (s.x0 <= a && s.x1 >= b) {
                const auto at = [&s](long double x) { return s.y0 + (s.y1 - s.y0) * (x - s.x0) / (s.x1 - s.x0); };
                here.push_back({at(a), at(b), at(mid), s.ring, s.up});
            }
        std::sort(here.begin(), here.end(), [](const Across &p, const Across &q) { return p.ymid < q.ymid; });
        // From below: crossing an edge that runs to +x going up (y up)
        // passes from its right to its left, adding one turn.
        std::vector<int> winding(rings.size(), 0);
        for (size_t e = 0; e + 1 < here.size(); e++) {
            winding[here[e].ring] += here[e].up;
            bool kept = winding[0] != 0;
            for (size_t r = 1; r < rings.size(); r++)
                kept = kept && winding[r] == 0;
            if (kept)
                area += ((here[e + 1].ya - here[e].ya) + (here[e + 1].yb - here[e].yb)) / 2 * (b - a);
        }
    }
    return static_cast<double>(area);
}

} // namespace

// Random outer rings and holes on a 5 x 5 grid, crossing themselves and
// one another at points of neither, near the origin and at a map's
// eastings and northings, in doubles and on the six-decimal grid: valid
// parts covering what the rings' windings cover (the outer ring's inside
// less every hole's).
TEST(RegionRings, CrossingRingsGiveTheRegionTheirWindingsBound)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS cannot be opened";
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> holes(0, 3);
    const auto ring = [&](double step, double dx, double dy) { return RandomGridRing(random, 3, 8, step, dx, dy); };
    int compared = 0;
    for (int i = 0; i < 3000; i++) {
        const double step = i % 2 ? 0.25 : 1.5, dx = i % 3 ? 500000.0 : 0.0, dy = i % 3 ? 4000000.0 : 0.0;
        std::vector<RingXy> rings{ring(step, dx, dy)};
        for (int k = holes(random); k > 0; k--)
            rings.push_back(ring(step, dx, dy));
        std::vector<RingXy> local = rings;
        for (RingXy &xy : local)
            for (size_t k = 0; k < xy.size(); k += 2) {
                xy[k] -= dx;
                xy[k + 1] -= dy;
            }
        const double expected = WindingRegionArea(local);
        for (int decimals : {-1, 6}) {
            CRegionRingOptions options;
            options.decimals = decimals;
            const CRegionRings valid = ValidRegionRings(rings, options);
            const GeosGeom parts = PartsGeometry(h, valid);
            ASSERT_TRUE(parts) << i;
            ASSERT_EQ(Geos().GEOSisValid_r(h, parts.get()), 1) << i << " " << decimals;
            // Slivers are left out; on the grid a new vertex moves by
            // half a millionth at most.
            const double area = valid.starts.empty() ? 0.0 : GeosAreaOf(h, parts.get());
            EXPECT_NEAR(area, expected, decimals < 0 ? 1e-6 : 1e-4) << i << " " << decimals;
            compared++;
        }
    }
    EXPECT_EQ(compared, 6000);
}

// A letter's outline from a fax page georeferenced in degrees (pixels of
// 1e-5 degree): the outer ring touches itself, five of its holes touch one
// another. The engine's settling leaves an edge across another here, so
// the polygon goes the other route, GEOS's repair: valid parts by GEOS's own
// test, for the shapefile's doubles and the MIF's six decimals alike, and
// never the invalid result as a success.
TEST(RegionRings, WhatTheSettlingCannotSettleGoesTheOtherRoute)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS cannot be opened";
    const std::vector<RingXy> letter{
        {10.012185, 49.978575, 10.012215, 49.978565, 10.012235, 49.978535, 10.012235, 49.978445, 10.012215, 49.978445, 10.012205, 49.978455000000004, 10.012195, 49.978445, 10.012155, 49.978445, 10.012145, 49.978455000000004, 10.012145, 49.978505, 10.012155, 49.978515, 10.012135, 49.978545000000004, 10.012125000000001, 49.978525000000005, 10.012105, 49.978525000000005, 10.012095, 49.978515, 10.012095, 49.978455000000004, 10.012085, 49.978445, 10.012065, 49.978445, 10.012065, 49.978485, 10.012055, 49.978495, 10.012035000000001, 49.978445, 10.011965, 49.978445, 10.011945, 49.978465, 10.011945, 49.978485, 10.011935, 49.978495, 10.011925, 49.978485, 10.011925, 49.978465, 10.011905, 49.978445, 10.011855, 49.978445, 10.011835, 49.978465, 10.011835, 49.978495, 10.011845000000001, 49.978505, 10.011835, 49.978515, 10.011835, 49.978555, 10.011855, 49.978565, 10.011905, 49.978565, 10.011925, 49.978525000000005, 10.011945, 49.978545000000004, 10.011935, 49.978555, 10.011945, 49.978565, 10.011965, 49.978565, 10.011975, 49.978545000000004, 10.011965, 49.978535, 10.011975, 49.978525000000005, 10.011975, 49.978485, 10.011995, 49.978475, 10.012005, 49.978485, 10.012005, 49.978555, 10.012015, 49.978565, 10.012035000000001, 49.978565, 10.012045, 49.978545000000004, 10.012065, 49.978565, 10.012085, 49.978565, 10.012095, 49.978555, 10.012115, 49.978565, 10.012135, 49.978545000000004, 10.012185, 49.978575},
        {10.011945, 49.978525000000005, 10.011935, 49.978535, 10.011915, 49.978515, 10.011925, 49.978495, 10.011945, 49.978505, 10.011945, 49.978525000000005},
        {10.011885, 49.978485, 10.011865, 49.978495, 10.011855, 49.978485, 10.011875, 49.978475, 10.011885, 49.978485},
        {10.012205, 49.978485, 10.012185, 49.978495, 10.012175000000001, 49.978485, 10.012195, 49.978475, 10.012205, 49.978485},
        {10.012055, 49.978535, 10.012045, 49.978545000000004, 10.012035000000001, 49.978535, 10.012045, 49.978525000000005, 10.012055, 49.978535},
        {10.012065, 49.978525000000005, 10.012055, 49.978535, 10.012045, 49.978525000000005, 10.012055, 49.978515, 10.012065, 49.978525000000005},
        {10.012065, 49.978505, 10.012055, 49.978515, 10.012045, 49.978505, 10.012055, 49.978495, 10.012065, 49.978505}};
    for (int decimals : {-1, 6}) {
        SCOPED_TRACE(decimals);
        CRegionRingOptions options;
        options.decimals = decimals;
        const CRegionRings parts = ValidRegionRings(letter, options);
        ASSERT_FALSE(parts.invalid);
        EXPECT_EQ(parts.byGeos, decimals < 0); // the six decimals settle here
        std::vector<GeosGeom> polygons;
        double area = 0.0;
        for (size_t r = 0; r < parts.starts.size(); r++) {
            area += PartArea(parts, r);
            const size_t from = static_cast<size_t>(parts.starts[r]);
            const size_t to = r + 1 < parts.starts.size() ? static_cast<size_t>(parts.starts[r + 1]) : parts.xy.size() / 2;
            GeosGeom ring = GeosRingPolygon(h, RingXy(parts.xy.begin() + 2 * from, parts.xy.begin() + 2 * to));
            ASSERT_TRUE(ring);
            if (parts.outer[r])
                polygons.push_back(std::move(ring));
            else
                polygons.back() = GeosPolygonOfRings(h, Geos().GEOSGetExteriorRing_r(h, polygons.back().get()),
                                                     {Geos().GEOSGetExteriorRing_r(h, ring.get())});
        }
        std::vector<const GEOSGeometry *> all;
        for (const GeosGeom &g : polygons)
            all.push_back(g.get());
        const GeosGeom whole = GeosCollection(h, GEOS_MULTIPOLYGON, all);
        ASSERT_TRUE(whole);
        EXPECT_EQ(Geos().GEOSisValid_r(h, whole.get()), 1);
        EXPECT_NEAR(std::fabs(area), 3.415e-8, 0.05e-8);
    }
}

// The polygons of one feature read from a file, each made valid on its own,
// joined where they overlap or meet along an edge into the area they cover
// (a hole of one that another covers is filled, one inside both stays); in
// doubles and on the text's grid, outer rings turned or as they came.
// Polygons apart keep their vertices.
TEST(RegionRings, OverlappingPolygonsOfOneFeatureJoinIntoTheAreaTheyCover)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS cannot be opened";
    struct JoinCase {
        const char *name;
        std::vector<std::vector<RingXy>> polygons; // each its outer ring and holes
        int parts, holes;
        double area;
    };
    const RingXy a = SquareRing(0, 0, 10, 10), hole = SquareRing(6, 6, 8, 8);
    const std::vector<JoinCase> cases = {
        {"a hole covered by the other", {{a, hole}, {SquareRing(5, 5, 15, 15)}}, 1, 0, 175.0},
        {"a hole inside both", {{a, hole}, {SquareRing(5, 5, 15, 15), SquareRing(6.5, 6.5, 7.5, 7.5)}}, 1, 1, 174.0},
        {"meeting along an edge", {{a, SquareRing(2, 2, 4, 4)}, {SquareRing(10, 0, 20, 10)}}, 1, 1, 196.0},
        {"three in a row over one another",
         {{a}, {SquareRing(8, 0, 18, 10)}, {SquareRing(16, 0, 26, 10)}},
         1,
         0,
         260.0},
        {"apart", {{a, hole}, {SquareRing(20, 0, 30, 10)}}, 2, 1, 196.0},
    };
    CRegionRingOptions asText, asTheyCame;
    asText.decimals = 6;
    asTheyCame.orient = false;
    for (const JoinCase &c : cases)
        for (const CRegionRingOptions &options : {CRegionRingOptions(), asText, asTheyCame}) {
            SCOPED_TRACE(std::string(c.name) + ", decimals " + std::to_string(options.decimals));
            CRegionRings gathered;
            for (const std::vector<RingXy> &rings : c.polygons)
                GatherParts(gathered, ValidRegionRings(rings, options));
            const CRegionRings before = gathered;
            JoinOverlappingParts(gathered, options);
            const GeosGeom joined = PartsGeometry(h, gathered);
            ASSERT_TRUE(joined);
            EXPECT_EQ(Geos().GEOSisValid_r(h, joined.get()), 1);
            EXPECT_EQ(Geos().GEOSGetNumGeometries_r(h, joined.get()), c.parts);
            EXPECT_EQ(std::count(gathered.outer.begin(), gathered.outer.end(), 0), c.holes);
            EXPECT_NEAR(GeosAreaOf(h, joined.get()), c.area, 1e-9);
            if (c.parts == 2) {
                EXPECT_EQ(gathered.xy, before.xy) << "apart: as they were";
            }
        }
}
