#include "geometry/PolygonEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <atomic>
#include <new>
#include <unordered_map>
#include <numeric>

#include <polyclipping/clipper.hpp>

#include "geometry/RingPredicates.h"
#include "platform/NumberText.h"
#include "platform/Workers.h"

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// The binary grid's steps put the largest coordinate below 2^52, where the
// engine's crossings, worked out in doubles, are still exact to a step or
// two; the library takes up to 2^62.
constexpr int kBinaryBits = 52;
constexpr double kLargestOnGrid = 4.0e18;

ClipperLib::PolyFillType FillOf(PolygonFill fill)
{
    return fill == PolygonFill::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

// The ring on the grid, without its closing vertex and without vertices
// repeated in a row there; empty when a coordinate is not finite or fewer
// than three vertices are left. simple (when asked) tells whether it is a
// simple ring on the grid.
Path GridPath(const CEngineRing &ring, const CPolygonGrid &grid, bool *simple = nullptr)
{
    Path path;
    if (simple)
        *simple = false;
    if (!ring.xy || ring.vertices < 4)
        return path;
    std::vector<double> back;
    back.reserve(2 * ring.vertices);
    path.reserve(ring.vertices);
    for (size_t i = 0; i + 1 < ring.vertices; i++) {
        const double x = ring.xy[2 * i], y = ring.xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kLargestOnGrid || std::fabs(y) > kLargestOnGrid)
            return Path();
        const IntPoint p(grid.ToGrid(x), grid.ToGrid(y));
        if (!path.empty() && path.back() == p)
            continue;
        path.push_back(p);
        back.insert(back.end(), {grid.FromGrid(p.X), grid.FromGrid(p.Y)});
    }
    while (path.size() > 1 && path.front() == path.back()) {
        path.pop_back();
        back.resize(back.size() - 2);
    }
    if (path.size() < 3)
        return Path();
    back.insert(back.end(), {back[0], back[1]});
    if (simple)
        *simple = IsSimpleRing(back.data(), back.size() / 2);
    return path;
}

void AddLoop(const Path &loop, bool outer, const CPolygonGrid &grid, CEnginePolygons &out)
{
    out.starts.push_back(static_cast<int32_t>(out.xy.size() / 2));
    out.outer.push_back(outer ? 1 : 0);
    // Outer loops counter-clockwise, holes clockwise.
    const bool turned = ClipperLib::Orientation(loop) != outer;
    for (size_t i = 0; i <= loop.size(); i++) {
        const IntPoint &p = loop[turned ? (loop.size() - i) % loop.size() : i % loop.size()];
        out.xy.insert(out.xy.end(), {grid.FromGrid(p.X), grid.FromGrid(p.Y)});
    }
}

// The side of a direction: 0 for the upper half-plane (and right along x),
// 1 for the lower, so that directions sort counter-clockwise.
int HalfOf(const IntPoint &d)
{
    return d.Y < 0 || (d.Y == 0 && d.X < 0) ? 1 : 0;
}

// Whether direction a comes before b counter-clockwise from the x axis.
bool TurnsBefore(const IntPoint &a, const IntPoint &b)
{
    const int ha = HalfOf(a), hb = HalfOf(b);
    if (ha != hb)
        return ha < hb;
    return static_cast<__int128>(a.X) * b.Y - static_cast<__int128>(a.Y) * b.X > 0;
}

// The loops, whose edges meet only at shared vertices and have the filled
// area on their left, walked again as the boundaries of the filled area's
// pieces: at a vertex several loops pass, each walk turns into the first
// edge clockwise from the one it came by, which keeps to the piece it
// runs round: a hole touching its outer loop at two points cuts that piece
// in two, lobes meeting at a point part. A piece's boundary may still pass
// a vertex twice (a hole touching its outer loop at one point). Loops of no
// area (a spike out and back) are left out.
Paths WalkPieces(const Paths &loops)
{
    struct Edge {
        IntPoint from, to;
        uint32_t next = 0;
        bool used = false;
    };
    std::vector<Edge> edges;
    for (const Path &loop : loops)
        for (size_t i = 0; i < loop.size(); i++)
            edges.push_back({loop[i], loop[(i + 1) % loop.size()]});
    const auto less = [](const IntPoint &a, const IntPoint &b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); };
    // An edge run both ways bounds nothing (a spike out and back, two
    // pieces along a shared stretch): each such pair is left out.
    std::vector<uint32_t> order(edges.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto low = [&](const Edge &e) { return less(e.from, e.to) ? e.from : e.to; };
    const auto high = [&](const Edge &e) { return less(e.from, e.to) ? e.to : e.from; };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Edge &e = edges[a], &f = edges[b];
        if (low(e) != low(f))
            return less(low(e), low(f));
        if (high(e) != high(f))
            return less(high(e), high(f));
        return a < b;
    });
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        std::vector<uint32_t> up, down;
        for (; j < order.size() && low(edges[order[j]]) == low(edges[order[i]]) &&
               high(edges[order[j]]) == high(edges[order[i]]);
             j++)
            (less(edges[order[j]].from, edges[order[j]].to) ? up : down).push_back(order[j]);
        for (size_t k = 0; k < std::min(up.size(), down.size()); k++)
            edges[up[k]].used = edges[down[k]].used = true;
        i = j;
    }
    // The edges leaving each vertex, counter-clockwise.
    std::vector<uint32_t> leaving;
    for (uint32_t k = 0; k < edges.size(); k++)
        if (!edges[k].used)
            leaving.push_back(k);
    std::sort(leaving.begin(), leaving.end(), [&](uint32_t a, uint32_t b) {
        const Edge &e = edges[a], &f = edges[b];
        if (e.from != f.from)
            return less(e.from, f.from);
        return TurnsBefore(IntPoint(e.to.X - e.from.X, e.to.Y - e.from.Y), IntPoint(f.to.X - f.from.X, f.to.Y - f.from.Y));
    });
    // Each edge's next: at its end, the first edge leaving clockwise from
    // the way back.
    for (Edge &e : edges) {
        if (e.used)
            continue;
        const auto first = std::lower_bound(leaving.begin(), leaving.end(), e.to,
                                            [&](uint32_t k, const IntPoint &p) { return less(edges[k].from, p); });
        auto last = first;
        while (last != leaving.end() && edges[*last].from == e.to)
            last++;
        if (last - first == 1) {
            e.next = *first;
            continue;
        }
        const IntPoint back(e.from.X - e.to.X, e.from.Y - e.to.Y);
        // The last leaving edge counter-clockwise before the way back, or
        // the last of all when none comes before it.
        auto pick = last - 1;
        for (auto k = first; k != last; ++k) {
            const Edge &f = edges[*k];
            if (TurnsBefore(IntPoint(f.to.X - f.from.X, f.to.Y - f.from.Y), back))
                pick = k;
        }
        e.next = *pick;
    }
    Paths pieces;
    for (size_t start = 0; start < edges.size(); start++) {
        if (edges[start].used)
            continue;
        Path piece;
        for (size_t k = start; !edges[k].used; k = edges[k].next) {
            edges[k].used = true;
            piece.push_back(edges[k].from);
        }
        if (piece.size() >= 3 && ClipperLib::Area(piece) != 0.0)
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

struct PointHash {
    size_t operator()(const IntPoint &p) const
    {
        return std::hash<uint64_t>()(static_cast<uint64_t>(p.X) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(p.Y));
    }
};

// A loop split where it passes a vertex twice into loops that pass each
// vertex once (a face's boundary that touches itself: lobes, or an outer
// loop and a hole meeting at a point); loops of no area are left out.
void SplitAtPinches(const Path &loop, Paths &out)
{
    const auto put = [&out](Path &&piece) {
        if (piece.size() >= 3 && ClipperLib::Area(piece) != 0.0)
            out.push_back(std::move(piece));
    };
    Path sorted(loop);
    std::sort(sorted.begin(), sorted.end(),
              [](const IntPoint &a, const IntPoint &b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
        put(Path(loop));
        return;
    }
    std::unordered_map<IntPoint, size_t, PointHash> at;
    Path kept;
    for (const IntPoint &p : loop) {
        const auto found = at.find(p);
        if (found == at.end()) {
            at.emplace(p, kept.size());
            kept.push_back(p);
            continue;
        }
        // The loop from p's first pass back to it.
        const size_t from = found->second;
        for (size_t i = from + 1; i < kept.size(); i++)
            at.erase(kept[i]);
        put(Path(kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end()));
        kept.resize(from + 1);
    }
    put(std::move(kept));
}

// The loops' edges by the cells of a grid over them (CEdgeGrid), each
// widened by kNear steps.
class CEdgeCells {
public:
    struct EdgeAt {
        uint32_t loop, index; // from loop[index] to the next vertex
    };

    explicit CEdgeCells(const Paths &loops) : m_grid(Ends(loops, m_at), kNear) {}
    const CEdgeGrid &Grid() const { return m_grid; }
    const EdgeAt &At(unsigned e) const { return m_at[e]; }

    // How near, in steps of the grid, a vertex lies to an edge that it is
    // put into: the engine works its crossings out in doubles, a step or
    // two off, and may so put an edge a step across a vertex.
    static constexpr ClipperLib::cInt kNear = 4;

private:
    static std::vector<double> Ends(const Paths &loops, std::vector<EdgeAt> &at)
    {
        std::vector<double> ends;
        for (size_t l = 0; l < loops.size(); l++)
            for (size_t i = 0; i < loops[l].size(); i++) {
                const IntPoint &a = loops[l][i], &b = loops[l][(i + 1) % loops[l].size()];
                ends.insert(ends.end(), {static_cast<double>(a.X), static_cast<double>(a.Y), static_cast<double>(b.X),
                                         static_cast<double>(b.Y)});
                at.push_back({static_cast<uint32_t>(l), static_cast<uint32_t>(i)});
            }
        return ends;
    }

    std::vector<EdgeAt> m_at;
    CEdgeGrid m_grid;
};

__int128 Cross(const IntPoint &a, const IntPoint &b, const IntPoint &p)
{
    return static_cast<__int128>(b.X - a.X) * (p.Y - a.Y) - static_cast<__int128>(b.Y - a.Y) * (p.X - a.X);
}

__int128 Dot(const IntPoint &a, const IntPoint &b, const IntPoint &p)
{
    return static_cast<__int128>(b.X - a.X) * (p.X - a.X) + static_cast<__int128>(b.Y - a.Y) * (p.Y - a.Y);
}

// The loops with each vertex that lies inside another edge, or within
// kNear steps of it, put into that edge as well (the engine's loops touch
// so, at a point that is a vertex of one only), so that every touch is a
// vertex the loops share.
bool PutTouchesIn(Paths &loops, const CEdgeCells &cells)
{
    using EdgeAt = CEdgeCells::EdgeAt;
    std::vector<std::pair<EdgeAt, IntPoint>> inside;
    const CEdgeGrid &grid = cells.Grid();
    for (const Path &loop : loops)
        for (const IntPoint &p : loop) {
            const size_t cell = grid.CellOf(static_cast<double>(p.X), static_cast<double>(p.Y));
            for (const unsigned *k = grid.Begin(cell); k < grid.End(cell); k++) {
                const EdgeAt &e = cells.At(*k);
                const Path &on = loops[e.loop];
                const IntPoint &a = on[e.index], &b = on[(e.index + 1) % on.size()];
                if (p == a || p == b || Dot(a, b, p) <= 0 || Dot(b, a, p) <= 0)
                    continue;
                // Within kNear of the line: |cross| / length, the length
                // at least the larger of its sides.
                const __int128 cross = Cross(a, b, p);
                const ClipperLib::cInt dx = b.X - a.X, dy = b.Y - a.Y;
                const __int128 longer = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
                if ((cross < 0 ? -cross : cross) <= CEdgeCells::kNear * longer)
                    inside.push_back({e, p});
            }
        }
    if (inside.empty())
        return false;
    // Each edge's vertices put in from its start on.
    std::sort(inside.begin(), inside.end(), [&loops](const auto &u, const auto &v) {
        if (u.first.loop != v.first.loop || u.first.index != v.first.index)
            return u.first.loop < v.first.loop || (u.first.loop == v.first.loop && u.first.index < v.first.index);
        const IntPoint &a = loops[u.first.loop][u.first.index];
        return Dot(a, u.second, u.second) < Dot(a, v.second, v.second);
    });
    size_t next = 0;
    for (size_t l = 0; l < loops.size(); l++) {
        if (next == inside.size() || inside[next].first.loop != l)
            continue;
        Path made;
        for (size_t i = 0; i < loops[l].size(); i++) {
            made.push_back(loops[l][i]);
            for (; next < inside.size() && inside[next].first.loop == l && inside[next].first.index == i; next++)
                if (made.back() != inside[next].second)
                    made.push_back(inside[next].second);
        }
        loops[l] = std::move(made);
    }
    return true;
}

// Whether two edges of the loops cross at a point inside both.
bool EdgesCross(const Paths &loops, const CEdgeCells &cells)
{
    const auto side = [](const IntPoint &a, const IntPoint &b, const IntPoint &p) {
        const __int128 t = Cross(a, b, p);
        return (t > 0) - (t < 0);
    };
    return !cells.Grid().EachPair([&](unsigned i, unsigned j, size_t) {
        const CEdgeCells::EdgeAt &e = cells.At(i), &f = cells.At(j);
        const Path &u = loops[e.loop], &v = loops[f.loop];
        const IntPoint &a = u[e.index], &b = u[(e.index + 1) % u.size()];
        const IntPoint &c = v[f.index], &d = v[(f.index + 1) % v.size()];
        return !(side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0);
    });
}

// The engine's loops (the filled area on their left) with each vertex
// lying on or next to an edge put into it (PutTouchesIn), and then no two
// edges crossing: where the grid still put an edge across another, the
// loops are united again (filled where they wind round a point
// counter-clockwise), which puts the new crossing on the grid, a few
// rounds at most.
void Settle(Paths &loops)
{
    for (int round = 0;; round++) {
        // The cells are made again only where vertices were put in.
        auto cells = std::make_unique<CEdgeCells>(loops);
        if (PutTouchesIn(loops, *cells))
            cells = std::make_unique<CEdgeCells>(loops);
        if (round == 4 || !EdgesCross(loops, *cells))
            return;
        ClipperLib::Clipper engine;
        engine.PreserveCollinear(true);
        Paths again;
        if (engine.AddPaths(loops, ClipperLib::ptSubject, true))
            engine.Execute(ClipperLib::ctUnion, again, ClipperLib::pftPositive);
        loops = std::move(again);
    }
}
// The engine's loops as simple loops that meet only at shared vertices,
// the filled area on their left (Settle, WalkPieces, SplitAtPinches); with
// turned, the area the loops leave out is the one on their left after.
Paths SimpleLoops(Paths &found, bool turned = false)
{
    Settle(found);
    for (Path &loop : found)
        if (turned)
            ClipperLib::ReversePath(loop);
    // Loops that share no vertex, and pass none twice, are simple and
    // apart already.
    Path all;
    for (const Path &loop : found)
        all.insert(all.end(), loop.begin(), loop.end());
    std::sort(all.begin(), all.end(),
              [](const IntPoint &a, const IntPoint &b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    if (std::adjacent_find(all.begin(), all.end()) == all.end()) {
        Paths kept;
        for (Path &loop : found)
            if (loop.size() >= 3 && ClipperLib::Area(loop) != 0.0)
                kept.push_back(std::move(loop));
        return kept;
    }
    Paths loops;
    for (const Path &piece : WalkPieces(found))
        SplitAtPinches(piece, loops);
    return loops;
}

// The simple loops as polygons: each loop's turn tells an outer loop
// (counter-clockwise) from a hole, and a hole goes with the smallest outer loop
// round the middle of its first edge (the outer loops found by a grid of
// cells over their boxes).
void AddPolygons(const Paths &loops, const CPolygonGrid &grid, CEnginePolygons &out)
{
    std::vector<size_t> outers;
    for (size_t k = 0; k < loops.size(); k++)
        if (ClipperLib::Orientation(loops[k]))
            outers.push_back(k);
    std::vector<std::vector<size_t>> holesOf(outers.size());
    std::vector<double> area(outers.size());
    std::vector<ClipperLib::IntRect> box(outers.size());
    ClipperLib::IntRect all{0, 0, 0, 0};
    for (size_t o = 0; o < outers.size(); o++) {
        const Path &loop = loops[outers[o]];
        area[o] = ClipperLib::Area(loop);
        box[o] = {loop[0].X, loop[0].Y, loop[0].X, loop[0].Y};
        for (const IntPoint &p : loop) {
            box[o].left = std::min(box[o].left, p.X);
            box[o].right = std::max(box[o].right, p.X);
            box[o].top = std::min(box[o].top, p.Y);
            box[o].bottom = std::max(box[o].bottom, p.Y);
        }
        all = o == 0 ? box[o]
                     : ClipperLib::IntRect{std::min(all.left, box[o].left), std::min(all.top, box[o].top),
                                           std::max(all.right, box[o].right), std::max(all.bottom, box[o].bottom)};
    }
    // In the grid's units, where the loops' coordinates and the middle of
    // an edge are exact doubles.
    const int side = outers.size() < 8 ? 1 : static_cast<int>(std::min(std::sqrt(static_cast<double>(outers.size())), 256.0));
    const double w = std::max(static_cast<double>(all.right) - static_cast<double>(all.left), 1.0) / side;
    const double h = std::max(static_cast<double>(all.bottom) - static_cast<double>(all.top), 1.0) / side;
    const auto cell = [side](double v, double from, double size) {
        return std::clamp(static_cast<int>((v - static_cast<double>(from)) / size), 0, side - 1);
    };
    std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(side) * side);
    for (size_t o = 0; o < outers.size() && outers.size() > 1; o++)
        for (int r = cell(box[o].top, all.top, h); r <= cell(box[o].bottom, all.top, h); r++)
            for (int c = cell(box[o].left, all.left, w); c <= cell(box[o].right, all.left, w); c++)
                cells[static_cast<size_t>(r) * side + c].push_back(static_cast<uint32_t>(o));
    // Each outer loop's edges indexed for point tests, made when first asked.
    std::vector<std::unique_ptr<CRingArea>> inside(outers.size());
    const auto insideOf = [&](size_t o) -> const CRingArea & {
        if (!inside[o]) {
            std::vector<double> xy;
            const Path &loop = loops[outers[o]];
            for (size_t i = 0; i <= loop.size(); i++)
                xy.insert(xy.end(), {static_cast<double>(loop[i % loop.size()].X),
                                     static_cast<double>(loop[i % loop.size()].Y)});
            inside[o] = std::make_unique<CRingArea>();
            inside[o]->AddRing(xy.data(), xy.size() / 2);
            inside[o]->Finish();
        }
        return *inside[o];
    };
    for (size_t k = 0; k < loops.size() && !outers.empty(); k++) {
        const Path &hole = loops[k];
        if (ClipperLib::Orientation(hole))
            continue;
        size_t best = outers.size();
        if (outers.size() == 1) {
            best = 0;
        } else {
            const double x = (static_cast<double>(hole[0].X) + static_cast<double>(hole[1].X)) / 2;
            const double y = (static_cast<double>(hole[0].Y) + static_cast<double>(hole[1].Y)) / 2;
            for (uint32_t o : cells[static_cast<size_t>(cell(y, all.top, h)) * side + cell(x, all.left, w)])
                if (box[o].left <= x && x <= box[o].right && box[o].top <= y && y <= box[o].bottom &&
                    (best == outers.size() || area[o] < area[best]) && insideOf(o).Inside(x, y))
                    best = o;
        }
        if (best < outers.size())
            holesOf[best].push_back(k);
    }
    for (size_t o = 0; o < outers.size(); o++) {
        AddLoop(loops[outers[o]], true, grid, out);
        for (size_t k : holesOf[o])
            AddLoop(loops[k], false, grid, out);
    }
}

// A side's rings, each one's own area by the fill rule as loops that wind
// one way round what they bound, for the non-zero rule over them all.
Paths EachOnItsOwn(const std::vector<const CEngineRing *> &rings, PolygonFill fill, const CPolygonGrid &grid)
{
    Paths side;
    for (const CEngineRing *ring : rings) {
        bool simple = false;
        Path path = GridPath(*ring, grid, &simple);
        if (path.empty())
            continue;
        if (simple) {
            if (!ClipperLib::Orientation(path))
                ClipperLib::ReversePath(path);
            side.push_back(std::move(path));
        } else {
            Paths loops;
            ClipperLib::SimplifyPolygon(path, loops, FillOf(fill));
            for (Path &loop : loops)
                side.push_back(std::move(loop));
        }
    }
    return side;
}

} // namespace

CPolygonGrid::CPolygonGrid(int decimals, double largest)
{
    largest = std::isfinite(largest) ? std::max(std::fabs(largest), 1.0) : 1.0;
    m_binary = kBinaryBits - 1 - std::ilogb(largest);
    if (decimals >= 0 && decimals <= 15) {
        m_scale = std::pow(10.0, decimals);
        if (largest * m_scale < 0x1p52)
            m_decimals = decimals;
    }
}

CPolygonGrid CPolygonGrid::Fine() const
{
    CPolygonGrid fine = *this;
    fine.m_decimals = -1;
    return fine;
}

int64_t CPolygonGrid::ToGrid(double v) const
{
    if (m_decimals >= 0) {
        // The integer the text of so many decimals holds.
        bool negative = false;
        uint64_t scaled = 0;
        if (FixedParts(v, m_decimals, &negative, &scaled))
            return negative ? -static_cast<int64_t>(scaled) : static_cast<int64_t>(scaled);
        return std::llround(v * m_scale);
    }
    return std::llround(std::ldexp(v, m_binary));
}

double CPolygonGrid::FromGrid(int64_t i) const
{
    // Both exact but for the division, which rounds once, as reading the
    // text back does.
    if (m_decimals >= 0)
        return static_cast<double>(i) / m_scale;
    return std::ldexp(static_cast<double>(i), -m_binary);
}

namespace {

// The polygons made on the fine binary grid put on the grid of a text's
// decimals: rounding a vertex there may make loops touch or cross, so they
// are settled again on that grid. The overlay itself runs on the fine grid,
// where the library's crossings, worked out in doubles, stay a step or two
// from the lines; on a coarse grid a rounded crossing can lie across
// another edge and the sweep then fills the wrong side.
void PutOnTextGrid(CEnginePolygons &made, const CPolygonGrid &grid, int threads)
{
    // Each polygon (an outer loop and its holes) on its own, on several
    // threads: one whose vertices the text gives back as they are (whole
    // and half pixels mostly) stays as made.
    std::vector<size_t> first;
    for (size_t k = 0; k < made.Parts(); k++)
        if (made.outer[k])
            first.push_back(k);
    first.push_back(made.Parts());
    std::vector<CEnginePolygons> pieces(first.size() - 1);
    std::vector<char> moved(pieces.size(), 0);
    ForEachPiece(static_cast<int64_t>(pieces.size()), pieces.size() < 64 ? 1 : threads, [&](int64_t p) {
        const size_t from = static_cast<size_t>(made.starts[first[p]]), to = made.End(first[p + 1] - 1);
        for (size_t i = 2 * from; i < 2 * to && !moved[p]; i++)
            moved[p] = grid.FromGrid(grid.ToGrid(made.xy[i])) != made.xy[i];
        if (!moved[p])
            return;
        Paths loops;
        for (size_t k = first[p]; k < first[p + 1]; k++) {
            Path loop = GridPath({&made.xy[2 * static_cast<size_t>(made.starts[k])], made.End(k) - made.starts[k]}, grid);
            if (!loop.empty())
                loops.push_back(std::move(loop));
        }
        AddPolygons(SimpleLoops(loops), grid, pieces[p]);
    });
    if (std::find(moved.begin(), moved.end(), 1) == moved.end())
        return;
    CEnginePolygons all;
    for (size_t p = 0; p < pieces.size(); p++) {
        const CEnginePolygons &from = moved[p] ? pieces[p] : made;
        const size_t k0 = moved[p] ? 0 : first[p], k1 = moved[p] ? from.Parts() : first[p + 1];
        for (size_t k = k0; k < k1; k++) {
            all.starts.push_back(static_cast<int32_t>(all.xy.size() / 2));
            all.outer.push_back(from.outer[k]);
            all.xy.insert(all.xy.end(), from.xy.begin() + 2 * from.starts[k], from.xy.begin() + 2 * from.End(k));
        }
    }
    made = std::move(all);
}

} // namespace

bool RegionLessHoles(const CEngineRing &outer, const std::vector<CEngineRing> &holes, const std::vector<int> &group,
                     const CPolygonGrid &text, int threads, CEnginePolygons &out)
{
    const CPolygonGrid grid = text.Fine();
    out = CEnginePolygons();
    int groups = 1;
    for (size_t k = 0; k < holes.size(); k++)
        groups = std::max(groups, group[k] + 1);
    std::vector<std::vector<const CEngineRing *>> of(static_cast<size_t>(groups));
    std::vector<const CEngineRing *> apart;
    for (size_t k = 0; k < holes.size(); k++)
        (group[k] >= 0 ? of[static_cast<size_t>(group[k])] : apart).push_back(&holes[k]);
    // Group 0, with the outer ring: its inside less the holes'. Any other:
    // the holes' union, each loop turned, so the holes' outlines are holes
    // and what they ring round is an island.
    std::vector<Paths> made(of.size());
    std::atomic<bool> failed{false};
    ForEachPiece(groups, groups < 4 ? 1 : threads, [&](int64_t g) {
        try {
            ClipperLib::Clipper engine;
            engine.PreserveCollinear(true);
            const Paths side = EachOnItsOwn(of[static_cast<size_t>(g)], PolygonFill::NonZero, grid);
            if (g == 0) {
                const Path shell = GridPath(outer, grid);
                const bool any = engine.AddPath(shell, ClipperLib::ptSubject, true);
                engine.AddPaths(side, ClipperLib::ptClip, true);
                failed = failed || (any && !engine.Execute(ClipperLib::ctDifference, made[0], ClipperLib::pftNonZero,
                                                           ClipperLib::pftNonZero));
                made[0] = SimpleLoops(made[0]);
            } else {
                const bool any = engine.AddPaths(side, ClipperLib::ptSubject, true);
                failed = failed || (any && !engine.Execute(ClipperLib::ctUnion, made[g], ClipperLib::pftNonZero));
                made[g] = SimpleLoops(made[g], true);
            }
        } catch (const std::bad_alloc &) {
            failed = true;
        } catch (const ClipperLib::clipperException &) {
            failed = true;
        }
    });
    if (failed)
        return false;
    try {
        Paths loops;
        for (Paths &paths : made)
            for (Path &loop : paths)
                loops.push_back(std::move(loop));
        for (const CEngineRing *ring : apart) {
            Path hole = GridPath(*ring, grid);
            if (hole.empty())
                continue;
            if (ClipperLib::Orientation(hole))
                ClipperLib::ReversePath(hole);
            loops.push_back(std::move(hole));
        }
        AddPolygons(loops, grid, out);
        if (text.Text())
            PutOnTextGrid(out, text, threads);
        return true;
    } catch (const std::bad_alloc &) {
        out = CEnginePolygons();
        return false;
    }
}

bool CutToRing(CEnginePolygons &region, const CEngineRing *within, const CPolygonGrid &text, PolygonFill fill)
{
    const CPolygonGrid grid = text.Fine();
    try {
        Paths subject;
        for (size_t k = 0; k < region.Parts(); k++)
            subject.push_back(
                GridPath({&region.xy[2 * static_cast<size_t>(region.starts[k])], region.End(k) - region.starts[k]}, grid));
        ClipperLib::Clipper engine;
        engine.PreserveCollinear(true);
        Paths loops;
        // The library adds no path that encloses nothing and then has no
        // work: an empty result, not a failure.
        if (engine.AddPaths(subject, ClipperLib::ptSubject, true) &&
            (!within || engine.AddPath(GridPath(*within, grid), ClipperLib::ptClip, true)) &&
            !engine.Execute(within ? ClipperLib::ctIntersection : ClipperLib::ctUnion, loops, FillOf(fill), FillOf(fill)))
            return false;
        region = CEnginePolygons();
        AddPolygons(SimpleLoops(loops), grid, region);
        if (text.Text())
            PutOnTextGrid(region, text, 1);
        return true;
    } catch (const std::bad_alloc &) {
    } catch (const ClipperLib::clipperException &) {
    }
    return false;
}
