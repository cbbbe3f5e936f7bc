#include "vector/EndSnap.h"

#include <cmath>
#include <new>
#include <set>
#include <unordered_map>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/Layer.h"

// --- Keys and the search window -------------------------------------------------

void KeyExtent::Add(int x, int y)
{
    if (maxX < minX) {
        minX = maxX = x;
        minY = maxY = y;
        return;
    }
    minX = std::min<int64_t>(minX, x);
    maxX = std::max<int64_t>(maxX, x);
    minY = std::min<int64_t>(minY, y);
    maxY = std::max<int64_t>(maxY, y);
}

void MakeRingSearchOrder(POINT centre, int side, std::vector<POINT> &out)
{
    out.clear();
    if (side < 1)
        return;
    KeyExtent all;
    all.minX = all.minY = INT32_MIN;
    all.maxX = all.maxY = INT32_MAX;
    out.reserve(static_cast<size_t>(side) * static_cast<size_t>(side));
    WalkRingWindow(centre.x, centre.y, side, all, [&out](int x, int y) {
        out.push_back(POINT{x, y});
        return true;
    });
}

// --- The end table ------------------------------------------------------------------

EndSnapEngine::EndSnapEngine(CChainList *list, int, int, int layer) : m_list(list), m_layer(layer) {}

void EndSnapEngine::FreeTable()
{
    std::vector<ChainEndRecord>().swap(m_table);
    std::vector<CChainList::Position>().swap(m_positions);
    m_enteredLines = 0;
    m_extent = KeyExtent();
}

BOOL EndSnapEngine::BuildEndTable()
{
    FreeTable();
    if (!m_list || m_list->IsEmpty())
        return TRUE;
    try {
        m_table.reserve(2 * static_cast<size_t>(m_list->GetCount()));
        m_positions.reserve(static_cast<size_t>(m_list->GetCount()));
        for (auto pos = m_list->begin(); pos != m_list->end(); ++pos) {
            CChain *c = *pos;
            if (c->GetCount() < 2 || (m_layer != kEveryLayer && c->m_layer != m_layer))
                continue;
            const CPointf ends[2] = {c->Points().front(), c->Points().back()};
            for (int e = 0; e < 2; e++) {
                ChainEndRecord r;
                r.key = PackVertexKey(ends[e]);
                r.pointCount = c->GetCount();
                r.line = c;
                r.lineNumber = m_enteredLines;
                r.endFlag = e;
                m_table.push_back(r);
                m_extent.Add(RoundToInt(ends[e].x), RoundToInt(ends[e].y));
            }
            m_positions.push_back(pos);
            m_enteredLines++;
        }
        // Stable: records of equal keys keep list order, so the result never
        // depends on the sort.
        std::stable_sort(m_table.begin(), m_table.end(),
                         [](const ChainEndRecord &a, const ChainEndRecord &b) { return a.key < b.key; });
        // Pair the two ends of each line through the line number.
        std::vector<int32_t> seen(static_cast<size_t>(m_enteredLines), -1);
        for (size_t i = 0; i < m_table.size(); i++) {
            int32_t &first = seen[static_cast<size_t>(m_table[i].lineNumber)];
            if (first < 0) {
                first = static_cast<int32_t>(i);
            } else {
                m_table[i].otherEnd = first;
                m_table[static_cast<size_t>(first)].otherEnd = static_cast<int32_t>(i);
            }
        }
    } catch (const std::bad_alloc &) {
        FreeTable();
        return FALSE;
    }
    return TRUE;
}

// --- Linking and rebuilding -----------------------------------------------------------

BOOL EndSnapEngine::Run(int tolerance, BOOL sameId, BOOL progress)
{
    m_side = 2 * static_cast<int64_t>(tolerance) + 1;
    m_sameId = sameId;
    if (m_side > kMaxWindowSide)
        return FALSE;
    if (m_table.empty())
        return TRUE;
    std::unique_ptr<CZelProgress> bar;
    if (progress) {
        bar = std::make_unique<CZelProgress>();
        bar->SetRange(0, m_enteredLines / 10);
    }
    LinkEnds(bar.get());
    return AssembleLines(bar.get());
}

void EndSnapEngine::LinkEnds(CZelProgress *bar)
{
    // The pairs of ends in each other's window (the window is square about
    // the rounded ends, so each sees the other): the foreign ends of open
    // lines, of the same ID when asked. A closed line's ends are its own
    // joint, never a pair to join with another line.
    struct Pair {
        double distance2;
        int32_t a, b; // table indexes, a < b
    };
    std::vector<Pair> pairs;
    std::vector<char> closed(m_table.size(), 0);
    for (size_t i = 0; i < m_table.size(); i++)
        closed[i] = m_table[i].line->IsClosed(0) ? 1 : 0;
    const int64_t t = m_side / 2;
    for (size_t i = 0; i < m_table.size(); i++) {
        if (bar && i % 20 == 0)
            bar->StepIt();
        const ChainEndRecord &self = m_table[i];
        if (closed[i])
            continue;
        const CPointf end = self.endFlag ? self.line->Points().back() : self.line->Points().front();
        const int64_t cx = RoundToInt(end.x), cy = RoundToInt(end.y);
        const int64_t x0 = std::max(cx - t, m_extent.minX), x1 = std::min(cx + t, m_extent.maxX);
        const int64_t y0 = std::max(cy - t, m_extent.minY), y1 = std::min(cy + t, m_extent.maxY);
        // Column by column: the keys of one column lie together, by y.
        for (int64_t x = x0; x <= x1 && y0 <= y1; x++) {
            const int64_t last = PackPointKey(static_cast<int>(x), static_cast<int>(y1));
            auto it = std::lower_bound(m_table.begin(), m_table.end(), PackPointKey(static_cast<int>(x), static_cast<int>(y0)),
                                       [](const ChainEndRecord &r, int64_t key) { return r.key < key; });
            for (; it != m_table.end() && it->key <= last; ++it) {
                const size_t j = static_cast<size_t>(it - m_table.begin());
                if (j <= i || closed[j] || it->lineNumber == self.lineNumber)
                    continue;
                if (m_sameId && it->line->m_id != self.line->m_id)
                    continue;
                const CPointf other = it->endFlag ? it->line->Points().back() : it->line->Points().front();
                pairs.push_back(Pair{PointDistanceSquaredF(end, other), static_cast<int32_t>(i), static_cast<int32_t>(j)});
            }
        }
    }
    // Each end's candidates, to tell whether a pair is each end's nearest.
    std::vector<size_t> first(m_table.size() + 1, 0);
    for (const Pair &p : pairs) {
        first[static_cast<size_t>(p.a) + 1]++;
        first[static_cast<size_t>(p.b) + 1]++;
    }
    for (size_t i = 1; i < first.size(); i++)
        first[i] += first[i - 1];
    std::vector<std::pair<double, int32_t>> around(first.back());
    {
        std::vector<size_t> next(first.begin(), first.end() - 1);
        for (const Pair &p : pairs) {
            around[next[static_cast<size_t>(p.a)]++] = {p.distance2, p.b};
            around[next[static_cast<size_t>(p.b)]++] = {p.distance2, p.a};
        }
    }
    // Whether end e has a free candidate other than partner no farther than d.
    auto rivalled = [&](int32_t e, int32_t partner, double d) {
        for (size_t k = first[static_cast<size_t>(e)]; k < first[static_cast<size_t>(e) + 1]; k++)
            if (around[k].second != partner && around[k].first <= d && m_table[static_cast<size_t>(around[k].second)].link < 0)
                return true;
        return false;
    };
    // The nearest pairs first: two ends are linked when each is the other's
    // nearest free end, whatever other ends lie farther about. Ends that
    // meet others as near (three lines ending at one junction) are left as
    // they are: which two would go on is not theirs to tell.
    std::sort(pairs.begin(), pairs.end(), [](const Pair &p, const Pair &q) {
        if (p.distance2 != q.distance2)
            return p.distance2 < q.distance2;
        return p.a != q.a ? p.a < q.a : p.b < q.b;
    });
    for (const Pair &p : pairs) {
        ChainEndRecord &a = m_table[static_cast<size_t>(p.a)], &b = m_table[static_cast<size_t>(p.b)];
        if (a.link >= 0 || b.link >= 0 || rivalled(p.a, p.b, p.distance2) || rivalled(p.b, p.a, p.distance2))
            continue;
        a.link = p.b;
        b.link = p.a;
    }
}

BOOL EndSnapEngine::AssembleLines(CZelProgress *bar)
{
    // The rebuilt lines are made in a list of their own and replace the old
    // ones only when all of them could be made, so running out of memory
    // leaves the list as it was.
    CChainList rebuilt;
    std::vector<char> joined(static_cast<size_t>(m_enteredLines), 0);
    try {
        for (size_t i = 0; i < m_table.size(); i++) {
            if (bar && i % 20 == 0)
                bar->StepIt();
            ChainEndRecord &start = m_table[i];
            if (start.used)
                continue;
            std::unique_ptr<CChain> line = CChain::NewWithPropertiesOf(*start.line);
            line->SetPoints(start.line->Points());
            joined[static_cast<size_t>(start.lineNumber)] = 1;
            start.used = 1;
            m_table[static_cast<size_t>(start.otherEnd)].used = 1;
            for (int32_t next : {start.link, m_table[static_cast<size_t>(start.otherEnd)].link}) {
                while (next >= 0 && !m_table[static_cast<size_t>(next)].used) {
                    ChainEndRecord &r = m_table[static_cast<size_t>(next)];
                    r.used = 1;
                    m_table[static_cast<size_t>(r.otherEnd)].used = 1;
                    line->Join(*r.line);
                    joined[static_cast<size_t>(r.lineNumber)] = 1;
                    next = m_table[static_cast<size_t>(r.otherEnd)].link;
                }
            }
            line->RecalcRect();
            rebuilt.AddTail(std::move(line));
        }
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    for (size_t n = 0; n < m_positions.size(); n++)
        if (joined[n])
            m_list->Erase(m_positions[n]);
    m_positions.clear();
    m_list->TakeAll(rebuilt);
    return TRUE;
}

// --- Whole-list snapping ------------------------------------------------------------------

BOOL CChainList::SnapLineEnds(int tolerance, const RECT &workspace, int layer)
{
    EndSnapEngine engine(this, workspace.right - workspace.left, workspace.bottom - workspace.top, layer);
    if (!engine.BuildEndTable() || !engine.Run(tolerance, TRUE, TRUE)) {
        engine.FreeTable();
        Ui().Message("Out of memory. Snap line failed.");
        return FALSE;
    }
    engine.FreeTable();
    return TRUE;
}

BOOL SnapLineEndsByLayer(CChainList &lines, const CLayerList &layers, const RECT &workspace, int tolerance,
                         BOOL sameId)
{
    for (int i = 0; i < layers.GetCount(); i++) {
        const CLayer &layer = layers.GetAt(i);
        if (layer.IsLocked())
            continue;
        EndSnapEngine engine(&lines, workspace.right - workspace.left, workspace.bottom - workspace.top, layer.m_id);
        if (!engine.BuildEndTable() || !engine.Run(tolerance, sameId, TRUE)) {
            engine.FreeTable();
            Ui().Message("Out of memory. Snap line failed.");
            return FALSE;
        }
        engine.FreeTable();
    }
    return TRUE;
}

BOOL SnapLines(CChainList &lines, const CLayerList &layers, const RECT &workspace, int distance, BOOL sameId)
{
    if (distance < 1)
        distance = 1;
    if (distance < 50)
        return SnapLineEndsByLayer(lines, layers, workspace, distance, sameId);
    std::set<int> locked;
    for (int i = 0; i < layers.GetCount(); i++)
        if (layers.GetAt(i).IsLocked())
            locked.insert(layers.GetAt(i).m_id);
    lines.SnapLineEndsByDirection(distance, 45.0f, [&locked](int id) { return locked.count(id) != 0; });
    return TRUE;
}

BOOL CChainList::FormPolygon(int tolerance, CChain &out)
{
    CChainList work;
    try {
        for (const CChain *c : *this) {
            CChain *copy = work.NewChain();
            if (!copy || !copy->CopyFrom(*c))
                throw std::bad_alloc();
        }
    } catch (const std::bad_alloc &) {
        Ui().Message("Out of memory. from polygon failed.");
        return FALSE;
    }
    auto closeInto = [this, &out](const CChain &line) {
        out.CopyFrom(line);
        out.Close();
        out.RecalcRect();
    };
    if (work.GetCount() == 1) {
        const CChain &line = *work.GetHead();
        if (line.IsEmpty() || !(PointDistanceF(line.Points().front(), line.Points().back()) < static_cast<float>(tolerance)))
            return FALSE;
        closeInto(line);
        return TRUE;
    }
    EndSnapEngine engine(&work, 0, 0, kEveryLayer);
    if (!engine.BuildEndTable() || !engine.Run(tolerance, FALSE, FALSE)) {
        engine.FreeTable();
        Ui().Message("Out of memory. form polygon failed.");
        return FALSE;
    }
    engine.FreeTable();
    if (work.GetCount() > 1)
        return FALSE;
    if (work.GetCount() == 1)
        closeInto(*work.GetHead());
    return TRUE;
}

// --- The pairwise modes -------------------------------------------------------------------------

int CChain::MatchEndsWithDirection(const CChain &r, float squaredTolerance, float angleLimit) const
{
    const std::vector<CPointf> &p = m_points;
    const std::vector<CPointf> &q = r.Points();
    if (p.size() < 2 || q.size() < 2)
        return 0;
    const size_t np = p.size(), nq = q.size();
    // The nearest end pair is the joint: at 50 pixels and more the first pair
    // within the distance is often the far one, (0,0)-(30,0) meeting
    // (40,0)-(70,0) at 0 and 40, which turns back and refuses a straight join.
    const int type = FindNearestEndPair(r);
    const CPointf &mine = type <= 2 ? p.front() : p.back();
    const CPointf &theirs = type == 1 || type == 3 ? q.front() : q.back();
    if (type == 0 || PointDistanceSquaredF(mine, theirs) > squaredTolerance)
        return 0;
    // The segment arriving at the joint in the joined line's order, and the
    // one leaving it.
    CPointf a0, a1, l0, l1;
    switch (type) {
    case 1: // p reversed, then r
        a0 = p[1], a1 = p[0], l0 = q[0], l1 = q[1];
        break;
    case 2: // r, then p
        a0 = q[nq - 2], a1 = q[nq - 1], l0 = p[0], l1 = p[1];
        break;
    case 3: // p, then r
        a0 = p[np - 2], a1 = p[np - 1], l0 = q[0], l1 = q[1];
        break;
    default: // p, then r reversed
        a0 = p[np - 2], a1 = p[np - 1], l0 = q[nq - 1], l1 = q[nq - 2];
        break;
    }
    // The turn at the joint, in degrees from 0 (straight on) to 180 (back).
    double turn = DirectionDifference(a0, a1, l0, l1) * (180.0 / 3.14159265358979);
    if (turn > 180.0)
        turn = 360.0 - turn;
    return turn <= angleLimit ? type : 0;
}

namespace {

// (int)(v + 0.5) of both ends of a line lies in [x0, x1) x [y0, y1).
bool EndInSquare(const CChain &c, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    for (const CPointf &v : {c.Points().front(), c.Points().back()}) {
        const int64_t x = RoundToInt(v.x), y = RoundToInt(v.y);
        if (x >= x0 && x < x1 && y >= y0 && y < y1)
            return true;
    }
    return false;
}

} // namespace

void CChainList::SnapLineEndsByDirection(int tolerance, float angleLimit, const std::function<bool(int)> &locked)
{
    const auto lockedLine = [&locked](const CChain *c) { return locked && locked(c->m_layer); };
    CZelProgress bar;
    bar.SetRange(0, GetCount() / 20 + 1);
    const float squared = static_cast<float>(static_cast<int64_t>(tolerance) * tolerance);
    int counter = 0;
    for (Position it = begin(); it != end();) {
        if (++counter % 20 == 0)
            bar.StepIt();
        CChain *r = *it;
        if (r->GetCount() < 2 || r->IsClosed(tolerance) || lockedLine(r)) {
            ++it;
            continue;
        }
        bool joined = false;
        for (const CPointf &e : {r->Points().front(), r->Points().back()}) {
            const int64_t cx = RoundToInt(e.x), cy = RoundToInt(e.y);
            // Of the lines with an end near this one, the one whose nearest
            // end pair is nearest and turns little enough: other ends
            // farther about do not stand in its way.
            CChain *best = nullptr;
            int bestType = 0, atBest = 0;
            float bestDistance = 0;
            for (CChain *p : *this) {
                if (p == r || p->GetCount() < 2 || p->m_id != r->m_id || p->m_layer != r->m_layer)
                    continue;
                if (!EndInSquare(*p, cx - tolerance, cx + tolerance, cy - tolerance, cy + tolerance) ||
                    p->IsClosed(tolerance))
                    continue;
                const int k = p->MatchEndsWithDirection(*r, squared, angleLimit);
                if (k == 0)
                    continue;
                const float d = PointDistanceSquaredF(k <= 2 ? p->Points().front() : p->Points().back(),
                                                      k == 1 || k == 3 ? r->Points().front() : r->Points().back());
                if (!best || d < bestDistance) {
                    best = p;
                    bestType = k;
                    bestDistance = d;
                    atBest = 1;
                } else if (d == bestDistance) {
                    atBest++;
                }
            }
            // Two lines as near: which one goes on is not this end's to tell.
            if (best && atBest == 1) {
                best->JoinEnds(*r, bestType);
                it = Erase(it);
                joined = true;
                break;
            }
        }
        if (!joined)
            ++it;
    }
}

void CChainList::MoveEndsToNeighbours(float tolerance)
{
    CZelProgress bar;
    bar.SetRange(0, 100);
    const int every = GetCount() / 100 + 1;
    // The ends already moved, kept beside the lines (their widths are not touched).
    constexpr unsigned kFirstMoved = 1, kLastMoved = 2;
    std::unordered_map<const CChain *, unsigned> moved;
    auto finished = [&moved](const CChain *c) {
        auto f = moved.find(c);
        return f != moved.end() && f->second == (kFirstMoved | kLastMoved);
    };
    const double t2 = static_cast<double>(tolerance) * tolerance;
    CChainList result;
    int counter = 0;
    while (!IsEmpty()) {
        if (++counter % every == 0)
            bar.StepIt();
        std::unique_ptr<CChain> owned = Detach(begin());
        if (owned->GetCount() < 2)
            continue;
        CChain *p = owned.get();
        result.AddTail(std::move(owned));
        if (finished(p) || p->IsClosedF(tolerance))
            continue;
        for (const CPointf e : {p->Points().front(), p->Points().back()}) {
            const int64_t x0 = TruncToInt(e.x - tolerance), x1 = TruncToInt(e.x + tolerance);
            const int64_t y0 = TruncToInt(e.y - tolerance), y1 = TruncToInt(e.y + tolerance);
            for (Position it = begin(); it != end();) {
                CChain *q = *it;
                if (q->GetCount() < 2 || q->IsClosed(0) || finished(q)) {
                    Position next = std::next(it);
                    result.AddTail(Detach(it));
                    it = next;
                    continue;
                }
                ++it;
                if (!EndInSquare(*q, x0, x1, y0, y1))
                    continue;
                const int last = q->GetCount() - 1;
                bool changed = false;
                if (PointDistanceSquaredF(q->Points().front(), e) <= t2) {
                    q->ReplaceNode(e, 0);
                    moved[q] |= kFirstMoved;
                    changed = true;
                }
                if (PointDistanceSquaredF(q->Points().back(), e) <= t2) {
                    q->ReplaceNode(e, last);
                    moved[q] |= kLastMoved;
                    changed = true;
                }
                // An end moved onto its own neighbour is that vertex;
                // picking and drawing go by the bounds.
                if (changed) {
                    q->DropRepeatedVertices();
                    q->RecalcRect();
                }
            }
        }
    }
    TakeAll(result);
}

void CChain::SnapVerticesOnto(const CChain &q, int distance)
{
    const std::vector<CPointf> &qp = q.Points();
    if (qp.size() < 2)
        return;
    RECT a = m_bounds, b = q.m_bounds, common;
    for (RECT *r : {&a, &b}) {
        r->left = SaturatedAdd(r->left, -static_cast<int64_t>(distance));
        r->top = SaturatedAdd(r->top, -static_cast<int64_t>(distance));
        r->right = SaturatedAdd(r->right, distance);
        r->bottom = SaturatedAdd(r->bottom, distance);
    }
    if (!IntersectRect(&common, &a, &b))
        return;
    const double d = distance;
    for (CPointf &p : m_points) {
        for (size_t j = 0; j + 1 < qp.size(); j++) {
            const CPointf &s = qp[j], &e = qp[j + 1];
            if (std::fabs(static_cast<double>(p.x) - s.x) <= d && std::fabs(static_cast<double>(p.y) - s.y) <= d) {
                p = s;
                break;
            }
            float dist = 0.0f;
            if (PointToSegmentDistance(p, s, e, &dist) != 0 || TruncToInt(dist) > distance)
                continue;
            if (s.y == e.y) {
                p = CPointf(p.x, s.y);
            } else if (s.x == e.x) {
                p = CPointf(s.x, p.y);
            } else {
                // The segment's line meets the perpendicular through p.
                const double m = (static_cast<double>(e.y) - s.y) / (static_cast<double>(e.x) - s.x);
                const double x = (m * m * s.x + m * (static_cast<double>(p.y) - s.y) + p.x) / (m * m + 1.0);
                const double y = s.y + m * (x - s.x);
                p = CPointf(static_cast<float>(x), static_cast<float>(y));
            }
            break;
        }
    }
}

BOOL CChainList::SnapPolygons(int distance)
{
    std::vector<CChain *> closed;
    for (CChain *c : *this)
        if (c->GetCount() > 2 && c->Points().front() == c->Points().back())
            closed.push_back(c);
    CZelProgress bar;
    bar.SetRange(0, static_cast<int>(closed.size() / 20));
    for (size_t i = 0; i < closed.size(); i++) {
        if (i % 20 == 0)
            bar.StepIt();
        for (size_t j = i + 1; j < closed.size(); j++)
            closed[i]->SnapVerticesOnto(*closed[j], distance);
    }
    return TRUE;
}
