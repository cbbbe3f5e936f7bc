#include "vectorize/EdgeTrace.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/RowBands.h"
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
// Points of the lines handed to another thread at a time.
constexpr int64_t kBatchPoints = 16384;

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

bool CEdgeTrace::IsStart(int x, int y) const
{
    return IsInk(x, y) && !IsInk(x - 1, y) && IsInk(x + 1, y) && !(m_traced && IsTraced(x, y));
}

bool CEdgeTrace::HaveTracedPlane()
{
    if (m_traced)
        return true;
    if (m_area.right < m_area.left || m_area.bottom < m_area.top)
        return false;
    const int64_t words = (static_cast<int64_t>(m_area.right) - m_area.left + 1 + 63) / 64 + 1;
    const int64_t rows = static_cast<int64_t>(m_area.bottom) - m_area.top + 1;
    m_traced.reset(new (std::nothrow) uint64_t[static_cast<size_t>(words * rows)]);
    if (!m_traced)
        return false;
    // Cleared on every thread: the pages of a large plane are first touched there.
    const int64_t pieceRows = std::max<int64_t>(1, (int64_t{1} << 16) / words);
    uint64_t *plane = m_traced.get();
    ForEachPiece((rows + pieceRows - 1) / pieceRows, m_threads, [=](int64_t piece) {
        const int64_t first = piece * pieceRows, last = std::min(rows, first + pieceRows);
        std::fill(plane + first * words, plane + last * words, uint64_t{0});
    });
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
            if (m_lastByte - j >= 7) {
                uint64_t eight;
                std::memcpy(&eight, row + j, 8);
                if (!eight) {
                    j += 7;
                    continue;
                }
            }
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
// (foreground, background on the left, foreground on the right, the left
// side not passed by an outline traced) are found 64 at a time; the row's
// marks are read again after each outline, since tracing it marks pixels of
// the row further on.
// The starts, and so the outlines, are those of the byte scan below.
BOOL CEdgeTrace::TraceAllBits(int id)
{
    if (m_area.right < m_area.left || m_area.bottom < m_area.top)
        return TRUE;
    if (!HaveTracedPlane()) {
        Ui().Message("Out of memory.", MsgIcon::Error, "");
        return FALSE;
    }
    CZelProgress progress;
    progress.SetRange(0, m_height / 20);
    progress.SetStep(1);
    const int threads = Threads();
    if (threads <= 1)
        return ScanBits(id, progress);
    // From four threads on the scan in bands is the faster; below, the scan
    // on this thread while the others finish the lines.
    const int64_t planeWords = m_tracedWords * (static_cast<int64_t>(m_area.bottom) - m_area.top + 1);
    if (threads >= 4)
        m_crossing.reset(new (std::nothrow) uint64_t[static_cast<size_t>(planeWords)]);
    if (m_crossing) {
        const BOOL ok = ScanBands(id, threads, progress);
        m_crossing.reset();
        return ok;
    }
    // The scan and the walks on this thread; the other threads bound and
    // simplify the traced lines meanwhile, a batch at a time.
    CHandedWork batches(kWaitingBatches);
    m_batches = &batches;
    BOOL ok = TRUE;
    RunLeadingThread(
        threads,
        [&] {
            ok = ScanBits(id, progress);
            HandOff();
            batches.Close();
        },
        [&] { batches.Serve(); });
    m_batches = nullptr;
    return ok;
}

void CEdgeTrace::HandOff()
{
    if (!m_batches) {
        FinishLines();
        return;
    }
    std::vector<CChain *> batch;
    batch.swap(m_unfinished);
    m_unfinishedPoints = 0;
    if (batch.empty())
        return;
    // Batches enough for every thread wait already (or memory ran out): this
    // one is finished here.
    try {
        const auto lines = std::make_shared<std::vector<CChain *>>(std::move(batch));
        if (m_batches->Hand([this, lines] { FinishBatch(*lines); }))
            return;
        batch = std::move(*lines);
    } catch (const std::bad_alloc &) {
    }
    FinishBatch(batch);
}

template <class Row, class Take> int CEdgeTrace::ScanRows(int yFirst, int xFirst, int yLast, Row row, Take take)
{
    RowWords rows(m_bits, m_stride, m_area);
    const int64_t words = rows.Words();
    const uint64_t *fg = rows.Fg();
    for (int y = yFirst; y <= yLast; y++) {
        if (!row(y))
            return 1;
        if (!rows.Load(y))
            continue;
        const uint64_t *traced = m_traced.get() + (y - m_area.top) * m_tracedWords;
        // On the first row the pixels left of xFirst are passed.
        const int64_t skip = y == yFirst ? static_cast<int64_t>(xFirst) - m_area.left : 0;
        for (int64_t k = skip >> 6; k < words; k++) {
            const uint64_t cur = fg[k];
            if (!cur)
                continue;
            const uint64_t open = cur & ~rows.Left(k) & rows.Right(k);
            // The word's bits up to the last start traced.
            uint64_t passed = k == (skip >> 6) && (skip & 63) ? (uint64_t{1} << (skip & 63)) - 1 : 0;
            for (;;) {
                const uint64_t starts = open & ~traced[k] & ~passed;
                if (!starts)
                    break;
                const int b = __builtin_ctzll(starts);
                passed = b == 63 ? ~uint64_t{0} : (uint64_t{2} << b) - 1;
                if (!take(static_cast<int>(m_area.left + 64 * k + b), y))
                    return 2;
            }
        }
    }
    return 0;
}

// The scan's starts, in row order.
BOOL CEdgeTrace::ScanBits(int id, CZelProgress &progress)
{
    const int end = ScanRows(
        m_area.top, m_area.left, m_area.bottom,
        [&](int y) {
            if (y % 20 == 0) {
                progress.StepIt();
                if (progress.Cancelled())
                    return false;
            }
            return true;
        },
        [&](int x, int y) { return TraceOutlineFrom(x, y, id, false) == TRUE; });
    return end == 2 ? FALSE : TRUE;
}

int CEdgeTrace::Threads() const
{
    if (m_threads > 0)
        return m_threads;
    // A thread for every million pixels at the most: on a smaller share,
    // starting it and giving it memory costs about what it saves.
    const int64_t pixels = std::max<int64_t>(0, static_cast<int64_t>(m_area.right) - m_area.left + 1) *
                           std::max<int64_t>(0, static_cast<int64_t>(m_area.bottom) - m_area.top + 1);
    return ThreadsFor(pixels >> 20);
}

BOOL CEdgeTrace::TraceAll(int id)
{
    m_serialBands = 0;
    m_oneThread = Threads() <= 1;
    BOOL ok;
    if (m_bitsPerPixel == 1 && m_bits)
        ok = TraceAllBits(id);
    else
        ok = TraceAllBytes(id, false);
    FinishLines();
    // Lines left unsimplified for want of memory, told here on the caller's thread.
    if (m_memoryShort.exchange(false))
        Ui().Message("Memory alloc error", MsgIcon::None);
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
    if (m_area.right < m_area.left || m_area.bottom < m_area.top)
        return TRUE;
    if (!HaveTracedPlane()) {
        Ui().Message("Out of memory.", MsgIcon::Error, "");
        return FALSE;
    }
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
            if (!IsStart(x, y))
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
    // On one thread the lines are finished while their points are still in
    // the cache; several threads finish larger sets at once.
    if (m_unfinishedPoints >= (m_batches || m_oneThread ? kBatchPoints : kUnfinishedPoints))
        HandOff();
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
        if (points >= kBatchPoints) {
            starts.push_back(i + 1);
            points = 0;
        }
    }
    if (starts.back() != lines.size())
        starts.push_back(lines.size());
    ForEachPiece(static_cast<int64_t>(starts.size()) - 1, m_threads, [&](int64_t piece) {
        FinishBatch(std::vector<CChain *>(lines.begin() + static_cast<std::ptrdiff_t>(starts[static_cast<size_t>(piece)]),
                                          lines.begin() + static_cast<std::ptrdiff_t>(starts[static_cast<size_t>(piece) + 1])));
    });
}

void CEdgeTrace::FinishBatch(const std::vector<CChain *> &lines)
{
    bool memoryShort = false;
    for (CChain *line : lines) {
        line->RecalcRect();
        SimplifyPolyline(line, 0.6, &memoryShort);
    }
    if (memoryShort)
        m_memoryShort = true;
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
    if (!WalkBitsTo(x0, y0, m_walk))
        Ui().Message("Internal error #01", MsgIcon::None, "");
}

bool CEdgeTrace::WalkBitsTo(int x0, int y0, std::vector<CPointf> &points)
{
    return WalkRows<false>(x0, y0, 0, 0, m_traced.get(), points) == WalkEnd::Closed;
}

template <bool InRows>
CEdgeTrace::WalkEnd CEdgeTrace::WalkRows(int x0, int y0, int rowTop, int rowBottom, uint64_t *plane,
                                         std::vector<CPointf> &points, std::vector<CPointf> *wests)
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
    const int left = m_area.left, top = m_area.top, right = m_area.right, bottom = m_area.bottom;
    const int64_t stride = m_stride, words = m_tracedWords;
    const unsigned char *bits = m_bits;
    points.clear();
    auto add = [&](int px, int py) { points.emplace_back(static_cast<float>(px), static_cast<float>(py)); };
    // Walks within rows mark nothing; plane holds the tentative marks that stop them.
    uint64_t *marks = plane && !InRows ? plane + (y0 - top) * words : nullptr; // the current row's marks
    add(x0, y0);
    int d = 4; // the start pixel's left neighbour is background
    int x = x0, y = y0;
    // A walk that has not come back after visiting every pixel a few times
    // is going round in circles: stop it rather than hang.
    const int64_t maxSteps = 8 * static_cast<int64_t>(m_width) * m_height + 8;
    // The start pixel's neighbours and the walk's first step from it: the
    // outline is closed when the walk would leave it that way again.
    unsigned startAround = 0;
    int firstStep = 8;
    for (int64_t step = 0; step < maxSteps; step++) {
        unsigned n;
        if (x > left && x < right && y > top && y < bottom) {
            const unsigned char *row = bits + y * stride;
            n = ThreeBits(row - stride, x) << 6 | ThreeBits(row, x) << 3 | ThreeBits(row + stride, x);
        } else {
            n = indexOf[NeighboursAtEdge(x, y)];
        }
        const int found = next[d * 512 + n];
        if (found == 8)
            return WalkEnd::Stuck;
        // The search looked at the left neighbour before the step it found,
        // so that is background: the outline passes the pixel's left side.
        if (((4 - d) & 7) < ((found - d) & 7)) {
            if constexpr (InRows) {
                if (IsMarked(plane, x, y))
                    return WalkEnd::Joined;
            }
            if (marks) {
                const int64_t i = x - left;
                marks[i >> 6] |= uint64_t{1} << (i & 63);
            }
            if (wests)
                wests->emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
        if (step == 0) {
            startAround = n;
            firstStep = found;
        }
        if constexpr (InRows) {
            if (y + kDy[found] < rowTop || y + kDy[found] > rowBottom)
                return WalkEnd::Left;
        }
        x += kDx[found];
        y += kDy[found];
        if (marks)
            marks += kDy[found] * words;
        d = (found + 5) & 7; // three steps back: the next search starts beside the background
        add(x, y);
        if (x == x0 && y == y0 && next[d * 512 + startAround] == firstStep)
            return WalkEnd::Closed;
    }
    return WalkEnd::Stuck;
}

// A band of rows scanned on its own: its starts in scan order, each with
// the outline it traced when that stayed in the band, or none when the
// outline left the band; those are judged once the bands above are settled.
struct CEdgeTrace::Band {
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Start {
        int x, y;
        uint32_t line; // index into lines; kNone when the outline is judged later
    };
    int top = 0, bottom = 0;
    std::vector<Start> starts;
    std::vector<std::unique_ptr<CChain>> lines;
    int tentativeTop = INT_MAX, tentativeBottom = INT_MIN; // the rows holding tentative marks
    bool done = false;   // every row scanned
    bool failed = false; // memory ran out
    bool stuck = false;  // a walk got stuck
    // So many outlines left the band that keeping their starts would cost
    // more memory than the band is worth: its scan was dropped, and the
    // band is scanned again as the single scan would, in its turn.
    bool serial = false;
};

// The band's rows scanned with the marks of its own outlines in m_traced.
// An outline that leaves the band is stopped there, the left sides it
// passed so far get a tentative mark in m_crossing, and its start waits,
// since whether an earlier start of it lies in a band above is not known
// yet. A start whose left side, or a walk that passes a left side, carries
// such a mark lies on an outline that left the band from an earlier start:
// it is no start of its own.
void CEdgeTrace::ScanBand(Band &band, const CChain &like, const std::atomic<bool> &stop)
{
    uint64_t *tentative = m_crossing.get();
    const int64_t words = m_tracedWords;
    uint64_t *traced = m_traced.get();
    // Cleared here, where the band's pages are first touched.
    std::fill(tentative + (band.top - m_area.top) * words, tentative + (band.bottom - m_area.top + 1) * words,
              uint64_t{0});
    std::vector<CChain *> unfinished;
    int64_t unfinishedPoints = 0;
    // Starts set aside: at most one for every 64 pixels of the band.
    const int64_t maxWaiting =
        m_maxWaiting > 0 ? m_maxWaiting
                         : std::max<int64_t>(4096, (static_cast<int64_t>(m_area.right) - m_area.left + 1) *
                                                       (band.bottom - band.top + 1) / 64);
    int64_t waiting = 0;
    auto setAside = [&](int x, int y) {
        band.starts.push_back({x, y, Band::kNone});
        return ++waiting <= maxWaiting;
    };
    try {
        std::vector<CPointf> walk, wests;
        const int end = ScanRows(
            band.top, m_area.left, band.bottom, [&](int) { return !stop.load(std::memory_order_relaxed); },
            [&](int x, int y) {
                if (IsMarked(tentative, x, y))
                    return true;
                wests.clear();
                const WalkEnd walked = WalkRows<true>(x, y, band.top, band.bottom, tentative, walk, &wests);
                if (walked == WalkEnd::Left || walked == WalkEnd::Joined) {
                    for (const CPointf &p : wests) {
                        Mark(tentative, static_cast<int>(p.x), static_cast<int>(p.y));
                        band.tentativeTop = std::min(band.tentativeTop, static_cast<int>(p.y));
                        band.tentativeBottom = std::max(band.tentativeBottom, static_cast<int>(p.y));
                    }
                    return walked == WalkEnd::Joined || setAside(x, y);
                }
                for (const CPointf &p : wests)
                    Mark(traced, static_cast<int>(p.x), static_cast<int>(p.y));
                if (walked == WalkEnd::Stuck)
                    band.stuck = true;
                std::unique_ptr<CChain> line = CChain::NewWithPropertiesOf(like);
                line->SetPoints(std::vector<CPointf>(walk.begin(), walk.end()));
                unfinished.push_back(line.get());
                unfinishedPoints += line->GetCount();
                band.starts.push_back({x, y, static_cast<uint32_t>(band.lines.size())});
                band.lines.push_back(std::move(line));
                // Bounded and simplified while the points are in the cache.
                if (unfinishedPoints >= kBatchPoints) {
                    FinishBatch(unfinished);
                    unfinished.clear();
                    unfinishedPoints = 0;
                }
                return true;
            });
        if (waiting > maxWaiting) {
            // Left to the single scan, from marks of none of the band's own outlines.
            band.serial = true;
            std::vector<Band::Start>().swap(band.starts);
            std::vector<std::unique_ptr<CChain>>().swap(band.lines);
            std::fill(traced + (band.top - m_area.top) * words, traced + (band.bottom - m_area.top + 1) * words,
                      uint64_t{0});
        } else {
            FinishBatch(unfinished);
            if (end != 0)
                return;
        }
    } catch (const std::bad_alloc &) {
        band.failed = true;
        return;
    }
    // The plane next holds the marks of the outlines taken across bands.
    if (band.tentativeTop <= band.tentativeBottom)
        std::fill(tentative + (band.tentativeTop - m_area.top) * words,
                  tentative + (band.tentativeBottom - m_area.top + 1) * words, uint64_t{0});
    band.done = true;
}

// Judges the bands' starts on the calling thread, in scan order, as the
// single scan would judge them, with the marks of the outlines taken across
// bands (walked whole here) in m_crossing. A start lies on one outline, and
// an outline is traced from its first start: a band's own line, which stays
// in the band, has all its starts there and stands; a start that waited is
// traced when its left side carries no such mark (the band's own lines pass
// the left sides of other outlines only).
class CEdgeTrace::BandJudge {
public:
    BandJudge(CEdgeTrace &tracer, CRowBands &rows, std::vector<Band> &bands, const CChain &like, CZelProgress &progress)
        : m_trace(tracer), m_rows(rows), m_bands(bands), m_like(like), m_progress(progress),
          m_areaWidth(static_cast<int64_t>(tracer.m_area.right) - tracer.m_area.left + 1),
          m_planeWords(tracer.m_tracedWords * (static_cast<int64_t>(tracer.m_area.bottom) - tracer.m_area.top + 1)),
          m_pending(bands.size())
    {
    }

    // Every band in order as it is scanned; the lines go to Lines() in
    // the single scan's order. Then no band is scanned any more, and the
    // threads that wait for lines to finish are told that none will come.
    void JudgeAll()
    {
        try {
            for (size_t b = 0; b < m_bands.size(); b++) {
                m_rows.WaitFor(b, [this] { StepProgress(); });
                StepProgress();
                m_judging = b;
                TakePendingMarks(b);
                Band &band = m_bands[b];
                if (!band.done || m_cancelled) {
                    m_failed = band.failed;
                    break;
                }
                m_stuck = m_stuck || band.stuck;
                if (band.serial ? !ScanSerially(band) : !JudgeStarts(band))
                    break;
            }
        } catch (const std::bad_alloc &) {
            m_failed = true;
        }
        m_rows.Stop();
        m_trace.HandOff();
        m_trace.m_batches->Close();
    }

    // The progress moves, and the person may cancel, on this thread only.
    void StepProgress()
    {
        for (const int64_t due = m_rows.RowsOver() / 20; m_stepped < due; m_stepped++)
            m_progress.StepIt();
        if (m_progress.Cancelled()) {
            m_cancelled = true;
            m_rows.Stop();
        }
    }

    std::vector<std::unique_ptr<CChain>> &Lines() { return m_lines; }
    bool Failed() const { return m_failed; }
    bool Stuck() const { return m_stuck; }

private:
    bool IsFree(int x, int y) const { return !m_trace.IsMarked(m_trace.m_crossing.get(), x, y); }

    // The marks that outlines traced earlier left for band b, now that it is judged.
    void TakePendingMarks(size_t b)
    {
        const Band &band = m_bands[b];
        uint64_t *crossing = m_trace.m_crossing.get(), *traced = m_trace.m_traced.get();
        for (const uint32_t at : m_pending[b]) {
            const int px = m_trace.m_area.left + static_cast<int>(at % m_areaWidth), py = band.top + static_cast<int>(at / m_areaWidth);
            m_trace.Mark(crossing, px, py);
            m_trace.Mark(traced, px, py);
        }
        m_pendingCount -= static_cast<int64_t>(m_pending[b].size());
        std::vector<uint32_t>().swap(m_pending[b]);
        if (m_pendingPlane) {
            const int64_t from = (band.top - m_trace.m_area.top) * m_trace.m_tracedWords, to = (band.bottom - m_trace.m_area.top + 1) * m_trace.m_tracedWords;
            for (int64_t k = from; k < to; k++) {
                crossing[k] |= m_pendingPlane[k];
                traced[k] |= m_pendingPlane[k];
            }
        }
    }

    // An outline traced here, walked whole, the left sides it passes marked
    // in both planes: at once in the bands judged so far, in the others
    // once they are judged.
    // Marks waiting for their band are a list of pixels a band, or, once
    // the lists would take more memory than a plane of bits, that plane.
    void TraceWhole(int x, int y)
    {
        m_wests.clear();
        if (m_trace.WalkRows<false>(x, y, 0, 0, nullptr, m_trace.m_walk, &m_wests) != WalkEnd::Closed)
            m_stuck = true;
        for (const CPointf &p : m_wests) {
            const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
            const size_t b = m_rows.BandOf(py);
            if (b <= m_judging) {
                m_trace.Mark(m_trace.m_crossing.get(), px, py);
                m_trace.Mark(m_trace.m_traced.get(), px, py);
            } else if (m_pendingPlane) {
                m_trace.Mark(m_pendingPlane.get(), px, py);
            } else {
                m_pending[b].push_back(static_cast<uint32_t>((py - m_bands[b].top) * m_areaWidth + (px - m_trace.m_area.left)));
                if (++m_pendingCount >= 2 * m_planeWords)
                    m_pendingPlane.reset(new (std::nothrow) uint64_t[static_cast<size_t>(m_planeWords)]());
            }
        }
        std::unique_ptr<CChain> line = CChain::NewWithPropertiesOf(m_like);
        line->SetPoints(std::vector<CPointf>(m_trace.m_walk.begin(), m_trace.m_walk.end()));
        m_trace.m_unfinished.push_back(line.get());
        m_trace.m_unfinishedPoints += line->GetCount();
        m_lines.push_back(std::move(line));
        if (m_trace.m_unfinishedPoints >= kBatchPoints)
            m_trace.HandOff();
    }

    // A band that dropped its own scan, scanned here as the single scan
    // does; false when that stopped early.
    bool ScanSerially(const Band &band)
    {
        m_trace.m_serialBands++;
        const int end = m_trace.ScanRows(
            band.top, m_trace.m_area.left, band.bottom,
            [&](int y) {
                if ((y - band.top) % 64 == 0)
                    StepProgress();
                return !m_cancelled;
            },
            [&](int x, int y) {
                TraceWhole(x, y);
                return true;
            });
        return end == 0;
    }

    // The band's starts in scan order.
    bool JudgeStarts(Band &band)
    {
        for (const Band::Start &start : band.starts) {
            if (start.line != Band::kNone)
                m_lines.push_back(std::move(band.lines[start.line]));
            else if (IsFree(start.x, start.y))
                TraceWhole(start.x, start.y);
        }
        return true;
    }

    CEdgeTrace &m_trace;
    CRowBands &m_rows;
    std::vector<Band> &m_bands;
    const CChain &m_like;
    CZelProgress &m_progress;
    const int64_t m_areaWidth, m_planeWords;
    std::vector<std::unique_ptr<CChain>> m_lines;
    bool m_failed = false, m_stuck = false, m_cancelled = false;
    int64_t m_stepped = 0;
    size_t m_judging = 0; // the band being judged
    std::vector<std::vector<uint32_t>> m_pending;
    int64_t m_pendingCount = 0;
    std::unique_ptr<uint64_t[]> m_pendingPlane;
    std::vector<CPointf> m_wests; // the pixels whose left side the walk under way passed
};

// Every band scanned on its own, on every thread, and judged on this thread
// (BandJudge) as the bands come in. The lines come out in the single scan's order.
BOOL CEdgeTrace::ScanBands(int id, int threads, CZelProgress &progress)
{
    const int rowCount = m_area.bottom - m_area.top + 1;
    // About two bands a thread: fewer outlines cross bands, and this thread
    // judges a band while the others scan the next ones.
    const int64_t areaWidth = static_cast<int64_t>(m_area.right) - m_area.left + 1;
    // A pixel of a band is kept as a 32-bit offset while its mark waits.
    const int64_t maxRows = std::max<int64_t>(1, UINT32_MAX / areaWidth);
    const int bandRows = m_bandRows > 0 ? static_cast<int>(std::min<int64_t>(m_bandRows, maxRows))
                                        : CRowBands::RowsFor(rowCount, threads, 2, 32, maxRows);
    CRowBands rows(m_area.top, m_area.bottom, bandRows);
    std::vector<Band> bands(rows.Count());
    for (size_t i = 0; i < bands.size(); i++) {
        bands[i].top = rows.Top(i);
        bands[i].bottom = rows.Bottom(i);
    }
    CChain like(m_list->CurrentWidth(), m_list->CurrentId(), m_list->m_idColors.GetColor(TruncToInt(m_list->CurrentId())));
    like.m_id = static_cast<float>(id);
    progress.StepIt();
    if (progress.Cancelled())
        return TRUE;

    BandJudge judge(*this, rows, bands, like, progress);
    CHandedWork batches(kWaitingBatches);
    m_batches = &batches;
    rows.Run(
        threads,
        [&](size_t b) {
            // A band that could not be scanned to its end stops the others.
            ScanBand(bands[b], like, rows.StopFlag());
            if (!bands[b].done)
                rows.Stop();
        },
        [&] { judge.JudgeAll(); }, [&] { batches.Serve(); });
    m_batches = nullptr;
    // The lines across bands bounded and simplified on every thread, then
    // all the lines into the list in scan order (when memory ran out, those
    // before the band where it did).
    FinishLines();
    bool failed = judge.Failed();
    try {
        for (std::unique_ptr<CChain> &line : judge.Lines())
            m_list->AddTail(std::move(line));
    } catch (const std::bad_alloc &) {
        failed = true;
    }
    if (judge.Stuck())
        Ui().Message("Internal error #01", MsgIcon::None, "");
    if (failed) {
        Ui().Message("Out of memory.", MsgIcon::Error, "");
        return FALSE;
    }
    return TRUE;
}

BOOL CEdgeTrace::TraceOutline(int x0, int y0, CChain *chain)
{
    // A start's right neighbour is foreground; one of a region traced
    // already (2) as well, as on a wall between a hole and the outside.
    bool any = false;
    for (int i = 0; i < 8 && !any; i++)
        any = IsInk(x0 + kDx[i], y0 + kDy[i]);
    if (!any)
        return FALSE;
    chain->AddPoint(static_cast<float>(x0), static_cast<float>(y0));
    int d = 4; // the start pixel's left neighbour is background
    int x = x0, y = y0;
    // A walk that has not come back after visiting every pixel a few times
    // is going round in circles: stop it rather than hang.
    const int64_t maxSteps = 8 * static_cast<int64_t>(m_width) * m_height + 8;
    // The first foreground neighbour of the current pixel from direction
    // from on, turning clockwise; -1 when none.
    const auto nextStep = [this, &x, &y](int from) {
        for (int i = 0; i < 8; i++) {
            const int dir = (from + i) % 8;
            if (IsInk(x + kDx[dir], y + kDy[dir]))
                return dir;
        }
        return -1;
    };
    // An outline may pass its start pixel twice (where two loops of it
    // meet): it is closed only when the walk would leave the start pixel
    // the way it first did, else that loop would be traced alone and the
    // rest of the outline, the loop again included, from another start.
    const int firstStep = nextStep(d);
    for (int64_t step = 0; step < maxSteps; step++) {
        const int found = step == 0 ? firstStep : nextStep(d);
        if (found < 0) {
            Ui().Message("Internal error #01", MsgIcon::None, "");
            return FALSE;
        }
        // The left neighbour, looked at before the step found, is background.
        if (((4 - d) & 7) < ((found - d) & 7))
            MarkWest(x, y);
        x += kDx[found];
        y += kDy[found];
        d = (found + 5) % 8; // three steps back: the next search starts beside the background
        chain->AddPoint(static_cast<float>(x), static_cast<float>(y));
        if (x == x0 && y == y0 && nextStep(d) == firstStep)
            return TRUE;
    }
    Ui().Message("Internal error #01", MsgIcon::None, "");
    return FALSE;
}

void CEdgeTrace::MarkTraced(CChain *chain)
{
    if (m_bitsPerPixel == 1 || !m_bits)
        return;
    for (const CPointf &p : chain->Points()) {
        const int x = static_cast<int>(p.x + 0.5f), y = static_cast<int>(p.y + 0.5f);
        if (x >= m_area.left && y >= m_area.top && x <= m_area.right && y <= m_area.bottom)
            m_bits[static_cast<int64_t>(y) * m_stride + x] = 2;
    }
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
