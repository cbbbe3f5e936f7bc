// Why the region-of-interest clipping keeps its own clipper rather than
// GEOS's overlay: the worked intersections, each contour given to GEOS as
// a polygon and the contours of one side combined by parity (symmetric
// difference), as the clipper reads them. The clipper gives every listed
// result vertex for vertex; GEOS starts rings elsewhere, puts outer rings
// before holes and refuses a contour crossing itself, so lines clipped by
// it would change their vertex order and a figure-eight region would fail.
// The figures are printed for the record.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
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
    std::vector<Ring> expected; // the clipper's contours in order, holes flagged apart
    double area;
};

// The contours one side of an operation holds, as GEOS's polygons combined
// by parity; null when GEOS refuses one.
GeosGeom GeosSide(GEOSContextHandle_t h, const std::vector<Ring> &contours)
{
    const GeosLibrary &geos = Geos();
    GeosGeom side;
    for (const Ring &ring : contours) {
        std::vector<double> xy;
        for (const auto &v : ring)
            xy.insert(xy.end(), {v.first, v.second});
        xy.insert(xy.end(), {ring[0].first, ring[0].second});
        GEOSCoordSequence *seq = geos.GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
        GEOSGeometry *shell = seq ? geos.GEOSGeom_createLinearRing_r(h, seq) : nullptr;
        GeosGeom polygon(shell ? geos.GEOSGeom_createPolygon_r(h, shell, nullptr, 0) : nullptr);
        if (!polygon)
            return nullptr;
        side = side ? GeosGeom(geos.GEOSSymDifference_r(h, side.get(), polygon.get())) : std::move(polygon);
        if (!side)
            return nullptr;
    }
    return side;
}

// The rings of GEOS's result in its order (outer ring, then its holes),
// without the repeated closing vertex.
std::vector<Ring> GeosRings(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    const GeosLibrary &geos = Geos();
    std::vector<Ring> out;
    auto take = [&](const GEOSGeometry *ring) {
        const GEOSCoordSequence *seq = geos.GEOSGeom_getCoordSeq_r(h, ring);
        unsigned size = 0;
        geos.GEOSCoordSeq_getSize_r(h, seq, &size);
        std::vector<double> xy(2 * size);
        geos.GEOSCoordSeq_copyToBuffer_r(h, seq, xy.data(), 0, 0);
        Ring r;
        for (unsigned i = 0; i + 1 < size; i++)
            r.emplace_back(xy[2 * i], xy[2 * i + 1]);
        if (!r.empty())
            out.push_back(r);
    };
    const int type = geos.GEOSGeomTypeId_r(h, g);
    const int count = type == GEOS_POLYGON ? 1 : geos.GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < count; i++) {
        const GEOSGeometry *p = type == GEOS_POLYGON ? g : geos.GEOSGetGeometryN_r(h, g, i);
        if (geos.GEOSGeomTypeId_r(h, p) != GEOS_POLYGON || geos.GEOSisEmpty_r(h, p))
            continue;
        take(geos.GEOSGetExteriorRing_r(h, p));
        for (int k = 0; k < geos.GEOSGetNumInteriorRings_r(h, p); k++)
            take(geos.GEOSGetInteriorRingN_r(h, p, k));
    }
    return out;
}

} // namespace

TEST(ClipperAgainstGeos, WorkedIntersectionsVertexForVertex)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS (libgeos-c) is not installed";
    const Ring square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring big = {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}};
    const Ring hole = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
    const std::vector<GeosClipCase> cases = {
        {"square in a larger square", {square}, {big}, {{{10, 0}, {0, 0}, {0, 10}, {10, 10}}}, 100},
        {"square with a hole", {square, hole}, {big}, {{{7, 7}, {3, 7}, {3, 3}, {7, 3}}, {{10, 0}, {0, 0}, {0, 10}, {10, 10}}}, 84},
        {"boxes apart", {square}, {{{20, 0}, {30, 0}, {30, 10}, {20, 10}}}, {}, 0},
        {"a contour given twice", {square, square}, {big}, {}, 0},
        {"a contour crossing itself", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, {big}, {}, 50},
    };
    int clipperExact = 0, geosExact = 0, geosRefused = 0, geosAreaRight = 0;
    for (const GeosClipCase &c : cases) {
        SCOPED_TRACE(c.name);
        Polygon s(c.subject), k(c.clip), r;
        ClipPolygons(CLIP_INTERSECTION, &s.p, &k.p, &r.p);
        EXPECT_NEAR(r.Area(), c.area, 1e-9);
        if (!c.expected.empty() || c.area == 0) {
            EXPECT_EQ(r.Rings(), c.expected);
            clipperExact += r.Rings() == c.expected;
        }
        const GeosGeom subject = GeosSide(h, c.subject), clip = GeosSide(h, c.clip);
        const GeosGeom result(subject && clip ? Geos().GEOSIntersection_r(h, subject.get(), clip.get()) : nullptr);
        if (!result) {
            geosRefused++;
            continue;
        }
        double area = 0;
        Geos().GEOSArea_r(h, result.get(), &area);
        geosAreaRight += std::fabs(area - c.area) < 1e-9;
        geosExact += (!c.expected.empty() || c.area == 0) && GeosRings(h, result.get()) == c.expected;
    }
    std::cout << "worked intersections: the clipper gives " << clipperExact << " vertex for vertex; GEOS "
              << geosExact << " vertex for vertex, " << geosAreaRight << " of the right area, " << geosRefused
              << " refused, of " << cases.size() << "\n";
    // Should GEOS one day give them all, the clipper can go.
    EXPECT_LT(geosExact + 1, static_cast<int>(cases.size()));
    EXPECT_GT(geosRefused, 0);
}
