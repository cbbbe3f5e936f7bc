// Splitting lines where they cross or touch: the cases of the Split Lines
// command, the meeting-point rules, and the grid-indexed queue checked
// against the plain queue that tests every queued line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "vector/PolyganList.h"

namespace {

std::vector<std::vector<CPointf>> Split(CChainList &input, CChainList &output)
{
    CPolyganList builder(&input, &output, 10, TRUE, 0);
    EXPECT_EQ(builder.SplitIntersections(), 1);
    EXPECT_TRUE(input.IsEmpty());
    std::vector<std::vector<CPointf>> out;
    for (const CChain *c : output)
        out.push_back(c->Points());
    return out;
}

using Pts = std::vector<CPointf>;

} // namespace

TEST(SplitIntersections, CrossingLinesGiveFourPiecesAtTheCrossing)
{
    CChainList input, output;
    AddLine(input, {{0, 0}, {10, 10}});
    AddLine(input, {{0, 10}, {10, 0}});
    const auto out = Split(input, output);
    EXPECT_EQ(out, (std::vector<Pts>{{{0, 0}, {5, 5}}, {{5, 5}, {10, 10}}, {{0, 10}, {5, 5}}, {{5, 5}, {10, 0}}}));
}

TEST(SplitIntersections, TeeSplitsOnlyTheCrossedLine)
{
    for (bool stemFirst : {false, true}) {
        CChainList input, output;
        if (stemFirst)
            AddLine(input, {{5, 0}, {5, 10}});
        AddLine(input, {{0, 0}, {10, 0}});
        if (!stemFirst)
            AddLine(input, {{5, 0}, {5, 10}});
        auto out = Split(input, output);
        std::sort(out.begin(), out.end(), [](const Pts &a, const Pts &b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const CPointf &p, const CPointf &q) {
                return std::make_pair(p.x, p.y) < std::make_pair(q.x, q.y);
            });
        });
        EXPECT_EQ(out, (std::vector<Pts>{{{0, 0}, {5, 0}}, {{5, 0}, {5, 10}}, {{5, 0}, {10, 0}}})) << stemFirst;
    }
}

TEST(SplitIntersections, LinesMeetingEndToEndComeBackWhole)
{
    CChainList input, output;
    AddLine(input, {{0, 0}, {10, 0}});
    AddLine(input, {{10, 0}, {20, 5}, {30, 0}});
    const auto out = Split(input, output);
    EXPECT_EQ(out, (std::vector<Pts>{{{0, 0}, {10, 0}}, {{10, 0}, {20, 5}, {30, 0}}}));
}

TEST(SplitIntersections, LineMeetingNothingIsTheSameObject)
{
    CChainList input, output;
    CChain *alone = AddLine(input, {{0, 0}, {10, 0}});
    alone->m_penStyle = 3;
    AddLine(input, {{0, 50}, {10, 50}});
    CChain *dot = AddLine(input, {{4, 0}, {4.5f, 0.5f}}); // length 1 or less: passes as it is
    Split(input, output);
    ASSERT_EQ(output.GetCount(), 3);
    EXPECT_EQ(output.GetHead(), dot);
    EXPECT_EQ(*std::next(output.begin()), alone);
    EXPECT_EQ(alone->m_penStyle, 3);
}

TEST(SplitIntersections, PiecesOfLengthOneOrLessDisappear)
{
    CChainList input, output;
    CChain *crossed = AddLine(input, {{0, 0}, {10, 0}});
    crossed->m_id = 7.0f;
    AddLine(input, {{0.5f, -5}, {0.5f, 5}});
    const auto out = Split(input, output);
    EXPECT_EQ(out, (std::vector<Pts>{{{0.5f, 0}, {10, 0}}, {{0.5f, -5}, {0.5f, 0}}, {{0.5f, 0}, {0.5f, 5}}}));
    EXPECT_EQ(output.GetHead()->m_id, 7.0f); // pieces keep their line's properties
}

TEST(SplitIntersections, ClosedLineIsCutAtTheCrossingsOnly)
{
    CChainList input, output;
    AddLine(input, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    AddLine(input, {{-5, 5}, {15, 5}});
    const auto out = Split(input, output);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], (Pts{{0, 0}, {10, 0}, {10, 5}}));
    EXPECT_EQ(out[1], (Pts{{10, 5}, {10, 10}, {0, 10}, {0, 5}}));
    EXPECT_EQ(out[2], (Pts{{0, 5}, {0, 0}}));
}

TEST(FindSplitPoints, CrossingNextToASharedVertexIsFound)
{
    // a's first segment meets b's first at the shared vertex (10, 0); b's
    // second segment crosses a's second at (12.5, 0), and that crossing is
    // a meeting point too.
    auto a = MakeChain({{0, 0}, {10, 0}, {20, 0}});
    auto b = MakeChain({{10, 0}, {10, -10}, {15, 10}});
    CPolyganList builder(nullptr, nullptr, 10, TRUE, 0);
    EXPECT_EQ(builder.FindSplitPoints(*a, *b), 1);
    const auto has = [](const std::vector<SplitPoint> &s, CPointf p) {
        return std::any_of(s.begin(), s.end(), [p](const SplitPoint &q) { return q.point == p; });
    };
    EXPECT_TRUE(has(builder.LineSplitPoints(), CPointf(10, 0)));
    EXPECT_TRUE(has(builder.LineSplitPoints(), CPointf(12.5f, 0)));
    EXPECT_TRUE(has(builder.OtherSplitPoints(), CPointf(12.5f, 0)));

    auto single = MakeChain({{0, 0}});
    EXPECT_EQ(builder.FindSplitPoints(*a, *single), 0);
}

TEST(SplitIntersections, CrossingAfterASharedVertexIsCut)
{
    // The line from (0, 0) touches the other at (5, 5) and crosses it
    // again at (5, 0) one segment later.
    CChainList input, output;
    AddLine(input, {{0, 0}, {10, 0}});
    AddLine(input, {{0, 0}, {5, 5}, {5, -5}});
    const auto out = Split(input, output);
    EXPECT_EQ(out, (std::vector<Pts>{{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}, {{0, 0}, {5, 5}, {5, 0}}, {{5, 0}, {5, -5}}}));
}

TEST(SplitIntersections, EndsStoppingWithinAPixelAreCarriedOntoTheLine)
{
    struct Case {
        CPointf stemEnd;
        size_t pieces;
        CPointf meeting;
    };
    // A stem stopping 1 pixel (or less) short of a bar, or reaching just
    // past the bar's end: carried onto it, the bar cut there. 1.5 pixels short:
    // left alone.
    for (const Case &k : {Case{{5, 1}, 3, {5, 0}}, Case{{5, 0.6f}, 3, {5, 0}}, Case{{10.5f, 1}, 2, {10, 0}},
                          Case{{5, 1.5f}, 2, {0, 0}}}) {
        CChainList input, output;
        AddLine(input, {{0, 0}, {10, 0}});
        AddLine(input, {k.stemEnd, {k.stemEnd.x, 10}});
        const auto out = Split(input, output);
        EXPECT_EQ(out.size(), k.pieces) << k.stemEnd.x << "," << k.stemEnd.y;
        if (k.pieces == 2)
            continue;
        size_t ending = 0;
        for (const Pts &p : out)
            ending += (p.front() == k.meeting) + (p.back() == k.meeting);
        EXPECT_EQ(ending, 3u) << k.stemEnd.x << "," << k.stemEnd.y;
    }
}

TEST(PolygonBuild, GridsOfCellsGiveEveryFace)
{
    // Rows of bars across the grid, and between them columns of stems
    // stopping a pixel short of the bars (as traced centre lines do at
    // junctions), an outer frame touching the bars' ends.
    for (const auto &[cols, rows] : {std::pair<int, int>{3, 2}, std::pair<int, int>{10, 10}}) {
        const float cell = 20.0f;
        const float w = cols * cell;
        CChainList input, output;
        for (int r = 0; r <= rows; r++)
            AddLine(input, {{0, r * cell}, {w, r * cell}});
        for (int c = 0; c <= cols; c++)
            for (int r = 0; r < rows; r++)
                AddLine(input, {{c * cell, r * cell + 1}, {c * cell, (r + 1) * cell - 1}});
        CPolyganList builder(&input, &output, 1, FALSE, 0);
        ASSERT_EQ(builder.BuildPolygons(TRUE), 1);
        int faces = 0;
        for (const CChain *c : output)
            if (std::fabs(std::fabs(SignedArea(*c)) - cell * cell) < 1e-3)
                faces++;
        EXPECT_EQ(faces, cols * rows) << cols << "x" << rows;
    }
}

namespace {

// The plain queue: every line taken from the head is tested against every
// line still queued.
std::vector<std::unique_ptr<CChain>> QueueSplit(std::vector<std::unique_ptr<CChain>> lines)
{
    CPolyganList helper(nullptr, nullptr, 10, TRUE, 0);
    auto isShort = [](const CChain &c) { return c.GetCount() < 2 || c.GetLength() <= 1.0; };
    for (size_t i = 0; i < lines.size(); i++)
        for (size_t j = i + 1; j < lines.size() && !isShort(*lines[i]); j++) {
            if (isShort(*lines[j]))
                continue;
            AttachNearEnds(*lines[i], *lines[j]);
            AttachNearEnds(*lines[j], *lines[i]);
        }
    std::deque<std::unique_ptr<CChain>> queue;
    for (auto &l : lines)
        queue.push_back(std::move(l));
    std::vector<std::unique_ptr<CChain>> output;
    auto cutInto = [&](const CChain &line, std::vector<SplitPoint> &points, auto put) {
        CChainList work;
        helper.SplitChainAtPoints(line, work, points);
        RemoveLinesCriteria shortPieces;
        shortPieces.low = 0;
        shortPieces.high = 1;
        work.RemoveChains(shortPieces);
        while (!work.IsEmpty())
            put(work.Detach(work.begin()));
    };
    while (!queue.empty()) {
        std::unique_ptr<CChain> r = std::move(queue.front());
        queue.pop_front();
        if (isShort(*r)) {
            output.push_back(std::move(r));
            continue;
        }
        helper.LineSplitPoints().clear();
        const size_t n = queue.size();
        for (size_t i = 0; i < n; i++) {
            std::unique_ptr<CChain> p = std::move(queue.front());
            queue.pop_front();
            if (isShort(*p)) {
                output.push_back(std::move(p));
                continue;
            }
            RECT grown = p->m_bounds;
            InflateRect(&grown, 1, 1);
            int found = 0;
            if (r->CrossesRect(grown)) {
                helper.OtherSplitPoints().clear();
                found = helper.FindSplitPoints(*r, *p);
            }
            if (!found)
                queue.push_back(std::move(p));
            else
                cutInto(*p, helper.OtherSplitPoints(), [&](std::unique_ptr<CChain> c) { queue.push_back(std::move(c)); });
        }
        if (helper.LineSplitPoints().empty())
            output.push_back(std::move(r));
        else
            cutInto(*r, helper.LineSplitPoints(), [&](std::unique_ptr<CChain> c) { output.push_back(std::move(c)); });
    }
    return output;
}

// Random polylines: integer vertices (shared vertices, touching and
// overlapping segments) or fractional ones, some closed, some too short.
void RandomLines(std::mt19937 &rng, int count, int extent, bool integer, CChainList &list)
{
    std::uniform_int_distribution<int> vertexCount(1, 5);
    std::uniform_real_distribution<float> coord(0.0f, static_cast<float>(extent));
    std::uniform_int_distribution<int> step(-40, 40);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int i = 0; i < count; i++) {
        CChain *c = list.NewChain();
        c->m_id = static_cast<float>(i);
        float x = coord(rng), y = coord(rng);
        if (integer) {
            x = std::floor(x);
            y = std::floor(y);
        }
        const int n = vertexCount(rng);
        c->AddPoint(x, y);
        for (int k = 1; k < n; k++) {
            x += static_cast<float>(step(rng)) * (integer ? 1.0f : 0.37f);
            y += static_cast<float>(step(rng)) * (integer ? 1.0f : 0.53f);
            c->AddPoint(x, y);
        }
        if (n > 2 && pick(rng) == 0)
            c->Close();
        if (pick(rng) == 1) // a tiny line
            c->SetPoints({CPointf(x, y), CPointf(x + 0.5f, y)});
        c->RecalcRect();
    }
}

} // namespace

TEST(SplitIntersections, GridIndexGivesTheQueueResult)
{
    struct Case {
        unsigned seed;
        int count, extent;
        bool integer;
    };
    for (const Case &k : {Case{1, 200, 150, true}, Case{2, 400, 300, true}, Case{3, 300, 400, false},
                          Case{4, 1500, 3000, false}, Case{5, 60, 60, true}}) {
        std::mt19937 rng(k.seed);
        CChainList input;
        RandomLines(rng, k.count, k.extent, k.integer, input);
        // The given lines carry bounds one pixel wider on the right than
        // their vertices give: every piece and copy gets its bounds
        // recomputed, so a line with such bounds is one of the given lines
        // itself (addresses may be reused and cannot tell).
        std::vector<std::unique_ptr<CChain>> copies;
        for (CChain *c : input) {
            c->m_bounds.right += 1;
            auto copy = CChain::NewWithPropertiesOf(*c);
            copy->SetPoints(c->Points());
            copies.push_back(std::move(copy));
        }
        auto isGiven = [](const CChain &c) {
            CChain probe;
            probe.CopyFrom(c);
            probe.RecalcRect();
            return probe.m_bounds.right != c.m_bounds.right;
        };
        const auto expected = QueueSplit(std::move(copies));

        CChainList output;
        CPolyganList builder(&input, &output, 10, TRUE, 0);
        builder.SplitIntersections();
        ASSERT_EQ(output.GetCount(), static_cast<int>(expected.size())) << k.seed;
        size_t i = 0, split = 0;
        for (const CChain *c : output) {
            const CChain &e = *expected[i];
            ASSERT_EQ(c->Points(), e.Points()) << k.seed << " line " << i;
            EXPECT_EQ(c->m_id, e.m_id);
            EXPECT_EQ(isGiven(*c), isGiven(e)) << k.seed << " line " << i;
            if (!isGiven(*c))
                split++;
            i++;
        }
        EXPECT_GT(split, 0u) << k.seed;
    }
}
