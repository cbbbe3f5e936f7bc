#include "raster/Thinning.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/UiHelpers.h"
#include "raster/GlobalScratch.h"

namespace {

enum Neighbour { E = 1, NE = 2, N = 4, NW = 8, W = 16, SW = 32, S = 64, SE = 128 };

int SetBits(int index)
{
    int n = 0;
    for (; index; index &= index - 1)
        n++;
    return n;
}

// 0-to-1 changes met walking E, NE, N, NW, W, SW, S, SE and back to E.
int Changes(int index)
{
    int n = 0;
    for (int i = 0; i < 8; i++)
        if (!(index >> i & 1) && (index >> ((i + 1) & 7) & 1))
            n++;
    return n;
}

bool All(int index, int mask)
{
    return (index & mask) == mask;
}

// A pixel may go when it lies on the edge of its stroke (2 to 7 set
// neighbours), removing it keeps its neighbours connected (one change), and
// the step's own condition holds.
void BuildTable(BYTE *table, int mask1, int mask2)
{
    for (int i = 0; i < 256; i++) {
        const int b = SetBits(i);
        const bool del = b >= 2 && b <= 7 && Changes(i) == 1 && !All(i, mask1) && !All(i, mask2);
        table[i] = static_cast<BYTE>(!del);
    }
}

} // namespace

void BuildThinningTable1(BYTE *table)
{
    BuildTable(table, E | N | W, E | N | S);
}

void BuildThinningTable2(BYTE *table)
{
    BuildTable(table, E | W | S, N | W | S);
}

int ThinningPass(const unsigned char *source, int w, int h, unsigned char *destination, const BYTE *table)
{
    if (w < 1 || h < 1)
        return 0;
    std::memcpy(destination, source, w);
    if (h > 1)
        std::memcpy(destination + static_cast<size_t>(h - 1) * w, source + static_cast<size_t>(h - 1) * w, w);
    int count = 0;
    for (int y = 1; y < h - 1; y++) {
        const unsigned char *up = source + static_cast<size_t>(y - 1) * w;
        const unsigned char *row = up + w;
        const unsigned char *down = row + w;
        unsigned char *out = destination + static_cast<size_t>(y) * w;
        out[0] = row[0];
        out[w - 1] = row[w - 1];
        for (int x = 1; x < w - 1; x++) {
            if (!row[x]) {
                out[x] = 0;
                continue;
            }
            const int index = (row[x + 1] != 0) | (up[x + 1] != 0) << 1 | (up[x] != 0) << 2 | (up[x - 1] != 0) << 3 |
                              (row[x - 1] != 0) << 4 | (down[x - 1] != 0) << 5 | (down[x] != 0) << 6 |
                              (down[x + 1] != 0) << 7;
            const BYTE keep = table[index];
            out[x] = keep;
            count += (index == 255) + !keep;
        }
    }
    return count;
}

void DrawRectFrame8(unsigned char *pixels, int width, int height, const RECT &rect, int value)
{
    if (!pixels || rect.right < rect.left || rect.bottom < rect.top)
        return;
    const unsigned char v = static_cast<unsigned char>(value);
    const int x0 = std::max<int>(rect.left, 0), x1 = std::min<int>(rect.right, width - 1);
    const int y0 = std::max<int>(rect.top, 0), y1 = std::min<int>(rect.bottom, height - 1);
    for (int y : {rect.top, rect.bottom})
        if (y >= 0 && y < height && x0 <= x1)
            std::memset(pixels + static_cast<int64_t>(y) * width + x0, v, x1 - x0 + 1);
    for (int x : {rect.left, rect.right})
        if (x >= 0 && x < width)
            for (int y = y0; y <= y1; y++)
                pixels[static_cast<int64_t>(y) * width + x] = v;
}

void DrawRectFrame1(unsigned char *pixels, int width, int height, const RECT &rect, int bit)
{
    if (!pixels || rect.right < rect.left || rect.bottom < rect.top)
        return;
    const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
    const auto put = [&](int x, int y) {
        unsigned char &b = pixels[static_cast<int64_t>(y) * rowBytes + x / 8];
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (x % 8));
        b = bit ? (b | mask) : (b & ~mask);
    };
    const int x0 = std::max<int>(rect.left, 0), x1 = std::min<int>(rect.right, width - 1);
    const int y0 = std::max<int>(rect.top, 0), y1 = std::min<int>(rect.bottom, height - 1);
    for (int y : {rect.top, rect.bottom})
        if (y >= 0 && y < height)
            for (int x = x0; x <= x1; x++)
                put(x, y);
    for (int x : {rect.left, rect.right})
        if (x >= 0 && x < width)
            for (int y = y0; y <= y1; y++)
                put(x, y);
}

namespace {

// Tiles are this many pixels across; their results never depend on it.
const int kTile = 64;

// How many threads the thinning uses; 0 takes one per core (at most 8).
std::atomic<int> g_thinningThreads{0};

// Step bits of a tile's state: set when the tile's step found nothing to
// delete and nothing in its window changed since, so the step would find
// nothing again.
const BYTE kQuiet[2] = {1, 2};
// Edges of a tile's core that a step deleted pixels on.
enum : BYTE { kEdgeTop = 1, kEdgeBottom = 2, kEdgeLeft = 4, kEdgeRight = 8 };

// One run of ThinImageArea: the pixels that may change (core), the pixels
// that are read (readable; anything else reads as background), the tile grid
// over the core and the state of each tile.
class CTiledThinning {
public:
    CTiledThinning(CRasterImage &image, const RECT &core, const RECT &readable)
        : m_img(image), m_core(core), m_read(readable)
    {
        m_coreW = core.right - core.left + 1;
        m_coreH = core.bottom - core.top + 1;
        m_cols = (m_coreW + kTile - 1) / kTile;
        m_rows = (m_coreH + kTile - 1) / kTile;
        BuildThinningTable1(m_tables[0]);
        BuildThinningTable2(m_tables[1]);
    }

    int TileRows() const { return m_rows; }

    bool Allocate(int threads)
    {
        const int64_t tiles = static_cast<int64_t>(m_rows) * m_cols;
        m_threads = threads;
        return m_state.Alloc(tiles, GHND) && m_deleted.Alloc(tiles, GHND) && m_edges.Alloc(tiles, GHND) &&
               m_snapshot.Alloc(static_cast<int64_t>(m_rows) * 2 * m_coreW) && m_bandLive.Alloc(m_rows, GHND) &&
               m_work.Alloc(static_cast<int64_t>(threads) * kTile * m_coreW);
    }

    // One parallel deletion step over the whole core by table k, tile by
    // tile. Returns the number of pixels deleted and the number of bands
    // that held a tile to visit.
    int64_t Step(int k, int *bandsVisited);

private:
    bool Get(int x, int y) const
    {
        if (m_img.bitsPerSample == 8)
            return m_img.pixels[static_cast<int64_t>(y) * m_img.width + x] != 0;
        return m_img.GetPixel1(x, y) != 0;
    }
    void Clear(int x, int y)
    {
        if (m_img.bitsPerSample == 8)
            m_img.pixels[static_cast<int64_t>(y) * m_img.width + x] = 0;
        else
            m_img.ClearPixel1(x, y);
    }
    // Image row y, columns x0..x1, as 0/1 bytes; background outside the readable rectangle.
    void ReadRow(int y, int x0, int x1, unsigned char *out) const;
    void Band(int k, int band, unsigned char *work);

    CRasterImage &m_img;
    RECT m_core, m_read;
    int m_coreW = 0, m_coreH = 0, m_cols = 0, m_rows = 0, m_threads = 1;
    BYTE m_tables[2][256];
    CGlobalScratch<BYTE> m_state;      // kQuiet bits per tile
    CGlobalScratch<int32_t> m_deleted; // pixels the last step deleted, per tile
    CGlobalScratch<BYTE> m_edges;      // edges the last step deleted on, per tile
    // The first and last core rows of every band as they were before the
    // step, for the neighbouring bands to read while the band changes.
    CGlobalScratch<unsigned char> m_snapshot;
    CGlobalScratch<BYTE> m_bandLive; // the band has a tile to visit in this step
    CGlobalScratch<unsigned char> m_work; // per thread: one band's deletion marks
};

void CTiledThinning::ReadRow(int y, int x0, int x1, unsigned char *out) const
{
    if (y < m_read.top || y > m_read.bottom) {
        std::memset(out, 0, x1 - x0 + 1);
        return;
    }
    const int a = std::max<int>(x0, m_read.left), b = std::min<int>(x1, m_read.right);
    if (a > b) {
        std::memset(out, 0, x1 - x0 + 1);
        return;
    }
    if (a > x0)
        std::memset(out, 0, a - x0);
    if (b < x1)
        std::memset(out + (b - x0) + 1, 0, x1 - b);
    m_img.GetBlock(a, y, out + (a - x0), b - a + 1, 1);
}

// The tiles of one band whose step may delete something: each is copied
// with a ring of its neighbours into a window (the rows of the bands above
// and below from their snapshots), stepped with ThinningPass, and its
// deletions marked; once every tile of the band is decided the marks are
// applied, so every decision sees the image as it was before the step.
void CTiledThinning::Band(int k, int band, unsigned char *work)
{
    const int y0 = m_core.top + band * kTile;
    const int th = std::min(kTile, m_core.bottom - y0 + 1);
    const int wh = th + 2;
    unsigned char window[(kTile + 2) * (kTile + 2)], stepped[(kTile + 2) * (kTile + 2)];
    const BYTE bit = kQuiet[k];
    for (int j = 0; j < m_cols; j++) {
        const int64_t t = static_cast<int64_t>(band) * m_cols + j;
        m_deleted.Get()[t] = 0;
        m_edges.Get()[t] = 0;
        if (m_state.Get()[t] & bit)
            continue;
        const int x0 = m_core.left + j * kTile;
        const int tw = std::min(kTile, m_core.right - x0 + 1);
        const int ww = tw + 2;
        for (int r = 0; r < wh; r++) {
            const int y = y0 - 1 + r;
            unsigned char *row = window + r * ww;
            // A row of a neighbouring band that may be changing now comes
            // from its snapshot; so do the corners that lie in that band's
            // core (the others lie in the frame, which never changes).
            const int neighbour = r == 0 ? band - 1 : r == wh - 1 ? band + 1 : -1;
            if (neighbour < 0 || neighbour >= m_rows || !m_bandLive.Get()[neighbour]) {
                ReadRow(y, x0 - 1, x0 + tw, row);
                continue;
            }
            const unsigned char *snap =
                m_snapshot.Get() + (static_cast<int64_t>(neighbour) * 2 + (r == 0 ? 1 : 0)) * m_coreW;
            const int c0 = x0 - 1 - m_core.left, c1 = x0 + tw - m_core.left;
            std::memcpy(row + 1, snap + (x0 - m_core.left), tw);
            if (c0 >= 0)
                row[0] = snap[c0];
            else
                ReadRow(y, x0 - 1, x0 - 1, row);
            if (c1 < m_coreW)
                row[ww - 1] = snap[c1];
            else
                ReadRow(y, x0 + tw, x0 + tw, row + ww - 1);
        }
        ThinningPass(window, ww, wh, stepped, m_tables[k]);
        int32_t deleted = 0;
        BYTE edges = 0;
        for (int r = 1; r <= th; r++) {
            unsigned char *marks = work + static_cast<int64_t>(r - 1) * m_coreW + (x0 - m_core.left);
            const unsigned char *before = window + r * ww + 1, *after = stepped + r * ww + 1;
            for (int c = 0; c < tw; c++) {
                const bool gone = before[c] && !after[c];
                marks[c] = gone;
                if (gone) {
                    deleted++;
                    edges |= (r == 1 ? kEdgeTop : 0) | (r == th ? kEdgeBottom : 0) | (c == 0 ? kEdgeLeft : 0) |
                             (c == tw - 1 ? kEdgeRight : 0);
                }
            }
        }
        m_deleted.Get()[t] = deleted;
        m_edges.Get()[t] = edges;
    }
    for (int j = 0; j < m_cols; j++) {
        const int64_t t = static_cast<int64_t>(band) * m_cols + j;
        if (!m_deleted.Get()[t])
            continue;
        const int x0 = m_core.left + j * kTile;
        const int tw = std::min(kTile, m_core.right - x0 + 1);
        for (int r = 0; r < th; r++) {
            const unsigned char *marks = work + static_cast<int64_t>(r) * m_coreW + (x0 - m_core.left);
            for (int c = 0; c < tw; c++)
                if (marks[c])
                    Clear(x0 + c, y0 + r);
        }
    }
}

int64_t CTiledThinning::Step(int k, int *bandsVisited)
{
    const BYTE bit = kQuiet[k];
    int live = 0;
    for (int i = 0; i < m_rows; i++) {
        BYTE any = 0;
        for (int j = 0; j < m_cols && !any; j++)
            any = !(m_state.Get()[static_cast<int64_t>(i) * m_cols + j] & bit);
        m_bandLive.Get()[i] = any;
        if (!any)
            continue;
        live++;
        const int y0 = m_core.top + i * kTile, y1 = std::min<int>(y0 + kTile - 1, m_core.bottom);
        unsigned char *snap = m_snapshot.Get() + static_cast<int64_t>(i) * 2 * m_coreW;
        ReadRow(y0, m_core.left, m_core.right, snap);
        ReadRow(y1, m_core.left, m_core.right, snap + m_coreW);
    }
    *bandsVisited = live;
    if (!live)
        return 0;

    // Bands go to the threads one at a time; each thread marks into its own
    // part of the work buffer and writes only its band's rows.
    std::atomic<int> next{0};
    auto worker = [&](int slot) {
        unsigned char *work = m_work.Get() + static_cast<int64_t>(slot) * kTile * m_coreW;
        for (int i; (i = next.fetch_add(1)) < m_rows;)
            if (m_bandLive.Get()[i])
                Band(k, i, work);
    };
    const int threads = std::min(m_threads, live);
    std::vector<std::thread> pool;
    for (int s = 1; s < threads; s++)
        pool.emplace_back(worker, s);
    worker(0);
    for (std::thread &t : pool)
        t.join();

    // A tile that deleted nothing is quiet for this step until something in
    // its window changes: its own pixels, or its neighbours' pixels along
    // the edges it reads.
    int64_t total = 0;
    BYTE *state = m_state.Get();
    for (int i = 0; i < m_rows; i++)
        for (int j = 0; j < m_cols; j++) {
            const int64_t t = static_cast<int64_t>(i) * m_cols + j;
            if (m_bandLive.Get()[i] && !(state[t] & bit) && m_deleted.Get()[t] == 0)
                state[t] |= bit;
        }
    for (int i = 0; i < m_rows; i++)
        for (int j = 0; j < m_cols; j++) {
            const int64_t t = static_cast<int64_t>(i) * m_cols + j;
            if (!m_bandLive.Get()[i] || !m_deleted.Get()[t])
                continue;
            total += m_deleted.Get()[t];
            const BYTE e = m_edges.Get()[t];
            const int i0 = e & kEdgeTop ? i - 1 : i, i1 = e & kEdgeBottom ? i + 1 : i;
            const int j0 = e & kEdgeLeft ? j - 1 : j, j1 = e & kEdgeRight ? j + 1 : j;
            for (int ii = std::max(i0, 0); ii <= std::min(i1, m_rows - 1); ii++)
                for (int jj = std::max(j0, 0); jj <= std::min(j1, m_cols - 1); jj++)
                    state[static_cast<int64_t>(ii) * m_cols + jj] = 0;
        }
    return total;
}

int ThinningThreads()
{
    const int asked = g_thinningThreads.load();
    if (asked > 0)
        return asked;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

} // namespace

void SetThinningThreads(int threads)
{
    g_thinningThreads.store(std::max(threads, 0));
}

// Every step decides all pixels of the core from the image as it was before
// the step, whatever the tiles, so the result is that of thinning the whole
// area at once; the tiles only let converged parts of a large map be
// skipped and the bands be shared between threads. The run ends with the
// first iteration (two steps) that deletes nothing.
int ThinImageArea(CRasterImage &image, const RECT &rect, ThinEdges edges)
{
    if (!image.pixels || (image.bitsPerSample != 1 && image.bitsPerSample != 8))
        return 0;
    RECT readable;
    readable.left = std::max<LONG>(rect.left, 0);
    readable.top = std::max<LONG>(rect.top, 0);
    readable.right = std::min<LONG>(rect.right, image.width - 1);
    readable.bottom = std::min<LONG>(rect.bottom, image.height - 1);
    RECT core = readable;
    if (edges == ThinEdges::KeepFrame) {
        // Without an interior there is nothing to thin.
        if (readable.right - readable.left < 2 || readable.bottom - readable.top < 2)
            return 1;
        InflateRect(&core, -1, -1);
    } else if (core.right < core.left || core.bottom < core.top) {
        return 1;
    }

    CTiledThinning run(image, core, readable);
    if (!run.Allocate(ThinningThreads()))
        return 0;
    CZelProgress progress;
    progress.SetRange(0, run.TileRows());
    for (;;) {
        int bands = 0, unused = 0;
        const int64_t first = run.Step(0, &bands);
        for (int i = 0; i < bands; i++)
            progress.StepIt();
        // A cancelled thinning leaves the image half thinned; the caller puts it back.
        if (progress.Cancelled())
            return 1;
        const int64_t second = run.Step(1, &unused);
        if (first + second == 0)
            break;
    }
    return 1;
}

int CRasterImage::ThinRegion(const RECT &rect)
{
    return ThinImageArea(*this, rect, ThinEdges::KeepFrame);
}
