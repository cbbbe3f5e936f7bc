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
}

int CEdgeTrace::Get(int x, int y) const
{
    if (!m_bits || x < m_area.left || y < m_area.top || x > m_area.right || y > m_area.bottom)
        return 0;
    return m_bits[static_cast<int64_t>(y - m_originY) * m_stride + (x - m_originX)];
}

void CEdgeTrace::Set(int x, int y, int value)
{
    if (!m_bits || x < m_area.left || y < m_area.top || x > m_area.right || y > m_area.bottom)
        return;
    m_bits[static_cast<int64_t>(y - m_originY) * m_stride + (x - m_originX)] = static_cast<unsigned char>(value);
}

BOOL CEdgeTrace::TraceAll(int id)
{
    if (m_bitsPerPixel == 1 && m_bits) {
        // The area's pixels are traced as bytes, so that a bi-level image
        // gives exactly the outlines, holes and islands in them included, of
        // the same pixels stored a byte each. The caller's bits stay as they are.
        if (m_area.right < m_area.left || m_area.bottom < m_area.top)
            return TRUE;
        const int64_t w = static_cast<int64_t>(m_area.right) - m_area.left + 1;
        const int64_t h = static_cast<int64_t>(m_area.bottom) - m_area.top + 1;
        std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[static_cast<size_t>(w * h)]);
        if (!bytes) {
            Ui().Message("Out of memory.", MsgIcon::Error, "");
            return FALSE;
        }
        // Eight pixels of a byte at a time: each bit value becomes a byte.
        uint64_t spread[256];
        for (int v = 0; v < 256; v++) {
            unsigned char eight[8];
            for (int k = 0; k < 8; k++)
                eight[k] = static_cast<unsigned char>((v >> (7 - k)) & 1);
            std::memcpy(&spread[v], eight, 8);
        }
        const int64_t rowBytes = (static_cast<int64_t>(m_width) + 7) / 8;
        for (int64_t y = 0; y < h; y++) {
            const unsigned char *row = m_bits + (m_area.top + y) * rowBytes;
            unsigned char *out = bytes.get() + y * w;
            int64_t i = 0;
            for (; i < w && ((m_area.left + i) & 7) != 0; i++) {
                const int64_t x = m_area.left + i;
                out[i] = static_cast<unsigned char>((row[x >> 3] >> (7 - (x & 7))) & 1);
            }
            for (; i + 8 <= w; i += 8)
                std::memcpy(out + i, &spread[row[(m_area.left + i) >> 3]], 8);
            for (; i < w; i++) {
                const int64_t x = m_area.left + i;
                out[i] = static_cast<unsigned char>((row[x >> 3] >> (7 - (x & 7))) & 1);
            }
        }
        unsigned char *const bits = m_bits;
        m_bits = bytes.get();
        m_bitsPerPixel = 8;
        m_originX = m_area.left;
        m_originY = m_area.top;
        m_stride = w;
        const BOOL done = TraceAll(id);
        m_bits = bits;
        m_bitsPerPixel = 1;
        m_originX = m_originY = 0;
        m_stride = (static_cast<int64_t>(m_width) + 7) / 8;
        return done;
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
        const unsigned char *row = m_bits ? m_bits + static_cast<int64_t>(y - m_originY) * m_stride + (m_area.left - m_originX) : nullptr;
        for (int x = m_area.left; x <= m_area.right; x++) {
            if (row)
                x = m_area.left + SkipEmpty(row, x - m_area.left, m_area.right - m_area.left);
            if (x > m_area.right)
                break;
            if (Get(x, y) != 1 || Get(x - 1, y) != 0 || Get(x + 1, y) != 1)
                continue;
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
        }
    }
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
