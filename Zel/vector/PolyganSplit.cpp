// Splitting lines where they cross or touch.
//
// The lines form a queue: the head line r is taken off and tested against
// every line still queued, in queue order; a line r meets is replaced in its
// place by its pieces, which meet the other lines when their turn comes; r
// (or its pieces) then goes to the output. Only lines whose bounds can meet
// r's need testing, so a grid over the lines' bounds hands out those lines
// and an order label per queued line keeps the queue order among them: the
// result is the same as testing r against the whole queue.

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <new>

#include "platform/UiHelpers.h"
#include "vector/PolyganList.h"

namespace {

// Lines of length 1 or less neither split nor get split.
bool TooShortToSplit(const CChain &c)
{
    return c.GetCount() < 2 || c.GetLength() <= 1.0;
}

// The bounds grown by one pixel on each side: the rectangle r is tested against.
RECT GrownBounds(const CChain &c)
{
    RECT r = c.m_bounds;
    r.left = SaturatedAdd(r.left, -1);
    r.top = SaturatedAdd(r.top, -1);
    r.right = SaturatedAdd(r.right, 1);
    r.bottom = SaturatedAdd(r.bottom, 1);
    return r;
}

// A line end this close to another line (and not already meeting it) is
// taken to meet it: traced centre lines stop short of the line they run into
// by up to a pixel, and the face there would otherwise stay open.
constexpr double kNearCrossing = 1.0;

// The point of segment s0 s1 nearest to p, and its squared distance.
double NearestOnSegment(const CPointf &p, const CPointf &s0, const CPointf &s1, CPointf *foot)
{
    const double dx = static_cast<double>(s1.x) - s0.x, dy = static_cast<double>(s1.y) - s0.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((static_cast<double>(p.x) - s0.x) * dx + (static_cast<double>(p.y) - s0.y) * dy) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    *foot = t <= 0.0 ? s0 : t >= 1.0 ? s1 : CPointf(static_cast<float>(s0.x + t * dx), static_cast<float>(s0.y + t * dy));
    const double ex = static_cast<double>(foot->x) - p.x, ey = static_cast<double>(foot->y) - p.y;
    return ex * ex + ey * ey;
}

// A few float steps at the size of the coordinates of two lines: far below
// a pixel, above what computing a crossing or a transformed point loses.
double NoiseOf(const std::vector<CPointf> &a, const std::vector<CPointf> &b)
{
    float magnitude = 1.0f;
    for (const std::vector<CPointf> *line : {&a, &b})
        for (const CPointf &p : *line)
            magnitude = std::max(magnitude, std::max(std::fabs(p.x), std::fabs(p.y)));
    return 8.0 * std::numeric_limits<float>::epsilon() * magnitude;
}

// Where segments a0 a1 and b0 b1 (no end shared) meet. The crossing is
// computed in float, which lands a few ulps off where an end of one segment
// lies on the other (a T junction, also one whose stem end was computed, by
// a transform or an earlier crossing): the cut would leave a sliver on the
// stem and a piece with two vertices on one pixel and no direction there,
// or miss the junction when the crossing falls a hair outside a segment. So
// an end lying on the other segment to within float noise is the meeting
// point itself (noise: NoiseOf the two lines). Parallel segments have no
// crossing.
bool MeetingPoint(const CPointf &a0, const CPointf &a1, const CPointf &b0, const CPointf &b1, double noise,
                  CPointf *at)
{
    const float e = (a1.x - a0.x) * (b1.y - b0.y) - (b1.x - b0.x) * (a1.y - a0.y);
    if (e == 0.0f)
        return false;
    // Segments whose boxes lie apart by more than that neither cross nor
    // touch: most pairs end here.
    const auto apart = [noise](float p0, float p1, float q0, float q1) {
        return std::min(p0, p1) > std::max(q0, q1) + noise || std::min(q0, q1) > std::max(p0, p1) + noise;
    };
    if (apart(a0.x, a1.x, b0.x, b1.x) || apart(a0.y, a1.y, b0.y, b1.y))
        return false;
    for (const CPointf *end : {&b0, &b1, &a0, &a1}) {
        const bool onA = end == &b0 || end == &b1;
        const CPointf &s0 = onA ? a0 : b0, &s1 = onA ? a1 : b1;
        // Farther than the noise from the segment's line: not on it (no
        // division for the many ends that are not).
        const double dx = static_cast<double>(s1.x) - s0.x, dy = static_cast<double>(s1.y) - s0.y;
        const double cross = dx * (static_cast<double>(end->y) - s0.y) - dy * (static_cast<double>(end->x) - s0.x);
        if (cross * cross > noise * noise * (dx * dx + dy * dy))
            continue;
        CPointf foot;
        if (NearestOnSegment(*end, s0, s1, &foot) <= noise * noise) {
            *at = *end;
            return true;
        }
    }
    return SegmentIntersection(a0, a1, b0, b1, at) != FALSE;
}

bool SegmentMeetsLine(const CPointf &a0, const CPointf &a1, const std::vector<CPointf> &line)
{
    for (size_t j = 0; j + 1 < line.size(); j++)
        if (line[j] != line[j + 1] && SegmentsIntersect(a0, a1, line[j], line[j + 1]))
            return true;
    return false;
}

} // namespace

bool AttachNearEnds(CChain &a, CChain &b)
{
    if (a.GetCount() < 2 || b.GetCount() < 2 || &a == &b)
        return false;
    bool changed = false;
    for (const bool last : {false, true}) {
        const std::vector<CPointf> &pa = a.Points();
        const std::vector<CPointf> &pb = b.Points();
        const size_t e = last ? pa.size() - 1 : 0;
        const CPointf end = pa[e], inner = pa[last ? e - 1 : 1];
        if (SegmentMeetsLine(inner, end, pb))
            continue;
        double best = kNearCrossing * kNearCrossing;
        CPointf foot;
        size_t segment = pb.size();
        for (size_t j = 0; j + 1 < pb.size(); j++) {
            CPointf f;
            const double d = NearestOnSegment(end, pb[j], pb[j + 1], &f);
            if (d <= best) {
                best = d;
                foot = f;
                segment = j;
            }
        }
        if (segment == pb.size())
            continue;
        // A foot a float step from a vertex of b is that vertex, so that b
        // gains no second vertex beside it.
        if (CChain::SameVertex(foot, pb[segment]))
            foot = pb[segment];
        else if (CChain::SameVertex(foot, pb[segment + 1]))
            foot = pb[segment + 1];
        // The moved end must not make a zero-length last segment.
        if (CChain::SameVertex(foot, inner))
            continue;
        // Onto an end of b only when that continues a's way there: where two
        // ends stop short of each other at a corner, the line heading for
        // the other moves, not the one passing by.
        if (foot == pb.front() || foot == pb.back()) {
            const double mx = static_cast<double>(foot.x) - end.x, my = static_cast<double>(foot.y) - end.y;
            const double dx = static_cast<double>(end.x) - inner.x, dy = static_cast<double>(end.y) - inner.y;
            const double along = mx * dx + my * dy;
            if (along <= 0.0 || along * along < 0.5 * (mx * mx + my * my) * (dx * dx + dy * dy))
                continue;
        }
        a.ReplaceNode(foot, static_cast<int>(e));
        if (foot != pb[segment] && foot != pb[segment + 1]) {
            std::vector<CPointf> points = pb;
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(segment) + 1, foot);
            b.SetPoints(std::move(points));
        }
        changed = true;
    }
    if (changed) {
        a.RecalcRect();
        b.RecalcRect();
    }
    return changed;
}

namespace {

// Moves the pieces longer than 1 to out in order; the others are deleted.
void KeepLongPieces(CChainList &pieces, std::vector<std::unique_ptr<CChain>> &out)
{
    while (!pieces.IsEmpty()) {
        std::unique_ptr<CChain> piece = pieces.Detach(pieces.begin());
        if (!piece->IsLengthInRange(0, 1))
            out.push_back(std::move(piece));
    }
}

// The queue of lines still to split, with the grid over their grown bounds.
class SplitQueue {
public:
    struct Item {
        std::unique_ptr<CChain> line;
        RECT grown{0, 0, 0, 0};
        uint64_t label = 0;
        std::list<size_t>::iterator place;
        bool queued = false;
        bool shortLine = false;
        unsigned seen = 0;
    };

    explicit SplitQueue(std::vector<std::unique_ptr<CChain>> lines)
    {
        m_items.reserve(lines.size() * 2);
        RECT all{0, 0, 0, 0};
        bool any = false;
        for (auto &line : lines) {
            const RECT g = GrownBounds(*line);
            if (!IsRectEmpty(&g)) {
                if (any)
                    UnionRect(&all, &all, &g);
                else
                    all = g;
                any = true;
            }
            const size_t index = m_items.size();
            m_items.push_back(Item());
            m_items.back().line = std::move(line);
            m_items.back().place = m_order.insert(m_order.end(), index);
        }
        SetUpGrid(all, m_items.size());
        Relabel();
        for (size_t i = 0; i < m_items.size(); i++)
            Enter(i);
    }

    bool Empty() const { return m_order.empty(); }
    size_t Head() const { return m_order.front(); }
    Item &At(size_t index) { return m_items[index]; }

    // Takes the line off the queue (and out of the grid) and hands it over.
    std::unique_ptr<CChain> Take(size_t index)
    {
        Item &item = m_items[index];
        m_order.erase(item.place);
        item.queued = false;
        if (item.shortLine)
            m_short.erase(std::find(m_short.begin(), m_short.end(), index));
        return std::move(item.line);
    }

    // The short lines still queued, in queue order.
    std::vector<size_t> ShortLines()
    {
        std::vector<size_t> lines = m_short;
        std::sort(lines.begin(), lines.end(), [this](size_t a, size_t b) { return m_items[a].label < m_items[b].label; });
        return lines;
    }

    // The queued lines other than self whose grown bounds meet rect, in
    // queue order.
    void LinesMeeting(const RECT &rect, size_t self, std::vector<size_t> &out)
    {
        out.clear();
        if (IsRectEmpty(&rect))
            return;
        m_stamp++;
        auto consider = [&](size_t i) {
            Item &item = m_items[i];
            if (!item.queued || item.shortLine || i == self || item.seen == m_stamp)
                return;
            item.seen = m_stamp;
            RECT common;
            if (IntersectRect(&common, &item.grown, &rect))
                out.push_back(i);
        };
        for (size_t i : m_big)
            consider(i);
        int c0, r0, c1, r1;
        CellRange(rect, &c0, &r0, &c1, &r1);
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++)
                for (size_t i : m_cells[static_cast<size_t>(r) * m_cols + static_cast<size_t>(c)])
                    consider(i);
        std::sort(out.begin(), out.end(), [this](size_t a, size_t b) { return m_items[a].label < m_items[b].label; });
    }

    // Enters the line at index again after its vertices moved.
    void Refresh(size_t index)
    {
        if (m_items[index].shortLine)
            m_short.erase(std::find(m_short.begin(), m_short.end(), index));
        Enter(index);
    }

    // Puts the pieces in the place of the line at index, which leaves the queue.
    std::unique_ptr<CChain> Replace(size_t index, std::vector<std::unique_ptr<CChain>> pieces)
    {
        auto next = std::next(m_items[index].place);
        uint64_t low = m_items[index].label;
        uint64_t high = next == m_order.end() ? UINT64_MAX : m_items[*next].label;
        if (high - low <= pieces.size() + 1) {
            Relabel();
            low = m_items[index].label;
            high = next == m_order.end() ? UINT64_MAX : m_items[*next].label;
        }
        const uint64_t step = (high - low) / (pieces.size() + 1);
        uint64_t label = low;
        for (auto &piece : pieces) {
            const size_t i = m_items.size();
            m_items.push_back(Item());
            Item &item = m_items.back();
            item.line = std::move(piece);
            item.place = m_order.insert(next, i);
            label += step;
            item.label = label;
            Enter(i);
        }
        return Take(index);
    }

private:
    void SetUpGrid(const RECT &all, size_t count)
    {
        m_left = all.left;
        m_top = all.top;
        const double width = static_cast<double>(static_cast<int64_t>(all.right) - all.left) + 1.0;
        const double height = static_cast<double>(static_cast<int64_t>(all.bottom) - all.top) + 1.0;
        // About one cell per line, and cells of at least 16 pixels.
        double cell = std::sqrt(width * height / static_cast<double>(std::max<size_t>(count, 1)));
        cell = std::max(cell, 16.0);
        // A long thin extent would ask for many cells per line: grow the cells.
        const double limit = 4.0 * static_cast<double>(count) + 64.0;
        while (std::ceil(width / cell) * std::ceil(height / cell) > limit)
            cell *= 2.0;
        m_cell = static_cast<int64_t>(std::ceil(cell));
        m_cols = std::max<size_t>(1, static_cast<size_t>(std::ceil(width / static_cast<double>(m_cell))));
        m_rows = std::max<size_t>(1, static_cast<size_t>(std::ceil(height / static_cast<double>(m_cell))));
        m_cells.assign(m_cols * m_rows, std::vector<size_t>());
    }

    int Clamp(int64_t v, size_t n) const
    {
        return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(v, static_cast<int64_t>(n) - 1)));
    }

    void CellRange(const RECT &r, int *c0, int *r0, int *c1, int *r1) const
    {
        // Floor division, so that positions left of or above the grid clamp to its edge.
        auto cellOf = [this](int64_t v, int64_t origin) {
            const int64_t d = v - origin;
            return d >= 0 ? d / m_cell : -((-d + m_cell - 1) / m_cell);
        };
        *c0 = Clamp(cellOf(r.left, m_left), m_cols);
        *c1 = Clamp(cellOf(r.right, m_left), m_cols);
        *r0 = Clamp(cellOf(r.top, m_top), m_rows);
        *r1 = Clamp(cellOf(r.bottom, m_top), m_rows);
    }

    void Enter(size_t index)
    {
        Item &item = m_items[index];
        item.queued = true;
        item.shortLine = TooShortToSplit(*item.line);
        if (item.shortLine) {
            m_short.push_back(index);
            return;
        }
        item.grown = GrownBounds(*item.line);
        if (IsRectEmpty(&item.grown))
            return; // meets nothing
        int c0, r0, c1, r1;
        CellRange(item.grown, &c0, &r0, &c1, &r1);
        const int64_t cells = (static_cast<int64_t>(c1) - c0 + 1) * (static_cast<int64_t>(r1) - r0 + 1);
        if (cells > 64) {
            m_big.push_back(index);
            return;
        }
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++)
                m_cells[static_cast<size_t>(r) * m_cols + static_cast<size_t>(c)].push_back(index);
    }

    void Relabel()
    {
        uint64_t label = 0;
        const uint64_t step = UINT64_MAX / (static_cast<uint64_t>(m_order.size()) + 2);
        for (size_t i : m_order) {
            label += step;
            m_items[i].label = label;
        }
    }

    std::vector<Item> m_items;
    std::list<size_t> m_order;
    std::vector<size_t> m_short;
    std::vector<size_t> m_big;
    std::vector<std::vector<size_t>> m_cells;
    int64_t m_left = 0, m_top = 0, m_cell = 16;
    size_t m_cols = 1, m_rows = 1;
    unsigned m_stamp = 0;
};

} // namespace

int CPolyganList::SplitIntersections()
{
    CZelProgress bar;
    bar.SetRange(0, m_input->GetCount());
    std::vector<std::unique_ptr<CChain>> lines;
    lines.reserve(static_cast<size_t>(m_input->GetCount()));
    while (!m_input->IsEmpty())
        lines.push_back(m_input->Detach(m_input->begin()));
    const size_t count = lines.size();
    SplitQueue queue(std::move(lines));

    // The input lines' own ends that stop just short of another line are
    // carried onto it first; the pieces' ends made by cutting are left where
    // the cuts put them.
    std::vector<size_t> met;
    for (size_t i = 0; i < count; i++) {
        if (queue.At(i).shortLine)
            continue;
        queue.LinesMeeting(GrownBounds(*queue.At(i).line), i, met);
        for (size_t j : met) {
            if (j < i)
                continue;
            CChain &a = *queue.At(i).line, &b = *queue.At(j).line;
            const bool moved = AttachNearEnds(a, b);
            if (AttachNearEnds(b, a) || moved) {
                queue.Refresh(i);
                queue.Refresh(j);
            }
        }
    }

    CChainList work;
    while (!queue.Empty()) {
        bar.StepIt();
        const size_t head = queue.Head();
        if (queue.At(head).shortLine) {
            m_output->AddTail(queue.Take(head));
            continue;
        }
        // Every short line still queued passes to the output while r is
        // tested against the queue, ahead of r.
        for (size_t s : queue.ShortLines())
            m_output->AddTail(queue.Take(s));
        std::unique_ptr<CChain> r = queue.Take(head);
        m_lineSplits.clear();
        queue.LinesMeeting(r->m_bounds, head, met);
        for (size_t i : met) {
            CChain &p = *queue.At(i).line;
            if (!r->CrossesRect(queue.At(i).grown))
                continue;
            m_otherSplits.clear();
            if (!FindSplitPoints(*r, p))
                continue;
            SplitChainAtPoints(p, work, m_otherSplits);
            std::vector<std::unique_ptr<CChain>> pieces;
            KeepLongPieces(work, pieces);
            queue.Replace(i, std::move(pieces)); // p is deleted with the returned pointer
        }
        if (m_lineSplits.empty()) {
            m_output->AddTail(std::move(r));
            continue;
        }
        SplitChainAtPoints(*r, work, m_lineSplits);
        std::vector<std::unique_ptr<CChain>> pieces;
        KeepLongPieces(work, pieces);
        for (auto &piece : pieces)
            m_output->AddTail(std::move(piece));
    }
    return 1;
}

int CPolyganList::FindSplitPoints(const CChain &a, const CChain &b)
{
    const std::vector<CPointf> &pa = a.Points();
    const std::vector<CPointf> &pb = b.Points();
    if (pa.size() < 2 || pb.size() < 2)
        return 0;
    int result = 0;
    const double noise = NoiseOf(pa, pb);
    auto record = [&](const CPointf &p) {
        SplitPoint s;
        s.point = p;
        m_lineSplits.push_back(s);
        m_otherSplits.push_back(s);
        result = 1;
    };
    // Every pair of segments is tested, also next to a shared vertex: a line
    // may touch another at a vertex and cross it again one segment later.
    for (size_t i = 0; i + 1 < pa.size(); i++) {
        const CPointf &a0 = pa[i], &a1 = pa[i + 1];
        if (a0 == a1)
            continue;
        for (size_t j = 0; j + 1 < pb.size(); j++) {
            const CPointf &b0 = pb[j], &b1 = pb[j + 1];
            if (b0 == b1)
                continue;
            if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) {
                if (SegmentsIntersect(a0, a1, b0, b1))
                    record(a0 == b0 || a0 == b1 ? a0 : a1);
                continue;
            }
            CPointf meeting;
            if (MeetingPoint(a0, a1, b0, b1, noise, &meeting))
                record(meeting);
        }
    }
    return result;
}

void CPolyganList::SplitChainAtPoints(const CChain &line, CChainList &target, std::vector<SplitPoint> &points)
{
    auto wholeCopy = [&]() {
        CChain *copy = target.NewChainLike(&line);
        if (!copy)
            throw std::bad_alloc();
        copy->SetPoints(line.Points());
        copy->RecalcRect();
    };
    if (points.empty()) {
        wholeCopy();
        return;
    }
    std::unique_ptr<CChain> w = CChain::NewWithPropertiesOf(line);
    w->SetPoints(line.Points());
    std::vector<SplitPoint> kept;
    for (const SplitPoint &s : points) {
        // A crossing at an end, or a float step from it, cuts nothing.
        if (w->IsEmpty() || CChain::SameVertex(s.point, w->Points().front()) ||
            CChain::SameVertex(s.point, w->Points().back()))
            continue;
        w->InsertPoint(s.point);
        kept.push_back(s);
    }
    if (kept.empty()) {
        wholeCopy();
        return;
    }
    // Each point is cut at the last vertex equal to it.
    const std::vector<CPointf> &v = w->Points();
    size_t n = 0;
    for (SplitPoint &s : kept) {
        s.index = -1;
        for (size_t i = v.size(); i-- > 0;) {
            if (v[i] == s.point) {
                s.index = static_cast<int>(i);
                break;
            }
        }
        if (s.index >= 0)
            kept[n++] = s;
    }
    kept.resize(n);
    std::stable_sort(kept.begin(), kept.end(), [](const SplitPoint &a, const SplitPoint &b) { return a.index < b.index; });
    auto addPiece = [&](size_t from, size_t to) {
        CChain *piece = target.NewChainLike(w.get());
        if (!piece)
            throw std::bad_alloc();
        piece->SetPoints(std::vector<CPointf>(v.begin() + static_cast<std::ptrdiff_t>(from),
                                              v.begin() + static_cast<std::ptrdiff_t>(to) + 1));
        // A crossing a float step from a vertex is inserted beside it: the
        // piece keeps one of the two.
        piece->DropRepeatedVertices();
        piece->RecalcRect();
    };
    size_t start = 0;
    for (const SplitPoint &s : kept) {
        const size_t j = static_cast<size_t>(s.index);
        if (j == start)
            continue;
        addPiece(start, j);
        start = j;
    }
    if (start != v.size() - 1)
        addPiece(start, v.size() - 1);
}

int SplitLayerLines(CChainList &lines, int layer, COLORREF color, int penStyle)
{
    CChainList work, pieces;
    lines.MoveLayerChains(layer, work);
    RemoveLinesCriteria tooShort;
    tooShort.low = 0;
    tooShort.high = 1;
    work.RemoveChains(tooShort);
    // The tolerance and the keep flag play no part in splitting.
    CPolyganList builder(&work, &pieces, 10, TRUE, layer);
    builder.SplitIntersections();
    pieces.RecalcRects();
    pieces.SetLayerInRect(layer, color, penStyle, RECT{0, 0, 0, 0});
    const int count = pieces.GetCount();
    lines.TakeAll(pieces);
    return count;
}
