#include "vectorize/SkeletonTrace.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <new>

#include "geometry/Geometry.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "platform/Workers.h"
#include "raster/GlobalScratch.h"
#include "vectorize/SkeletonLines.h"
#include "vectorize/SkeletonNodes.h"
#include "vectorize/SkeletonPixels.h"

namespace {

using namespace skeleton;

void Push(JunctionStack &stack, int x, int y, int times)
{
    for (int i = 0; i < times; i++)
        stack.Push(POINT{x, y});
}

// Follows a line from (x, y): from a start found by the scan inside a line
// (two branches) first one way, then from the start the other way; from a
// junction or a line end one way only. Every pixel followed is erased; a
// junction reached is erased and left on the stack once for each further
// branch.
template <class Pix, class Line>
void TraceLine(Pix pix, Line *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
{
    chain->AddPixelCentre(x, y);
    bool hasStart = false;
    POINT start{0, 0};
    if (!fromJunction && pix.Get(x, y)) {
        const int c = CrossingNumber(pix, x, y);
        if (c == 2) {
            hasStart = true;
            start = POINT{x, y};
        } else if (c > 2) {
            Push(stack, x, y, c - 1);
            fromJunction = TRUE;
        }
    }

    // Steps from (cx, cy) until a dead end (true) or a junction (false).
    auto follow = [&](int &cx, int &cy) {
        for (;;) {
            int nx, ny;
            if (!NextPixel(pix, cx, cy, &nx, &ny))
                return true;
            const int px = cx, py = cy;
            cx = nx;
            cy = ny;
            chain->AddPixelCentre(cx, cy);
            const int c = CrossingNumber(pix, cx, cy);
            if (c == 3 || c == 4) {
                Push(stack, cx, cy, c - 1);
                pix.Clear(px, py);
                pix.Clear(cx, cy);
                return false;
            }
            pix.Clear(px, py);
        }
    };

    int cx = x, cy = y;
    if (follow(cx, cy)) {
        pix.Clear(cx, cy);
        POINT next;
        if (hasStart && std::abs(start.x - cx) <= 1 && std::abs(start.y - cy) <= 1 &&
            !NextPixel(pix, start.x, start.y, &next.x, &next.y)) {
            // Came round to the start, which has no other branch: a ring,
            // closed whether the last step to the start is a side or a
            // diagonal one.
            chain->AddPixelCentre(start.x, start.y);
            return;
        }
        if (!hasStart || start.x == cx || start.y == cy) {
            POINT j;
            if (stack.FindAdjacent(cx, cy, &j))
                chain->AddPixelCentre(j.x, j.y);
        }
    }
    if (fromJunction || !hasStart)
        return;

    // Second direction, from the start the other way.
    chain->Reverse();
    cx = start.x;
    cy = start.y;
    if (follow(cx, cy)) {
        pix.Clear(cx, cy);
        POINT j;
        if (stack.FindAdjacent(cx, cy, &j))
            chain->AddPixelCentre(j.x, j.y);
    }
}

// The ends of a traced line (not a ring) go on to the nodes they touch; a
// line of one pixel beside one node only is a stub of that node's junction
// and is dropped.
template <class Line> void EndsToNodes(const SkeletonNodes &nodes, Line *line)
{
    const POINT first = line->FirstPixel(), last = line->LastPixel();
    POINT node[2];
    if (line->Pixels() == 1) {
        const int n = nodes.NodesTouching(first.x, first.y, node);
        if (n == 1) {
            line->Discard();
            return;
        }
        if (n == 2) {
            line->AddNodeAtStart(node[0]);
            line->AddNodeAtEnd(node[1]);
        }
        return;
    }
    // An end pixel beside a junction that the walk passed on the way to it
    // (a staircase corner hanging off the line there) gives way to the
    // junction, unless the other end reaches that junction already: the
    // line is then a spur of it, and giving way would close it on it.
    POINT heads[2] = {}, tails[2] = {}, nearHead[2] = {}, nearTail[2] = {};
    int headCount = nodes.NodesTouching(first.x, first.y, heads);
    int tailCount = nodes.NodesTouching(last.x, last.y, tails);
    int nearHeadCount = 0, nearTailCount = 0;
    if (line->Pixels() > 2) {
        if (headCount == 0) {
            const POINT second = line->SecondPixel();
            nearHeadCount = nodes.NodesTouching(second.x, second.y, nearHead);
        }
        if (tailCount == 0) {
            const POINT before = line->SecondLastPixel();
            nearTailCount = nodes.NodesTouching(before.x, before.y, nearTail);
        }
    }
    auto among = [](const POINT *some, int count, const POINT *all, int allCount) {
        for (int i = 0; i < count; i++) {
            bool found = false;
            for (int j = 0; j < allCount; j++)
                found = found || (some[i].x == all[j].x && some[i].y == all[j].y);
            if (!found)
                return false;
        }
        return count > 0;
    };
    if (nearHeadCount > 0 && !among(nearHead, nearHeadCount, tails, tailCount)) {
        line->DropFirstPixel();
        headCount = nearHeadCount;
        heads[0] = nearHead[0];
        heads[1] = nearHead[1];
    }
    if (nearTailCount > 0 && !among(nearTail, nearTailCount, heads, headCount)) {
        line->DropLastPixel();
        tailCount = nearTailCount;
        tails[0] = nearTail[0];
        tails[1] = nearTail[1];
    }
    const bool hasHead = headCount > 0, hasTail = tailCount > 0;
    POINT head = heads[0], tail = tails[0];
    // An end that touches two junctions goes to the one the other end does
    // not reach: the line then joins both, where ending on the same one at
    // both ends would close it on that junction and cut the other off.
    auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
    if (headCount == 2 && hasTail && same(head, tail))
        head = heads[1];
    else if (tailCount == 2 && hasHead && same(head, tail))
        tail = tails[1];
    if (hasHead)
        line->AddNodeAtStart(head);
    if (hasTail)
        line->AddNodeAtEnd(tail);
}


// Follows the line of junction-free skeleton that holds (x, y), erasing
// it: from a pixel inside the line first one way, then from it the other
// way; from an end one way only. A line that comes round to its start is a
// ring and closes. The line's ends then go on to the nodes they touch. A
// line of one pixel beside one node only is a stub of that node's junction
// and is dropped.
template <class Pix, class Line> void TracePath(Pix pix, const SkeletonNodes &nodes, Line *line, int x, int y)
{
    line->AddPixelCentre(x, y);
    const bool bothWays = CrossingNumber(pix, x, y) == 2;
    // The next pixel: a side neighbour first, else a diagonal one, and of
    // these one that does not touch the pixel just left, which a step back
    // round the corner of a staircase would reach (the line goes on from
    // the other one).
    WalkWindow<Pix> window(pix);
    auto next = [&](int cx, int cy, int px, int py, int *nx, int *ny) {
        const int walk = window.Walk(cx), ring = walk & 0xFF;
        const int first = walk >> 8 & 15;
        if (first == 8)
            return false;
        if (first >= 4 && (ring & (ring - 1)))
            for (int k = first; k < 8; k++) {
                const int x = cx + kStepDx[k], y = cy + kStepDy[k];
                if ((ring >> kStepRingBit[k] & 1) && (std::abs(x - px) > 1 || std::abs(y - py) > 1)) {
                    *nx = x;
                    *ny = y;
                    return true;
                }
            }
        *nx = cx + (walk >> 12 & 3) - 1;
        *ny = cy + (walk >> 14 & 3) - 1;
        return true;
    };
    auto follow = [&](int &cx, int &cy) {
        int nx, ny, px = cx, py = cy;
        window.MoveTo(cx, cy);
        while (next(cx, cy, px, py, &nx, &ny)) {
            pix.Clear(cx, cy);
            window.Clear(cx);
            px = cx;
            py = cy;
            cx = nx;
            cy = ny;
            window.Step(cx, cy);
            line->AddPixelCentre(cx, cy);
        }
        pix.Clear(cx, cy);
    };
    int cx = x, cy = y;
    follow(cx, cy);
    POINT node[2];
    if (bothWays) {
        POINT next;
        if (std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1 && line->Pixels() > 2 &&
            !NextPixel(pix, x, y, &next.x, &next.y) && nodes.NodesTouching(cx, cy, node) == 0) {
            line->AddPixelCentre(x, y); // a ring
            return;
        }
        line->Reverse();
        cx = x;
        cy = y;
        follow(cx, cy);
    }
    EndsToNodes(nodes, line);
}

// A place where the scan met a set pixel and started tracing, and the
// number of lines traced from it.
struct ScanStart {
    int y, x;
    int64_t lines;
};

// Where traced lines go: new lines after those made before, made like the
// template. The starts are noted when asked for.
struct LineSink {
    LineSink(MadeLines *to, const CChain &like, std::vector<ScanStart> *noted = nullptr)
        : lines(to), tmpl(like), starts(noted)
    {
    }
    MadeLines *lines;
    const CChain &tmpl;
    std::vector<ScanStart> *starts;
    std::vector<CPointf> points;
    int64_t kept = 0;
    // Keeps the line just followed when it has more than one point, without
    // its collinear vertices; false when memory ran out.
    bool Keep()
    {
        if (points.size() < 2)
            return true;
        try {
            std::unique_ptr<CChain> line = CChain::NewWithPropertiesOf(tmpl);
            // The collinear vertices go while the pixels are still in the
            // buffer: the line's vertices take only the memory they need.
            CChain::RemoveCollinearPoints(points);
            line->SetPoints(std::vector<CPointf>(points.begin(), points.end()));
            line->RecalcRect();
            lines->push_back(std::move(line));
        } catch (const std::bad_alloc &) {
            return false;
        }
        kept++;
        return true;
    }

    static void Tidy(CChain &line)
    {
        line.Generalize(0.0f);
        line.RecalcRect();
    }
};

enum class ScanEnd { Done, Cancelled, OutOfMemory };

// Scans the rows of the pixels' area from top to bottom and traces every
// line of the skeleton (its junctions taken out) from the first pixel met.
// nextRow is asked before each row; false (a cancel) stops the scan there.
template <class Pix>
ScanEnd ScanArea(Pix pix, const SkeletonNodes &nodes, LineSink &sink, const std::function<bool()> &nextRow)
{
    const AreaBounds &area = pix.area;
    for (int y = area.top; y <= area.bottom; y++) {
        // Stopped between rows, no line is left half traced.
        if (!nextRow())
            return ScanEnd::Cancelled;
        for (int x = area.left; (x = pix.NextInk(x, y, area.right + 1)) <= area.right; x++) {
            const int64_t before = sink.kept;
            LinePoints line(sink.points);
            TracePath(pix, nodes, &line, x, y);
            if (!sink.Keep())
                return ScanEnd::OutOfMemory;
            if (sink.starts)
                sink.starts->push_back(ScanStart{y, x, sink.kept - before});
        }
    }
    return ScanEnd::Done;
}

void OutOfMemory()
{
    Ui().Message("Out of memory, vectorization aborted.", MsgIcon::None, "");
}

// A row step of a scan shown by a progress bar: it moves the bar and asks for a cancel.
std::function<bool()> ProgressRows(CZelProgress &progress)
{
    return [&progress] {
        progress.StepIt();
        return !progress.Cancelled();
    };
}

// Runs work(0..count-1) on every core while this thread keeps the progress
// bar moving (at position()) and notes a cancel in cancelled, which the
// work reads.
void RunWatched(int64_t count, const std::function<void(int64_t)> &work, CZelProgress &progress,
                const std::function<int()> &position, std::atomic<bool> &cancelled)
{
    // The work reads cancelled, which this thread sets on Esc.
    const auto heard = [&] {
        progress.SetPos(position());
        if (progress.Cancelled())
            cancelled = true;
        return cancelled.load();
    };
    if (heard())
        return;
    RunAsideUntil([count, &work](const CStopToken &) { ForEachPiece(count, 0, work); }, heard, 30, true);
}

// The lines of one band of rows, traced on its own.
struct BandLines {
    MadeLines lines;
    std::vector<ScanStart> starts;
    bool outOfMemory = false;
};

// The traced lines go into the list here, on one thread, one after the
// other, so that the list's own records of them lie together: made beside
// each line's points, on the threads that traced them, they would lie
// apart, and every later pass along the list would wait on memory at each
// line. False when memory ran out (the lines not in the list are deleted).
bool AddToList(CChainList *list, MadeLines &lines)
{
    try {
        for (std::unique_ptr<CChain> &line : lines)
            list->AddTail(std::move(line));
    } catch (const std::bad_alloc &) {
        lines.clear();
        return false;
    }
    lines.clear();
    return true;
}

// After a scan that ran to its end, the bridges of the large junction
// clumps follow the traced lines; a scan out of memory says so.
void FinishScan(ScanEnd end, const SkeletonNodes &nodes, CChainList *list, const CChain *tmpl)
{
    if (end == ScanEnd::OutOfMemory)
        OutOfMemory();
    if (end != ScanEnd::Done)
        return;
    for (const std::pair<POINT, POINT> &bridge : nodes.Bridges()) {
        CChain *line = list->NewChainLike(tmpl);
        if (!line) {
            OutOfMemory();
            return;
        }
        try {
            line->SetPoints(std::vector<CPointf>{
                CPointf(static_cast<float>(bridge.first.x) + 0.5f, static_cast<float>(bridge.first.y) + 0.5f),
                CPointf(static_cast<float>(bridge.second.x) + 0.5f, static_cast<float>(bridge.second.y) + 0.5f)});
        } catch (const std::bad_alloc &) {
            list->DeleteAt(std::prev(list->end()));
            OutOfMemory();
            return;
        }
        LineSink::Tidy(*line);
    }
}

// The whole area traced by one scan on this thread.
template <class Pix>
void TraceWhole(Pix pix, CChainList *list, const SkeletonNodes &nodes, const CChain &tmpl, CZelProgress &progress)
{
    MadeLines made;
    LineSink sink(&made, tmpl);
    ScanEnd end = ScanArea(pix, nodes, sink, ProgressRows(progress));
    if (!AddToList(list, made))
        end = ScanEnd::OutOfMemory;
    FinishScan(end, nodes, list, &tmpl);
}

// Rows per band at the least when the bands follow the cores, and bands a
// core: the cores that finish their first bands early take the rest.
const int kMinBandRows = 64;
const int kBandsPerCore = 2;

// Tracing by bands of rows, on every core, with the lines and their order
// of the scan over the whole area.
//
// Tracing a line reads and erases only pixels of its own skeleton part (its
// 8-connected component): the scan over the whole area thus traces each
// part from the places the scan meets its pixels, as a scan over that part
// alone would, and gives the lines of all parts merged in the order of
// their starts. So:
// - The parts that reach across a band's first or last row are moved, band
//   by band, from the image to a plane of their own (a part's pixels in a
//   band are all joined to that band's edge rows, so a fill from the pixels
//   there that touch the next band finds them).
// - Each band then holds only parts wholly inside it and is traced on its
//   own; the bands run at the same time, and beside them the plane of moved
//   parts is traced by one scan over the whole area.
// - The lines go to the list in the order of their starts.
// Moves the parts that reach across a band's first or last row from whole
// to moved: first the pixels of the bands' edge rows that touch the
// neighbouring band (all bands read, none changes), then each band moves
// the parts from those (each band reads and writes only its own rows).
// Stops early on Esc (cancelled).
template <class Pix, class Bounds>
void MoveCrossingParts(Pix whole, Bits1 &moved, int bands, const Bounds &bandBounds,
                       std::vector<std::vector<POINT>> &seeds, std::vector<std::unique_ptr<BandLines>> &out,
                       CZelProgress &progress, const std::function<int()> &rowsDoneSoFar, std::atomic<bool> &cancelled)
{
    const AreaBounds area = whole.area;
    // The pixels of the bands' edge rows that touch the neighbouring band
    // (all bands read, none changes).
    RunWatched(bands, [&](int64_t b) {
        const AreaBounds band = bandBounds(static_cast<int>(b));
        std::vector<POINT> &found = seeds[static_cast<size_t>(b)];
        auto touching = [&](int y, int other) {
            for (int x = area.left; (x = whole.NextInk(x, y, area.right + 1)) <= area.right; x++)
                if (whole.Get(x - 1, other) || whole.Get(x, other) || whole.Get(x + 1, other))
                    found.push_back(POINT{x, y});
        };
        try {
            if (b > 0)
                touching(band.top, band.top - 1);
            if (b + 1 < bands)
                touching(band.bottom, band.bottom + 1);
        } catch (const std::bad_alloc &) {
            out[static_cast<size_t>(b)]->outOfMemory = true;
        }
    }, progress, rowsDoneSoFar, cancelled);
    if (cancelled)
        return;

    // Each band moves its parts that reach across its edges (each band
    // reads and writes only its own rows).
    RunWatched(bands, [&](int64_t b) {
        BandLines &mine = *out[static_cast<size_t>(b)];
        if (mine.outOfMemory)
            return;
        Pix pix = whole.Within(bandBounds(static_cast<int>(b)));
        try {
            std::vector<POINT> fill;
            auto take = [&](int x, int y) {
                if (!pix.Get(x, y))
                    return;
                pix.Clear(x, y);
                moved.Set(x, y);
                fill.push_back(POINT{x, y});
            };
            for (const POINT &p : seeds[static_cast<size_t>(b)]) {
                take(p.x, p.y);
                while (!fill.empty()) {
                    const POINT q = fill.back();
                    fill.pop_back();
                    // Only the set neighbours, read at once.
                    for (int ring = pix.Ring(q.x, q.y), i = 0; ring; ring >>= 1, i++)
                        if (ring & 1)
                            take(q.x + kRingDx[i], q.y + kRingDy[i]);
                }
            }
        } catch (const std::bad_alloc &) {
            mine.outOfMemory = true;
        }
    }, progress, rowsDoneSoFar, cancelled);
}

// The lines of the bands and of the parts across them into merged, in the
// order of their starts (the bands' starts, one band after the other, are
// in that order already); outOfMemory set when a band ran out. False when
// there is no memory for merged.
inline bool MergeByStarts(BandLines &across, std::vector<std::unique_ptr<BandLines>> &out, MadeLines &merged,
                          bool &outOfMemory)
{
    try {
        size_t count = across.lines.size();
        for (const std::unique_ptr<BandLines> &band : out)
            count += band->lines.size();
        merged.reserve(count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    size_t a = 0, fromAcross = 0;
    auto moveLines = [&merged](MadeLines &from, size_t &next, int64_t count) {
        for (int64_t i = 0; i < count; i++)
            merged.push_back(std::move(from[next++]));
    };
    for (const std::unique_ptr<BandLines> &band : out) {
        outOfMemory = outOfMemory || band->outOfMemory;
        size_t fromBand = 0;
        for (const ScanStart &s : band->starts) {
            for (; a < across.starts.size() &&
                   (across.starts[a].y < s.y || (across.starts[a].y == s.y && across.starts[a].x < s.x));
                 a++)
                moveLines(across.lines, fromAcross, across.starts[a].lines);
            moveLines(band->lines, fromBand, s.lines);
        }
        band->lines = MadeLines();
    }
    for (; a < across.starts.size(); a++)
        moveLines(across.lines, fromAcross, across.starts[a].lines);
    return true;
}

template <class Pix>
BOOL TraceInBands(Pix whole, CChainList *list, const SkeletonNodes &nodes, const CChain &tmpl, int bands)
{
    const AreaBounds area = whole.area;
    const int height = area.bottom - area.top + 1;
    // The plane's rows are as wide as the area's last column, so that its
    // pixels have the image's coordinates.
    const int64_t planeRowBytes = (static_cast<int64_t>(area.right) + 8) / 8;
    CGlobalScratch<unsigned char> plane;
    std::vector<std::unique_ptr<BandLines>> out;
    std::vector<std::vector<POINT>> seeds;
    try {
        for (int b = 0; b < bands; b++)
            out.push_back(std::make_unique<BandLines>());
        seeds.resize(static_cast<size_t>(bands));
    } catch (const std::bad_alloc &) {
        out.clear();
    }
    // The bar goes over the rows twice: traced in the bands, and scanned
    // for the parts across bands.
    CZelProgress progress;
    progress.SetRange(0, 2 * height);
    progress.SetStep(1);
    if (out.empty() || !plane.Alloc(planeRowBytes * (area.bottom + 1), GHND)) {
        TraceWhole(whole, list, nodes, tmpl, progress);
        return TRUE;
    }
    Bits1 moved(plane.Get(), planeRowBytes, area);
    auto bandBounds = [&](int b) {
        return AreaBounds{area.left, area.top + static_cast<int>(static_cast<int64_t>(height) * b / bands), area.right,
                          area.top + static_cast<int>(static_cast<int64_t>(height) * (b + 1) / bands) - 1};
    };
    std::atomic<bool> cancelled{false};
    std::atomic<int> rowsDone{0};
    auto bandRow = [&] {
        rowsDone.fetch_add(1, std::memory_order_relaxed);
        return !cancelled.load(std::memory_order_relaxed);
    };
    auto rowsDoneSoFar = [&] { return rowsDone.load(std::memory_order_relaxed); };

    MoveCrossingParts(whole, moved, bands, bandBounds, seeds, out, progress, rowsDoneSoFar, cancelled);
    if (cancelled)
        return TRUE;
    seeds.clear();
    seeds.shrink_to_fit();
    if (cancelled)
        return TRUE;

    // Then the bands trace what is left of them while the plane of moved
    // parts is scanned over the whole area, the longest piece of work
    // first, so that the bands share out the cores round it.
    BandLines across;
    RunWatched(bands + 1, [&](int64_t piece) {
        const bool plain = piece == 0;
        BandLines &mine = plain ? across : *out[static_cast<size_t>(piece - 1)];
        if (mine.outOfMemory)
            return;
        try {
            LineSink sink(&mine.lines, tmpl, &mine.starts);
            const ScanEnd end = plain ? ScanArea(moved, nodes, sink, bandRow)
                                      : ScanArea(whole.Within(bandBounds(static_cast<int>(piece - 1))), nodes, sink,
                                                 bandRow);
            mine.outOfMemory = end == ScanEnd::OutOfMemory;
        } catch (const std::bad_alloc &) {
            mine.outOfMemory = true;
        }
    }, progress, rowsDoneSoFar, cancelled);
    if (cancelled)
        return TRUE;
    bool outOfMemory = across.outOfMemory;
    plane.Release();

    MadeLines merged;
    if (!MergeByStarts(across, out, merged, outOfMemory)) {
        OutOfMemory();
        return TRUE;
    }
    outOfMemory = !AddToList(list, merged) || outOfMemory;
    FinishScan(outOfMemory ? ScanEnd::OutOfMemory : ScanEnd::Done, nodes, list, &tmpl);
    return TRUE;
}

template <class Pix> BOOL TraceArea(Pix pix, CChainList *list, int bands)
{
    // Without the memory for the junctions, lines run on through them.
    SkeletonNodes nodes;
    if (!nodes.Find(pix))
        nodes = SkeletonNodes();
    const int height = pix.area.bottom - pix.area.top + 1;
    if (bands <= 0) {
        const int threads = ThreadsFor(height / kMinBandRows);
        bands = threads == 1 ? 1 : std::min(kBandsPerCore * threads, height / kMinBandRows);
    }
    bands = std::min(bands, height);
    // New lines are made as the list's NewChain makes them.
    std::unique_ptr<CChain> tmpl;
    try {
        tmpl = std::make_unique<CChain>(list->CurrentWidth(), list->CurrentId(),
                                        list->m_idColors.GetColor(TruncToInt(list->CurrentId())));
    } catch (const std::bad_alloc &) {
        OutOfMemory();
        return TRUE;
    }
    if (bands > 1)
        return TraceInBands(pix, list, nodes, *tmpl, bands);
    CZelProgress progress;
    progress.SetRange(0, height);
    progress.SetStep(1);
    TraceWhole(pix, list, nodes, *tmpl, progress);
    return TRUE;
}

// The area limited to the image (64-bit sums: the caller's sizes may be anything).
AreaBounds LimitArea(const CRasterImage &img, int left, int top, int width, int height)
{
    const int64_t right = static_cast<int64_t>(left) + width - 1, bottom = static_cast<int64_t>(top) + height - 1;
    return AreaBounds{std::max(left, 0), std::max(top, 0), static_cast<int>(std::min<int64_t>(right, img.width - 1)),
                      static_cast<int>(std::min<int64_t>(bottom, img.height - 1))};
}

} // namespace

BOOL FindAdjacentPoint(const std::vector<POINT> &list, int x, int y, POINT *out)
{
    for (const POINT &p : list) {
        if (p.x == x && p.y == y)
            continue;
        if (std::abs(p.x - x) <= 1 && std::abs(p.y - y) <= 1) {
            *out = p;
            return TRUE;
        }
    }
    return FALSE;
}

const JunctionStack::Slot *JunctionStack::Find(uint64_t key) const
{
    if (m_slots.empty() || key == kFree)
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        if (m_slots[i].key == key)
            return &m_slots[i];
        if (m_slots[i].key == kFree)
            return nullptr;
    }
}

// The slot of key, a new one (its entry not pushed yet) when the position
// has none.
JunctionStack::Slot &JunctionStack::Place(uint64_t key)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(key);
    while (m_slots[i].key != key && m_slots[i].key != kFree)
        i = (i + 1) & mask;
    if (m_slots[i].key == kFree) {
        m_slots[i] = Slot{key, Oldest{m_entries.size(), 0}};
        m_used++;
    }
    return m_slots[i];
}

// Twice the slots, the positions placed again in the order they came.
void JunctionStack::Grow()
{
    m_slots.assign(std::max<size_t>(1024, m_slots.size() * 2), Slot{kFree, Oldest{0, 0}});
    m_shift = 64;
    for (size_t n = m_slots.size(); n > 1; n >>= 1)
        m_shift--;
    m_used = 0;
    const std::vector<POINT> entries = std::move(m_entries);
    m_entries.clear();
    m_entries.reserve(entries.size() + 1);
    for (const POINT &p : entries) {
        Place(Key(p.x, p.y)).oldest.count++;
        m_entries.push_back(p);
    }
}

void JunctionStack::Push(POINT p)
{
    if ((m_used + 1) * 2 > m_slots.size())
        Grow();
    Slot &slot = Place(Key(p.x, p.y));
    m_entries.push_back(p);
    slot.oldest.count++;
}

// A position leaves the index with its oldest entry, after every position
// that came later (entries leave from the top). The index holds its
// positions as if placed in the order they came, and a position placed
// later never lies on the probe run of an earlier one: freeing its slot
// leaves the index as it was before the position came, no run broken.
POINT JunctionStack::Pop()
{
    const POINT p = m_entries.back();
    m_entries.pop_back();
    Slot &slot = const_cast<Slot &>(*Find(Key(p.x, p.y)));
    if (--slot.oldest.count == 0) {
        slot.key = kFree;
        m_used--;
    }
    return p;
}

BOOL JunctionStack::FindAdjacent(int x, int y, POINT *out) const
{
    if (m_lookup == JunctionLookup::Scan)
        return FindAdjacentPoint(m_entries, x, y, out);
    // The neighbour whose oldest entry comes first is the one the scan from
    // the oldest entry would meet first.
    size_t best = m_entries.size();
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            if (dx == 0 && dy == 0)
                continue;
            const Slot *s = Find(Key(x + dx, y + dy));
            if (s && s->oldest.index < best)
                best = s->oldest.index;
        }
    if (best == m_entries.size())
        return FALSE;
    *out = m_entries[best];
    return TRUE;
}

BOOL TraceSkeleton8(CRasterImage &image, CChainList *list, int left, int top, int width, int height,
                    int bands)
{
    if (!image.pixels || image.bitsPerSample != 8 || !list)
        return FALSE;
    const AreaBounds area = LimitArea(image, left, top, width, height);
    if (area.right < area.left || area.bottom < area.top)
        return TRUE;
    return TraceArea(Bytes8(image, area), list, bands);
}

BOOL TraceSkeleton1(CRasterImage &image, CChainList *list, int left, int top, int width, int height,
                    int bands)
{
    if (!image.pixels || image.bitsPerSample != 1 || !list)
        return FALSE;
    const AreaBounds area = LimitArea(image, left, top, width, height);
    if (area.right < area.left || area.bottom < area.top)
        return TRUE;
    return TraceArea(Bits1(image, area), list, bands);
}

void TraceSkeletonLine8(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
{
    TraceLine(Bytes8(image, ImageBounds(image)), chain, x, y, stack, fromJunction);
}

void TraceSkeletonLine1(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
{
    TraceLine(Bits1(image, ImageBounds(image)), chain, x, y, stack, fromJunction);
}
