#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/UiServices.h"
#include "raster/Threshold.h"
#include "support/TestImages.h"
#include "vector/Chain.h"
#include "vector/ChainList.h"
#include "vectorize/LineFollower.h"

namespace {

// Grey images: ink is level 1, paper 0; the trace range takes only ink.
const int32_t kInk = PackRange(1, 1);

std::unique_ptr<CRasterImage> Drawing(int w, int h, const std::function<bool(int, int)> &ink)
{
    auto img = MakeImage(w, h);
    Fill8(*img, [&](int x, int y) { return ink(x, y) ? 1 : 0; });
    return img;
}

// A line being edited that holds one vertex.
struct Editing {
    CChain line;
    explicit Editing(int x, int y) { line.AddPoint(static_cast<float>(x), static_cast<float>(y)); }
};

int FollowLineFrom(CChain &line, int px, int py, int cx, int cy, const CRasterImage &img)
{
    const int prev[2] = {px, py}, click[2] = {cx, cy};
    return TraceLineFromPoint(&line, prev, click, &img, kInk, 1.0);
}

class CountingEscape : public CEscapePoll {
public:
    explicit CountingEscape(int pressAt) : m_pressAt(pressAt) {}
    bool EscapePressed() override { return ++polls >= m_pressAt; }
    int polls = 0;

private:
    int m_pressAt;
};

} // namespace

TEST(LineFollower, DirectionPreferenceByQuadrant)
{
    struct Case {
        int dx, dy, expected;
    } cases[] = {{0, 0, 0}, {0, -1, 1}, {5, -5, 1}, {5, 0, 2}, {5, 5, 2}, {0, 5, 3}, {-5, 5, 3}, {-5, 0, 4}, {-5, -5, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(LineFollower::DirectionPreference(10 + c.dx, 10 + c.dy, 10, 10), c.expected) << c.dx << "," << c.dy;
}

TEST(LineFollower, BarIsTracedAlongItsCentreRowAwayFromThePreviousVertex)
{
    // Rows 20 to 24: the centre row is 22, traced at 22.5.
    auto img = Drawing(240, 60, [](int x, int y) { return x >= 10 && x < 230 && y >= 20 && y <= 24; });
    Editing e(60, 40);
    ASSERT_EQ(FollowLineFrom(e.line, 60, 40, 100, 22, *img), 1);
    const auto &pts = e.line.Points();
    ASSERT_GE(pts.size(), 3u);
    for (size_t i = 1; i < pts.size(); i++)
        EXPECT_FLOAT_EQ(pts[i].y, 22.5f) << i;
    // Eastward from the click to the bar's end; simplified to a few points.
    EXPECT_NEAR(pts[1].x, 100.5f, 1.0f);
    EXPECT_GT(pts.back().x, 222.0f);
    EXPECT_LE(pts.back().x, 230.0f);
    EXPECT_LE(pts.size(), 4u);

    // The previous vertex to the lower right turns the trace westward.
    Editing w(140, 40);
    ASSERT_EQ(FollowLineFrom(w.line, 140, 40, 100, 22, *img), 1);
    EXPECT_LT(w.line.Points().back().x, 18.0f);
    EXPECT_GE(w.line.Points().back().x, 10.0f);
}

TEST(LineFollower, ClickOnBareBackgroundAddsThePlainVertex)
{
    auto img = Drawing(60, 60, [](int x, int y) { return x >= 10 && x < 50 && y == 10; });
    Editing e(5, 40);
    EXPECT_EQ(FollowLineFrom(e.line, 5, 40, 30, 40, *img), 1);
    ASSERT_EQ(e.line.GetCount(), 2);
    EXPECT_FLOAT_EQ(e.line.At(1).x, 30.0f);
    EXPECT_FLOAT_EQ(e.line.At(1).y, 40.0f);
}

TEST(LineFollower, RingClosesOnItsStartWithoutDoublingBack)
{
    // A ring of radius 36 to 40 around (100, 100), clicked at its top.
    auto img = Drawing(200, 200, [](int x, int y) {
        const double r = std::hypot(x + 0.5 - 100.0, y + 0.5 - 100.0);
        return r >= 36.0 && r <= 40.0;
    });
    Editing e(100, 62);
    ASSERT_EQ(FollowLineFrom(e.line, 100, 62, 100, 62, *img), 0);
    const auto &pts = e.line.Points();
    ASSERT_GE(pts.size(), 8u);
    EXPECT_FLOAT_EQ(pts.front().x, pts.back().x);
    EXPECT_FLOAT_EQ(pts.front().y, pts.back().y);
    // Once round: the length of the centre circle, and the angle about the
    // centre only ever turns one way.
    EXPECT_NEAR(e.line.GetLength(), 2 * M_PI * 38.0, 0.08 * 2 * M_PI * 38.0);
    double turned = 0;
    for (size_t i = 1; i < pts.size(); i++) {
        const double a0 = std::atan2(pts[i - 1].y - 100.0, pts[i - 1].x - 100.0);
        const double a1 = std::atan2(pts[i].y - 100.0, pts[i].x - 100.0);
        double d = std::remainder(a1 - a0, 2 * M_PI);
        if (i > 1) {
            EXPECT_GT(d * turned, 0.0) << "vertex " << i << " turns back";
        }
        turned += d;
    }
    EXPECT_NEAR(std::fabs(turned), 2 * M_PI, 0.01);
}

TEST(LineFollower, DashedLineGapsUpToTheJumpLengthAreCrossed)
{
    struct Case {
        int width;  // rows of the line
        int gap;    // background pixels between dashes
        bool crossed;
    } cases[] = {
        {2, 10, true},  // thin lines jump 10 pixels
        {2, 12, false},
        {5, 20, true},  // 4 x the width for lines wider than 2
        {5, 24, false},
    };
    for (const Case &c : cases) {
        // Dashes of 40 pixels from x = 10; the click is on the first one.
        auto img = Drawing(400, 60, [&](int x, int y) {
            if (x < 10 || x >= 390 || y < 30 || y >= 30 + c.width)
                return false;
            return (x - 10) % (40 + c.gap) < 40;
        });
        Editing e(5, 50);
        ASSERT_EQ(FollowLineFrom(e.line, 5, 50, 20, 30, *img), 1) << c.width << "/" << c.gap;
        const float reached = e.line.Points().back().x;
        if (c.crossed) {
            EXPECT_GT(reached, 330.0f) << c.width << "/" << c.gap;
        } else {
            EXPECT_LT(reached, 50.5f) << c.width << "/" << c.gap;
        }
    }
}

TEST(LineFollower, EscStopsATraceWithThePointsFoundSoFar)
{
    auto img = Drawing(2000, 40, [](int x, int y) { return x >= 5 && x < 1995 && y >= 18 && y <= 20; });
    Editing whole(10, 30);
    ASSERT_EQ(FollowLineFrom(whole.line, 10, 30, 20, 19, *img), 1);
    EXPECT_GT(whole.line.Points().back().x, 1980.0f);

    CountingEscape esc(5);
    CEscapePoll *previous = SetEscapePoll(&esc);
    Editing stopped(10, 30);
    const int result = FollowLineFrom(stopped.line, 10, 30, 20, 19, *img);
    SetEscapePoll(previous);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(esc.polls, 5);
    // Four steps of a few pixels each.
    EXPECT_GT(stopped.line.Points().back().x, 21.0f);
    EXPECT_LT(stopped.line.Points().back().x, 60.0f);
}

TEST(LineFollower, MultiLineTraceFollowsEveryLineCrossingTheSegment)
{
    auto img = Drawing(200, 100, [](int x, int y) {
        return x >= 20 && x <= 180 && ((y >= 29 && y <= 31) || (y >= 49 && y <= 51) || (y >= 69 && y <= 71));
    });
    CChainList list;
    const int p0[2] = {100, 10}, p1[2] = {100, 90};
    ASSERT_EQ(TraceLinesAcrossSegment(p0, p1, &list, img.get(), kInk, 7, 1.0), 3);
    ASSERT_EQ(list.GetCount(), 3);
    const float rows[] = {30.5f, 50.5f, 70.5f};
    int i = 0;
    for (const CChain *line : list) {
        EXPECT_EQ(line->m_layer, 7);
        float lo = 1e9f, hi = -1e9f;
        for (const CPointf &p : line->Points()) {
            EXPECT_FLOAT_EQ(p.y, rows[i]);
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        // Both ways from the crossing, to both ends.
        EXPECT_LT(lo, 27.0f);
        EXPECT_GT(hi, 174.0f);
        i++;
    }

    // A segment of 2 pixels or less, and one ending on a line, give none.
    const int s0[2] = {100, 28}, s1[2] = {100, 30}, e1[2] = {100, 50};
    EXPECT_EQ(TraceLinesAcrossSegment(s0, s1, &list, img.get(), kInk, 7, 1.0), 0);
    EXPECT_EQ(TraceLinesAcrossSegment(p0, e1, &list, img.get(), kInk, 7, 1.0), 1);
}

TEST(LineFollower, MultiLineTraceOfARingGivesOneClosedLine)
{
    auto img = Drawing(200, 200, [](int x, int y) {
        const double r = std::hypot(x + 0.5 - 100.0, y + 0.5 - 100.0);
        return r >= 30.0 && r <= 33.0;
    });
    CChainList list;
    const int p0[2] = {100, 20}, p1[2] = {100, 100};
    ASSERT_EQ(TraceLinesAcrossSegment(p0, p1, &list, img.get(), kInk, 0, 1.0), 1);
    const CChain *ring = list.GetHead();
    ASSERT_GE(ring->GetCount(), 6);
    EXPECT_TRUE(ring->IsClosed(0));
    EXPECT_NEAR(ring->GetLength(), 2 * M_PI * 31.5, 0.08 * 2 * M_PI * 31.5);
}
