// What the region-of-interest clipping needs of its clipper, held against
// GEOS, the overlay the region export uses: every worked intersection
// vertex for vertex as listed (a clipped line keeps the order and the start
// of its vertices, holes come before their outer ring), a contour crossing
// itself read by the even-odd rule, and the area of each result equal to
// GEOS's. GEOS reads the inputs as the clipper does: each contour made a
// valid polygon by its line-work repair (which keeps the regions an
// even-odd reading encloses), the contours of one side combined by parity.
// GEOS's own rings start elsewhere and put outer rings first, which is why
// its overlay does not clip the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ClipperOracle.h"
#include "formats/GeosLibrary.h"

namespace {

using clipper_oracle::Polygon;
using clipper_oracle::Ring;

struct GeosClipCase {
    const char *name;
    std::vector<Ring> subject, clip;
    std::vector<Ring> expected; // the clipper's contours in order
    std::vector<int> holes;     // their hole flags
    double area;
};

// One contour as GEOS's valid reading of it: null when GEOS fails.
GeosGeom GeosContour(GEOSContextHandle_t h, const Ring &ring)
{
    const GeosLibrary &geos = Geos();
    std::vector<double> xy;
    for (const auto &v : ring)
        xy.insert(xy.end(), {v.first, v.second});
    xy.insert(xy.end(), {ring[0].first, ring[0].second});
    GEOSCoordSequence *seq = geos.GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
    GEOSGeometry *shell = seq ? geos.GEOSGeom_createLinearRing_r(h, seq) : nullptr;
    GeosGeom polygon(shell ? geos.GEOSGeom_createPolygon_r(h, shell, nullptr, 0) : nullptr);
    if (!polygon)
        return nullptr;
    GEOSMakeValidParams *params = geos.GEOSMakeValidParams_create_r(h);
    if (!params)
        return nullptr;
    geos.GEOSMakeValidParams_setMethod_r(h, params, GEOS_MAKE_VALID_LINEWORK);
    GeosGeom valid(geos.GEOSMakeValidWithParams_r(h, polygon.get(), params));
    geos.GEOSMakeValidParams_destroy_r(h, params);
    return valid;
}

// The contours of one side combined by parity; null when GEOS fails.
GeosGeom GeosSide(GEOSContextHandle_t h, const std::vector<Ring> &contours)
{
    GeosGeom side;
    for (const Ring &ring : contours) {
        GeosGeom contour = GeosContour(h, ring);
        if (!contour)
            return nullptr;
        side = side ? GeosGeom(Geos().GEOSSymDifference_r(h, side.get(), contour.get())) : std::move(contour);
        if (!side)
            return nullptr;
    }
    return side;
}

} // namespace

TEST(ClipperAgainstGeos, WorkedIntersectionsVertexForVertexWithGeosAreas)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS (libgeos-c) is not installed";
    const Ring square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring big = {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}};
    const Ring hole = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
    const Ring bowTie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    const Ring shifted = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    const std::vector<GeosClipCase> cases = {
        {"square in a larger square", {square}, {big}, {{{10, 0}, {0, 0}, {0, 10}, {10, 10}}}, {0}, 100},
        {"square with a hole", {square, hole}, {big}, {{{7, 7}, {3, 7}, {3, 3}, {7, 3}}, {{10, 0}, {0, 0}, {0, 10}, {10, 10}}},
         {1, 0}, 84},
        {"overlapping squares", {square}, {shifted}, {{{10, 5}, {5, 5}, {5, 10}, {10, 10}}}, {0}, 25},
        // The hole reaches the clip's corner: what is left is one L-shaped outline.
        {"a hole cut by the clip", {square, hole}, {shifted},
         {{{10, 5}, {7, 5}, {7, 7}, {5, 7}, {5, 10}, {10, 10}}}, {0}, 21},
        {"boxes apart", {square}, {{{20, 0}, {30, 0}, {30, 10}, {20, 10}}}, {}, {}, 0},
        {"a contour given twice", {square, square}, {big}, {}, {}, 0},
        // Both lobes, as one outline through the crossing twice.
        {"a contour crossing itself", {bowTie}, {big}, {{{10, 0}, {5, 5}, {0, 0}, {0, 10}, {5, 5}, {10, 10}}}, {0}, 50},
    };
    for (const GeosClipCase &c : cases) {
        SCOPED_TRACE(c.name);
        Polygon s(c.subject), k(c.clip), r;
        ClipPolygons(CLIP_INTERSECTION, &s.p, &k.p, &r.p);
        EXPECT_EQ(r.Rings(), c.expected);
        EXPECT_EQ(r.Holes(), c.holes);
        EXPECT_NEAR(r.Area(), c.area, 1e-9);

        const GeosGeom subject = GeosSide(h, c.subject), clip = GeosSide(h, c.clip);
        ASSERT_TRUE(subject && clip) << "GEOS reads every input by its line-work repair";
        const GeosGeom result(Geos().GEOSIntersection_r(h, subject.get(), clip.get()));
        ASSERT_TRUE(result);
        double area = -1;
        ASSERT_EQ(Geos().GEOSArea_r(h, result.get(), &area), 1);
        EXPECT_NEAR(r.Area(), area, 1e-9) << "GEOS's area";
    }
}
