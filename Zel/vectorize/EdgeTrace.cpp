#include "vectorize/EdgeTrace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "platform/Workers.h"
#include "vectorize/Simplify.h"

namespace {

// Direction codes 0..7: E, SE, S, SW, W, NW, N, NE (y grows downward).
const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// The first x from x on, up to last, that may hold a pixel of value 1 in a
// row of bytes: runs of eight empty bytes are passed over at once.
int SkipEmpty(const unsigned char *row, int x, int last)
{
    while (last - x >= 7) {
        uint64_t v;
        std::memcpy(&v, row + x, 8);
        if (v)
            break;
        x += 8;
    }
    return x;
}

// The walk's next direction: for the direction the search starts at (d,
// the high 9 bits' part d << 9) and the 3 x 3 pixels around the current
// one (bits 8..6 the row above, 5..3 its own row, 2..0 the row below, each
// left to right), the first direction from d on, turning clockwise, that
// holds a foreground pixel; 8 when none does.
struct WalkTable {
    unsigned char next[8 * 512];
    WalkTable()
    {
        for (int d = 0; d < 8; d++)
            for (int n = 0; n < 512; n++) {
                const unsigned around = NeighbourBits(n);
                int found = 8;
                for (int i = 0; i < 8 && found == 8; i++)
                    if ((around >> ((d + i) % 8)) & 1)
                        found = (d + i) % 8;
                next[d * 512 + n] = static_cast<unsigned char>(found);
            }
    }
    // The 3 x 3 bits as the eight neighbours, bit i the pixel in direction i.
    static unsigned NeighbourBits(unsigned n)
    {
        const unsigned above = n >> 6, own = (n >> 3) & 7, below = n & 7;
        return (own & 1) | (below & 1) << 1 | ((below >> 1) & 1) << 2 | ((below >> 2) & 1) << 3 |
               ((own >> 2) & 1) << 4 | ((above >> 2) & 1) << 5 | ((above >> 1) & 1) << 6 | (above & 1) << 7;
    }
};

const WalkTable &Walk()
{
    static const WalkTable table;
    return table;
}

// Pixels x - 1 .. x + 1 of a row of bits (most significant first) as bits
// 2..0; reads no byte beyond the one holding x + 1.
inline unsigned ThreeBits(const unsigned char *row, int x)
{
    const int b = x - 1;
    const unsigned w = (static_cast<unsigned>(row[b >> 3]) << 8) | row[(x + 1) >> 3];
    return (w >> (13 - (b & 7))) & 7;
}

// Unfinished lines' points that wait for FinishLines at most.
constexpr int64_t kUnfinishedPoints = int64_t{1} << 22;
// Rows of a band at the least when tracing runs on several threads.
constexpr int kMinBandRows = 64;

} // namespace

CEdgeTrace::CEdgeTrace(unsigned char *bits, int width, int height, int bitsPerPixel, CChainList *list)
    : m_width(width), m_height(height), m_area{0, 0, width - 1, height - 1}, m_bitsPerPixel(bitsPerPixel),
      m_bits(bits), m_stride(bitsPerPixel == 1 ? (static_cast<int64_t>(width) + 7) / 8 : width), m_list(list)
{
}

void CEdgeTrace::SetArea(const RECT &area)
{
    m_area.left = std::max<LONG>(area.left, 0);
    m_area.top = std::max<LONG>(area.top, 0);
    m_area.right = std::min<LONG>(area.right, m_width - 1);
    m_area.bottom = std::min<LONG>(area.bottom, m_height - 1);
    // The marks are kept by the area's pixels.
    m_traced.reset();
    m_tracedWords = 0;
}

int CEdgeTrace::Get(int x, int y) const
{
    if (!m_bits || x < m_area.left || y < m_area.top || x > m_area.right || y > m_area.bottom)
        return 0;
    if (m_bitsPerPixel == 1) {
        if (!((m_bits[y * m_stride + (x >> 3)] >> (7 - (x & 7))) & 1))
            return 0;
        return m_traced && IsTraced(x, y) ? 2 : 1;
    }
    return m_bits[static_cast<int64_t>(y) * m_stride + x];
}

void CEdgeTrace::Set(int x, int y, int value)
{
    if (!m_bits || x < m_area.left || y < m_area.top || x > m_area.right || y > m_area.bottom)
        return;
    if (m_bitsPerPixel == 1) {
        // Only foreground pixels are ever marked; the caller's bits stay.
        if (value != 2 || !HaveTracedPlane())
            return;
        const int64_t i = x - m_area.left;
        m_traced[(y - m_area.top) * m_tracedWords + (i >> 6)] |= uint64_t{1} << (i & 63);
        return;
    }
    m_bits[static_cast<int64_t>(y) * m_stride + x] = static_cast<unsigned char>(value);
}

bool CEdgeTrace::HaveTracedPlane()
{
    if (m_traced)
        return true;
    if (m_area.right < m_area.left || m_area.bottom < m_area.top)
        return false;
    const int64_t words = (static_cast<int64_t>(m_area.right) - m_area.left + 1 + 63) / 64 + 1;
    const int64_t rows = static_cast<int64_t>(m_area.bottom) - m_area.top + 1;
    m_traced.reset(new (std::nothrow) uint64_t[static_cast<size_t>(words * rows)]());
    if (!m_traced)
        return false;
    m_tracedWords = words;
    return true;
}

// A row of 1-bit pixels as words of the area's pixels: bit i of word k the
// pixel 64 k + i right of the area's left edge, pixels beyond the area's
// right edge 0, and one more word of 0 at the end.
class CEdgeTrace::RowWords {
public:
    RowWords(const unsigned char *bits, int64_t stride, const RECT &area)
        : m_bits(bits), m_stride(stride), m_shift(area.left & 7), m_firstByte(area.left >> 3),
          m_lastByte(area.right >> 3)
    {
        for (int v = 0; v < 256; v++) {
            int r = 0;
            for (int k = 0; k < 8; k++)
                r |= ((v >> k) & 1) << (7 - k);
            m_reversed[v] = static_cast<unsigned char>(r);
        }
        const int64_t w = static_cast<int64_t>(area.right) - area.left + 1;
        m_words = (w + 63) / 64;
        m_lastMask = (w & 63) ? (uint64_t{1} << (w & 63)) - 1 : ~uint64_t{0};
        m_fg.assign(static_cast<size_t>(m_words + 1), 0);
        m_raw.assign(static_cast<size_t>(m_words + 2), 0);
    }
    int64_t Words() const { return m_words; }
    // Loads row y into Fg(); false (Fg() then undefined) when it holds no foreground.
    bool Load(int y)
    {
        const unsigned char *row = m_bits + y * m_stride;
        std::fill(m_raw.begin(), m_raw.end(), 0);
        bool any = false;
        for (int64_t j = m_firstByte; j <= m_lastByte; j++) {
            if (!row[j])
                continue;
            const int64_t bit = 8 * (j - m_firstByte);
            m_raw[static_cast<size_t>(bit >> 6)] |= static_cast<uint64_t>(m_reversed[row[j]]) << (bit & 63);
            any = true;
        }
        if (!any)
            return false;
        for (int64_t k = 0; k < m_words; k++)
            m_fg[static_cast<size_t>(k)] =
                m_shift ? (m_raw[static_cast<size_t>(k)] >> m_shift) | (m_raw[static_cast<size_t>(k + 1)] << (64 - m_shift))
                        : m_raw[static_cast<size_t>(k)];
        m_fg[static_cast<size_t>(m_words - 1)] &= m_lastMask;
        return true;
    }
    const uint64_t *Fg() const { return m_fg.data(); }
    // The pixels with foreground on their left, and on their right, in word k.
    uint64_t Left(int64_t k) const { return (m_fg[static_cast<size_t>(k)] << 1) | (k > 0 ? m_fg[static_cast<size_t>(k - 1)] >> 63 : 0); }
    uint64_t Right(int64_t k) const { return (m_fg[static_cast<size_t>(k)] >> 1) | (m_fg[static_cast<size_t>(k + 1)] << 63); }

private:
    const unsigned char *m_bits;
    int64_t m_stride;
    int m_shift;
    int64_t m_firstByte, m_lastByte;
    int64_t m_words = 0;
    uint64_t m_lastMask = 0;
    unsigned char m_reversed[256];
    std::vector<uint64_t> m_fg, m_raw;
};

// 1-bit pixels traced straight from the caller's bits. A row's start pixels
// (foreground not yet traced, background on the left, foreground not yet
// traced on the right) are found 64 at a time; the row's marks are read again
// after each outline, since tracing it marks pixels of the row further on.
// The starts, and so the outlines, are those of the byte scan below.
BOOL CEdgeTrace::TraceAllBits(int id)
{
    if (m_area.right < m_area.left || m_area.bottom < m_area.top)
        return TRUE;
    if (!HaveTracedPlane()) {
        Ui().Message("Out of memory.", MsgIcon::Error, "");
        return FALSE;
    }
    const int threads = m_threads > 0 ? m_threads : UsableCores();
    if (threads > 1 && m_area.bottom - m_area.top + 1 >= 2 * kMinBandRows)
        return TraceAllBitsInBands(id, threads);
    RowWords rows(m_bits, m_stride, m_area);
    const int64_t words = rows.Words();
    const uint64_t *fg = rows.Fg();
    CZelProgress progress;
    progress.SetRange(0, m_height / 20);
    progress.SetStep(1);
    for (int y = m_area.top; y <= m_area.bottom; y++) {
        if (y % 20 == 0) {
            progress.StepIt();
            if (progress.Cancelled())
                return TRUE;
        }
        if (!rows.Load(y))
            continue;
        const uint64_t *traced = m_traced.get() + (y - m_area.top) * m_tracedWords;
        for (int64_t k = 0; k < words; k++) {
            const uint64_t cur = fg[k];
            if (!cur)
                continue;
            const uint64_t open = cur & ~rows.Left(k) & rows.Right(k);
            uint64_t passed = 0; // the word's bits up to the last start traced
            for (;;) {
                const uint64_t rightTraced = (traced[k] >> 1) | (traced[k + 1] << 63);
                const uint64_t starts = open & ~traced[k] & ~rightTraced & ~passed;
                if (!starts)
                    break;
                const int b = __builtin_ctzll(starts);
                passed = b == 63 ? ~uint64_t{0} : (uint64_t{2} << b) - 1;
                if (!TraceOutlineFrom(static_cast<int>(m_area.left + 64 * k + b), y, id, false))
                    return FALSE;
            }
        }
    }
    return TRUE;
}

// Tracing on several threads. The outlines of different 8-connected
// regions never meet: a walk reads only the eight neighbours of the
// region's own pixels (the region's or background), and the start test and
// the marks concern the region's own pixels. The scan above gives, region
// by region, the outlines of that region's starts in row order; merged by
// start pixel they are the scan's outlines.
//
// The area is cut into bands of rows. Each band labels its regions (runs of
// foreground joined by union-find) and traces at once those that lie wholly
// within its rows; a walk of such a region stays in the band's rows, so the
// band alone marks them. The starts of regions that reach beyond the band
// wait: once the bands' labels are joined across the seams, each such
// region's starts are traced in row order, regions side by side on all
// threads (their marks may share words and are set atomically).
namespace {

struct FoundOutline {
    int64_t key; // start row * width + start column: the scan's order
    RECT bounds;
    std::vector<CPointf> points;
};

struct SeamRun {
    int x0, x1; // area columns, inclusive
    int region; // the band's number of the region
};

struct WaitingStart {
    int x, y;
    int region;
};

struct BandResult {
    std::vector<FoundOutline> found;
    std::vector<SeamRun> topRuns, bottomRuns; // runs of regions reaching beyond the band
    std::vector<WaitingStart> waiting;
    int regions = 0;
    bool failed = false;
};

int FindRoot(std::vector<int32_t> &parent, int32_t r)
{
    while (parent[static_cast<size_t>(r)] != r) {
        parent[static_cast<size_t>(r)] = parent[static_cast<size_t>(parent[static_cast<size_t>(r)])];
        r = parent[static_cast<size_t>(r)];
    }
    return r;
}

void Unite(std::vector<int32_t> &parent, int32_t a, int32_t b)
{
    a = FindRoot(parent, a);
    b = FindRoot(parent, b);
    if (a < b)
        parent[static_cast<size_t>(b)] = a;
    else if (b < a)
        parent[static_cast<size_t>(a)] = b;
}

struct RowRun {
    int x0, x1;
    int32_t index;
};

// The runs of the loaded row, in column order, numbered on from next.
void CollectRuns(const uint64_t *fg, int64_t words, std::vector<RowRun> &runs, int32_t next)
{
    runs.clear();
    for (int64_t k = 0; k < words; k++) {
        const uint64_t cur = fg[k];
        if (!cur)
            continue;
        const uint64_t left = (cur << 1) | (k > 0 ? fg[k - 1] >> 63 : 0);
        const uint64_t right = (cur >> 1) | (fg[k + 1] << 63);
        uint64_t starts = cur & ~left, ends = cur & ~right;
        while (starts | ends) {
            const int s = starts ? __builtin_ctzll(starts) : 64;
            const int e = ends ? __builtin_ctzll(ends) : 64;
            if (s <= e) {
                runs.push_back({static_cast<int>(64 * k + s), 0, next++});
                starts &= starts - 1;
            } else {
                runs.back().x1 = static_cast<int>(64 * k + e);
                ends &= ends - 1;
            }
        }
    }
}

// Calls touch(a, b) for every run a of one row and b of the next that are
// 8-connected.
template <class Touch> void ForTouchingRuns(const std::vector<RowRun> &upper, const std::vector<RowRun> &lower, Touch touch)
{
    size_t i = 0, j = 0;
    while (i < upper.size() && j < lower.size()) {
        const RowRun &a = upper[i], &b = lower[j];
        if (a.x1 + 1 < b.x0) {
            i++;
        } else if (b.x1 + 1 < a.x0) {
            j++;
        } else {
            touch(a, b);
            if (a.x1 < b.x1)
                i++;
            else
                j++;
        }
    }
}

} // namespace

BOOL CEdgeTrace::TraceAllBitsInBands(int id, int threads)
{
    const int top = m_area.top, bottom = m_area.bottom;
    const int rows = bottom - top + 1;
    const int bandRows = std::max(kMinBandRows, (rows + 4 * threads - 1) / (4 * threads));
    const int bands = (rows + bandRows - 1) / bandRows;
    const int64_t areaWidth = static_cast<int64_t>(m_area.right) - m_area.left + 1;
    const int lineWidth = m_list->m_currentWidth;
    auto keyOf = [&](int x, int y) { return (static_cast<int64_t>(y) - top) * areaWidth + (x - m_area.left); };
    // Bounds and simplification of a walk's points, as the scan gives them.
    auto finish = [lineWidth](std::vector<CPointf> &walk, int64_t key, std::vector<FoundOutline> &out) {
        CChain line(lineWidth, 0.0f, 0);
        line.SetPoints(std::vector<CPointf>(walk.begin(), walk.end()));
        line.RecalcRect();
        SimplifyPolyline(&line, 0.6);
        out.push_back({key, line.m_bounds, line.Points()});
    };

    CZelProgress progress;
    progress.SetRange(0, 2);
    progress.SetStep(1);
    std::vector<BandResult> results(static_cast<size_t>(bands));
    ForEachPiece(bands, threads, [&](int64_t band) {
        BandResult &result = results[static_cast<size_t>(band)];
        const int y0 = top + static_cast<int>(band) * bandRows;
        const int y1 = std::min(bottom, y0 + bandRows - 1);
        try {
            RowWords loader(m_bits, m_stride, m_area);
            const int64_t words = loader.Words();
            std::vector<int32_t> parent;
            std::vector<uint8_t> beyond; // the run touches foreground outside the band
            std::vector<RowRun> previous, current, outside;
            // Labels: the band's runs joined where they touch.
            auto load = [&](int y, std::vector<RowRun> &runs, int32_t next) {
                if (loader.Load(y))
                    CollectRuns(loader.Fg(), words, runs, next);
                else
                    runs.clear();
            };
            if (y0 > top)
                load(y0 - 1, previous, -1);
            size_t firstRowRuns = 0;
            for (int y = y0; y <= y1; y++) {
                const int32_t first = static_cast<int32_t>(parent.size());
                load(y, current, first);
                for (const RowRun &r : current) {
                    parent.push_back(r.index);
                    beyond.push_back(0);
                }
                if (y == y0) {
                    firstRowRuns = current.size();
                    ForTouchingRuns(previous, current, [&](const RowRun &, const RowRun &b) { beyond[static_cast<size_t>(b.index)] = 1; });
                } else {
                    ForTouchingRuns(previous, current, [&](const RowRun &a, const RowRun &b) { Unite(parent, a.index, b.index); });
                }
                previous.swap(current);
            }
            if (y1 < bottom) {
                load(y1 + 1, outside, -1);
                ForTouchingRuns(previous, outside, [&](const RowRun &a, const RowRun &) { beyond[static_cast<size_t>(a.index)] = 1; });
            }
            const size_t runs = parent.size();
            for (size_t r = 0; r < runs; r++)
                parent[r] = FindRoot(parent, static_cast<int32_t>(r));
            for (size_t r = 0; r < runs; r++)
                if (beyond[r])
                    beyond[static_cast<size_t>(parent[r])] = 1;
            // The regions that reach beyond the band get numbers of the band.
            std::vector<int32_t> region(runs, -1);
            for (size_t r = 0; r < runs; r++)
                if (parent[r] == static_cast<int32_t>(r) && beyond[r])
                    region[r] = result.regions++;
            for (size_t r = 0; r < runs; r++)
                region[r] = region[static_cast<size_t>(parent[r])];
            // The runs at the band's seams, for joining the bands' regions.
            if (y0 > top) {
                // previous no longer holds the first row: collect it again.
                load(y0, current, 0);
                for (size_t i = 0; i < firstRowRuns; i++)
                    if (region[i] >= 0)
                        result.topRuns.push_back({current[i].x0, current[i].x1, region[i]});
            }
            if (y1 < bottom)
                for (const RowRun &r : previous)
                    if (region[static_cast<size_t>(r.index)] >= 0)
                        result.bottomRuns.push_back({r.x0, r.x1, region[static_cast<size_t>(r.index)]});

            // The starts in row order: the band's own regions traced, the others kept.
            std::vector<CPointf> walk;
            int32_t run = 0;
            for (int y = y0; y <= y1; y++) {
                if (!loader.Load(y))
                    continue;
                const uint64_t *fg = loader.Fg();
                const uint64_t *traced = m_traced.get() + (y - top) * m_tracedWords;
                for (int64_t k = 0; k < words; k++) {
                    if (!fg[k])
                        continue;
                    const uint64_t right = loader.Right(k);
                    uint64_t starts = fg[k] & ~loader.Left(k);
                    for (; starts; starts &= starts - 1, run++) {
                        const int b = __builtin_ctzll(starts);
                        if (!((right >> b) & 1))
                            continue;
                        const int x = static_cast<int>(m_area.left + 64 * k + b);
                        if (region[static_cast<size_t>(run)] >= 0) {
                            result.waiting.push_back({x, y, region[static_cast<size_t>(run)]});
                            continue;
                        }
                        const uint64_t rightTraced = (traced[k] >> 1) | (traced[k + 1] << 63);
                        if (((traced[k] | rightTraced) >> b) & 1)
                            continue;
                        if (!WalkBitsTo<false>(x, y, walk)) {
                            result.failed = true;
                            return;
                        }
                        finish(walk, keyOf(x, y), result.found);
                    }
                }
            }
        } catch (const std::bad_alloc &) {
            result.failed = true;
        }
    });
    for (const BandResult &r : results)
        if (r.failed) {
            Ui().Message("Out of memory.", MsgIcon::Error, "");
            return FALSE;
        }
    progress.StepIt();
    if (progress.Cancelled())
        return TRUE;

    // The regions reaching beyond their bands, joined across the seams.
    std::vector<int32_t> base(static_cast<size_t>(bands) + 1, 0);
    for (int b = 0; b < bands; b++)
        base[static_cast<size_t>(b) + 1] = base[static_cast<size_t>(b)] + results[static_cast<size_t>(b)].regions;
    std::vector<int32_t> joined(static_cast<size_t>(base.back()));
    for (size_t i = 0; i < joined.size(); i++)
        joined[i] = static_cast<int32_t>(i);
    for (int b = 0; b + 1 < bands; b++) {
        const std::vector<SeamRun> &upper = results[static_cast<size_t>(b)].bottomRuns;
        const std::vector<SeamRun> &lower = results[static_cast<size_t>(b) + 1].topRuns;
        size_t i = 0, j = 0;
        while (i < upper.size() && j < lower.size()) {
            const SeamRun &a = upper[i], &c = lower[j];
            if (a.x1 + 1 < c.x0) {
                i++;
            } else if (c.x1 + 1 < a.x0) {
                j++;
            } else {
                Unite(joined, base[static_cast<size_t>(b)] + a.region, base[static_cast<size_t>(b) + 1] + c.region);
                if (a.x1 < c.x1)
                    i++;
                else
                    j++;
            }
        }
    }
    // Each joined region's starts, in row order.
    std::vector<int32_t> group(joined.size(), -1);
    std::vector<std::vector<WaitingStart>> groups;
    for (int b = 0; b < bands; b++)
        for (const WaitingStart &s : results[static_cast<size_t>(b)].waiting) {
            const int32_t root = FindRoot(joined, base[static_cast<size_t>(b)] + s.region);
            if (group[static_cast<size_t>(root)] < 0) {
                group[static_cast<size_t>(root)] = static_cast<int32_t>(groups.size());
                groups.emplace_back();
            }
            groups[static_cast<size_t>(group[static_cast<size_t>(root)])].push_back(s);
        }
    for (BandResult &r : results)
        std::vector<WaitingStart>().swap(r.waiting);
    // The largest first, so that no thread is left with a large one at the end.
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return groups[a].size() > groups[b].size(); });
    std::vector<std::vector<FoundOutline>> groupFound(groups.size());
    std::vector<uint8_t> groupFailed(groups.size(), 0);
    const bool shared = groups.size() > 1;
    ForEachPiece(static_cast<int64_t>(groups.size()), threads, [&](int64_t piece) {
        const size_t g = order[static_cast<size_t>(piece)];
        try {
            std::vector<CPointf> walk;
            for (const WaitingStart &s : groups[g]) {
                const int64_t i = s.x - m_area.left;
                const uint64_t *row = m_traced.get() + (s.y - top) * m_tracedWords;
                auto marked = [row](int64_t j) { return (__atomic_load_n(row + (j >> 6), __ATOMIC_RELAXED) >> (j & 63)) & 1; };
                if (marked(i) || marked(i + 1))
                    continue;
                if (!(shared ? WalkBitsTo<true>(s.x, s.y, walk) : WalkBitsTo<false>(s.x, s.y, walk))) {
                    groupFailed[g] = 1;
                    return;
                }
                finish(walk, keyOf(s.x, s.y), groupFound[g]);
            }
        } catch (const std::bad_alloc &) {
            groupFailed[g] = 1;
        }
    });
    for (uint8_t failed : groupFailed)
        if (failed) {
            Ui().Message("Out of memory.", MsgIcon::Error, "");
            return FALSE;
        }
    progress.StepIt();

    // All outlines in the scan's order.
    std::vector<FoundOutline *> all;
    for (BandResult &r : results)
        for (FoundOutline &f : r.found)
            all.push_back(&f);
    for (std::vector<FoundOutline> &found : groupFound)
        for (FoundOutline &f : found)
            all.push_back(&f);
    std::sort(all.begin(), all.end(), [](const FoundOutline *a, const FoundOutline *b) { return a->key < b->key; });
    for (FoundOutline *f : all) {
        CChain *line = m_list->NewChain();
        if (!line) {
            Ui().Message("Out of memory.", MsgIcon::Error, "");
            return FALSE;
        }
        line->m_id = static_cast<float>(id);
        line->SetPoints(std::move(f->points));
        line->m_bounds = f->bounds;
    }
    return TRUE;
}

BOOL CEdgeTrace::TraceAll(int id)
{
    BOOL ok;
    if (m_bitsPerPixel == 1 && m_bits)
        ok = TraceAllBits(id);
    else
        ok = TraceAllBytes(id, false);
    FinishLines();
    return ok;
}

BOOL CEdgeTrace::TraceAllReference(int id)
{
    return TraceAllBytes(id, true);
}

// Every pixel through Get: bytes, or bits with the marks of the tracer.
BOOL CEdgeTrace::TraceAllBytes(int id, bool reference)
{
    const bool bytes = m_bitsPerPixel != 1;
    CZelProgress progress;
    progress.SetRange(0, m_height / 20);
    progress.SetStep(1);
    // Every row and column is scanned: outside the image reads as
    // background, so a region touching the image's edge still has a start.
    for (int y = m_area.top; y <= m_area.bottom; y++) {
        if (y % 20 == 0) {
            progress.StepIt();
            if (progress.Cancelled())
                return TRUE;
        }
        // The row indexed from the area's left edge.
        const unsigned char *row =
            m_bits && bytes ? m_bits + static_cast<int64_t>(y) * m_stride + m_area.left : nullptr;
        for (int x = m_area.left; x <= m_area.right; x++) {
            if (row)
                x = m_area.left + SkipEmpty(row, x - m_area.left, m_area.right - m_area.left);
            if (x > m_area.right)
                break;
            if (Get(x, y) != 1 || Get(x - 1, y) != 0 || Get(x + 1, y) != 1)
                continue;
            if (!TraceOutlineFrom(x, y, id, reference))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL CEdgeTrace::TraceOutlineFrom(int x, int y, int id, bool reference)
{
    CChain *line = m_list->NewChain();
    if (!line) {
        Ui().Message("Out of memory.", MsgIcon::Error, "");
        return FALSE;
    }
    line->m_id = static_cast<float>(id);
    if (reference) {
        TraceOutline(x, y, line);
        line->RecalcRect();
        MarkTraced(line);
        SimplifyPolyline(line, 0.6);
        return TRUE;
    }
    try {
        if (m_bitsPerPixel == 1) {
            WalkBits(x, y);
            line->SetPoints(std::vector<CPointf>(m_walk.begin(), m_walk.end()));
        } else {
            TraceOutline(x, y, line);
            MarkTraced(line);
        }
        m_unfinished.push_back(line);
    } catch (const std::bad_alloc &) {
        Ui().Message("Out of memory.", MsgIcon::Error, "");
        return FALSE;
    }
    m_unfinishedPoints += line->GetCount();
    if (m_unfinishedPoints >= kUnfinishedPoints)
        FinishLines();
    return TRUE;
}

void CEdgeTrace::FinishLines()
{
    std::vector<CChain *> lines;
    lines.swap(m_unfinished);
    m_unfinishedPoints = 0;
    // Pieces of about equal numbers of points.
    std::vector<size_t> starts{0};
    int64_t points = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        points += lines[i]->GetCount();
        if (points >= 16384) {
            starts.push_back(i + 1);
            points = 0;
        }
    }
    if (starts.back() != lines.size())
        starts.push_back(lines.size());
    ForEachPiece(static_cast<int64_t>(starts.size()) - 1, m_threads, [&](int64_t piece) {
        for (size_t i = starts[static_cast<size_t>(piece)]; i < starts[static_cast<size_t>(piece) + 1]; i++) {
            lines[i]->RecalcRect();
            SimplifyPolyline(lines[i], 0.6);
        }
    });
}

unsigned CEdgeTrace::NeighboursAtEdge(int x, int y) const
{
    unsigned around = 0;
    for (int i = 0; i < 8; i++)
        around |= static_cast<unsigned>(IsBitSet(x + kDx[i], y + kDy[i])) << i;
    return around;
}

void CEdgeTrace::WalkBits(int x0, int y0)
{
    if (!WalkBitsTo<false>(x0, y0, m_walk))
        Ui().Message("Internal error #01", MsgIcon::None, "");
}

template <bool Shared> bool CEdgeTrace::WalkBitsTo(int x0, int y0, std::vector<CPointf> &points)
{
    // The table's 3 x 3 index of the eight neighbour bits.
    static const auto indexOf = [] {
        std::vector<unsigned short> index(256);
        for (unsigned n = 0; n < 512; n++)
            if (!(n & 0x10))
                index[WalkTable::NeighbourBits(n)] = static_cast<unsigned short>(n);
        return index;
    }();
    const unsigned char *next = Walk().next;
    uint64_t *marks = m_traced.get();
    auto mark = [&](int x, int y) {
        const int64_t i = x - m_area.left;
        uint64_t *word = marks + (y - m_area.top) * m_tracedWords + (i >> 6);
        const uint64_t bit = uint64_t{1} << (i & 63);
        if (Shared)
            __atomic_fetch_or(word, bit, __ATOMIC_RELAXED);
        else
            *word |= bit;
    };
    points.clear();
    points.emplace_back(static_cast<float>(x0), static_cast<float>(y0));
    mark(x0, y0);
    int d = 4; // the start pixel's left neighbour is background
    int x = x0, y = y0;
    // A walk that has not come back after visiting every pixel a few times
    // is going round in circles: stop it rather than hang.
    const int64_t maxSteps = 8 * static_cast<int64_t>(m_width) * m_height + 8;
    for (int64_t step = 0; step < maxSteps; step++) {
        unsigned n;
        if (x > m_area.left && x < m_area.right && y > m_area.top && y < m_area.bottom) {
            const unsigned char *row = m_bits + y * m_stride;
            n = ThreeBits(row - m_stride, x) << 6 | ThreeBits(row, x) << 3 | ThreeBits(row + m_stride, x);
        } else {
            n = indexOf[NeighboursAtEdge(x, y)];
        }
        const int found = next[d * 512 + n];
        if (found == 8)
            return false;
        x += kDx[found];
        y += kDy[found];
        d = (found + 5) & 7; // three steps back: the next search starts beside the background
        points.emplace_back(static_cast<float>(x), static_cast<float>(y));
        mark(x, y);
        if (x == x0 && y == y0)
            return true;
    }
    return false;
}

BOOL CEdgeTrace::TraceOutline(int x0, int y0, CChain *chain)
{
    bool any = false;
    for (int i = 0; i < 8 && !any; i++)
        any = Get(x0 + kDx[i], y0 + kDy[i]) == 1;
    if (!any)
        return FALSE;
    chain->AddPoint(static_cast<float>(x0), static_cast<float>(y0));
    int d = 4; // the start pixel's left neighbour is background
    int x = x0, y = y0;
    // A walk that has not come back after visiting every pixel a few times
    // is going round in circles: stop it rather than hang.
    const int64_t maxSteps = 8 * static_cast<int64_t>(m_width) * m_height + 8;
    for (int64_t step = 0; step < maxSteps; step++) {
        int found = -1;
        for (int i = 0; i < 8; i++) {
            const int dir = (d + i) % 8;
            const int v = Get(x + kDx[dir], y + kDy[dir]);
            if (v == 1 || v == 2) {
                found = dir;
                break;
            }
        }
        if (found < 0) {
            Ui().Message("Internal error #01", MsgIcon::None, "");
            return FALSE;
        }
        x += kDx[found];
        y += kDy[found];
        d = (found + 5) % 8; // three steps back: the next search starts beside the background
        chain->AddPoint(static_cast<float>(x), static_cast<float>(y));
        if (x == x0 && y == y0)
            return TRUE;
    }
    Ui().Message("Internal error #01", MsgIcon::None, "");
    return FALSE;
}

void CEdgeTrace::MarkTraced(CChain *chain)
{
    for (const CPointf &p : chain->Points())
        Set(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f), 2);
}

BOOL CBoundaryTracer::TraceFromPoint(int x, int y, CChain *chain)
{
    if (!m_image || !m_image->pixels || !chain)
        return FALSE;
    const int W = m_image->width, H = m_image->height;
    if (W < 3 || H < 3)
        return FALSE;
    auto value = [this, W, H](int px, int py) {
        if (px < 0 || py < 0 || px >= W || py >= H)
            return -1; // outside: never the region's value
        return m_image->GetPixel(px, py);
    };
    const int yy = std::clamp(y, 1, H - 2);
    const int xx = std::clamp(x, 1, W - 2);
    m_value = value(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1));
    const int v = m_value;
    auto isEdge = [&](int px) { return value(px, yy) == v && !(value(px - 1, yy) == v && value(px + 1, yy) == v); };
    int px = -1;
    for (int c = xx; c >= 1 && px < 0; c--)
        if (isEdge(c))
            px = c;
    for (int c = xx; c <= W - 2 && px < 0; c++)
        if (isEdge(c))
            px = c;
    if (px < 0)
        return FALSE;

    chain->AddPoint(static_cast<float>(px), static_cast<float>(yy));
    int d = 4;
    int cx = px, cy = yy;
    const int64_t maxSteps = 8 * static_cast<int64_t>(W) * H + 8;
    for (int64_t step = 0; step < maxSteps; step++) {
        int found = -1;
        for (int i = 0; i < 8; i++) {
            const int dir = (d + i) % 8;
            if (value(cx + kDx[dir], cy + kDy[dir]) == v) {
                found = dir;
                break;
            }
        }
        if (found < 0) {
            if (chain->GetCount() > 1)
                chain->Close();
            break;
        }
        cx += kDx[found];
        cy += kDy[found];
        d = (found + 5) % 8;
        chain->AddPoint(static_cast<float>(cx), static_cast<float>(cy));
        if (cx == px && cy == yy)
            break;
    }
    chain->RecalcRect();
    if (chain->GetCount() > 5)
        chain->Generalize(0.5f);
    return TRUE;
}
