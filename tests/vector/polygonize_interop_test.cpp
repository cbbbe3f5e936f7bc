// Polygons from random line arrangements, checked against shapely: the
// lines are split at their crossings and closed into polygons by the
// builder; shapely nodes the same lines on its own (unary_union) and
// polygonizes them. The faces must agree in number and area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "VectorTestSupport.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/PolyganList.h"

namespace {

using testcmd::FindPythonWith;
using testcmd::RunCapture;

const char *kScript = R"(
import sys
from shapely import wkt
from shapely.ops import unary_union, polygonize
lines = [wkt.loads(l) for l in open(sys.argv[1]) if l.strip()]
polygons = list(polygonize(unary_union(lines)))
print(len(polygons))
for p in polygons:
    print(repr(p.area))
)";

// A square of side s and chords across it from one side to another,
// sticking out beyond the square: the parts outside dangle.
std::vector<std::vector<CPointf>> RandomArrangement(std::mt19937 &rng, int chords, float s)
{
    std::vector<std::vector<CPointf>> lines = {
        {{0, 0}, {s, 0}}, {{s, 0}, {s, s}}, {{s, s}, {0, s}}, {{0, s}, {0, 0}}};
    std::uniform_real_distribution<float> along(0.05f * s, 0.95f * s);
    std::uniform_real_distribution<float> beyond(0.01f * s, 0.1f * s);
    std::uniform_int_distribution<int> side(0, 3);
    auto onSide = [&](int k) {
        const float t = along(rng);
        switch (k) {
        case 0: return CPointf(t, 0);
        case 1: return CPointf(s, t);
        case 2: return CPointf(t, s);
        default: return CPointf(0, t);
        }
    };
    for (int i = 0; i < chords; i++) {
        const int a = side(rng);
        const int b = (a + 1 + side(rng) % 3) % 4;
        const CPointf p = onSide(a), q = onSide(b);
        const float dx = q.x - p.x, dy = q.y - p.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        const float e1 = beyond(rng) / len, e2 = beyond(rng) / len;
        lines.push_back({CPointf(p.x - dx * e1, p.y - dy * e1), CPointf(q.x + dx * e2, q.y + dy * e2)});
    }
    return lines;
}

} // namespace

TEST(PolygonizeInterop, FacesOfRandomArrangementsMatchShapely)
{
    const std::string python = FindPythonWith("shapely");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely is not installed";
    TempDir dir;
    const std::string script = dir.File("faces.py");
    std::ofstream(script) << kScript;

    std::mt19937 rng(30);
    for (int trial = 0; trial < 12; trial++) {
        const int chords = 3 + trial;
        const float side = 100000.0f;
        const auto lines = RandomArrangement(rng, chords, side);

        const std::string wktFile = dir.File("lines" + std::to_string(trial) + ".wkt");
        {
            std::ofstream out(wktFile);
            out.precision(9);
            for (const auto &l : lines)
                out << "LINESTRING (" << l[0].x << " " << l[0].y << ", " << l[1].x << " " << l[1].y << ")\n";
        }
        int status = 0;
        std::istringstream report(RunCapture(python + " " + script + " " + wktFile, &status));
        ASSERT_EQ(status, 0);
        size_t expectedCount = 0;
        report >> expectedCount;
        std::vector<double> expectedAreas(expectedCount);
        for (double &a : expectedAreas)
            report >> a;
        // Line ends meet as whole pixels and pieces of a pixel or less are
        // dropped, so slivers where three chords nearly meet in one point
        // fall below the builder's resolution: faces under 100 square
        // pixels are left out on both sides.
        const double kSliver = 100.0;
        auto dropSlivers = [kSliver](std::vector<double> &v) {
            v.erase(std::remove_if(v.begin(), v.end(), [kSliver](double a) { return a < kSliver; }), v.end());
            std::sort(v.begin(), v.end());
        };
        dropSlivers(expectedAreas);
        expectedCount = expectedAreas.size();

        CChainList input, output;
        for (const auto &l : lines) {
            CChain *c = input.NewChain();
            c->SetPoints(l);
            c->RecalcRect();
        }
        CPolyganList builder(&input, &output, 0, FALSE, 0);
        ASSERT_EQ(builder.BuildPolygons(TRUE), 1);
        output.DeleteNegativeAreaChains();
        std::vector<double> areas;
        for (const CChain *c : output)
            areas.push_back(std::fabs(SignedArea(*c)));
        dropSlivers(areas);

        auto list = [](const std::vector<double> &v) {
            std::ostringstream o;
            for (double a : v)
                o << " " << a;
            return o.str();
        };
        ASSERT_EQ(areas.size(), expectedCount) << "trial " << trial << ", " << chords << " chords\nours:" << list(areas)
                                               << "\nshapely:" << list(expectedAreas);
        for (size_t i = 0; i < areas.size(); i++)
            EXPECT_NEAR(areas[i], expectedAreas[i], 1e-5 * side * side) << "trial " << trial << " face " << i;
    }
}
