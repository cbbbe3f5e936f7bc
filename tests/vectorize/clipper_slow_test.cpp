// The polygon clipper against an independent clipping library: 10000 random
// pairs of polygons under all four operations, once with vertices anywhere
// and once on a small grid, where edges coincide and crossings meet.
#include <gtest/gtest.h>

#include "ClipperOracle.h"

namespace {

using namespace clipper_oracle;

TEST(PolygonClipperSlow, AreasAgreeWithAnIndependentClipper)
{
    CompareWithOracle(10000, 0, 20240611);
}

TEST(PolygonClipperSlow, AreasAgreeOnGridVertices)
{
    CompareWithOracle(10000, 8, 77);
}

} // namespace
