#include "vectorize/SkeletonTrace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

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

// Eight bytes of memory as one number, to pass over empty stretches of a row.
uint64_t Load8(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// NextInk(x, y, end): the first x' from x on (before end, inside the area's
// columns) whose pixel is set, or end.
struct Bytes8 {
    CRasterImage &img;
    AreaBounds area;
    bool Get(int x, int y) const
    {
        return area.Inside(x, y) && img.pixels[static_cast<int64_t>(y) * img.width + x] != 0;
    }
    void Clear(int x, int y)
    {
        if (area.Inside(x, y))
            img.pixels[static_cast<int64_t>(y) * img.width + x] = 0;
    }
    int NextInk(int x, int y, int end) const
    {
        const unsigned char *row = img.pixels + static_cast<int64_t>(y) * img.width;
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
    CRasterImage &img;
    AreaBounds area;
    int64_t rowBytes;
    Bits1(CRasterImage &image, const AreaBounds &bounds) : img(image), area(bounds), rowBytes(image.GetRowBytes()) {}
    bool Get(int x, int y) const
    {
        return area.Inside(x, y) && (img.pixels[static_cast<int64_t>(y) * rowBytes + (x >> 3)] >> (7 - (x & 7)) & 1);
    }
    void Clear(int x, int y)
    {
        if (area.Inside(x, y))
            img.pixels[static_cast<int64_t>(y) * rowBytes + (x >> 3)] &= static_cast<unsigned char>(~(0x80 >> (x & 7)));
    }
    int NextInk(int x, int y, int end) const
    {
        const unsigned char *row = img.pixels + static_cast<int64_t>(y) * rowBytes;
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

// Neighbour offsets in the order the next step is chosen: the four side
// neighbours before the diagonal ones (N, W, E, S, NW, NE, SW, SE).
const int kStepDx[8] = {0, -1, 1, 0, -1, 1, -1, 1};
const int kStepDy[8] = {-1, 0, 0, 1, -1, -1, 1, 1};

// The ring walked for the crossing number: E, NE, N, NW, W, SW, S, SE.
const int kRingDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kRingDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

template <class Pix> int CrossingNumber(const Pix &pix, int x, int y)
{
    bool v[8];
    for (int i = 0; i < 8; i++)
        v[i] = pix.Get(x + kRingDx[i], y + kRingDy[i]);
    int c = 0;
    for (int i = 0; i < 8; i++)
        if (!v[i] && v[(i + 1) % 8])
            c++;
    return c;
}

template <class Pix> bool NextPixel(const Pix &pix, int x, int y, int *nx, int *ny)
{
    for (int i = 0; i < 8; i++)
        if (pix.Get(x + kStepDx[i], y + kStepDy[i])) {
            *nx = x + kStepDx[i];
            *ny = y + kStepDy[i];
            return true;
        }
    return false;
}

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
template <class Pix>
void TraceLine(Pix pix, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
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

// Keeps a traced line of more than one point, without its collinear
// vertices; drops a one-point line (always the last of the list).
void FinishLine(CChainList *list, CChain *line)
{
    if (line->GetCount() > 1) {
        line->Generalize(0.0f);
        line->RecalcRect();
    } else {
        list->DeleteAt(std::prev(list->end()));
    }
}

template <class Pix>
BOOL TraceArea(Pix pix, CChainList *list, int left, int top, int width, int height, JunctionLookup lookup)
{
    JunctionStack stack(lookup);
    CZelProgress progress;
    progress.SetRange(0, height);
    progress.SetStep(1);
    for (int y = top; y < top + height; y++) {
        progress.StepIt();
        // Stopped between rows, no line is left half traced.
        if (progress.Cancelled())
            return TRUE;
        // Between traces the junction stack is empty: only pixels that are
        // set start anything.
        for (int x = left; (x = pix.NextInk(x, y, left + width)) < left + width; x++) {
            CChain *line = list->NewChain();
            if (!line) {
                Ui().Message("Out of memory, vectorization aborted.", MsgIcon::None, "");
                return TRUE;
            }
            TraceLine(pix, line, x, y, stack, FALSE);
            FinishLine(list, line);
            while (!stack.Empty()) {
                const POINT j = stack.Pop();
                line = list->NewChain();
                if (!line) {
                    Ui().Message("Out of memory, vectorization aborted.", MsgIcon::None, "");
                    return TRUE;
                }
                TraceLine(pix, line, j.x, j.y, stack, TRUE);
                FinishLine(list, line);
            }
        }
    }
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

void JunctionStack::Push(POINT p)
{
    auto it = m_oldest.try_emplace(Key(p.x, p.y), Oldest{m_entries.size(), 0}).first;
    it->second.count++;
    m_entries.push_back(p);
}

POINT JunctionStack::Pop()
{
    const POINT p = m_entries.back();
    m_entries.pop_back();
    auto it = m_oldest.find(Key(p.x, p.y));
    if (--it->second.count == 0)
        m_oldest.erase(it);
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
            const auto it = m_oldest.find(Key(x + dx, y + dy));
            if (it != m_oldest.end() && it->second.index < best)
                best = it->second.index;
        }
    if (best == m_entries.size())
        return FALSE;
    *out = m_entries[best];
    return TRUE;
}

BOOL TraceSkeleton8(CRasterImage &image, CChainList *list, int left, int top, int width, int height,
                    JunctionLookup lookup)
{
    if (!image.pixels || image.bitsPerSample != 8 || !list)
        return FALSE;
    const AreaBounds area = LimitArea(image, left, top, width, height);
    return TraceArea(Bytes8{image, area}, list, area.left, area.top, area.right - area.left + 1,
                     area.bottom - area.top + 1, lookup);
}

BOOL TraceSkeleton1(CRasterImage &image, CChainList *list, int left, int top, int width, int height,
                    JunctionLookup lookup)
{
    if (!image.pixels || image.bitsPerSample != 1 || !list)
        return FALSE;
    const AreaBounds area = LimitArea(image, left, top, width, height);
    return TraceArea(Bits1{image, area}, list, area.left, area.top, area.right - area.left + 1,
                     area.bottom - area.top + 1, lookup);
}

void TraceSkeletonLine8(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
{
    TraceLine(Bytes8{image, ImageBounds(image)}, chain, x, y, stack, fromJunction);
}

void TraceSkeletonLine1(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
{
    TraceLine(Bits1{image, ImageBounds(image)}, chain, x, y, stack, fromJunction);
}
