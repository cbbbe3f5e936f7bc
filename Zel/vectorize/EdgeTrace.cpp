#include "vectorize/EdgeTrace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vectorize/EdgeTable.h"
#include "vectorize/Simplify.h"

namespace {

// Direction codes 0..7: E, SE, S, SW, W, NW, N, NE (y grows downward).
const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// The first x from x on, up to last, that may hold a pixel of value 1 in a
// row of the bits: empty bytes (1 bit) or runs of eight empty bytes (8 bits)
// are passed over at once.
int SkipEmpty(const unsigned char *row, int bitsPerPixel, int x, int last)
{
    if (bitsPerPixel == 1) {
        while (x <= last && (x & 7) == 0 && last - x >= 7 && row[x >> 3] == 0)
            x += 8;
        return x;
    }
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
      m_bits(bits), m_list(list)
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
    if (m_bitsPerPixel == 1) {
        const unsigned char b = m_bits[static_cast<int64_t>(y) * ((m_width + 7) / 8) + x / 8];
        return (b >> (7 - x % 8)) & 1;
    }
    return m_bits[static_cast<int64_t>(y) * m_width + x];
}

void CEdgeTrace::Set(int x, int y, int value)
{
    if (!m_bits || m_bitsPerPixel != 8 || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_bits[static_cast<int64_t>(y) * m_width + x] = static_cast<unsigned char>(value);
}

BOOL CEdgeTrace::TraceAll(int id)
{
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
        const unsigned char *row =
            m_bits ? m_bits + static_cast<int64_t>(y) * (m_bitsPerPixel == 1 ? (m_width + 7) / 8 : m_width) : nullptr;
        for (int x = m_area.left; x <= m_area.right; x++) {
            if (row)
                x = SkipEmpty(row, m_bitsPerPixel, x, m_area.right);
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
    if (m_bitsPerPixel == 8) {
        for (const CPointf &p : chain->Points())
            Set(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f), 2);
        return;
    }
    if (chain->GetCount() == 0)
        return;
    // 1 bit: clear the outline's inside, holes and all, and the outline's own
    // pixels, so that no sliver of the region is traced again. The fill works
    // on a copy of the outline's bounding block only, with the outline moved
    // to the copy's origin: the same spans, without a pass over the image.
    CRectf b = chain->GetBoundsF();
    const int c0 = std::max(0, static_cast<int>(b.left)), r0 = std::max(0, static_cast<int>(b.top));
    const int c1 = std::min(m_width - 1, static_cast<int>(b.right)), r1 = std::min(m_height - 1, static_cast<int>(b.bottom));
    if (c1 >= c0 && r1 >= r0) {
        CRasterImage whole;
        whole.pixels = m_bits;
        whole.width = m_width;
        whole.height = m_height;
        whole.bitsPerSample = 1;
        CRasterImage block;
        block.width = c1 - c0 + 1;
        block.height = r1 - r0 + 1;
        block.bitsPerSample = 1;
        if (block.Alloc()) {
            whole.GetPackedBlock(c0, r0, block.pixels, block.width, block.height);
            CChainList one;
            CChain *moved = one.NewChain();
            for (const CPointf &p : chain->Points())
                moved->AddPoint(p.x - static_cast<float>(c0), p.y - static_cast<float>(r0));
            CEdgeTable table;
            if (table.Init(block.height)) {
                table.AddChains(&one);
                table.FillInsidePolygons(&block, 0);
            }
            // The image keeps only what the block kept: eight pixels at a time.
            const int64_t wholeRow = (static_cast<int64_t>(m_width) + 7) / 8, blockRow = (block.width + 7) / 8;
            const int shift = c0 & 7;
            for (int y = 0; y < block.height; y++) {
                const unsigned char *kept = block.pixels + y * blockRow;
                unsigned char *out = m_bits + (r0 + y) * wholeRow + (c0 >> 3);
                for (int64_t i = 0; i < blockRow; i++) {
                    // Pixels of the block's byte to clear, the row's end left out.
                    const int valid = static_cast<int>(std::min<int64_t>(8, block.width - 8 * i));
                    const unsigned clear = ~kept[i] & (0xFFu << (8 - valid)) & 0xFFu;
                    if (!clear)
                        continue;
                    out[i] &= static_cast<unsigned char>(~(clear >> shift));
                    // Pixels that spill into the next byte lie in the image, so does that byte.
                    const unsigned spill = (clear << (8 - shift)) & 0xFFu;
                    if (spill)
                        out[i + 1] &= static_cast<unsigned char>(~spill);
                }
            }
        }
        whole.pixels = nullptr; // the bits belong to the caller
    }
    for (const CPointf &p : chain->Points()) {
        const int x = static_cast<int>(p.x + 0.5f), y = static_cast<int>(p.y + 0.5f);
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_bits[static_cast<int64_t>(y) * ((m_width + 7) / 8) + x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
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
