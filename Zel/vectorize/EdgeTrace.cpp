#include "vectorize/EdgeTrace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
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
    // Bit i of a byte is the pixel 7 - i of the row's byte.
    unsigned char reversed[256];
    for (int v = 0; v < 256; v++) {
        int r = 0;
        for (int k = 0; k < 8; k++)
            r |= ((v >> k) & 1) << (7 - k);
        reversed[v] = static_cast<unsigned char>(r);
    }
    const int64_t w = static_cast<int64_t>(m_area.right) - m_area.left + 1;
    const int64_t words = m_tracedWords - 1;
    const int shift = m_area.left & 7;
    const int64_t firstByte = m_area.left >> 3;
    const int64_t lastByte = m_area.right >> 3;
    // The row's foreground from the area's left edge, and the words of
    // bytes from firstByte on it is cut from; both end in words of 0.
    std::vector<uint64_t> fg(static_cast<size_t>(words + 1)), raw(static_cast<size_t>(words + 2));
    const uint64_t lastMask = (w & 63) ? (uint64_t{1} << (w & 63)) - 1 : ~uint64_t{0};

    CZelProgress progress;
    progress.SetRange(0, m_height / 20);
    progress.SetStep(1);
    for (int y = m_area.top; y <= m_area.bottom; y++) {
        if (y % 20 == 0) {
            progress.StepIt();
            if (progress.Cancelled())
                return TRUE;
        }
        const unsigned char *row = m_bits + y * m_stride;
        std::fill(raw.begin(), raw.end(), 0);
        bool any = false;
        for (int64_t j = firstByte; j <= lastByte; j++) {
            if (!row[j])
                continue;
            const int64_t bit = 8 * (j - firstByte);
            raw[static_cast<size_t>(bit >> 6)] |= static_cast<uint64_t>(reversed[row[j]]) << (bit & 63);
            any = true;
        }
        if (!any)
            continue;
        for (int64_t k = 0; k < words; k++)
            fg[static_cast<size_t>(k)] =
                shift ? (raw[static_cast<size_t>(k)] >> shift) | (raw[static_cast<size_t>(k + 1)] << (64 - shift))
                      : raw[static_cast<size_t>(k)];
        fg[static_cast<size_t>(words - 1)] &= lastMask;
        const uint64_t *traced = m_traced.get() + (y - m_area.top) * m_tracedWords;
        for (int64_t k = 0; k < words; k++) {
            const uint64_t cur = fg[static_cast<size_t>(k)];
            if (!cur)
                continue;
            const uint64_t left = (cur << 1) | (k > 0 ? fg[static_cast<size_t>(k - 1)] >> 63 : 0);
            const uint64_t right = (cur >> 1) | (fg[static_cast<size_t>(k + 1)] << 63);
            const uint64_t open = cur & ~left & right;
            uint64_t passed = 0; // the word's bits up to the last start traced
            for (;;) {
                const uint64_t rightTraced = (traced[k] >> 1) | (traced[k + 1] << 63);
                const uint64_t starts = open & ~traced[k] & ~rightTraced & ~passed;
                if (!starts)
                    break;
                const int b = __builtin_ctzll(starts);
                passed = b == 63 ? ~uint64_t{0} : (uint64_t{2} << b) - 1;
                if (!TraceOutlineFrom(static_cast<int>(m_area.left + 64 * k + b), y, id))
                    return FALSE;
            }
        }
    }
    return TRUE;
}

BOOL CEdgeTrace::TraceAll(int id)
{
    if (m_bitsPerPixel == 1 && m_bits)
        return TraceAllBits(id);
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
        const unsigned char *row = m_bits ? m_bits + static_cast<int64_t>(y) * m_stride + m_area.left : nullptr;
        for (int x = m_area.left; x <= m_area.right; x++) {
            if (row)
                x = m_area.left + SkipEmpty(row, x - m_area.left, m_area.right - m_area.left);
            if (x > m_area.right)
                break;
            if (Get(x, y) != 1 || Get(x - 1, y) != 0 || Get(x + 1, y) != 1)
                continue;
            if (!TraceOutlineFrom(x, y, id))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL CEdgeTrace::TraceOutlineFrom(int x, int y, int id)
{
    CChain *line = m_list->NewChain();
    if (!line) {
        Ui().Message("Out of memory.", MsgIcon::Error, "");
        return FALSE;
    }
    line->m_id = static_cast<float>(id);
    TraceOutline(x, y, line);
    line->RecalcRect();
    MarkTraced(line);
    SimplifyPolyline(line, 0.6);
    return TRUE;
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
