// The region-of-interest clipping held against an independent clipping
// library: random closed lines, many crossing themselves, clipped by a
// frame, give pieces whose even-odd area is the library's even-odd
// intersection of the line and the frame, and no piece leaves the frame.
#include <gtest/gtest.h>

#include <clipper.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/GeosLibrary.h"
#include "vectorize/PolyChainList.h"

namespace {

constexpr double kScale = 1 << 16;

ClipperLib::Path PathOf(const CChain &line)
{
    ClipperLib::Path path;
    for (const CPointf &p : line.Points())
        path.emplace_back(std::llround(p.x * kScale), std::llround(p.y * kScale));
    return path;
}

double EvenOddArea(const ClipperLib::Paths &subject, const ClipperLib::Paths &clip)
{
    ClipperLib::Clipper c;
    c.AddPaths(subject, ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    if (clip.empty())
        c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    else {
        c.AddPaths(clip, ClipperLib::ptClip, true);
        c.Execute(ClipperLib::ctIntersection, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    }
    double area = 0;
    for (const ClipperLib::Path &p : out)
        area += ClipperLib::Area(p);
    return area / (kScale * kScale);
}

} // namespace

TEST(RoiClipOracle, RandomLinesClippedByTheFrameHaveTheLibrarysArea)
{
    if (!GeosContext())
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
        ClipperLib::Paths pieces;
        for (const CChain *piece : out) {
            EXPECT_TRUE(piece->IsClosed(0));
            for (const CPointf &p : piece->Points()) {
                EXPECT_GE(p.x, 0.0f);
                EXPECT_LE(p.x, 99.0f);
                EXPECT_GE(p.y, 0.0f);
                EXPECT_LE(p.y, 79.0f);
            }
            pieces.push_back(PathOf(*piece));
        }
        const double expected = EvenOddArea({PathOf(*line)}, {PathOf(frame)});
        EXPECT_NEAR(std::fabs(EvenOddArea(pieces, {})), std::fabs(expected), 1e-3 * (1 + std::fabs(expected)));
    }
}
