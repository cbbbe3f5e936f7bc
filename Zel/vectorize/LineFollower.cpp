#include "vectorize/LineFollower.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/UiServices.h"
#include "raster/PixelEdit.h"
#include "vector/Chain.h"
#include "vector/ChainList.h"
#include "vectorize/Simplify.h"

namespace {

CEscapePoll *g_escapePoll = nullptr;

// The first pair of an Auto Trace outlives the call, so that a line traced
// over several clicks can still close on its beginning.
POINT g_firstA{0, 0};
POINT g_firstB{0, 0};

// Clockwise direction codes (y grows downward); the mirrored set negates dy.
constexpr int kStep[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

bool Same(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// Preferences 1, 2 and 4 turn the trace so that it runs away from the
// previous vertex.
bool ShouldSwap(int preference, int orientation)
{
    return preference == 1 || (preference == 2 && orientation == 1) || (preference == 4 && orientation == 0);
}

} // namespace

CEscapePoll *SetEscapePoll(CEscapePoll *poll)
{
    CEscapePoll *previous = g_escapePoll;
    g_escapePoll = poll;
    return previous;
}

CEscapePoll *GetEscapePoll()
{
    return g_escapePoll;
}

LineFollower::LineFollower(const CRasterImage *image, int32_t range, BOOL fresh, BOOL closing)
    : m_image(image), m_range(range), m_width(image ? image->width : 0), m_height(image ? image->height : 0),
      m_fresh(fresh), m_closing(closing)
{
}

int LineFollower::DirectionPreference(int clickX, int clickY, int prevX, int prevY)
{
    const int dx = clickX - prevX, dy = clickY - prevY;
    if (dx == 0 && dy == 0)
        return 0;
    if (dx >= 0 && dy < 0)
        return 1;
    if (dx > 0 && dy >= 0)
        return 2;
    if (dx <= 0 && dy > 0)
        return 3;
    return 4;
}

bool LineFollower::IsForeground(int x, int y) const
{
    return m_image && m_image->IsPixelInRange(x, y, m_range) != 0;
}

bool LineFollower::Escape() const
{
    return g_escapePoll && g_escapePoll->EscapePressed();
}

BOOL LineFollower::FindStartPixel(int *x, int *y) const
{
    if (IsForeground(*x, *y))
        return TRUE;
    for (const auto &s : kStep) {
        if (IsForeground(*x + s[0], *y + s[1])) {
            *x += s[0];
            *y += s[1];
            return TRUE;
        }
    }
    // A click a few pixels beside a thin line still means that line: the
    // nearest foreground pixel a little further out.
    int bestX = 0, bestY = 0, best = -1;
    for (int dy = -kStartReach; dy <= kStartReach; dy++)
        for (int dx = -kStartReach; dx <= kStartReach; dx++) {
            const int d = dx * dx + dy * dy;
            if (d <= 2 || d > kStartReach * kStartReach || (best >= 0 && d >= best))
                continue;
            if (IsForeground(*x + dx, *y + dy)) {
                best = d;
                bestX = *x + dx;
                bestY = *y + dy;
            }
        }
    if (best < 0)
        return FALSE;
    *x = bestX;
    *y = bestY;
    return TRUE;
}

BOOL LineFollower::IsThinAt(BOOL horizontal, int x, int y) const
{
    const auto fg = [this](int px, int py) { return IsForeground(px, py); };
    if (horizontal)
        return (fg(x + 1, y) && fg(x - 1, y)) || (fg(x + 1, y + 1) && fg(x - 1, y - 1)) ||
               (fg(x + 1, y - 1) && fg(x - 1, y + 1)) || (fg(x - 1, y) && fg(x + 1, y + 1)) ||
               (fg(x - 1, y) && fg(x + 1, y - 1)) || (fg(x + 1, y) && fg(x - 1, y - 1)) ||
               (fg(x + 1, y) && fg(x - 1, y + 1));
    return (fg(x, y + 1) && fg(x, y - 1)) || (fg(x + 1, y + 1) && fg(x - 1, y - 1)) ||
           (fg(x + 1, y - 1) && fg(x - 1, y + 1)) || (fg(x, y + 1) && fg(x - 1, y - 1)) ||
           (fg(x, y + 1) && fg(x + 1, y - 1)) || (fg(x, y - 1) && fg(x - 1, y + 1)) ||
           (fg(x, y - 1) && fg(x + 1, y + 1));
}

BOOL LineFollower::FindEdgePair(int x, int y, POINT *a, POINT *b, int *orientation) const
{
    const auto run = [this, x, y](int dx, int dy) {
        int n = 0;
        while (n < kMaxRun && IsForeground(x + dx * (n + 1), y + dy * (n + 1)))
            n++;
        return n;
    };
    const int up = run(0, -1), down = run(0, 1), left = run(-1, 0), right = run(1, 0);
    const bool verticalBounded = up < kMaxRun && down < kMaxRun;
    const bool horizontalBounded = left < kMaxRun && right < kMaxRun;
    const int verticalRun = up + down + 1, horizontalRun = left + right + 1;

    bool vertical; // the cross-section: vertical across a horizontal line
    if (verticalBounded) {
        if (horizontalBounded && verticalRun == 1 && horizontalRun == 1) {
            // A lone pixel of a thin line: its neighbours say which way the line runs.
            if (IsThinAt(TRUE, x, y))
                vertical = true;
            else if (IsThinAt(FALSE, x, y))
                vertical = false;
            else
                return FALSE;
        } else {
            vertical = !(horizontalBounded && verticalRun > horizontalRun);
        }
    } else if (horizontalBounded) {
        vertical = false;
    } else {
        return FALSE;
    }

    if (vertical) {
        if (verticalRun == 1 && !IsThinAt(TRUE, x, y))
            return FALSE;
        *a = POINT{x, y - up};
        *b = POINT{x, y + down};
        *orientation = 1;
    } else {
        if (horizontalRun == 1 && !IsThinAt(FALSE, x, y))
            return FALSE;
        *a = POINT{x - left, y};
        *b = POINT{x + right, y};
        *orientation = 0;
    }
    return TRUE;
}

void LineFollower::SetDirections(int orientation)
{
    // Orientation 1 walks both edges westward, orientation 0 southward.
    if (orientation == 1) {
        m_directionA = 2;
        m_directionB = 2;
    } else {
        m_directionA = 4;
        m_directionB = 0;
    }
}

void LineFollower::SetSwappedDirections(int orientation)
{
    // Orientation 1 then walks both edges eastward, orientation 0 northward.
    if (orientation == 1) {
        m_directionA = 6;
        m_directionB = 6;
    } else {
        m_directionA = 0;
        m_directionB = 4;
    }
}

void LineFollower::SwapEdges(int orientation)
{
    std::swap(m_startA, m_startB);
    SetSwappedDirections(orientation);
}

void LineFollower::MakeWindow(POINT a, POINT b, BOOL adjust)
{
    RECT w{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (a.x == b.x)
        w.right++;
    if (a.y == b.y)
        w.bottom++;
    w.left -= m_margin;
    w.top -= m_margin;
    w.right += m_margin;
    w.bottom += m_margin;
    if (adjust) {
        for (;;) {
            const long width = w.right - w.left, height = w.bottom - w.top;
            if (width > m_aspectLimit * height) {
                w.top--;
                w.bottom++;
            } else if (height > m_aspectLimit * width) {
                w.left--;
                w.right++;
            } else {
                break;
            }
        }
    }
    m_window = w;
}

BOOL LineFollower::IsWindowInImage() const
{
    return m_window.left > 0 && m_window.top > 0 && m_window.right < m_width - 1 && m_window.bottom < m_height - 1;
}

BOOL LineFollower::IsOnWindowBorder(POINT p) const
{
    const RECT &w = m_window;
    return ((p.y == w.top || p.y == w.bottom) && p.x >= w.left && p.x <= w.right) ||
           ((p.x == w.left || p.x == w.right) && p.y >= w.top && p.y <= w.bottom);
}

int LineFollower::BorderSide(POINT p) const
{
    const RECT &w = m_window;
    if (p.y == w.top && p.x >= w.left && p.x < w.right)
        return 0;
    if (p.x == w.right && p.y >= w.top && p.y < w.bottom)
        return 1;
    if (p.y == w.bottom && p.x > w.left && p.x <= w.right)
        return 2;
    if (p.x == w.left && p.y > w.top && p.y <= w.bottom)
        return 3;
    return -1;
}

int LineFollower::CountBorderRuns(POINT a, POINT b) const
{
    if (Same(a, b))
        return 1;
    const int side = BorderSide(b);
    if (side < 0)
        return 0;
    // Clockwise along the border from b to a, one border pixel at a time.
    const long perimeter = 2L * ((m_window.right - m_window.left) + (m_window.bottom - m_window.top)) + 4;
    POINT cur = b;
    int direction = side * 2;
    bool inRun = true; // the walk starts inside b's run
    int runs = 1, records = 1;
    for (long steps = 0; steps <= perimeter; steps++) {
        bool moved = false;
        for (int k = 0; k < 4; k++) {
            const int c = (direction + 2 * k) & 7;
            const POINT next{cur.x + kStep[c][0], cur.y + kStep[c][1]};
            if (IsOnWindowBorder(next)) {
                cur = next;
                direction = (c + 6) & 7; // the next step first tries the last move minus 2
                moved = true;
                break;
            }
        }
        if (!moved) {
            Ui().Message("Internal error #02!");
            return 0;
        }
        const bool fg = IsForeground(cur.x, cur.y);
        if (inRun != fg) {
            if (++records >= 20)
                return 0;
            inRun = fg;
            if (fg)
                runs++;
        }
        if (Same(cur, a))
            return runs;
    }
    return 0; // a is not on the border
}

BOOL LineFollower::EdgeLeavesWindow(POINT p) const
{
    const RECT &w = m_window;
    for (const auto &s : kStep) {
        const POINT n{p.x + s[0], p.y + s[1]};
        if (!IsForeground(n.x, n.y))
            continue;
        if (n.x <= w.left || n.x >= w.right || n.y <= w.top || n.y >= w.bottom)
            return TRUE; // on the border or outside
    }
    return FALSE;
}

int LineFollower::Walk(POINT *p, POINT q, bool mirrored, bool closingTest)
{
    int &direction = mirrored ? m_directionA : m_directionB;
    const POINT start = mirrored ? m_startA : m_startB;
    const POINT first = mirrored ? m_firstA : m_firstB;
    const POINT origin = *p;
    // A walk inside the window never needs more steps than the window has
    // pixels on its contours; past that it is going round in circles.
    const long long limit =
        8LL * (m_window.right - m_window.left + 1LL) * (m_window.bottom - m_window.top + 1LL) + 64;
    POINT cur = origin;
    int d = direction;
    bool touched = false;
    for (long long steps = 1;; steps++) {
        bool found = false;
        for (int k = 0; k < 8; k++) {
            const int c = (d + k) & 7;
            const POINT n{cur.x + kStep[c][0], cur.y + (mirrored ? -kStep[c][1] : kStep[c][1])};
            if (IsForeground(n.x, n.y)) {
                cur = n;
                d = (c + 5) & 7;
                found = true;
                break;
            }
        }
        if (!found) {
            Ui().Message(closingTest ? (mirrored ? "internal error #10" : "Internal error #06")
                                     : (mirrored ? "Internal error #08" : "Internal error #04"));
            return kWalkFailed;
        }
        if (Same(cur, q))
            touched = true;
        if ((Same(cur, origin) && steps > 50) || steps > limit)
            return kWalkFailed;
        // Coming back to the start counts only once the trace has moved on:
        // the first walks of a thin line pass their own start on the way
        // round its nearby end.
        if (m_armed && closingTest && m_closing && Same(cur, first)) {
            *p = cur;
            direction = d;
            return kWalkClosed;
        }
        if (m_armed && Same(cur, start)) {
            *p = cur;
            direction = d;
            return kWalkBackAtStart;
        }
        if (IsOnWindowBorder(cur)) {
            *p = cur;
            direction = d;
            return touched ? kWalkEdgesMet : kWalkOnBorder;
        }
    }
}

BOOL LineFollower::JumpGap(POINT *a, POINT *b)
{
    const PointChainNode *tail = m_out ? m_out->m_tail : nullptr;
    if (!tail)
        return FALSE;
    // The direction of travel over the last few points.
    const PointChainNode *back = tail;
    for (int i = 0; i < 4 && back->prev; i++)
        back = back->prev;
    double dx = tail->x - back->x, dy = tail->y - back->y;
    const double len = std::hypot(dx, dy);
    if (len < 1.0)
        return FALSE;
    dx /= len;
    dy /= len;
    const int width = static_cast<int>(m_out->GetMeanWidth() + 0.5f);
    const int length = width > 2 ? 4 * width : 10;
    const int side = std::max(1, width / 2);
    const auto at = [&](int t, int s) {
        return POINT{static_cast<int>(std::lround(tail->x + dx * t - dy * s)),
                     static_cast<int>(std::lround(tail->y + dy * t + dx * s))};
    };
    // Leave the piece the trace is on, then cross at most length background
    // pixels to the next one. The sides of the ray count only once the gap
    // is two pixels wide, so that the rounded end of this piece is not
    // taken for the next.
    int t = 1;
    const int leave = 4 * std::max(width, 1) + 2 * m_margin + 4;
    while (t <= leave && IsForeground(at(t, 0).x, at(t, 0).y))
        t++;
    if (t > leave)
        return FALSE;
    POINT hit{0, 0};
    bool found = false;
    for (int gap = 0; gap <= length && !found; gap++, t++) {
        for (int s = 0; s <= (gap >= 2 ? side : 0) && !found; s++) {
            for (int sign : {1, -1}) {
                const POINT p = at(t, s * sign);
                if (IsForeground(p.x, p.y)) {
                    hit = p;
                    found = true;
                    break;
                }
                if (s == 0)
                    break;
            }
        }
    }
    if (!found || Same(hit, m_lastLanding))
        return FALSE;
    POINT na, nb;
    int orientation;
    if (!FindEdgePair(hit.x, hit.y, &na, &nb, &orientation))
        return FALSE;
    m_lastLanding = hit;
    SetDirections(orientation);
    if (ShouldSwap(DirectionPreference(hit.x, hit.y, tail->x, tail->y), orientation)) {
        std::swap(na, nb);
        SetSwappedDirections(orientation);
    }
    *a = na;
    *b = nb;
    m_out->AppendMidpoint(na.x, na.y, nb.x, nb.y);
    return TRUE;
}

int LineFollower::CloseAt(POINT a, POINT b)
{
    m_out->AppendMidpoint(a.x, a.y, b.x, b.y);
    m_out->m_closed = TRUE;
    return 1;
}

int LineFollower::TraceDirection(POINT a, POINT b, bool autoTrace)
{
    m_armed = false;
    m_lastLanding = POINT{-1, -1};
    int stepsDone = 0;
    for (;;) {
        if (Escape())
            return 1;
        if (m_out->m_count > kMaxPoints)
            return -1;
        MakeWindow(a, b, TRUE);
        if (!IsWindowInImage())
            return 0;
        m_armed = stepsDone >= 2;
        POINT nb = b, na = a;
        const int rb = autoTrace ? WalkEdgeB(&nb, a) : WalkEdgeBFromSeed(&nb, a);
        if (rb == kWalkBackAtStart)
            return autoTrace ? 1 : CloseAt(a, nb);
        if (rb == kWalkFailed)
            return 0;
        const int ra = autoTrace ? WalkEdgeA(&na, b) : WalkEdgeAFromSeed(&na, b);
        if (ra == kWalkBackAtStart)
            return autoTrace ? 1 : CloseAt(na, nb);
        if (ra == kWalkFailed)
            return 0;
        if (rb == kWalkClosed || ra == kWalkClosed)
            return CloseAt(na, nb);
        if (rb == kWalkEdgesMet && ra == kWalkEdgesMet) {
            // The line ended inside the window: a dashed line goes on
            // beyond a short gap.
            if (!JumpGap(&a, &b))
                return 0;
            stepsDone++;
            continue;
        }
        a = na;
        b = nb;
        m_out->AppendMidpoint(a.x, a.y, b.x, b.y);
        stepsDone++;
        if (Same(a, b) && !EdgeLeavesWindow(a))
            return 0;
        // More than one run of foreground between the edges on the border:
        // the line branches or is crossed here.
        if (CountBorderRuns(a, b) != 1)
            return 0;
    }
}

BOOL LineFollower::BeginTrace(int x, int y, PointChain *out, int *orientation)
{
    m_out = out;
    if (!out || !FindStartPixel(&x, &y))
        return FALSE;
    POINT a, b;
    if (!FindEdgePair(x, y, &a, &b, orientation))
        return FALSE;
    SetDirections(*orientation);
    out->AppendFirstMidpoint(a.x, a.y, b.x, b.y);
    m_startA = a;
    m_startB = b;
    out->m_closed = FALSE;
    return TRUE;
}

BOOL LineFollower::FollowLine(int x, int y, int preference, PointChain *out)
{
    int orientation;
    if (!BeginTrace(x, y, out, &orientation))
        return FALSE;
    if (ShouldSwap(preference, orientation))
        SwapEdges(orientation);
    if (m_fresh) {
        m_firstA = g_firstA = m_startA;
        m_firstB = g_firstB = m_startB;
        m_fresh = FALSE;
    } else {
        m_firstA = g_firstA;
        m_firstB = g_firstB;
    }
    if (TraceDirection(m_startA, m_startB, true) < 0)
        return FALSE;
    return out->m_count >= 2;
}

BOOL LineFollower::FollowLineFromSeed(int x, int y, PointChain *out)
{
    int orientation;
    if (!BeginTrace(x, y, out, &orientation))
        return FALSE;
    int result = TraceDirection(m_startA, m_startB, false);
    if (result == 0 && !Escape()) {
        // The other way from the start pair, continuing the same points.
        SwapEdges(orientation);
        out->Reverse();
        result = TraceDirection(m_startA, m_startB, false);
    }
    if (result < 0)
        return FALSE;
    return out->m_count >= 2;
}

// --- The two tools' entries ---------------------------------------------------------

namespace {

struct IntPoint {
    int x, y;
};

// The simplified ring as a cycle (no repeated point), rotated so that it
// runs once round from just after the line's first point back to just
// before it: appended to the line and closed on that point, no stretch of
// the ring is drawn twice.
std::vector<IntPoint> RingFromStart(const PointChain &chain, const CPointf &start)
{
    std::vector<IntPoint> ring;
    for (const PointChainNode *n = chain.m_head; n; n = n->next)
        if (ring.empty() || ring.back().x != n->x || ring.back().y != n->y)
            ring.push_back(IntPoint{n->x, n->y});
    while (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
        ring.pop_back();
    const size_t m = ring.size();
    if (m < 3)
        return ring;
    const auto dist2 = [&](const IntPoint &p) {
        const double dx = p.x + 0.5 - start.x, dy = p.y + 0.5 - start.y;
        return dx * dx + dy * dy;
    };
    size_t j = 0;
    for (size_t i = 1; i < m; i++)
        if (dist2(ring[i]) < dist2(ring[j]))
            j = i;
    // The start lies on the stretch before or after its nearest point;
    // begin after it on the side that leads away from it.
    const IntPoint &before = ring[(j + m - 1) % m], &after = ring[(j + 1) % m];
    const size_t first = dist2(after) <= dist2(before) ? (j + 1) % m : j;
    std::vector<IntPoint> out;
    out.reserve(m);
    for (size_t k = 0; k < m; k++)
        out.push_back(ring[(first + k) % m]);
    // The point nearest the start gives way to the start itself.
    if (dist2(ring[j]) <= 2.25) {
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const IntPoint &p) { return p.x == ring[j].x && p.y == ring[j].y; }),
                  out.end());
    }
    return out;
}

} // namespace

int TraceLineFromPoint(CChain *line, const int prev[2], const int click[2], const CRasterImage *image, int32_t range,
                       double tolerance)
{
    if (!line || !prev || !click)
        return 1;
    const BOOL fresh = line->GetCount() == 1;
    std::unique_ptr<LineFollower> follower(new (std::nothrow) LineFollower(image, range, fresh, TRUE));
    std::unique_ptr<PointChain> chain(new (std::nothrow) PointChain);
    if (!follower || !chain) {
        Ui().Message("Out of memory.", MsgIcon::Error);
        return 0;
    }
    const int preference = LineFollower::DirectionPreference(click[0], click[1], prev[0], prev[1]);
    if (!image || !follower->FollowLine(click[0], click[1], preference, chain.get())) {
        line->AddPoint(static_cast<float>(click[0]), static_cast<float>(click[1]));
        line->RecalcRect();
        return 1;
    }
    const bool closed = chain->m_closed != FALSE;
    if (closed && line->GetCount() > 3)
        line->DeletePoint(0);
    SimplifyPointChain(chain.get(), tolerance);
    if (closed && fresh) {
        for (const IntPoint &p : RingFromStart(*chain, line->At(0)))
            line->AddPixelCentre(p.x, p.y);
    } else {
        for (const PointChainNode *n = chain->m_head; n; n = n->next)
            line->AddPixelCentre(n->x, n->y);
    }
    if (closed && line->GetCount() > 0)
        line->AddPoint(line->At(0));
    line->RecalcRect();
    return closed ? 0 : 1;
}

int TraceLinesAcrossSegment(const int p0[2], const int p1[2], CChainList *list, const CRasterImage *image,
                            int32_t range, int layer, double tolerance)
{
    if (!p0 || !p1 || !list || !image)
        return 0;
    const long long n = std::max(std::llabs(static_cast<long long>(p0[0]) - p1[0]),
                                 std::llabs(static_cast<long long>(p0[1]) - p1[1]));
    if (n <= 2)
        return 0;
    // Only points of the image can be foreground: a longer segment is
    // refused rather than sampled.
    if (n > 4LL * (static_cast<long long>(image->width) + image->height) + 4)
        return 0;
    std::vector<POINT> points;
    try {
        points.resize(static_cast<size_t>(n) + 2);
    } catch (const std::bad_alloc &) {
        Ui().Message("Out of memory.", MsgIcon::Error);
        return 0;
    }
    points[0] = POINT{p0[0], p0[1]};
    points[1] = POINT{p1[0], p1[1]};
    const int count = BresenhamLine(points.data());
    std::unique_ptr<BYTE[]> flags(image->SamplePointsInRange(points.data(), count, range));
    if (!flags)
        return 0;

    // Each foreground run after the first background one that ends before
    // the segment does is one crossing.
    constexpr int kMaxCrossings = 100;
    std::vector<POINT> starts, ends;
    int i = 0;
    while (i < count && flags[i])
        i++;
    while (i < count && !flags[i])
        i++;
    while (i < count && static_cast<int>(starts.size()) < kMaxCrossings) {
        const int s = i;
        while (i < count && flags[i])
            i++;
        if (i >= count)
            break;
        starts.push_back(points[static_cast<size_t>(s)]);
        ends.push_back(points[static_cast<size_t>(i - 1)]);
        while (i < count && !flags[i])
            i++;
    }
    if (starts.empty())
        return 0;

    LineFollower follower(image, range, TRUE, FALSE);
    int added = 0;
    for (size_t k = 0; k < starts.size(); k++) {
        const POINT s = starts[k], e = ends[k];
        const int x = s.x - (s.x - e.x) / 2, y = s.y - (s.y - e.y) / 2;
        PointChain chain;
        if (!follower.FollowLineFromSeed(x, y, &chain))
            continue;
        if (chain.m_closed && chain.m_head)
            chain.AppendPoint(chain.m_head->x, chain.m_head->y);
        SimplifyPointChain(&chain, tolerance);
        if (chain.m_count <= 1)
            continue;
        CChain *line = list->NewChain();
        if (!line)
            break;
        line->m_layer = layer;
        CopyPointChainToChain(chain, *line);
        // A closed chain too short for its second simplification already
        // ends on its first point: one closing vertex is enough.
        std::vector<CPointf> pts = line->Points();
        if (pts.size() > 2 && pts[pts.size() - 1].x == pts[pts.size() - 2].x &&
            pts[pts.size() - 1].y == pts[pts.size() - 2].y)
            pts.pop_back();
        // Traced points stand for pixel centres.
        for (CPointf &p : pts) {
            p.x += 0.5f;
            p.y += 0.5f;
        }
        line->SetPoints(std::move(pts));
        line->RecalcRect();
        added++;
    }
    return added;
}
