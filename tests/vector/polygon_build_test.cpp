// The polygon builder: short and dangling lines, lines closed on their own,
// the walk over the line ends with its smallest-turn choice, the refused gap
// tolerances, and the chain list's entry that must leave the lists as they
// were when it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "platform/UiServices.h"
#include "vector/PolyganList.h"

namespace {

void AddSquareSides(CChainList &list, float side = 10.0f, int layer = 0)
{
    AddLine(list, {{0, 0}, {side, 0}}, layer);
    AddLine(list, {{side, 0}, {side, side}}, layer);
    AddLine(list, {{side, side}, {0, side}}, layer);
    AddLine(list, {{0, side}, {0, 0}}, layer);
}

bool IsRing(const CChain &c)
{
    return c.GetCount() > 2 && c.Points().front() == c.Points().back();
}

} // namespace

TEST(PolygonBuild, FourSidesGiveTwoRingsOneAfterNegativeAreaDeletion)
{
    CChainList input, output;
    AddSquareSides(input);
    CPolyganList builder(&input, &output, 1, FALSE, 0);
    ASSERT_EQ(builder.BuildPolygons(FALSE), 1);
    ASSERT_EQ(output.GetCount(), 2);
    std::vector<double> areas;
    for (const CChain *c : output) {
        EXPECT_EQ(c->GetCount(), 5);
        EXPECT_TRUE(IsRing(*c));
        areas.push_back(SignedArea(*c));
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<double>{-100.0, 100.0}));
    output.DeleteNegativeAreaChains();
    ASSERT_EQ(output.GetCount(), 1);
    EXPECT_TRUE(output.GetHead()->IsOrientationPositive());
    // The input keeps the lines and their reversed copies for the caller.
    EXPECT_EQ(input.GetCount(), 8);
}

TEST(PolygonBuild, SmallestTurnTracesTheFaces)
{
    // A square with one diagonal: each directed side lies on exactly one
    // face, so the walk gives the two triangles one way round and the
    // outline the other.
    CChainList input, output;
    AddSquareSides(input);
    AddLine(input, {{0, 0}, {10, 10}});
    CPolyganList builder(&input, &output, 1, FALSE, 0);
    ASSERT_EQ(builder.BuildPolygons(FALSE), 1);
    std::vector<double> areas;
    for (const CChain *c : output) {
        EXPECT_TRUE(IsRing(*c));
        areas.push_back(SignedArea(*c));
    }
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(std::fabs(areas[0]) + std::fabs(areas[1]) + std::fabs(areas[2]), 200.0);
    EXPECT_EQ(std::count(areas.begin(), areas.end(), 50.0) + std::count(areas.begin(), areas.end(), -50.0), 2);
}

TEST(PolygonBuild, LineClosedWithinToleranceGoesOutAsItIs)
{
    CChainList input, output;
    CChain *ring = AddLine(input, {{0, 0}, {0, 40}, {40, 40}, {1.5f, 0.5f}});
    CPolyganList builder(&input, &output, 2, FALSE, 0);
    ASSERT_EQ(builder.BuildPolygons(FALSE), 1);
    ASSERT_EQ(output.GetCount(), 1);
    EXPECT_EQ(output.GetHead(), ring);
    EXPECT_TRUE(IsRing(*ring));
    EXPECT_TRUE(ring->IsOrientationPositive());
    EXPECT_TRUE(input.IsEmpty());
}

TEST(PolygonBuild, EndsInEachOthersWindowCloseThroughTheWalk)
{
    // Rounded ends (0, 0) and (2, 2): inside the 5 x 5 window, but 3.1
    // pixels apart, so not closed by the tolerance of 2.
    CChainList input, output;
    AddLine(input, {{0, 0}, {30, 0}, {30, 30}, {2, 2.4f}});
    CPolyganList builder(&input, &output, 2, FALSE, 0);
    ASSERT_EQ(builder.BuildPolygons(FALSE), 1);
    ASSERT_EQ(output.GetCount(), 2);
    for (const CChain *c : output) {
        EXPECT_TRUE(IsRing(*c));
        EXPECT_EQ(c->GetCount(), 5);
    }
}

TEST(PolygonBuild, DanglingAndShortLinesLeaveOrAreKept)
{
    for (BOOL keep : {FALSE, TRUE}) {
        CChainList input, output;
        AddSquareSides(input);
        AddLine(input, {{10, 10}, {30, 30}});            // dangles once the next one is gone
        AddLine(input, {{30, 30}, {50, 30}});            // free end at (50, 30)
        CChain *tiny = AddLine(input, {{0, 0}, {2, 0}}); // shorter than tolerance + 1
        CPolyganList builder(&input, &output, 2, keep, 0);
        ASSERT_EQ(builder.BuildPolygons(FALSE), 1);
        int rings = 0;
        std::vector<std::vector<CPointf>> others;
        for (const CChain *c : output) {
            if (IsRing(*c))
                rings++;
            else
                others.push_back(c->Points());
        }
        EXPECT_EQ(rings, 2) << keep;
        if (keep) {
            // The short line itself; copies of the pruned lines, the
            // outermost first.
            EXPECT_EQ(output.GetHead(), tiny);
            ASSERT_EQ(others.size(), 3u);
            EXPECT_EQ(others[1], (std::vector<CPointf>{{30, 30}, {50, 30}}));
            EXPECT_EQ(others[2], (std::vector<CPointf>{{10, 10}, {30, 30}}));
        } else {
            EXPECT_TRUE(others.empty());
        }
    }
}

TEST(PolygonBuild, GapToleranceOutsideTheRangeIsRefused)
{
    for (int tolerance : {-1, 1001, -100000, 2000000000}) {
        CChainList input, output;
        AddSquareSides(input);
        AddLine(output, {{1, 1}, {2, 2}});
        CPolyganList builder(&input, &output, tolerance, FALSE, 0);
        EXPECT_EQ(builder.BuildPolygons(FALSE), 0) << tolerance;
        EXPECT_EQ(input.GetCount(), 4);
        EXPECT_EQ(output.GetCount(), 1);

        CChainList doc, result;
        AddSquareSides(doc);
        EXPECT_EQ(result.BuildPolygons(doc, tolerance, TRUE, 0), 0);
        EXPECT_EQ(doc.GetCount(), 4);
    }
    EXPECT_TRUE(IsValidGapTolerance(0));
    EXPECT_TRUE(IsValidGapTolerance(1000));
}

TEST(PolygonBuild, EmptyInputEmptiesTheOutputAndFails)
{
    CChainList input, output;
    AddLine(output, {{1, 1}, {2, 2}});
    CPolyganList builder(&input, &output, 1, FALSE, 0);
    EXPECT_EQ(builder.BuildPolygons(FALSE), 0);
    EXPECT_TRUE(output.IsEmpty());
}

TEST(PolygonBuild, ChainListEntryTakesTheLayerAndTheRest)
{
    CChainList doc, result;
    AddSquareSides(doc, 10.0f, 3);
    CChain *other = AddLine(doc, {{100, 100}, {200, 100}}, 5);
    ASSERT_EQ(result.BuildPolygons(doc, 1, FALSE, 3), 1);
    EXPECT_TRUE(doc.IsEmpty());
    // The square once: its face and its outer boundary are one ring.
    ASSERT_EQ(result.GetCount(), 2);
    EXPECT_TRUE(result.GetHead()->IsOrientationPositive());
    EXPECT_EQ(result.GetTail(), other);
    EXPECT_TRUE(result.PolygonsBuilt());
}

TEST(PolygonBuild, FailureLeavesBothListsAsTheyWere)
{
    // Every allocation in turn fails until the build gets through: after
    // each failure the document's lines and the output are untouched.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    bool succeeded = false;
    for (long n = 1; n < 2000 && !succeeded; n++) {
        CChainList doc, result;
        AddSquareSides(doc, 10.0f, 3);
        AddLine(doc, {{0, 0}, {10, 10}}, 3);
        AddLine(doc, {{100, 100}, {200, 100}}, 5);
        AddLine(result, {{7, 7}, {8, 8}});
        const auto docBefore = PointsOf(doc);
        const auto resultBefore = PointsOf(result);
        int built;
        {
            InjectNewFailure fail(n);
            built = result.BuildPolygons(doc, 1, FALSE, 3);
        }
        if (built) {
            succeeded = true;
            EXPECT_EQ(result.GetCount(), 4) << n;
        } else {
            EXPECT_EQ(PointsOf(doc), docBefore) << n;
            EXPECT_EQ(PointsOf(result), resultBefore) << n;
        }
    }
    EXPECT_TRUE(succeeded);
}
