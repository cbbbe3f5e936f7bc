#include "raster/Thinning.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "platform/UiHelpers.h"
#include "platform/Workers.h"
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

// Two words of the plane side by side, for the rule on two rows at once.
using Pair = uint64_t __attribute__((vector_size(16)));

// Pixels are thinned as bits, 64 to a word, the first pixel of a word in its
// highest bit. A tile is 64 rows of one word, kept as 64 words one after the
// other; results never depend on tiles.
// Words are moved to and from pixel bytes as little-endian memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit copy of the image expects little-endian words");
using Word = uint64_t;
const int kTileRows = 64;
const Word kFirstPixel = Word(1) << 63;

// How many threads the thinning uses at most; 0 leaves it to the scheduler.
std::atomic<int> g_thinningThreads{0};
// Bands settled on a thread at a time: a band's settling is short.
const int64_t kSettleGrain = 16;
// The fewest tiles a step gives each thread it wakes.
std::atomic<int> g_thinningTilesPerThread{kDefaultThinningTilesPerThread};

// Step bits of a tile's state: set when the tile's step found nothing to
// delete and nothing in its window changed since, so the step would find
// nothing again.
const BYTE kQuiet[2] = {1, 2};
// Edges of a tile that a step deleted pixels on.
enum : BYTE { kEdgeTop = 1, kEdgeBottom = 2, kEdgeLeft = 4, kEdgeRight = 8 };

// The tables' rule for 64 pixels at once: c holds the pixels, the others
// each pixel's neighbour in that direction, and nPairs and sPairs the
// pixels of the rows above and below that have a set pixel beside them in
// their row (n & (ne | nw), s & (sw | se): a row's own, so a row's serves
// the rows above and below it). A pixel goes when it has at least two set
// neighbours and exactly one 0-to-1 change around it (which also rules out
// eight set neighbours), and the step's condition holds.
template <class T> inline T Deletions(int k, T c, T e, T ne, T n, T nw, T w, T sw, T s, T se, T nPairs, T sPairs)
{
    // 0-to-1 changes walking E, NE, N, NW, W, SW, S, SE and back to E. Two
    // changes in a row cannot both happen (the first needs the pixel between
    // them set, the second clear), so each pair of them counts 0 or 1, and
    // one change is one pair in one of the halves and none in the other.
    const T p0 = (~e & ne) | (~ne & n), p1 = (~n & nw) | (~nw & w);
    const T p2 = (~w & sw) | (~sw & s), p3 = (~s & se) | (~se & e);
    const T one = ((p0 | p1) ^ (p2 | p3)) & ~((p0 & p1) | (p2 & p3));
    // With one change the set neighbours are one arc round the pixel, which
    // holds two of them when two next to each other are set.
    const T set2 = (e & (ne | se)) | (w & (nw | sw)) | nPairs | sPairs;
    const T step = k == 0 ? ~(e & n & (w | s)) : ~(w & s & (e | n));
    return c & one & set2 & step;
}

// LoadBits near the row's ends, byte by byte.
__attribute__((noinline)) Word LoadBitsNearEnds(const unsigned char *row, int64_t rowBytes, int64_t q)
{
    const int64_t byte0 = q >> 3; // floor, also for negative q
    const int shift = static_cast<int>(q & 7);
    unsigned char b[9];
    for (int i = 0; i < 9; i++)
        b[i] = byte0 + i >= 0 && byte0 + i < rowBytes ? row[byte0 + i] : 0;
    Word v;
    std::memcpy(&v, b, 8);
    v = __builtin_bswap64(v);
    return shift ? v << shift | b[8] >> (8 - shift) : v;
}

// 64 pixels of a 1-bit row from pixel q on (q may lie before or past the
// row; those pixels read as 0), first pixel in the highest bit. Inside the
// row straight from the word's eight bytes (and the first bits of a ninth):
// Load and Store read every word so.
inline Word LoadBits(const unsigned char *row, int64_t rowBytes, int64_t q)
{
    const int64_t byte0 = q >> 3;
    const int shift = static_cast<int>(q & 7);
    if (byte0 < 0 || byte0 + 8 + (shift != 0) > rowBytes)
        return LoadBitsNearEnds(row, rowBytes, q);
    Word v;
    std::memcpy(&v, row + byte0, 8);
    v = __builtin_bswap64(v);
    return shift ? v << shift | row[byte0 + 8] >> (8 - shift) : v;
}

// Bits first..last (0 the highest) set.
Word BitRange(int first, int last)
{
    return (~Word(0) >> first) & (~Word(0) << (63 - last));
}

// One run of ThinImageArea on a bit copy of the core and a ring of one
// pixel around it (anything outside the readable rectangle is 0 there): the
// tile grid over the core and the state of each tile.
//
// The copy is kept tile by tile: a step reads a tile's column of words and
// the columns either side, so a tile's rows lie in a few cache lines, not a
// line each, and the rows about a tile's last changes are one short stretch.
//
// A step visits the bands that hold a tile not quiet for it, row by row,
// and decides every pixel from the plane as it was before the step: a
// band's deletions in a row are applied only once the row below is decided,
// and those in its first and last rows, which the neighbouring bands read,
// only once those are done too. So bands share no writes and need no
// copies of each other's rows.
class CBitThinning {
public:
    CBitThinning(CRasterImage &image, const RECT &core, const RECT &readable)
        : m_img(image), m_core(core), m_read(readable)
    {
        m_coreW = core.right - core.left + 1;
        m_coreH = core.bottom - core.top + 1;
        m_words = (m_coreW + 63) / 64;
        // A word either side: the ring's columns, and room to read past the core.
        m_stride = m_words + 2;
        m_bands = (m_coreH + kTileRows - 1) / kTileRows;
        const int rest = m_coreW - (m_words - 1) * 64;
        m_lastMask = BitRange(0, rest - 1);
    }

    int Bands() const { return m_bands; }

    bool Allocate(int threads)
    {
        const int64_t tiles = static_cast<int64_t>(m_bands) * m_words;
        m_threads = threads;
        // Eight words more, to start the tiles on a cache line.
        if (!(m_bits.Alloc((static_cast<int64_t>(m_bands) + 2) * m_stride * kTileRows + 8, GHND) && m_state.Alloc(tiles, GHND) &&
              m_edges.Alloc(tiles, GHND) && m_rows.Alloc(4 * tiles) && m_gone.Alloc(2 * tiles) && m_deletedList.Alloc(tiles) && m_deletedCount.Alloc(m_bands, GHND) && m_touched.Alloc(tiles, GHND) &&
              m_edgeGone.Alloc(static_cast<int64_t>(m_bands) * 2 * m_stride, GHND) && m_live.Alloc(m_bands) &&
              m_visit.Alloc(m_bands, GHND) && m_awake.Alloc(static_cast<int64_t>(m_bands) * 2) &&
              m_marks.Alloc(static_cast<int64_t>(threads) * m_words * kTileRows) &&
              m_columns.Alloc(static_cast<int64_t>(threads) * m_words)))
            return false;
        m_plane = m_bits.Get() + (-reinterpret_cast<uintptr_t>(m_bits.Get()) / sizeof(Word) & 7);
#ifdef __linux__
        // The bit plane is touched first by Load on every thread: in large
        // pages a 20000-pixel square takes 25 faults instead of 12000.
        {
            const uintptr_t huge = uintptr_t(1) << 21;
            const uintptr_t a = (reinterpret_cast<uintptr_t>(m_bits.Get()) + huge - 1) & ~(huge - 1);
            const uintptr_t b = (reinterpret_cast<uintptr_t>(m_bits.Get() + m_bits.Count())) & ~(huge - 1);
            if (b > a)
                madvise(reinterpret_cast<void *>(a), b - a, MADV_HUGEPAGE);
        }
#endif
        // Every tile starts awake for both steps, every row to decide.
        for (int64_t t = 0; t < tiles; t++) {
            BYTE *rows = m_rows.Get() + 4 * t;
            rows[0] = rows[2] = 0;
            rows[1] = rows[3] = kTileRows - 1;
        }
        for (int b = 0; b < m_bands; b++) {
            m_live.Get()[b] = 3;
            m_awake.Get()[2 * b] = m_awake.Get()[2 * b + 1] = m_words;
        }
        try {
            m_list.reserve(m_bands);
            m_settle.reserve(m_bands);
        } catch (...) {
            return false;
        }
        return true;
    }

    void Load();
    void Store();
    void LoadRow(int r, int64_t shift, int64_t rowBytes);

    // One parallel deletion step over the whole core by table k. Returns the
    // number of tiles that deleted pixels and the number of bands that held
    // a tile to visit.
    int64_t Step(int k, int *bandsVisited);

private:
    // Word j (from 0, the ring's column) of row r (from 0, the ring's row).
    // Block b + 1 holds band b's tiles and block 0 the ring's first row, as
    // its tiles' last words; the ring's last row follows the last band.
    Word *At(int r, int j) const
    {
        const int64_t q = static_cast<int64_t>(r) + kTileRows - 1;
        return m_plane + ((q / kTileRows) * m_stride + j) * kTileRows + q % kTileRows;
    }
    // The first word of the band's tile in word column j.
    Word *Tile(int band, int j) const { return At(BandTop(band), j); }
    Word *EdgeGone(int band, int last) const { return m_edgeGone.Get() + (static_cast<int64_t>(band) * 2 + last) * m_stride; }
    int BandTop(int band) const { return 1 + band * kTileRows; }
    int BandBottom(int band) const { return std::min(BandTop(band) + kTileRows - 1, m_coreH); }
    // Step K's decisions in the band (a template: the rule's registers for one step only).
    template <int K> int64_t Band(int band, Word *marks, int32_t *columns);
    int AwakeTiles(int band, BYTE bit, int32_t *columns) const;
    void Prefetch(int band, int k, int next, int j) const;
    template <int K> Word DecideTile(int band, int j, Word *mark, int *lo, int *hi);
    void ApplyTile(int band, int j, const Word *mark);
    void NoteDeletions(int band, int j, const Word *mark, int lo, int hi, Word any, int32_t tile);
    void Settle(int band);

    CRasterImage &m_img;
    RECT m_core, m_read;
    int m_coreW = 0, m_coreH = 0, m_words = 0, m_stride = 0, m_bands = 0, m_threads = 1;
    Word m_lastMask = 0;
    // Rows 0 and coreH + 1 are the ring; core pixel (x, y) is bit x -
    // core.left + 64 of row y - core.top + 1 (see At).
    CGlobalScratch<Word> m_bits;
    Word *m_plane = nullptr;         // its first word on a cache line
    CGlobalScratch<BYTE> m_state;    // kQuiet bits per tile
    CGlobalScratch<BYTE> m_edges;    // per tile: edges the band's last visit deleted on
    // Per tile and step: the first and last row (from 0) whose pixels may
    // decide otherwise than at the step's last visit (first > last: none).
    CGlobalScratch<BYTE> m_rows;
    CGlobalScratch<BYTE> m_gone;     // per tile: the first and last row the last visit deleted in
    // Per band: the tiles (word columns from 0) its last visit deleted
    // pixels of, listed in the band's m_words entries, and how many.
    CGlobalScratch<int32_t> m_deletedList, m_deletedCount;
    CGlobalScratch<BYTE> m_touched;  // some step deleted pixels of the tile
    // Per band: the deletions in its first and last rows, applied after the step.
    CGlobalScratch<Word> m_edgeGone;
    CGlobalScratch<BYTE> m_live;     // per band: kQuiet bits of the steps it has a tile awake for
    CGlobalScratch<BYTE> m_visit;    // per band: visited by the current step
    CGlobalScratch<int32_t> m_awake; // per band and step: tiles awake for it
    CGlobalScratch<Word> m_marks;    // per thread: the deletions in the band's tiles
    CGlobalScratch<int32_t> m_columns; // per thread: the words of the band's tiles to visit
    std::vector<int> m_list;           // the bands a step visits
    std::vector<int> m_settle;         // the bands a step settles
};

void CBitThinning::Load()
{
    const int64_t shift = 64 - static_cast<int64_t>(m_core.left); // image column to bit position
    const int64_t rowBytes = m_img.GetRowBytes();
    // A block's rows on one thread: no two threads write one cache line.
    ForEachPiece(static_cast<int64_t>(m_bands) + 2, m_threads, [&](int64_t block) {
        const int first = static_cast<int>(std::max<int64_t>(block * kTileRows - (kTileRows - 1), 0));
        const int last = static_cast<int>(std::min<int64_t>(block * kTileRows, static_cast<int64_t>(m_coreH) + 1));
        for (int r = first; r <= last; r++)
            LoadRow(r, shift, rowBytes);
    });
}

// Row r of the plane from the image (the ring as the readable rectangle has it).
void CBitThinning::LoadRow(int r, int64_t shift, int64_t rowBytes)
{
    const int y = m_core.top - 1 + r;
    if (y < m_read.top || y > m_read.bottom)
        return;
    const int xa = std::max<int>(m_core.left - 1, m_read.left), xb = std::min<int>(m_core.right + 1, m_read.right);
    if (xa > xb)
        return;
    const int64_t ba = xa + shift, bb = xb + shift;
    // The row's words, a tile's length apart.
    Word *words = At(r, 0);
    if (m_img.bitsPerSample == 1) {
        const unsigned char *row = m_img.pixels + static_cast<int64_t>(y) * rowBytes;
        for (int64_t j = ba >> 6; j <= bb >> 6; j++) {
            const int first = static_cast<int>(std::max<int64_t>(ba - 64 * j, 0));
            const int last = static_cast<int>(std::min<int64_t>(bb - 64 * j, 63));
            words[j * kTileRows] = LoadBits(row, rowBytes, 64 * j - shift) & BitRange(first, last);
        }
        return;
    }
    const unsigned char *p = m_img.pixels + static_cast<int64_t>(y) * m_img.width;
    for (int64_t j = ba >> 6; j <= bb >> 6; j++) {
        const int first = static_cast<int>(std::max<int64_t>(ba - 64 * j, 0));
        const int last = static_cast<int>(std::min<int64_t>(bb - 64 * j, 63));
        const int64_t x0 = 64 * j - shift; // image column of the word's first bit
        Word v = 0;
        for (int i = first & ~7; i <= last; i += 8) {
            // Eight pixels to eight bits, first pixel highest.
            Word bytes = 0;
            const int64_t from = x0 + i;
            if (from >= xa && from + 7 <= xb) {
                std::memcpy(&bytes, p + from, 8);
            } else {
                for (int b = 0; b < 8; b++)
                    if (from + b >= xa && from + b <= xb)
                        bytes |= static_cast<Word>(p[from + b]) << (8 * b);
            }
            bytes |= bytes >> 4;
            bytes |= bytes >> 2;
            bytes |= bytes >> 1;
            bytes &= 0x0101010101010101ULL;
            v |= (bytes * 0x8040201008040201ULL) >> 56 << (56 - i);
        }
        words[j * kTileRows] = v & BitRange(first, last);
    }
}

// Writes back the words of the tiles that lost pixels.
void CBitThinning::Store()
{
    const int64_t rowBytes = m_img.GetRowBytes();
    // Eight bits (first highest) to eight bytes of 0xFF or 0, first lowest in memory.
    Word spread[256];
    for (int v = 0; v < 256; v++) {
        spread[v] = 0;
        for (int b = 0; b < 8; b++)
            if (v >> (7 - b) & 1)
                spread[v] |= Word(0xFF) << (8 * b);
    }
    // A band's rows on one thread, a tile's column at a time.
    ForEachPiece(m_bands, m_threads, [&](int64_t piece) {
        const int band = static_cast<int>(piece), r0 = BandTop(band), rows = BandBottom(band) - r0 + 1;
        const BYTE *touched = m_touched.Get() + piece * m_words;
        for (int j = 1; j <= m_words; j++) {
            if (!touched[j - 1])
                continue;
            const int64_t x0 = m_core.left + 64 * static_cast<int64_t>(j - 1);
            const int n = static_cast<int>(std::min<int64_t>(64, m_core.right - x0 + 1));
            const Word *column = Tile(band, j);
            const int64_t y0 = m_core.top - 1 + r0; // the image row of the tile's first
            if (m_img.bitsPerSample == 8) {
                for (int t = 0; t < rows; t++) {
                    const Word now = column[t];
                    unsigned char *p = m_img.pixels + (y0 + t) * m_img.width + x0;
                    int i = 0;
                    for (; i + 8 <= n; i += 8) {
                        Word bytes;
                        std::memcpy(&bytes, p + i, 8);
                        bytes &= spread[(now >> (56 - i)) & 0xFF];
                        std::memcpy(p + i, &bytes, 8);
                    }
                    for (; i < n; i++)
                        if (!(now << i & kFirstPixel))
                            p[i] = 0;
                }
                continue;
            }
            // Pixel x0 + i is bit shift + i of the bytes from byte0 on, first
            // highest: eight bytes and the first bits of a ninth.
            const int64_t byte0 = x0 >> 3;
            const int shift = static_cast<int>(x0 & 7);
            const bool inside = byte0 + 8 + (shift != 0) <= rowBytes;
            const Word core = BitRange(0, n - 1);
            unsigned char *p = m_img.pixels + y0 * rowBytes;
            for (int t = 0; t < rows; t++, p += rowBytes) {
                Word was;
                if (inside) {
                    std::memcpy(&was, p + byte0, 8);
                    was = __builtin_bswap64(was);
                    if (shift)
                        was = was << shift | p[byte0 + 8] >> (8 - shift);
                } else {
                    was = LoadBits(p, rowBytes, x0);
                }
                const Word gone = was & core & ~column[t];
                if (!gone)
                    continue;
                const Word head = gone >> shift;
                if (byte0 + 8 <= rowBytes) {
                    Word bytes;
                    std::memcpy(&bytes, p + byte0, 8);
                    bytes &= ~__builtin_bswap64(head);
                    std::memcpy(p + byte0, &bytes, 8);
                } else {
                    // Near the row's end: only the bytes that hold core
                    // pixels are written (the next row may be another thread's).
                    for (int i = 0; i < 8; i++)
                        if (const unsigned char m = static_cast<unsigned char>(head >> (56 - 8 * i)))
                            p[byte0 + i] &= static_cast<unsigned char>(~m);
                }
                if (const unsigned char m = shift ? static_cast<unsigned char>(gone << (64 - shift) >> 56) : 0)
                    p[byte0 + 8] &= static_cast<unsigned char>(~m);
            }
        }
    });
}

// The word columns (from 1) of the band's tiles not quiet for the step
// with bit into columns; returns how many.
int CBitThinning::AwakeTiles(int band, BYTE bit, int32_t *columns) const
{
    const BYTE *state = m_state.Get() + static_cast<int64_t>(band) * m_words;
    int count = 0;
    // Eight tiles at a time past those quiet for the step.
    const Word quiet8 = Word(bit) * 0x0101010101010101ULL;
    for (int j = 0; j < m_words; j++) {
        if (j + 8 <= m_words) {
            Word eight;
            std::memcpy(&eight, state + j, 8);
            if ((eight & quiet8) == quiet8) {
                j += 7;
                continue;
            }
        }
        if (!(state[j] & bit))
            columns[count++] = j + 1;
    }
    return count;
}

// Fetches the words the step will read of the tile in column next while
// the one in column j is decided: the lines about the rows its step will
// decide again, in its column and those either side (just the east one
// when it is the very next tile).
inline void CBitThinning::Prefetch(int band, int k, int next, int j) const
{
    const int r0 = BandTop(band), rows = BandBottom(band) - r0 + 1;
    const BYTE *nextDirty = m_rows.Get() + 4 * (static_cast<int64_t>(band) * m_words + next - 1) + 2 * k;
    const int from = std::max(nextDirty[0] - 1, 0) & ~7, to = std::min(nextDirty[1] + 1, kTileRows - 1);
    const Word *column = Tile(band, next - 1);
    const Word *after = At(r0 + rows, next - 1);
    for (int c = next == j + 1 ? 2 : 0; c < 3; c++) {
        for (int r = from; r <= to; r += 8)
            __builtin_prefetch(column + c * kTileRows + r);
        // The row below the band, in the next band's tiles.
        if (nextDirty[1] + 1 >= rows)
            __builtin_prefetch(after + c * kTileRows);
    }
}

// Step K's rule on the rows of the band's tile in column j whose windows
// changed since the step's last visit (the others delete nothing again),
// into mark (kTileRows words; of those outside the rows only the first and
// last row's are set, to 0). Sets *lo and *hi to the rows decided; returns
// the pixels deleted, all rows or'ed.
template <int K> inline Word CBitThinning::DecideTile(int band, int j, Word *mark, int *lo, int *hi)
{
    const int r0 = BandTop(band), rows = BandBottom(band) - r0 + 1;
    const Word last = j == m_words ? m_lastMask : ~Word(0);
    BYTE *dirty = m_rows.Get() + 4 * (static_cast<int64_t>(band) * m_words + j - 1) + 2 * K;
    *lo = dirty[0];
    *hi = std::min<int>(dirty[1], rows - 1);
    dirty[0] = kTileRows;
    dirty[1] = 0;
    if (*lo > 0)
        mark[0] = 0;
    if (*hi < rows - 1)
        mark[rows - 1] = 0;
    // The tiles west, here and east are a tile's length apart, and so
    // are the words of the rows just above and below the band (in the
    // blocks either side, or for the last band the ring's row right
    // after its own). Those rows are not changed before the step ends.
    const Word *west = Tile(band, j - 1), *here = west + kTileRows, *east = here + kTileRows;
    const Word *above = At(r0 - 1, j - 1), *below = At(r0 + rows, j - 1);
    // Column c's word (0 west, 1 here, 2 east) of the tile's row t, from -1 to rows.
    const auto word = [&](int t, int c) {
        return t < 0 ? above[c * kTileRows] : t < kTileRows ? west[c * kTileRows + t] : below[c * kTileRows];
    };
    const int end = *hi;
    int r = *lo;
    // Two rows at a time, a word of each in one vector: the same rule
    // on both halves. Each pair's east and west neighbours of its row
    // below and the one after serve the next pair as those of the rows
    // above it.
    Pair eu = {0, 0}, wu = {0, 0}, pu = {0, 0};
    bool shifted = false; // eu, wu and pu hold rows r - 1 and r
    Pair some = {0, 0};
    for (; r + 1 <= end; r += 2) {
        if (!(here[r] | here[r + 1])) {
            mark[r] = mark[r + 1] = 0;
            shifted = false;
            continue;
        }
        // Rows r - 1 and r (u), r and r + 1 (c), r + 1 and r + 2 (d):
        // all in the tile but for the row above the first (r = 0) and
        // the row below the 64th (r = 62).
        Pair u, c, d, dw, de;
        std::memcpy(&c, here + r, sizeof(Pair));
        if (r > 0)
            std::memcpy(&u, here + r - 1, sizeof(Pair));
        else
            u = Pair{above[kTileRows], here[0]};
        if (r + 2 < kTileRows) {
            std::memcpy(&d, here + r + 1, sizeof(Pair));
            std::memcpy(&dw, west + r + 1, sizeof(Pair));
            std::memcpy(&de, east + r + 1, sizeof(Pair));
        } else {
            d = Pair{here[r + 1], below[kTileRows]};
            dw = Pair{west[r + 1], below[0]};
            de = Pair{east[r + 1], below[2 * kTileRows]};
        }
        if (!shifted) {
            Pair uw, ue;
            if (r > 0) {
                std::memcpy(&uw, west + r - 1, sizeof(Pair));
                std::memcpy(&ue, east + r - 1, sizeof(Pair));
            } else {
                uw = Pair{above[0], west[0]};
                ue = Pair{above[2 * kTileRows], east[0]};
            }
            eu = u << 1 | ue >> 63;
            wu = u >> 1 | uw << 63;
            pu = u & (eu | wu);
        }
        const Pair ed = d << 1 | de >> 63, wd = d >> 1 | dw << 63, pd = d & (ed | wd);
        const Pair e = __builtin_shufflevector(eu, ed, 1, 2), w = __builtin_shufflevector(wu, wd, 1, 2);
        Pair gone = Deletions<Pair>(K, c, e, eu, u, wu, w, wd, d, ed, pu, pd);
        if (j == m_words)
            gone &= last;
        eu = ed;
        wu = wd;
        pu = pd;
        shifted = true;
        std::memcpy(mark + r, &gone, sizeof(Pair));
        some |= gone;
    }
    Word any = some[0] | some[1];
    for (; r <= end; r++) {
        const Word cc = here[r];
        Word gone = 0;
        if (cc) {
            const Word uc = word(r - 1, 1), dc = word(r + 1, 1);
            const Word e = cc << 1 | east[r] >> 63, w = cc >> 1 | west[r] << 63;
            const Word ne = uc << 1 | word(r - 1, 2) >> 63, nw = uc >> 1 | word(r - 1, 0) << 63;
            const Word se = dc << 1 | word(r + 1, 2) >> 63, sw = dc >> 1 | word(r + 1, 0) << 63;
            gone = Deletions(K, cc, e, ne, uc, nw, w, sw, dc, se, uc & (ne | nw), dc & (se | sw)) & last;
        }
        mark[r] = gone;
        any |= gone;
    }
    return any;
}

// Applies the marks of the band's tile in column j, which deleted pixels,
// but for the band's first and last rows, which wait for Settle. Marks
// outside the rows that deleted pixels are 0.
inline void CBitThinning::ApplyTile(int band, int j, const Word *mark)
{
    const int rows = BandBottom(band) - BandTop(band) + 1;
    const BYTE *gone = m_gone.Get() + 2 * (static_cast<int64_t>(band) * m_words + j - 1);
    const int first = std::max<int>(gone[0], 1), last = std::min<int>(gone[1], rows - 2);
    Word *column = Tile(band, j);
    for (int r = first; r <= last; r++)
        column[r] &= ~mark[r];
}

// Notes for Settle what the tile in column j deleted (any: its rows' marks
// or'ed, lo..hi the rows decided): the tile in the band's list, its rows
// and edges, its first and last rows' marks.
inline void CBitThinning::NoteDeletions(int band, int j, const Word *mark, int lo, int hi, Word any, int32_t tile)
{
    const int64_t t0 = static_cast<int64_t>(band) * m_words;
    const int rows = BandBottom(band) - BandTop(band) + 1;
    int goneLo = lo, goneHi = hi;
    while (!mark[goneLo])
        goneLo++;
    while (!mark[goneHi])
        goneHi--;
    m_deletedList.Get()[t0 + tile] = j - 1;
    m_touched.Get()[t0 + j - 1] = 1;
    m_gone.Get()[2 * (t0 + j - 1)] = static_cast<BYTE>(goneLo);
    m_gone.Get()[2 * (t0 + j - 1) + 1] = static_cast<BYTE>(goneHi);
    EdgeGone(band, 0)[j] = mark[0];
    EdgeGone(band, 1)[j] = mark[rows - 1];
    m_edges.Get()[t0 + j - 1] = static_cast<BYTE>((mark[0] ? kEdgeTop : 0) | (mark[rows - 1] ? kEdgeBottom : 0) |
                                                  (any & kFirstPixel ? kEdgeLeft : 0) | (any & 1 ? kEdgeRight : 0));
}

// Decides the band's tiles to visit, one at a time, from the tile's column
// of words, the columns either side and the words just above and below the
// band, into marks (kTileRows words per tile) while the band stays as it
// was; applies a tile's marks once the tile east of it is decided, but for
// the band's first and last rows, which wait for Settle. Returns the number
// of tiles that deleted pixels.
template <int K> int64_t CBitThinning::Band(int band, Word *marks, int32_t *columns)
{
    const BYTE bit = kQuiet[K];
    BYTE *state = m_state.Get() + static_cast<int64_t>(band) * m_words;
    const int count = AwakeTiles(band, bit, columns);
    int32_t tiles = 0;
    int unapplied = -1; // a tile visited whose deletions wait for the next one
    for (int i = 0; i < count; i++) {
        const int j = columns[i];
        Word *mark = marks + static_cast<int64_t>(i) * kTileRows;
        if (i + 1 < count)
            Prefetch(band, K, columns[i + 1], j);
        int lo, hi;
        const Word any = DecideTile<K>(band, j, mark, &lo, &hi);
        if (unapplied >= 0) {
            ApplyTile(band, columns[unapplied], marks + static_cast<int64_t>(unapplied) * kTileRows);
            unapplied = -1;
        }
        // A tile that deleted nothing is quiet for this step until something
        // in its window changes; the others are listed for Settle.
        if (!any) {
            state[j - 1] |= bit;
            continue;
        }
        unapplied = i;
        NoteDeletions(band, j, mark, lo, hi, any, tiles++);
    }
    if (unapplied >= 0)
        ApplyTile(band, columns[unapplied], marks + static_cast<int64_t>(unapplied) * kTileRows);
    m_deletedCount.Get()[band] = tiles;
    m_awake.Get()[2 * static_cast<int64_t>(band) + K] -= count - tiles;
    return tiles;
}

// After step k: applies the band's deletions in its first and last rows
// and wakes the tiles whose windows changed: its own tiles that deleted
// pixels, and those beside a deletion on a tile's edge, in this band or
// the next ones. Reads only the neighbours' lists and flags, so bands
// settle in any order, also while other bands are still being decided.
void CBitThinning::Settle(int band)
{
    const int64_t t0 = static_cast<int64_t>(band) * m_words;
    BYTE *state = m_state.Get() + t0;
    const BYTE *visit = m_visit.Get();
    const int rows = BandBottom(band) - BandTop(band) + 1;
    int32_t awake[2] = {0, 0};
    // Tile j's rows lo..hi have a changed pixel in their windows.
    const auto wake = [&](int j, int lo, int hi) {
        if (j < 0 || j >= m_words)
            return;
        BYTE *dirty = m_rows.Get() + 4 * (t0 + j);
        lo = std::max(lo, 0);
        hi = std::min(hi, rows - 1);
        for (int s = 0; s < 4; s += 2) {
            dirty[s] = static_cast<BYTE>(std::min<int>(dirty[s], lo));
            dirty[s + 1] = static_cast<BYTE>(std::max<int>(dirty[s + 1], hi));
        }
        if (!state[j])
            return;
        awake[0] += (state[j] & kQuiet[0]) != 0;
        awake[1] += (state[j] & kQuiet[1]) != 0;
        state[j] = 0;
    };
    // Wakes the tiles of this band beside the deletions of band b on the
    // given edges: in this band, the rows about the deleted ones; from the
    // band above, the first row; from the band below, the last.
    const auto wakeBeside = [&](int b, BYTE face) {
        const int64_t s0 = static_cast<int64_t>(b) * m_words;
        const int32_t *list = m_deletedList.Get() + s0;
        const BYTE *edges = m_edges.Get() + s0;
        for (int i = 0, n = m_deletedCount.Get()[b]; i < n; i++) {
            const int j = list[i];
            const BYTE e = edges[j];
            if (face && !(e & face))
                continue;
            int lo = 0, hi = 0;
            if (face == kEdgeTop) {
                lo = hi = rows - 1;
            } else if (!face) {
                lo = m_gone.Get()[2 * (s0 + j)] - 1;
                hi = m_gone.Get()[2 * (s0 + j) + 1] + 1;
            }
            wake(j, lo, hi);
            if (e & kEdgeLeft)
                wake(j - 1, lo, hi);
            if (e & kEdgeRight)
                wake(j + 1, lo, hi);
        }
    };
    if (visit[band]) {
        const int r0 = BandTop(band);
        const Word *top = EdgeGone(band, 0), *bottom = EdgeGone(band, 1);
        Word *first = At(r0, 0), *last = At(r0 + rows - 1, 0);
        const int32_t *list = m_deletedList.Get() + t0;
        const BYTE *edges = m_edges.Get() + t0;
        for (int i = 0, n = m_deletedCount.Get()[band]; i < n; i++) {
            const int j = list[i];
            if (edges[j] & kEdgeTop)
                first[(j + 1) * kTileRows] &= ~top[j + 1];
            if (rows > 1 && (edges[j] & kEdgeBottom))
                last[(j + 1) * kTileRows] &= ~bottom[j + 1];
        }
        wakeBeside(band, 0);
    }
    if (band > 0 && visit[band - 1])
        wakeBeside(band - 1, kEdgeBottom);
    if (band + 1 < m_bands && visit[band + 1])
        wakeBeside(band + 1, kEdgeTop);
    int32_t *count = m_awake.Get() + 2 * static_cast<int64_t>(band);
    count[0] += awake[0];
    count[1] += awake[1];
    m_live.Get()[band] = static_cast<BYTE>((count[0] ? kQuiet[0] : 0) | (count[1] ? kQuiet[1] : 0));
}

int64_t CBitThinning::Step(int k, int *bandsVisited)
{
    const BYTE bit = kQuiet[k];
    m_list.clear();
    int64_t tiles = 0;
    BYTE *visit = m_visit.Get();
    for (int b = 0; b < m_bands; b++) {
        visit[b] = m_live.Get()[b] & bit;
        if (visit[b]) {
            m_list.push_back(b);
            tiles += m_awake.Get()[2 * b + k];
        }
    }
    const int live = static_cast<int>(m_list.size());
    *bandsVisited = live;
    if (!live)
        return 0;

    // A thread is worth waking for a few dozen tiles; the last steps of a
    // map visit few.
    const int64_t minTiles = std::max(g_thinningTilesPerThread.load(), 1);
    const int threads = ThreadsFor(std::min<int64_t>(live, std::max<int64_t>(tiles / minTiles, 1)), m_threads);
    // Bands go to the threads one at a time; each thread decides in its
    // slot's scratch and writes only its band's rows and flags.
    ForEachPieceOnSlots(live, threads, [&](int64_t i, int slot) {
        Word *marks = m_marks.Get() + static_cast<int64_t>(slot) * m_words * kTileRows;
        int32_t *columns = m_columns.Get() + static_cast<int64_t>(slot) * m_words;
        const int band = m_list[static_cast<size_t>(i)];
        if (k == 0)
            Band<0>(band, marks, columns);
        else
            Band<1>(band, marks, columns);
    });
    // Then the visited bands and their neighbours settle: nothing they read
    // changes again in this step, and no band being decided reads what they
    // write. A band's work is a few words per tile that deleted pixels.
    int64_t deleting = 0;
    m_settle.clear();
    for (int b = 0; b < m_bands; b++) {
        if (visit[b])
            deleting += m_deletedCount.Get()[b];
        if (visit[b] || (b > 0 && visit[b - 1]) || (b + 1 < m_bands && visit[b + 1]))
            m_settle.push_back(b);
    }
    ForEachInPieces(static_cast<int64_t>(m_settle.size()), kSettleGrain, threads,
                    [&](int64_t i) { Settle(m_settle[static_cast<size_t>(i)]); });
    return deleting;
}


} // namespace

void SetThinningThreads(int threads)
{
    g_thinningThreads.store(std::max(threads, 0));
}

void SetThinningTilesPerThread(int tiles)
{
    g_thinningTilesPerThread.store(tiles > 0 ? tiles : kDefaultThinningTilesPerThread);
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

    CBitThinning run(image, core, readable);
    if (!run.Allocate(ThreadsFor(run.Bands(), g_thinningThreads.load())))
        return 0;
    run.Load();
    CZelProgress progress;
    progress.SetRange(0, run.Bands());
    for (;;) {
        int bands = 0, unused = 0;
        const int64_t first = run.Step(0, &bands);
        for (int i = 0; i < bands; i++)
            progress.StepIt();
        // A cancelled thinning leaves the image half thinned; the caller puts it back.
        if (progress.Cancelled())
            break;
        const int64_t second = run.Step(1, &unused);
        if (first + second == 0)
            break;
    }
    run.Store();
    return 1;
}

int CRasterImage::ThinRegion(const RECT &rect)
{
    return ThinImageArea(*this, rect, ThinEdges::KeepFrame);
}
