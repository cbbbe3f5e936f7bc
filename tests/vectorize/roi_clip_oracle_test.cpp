// The region-of-interest clipping held against GEOS: random closed lines,
// many crossing themselves, clipped by a frame, give pieces whose even-odd
// area is GEOS's intersection of the line's even-odd area (its line-work
// repair) and the frame, and no piece leaves the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/GeosLibrary.h"
#include "support/GeosShapes.h"
#include "vectorize/PolyChainList.h"

namespace {

std::vector<double> RingOf(const CChain &line)
{
    std::vector<double> xy;
    for (const CPointf &p : line.Points())
        xy.insert(xy.end(), {p.x, p.y});
    if (xy[0] != xy[xy.size() - 2] || xy[1] != xy.back())
        xy.insert(xy.end(), {xy[0], xy[1]});
    return xy;
}

// The area the lines enclose by the even-odd rule, each line's by GEOS's
// line-work repair, all of them taken together by their symmetric
// difference; with a frame, cut to it.
double EvenOddArea(GEOSContextHandle_t h, const std::vector<const CChain *> &lines, const CChain *frame = nullptr)
{
    const GeosLibrary &geos = Geos();
    GEOSMakeValidParams *params = geos.GEOSMakeValidParams_create_r(h);
    geos.GEOSMakeValidParams_setMethod_r(h, params, GEOS_MAKE_VALID_LINEWORK);
    const auto area = [&](const CChain &line) {
        const GeosGeom ring = GeosRingPolygon(h, RingOf(line));
        return GeosGeom(geos.GEOSMakeValidWithParams_r(h, ring.get(), params));
    };
    GeosGeom all;
    for (const CChain *line : lines) {
        GeosGeom one = area(*line);
        all = all ? GeosGeom(geos.GEOSSymDifference_r(h, all.get(), one.get())) : std::move(one);
    }
    if (all && frame)
        all = GeosGeom(geos.GEOSIntersection_r(h, all.get(), area(*frame).get()));
    geos.GEOSMakeValidParams_destroy_r(h, params);
    double result = 0.0;
    if (all)
        geos.GEOSArea_r(h, all.get(), &result);
    return result;
}

} // namespace

TEST(RoiClipOracle, RandomLinesClippedByTheFrameHaveGeosArea)
{
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        GTEST_SKIP() << "GEOS (libgeos-c) is not installed";
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-40.0f, 140.0f);
    std::uniform_int_distribution<int> vertices(3, 12);
    CChain frame;
    frame.MakeRectangle(RECT{0, 0, 99, 79});
    for (int trial = 0; trial < 300; trial++) {
        SCOPED_TRACE(trial);
        CChainList source;
        CChain *line = source.NewChain();
        for (int i = vertices(random); i-- > 0;)
            line->AddPoint(CPointf(std::round(coordinate(random) * 4) / 4, std::round(coordinate(random) * 4) / 4));
        line->Close();
        line->RecalcRect();
        CChainList out;
        ASSERT_TRUE(ClipToPolygon(*line, frame, out));
        std::vector<const CChain *> pieces;
        for (const CChain *piece : out) {
            EXPECT_TRUE(piece->IsClosed(0));
            for (const CPointf &p : piece->Points()) {
                EXPECT_GE(p.x, 0.0f);
                EXPECT_LE(p.x, 99.0f);
                EXPECT_GE(p.y, 0.0f);
                EXPECT_LE(p.y, 79.0f);
            }
            pieces.push_back(piece);
        }
        const double expected = EvenOddArea(h, {line}, &frame);
        EXPECT_NEAR(EvenOddArea(h, pieces), expected, 1e-3 * (1 + expected));
    }
}
