#include "vectorize/SkeletonTrace.h"

#include <algorithm>
#include <limits>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "geometry/Geometry.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "platform/Workers.h"
#include "raster/GlobalScratch.h"

namespace {

// Pixel access of the two depths, limited to the traced area: reads outside
// it give 0 and erasing there does nothing. The area's edge is thus padded
// with background, so the walk follows lines right up to the edge pixels
// without ever reading past them (or out of the pixel block).
struct AreaBounds {
    int left, top, right, bottom; // inclusive, inside the image
    bool Inside(int x, int y) const { return x >= left && y >= top && x <= right && y <= bottom; }
};

AreaBounds ImageBounds(const CRasterImage &img)
{
    return AreaBounds{0, 0, img.width - 1, img.height - 1};
}

// Neighbour offsets in the order the next step is chosen: the four side
// neighbours before the diagonal ones (N, W, E, S, NW, NE, SW, SE).
constexpr int kStepDx[8] = {0, -1, 1, 0, -1, 1, -1, 1};
constexpr int kStepDy[8] = {-1, 0, 0, 1, -1, -1, 1, 1};

// The ring walked for the crossing number: E, NE, N, NW, W, SW, S, SE. A
// pixel's ring is the 8-bit number of its neighbours in that order, bit 0 east.
constexpr int kRingDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kRingDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// What the tracer asks of a ring, for every ring: its crossing number (the
// 0-to-1 changes walking round it); its runs when it is a junction's core
// (below, 0 when not); its first set neighbour in the order of the steps (8
// for none); and the ring of a 3 x 3 block given as three rows of three
// bits, the west pixel highest (the centre ignored).
//
// A core is a pixel with three or more runs of neighbours round it, or a
// pixel of a 2 x 2 block with three or more neighbours (thinning leaves a
// crossing of thick strokes as such a block, each of its pixels seeing two
// runs). The corners of 4-connected staircases beside a pixel need no
// looking at: such a corner only lengthens the run of the diagonal
// neighbour it touches, so it never adds or removes a run.
struct Neighbourhoods {
    unsigned char crossings[256];
    unsigned char coreRuns[256];
    unsigned char firstStep[256];
    unsigned char ring[512];
    constexpr Neighbourhoods() : crossings(), coreRuns(), firstStep(), ring()
    {
        for (int r = 0; r < 256; r++) {
            int c = 0;
            for (int i = 0; i < 8; i++)
                if (!(r >> i & 1) && (r >> ((i + 1) % 8) & 1))
                    c++;
            crossings[r] = static_cast<unsigned char>(c);
            int set = 0;
            for (int i = 0; i < 8; i++)
                set += r >> i & 1;
            // N, NE and E; N, NW and W; W, SW and S; S, SE and E.
            const bool block = (r & 0x07) == 0x07 || (r & 0x1C) == 0x1C || (r & 0x70) == 0x70 || (r & 0xC1) == 0xC1;
            coreRuns[r] = static_cast<unsigned char>(set < 3 ? 0 : block ? (c > 2 ? c : 2) : c >= 3 ? c : 0);
            firstStep[r] = 8;
            for (int s = 7; s >= 0; s--)
                for (int i = 0; i < 8; i++)
                    if (kRingDx[i] == kStepDx[s] && kRingDy[i] == kStepDy[s] && (r >> i & 1))
                        firstStep[r] = static_cast<unsigned char>(s);
        }
        for (int b = 0; b < 512; b++) {
            const int top = b >> 6, mid = b >> 3 & 7, bottom = b & 7;
            ring[b] = static_cast<unsigned char>((mid & 1) | (top & 1) << 1 | (top >> 1 & 1) << 2 | (top >> 2 & 1) << 3 |
                                                 (mid >> 2 & 1) << 4 | (bottom >> 2 & 1) << 5 |
                                                 (bottom >> 1 & 1) << 6 | (bottom & 1) << 7);
        }
    }
};
constexpr Neighbourhoods kNeighbourhoods;

// Eight bytes of memory as one number, to pass over empty stretches of a row.
uint64_t Load8(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Of a word of 64 pixels from column x on (the first in the highest bit),
// those of the area's columns first to last.
uint64_t ColumnsMask(int x, int first, int last)
{
    const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(first) - x);
    const int64_t hi = std::min<int64_t>(63, static_cast<int64_t>(last) - x);
    if (lo > hi)
        return 0;
    const uint64_t fromLo = ~uint64_t{0} >> lo;                 // bits 63 - lo and below
    const uint64_t toHi = hi == 63 ? ~uint64_t{0} : ~(~uint64_t{0} >> (hi + 1)); // bits 63 - hi and above
    return fromLo & toHi;
}

// Of the word of 64 pixels from (x, y) on, those inside the area.
inline uint64_t WordMask(const AreaBounds &area, int x, int y)
{
    if (y < area.top || y > area.bottom)
        return 0;
    if (x >= area.left && static_cast<int64_t>(x) + 63 <= area.right)
        return ~uint64_t{0};
    return ColumnsMask(x, area.left, area.right);
}

// The ring of (x, y) pixel by pixel, for pixels on the area's edge.
template <class Pix> int SlowRing(const Pix &pix, int x, int y)
{
    int r = 0;
    for (int i = 0; i < 8; i++)
        r |= pix.Get(x + kRingDx[i], y + kRingDy[i]) << i;
    return r;
}

// NextInk(x, y, end): the first x' from x on (before end, inside the area's
// columns) whose pixel is set, or end. Within(bounds) gives the same pixels
// limited to other bounds.
struct Bytes8 {
    unsigned char *pixels;
    int64_t rowBytes;
    AreaBounds area;
    Bytes8(CRasterImage &img, const AreaBounds &bounds) : pixels(img.pixels), rowBytes(img.width), area(bounds) {}
    Bytes8 Within(const AreaBounds &bounds) const
    {
        Bytes8 p = *this;
        p.area = bounds;
        return p;
    }
    bool Get(int x, int y) const { return area.Inside(x, y) && pixels[static_cast<int64_t>(y) * rowBytes + x] != 0; }
    // The ring of (x, y); its rows read directly away from the area's edge.
    int Ring(int x, int y) const
    {
        if (x <= area.left || y <= area.top || x >= area.right || y >= area.bottom)
            return SlowRing(*this, x, y);
        const unsigned char *m = pixels + static_cast<int64_t>(y) * rowBytes + x;
        auto three = [](const unsigned char *p) { return (p[-1] != 0) << 2 | (p[0] != 0) << 1 | (p[1] != 0); };
        return kNeighbourhoods.ring[three(m - rowBytes) << 6 | three(m) << 3 | three(m + rowBytes)];
    }
    void Clear(int x, int y)
    {
        if (area.Inside(x, y))
            pixels[static_cast<int64_t>(y) * rowBytes + x] = 0;
    }
    // The pixels x to x + 63 of row y, x in the highest bit; 0 outside the area.
    uint64_t Word(int x, int y) const
    {
        const uint64_t mask = WordMask(area, x, y);
        if (!mask)
            return 0;
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        uint64_t v = 0;
        if (x >= 0 && static_cast<int64_t>(x) + 64 <= rowBytes) {
            for (int k = 0; k < 64; k += 8) {
                uint64_t t = Load8(row + x + k);
                t |= t >> 4;
                t |= t >> 2;
                t |= t >> 1;
                // The lowest bit of each byte, set when the byte is, gathered first highest.
                v = v << 8 | ((t & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56;
            }
        } else {
            for (int k = 0; k < 64; k++)
                v = v << 1 | static_cast<uint64_t>(x + k >= 0 && x + k < rowBytes && row[x + k] != 0);
        }
        return v & mask;
    }
    int NextInk(int x, int y, int end) const
    {
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        while (x < end) {
            if (end - x >= 8 && Load8(row + x) == 0) {
                x += 8;
                continue;
            }
            if (row[x])
                return x;
            x++;
        }
        return end;
    }
};

struct Bits1 {
    unsigned char *pixels;
    int64_t rowBytes;
    AreaBounds area;
    Bits1(unsigned char *bits, int64_t bytesPerRow, const AreaBounds &bounds)
        : pixels(bits), rowBytes(bytesPerRow), area(bounds)
    {
    }
    Bits1(CRasterImage &img, const AreaBounds &bounds) : Bits1(img.pixels, img.GetRowBytes(), bounds) {}
    Bits1 Within(const AreaBounds &bounds) const
    {
        Bits1 p = *this;
        p.area = bounds;
        return p;
    }
    bool Get(int x, int y) const
    {
        return area.Inside(x, y) && (pixels[static_cast<int64_t>(y) * rowBytes + (x >> 3)] >> (7 - (x & 7)) & 1);
    }
    // The ring of (x, y); its rows read directly away from the area's edge.
    int Ring(int x, int y) const
    {
        if (x <= area.left || y <= area.top || x >= area.right || y >= area.bottom)
            return SlowRing(*this, x, y);
        const int64_t first = x - 1, a = first >> 3, b = (x + 1) >> 3;
        const int shift = 13 - static_cast<int>(first & 7);
        const unsigned char *m = pixels + static_cast<int64_t>(y) * rowBytes;
        auto three = [&](const unsigned char *row) { return (static_cast<unsigned>(row[a]) << 8 | row[b]) >> shift & 7; };
        return kNeighbourhoods.ring[three(m - rowBytes) << 6 | three(m) << 3 | three(m + rowBytes)];
    }
    void Set(int x, int y)
    {
        if (area.Inside(x, y))
            pixels[static_cast<int64_t>(y) * rowBytes + (x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    void Clear(int x, int y)
    {
        if (area.Inside(x, y))
            pixels[static_cast<int64_t>(y) * rowBytes + (x >> 3)] &= static_cast<unsigned char>(~(0x80 >> (x & 7)));
    }
    // The pixels x to x + 63 of row y, x in the highest bit; 0 outside the area.
    uint64_t Word(int x, int y) const
    {
        const uint64_t mask = WordMask(area, x, y);
        if (!mask)
            return 0;
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        const int64_t first = static_cast<int64_t>(x) >> 3; // floor, also below 0
        const int shift = static_cast<int>(static_cast<int64_t>(x) - first * 8);
        auto byteAt = [&](int64_t b) -> uint64_t { return b >= 0 && b < rowBytes ? row[b] : 0; };
        uint64_t hi;
        if (first >= 0 && first + 8 <= rowBytes) {
            std::memcpy(&hi, row + first, 8);
            hi = __builtin_bswap64(hi);
        } else {
            hi = 0;
            for (int k = 0; k < 8; k++)
                hi = hi << 8 | byteAt(first + k);
        }
        const uint64_t v = shift ? (hi << shift | byteAt(first + 8) >> (8 - shift)) : hi;
        return v & mask;
    }
    int NextInk(int x, int y, int end) const
    {
        const unsigned char *row = pixels + static_cast<int64_t>(y) * rowBytes;
        while (x < end) {
            // Whole bytes (and runs of eight of them) at a time where the row is empty.
            if ((x & 7) == 0 && end - x >= 64 && Load8(row + (x >> 3)) == 0) {
                x += 64;
                continue;
            }
            if ((x & 7) == 0 && end - x >= 8 && row[x >> 3] == 0) {
                x += 8;
                continue;
            }
            if (row[x >> 3] >> (7 - (x & 7)) & 1)
                return x;
            x++;
        }
        return end;
    }
};

template <class Pix> int CrossingNumber(const Pix &pix, int x, int y)
{
    return kNeighbourhoods.crossings[pix.Ring(x, y)];
}

template <class Pix> bool NextPixel(const Pix &pix, int x, int y, int *nx, int *ny)
{
    const int i = kNeighbourhoods.firstStep[pix.Ring(x, y)];
    if (i == 8)
        return false;
    *nx = x + kStepDx[i];
    *ny = y + kStepDy[i];
    return true;
}

void Push(JunctionStack &stack, int x, int y, int times)
{
    for (int i = 0; i < times; i++)
        stack.Push(POINT{x, y});
}

// The pixel centres of the line being followed, in a buffer kept from one
// line to the next, so that following a line allocates nothing per pixel.
class LinePoints {
public:
    explicit LinePoints(std::vector<CPointf> &buffer) : m_points(buffer) { m_points.clear(); }
    void AddPixelCentre(int x, int y)
    {
        m_points.emplace_back(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    }
    void Reverse() { std::reverse(m_points.begin(), m_points.end()); }
    // The line's pixels so far and its end pixels (before any node is added).
    size_t Pixels() const { return m_points.size(); }
    POINT FirstPixel() const { return PixelOf(m_points.front()); }
    POINT LastPixel() const { return PixelOf(m_points.back()); }
    // The nodes the line's ends meet, added once its pixels are all there.
    void AddNodeAtStart(POINT p)
    {
        m_points.insert(m_points.begin(), CPointf(static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f));
    }
    void AddNodeAtEnd(POINT p) { AddPixelCentre(p.x, p.y); }
    void Discard() { m_points.clear(); }
    POINT SecondPixel() const { return PixelOf(m_points[1]); }
    POINT SecondLastPixel() const { return PixelOf(m_points[m_points.size() - 2]); }
    void DropFirstPixel() { m_points.erase(m_points.begin()); }
    void DropLastPixel() { m_points.pop_back(); }

private:
    static POINT PixelOf(CPointf c) { return POINT{static_cast<int>(c.x), static_cast<int>(c.y)}; }
    std::vector<CPointf> &m_points;
};

// The line being followed as its first pixel and one byte per further
// pixel, the step to it from the one before (each pixel a line adds is its
// start or a neighbour of the last): an eighth of the memory of its points.
// Steps are numbered (dy + 1) * 3 + dx + 1.
// The nodes its ends meet come before the first pixel and after the last.
struct StepLine {
    int firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    std::vector<unsigned char> steps;
    int64_t Points() const { return hasFirst ? static_cast<int64_t>(steps.size()) + 1 + hasHead + hasTail : 0; }
    bool hasFirst = false;
    bool hasHead = false, hasTail = false;
    POINT head{0, 0}, tail{0, 0};
};

class LineSteps {
public:
    explicit LineSteps(StepLine &buffer) : m_line(buffer)
    {
        m_line.steps.clear();
        m_line.hasFirst = false;
        m_line.hasHead = m_line.hasTail = false;
    }
    void AddPixelCentre(int x, int y)
    {
        if (m_line.hasFirst) {
            m_line.steps.push_back(static_cast<unsigned char>((y - m_line.lastY + 1) * 3 + (x - m_line.lastX + 1)));
        } else {
            m_line.hasFirst = true;
            m_line.firstX = x;
            m_line.firstY = y;
        }
        m_line.lastX = x;
        m_line.lastY = y;
    }
    void Reverse()
    {
        std::reverse(m_line.steps.begin(), m_line.steps.end());
        for (unsigned char &s : m_line.steps)
            s = static_cast<unsigned char>(8 - s); // the opposite step
        std::swap(m_line.firstX, m_line.lastX);
        std::swap(m_line.firstY, m_line.lastY);
    }
    size_t Pixels() const { return m_line.hasFirst ? m_line.steps.size() + 1 : 0; }
    POINT FirstPixel() const { return POINT{m_line.firstX, m_line.firstY}; }
    POINT LastPixel() const { return POINT{m_line.lastX, m_line.lastY}; }
    void AddNodeAtStart(POINT p)
    {
        m_line.hasHead = true;
        m_line.head = p;
    }
    void AddNodeAtEnd(POINT p)
    {
        m_line.hasTail = true;
        m_line.tail = p;
    }
    void Discard()
    {
        m_line.hasFirst = false;
        m_line.hasHead = m_line.hasTail = false;
    }
    POINT SecondPixel() const
    {
        const unsigned char s = m_line.steps.front();
        return POINT{m_line.firstX + s % 3 - 1, m_line.firstY + s / 3 - 1};
    }
    POINT SecondLastPixel() const
    {
        const unsigned char s = m_line.steps.back();
        return POINT{m_line.lastX - (s % 3 - 1), m_line.lastY - (s / 3 - 1)};
    }
    void DropFirstPixel()
    {
        const POINT second = SecondPixel();
        m_line.firstX = second.x;
        m_line.firstY = second.y;
        m_line.steps.erase(m_line.steps.begin());
    }
    void DropLastPixel()
    {
        const POINT before = SecondLastPixel();
        m_line.lastX = before.x;
        m_line.lastY = before.y;
        m_line.steps.pop_back();
    }

private:
    StepLine &m_line;
};

// Lines gathered as steps, a block of them at a time, and the lines made of them.
struct StepBlock {
    // Small enough that the makers start early and share the work evenly.
    static constexpr size_t kSteps = size_t{1} << 12;
    struct Line {
        size_t begin, end; // its steps
        int firstX, firstY;
        bool hasHead, hasTail; // the nodes before its first pixel and after its last
        POINT head, tail;
    };
    std::vector<unsigned char> steps;
    std::vector<Line> lines;
    std::vector<std::unique_ptr<CChain>> made;
};

// Makes the blocks of steps handed to it into lines (made like the
// template, or as a list makes them without one), on the other cores while
// the caller goes on gathering; Finish makes the rest, waits for the
// makers and puts the lines at the end of a list in the order the blocks
// were handed over. Each block is made by one maker on its own, so the
// lines are the same for any number of makers, none included.
class LineMakers {
public:
    explicit LineMakers(const CChain *like) : m_tmpl(like)
    {
        for (int t = 1; t < UsableCores(); t++) {
            try {
                m_threads.emplace_back([this] { Work(); });
            } catch (const std::exception &) {
                break; // Finish makes what the makers not started would have
            }
        }
    }
    ~LineMakers() { Stop(); }
    LineMakers(const LineMakers &) = delete;
    LineMakers &operator=(const LineMakers &) = delete;

    // false when memory ran out (the block is then dropped).
    bool Hand(std::unique_ptr<StepBlock> block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            try {
                m_blocks.push_back(std::move(block));
            } catch (const std::bad_alloc &) {
                m_failed = true;
                return false;
            }
        }
        m_ready.notify_one();
        return true;
    }

    // All the lines or, when memory ran out, none (false).
    bool Finish(CChainList *list)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_handedAll = true;
        }
        m_ready.notify_all();
        Work();
        Stop();
        if (m_failed)
            return false;
        for (std::unique_ptr<StepBlock> &block : m_blocks) {
            for (std::unique_ptr<CChain> &line : block->made)
                list->AddTail(std::move(line));
            if (!block->made.empty())
                list->MarkModified();
            block.reset();
        }
        return true;
    }

private:
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_handedAll = true;
            m_stop = true;
        }
        m_ready.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
    }

    // Takes the blocks not yet taken, one at a time, until all are handed
    // over and taken (or the makers stop).
    void Work()
    {
        for (;;) {
            StepBlock *block;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stop || m_taken < m_blocks.size() || m_handedAll; });
                if (m_stop || m_taken == m_blocks.size())
                    return;
                block = m_blocks[m_taken++].get();
            }
            if (!m_failed && !Make(*block))
                m_failed = true;
        }
    }

    bool Make(StepBlock &block)
    {
        try {
            block.made.reserve(block.lines.size());
            std::vector<CPointf> points;
            for (const StepBlock::Line &l : block.lines) {
                std::unique_ptr<CChain> line = m_tmpl ? CChain::NewWithPropertiesOf(*m_tmpl) : std::make_unique<CChain>();
                points.clear();
                points.reserve(l.end - l.begin + 1);
                int x = l.firstX, y = l.firstY;
                LinePoints out(points);
                if (l.hasHead)
                    out.AddPixelCentre(l.head.x, l.head.y);
                out.AddPixelCentre(x, y);
                for (size_t k = l.begin; k < l.end; k++) {
                    x += block.steps[k] % 3 - 1;
                    y += block.steps[k] / 3 - 1;
                    out.AddPixelCentre(x, y);
                }
                if (l.hasTail)
                    out.AddPixelCentre(l.tail.x, l.tail.y);
                line->SetPoints(std::move(points));
                line->Generalize(0.0f);
                line->RecalcRect();
                block.made.push_back(std::move(line));
            }
        } catch (const std::bad_alloc &) {
            return false;
        }
        block.steps = std::vector<unsigned char>();
        block.lines = std::vector<StepBlock::Line>();
        return true;
    }

    const CChain *m_tmpl;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::unique_ptr<StepBlock>> m_blocks; // in the order handed over
    size_t m_taken = 0;
    bool m_handedAll = false, m_stop = false;
    std::atomic<bool> m_failed{false};
};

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

// f(i) for every i below n, on every core.
template <class F> void ForEachIndex(size_t n, F &&f)
{
    const size_t kPerPiece = 16384;
    ForEachPiece(static_cast<int64_t>((n + kPerPiece - 1) / kPerPiece), 0, [&](int64_t piece) {
        const size_t end = std::min(n, static_cast<size_t>(piece + 1) * kPerPiece);
        for (size_t i = static_cast<size_t>(piece) * kPerPiece; i < end; i++)
            f(i);
    });
}

// The junctions of a skeleton as nodes. Thinning leaves a junction as a
// small clump of touching pixels with three or more neighbours each
// (Neighbourhoods tells which): each clump is one node, at the pixel that sees the most runs (then the one nearest
// the clump's centre, then the first in the scan), and every branch that
// touches the clump ends on that node. The junction pixels are taken out
// of the skeleton, which leaves it as lines that meet nothing, each traced
// on its own and given the nodes its ends touch.
class SkeletonNodes {
public:
    // Finds the junction pixels of the area on every core, takes them out
    // of the image and groups them into nodes. false when memory ran out
    // (the image is then as it was).
    template <class Pix> bool Find(Pix pix)
    {
        const AreaBounds area = pix.area;
        const int64_t rows = static_cast<int64_t>(area.bottom) - area.top + 1;
        const int64_t words = (static_cast<int64_t>(area.right) - area.left + 64) / 64;
        if (rows <= 0 || words <= 0)
            return true;
        const int64_t kRowsPerPiece = 64;
        const int64_t pieces = (rows + kRowsPerPiece - 1) / kRowsPerPiece;
        std::vector<std::vector<Pixel>> found;
        try {
            found.resize(static_cast<size_t>(pieces));
        } catch (const std::bad_alloc &) {
            return false;
        }
        std::atomic<bool> failed{false};
        ForEachPiece(pieces, 0, [&](int64_t piece) {
            const int y0 = static_cast<int>(area.top + piece * kRowsPerPiece);
            const int y1 = static_cast<int>(std::min<int64_t>(area.bottom, y0 + kRowsPerPiece - 1));
            std::vector<Pixel> &mine = found[static_cast<size_t>(piece)];
            try {
                // The cores of the piece's rows and the row either side, a
                // bit for each pixel (in rows of 64-pixel words as Word reads
                // them): the junctions are the pixels with three or more
                // neighbours near a core, which bit sums find 64 at a time,
                // since most pixels of the skeleton with three neighbours are
                // the corners of staircases and no part of any junction.
                const int c0 = std::max(area.top, y0 - 1), c1 = std::min(area.bottom, y1 + 1);
                std::vector<uint64_t> cores(static_cast<size_t>((c1 - c0 + 1) * words));
                RowWords<Pix> near(pix, words);
                near.Start(c0);
                for (int y = c0; y <= c1; y++, near.Next()) {
                    uint64_t *row = &cores[static_cast<size_t>((y - c0) * words)];
                    for (int64_t w = 0; w < words; w++) {
                        const uint64_t centre = near.Centre(w);
                        if (!centre)
                            continue;
                        row[w] = centre & near.Cores(near.Neighbours(w));
                    }
                }
                auto coreRow = [&](int y) -> const uint64_t * {
                    return y < c0 || y > c1 ? nullptr : &cores[static_cast<size_t>((y - c0) * words)];
                };
                // A core, and a pixel with three or more neighbours that
                // touches a core, belong to a junction; each piece keeps its
                // own in the scan's order.
                near.Start(y0);
                for (int y = y0; y <= y1; y++, near.Next()) {
                    const uint64_t *coresNear[3] = {coreRow(y - 1), coreRow(y), coreRow(y + 1)};
                    for (int64_t w = 0; w < words; w++) {
                        // The cores and their neighbours among these 64 pixels.
                        uint64_t reach = 0;
                        for (const uint64_t *r : coresNear)
                            if (r) {
                                const uint64_t c = r[w], before = w > 0 ? r[w - 1] : 0, after = w + 1 < words ? r[w + 1] : 0;
                                reach |= c | c >> 1 | before << 63 | c << 1 | after >> 63;
                            }
                        if (!reach)
                            continue;
                        const uint64_t centre = near.Centre(w) & reach;
                        if (!centre)
                            continue;
                        const auto around = near.Neighbours(w);
                        for (uint64_t more = centre & near.ThreeOrMore(around); more;) {
                            const int i = __builtin_clzll(more);
                            more &= ~(uint64_t{1} << (63 - i));
                            const int x = static_cast<int>(area.left + w * 64 + i);
                            const int runs = coresNear[1][w] >> (63 - i) & 1 ? kNeighbourhoods.coreRuns[around.Ring(i)] : 0;
                            mine.push_back(Pixel{Key(x, y), std::max(runs, 1)});
                        }
                    }
                }
            } catch (const std::bad_alloc &) {
                failed = true;
            }
        });
        if (failed)
            return false;
        // Each junction pixel's runs (1 for no core), by its index.
        std::vector<unsigned char> runs;
        try {
            size_t kept = 0;
            for (const std::vector<Pixel> &mine : found)
                kept += mine.size();
            // Junction pixels are indexed in 32 bits (a sheet of more than
            // four thousand million of them is beyond any scan's memory
            // anyway): refused as memory the run cannot have.
            if (kept >= std::numeric_limits<uint32_t>::max())
                throw std::bad_alloc();
            runs.reserve(kept);
            m_keys.reserve(kept);
            m_node.resize(kept);
        } catch (const std::bad_alloc &) {
            m_keys = std::vector<uint64_t>();
            m_node = std::vector<uint32_t>();
            return false;
        }
        // Only now, all of them found on the whole skeleton, out of the image
        // (each piece clears its own rows).
        ForEachPiece(pieces, 0, [&](int64_t piece) {
            Pix writer = pix;
            for (const Pixel &p : found[static_cast<size_t>(piece)])
                writer.Clear(static_cast<int>(p.key & 0xFFFFFFFFu), static_cast<int>(p.key >> 32));
        });
        // The pieces are in the scan's order, and so are their pixels.
        for (const std::vector<Pixel> &mine : found)
            for (const Pixel &p : mine) {
                runs.push_back(static_cast<unsigned char>(p.runs));
                m_keys.push_back(p.key);
            }
        found = std::vector<std::vector<Pixel>>();
        try {
            IndexRows(area);
            Group(runs);
        } catch (const std::bad_alloc &) {
            *this = SkeletonNodes();
            return false;
        }
        return true;
    }

    // The nodes that the pixel (x, y) touches, in the order of the steps,
    // each once; at most two (a pixel of a line has at most two neighbours
    // that count).
    int NodesTouching(int x, int y, POINT node[2]) const
    {
        // The node of each neighbour, by row and column (-1 for none): each
        // row's junction pixels are searched once.
        int64_t at[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
        bool any = false;
        for (int dy = -1; dy <= 1; dy++) {
            if (!RowHasAny(y + dy))
                continue;
            const size_t r = static_cast<size_t>(y + dy - m_top);
            const auto last = m_keys.begin() + m_rowStart[r + 1];
            auto it = std::lower_bound(m_keys.begin() + m_rowStart[r], last, Key(std::max(x - 1, 0), y + dy));
            for (; it != last && *it <= Key(x + 1, y + dy); ++it) {
                const int dx = static_cast<int>(*it & 0xFFFFFFFFu) - x;
                if (dx != 0 || dy != 0) {
                    at[dy + 1][dx + 1] = m_node[static_cast<size_t>(it - m_keys.begin())];
                    any = true;
                }
            }
        }
        if (!any)
            return 0;
        int n = 0;
        for (int i = 0; i < 8 && n < 2; i++) {
            const int64_t k = at[kStepDy[i] + 1][kStepDx[i] + 1];
            if (k < 0)
                continue;
            const POINT p = PointOf(m_keys[static_cast<size_t>(k)]);
            if (n == 0 || p.x != node[0].x || p.y != node[0].y)
                node[n++] = p;
        }
        return n;
    }

private:
    struct Pixel {
        uint64_t key;
        int runs;
    };

    // Where each row's junction pixels begin among the keys (the keys are in
    // the scan's order), so that a look-up searches one short row.
    void IndexRows(const AreaBounds &area)
    {
        m_top = area.top;
        m_rowStart.assign(static_cast<size_t>(static_cast<int64_t>(area.bottom) - area.top + 2), 0);
        size_t i = 0;
        for (size_t r = 0; r + 1 < m_rowStart.size(); r++) {
            m_rowStart[r] = static_cast<uint32_t>(i);
            const uint64_t nextRow = static_cast<uint64_t>(static_cast<uint32_t>(m_top + static_cast<int>(r) + 1)) << 32;
            while (i < m_keys.size() && m_keys[i] < nextRow)
                i++;
        }
        m_rowStart.back() = static_cast<uint32_t>(i);
    }
    static POINT PointOf(uint64_t key) { return POINT{static_cast<int>(key & 0xFFFFFFFFu), static_cast<int>(key >> 32)}; }
    bool RowHasAny(int y) const
    {
        if (y < m_top || m_rowStart.empty() || static_cast<int64_t>(y) - m_top + 1 >= static_cast<int64_t>(m_rowStart.size()))
            return false;
        return m_rowStart[static_cast<size_t>(y - m_top)] != m_rowStart[static_cast<size_t>(y - m_top) + 1];
    }
    static uint64_t Key(int x, int y)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32 | static_cast<uint32_t>(x);
    }

    // Three rows of the area as 64-pixel words (as Word reads them), the
    // row above, the row and the row below, moved down a row at a time: each
    // word of the area is read once, and the words of a pixel's neighbours
    // are shifts of the three.
    template <class Pix> class RowWords {
    public:
        RowWords(const Pix &pix, int64_t words) : m_pix(pix), m_words(words) {}
        // At row y (std::bad_alloc when memory runs out).
        void Start(int y)
        {
            // A word of nothing either side of each row.
            m_buffer.assign(static_cast<size_t>(3 * (m_words + 2)), 0);
            for (int k = 0; k < 3; k++)
                m_row[k] = m_buffer.data() + k * (m_words + 2) + 1;
            m_y = y;
            Load(m_row[0], y - 1);
            Load(m_row[1], y);
            Load(m_row[2], y + 1);
        }
        void Next()
        {
            std::swap(m_row[0], m_row[1]);
            std::swap(m_row[1], m_row[2]);
            m_y++;
            Load(m_row[2], m_y + 1);
        }
        uint64_t Centre(int64_t w) const { return m_row[1][w]; }
        // The words of the eight neighbours of the pixels of word w, in the
        // order of the ring.
        struct Around {
            uint64_t n[8];
            // The ring of the pixel i of the word (0 the first).
            int Ring(int i) const
            {
                const int p = 63 - i;
                int r = 0;
                for (int k = 0; k < 8; k++)
                    r |= static_cast<int>(n[k] >> p & 1) << k;
                return r;
            }
        };
        Around Neighbours(int64_t w) const
        {
            auto west = [&](const uint64_t *r) { return r[w] >> 1 | r[w - 1] << 63; };
            auto east = [&](const uint64_t *r) { return r[w] << 1 | r[w + 1] >> 63; };
            // E, NE, N, NW, W, SW, S, SE.
            return Around{{east(m_row[1]), east(m_row[0]), m_row[0][w], west(m_row[0]), west(m_row[1]), west(m_row[2]),
                           m_row[2][w], east(m_row[2])}};
        }
        // Of the 64 pixels of the word, those with three or more set
        // neighbours: the eight neighbours' words added bit by bit.
        static uint64_t ThreeOrMore(const Around &around) { return ThreeOrMoreOf(around.n); }
        // Of the 64 pixels of the word, the cores (see Neighbourhoods), all
        // at once: three or more neighbours, and a 2 x 2 block or three or
        // more runs (places where an unset neighbour is followed by a set one
        // round the ring).
        static uint64_t Cores(const Around &around)
        {
            const uint64_t *n = around.n;
            uint64_t starts[8];
            for (int k = 0; k < 8; k++)
                starts[k] = ~n[k] & n[(k + 1) % 8];
            const uint64_t block = (n[0] & n[1] & n[2]) | (n[2] & n[3] & n[4]) | (n[4] & n[5] & n[6]) | (n[6] & n[7] & n[0]);
            return ThreeOrMoreOf(n) & (block | ThreeOrMoreOf(starts));
        }
        // Of 64 bit places, those set in three or more of the eight words.
        static uint64_t ThreeOrMoreOf(const uint64_t *words)
        {
            const uint64_t a = words[0], b = words[1], c = words[2], d = words[3], e = words[4], f = words[5],
                           g = words[6], h = words[7];
            auto majority = [](uint64_t p, uint64_t q, uint64_t r) { return (p & q) | (p & r) | (q & r); };
            // Ones and twos of a + b + c, d + e + f and g + h, then of the three ones.
            const uint64_t ones1 = a ^ b ^ c, twos1 = majority(a, b, c);
            const uint64_t ones2 = d ^ e ^ f, twos2 = majority(d, e, f);
            const uint64_t ones3 = g ^ h, twos3 = g & h;
            const uint64_t ones = ones1 ^ ones2 ^ ones3, twos4 = majority(ones1, ones2, ones3);
            // The sum is ones + 2 x (the twos set): three or more when two twos
            // are set, or one and the one.
            const uint64_t anyTwo = twos1 | twos2 | twos3 | twos4;
            const uint64_t twoTwos = (twos1 & (twos2 | twos3 | twos4)) | (twos2 & (twos3 | twos4)) | (twos3 & twos4);
            return twoTwos | (anyTwo & ones);
        }

    private:
        void Load(uint64_t *row, int y) const
        {
            for (int64_t w = 0; w < m_words; w++)
                row[w] = m_pix.Word(static_cast<int>(m_pix.area.left + w * 64), y);
        }
        const Pix &m_pix;
        int64_t m_words;
        std::vector<uint64_t> m_buffer;
        uint64_t *m_row[3] = {nullptr, nullptr, nullptr};
        int m_y = 0;
    };

    // The pixels with three or more neighbours that touch a core (see
    // Neighbourhoods) belong to its junction as well: the branches leave
    // from them.

    // Clumps of touching junction pixels, each with its node. A clump that
    // fits in 3 x 3 pixels is one node. A larger one (junctions a pixel or
    // two apart, as round the pinholes of a bold glyph) is shared out into
    // nodes that each fit in 3 x 3 pixels: its cores join while their node
    // still fits, every other pixel joins the node of the first core it
    // touches, and the nodes are linked by bridges (a spanning tree, in the
    // scan's order), so that no branch runs far across the clump to its
    // node and the clump still holds together.
    void Group(const std::vector<unsigned char> &runs)
    {
        const size_t n = runs.size();
        auto xOf = [&](size_t i) { return static_cast<int>(m_keys[i] & 0xFFFFFFFFu); };
        auto yOf = [&](size_t i) { return static_cast<int>(m_keys[i] >> 32); };
        // The arrays below, one element per junction pixel, are left unset
        // by their allocation and filled on every core (ForEachIndex), so
        // that their pages are first touched there and not one by one here;
        // the arrays of a step done with serve the next ones (a fresh page
        // costs far more than the work on it). A node's sums and best pixel
        // (below) take the place of its box once the nodes are joined.
        struct NodeSums {
            int32_t x, y, count;
            uint32_t best;
        };
        union Cell {
            RECT box;
            NodeSums sums;
        };
        struct Sets {
            std::unique_ptr<uint32_t[]> parent;
            std::unique_ptr<Cell[]> cell;
            uint32_t Root(uint32_t i)
            {
                while (parent[i] != i)
                    i = parent[i] = parent[parent[i]];
                return i;
            }
            bool Fits(uint32_t a, uint32_t b) const
            {
                const RECT &p = cell[a].box, &q = cell[b].box;
                return std::max(p.right, q.right) - std::min(p.left, q.left) <= 2 &&
                       std::max(p.bottom, q.bottom) - std::min(p.top, q.top) <= 2;
            }
            void Join(uint32_t a, uint32_t b) // roots
            {
                if (a == b)
                    return;
                const uint32_t keep = std::min(a, b), gone = std::max(a, b);
                parent[gone] = keep;
                const RECT p = cell[a].box, q = cell[b].box;
                cell[keep].box = RECT{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                                      std::max(p.bottom, q.bottom)};
            }
        };
        Sets clump, node;
        clump.parent.reset(new uint32_t[n]);
        clump.cell.reset(new Cell[n]);
        node.parent.reset(new uint32_t[n]);
        node.cell.reset(new Cell[n]);
        ForEachIndex(n, [&](size_t i) {
            clump.parent[i] = node.parent[i] = static_cast<uint32_t>(i);
            clump.cell[i].box = node.cell[i].box = RECT{xOf(i), yOf(i), xOf(i), yOf(i)};
        });
        // Each pixel's neighbours met before it in the scan (NW, N, NE, W),
        // looked up once (-1 for none), in the row above through the rows'
        // index, on every core.
        const POINT before[] = {POINT{-1, -1}, POINT{0, -1}, POINT{1, -1}, POINT{-1, 0}};
        std::unique_ptr<std::array<int32_t, 4>[]> earlier(new std::array<int32_t, 4>[n]);
        const int64_t kPerPiece = 4096;
        ForEachPiece((static_cast<int64_t>(n) + kPerPiece - 1) / kPerPiece, 0, [&](int64_t piece) {
            const size_t end = std::min(n, static_cast<size_t>((piece + 1) * kPerPiece));
            for (size_t i = static_cast<size_t>(piece * kPerPiece); i < end; i++) {
                std::array<int32_t, 4> &e = earlier[i];
                e.fill(-1);
                const int x = xOf(i), y = yOf(i);
                if (y > 0 && RowHasAny(y - 1)) {
                    const size_t r = static_cast<size_t>(y - 1 - m_top);
                    const auto last = m_keys.begin() + m_rowStart[r + 1];
                    for (auto it = std::lower_bound(m_keys.begin() + m_rowStart[r], last, Key(std::max(x - 1, 0), y - 1));
                         it != last && *it <= Key(x + 1, y - 1); ++it)
                        for (int k = 0; k < 3; k++)
                            if (*it == Key(x + before[k].x, y + before[k].y))
                                e[static_cast<size_t>(k)] = static_cast<int32_t>(it - m_keys.begin());
                }
                // The pixel to the west is the one before in the scan, when it is one.
                if (i > 0 && m_keys[i - 1] + 1 == m_keys[i] && x > 0)
                    e[3] = static_cast<int32_t>(i - 1);
            }
        });
        for (size_t i = 0; i < n; i++)
            for (const int32_t j : earlier[i])
                if (j >= 0)
                    clump.Join(clump.Root(static_cast<uint32_t>(i)), clump.Root(static_cast<uint32_t>(j)));
        auto compact = [&](size_t i) {
            const RECT &b = clump.cell[clump.Root(static_cast<uint32_t>(i))].box;
            return b.right - b.left <= 2 && b.bottom - b.top <= 2;
        };
        auto core = [&](size_t i) { return runs[i] >= 2; };
        for (size_t i = 0; i < n; i++)
            for (const int32_t j : earlier[i]) {
                if (j < 0)
                    continue;
                const uint32_t a = node.Root(static_cast<uint32_t>(i)), b = node.Root(static_cast<uint32_t>(j));
                if (compact(i) || (core(i) && core(static_cast<size_t>(j)) && node.Fits(a, b)))
                    node.Join(a, b);
            }
        // The row below is walked along with the scan as the row above was.
        size_t below = 0;
        for (size_t i = 0; i < n; i++) {
            if (compact(i) || core(i))
                continue;
            const int x = xOf(i), y = yOf(i);
            // The neighbours in the order of the steps.
            int64_t around[8] = {earlier[i][1], earlier[i][3], -1, -1, earlier[i][0], earlier[i][2], -1, -1};
            if (i + 1 < n && m_keys[i + 1] == Key(x + 1, y))
                around[2] = static_cast<int64_t>(i) + 1;
            const uint64_t last = Key(x + 1, y + 1);
            for (below = std::max(below, i + 1); below < n && m_keys[below] < Key(std::max(x - 1, 0), y + 1);)
                below++;
            for (size_t j = below; j < n && m_keys[j] <= last; j++)
                for (int k = 3; k < 8; k++)
                    if (kStepDy[k] == 1 && m_keys[j] == Key(x + kStepDx[k], y + 1))
                        around[k] = static_cast<int64_t>(j);
            for (int k = 0; k < 8; k++) {
                const int64_t j = around[k];
                if (j >= 0 && core(static_cast<size_t>(j))) {
                    node.Join(node.Root(static_cast<uint32_t>(i)), node.Root(static_cast<uint32_t>(j)));
                    break;
                }
            }
        }
        // Each node's centre, then its best pixel; a node's root is its
        // first pixel, so its sums sit there. The sums are of the offsets
        // from the root and the distances are compared as whole numbers
        // (each scaled by the node's count): the choice between pixels at the
        // same distance then falls to the scan's order wherever the node lies
        // on the sheet, not to the rounding of its position. A node spans at
        // most 5 x 5 pixels (cores within 3 x 3, the other pixels touching
        // them), so the products stay far inside 64 bits.
        std::vector<uint32_t> &owner = m_node;
        for (size_t i = 0; i < n; i++)
            owner[i] = node.Root(static_cast<uint32_t>(i));
        Cell *const sums = node.cell.get();
        ForEachIndex(n, [&](size_t i) { sums[i].sums = NodeSums{0, 0, 0, static_cast<uint32_t>(i)}; });
        for (size_t i = 0; i < n; i++) {
            NodeSums &s = sums[owner[i]].sums;
            s.x += xOf(i) - xOf(owner[i]);
            s.y += yOf(i) - yOf(owner[i]);
            s.count++;
        }
        auto offCentre = [&](size_t i) {
            const NodeSums &s = sums[owner[i]].sums;
            const int64_t dx = static_cast<int64_t>(xOf(i) - xOf(owner[i])) * s.count - s.x,
                          dy = static_cast<int64_t>(yOf(i) - yOf(owner[i])) * s.count - s.y;
            return dx * dx + dy * dy;
        };
        auto best = [&](size_t root) -> uint32_t & { return sums[root].sums.best; };
        for (size_t i = 0; i < n; i++) {
            uint32_t &b = best(owner[i]);
            if (runs[i] > runs[b] ||
                (runs[i] == runs[b] && offCentre(i) < offCentre(b)))
                b = static_cast<uint32_t>(i);
        }
        // Bridges between the nodes of a clump, where their pixels touch
        // (the nodes' sets are done with: the links take their places).
        Sets &linked = node;
        ForEachIndex(n, [&](size_t i) { linked.parent[i] = static_cast<uint32_t>(i); });
        for (size_t i = 0; i < n; i++) {
            if (compact(i))
                continue;
            for (const int32_t j : earlier[i]) {
                if (j < 0)
                    continue;
                const uint32_t a = linked.Root(owner[i]), b = linked.Root(owner[static_cast<size_t>(j)]);
                if (a == b)
                    continue;
                linked.parent[std::max(a, b)] = std::min(a, b);
                const size_t from = best(owner[static_cast<size_t>(j)]), to = best(owner[i]);
                m_bridges.push_back(std::make_pair(POINT{xOf(from), yOf(from)}, POINT{xOf(to), yOf(to)}));
            }
        }
        for (size_t i = 0; i < n; i++)
            m_node[i] = best(owner[i]);
    }

public:
    // The lines between the nodes of large clumps.
    const std::vector<std::pair<POINT, POINT>> &Bridges() const { return m_bridges; }

private:
    std::vector<std::pair<POINT, POINT>> m_bridges;
    std::vector<uint64_t> m_keys; // the junction pixels in the scan's order
    std::vector<uint32_t> m_node; // for each, the index of its node's pixel
    int m_top = 0;
    std::vector<uint32_t> m_rowStart; // per row of the area and one more
};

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
    auto next = [&](int cx, int cy, int px, int py, int *nx, int *ny) {
        const int ring = pix.Ring(cx, cy);
        int i = kNeighbourhoods.firstStep[ring];
        if (i == 8)
            return false;
        if (i >= 4 && (ring & (ring - 1)))
            for (int k = i; k < 8; k++) {
                const int x = cx + kStepDx[k], y = cy + kStepDy[k];
                if (pix.Get(x, y) && (std::abs(x - px) > 1 || std::abs(y - py) > 1)) {
                    i = k;
                    break;
                }
            }
        *nx = cx + kStepDx[i];
        *ny = cy + kStepDy[i];
        return true;
    };
    auto follow = [&](int &cx, int &cy) {
        int nx, ny, px = cx, py = cy;
        while (next(cx, cy, px, py, &nx, &ny)) {
            pix.Clear(cx, cy);
            px = cx;
            py = cy;
            cx = nx;
            cy = ny;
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
    const POINT first = line->FirstPixel(), last = line->LastPixel();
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

// A place where the scan met a set pixel and started tracing, and the
// number of lines traced from it.
struct ScanStart {
    int y, x;
    int64_t lines;
};

// Where traced lines go: new lines at the end of a list, made like the
// template (or as the list makes them without one). The starts are noted
// when asked for.
struct LineSink {
    explicit LineSink(CChainList *to, const CChain *like = nullptr, std::vector<ScanStart> *noted = nullptr)
        : list(to), tmpl(like), starts(noted)
    {
    }
    CChainList *list;
    const CChain *tmpl;
    std::vector<ScanStart> *starts;
    std::vector<CPointf> points;
    int64_t kept = 0;
    // With makers set, lines are followed as steps (stepLine) and the lines
    // kept are only gathered, their steps in blocks that the makers make
    // into lines on the other cores while the scan goes on; MakeGathered
    // waits for the last of them.
    LineMakers *makers = nullptr;
    StepLine stepLine;

    // Keeps the line just followed when it has more than one point, without
    // its collinear vertices; false when memory ran out.
    bool Keep()
    {
        if (makers)
            return stepLine.Points() < 2 || Gather();
        if (points.size() < 2)
            return true;
        CChain *line = tmpl ? list->NewChainLike(tmpl) : list->NewChain();
        if (!line)
            return false;
        try {
            line->SetPoints(std::vector<CPointf>(points.begin(), points.end()));
        } catch (const std::bad_alloc &) {
            list->DeleteAt(std::prev(list->end()));
            return false;
        }
        Tidy(*line);
        kept++;
        return true;
    }

    // Makes the gathered lines, in order, at the end of the list (all of
    // them, or none when memory runs out: false).
    bool MakeGathered()
    {
        if (current && !makers->Hand(std::move(current)))
            return false;
        return makers->Finish(list);
    }

private:
    std::unique_ptr<StepBlock> current;

    bool Gather()
    {
        const std::vector<unsigned char> &steps = stepLine.steps;
        try {
            if (current && current->steps.capacity() - current->steps.size() < steps.size() &&
                !makers->Hand(std::move(current)))
                return false;
            if (!current) {
                current = std::make_unique<StepBlock>();
                current->steps.reserve(std::max(StepBlock::kSteps, steps.size()));
            }
            const size_t begin = current->steps.size();
            current->steps.insert(current->steps.end(), steps.begin(), steps.end());
            current->lines.push_back(StepBlock::Line{begin, current->steps.size(), stepLine.firstX, stepLine.firstY,
                                                     stepLine.hasHead, stepLine.hasTail, stepLine.head,
                                                     stepLine.tail});
        } catch (const std::bad_alloc &) {
            return false;
        }
        kept++;
        return true;
    }

public:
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
            if (sink.makers) {
                LineSteps line(sink.stepLine);
                TracePath(pix, nodes, &line, x, y);
            } else {
                LinePoints line(sink.points);
                TracePath(pix, nodes, &line, x, y);
            }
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
    if (progress.Cancelled()) {
        cancelled = true;
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread driver;
    try {
        driver = std::thread([&] {
            ForEachPiece(count, 0, work);
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_one();
        });
    } catch (const std::system_error &) {
        ForEachPiece(count, 0, work);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    while (!done) {
        finished.wait_for(lock, std::chrono::milliseconds(30));
        lock.unlock();
        progress.SetPos(position());
        if (progress.Cancelled())
            cancelled = true;
        lock.lock();
    }
    lock.unlock();
    driver.join();
}

// The lines of one band of rows, traced on its own.
struct BandLines {
    CChainList lines;
    std::vector<ScanStart> starts;
    bool outOfMemory = false;
};

// After a scan that ran to its end, the bridges of the large junction
// clumps follow the traced lines; a scan out of memory says so.
void FinishScan(ScanEnd end, const SkeletonNodes &nodes, CChainList *list, const CChain *tmpl)
{
    if (end == ScanEnd::OutOfMemory)
        OutOfMemory();
    if (end != ScanEnd::Done)
        return;
    for (const std::pair<POINT, POINT> &bridge : nodes.Bridges()) {
        CChain *line = tmpl ? list->NewChainLike(tmpl) : list->NewChain();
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

// Rows per band at the least when the bands follow the cores.
const int kMinBandRows = 64;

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
//   own; the bands run at the same time.
// - The plane of moved parts is traced by one scan over the whole area.
// - The lines go to the list in the order of their starts.
template <class Pix> BOOL TraceInBands(Pix whole, CChainList *list, const SkeletonNodes &nodes, int bands)
{
    const AreaBounds area = whole.area;
    const int height = area.bottom - area.top + 1;
    // New lines are made as the list's NewChain makes them.
    std::unique_ptr<CChain> tmpl;
    try {
        tmpl = std::make_unique<CChain>(list->CurrentWidth(), list->CurrentId(),
                                        list->m_idColors.GetColor(TruncToInt(list->CurrentId())));
    } catch (const std::bad_alloc &) {
    }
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
    // The bar goes over the rows twice: traced in the bands, then scanned
    // for the parts across bands.
    CZelProgress progress;
    progress.SetRange(0, 2 * height);
    progress.SetStep(1);
    if (!tmpl || out.empty() || !plane.Alloc(planeRowBytes * (area.bottom + 1), GHND)) {
        LineSink sink(list);
        FinishScan(ScanArea(whole, nodes, sink, ProgressRows(progress)), nodes, list, tmpl.get());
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
        return TRUE;

    // Each band moves its parts that reach across its edges, then traces
    // the rest (each band reads and writes only its own rows).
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
            LineSink sink(&mine.lines, tmpl.get(), &mine.starts);
            mine.outOfMemory = ScanArea(pix, nodes, sink, bandRow) == ScanEnd::OutOfMemory;
        } catch (const std::bad_alloc &) {
            mine.outOfMemory = true;
        }
    }, progress, rowsDoneSoFar, cancelled);
    seeds.clear();
    seeds.shrink_to_fit();
    if (cancelled)
        return TRUE;

    // The parts that reach across bands, over the whole area.
    BandLines across;
    bool outOfMemory = false;
    {
        LineMakers makers(tmpl.get());
        LineSink sink(&across.lines, tmpl.get(), &across.starts);
        sink.makers = &makers;
        progress.SetPos(height);
        ScanEnd end;
        try {
            end = ScanArea(moved, nodes, sink, ProgressRows(progress));
        } catch (const std::bad_alloc &) {
            end = ScanEnd::OutOfMemory;
        }
        if (end == ScanEnd::Cancelled)
            return TRUE;
        outOfMemory = end == ScanEnd::OutOfMemory;
        if (!sink.MakeGathered()) {
            outOfMemory = true;
            across.starts.clear();
        }
    }
    plane.Release();

    // Merged in the order of the starts (the bands' starts, one band after
    // the other, are in that order already).
    auto moveLines = [list](CChainList &from, int64_t count) {
        for (int64_t i = 0; i < count; i++)
            list->AddTail(from.Detach(from.begin()));
        if (count > 0)
            list->MarkModified();
    };
    size_t a = 0;
    for (const std::unique_ptr<BandLines> &band : out) {
        outOfMemory = outOfMemory || band->outOfMemory;
        for (const ScanStart &s : band->starts) {
            for (; a < across.starts.size() &&
                   (across.starts[a].y < s.y || (across.starts[a].y == s.y && across.starts[a].x < s.x));
                 a++)
                moveLines(across.lines, across.starts[a].lines);
            moveLines(band->lines, s.lines);
        }
        band.get()->lines.DeleteAll();
    }
    for (; a < across.starts.size(); a++)
        moveLines(across.lines, across.starts[a].lines);
    FinishScan(outOfMemory ? ScanEnd::OutOfMemory : ScanEnd::Done, nodes, list, tmpl.get());
    return TRUE;
}

template <class Pix> BOOL TraceArea(Pix pix, CChainList *list, int bands)
{
    // Without the memory for the junctions, lines run on through them.
    SkeletonNodes nodes;
    if (!nodes.Find(pix))
        nodes = SkeletonNodes();
    const int height = pix.area.bottom - pix.area.top + 1;
    if (bands <= 0)
        bands = std::min(UsableCores(), height / kMinBandRows);
    bands = std::min(bands, height);
    if (bands > 1)
        return TraceInBands(pix, list, nodes, bands);
    LineSink sink(list);
    CZelProgress progress;
    progress.SetRange(0, height);
    progress.SetStep(1);
    FinishScan(ScanArea(pix, nodes, sink, ProgressRows(progress)), nodes, list, nullptr);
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
