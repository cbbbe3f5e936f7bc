#include "vectorize/JoinEnds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/BucketSort.h"
#include "platform/Workers.h"
#include "vectorize/LineKnots.h"

CSharedEnds::CSharedEnds(const CChainList &lines)
{
    m_keys.reserve(2 * static_cast<size_t>(lines.GetCount()));
    for (const CChain *line : lines)
        if (line->GetCount() >= 2) {
            m_keys.push_back(PointKey(line->GetPoint(0)));
            m_keys.push_back(PointKey(line->GetPoint(line->GetCount() - 1)));
        }
    std::sort(m_keys.begin(), m_keys.end());
}

CSharedEnds::CSharedEnds(const std::vector<CPointf> &ends, const std::vector<CPointf> &asked)
{
    std::vector<uint64_t> wanted(asked.size());
    for (size_t i = 0; i < asked.size(); i++)
        wanted[i] = PointKey(asked[i]);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (wanted.empty())
        return;
    // A bit per hash of the positions asked about passes over most ends
    // without a search.
    std::vector<uint64_t> filter(std::max<size_t>(64, wanted.size() * 16 / 64 * 64) / 64);
    const uint64_t bits = filter.size() * 64;
    auto slot = [&](uint64_t key) { return (key * 0x9E3779B97F4A7C15ull >> 20) % bits; };
    for (const uint64_t key : wanted)
        filter[slot(key) / 64] |= uint64_t{1} << (slot(key) % 64);
    auto keep = [&](CPointf p) {
        const uint64_t key = PointKey(p), s = slot(key);
        if ((filter[s / 64] >> (s % 64) & 1) && std::binary_search(wanted.begin(), wanted.end(), key))
            m_keys.push_back(key);
    };
    for (const CPointf p : ends)
        keep(p);
    std::sort(m_keys.begin(), m_keys.end());
}

bool CSharedEnds::Shared(CPointf p) const
{
    const auto range = std::equal_range(m_keys.begin(), m_keys.end(), PointKey(p));
    return range.second - range.first > 1;
}

namespace {

bool Ink(const CRasterImage &image, int x, int y)
{
    // x and y lie inside the image, so the bit is read straight from its byte.
    return image.bitsPerSample == 1 ? (image.pixels[y * image.GetRowBytes() + (x >> 3)] >> (7 - (x & 7)) & 1) != 0
                                    : image.pixels[static_cast<int64_t>(y) * image.width + x] != 0;
}

// The point about `back` pixels along the line from its end (the last
// point, or the first when fromStart), or its other end when it is shorter.
CPointf PointBack(const std::vector<CPointf> &pts, bool fromStart, double back)
{
    const int n = static_cast<int>(pts.size());
    auto at = [&](int i) { return pts[fromStart ? i : n - 1 - i]; };
    for (int i = 1; i < n; i++) {
        const CPointf a = at(i - 1), b = at(i);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len >= back) {
            const double t = back / len;
            return CPointf{static_cast<float>(a.x + (b.x - a.x) * t), static_cast<float>(a.y + (b.y - a.y) * t)};
        }
        back -= len;
    }
    return at(n - 1);
}

// How far a point lies inside each edge of the area, measured to the
// centres of the edge pixels, with the edge's outward normal.
struct EdgeDistance {
    double distance, nx, ny;
};
std::array<EdgeDistance, 4> EdgeDistances(const RECT &area, CPointf p)
{
    return {{{p.x - (area.left + 0.5), -1, 0},
             {area.right + 0.5 - p.x, 1, 0},
             {p.y - (area.top + 0.5), 0, -1},
             {area.bottom + 0.5 - p.y, 0, 1}}};
}

// Continues one end of a line straight on to the area's edge when the
// stroke runs on in ink to that edge, heading towards it, and the end lies
// within the stroke's width of the edge: thinning wears a stroke's end down
// by about half its width, also where the stroke runs off the area, and may
// bend the last pixels towards a corner of the stroke's end. So the line is
// taken back by twice the stroke's width, and continued from there in the
// direction it had before. An end farther from the edge is where its stroke
// meets another or ends: carrying it on would draw the stroke beyond a
// junction a second time. True when the line was changed.
bool ExtendEnd(const CRasterImage &image, const RECT &area, CChain &line, bool fromStart, int maxRun)
{
    const std::vector<CPointf> &pts = line.Points();
    // Most ends lie far from every edge: they are let go before the line is
    // measured.
    const CPointf end = fromStart ? pts.front() : pts.back();
    const double nearEdge = std::max(2, line.m_measuredWidth) + 1.5;
    const std::array<EdgeDistance, 4> endDistance = EdgeDistances(area, end);
    if (std::all_of(endDistance.begin(), endDistance.end(), [&](const EdgeDistance &e) { return e.distance > nearEdge; }))
        return false;
    const double back = std::min<double>(std::max(4, 2 * line.m_measuredWidth), maxRun);
    const double length = line.GetLength();
    if (length < back + 2)
        return false;
    // The direction over a good stretch, so that a staircase's steps do not tilt it.
    const CPointf from = PointBack(pts, fromStart, back), behind = PointBack(pts, fromStart, back + std::max(10.0, 2 * back));
    double dx = from.x - behind.x, dy = from.y - behind.y;
    const double len = std::hypot(dx, dy);
    if (len < 1.0)
        return false;
    dx /= len;
    dy /= len;
    const int fx = static_cast<int>(std::floor(from.x)), fy = static_cast<int>(std::floor(from.y));
    int edgeIndex = 0;
    for (const EdgeDistance &e : EdgeDistances(area, from)) {
        const double heading = dx * e.nx + dy * e.ny;
        if (endDistance[edgeIndex++].distance > nearEdge)
            continue;
        if (e.distance <= 0.5 || e.distance > back + maxRun || heading < 0.7)
            continue;
        const double run = e.distance / heading;
        // Ink all the way, within half a pixel of the straight path.
        bool inked = fx >= area.left && fy >= area.top;
        for (int i = 1; inked && i <= static_cast<int>(std::ceil(run)); i++) {
            const double t = std::min<double>(i, run);
            const double px = from.x + dx * t, py = from.y + dy * t;
            inked = false;
            for (double ox : {-0.49, 0.49})
                for (double oy : {-0.49, 0.49}) {
                    const int x = static_cast<int>(std::floor(px + ox)), y = static_cast<int>(std::floor(py + oy));
                    inked = inked || (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom &&
                                      Ink(image, x, y));
                }
        }
        if (!inked)
            continue;
        const CPointf hit{static_cast<float>(from.x + dx * run), static_cast<float>(from.y + dy * run)};
        // The points beyond the one taken back to give way to the straight end.
        std::vector<CPointf> kept;
        double walked = 0;
        const int n = static_cast<int>(pts.size());
        auto at = [&](int i) { return pts[fromStart ? n - 1 - i : i]; };
        for (int i = 0; i < n; i++) {
            if (i > 0)
                walked += std::hypot(at(i).x - at(i - 1).x, at(i).y - at(i - 1).y);
            if (length - walked <= back)
                break;
            kept.push_back(at(i));
        }
        kept.push_back(from);
        kept.push_back(hit);
        if (fromStart)
            std::reverse(kept.begin(), kept.end());
        line.SetPoints(std::move(kept));
        return true;
    }
    return false;
}

bool IsOpen(const std::vector<CPointf> &pts)
{
    return pts.size() >= 2 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y);
}

// How each end of the lines (numbered 2 * line, + 1 for the last point)
// lies: kNoEnd for the ends of a line of fewer than two points (and of a
// closed one, with openOnly), else whether another such end lies at its
// place. The result is that of comparing every pair.
enum EndPlace : char { kNoEnd, kAlone, kMet };
std::vector<char> PlaceEnds(const std::vector<CChain *> &all, bool openOnly, int threads)
{
    CBucketSort<LineEndAt> byPosition;
    GatherLineEnds(all, openOnly, threads, byPosition);
    std::vector<char> place(2 * all.size(), kNoEnd);
    byPosition.ForEachBucket(threads, [&](size_t, LineEndAt *from, LineEndAt *to) {
        for (LineEndAt *i = from; i != to; ++i) {
            const bool before = i != from && (i - 1)->key == i->key;
            const bool after = i + 1 != to && (i + 1)->key == i->key;
            place[i->end] = before || after ? kMet : kAlone;
        }
    });
    return place;
}

} // namespace

void GatherLineEnds(const std::vector<CChain *> &all, bool openOnly, int threads, CBucketSort<LineEndAt> &byPlace)
{
    const int kBucketBits = 8;
    const int64_t kLinesPerPiece = 1024;
    byPlace.Gather(
        PiecesOf(static_cast<int64_t>(all.size()), kLinesPerPiece), size_t{1} << kBucketBits, threads,
        [&](int64_t piece, std::vector<LineEndAt> &ends) {
            const size_t from = static_cast<size_t>(piece * kLinesPerPiece);
            const size_t to = std::min(all.size(), static_cast<size_t>((piece + 1) * kLinesPerPiece));
            ends.reserve(2 * (to - from));
            for (size_t l = from; l < to; l++) {
                const std::vector<CPointf> &pts = all[l]->Points();
                if (openOnly ? IsOpen(pts) : pts.size() >= 2) {
                    ends.push_back(LineEndAt{PointKey(pts.front()), 2 * l});
                    ends.push_back(LineEndAt{PointKey(pts.back()), 2 * l + 1});
                }
            }
        },
        [](const LineEndAt &e) { return static_cast<size_t>((e.key * 0x9E3779B97F4A7C15ull) >> (64 - kBucketBits)); });
    byPlace.ForEachBucket(threads, [](size_t, LineEndAt *from, LineEndAt *to) {
        std::sort(from, to,
                  [](const LineEndAt &a, const LineEndAt &b) { return a.key != b.key ? a.key < b.key : a.end < b.end; });
    });
}

void ExtendEndsToEdge(const CRasterImage &image, const RECT &area, CChainList &lines, int maxRun)
{
    if (!image.pixels || (image.bitsPerSample != 1 && image.bitsPerSample != 8))
        return;
    std::vector<CChain *> all;
    all.reserve(static_cast<size_t>(lines.GetCount()));
    for (CChain *line : lines)
        all.push_back(line);
    // Only a free end is a stroke's tip: ends that several lines share are
    // the skeleton's junctions.
    const std::vector<char> place = PlaceEnds(all, false, 0);
    ForEachInPieces(static_cast<int64_t>(all.size()), 64, 0, [&](int64_t i) {
        CChain &line = *all[static_cast<size_t>(i)];
        if (!IsOpen(line.Points()))
            return; // a closed line has no ends
        bool changed = false;
        if (place[2 * static_cast<size_t>(i)] != kMet)
            changed = ExtendEnd(image, area, line, true, maxRun);
        if (place[2 * static_cast<size_t>(i) + 1] != kMet)
            changed = ExtendEnd(image, area, line, false, maxRun) || changed;
        if (changed)
            line.RecalcRect();
    });
}

namespace {

// The ink of the binary image inside the area; outside it nothing is ink.
bool InkInArea(const CRasterImage &image, const RECT &area, int x, int y)
{
    return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom && Ink(image, x, y);
}

// Ink all the way along the straight path from a to b: each of the path's
// points, a quarter pixel apart, falls in an ink pixel or touches one (a
// diagonal path passes between two pixels that meet at a corner).
bool InkedPath(const CRasterImage &image, const RECT &area, CPointf a, CPointf b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, kTouch = 0.01;
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) * 4)));
    for (int i = 0; i <= steps; i++) {
        const double t = static_cast<double>(i) / steps, x = a.x + dx * t, y = a.y + dy * t;
        bool inked = false;
        for (double ox : {-kTouch, kTouch})
            for (double oy : {-kTouch, kTouch})
                inked = inked || InkInArea(image, area, static_cast<int>(std::floor(x + ox)),
                                           static_cast<int>(std::floor(y + oy)));
        if (!inked)
            return false;
    }
    return true;
}

// The distance from p to the nearest background pixel centre of the area,
// up to limit: the radius of the stroke about p (0 when p lies on background).
double InkRadius(const CRasterImage &image, const RECT &area, CPointf p, int limit)
{
    const int px = static_cast<int>(std::floor(p.x)), py = static_cast<int>(std::floor(p.y));
    if (!InkInArea(image, area, px, py))
        return 0;
    double best = limit;
    for (int k = 1; k <= limit && k - 1 < best; k++)
        for (int y = py - k; y <= py + k; y++)
            for (int x = px - k; x <= px + k; x += (y == py - k || y == py + k) ? 1 : 2 * k) {
                // Beyond the area is no stroke's end: it counts neither way.
                if (x < area.left || x > area.right || y < area.top || y > area.bottom || Ink(image, x, y))
                    continue;
                best = std::min(best, std::hypot(x + 0.5 - p.x, y + 0.5 - p.y));
            }
    return best;
}

// Segments of the lines by the cells of a grid they pass over, kept only
// for the cells marked as wanted (those about the ends to be joined). The
// wanted cells are bits of a small map, numbered in cell order by counting
// the bits before them; only they have room for segments.
class SegmentGrid {
public:
    static constexpr int kCell = 16;
    struct Segment {
        int line, index; // from point index to index + 1
    };
    explicit SegmentGrid(const RECT &area)
        : m_left(area.left), m_top(area.top), m_columns((area.right - area.left) / kCell + 1),
          m_rows((area.bottom - area.top) / kCell + 1),
          m_wanted((static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows) + 63) / 64, 0)
    {
    }
    // Marks the cells the square about p of half side reach meets.
    void Want(CPointf p, double reach)
    {
        ForCells(p.x - reach, p.y - reach, p.x + reach, p.y + reach,
                 [&](size_t cell) { m_wanted[cell / 64] |= uint64_t{1} << (cell % 64); });
    }
    // Files the segments of the lines in the wanted cells, each cell's in
    // the order of their lines and indexes.
    void Fill(const std::vector<CChain *> &lines, int threads)
    {
        // The wanted cells numbered in order.
        m_before.resize(m_wanted.size());
        uint32_t count = 0;
        for (size_t w = 0; w < m_wanted.size(); w++) {
            m_before[w] = count;
            count += static_cast<uint32_t>(__builtin_popcountll(m_wanted[w]));
        }
        m_first.assign(static_cast<size_t>(count) + 1, 0);
        if (count == 0)
            return;
        // The wanted cells each segment meets, in one pass over the points;
        // then placed by cell. A point's column and row are reckoned once:
        // those of a segment's bounds are the least and greatest of its ends'.
        // Pieces of lines on every core gather their hits by bands of wanted
        // cells, then each band files its hits by cell, in the order of one
        // pass over all lines.
        const int kLinesPerPiece = 1024;
        const int64_t pieces = (static_cast<int64_t>(lines.size()) + kLinesPerPiece - 1) / kLinesPerPiece;
        const uint32_t bands = std::min<uint32_t>(count, 256);
        const uint32_t cellsPerBand = (count + bands - 1) / bands;
        CBucketSort<Hit> byBand;
        byBand.Gather(
            pieces, bands, threads, [&](int64_t piece, std::vector<Hit> &found) { FindHits(lines, piece, kLinesPerPiece, found); },
            [cellsPerBand](const Hit &h) { return static_cast<size_t>(h.cell / cellsPerBand); });
        // Left unset until the bands fill it, each its own part.
        m_segments.reset(new Segment[byBand.Size()]);
        m_first[count] = byBand.Size();
        byBand.ForEachBucket(threads, [&](size_t band, const Hit *from, const Hit *to) {
            const uint32_t first = static_cast<uint32_t>(band) * cellsPerBand;
            const uint32_t end = std::min(count, first + cellsPerBand);
            if (first >= end)
                return;
            // Counts, then firsts, of the band's cells.
            for (const Hit *h = from; h != to; ++h)
                if (h->cell + 1 < end)
                    m_first[h->cell + 1]++;
            m_first[first] = byBand.First()[band];
            for (uint32_t c = first + 1; c < end; c++)
                m_first[c] += m_first[c - 1];
            std::vector<size_t> next(m_first.begin() + first, m_first.begin() + end);
            for (const Hit *h = from; h != to; ++h)
                m_segments[next[h->cell - first]++] = h->segment;
        });
    }
    // Every segment of the cells the square about p of half side reach meets
    // (a segment over several cells may come more than once).
    template <class F> void Near(CPointf p, double reach, F &&f) const
    {
        ForCells(p.x - reach, p.y - reach, p.x + reach, p.y + reach, [&](size_t cell) {
            const int64_t number = Number(cell);
            if (number < 0)
                return;
            for (size_t i = m_first[static_cast<size_t>(number)]; i < m_first[static_cast<size_t>(number) + 1]; i++)
                f(m_segments[i]);
        });
    }

private:
    struct Hit {
        uint32_t cell; // the wanted cell's number
        Segment segment;
    };
    // The hits of the segments of a piece of lines on wanted cells, in the
    // order of their lines, segments and cells.
    void FindHits(const std::vector<CChain *> &lines, int64_t piece, int linesPerPiece, std::vector<Hit> &found) const
    {
        const int to = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(lines.size()), (piece + 1) * linesPerPiece));
        for (int l = static_cast<int>(piece * linesPerPiece); l < to; l++) {
            const std::vector<CPointf> &pts = lines[l]->Points();
            const int n = static_cast<int>(pts.size());
            if (n < 2 || !MeetsWanted(pts))
                continue;
            int c1 = Column(pts[0].x), r1 = Row(pts[0].y);
            for (int i = 0; i + 1 < n; i++) {
                const int c0 = c1, r0 = r1;
                c1 = Column(pts[i + 1].x);
                r1 = Row(pts[i + 1].y);
                const int cl = std::min(c0, c1), ch = std::max(c0, c1), rl = std::min(r0, r1), rh = std::max(r0, r1);
                for (int r = rl; r <= rh; r++)
                    for (int c = cl; c <= ch; c++) {
                        const int64_t number = Number(static_cast<size_t>(r) * m_columns + c);
                        if (number >= 0)
                            found.push_back(Hit{static_cast<uint32_t>(number), Segment{l, i}});
                    }
            }
        }
    }
    // False when no segment of the points can meet a wanted cell, so that
    // their line is passed over at once: the cells of the points' bounds
    // hold none (a point that is not a number leaves the answer true).
    bool MeetsWanted(const std::vector<CPointf> &pts) const
    {
        float x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
        bool number = true;
        for (const CPointf &p : pts) {
            number = number && p.x == p.x && p.y == p.y;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        if (!number)
            return true;
        // Column and Row never decrease, so the cells of every segment lie
        // within these: each row's run of them is looked at a word of the
        // map at a time.
        const size_t c0 = static_cast<size_t>(Column(x0)), c1 = static_cast<size_t>(Column(x1));
        for (size_t r = static_cast<size_t>(Row(y0)); r <= static_cast<size_t>(Row(y1)); r++) {
            const size_t first = r * static_cast<size_t>(m_columns) + c0, last = r * static_cast<size_t>(m_columns) + c1;
            for (size_t w = first / 64; w <= last / 64; w++) {
                uint64_t bits = m_wanted[w];
                if (w == first / 64)
                    bits &= ~uint64_t{0} << (first % 64);
                if (w == last / 64)
                    bits &= ~uint64_t{0} >> (63 - last % 64);
                if (bits)
                    return true;
            }
        }
        return false;
    }
    // The wanted cell's number, or -1 for a cell not wanted.
    int64_t Number(size_t cell) const
    {
        const uint64_t word = m_wanted[cell / 64], bit = uint64_t{1} << (cell % 64);
        if (!(word & bit))
            return -1;
        return static_cast<int64_t>(m_before[cell / 64]) + __builtin_popcountll(word & (bit - 1));
    }
    template <class F> void ForCells(double x0, double y0, double x1, double y1, F &&f) const
    {
        const int c0 = Column(x0), c1 = Column(x1), r0 = Row(y0), r1 = Row(y1);
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++)
                f(static_cast<size_t>(r) * m_columns + c);
    }
    int Column(double x) const { return Index((x - m_left) / kCell, m_columns); }
    int Row(double y) const { return Index((y - m_top) / kCell, m_rows); }
    // floor(v) held to [0, count - 1]; below 0 and not a number give 0.
    static int Index(double v, int count)
    {
        if (!(v >= 0))
            return 0;
        return v >= count ? count - 1 : static_cast<int>(v);
    }
    int m_left, m_top, m_columns, m_rows;
    std::vector<uint64_t> m_wanted; // a bit for each cell
    std::vector<uint32_t> m_before; // for each word of m_wanted: the wanted cells before it
    std::vector<size_t> m_first;    // by wanted cell's number, and one past the last
    std::unique_ptr<Segment[]> m_segments;
};

CPointf NearestOnSegment(CPointf p, CPointf a, CPointf b, double *t)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    *t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return CPointf{static_cast<float>(a.x + dx * *t), static_cast<float>(a.y + dy * *t)};
}

double Distance(CPointf a, CPointf b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A point to be put into a line: before point index + 1, at t along the segment.
struct Insertion {
    int index;
    double t;
    CPointf p;
};

// An end is on a line closer than this; a point that near a vertex is that vertex.
const double kOn = 0.75;
// The farthest an end is carried: the stroke's width about it, within these limits.
const int kMaxRadius = 8;
const double kMinReach = 2.0;
// How far an end may turn to meet the line or edge it heads for (cosine of 70 degrees).
const double kAhead = 0.34;
// Ends, and lines, a piece of work on every core takes in order.
const int64_t kEndsPerPiece = 256;

// The ends of the open lines that no other end meets, numbered 2 * line +
// (1 for the last point), in order. Most ends meet others at the
// skeleton's junctions, exactly: only the rest are joined.
std::vector<size_t> FindLoneEnds(const std::vector<CChain *> &all, int threads)
{
    const std::vector<char> place = PlaceEnds(all, true, threads);
    std::vector<size_t> alone;
    for (size_t e = 0; e < place.size(); e++)
        if (place[e] == kAlone)
            alone.push_back(e);
    return alone;
}

struct LoneEnd {
    int line;
    int last; // 1: the last point, 0: the first
    CPointf at;
    double radius; // of the stroke about the end
};

// The lone ends' places and stroke radii.
std::vector<LoneEnd> MeasureLoneEnds(const CRasterImage &image, const RECT &area, const std::vector<CChain *> &all,
                                     const std::vector<size_t> &alone, int threads)
{
    std::vector<LoneEnd> ends(alone.size());
    ForEachInPieces(static_cast<int64_t>(alone.size()), kEndsPerPiece, threads, [&](int64_t n) {
        const size_t i = static_cast<size_t>(n);
        LoneEnd &end = ends[i];
        end.line = static_cast<int>(alone[i] / 2);
        end.last = static_cast<int>(alone[i] % 2);
        const std::vector<CPointf> &pts = all[static_cast<size_t>(end.line)]->Points();
        end.at = end.last ? pts.back() : pts.front();
        end.radius = InkRadius(image, area, end.at, kMaxRadius);
    });
    return ends;
}

// What an end meets: it depends on the end alone.
struct Meeting {
    bool onLine = false;      // the end lies on a line already
    int line = -1, index = 0; // the nearest line's segment, or -1
    double t = 0;
    std::optional<CPointf> p; // the point reached on that line or the edge
};

// Finds what the ends meet, reading the lines and the binary image only.
class EndMeeter {
public:
    EndMeeter(const CRasterImage &image, const RECT &area, const std::vector<CChain *> &all, const SegmentGrid &grid)
        : m_image(image), m_area(area), m_all(all), m_grid(grid)
    {
    }
    // alongOwn: room for the length of the end's line up to each of its
    // points, to tell the line's own far parts from its end.
    Meeting Meet(const LoneEnd &end, std::vector<double> &alongOwn) const
    {
        Meeting m;
        const std::vector<CPointf> &pts = m_all[static_cast<size_t>(end.line)]->Points();
        const int n = static_cast<int>(pts.size());
        alongOwn.resize(pts.size());
        alongOwn[0] = 0;
        for (int k = 1; k < n; k++)
            alongOwn[k] = alongOwn[k - 1] + Distance(pts[k - 1], pts[k]);
        const double length = alongOwn[n - 1];
        const double reach = std::max(2 * end.radius, kMinReach);
        const CPointf back = PointBack(pts, !end.last, std::min(length, std::max(3.0, 2 * end.radius)));
        const CPointf e = end.last ? pts[n - 1] : pts[0];
        double dx = e.x - back.x, dy = e.y - back.y;
        const double dl = std::hypot(dx, dy);
        if (dl > 0) {
            dx /= dl;
            dy /= dl;
        }
        MeetLine(end, e, dl > 0, dx, dy, reach, alongOwn, m);
        if (m.line >= 0 && ClosesKnot(end, m)) {
            m.line = -1;
            m.p.reset();
            return m;
        }
        if (m.onLine || m.line >= 0 || dl == 0)
            return m;
        m.p = MeetEdge(e, dx, dy, reach);
        return m;
    }

private:
    // Whether the join would close a knot: the line met runs to the place
    // where the end's line begins (or ends), and the ring of the two lines
    // and the join, short, holds no paper.
    bool ClosesKnot(const LoneEnd &end, const Meeting &m) const
    {
        const std::vector<CPointf> &own = m_all[static_cast<size_t>(end.line)]->Points();
        const std::vector<CPointf> &met = m_all[static_cast<size_t>(m.line)]->Points();
        const uint64_t far = PointKey(end.last ? own.front() : own.back());
        std::vector<CPointf> ring;
        if (end.last)
            ring.assign(own.rbegin(), own.rend());
        else
            ring = own;
        if (PointKey(met.front()) == far)
            ring.insert(ring.end(), met.begin() + 1, met.begin() + m.index + 1);
        else if (PointKey(met.back()) == far)
            ring.insert(ring.end(), met.rbegin() + 1, met.rend() - m.index - 1);
        else
            return false;
        ring.push_back(*m.p);
        double round = 0;
        for (size_t i = 0; i < ring.size(); i++)
            round += Distance(ring[i], ring[(i + 1) % ring.size()]);
        return round < kLongestKnot && !PaperInRing(m_image, m_area, ring);
    }

    // The nearest line ahead of the end (heading dx, dy when headed) within
    // reach, with ink all the way to it; or that the end lies on a line.
    void MeetLine(const LoneEnd &end, CPointf e, bool headed, double dx, double dy, double reach,
                  const std::vector<double> &alongOwn, Meeting &m) const
    {
        const size_t l = static_cast<size_t>(end.line);
        const double length = alongOwn.back();
        // Of the own line, only parts farther along it than the reach and then some.
        const double ownGap = reach + 2 * std::max(end.radius, 1.0);
        double bestD = reach + 1;
        m_grid.Near(e, reach, [&](const SegmentGrid::Segment &s) {
            if (m.onLine)
                return;
            const std::vector<CPointf> &q = m_all[s.line]->Points();
            if (s.line == static_cast<int>(l)) {
                const double from = end.last ? length - alongOwn[s.index] : alongOwn[s.index + 1];
                if (from < ownGap)
                    return;
            }
            double t;
            const CPointf p = NearestOnSegment(e, q[s.index], q[s.index + 1], &t);
            const double d = Distance(e, p);
            if (d <= kOn) {
                m.onLine = true;
                return;
            }
            if (d > reach || d >= bestD || (headed && ((p.x - e.x) * dx + (p.y - e.y) * dy) < kAhead * d))
                return;
            // A line straightened to the edge may run up to a pixel off its ink.
            const double inked = std::max(0.0, d - 1) / d;
            const CPointf p1{static_cast<float>(e.x + (p.x - e.x) * inked), static_cast<float>(e.y + (p.y - e.y) * inked)};
            if (!InkedPath(m_image, m_area, e, p1))
                return;
            bestD = d;
            m.line = s.line;
            m.index = s.index;
            m.t = t;
            m.p = p;
        });
    }

    // The point of the area's edge the end heads for within reach, with ink
    // all the way to it: straight on, or else square to the edge (a ragged
    // edge may bite into either path).
    std::optional<CPointf> MeetEdge(CPointf e, double dx, double dy, double reach) const
    {
        for (const EdgeDistance &edge : EdgeDistances(m_area, e)) {
            const double heading = dx * edge.nx + dy * edge.ny;
            if (edge.distance <= kOn || edge.distance > reach || heading < kAhead)
                continue;
            const CPointf on{static_cast<float>(e.x + dx * edge.distance / heading),
                             static_cast<float>(e.y + dy * edge.distance / heading)},
                square{static_cast<float>(e.x + edge.nx * edge.distance),
                       static_cast<float>(e.y + edge.ny * edge.distance)};
            if (InkedPath(m_image, m_area, e, on))
                return on;
            if (InkedPath(m_image, m_area, e, square))
                return square;
        }
        return std::nullopt;
    }

    const CRasterImage &m_image;
    const RECT &m_area;
    const std::vector<CChain *> &m_all;
    const SegmentGrid &m_grid;
};

// What the ends meet, on every core.
std::vector<Meeting> FindMeetings(const EndMeeter &meeter, const std::vector<LoneEnd> &ends, int threads)
{
    std::vector<Meeting> meetings(ends.size());
    ForEachRange(static_cast<int64_t>(ends.size()), kEndsPerPiece, threads, [&](int64_t from, int64_t to) {
        std::vector<double> along;
        for (size_t i = static_cast<size_t>(from); i < static_cast<size_t>(to); i++)
            meetings[i] = meeter.Meet(ends[i], along);
    });
    return meetings;
}

// The joins the meetings come to: points put into lines, by line, and
// points added at ends, by end.
struct Joins {
    std::vector<std::pair<int, Insertion>> inserts;
    std::vector<std::optional<CPointf>> added;
};

// The place of the end (line, last) among the lone ends, or -1.
int64_t LoneEndOf(const std::vector<size_t> &alone, size_t line, int last)
{
    const size_t key = 2 * line + static_cast<size_t>(last);
    const auto it = std::lower_bound(alone.begin(), alone.end(), key);
    return it != alone.end() && *it == key ? it - alone.begin() : -1;
}

// The meetings settled in the ends' order: an end that an earlier one has
// met stays where it is. A point next to a vertex is that vertex; one that
// reaches another lone end takes that end.
Joins SettleMeetings(const std::vector<CChain *> &all, const std::vector<size_t> &alone,
                     const std::vector<Meeting> &meetings)
{
    Joins joins;
    joins.added.resize(meetings.size());
    std::vector<char> taken(meetings.size(), 0);
    for (size_t i = 0; i < meetings.size(); i++) {
        const Meeting &m = meetings[i];
        if (taken[i] || m.onLine || !m.p)
            continue;
        if (m.line < 0) {
            joins.added[i] = m.p; // on the area's edge
            continue;
        }
        const std::vector<CPointf> &q = all[static_cast<size_t>(m.line)]->Points();
        const int count = static_cast<int>(q.size());
        CPointf p = *m.p;
        int vertex = -1;
        if (Distance(p, q[m.index]) <= kOn)
            vertex = m.index;
        else if (Distance(p, q[m.index + 1]) <= kOn)
            vertex = m.index + 1;
        if (vertex >= 0) {
            p = q[vertex];
            if (vertex == 0 || vertex == count - 1) {
                const int64_t met = LoneEndOf(alone, static_cast<size_t>(m.line), vertex == 0 ? 0 : 1);
                if (met >= 0)
                    taken[static_cast<size_t>(met)] = 1;
            }
        } else {
            joins.inserts.emplace_back(m.line, Insertion{m.index, m.t, p});
        }
        joins.added[i] = p;
    }
    // Each line from its last segment back, so that earlier indexes stay
    // valid; along each segment from its far end.
    std::sort(joins.inserts.begin(), joins.inserts.end(),
              [](const std::pair<int, Insertion> &a, const std::pair<int, Insertion> &b) {
                  if (a.first != b.first)
                      return a.first < b.first;
                  return a.second.index != b.second.index ? a.second.index > b.second.index : a.second.t > b.second.t;
              });
    return joins;
}

// The joins put into the lines, each line on its own, on every core.
void ApplyJoins(const std::vector<CChain *> &all, const std::vector<size_t> &alone, const std::vector<LoneEnd> &ends,
                const Joins &joins, int threads)
{
    const std::vector<std::pair<int, Insertion>> &inserts = joins.inserts;
    std::vector<int> changed;
    for (const std::pair<int, Insertion> &i : inserts)
        changed.push_back(i.first);
    for (size_t i = 0; i < ends.size(); i++)
        if (joins.added[i])
            changed.push_back(ends[i].line);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    ForEachRange(static_cast<int64_t>(changed.size()), kEndsPerPiece, threads, [&](int64_t begin, int64_t end) {
        const size_t from = static_cast<size_t>(begin), to = static_cast<size_t>(end);
        auto nextInsert = std::lower_bound(inserts.begin(), inserts.end(), changed[from],
                                           [](const std::pair<int, Insertion> &i, int line) { return i.first < line; });
        for (size_t c = from; c < to; c++) {
            const int line = changed[c];
            const size_t l = static_cast<size_t>(line);
            std::vector<CPointf> pts = all[l]->Points();
            for (; nextInsert != inserts.end() && nextInsert->first == line; ++nextInsert) {
                const Insertion &i = nextInsert->second;
                if (Distance(i.p, pts[i.index + 1]) > 0 && Distance(i.p, pts[i.index]) > 0)
                    pts.insert(pts.begin() + i.index + 1, i.p);
            }
            const int64_t first = LoneEndOf(alone, l, 0), last = LoneEndOf(alone, l, 1);
            if (first >= 0 && joins.added[static_cast<size_t>(first)])
                pts.insert(pts.begin(), *joins.added[static_cast<size_t>(first)]);
            if (last >= 0 && joins.added[static_cast<size_t>(last)])
                pts.push_back(*joins.added[static_cast<size_t>(last)]);
            all[l]->SetPoints(std::move(pts));
            all[l]->RecalcRect();
        }
    });
}

} // namespace

void JoinEnds(const CRasterImage &image, const RECT &area, CChainList &lines, int threads)
{
    if (!image.pixels || (image.bitsPerSample != 1 && image.bitsPerSample != 8) || lines.IsEmpty())
        return;
    std::vector<CChain *> all;
    all.reserve(static_cast<size_t>(lines.GetCount()));
    for (CChain *line : lines)
        all.push_back(line);
    const std::vector<size_t> alone = FindLoneEnds(all, threads);
    if (alone.empty())
        return;
    const std::vector<LoneEnd> ends = MeasureLoneEnds(image, area, all, alone, threads);
    // Segments are filed only in the cells about the ends.
    SegmentGrid grid(area);
    for (const LoneEnd &end : ends)
        grid.Want(end.at, std::max(2 * end.radius, kMinReach));
    grid.Fill(all, threads);
    const std::vector<Meeting> meetings = FindMeetings(EndMeeter(image, area, all, grid), ends, threads);
    ApplyJoins(all, alone, ends, SettleMeetings(all, alone, meetings), threads);
}
