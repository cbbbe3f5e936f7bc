#include "vectorize/SkeletonNodes.h"

#include <array>
#include <atomic>
#include <memory>
#include <new>

#include "platform/Workers.h"

namespace skeleton {

namespace {

// Indices a piece of work on every core takes in order.
const int64_t kIndicesPerPiece = 16384;

} // namespace

template <class Pix> class SkeletonNodes::RowWords {
public:
    RowWords(const Pix &pix, int64_t words) : m_pix(pix), m_words(words) {}
    // Rows y - 2 to y + 1 (std::bad_alloc when memory runs out): the cores
    // of row y are found while the junction pixels of row y - 1, whose
    // cores either side are then known, are gathered.
    void Start(int y)
    {
        // A word of nothing either side of each row.
        m_buffer.assign(static_cast<size_t>(kRows * (m_words + 2)), 0);
        for (int k = 0; k < kRows; k++)
            m_row[k] = m_buffer.data() + k * (m_words + 2) + 1;
        m_y = y;
        for (int k = 0; k < kRows; k++)
            m_pix.Words(y - 2 + k, m_row[k], m_words);
    }
    void Next()
    {
        uint64_t *const oldest = m_row[0];
        for (int k = 0; k + 1 < kRows; k++)
            m_row[k] = m_row[k + 1];
        m_row[kRows - 1] = oldest;
        m_y++;
        m_pix.Words(m_y + 1, oldest, m_words);
    }
    // The rows held, by their place: the leading row y and the row before it.
    static constexpr int kLead = 2, kBehind = 1;
    uint64_t Centre(int64_t w, int at) const { return m_row[at][w]; }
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
    Around Neighbours(int64_t w, int at) const
    {
        auto west = [&](const uint64_t *r) { return r[w] >> 1 | r[w - 1] << 63; };
        auto east = [&](const uint64_t *r) { return r[w] << 1 | r[w + 1] >> 63; };
        const uint64_t *above = m_row[at - 1], *row = m_row[at], *below = m_row[at + 1];
        // E, NE, N, NW, W, SW, S, SE.
        return Around{{east(row), east(above), above[w], west(above), west(row), west(below), below[w], east(below)}};
    }
    // Of the 64 pixels of the word, those with three or more set
    // neighbours: the eight neighbours' words added bit by bit.
    static uint64_t ThreeOrMore(const Around &around) { return ThreeOrMoreOf(around.n); }
    // Of the pixels of the word with three or more neighbours (some), the
    // cores (see Neighbourhoods), all at once: those of a 2 x 2 block or
    // with three or more runs (places where an unset neighbour is followed
    // by a set one round the ring).
    static uint64_t CoresAmong(const Around &around, uint64_t some)
    {
        const uint64_t *n = around.n;
        uint64_t starts[8];
        for (int k = 0; k < 8; k++)
            starts[k] = ~n[k] & n[(k + 1) % 8];
        const uint64_t block = (n[0] & n[1] & n[2]) | (n[2] & n[3] & n[4]) | (n[4] & n[5] & n[6]) | (n[6] & n[7] & n[0]);
        return some & (block | ThreeOrMoreOf(starts));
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
    static constexpr int kRows = 4;
    const Pix &m_pix;
    int64_t m_words;
    std::vector<uint64_t> m_buffer;
    uint64_t *m_row[kRows] = {nullptr, nullptr, nullptr, nullptr};
    int m_y = 0;
};

template <class Pix> bool SkeletonNodes::Find(Pix pix, size_t pixelsPerPiece)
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
        try {
            FindInRows(pix, words, y0, y1, found[static_cast<size_t>(piece)]);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
    });
    if (failed)
        return false;
    // Each junction pixel's runs (1 for no core), by its index.
    std::vector<unsigned char> runs;
    if (!MakeRoom(found, runs))
        return false;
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
        Group(runs, pixelsPerPiece);
    } catch (const std::bad_alloc &) {
        *this = SkeletonNodes();
        return false;
    }
    return true;
}

// The cores of the piece's rows and the row either side, a bit for each
// pixel (in rows of 64-pixel words as Word reads them), three rows at a
// time: the junctions are the pixels with three or more neighbours near a
// core, which bit sums find 64 at a time, since most pixels of the
// skeleton with three neighbours are the corners of staircases and no part
// of any junction. Each row's cores are found as the rows move down, one
// row ahead of the junction pixels gathered, so that every row is read
// once; a bit for each word that holds a core tells the few words where
// junction pixels can lie.
template <class Pix>
void SkeletonNodes::FindInRows(const Pix &pix, int64_t words, int y0, int y1, std::vector<Pixel> &mine)
{
    const AreaBounds area = pix.area;
    const int c0 = std::max(area.top, y0 - 1), c1 = std::min(area.bottom, y1 + 1);
    const int64_t summary = (words + 63) / 64;
    std::vector<uint64_t> cores(static_cast<size_t>(3 * words)), hasCore(static_cast<size_t>(3 * summary));
    auto coreRow = [&](int y) -> const uint64_t * {
        return y < c0 || y > c1 ? nullptr : &cores[static_cast<size_t>(y % 3 * words)];
    };
    auto hasCoreRow = [&](int y) -> const uint64_t * {
        return y < c0 || y > c1 ? nullptr : &hasCore[static_cast<size_t>(y % 3 * summary)];
    };
    RowWords<Pix> near(pix, words);
    near.Start(c0);
    for (int y = c0;; y++, near.Next()) {
        if (y <= c1)
            MarkCores(near, words, &cores[static_cast<size_t>(y % 3 * words)],
                      &hasCore[static_cast<size_t>(y % 3 * summary)]);
        const int j = y - 1;
        if (j < y0)
            continue;
        const uint64_t *const coresNear[3] = {coreRow(j - 1), coreRow(j), coreRow(j + 1)};
        const uint64_t *const hasNear[3] = {hasCoreRow(j - 1), hasCoreRow(j), hasCoreRow(j + 1)};
        GatherJunctions(near, area.left, words, j, coresNear, hasNear, mine);
        if (j >= y1)
            break;
    }
}

template <class Pix>
void SkeletonNodes::MarkCores(const RowWords<Pix> &near, int64_t words, uint64_t *row, uint64_t *has)
{
    const int64_t summary = (words + 63) / 64;
    std::fill(row, row + words, 0);
    std::fill(has, has + summary, 0);
    for (int64_t w = 0; w < words; w++) {
        const uint64_t centre = near.Centre(w, near.kLead);
        if (!centre)
            continue;
        const auto around = near.Neighbours(w, near.kLead);
        const uint64_t some = centre & near.ThreeOrMore(around);
        if (!some)
            continue;
        if ((row[w] = near.CoresAmong(around, some)))
            has[w >> 6] |= uint64_t{1} << (w & 63);
    }
}

// A core, and a pixel with three or more neighbours that touches a core,
// belong to a junction; each piece keeps its own in the scan's order.
template <class Pix>
void SkeletonNodes::GatherJunctions(const RowWords<Pix> &near, int left, int64_t words, int j,
                                    const uint64_t *const coresNear[3], const uint64_t *const hasNear[3],
                                    std::vector<Pixel> &mine)
{
    const int64_t summary = (words + 63) / 64;
    auto anyNear = [&](int64_t k) {
        uint64_t a = 0;
        if (k >= 0 && k < summary)
            for (int r = 0; r < 3; r++)
                if (hasNear[r])
                    a |= hasNear[r][k];
        return a;
    };
    for (int64_t k = 0; k < summary; k++) {
        // The words with a core, or beside one.
        const uint64_t here = anyNear(k);
        uint64_t wanted = here | here << 1 | here >> 1 | anyNear(k - 1) >> 63 | anyNear(k + 1) << 63;
        if (k + 1 == summary && words % 64)
            wanted &= (uint64_t{1} << (words % 64)) - 1;
        for (; wanted; wanted &= wanted - 1) {
            const int64_t w = k * 64 + __builtin_ctzll(wanted);
            // The cores and their neighbours among these 64 pixels.
            uint64_t reach = 0;
            for (int r = 0; r < 3; r++)
                if (const uint64_t *row = coresNear[r]) {
                    const uint64_t c = row[w], before = w > 0 ? row[w - 1] : 0, after = w + 1 < words ? row[w + 1] : 0;
                    reach |= c | c >> 1 | before << 63 | c << 1 | after >> 63;
                }
            const uint64_t centre = near.Centre(w, near.kBehind) & reach;
            if (!centre)
                continue;
            const auto around = near.Neighbours(w, near.kBehind);
            for (uint64_t more = centre & near.ThreeOrMore(around); more;) {
                const int i = __builtin_clzll(more);
                more &= ~(uint64_t{1} << (63 - i));
                const int x = static_cast<int>(left + w * 64 + i);
                const int runs = coresNear[1][w] >> (63 - i) & 1 ? kNeighbourhoods.coreRuns[around.Ring(i)] : 0;
                mine.push_back(Pixel{Key(x, j), std::max(runs, 1)});
            }
        }
    }
}

// Room for every junction pixel found; false (and nothing kept) when
// memory ran out.
bool SkeletonNodes::MakeRoom(const std::vector<std::vector<Pixel>> &found, std::vector<unsigned char> &runs)
{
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
    return true;
}

void SkeletonNodes::IndexRows(const AreaBounds &area)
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

// The arrays of the grouping, one element per junction pixel, are left
// unset by their allocation and filled on every core (ForEachInPieces), so
// that their pages are first touched there and not one by one on one
// thread; the arrays of a step done with serve the next ones (a fresh page
// costs far more than the work on it). A node's sums and best pixel take
// the place of its box once the nodes are joined.
struct SkeletonNodes::Grouping {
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
    struct Bridge {
        size_t at; // the pixel whose link made it
        std::pair<POINT, POINT> ends;
    };

    Grouping(SkeletonNodes &nodes, const std::vector<unsigned char> &runs)
        : keys(nodes.m_keys), owner(nodes.m_node), runs(runs), n(runs.size())
    {
    }

    int xOf(size_t i) const { return static_cast<int>(keys[i] & 0xFFFFFFFFu); }
    int yOf(size_t i) const { return static_cast<int>(keys[i] >> 32); }

    void StartSets();
    void FindEarlierNeighbours(const SkeletonNodes &nodes);
    void SharePieces(size_t pixelsPerPiece);
    void JoinClumps();
    void GroupPieces(std::vector<std::pair<POINT, POINT>> &into);

    // The clump of pixel i, once the clumps' sets are only read (the
    // pieces look up the same clumps at once).
    uint32_t ClumpOf(size_t i) const
    {
        uint32_t r = static_cast<uint32_t>(i);
        while (clump.parent[r] != r)
            r = clump.parent[r];
        return r;
    }
    bool Compact(size_t i) const
    {
        const RECT &b = clump.cell[ClumpOf(i)].box;
        return b.right - b.left <= 2 && b.bottom - b.top <= 2;
    }
    bool Core(size_t i) const { return runs[i] >= 2; }
    int64_t OffCentre(size_t i) const
    {
        const NodeSums &s = node.cell[owner[i]].sums;
        const int64_t dx = static_cast<int64_t>(xOf(i) - xOf(owner[i])) * s.count - s.x,
                      dy = static_cast<int64_t>(yOf(i) - yOf(owner[i])) * s.count - s.y;
        return dx * dx + dy * dy;
    }
    uint32_t &Best(size_t root) { return node.cell[root].sums.best; }

    // Groups the pixels (whole clumps, in the scan's order), one step after
    // the other over all of them, as the one pass over every pixel would.
    void GroupPixels(const std::vector<uint32_t> &pixels, std::vector<Bridge> &bridges)
    {
        JoinCores(pixels);
        JoinOthersToCores(pixels);
        ChooseBestPixels(pixels);
        BridgeNodes(pixels, bridges);
    }
    void JoinCores(const std::vector<uint32_t> &pixels);
    void JoinOthersToCores(const std::vector<uint32_t> &pixels);
    void ChooseBestPixels(const std::vector<uint32_t> &pixels);
    void BridgeNodes(const std::vector<uint32_t> &pixels, std::vector<Bridge> &bridges);

    const std::vector<uint64_t> &keys;
    std::vector<uint32_t> &owner; // the node of each pixel, then its node's pixel
    const std::vector<unsigned char> &runs;
    const size_t n;
    Sets clump, node;
    // Each pixel's neighbours met before it in the scan (NW, N, NE, W), -1
    // for none.
    std::unique_ptr<std::array<int32_t, 4>[]> earlier;
    std::vector<size_t> pieceStart;
    int64_t pieces = 0;
    std::vector<char> spread; // by a clump's root: the clump reaches over pieces
};

void SkeletonNodes::Grouping::StartSets()
{
    clump.parent.reset(new uint32_t[n]);
    clump.cell.reset(new Cell[n]);
    node.parent.reset(new uint32_t[n]);
    node.cell.reset(new Cell[n]);
    ForEachInPieces(static_cast<int64_t>(n), kIndicesPerPiece, 0, [&](int64_t at) {
        const size_t i = static_cast<size_t>(at);
        clump.parent[i] = node.parent[i] = static_cast<uint32_t>(i);
        clump.cell[i].box = node.cell[i].box = RECT{xOf(i), yOf(i), xOf(i), yOf(i)};
    });
}

// Each pixel's earlier neighbours are looked up once, in the row above
// through the rows' index, on every core.
void SkeletonNodes::Grouping::FindEarlierNeighbours(const SkeletonNodes &nodes)
{
    const POINT before[] = {POINT{-1, -1}, POINT{0, -1}, POINT{1, -1}, POINT{-1, 0}};
    earlier.reset(new std::array<int32_t, 4>[n]);
    ForEachRange(static_cast<int64_t>(n), 4096, 0, [&](int64_t from, int64_t to) {
        for (size_t i = static_cast<size_t>(from); i < static_cast<size_t>(to); i++) {
            std::array<int32_t, 4> &e = earlier[i];
            e.fill(-1);
            const int x = xOf(i), y = yOf(i);
            if (y > 0 && nodes.RowHasAny(y - 1)) {
                const size_t r = static_cast<size_t>(y - 1 - nodes.m_top);
                const auto last = keys.begin() + nodes.m_rowStart[r + 1];
                for (auto it = std::lower_bound(keys.begin() + nodes.m_rowStart[r], last, Key(std::max(x - 1, 0), y - 1));
                     it != last && *it <= Key(x + 1, y - 1); ++it)
                    for (int k = 0; k < 3; k++)
                        if (*it == Key(x + before[k].x, y + before[k].y))
                            e[static_cast<size_t>(k)] = static_cast<int32_t>(it - keys.begin());
            }
            // The pixel to the west is the one before in the scan, when it is one.
            if (i > 0 && keys[i - 1] + 1 == keys[i] && x > 0)
                e[3] = static_cast<int32_t>(i - 1);
        }
    });
}

// The clumps, the nodes and the bridges of one clump depend on that clump
// alone, each step taking its pixels in the scan's order. So the pixels
// are shared out in pieces of whole rows.
void SkeletonNodes::Grouping::SharePieces(size_t pixelsPerPiece)
{
    pieceStart.assign(1, 0);
    while (pieceStart.back() < n) {
        size_t end = std::min(n, pieceStart.back() + std::max<size_t>(pixelsPerPiece, 1));
        while (end < n && yOf(end) == yOf(end - 1))
            end++;
        pieceStart.push_back(end);
    }
    pieces = static_cast<int64_t>(pieceStart.size()) - 1;
}

// Each piece joins its pixels into clumps, leaving the links to the row
// above it for later; those are made here, and the clumps they join are
// marked as reaching over pieces.
void SkeletonNodes::Grouping::JoinClumps()
{
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> across(static_cast<size_t>(pieces));
    ForEachPiece(pieces, 0, [&](int64_t piece) {
        const size_t first = pieceStart[static_cast<size_t>(piece)], end = pieceStart[static_cast<size_t>(piece) + 1];
        for (size_t i = first; i < end; i++)
            for (const int32_t j : earlier[i]) {
                if (j < 0)
                    continue;
                if (static_cast<size_t>(j) < first)
                    across[static_cast<size_t>(piece)].emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
                else
                    clump.Join(clump.Root(static_cast<uint32_t>(i)), clump.Root(static_cast<uint32_t>(j)));
            }
    });
    for (const std::vector<std::pair<uint32_t, uint32_t>> &links : across)
        for (const std::pair<uint32_t, uint32_t> &l : links)
            clump.Join(clump.Root(l.first), clump.Root(l.second));
    // From here on the clumps' sets are only read.
    spread.assign(n, 0);
    for (const std::vector<std::pair<uint32_t, uint32_t>> &links : across)
        for (const std::pair<uint32_t, uint32_t> &l : links)
            spread[clump.Root(l.first)] = 1;
}

// A clump's cores join while their node still fits in 3 x 3 pixels; a
// compact clump is one node.
void SkeletonNodes::Grouping::JoinCores(const std::vector<uint32_t> &pixels)
{
    for (const size_t i : pixels)
        for (const int32_t j : earlier[i]) {
            if (j < 0)
                continue;
            const uint32_t a = node.Root(static_cast<uint32_t>(i)), b = node.Root(static_cast<uint32_t>(j));
            if (Compact(i) || (Core(i) && Core(static_cast<size_t>(j)) && node.Fits(a, b)))
                node.Join(a, b);
        }
}

// Every other pixel of a large clump joins the node of the first core it
// touches, in the order of the steps.
void SkeletonNodes::Grouping::JoinOthersToCores(const std::vector<uint32_t> &pixels)
{
    // The row below is walked along with the scan as the row above was.
    size_t below = 0;
    for (const size_t i : pixels) {
        if (Compact(i) || Core(i))
            continue;
        const int x = xOf(i), y = yOf(i);
        // The neighbours in the order of the steps.
        int64_t around[8] = {earlier[i][1], earlier[i][3], -1, -1, earlier[i][0], earlier[i][2], -1, -1};
        if (i + 1 < n && keys[i + 1] == Key(x + 1, y))
            around[2] = static_cast<int64_t>(i) + 1;
        const uint64_t last = Key(x + 1, y + 1);
        for (below = std::max(below, i + 1); below < n && keys[below] < Key(std::max(x - 1, 0), y + 1);)
            below++;
        for (size_t j = below; j < n && keys[j] <= last; j++)
            for (int k = 3; k < 8; k++)
                if (kStepDy[k] == 1 && keys[j] == Key(x + kStepDx[k], y + 1))
                    around[k] = static_cast<int64_t>(j);
        for (int k = 0; k < 8; k++) {
            const int64_t j = around[k];
            if (j >= 0 && Core(static_cast<size_t>(j))) {
                node.Join(node.Root(static_cast<uint32_t>(i)), node.Root(static_cast<uint32_t>(j)));
                break;
            }
        }
    }
}

// Each node's centre, then its best pixel; a node's root is its first
// pixel, so its sums sit there. The sums are of the offsets from the root
// and the distances are compared as whole numbers (each scaled by the
// node's count): the choice between pixels at the same distance then falls
// to the scan's order wherever the node lies on the sheet, not to the
// rounding of its position. A node spans at most 5 x 5 pixels (cores within
// 3 x 3, the other pixels touching them), so the products stay far inside
// 64 bits.
void SkeletonNodes::Grouping::ChooseBestPixels(const std::vector<uint32_t> &pixels)
{
    for (const size_t i : pixels)
        owner[i] = node.Root(static_cast<uint32_t>(i));
    for (const size_t i : pixels)
        node.cell[i].sums = NodeSums{0, 0, 0, static_cast<uint32_t>(i)};
    for (const size_t i : pixels) {
        NodeSums &s = node.cell[owner[i]].sums;
        s.x += xOf(i) - xOf(owner[i]);
        s.y += yOf(i) - yOf(owner[i]);
        s.count++;
    }
    for (const size_t i : pixels) {
        uint32_t &b = Best(owner[i]);
        if (runs[i] > runs[b] || (runs[i] == runs[b] && OffCentre(i) < OffCentre(b)))
            b = static_cast<uint32_t>(i);
    }
}

// Bridges between the nodes of a clump, where their pixels touch (the
// nodes' sets are done with: the links take their places), a spanning
// tree in the scan's order.
void SkeletonNodes::Grouping::BridgeNodes(const std::vector<uint32_t> &pixels, std::vector<Bridge> &bridges)
{
    Sets &linked = node;
    for (const size_t i : pixels)
        linked.parent[i] = static_cast<uint32_t>(i);
    for (const size_t i : pixels) {
        if (Compact(i))
            continue;
        for (const int32_t j : earlier[i]) {
            if (j < 0)
                continue;
            const uint32_t a = linked.Root(owner[i]), b = linked.Root(owner[static_cast<size_t>(j)]);
            if (a == b)
                continue;
            linked.parent[std::max(a, b)] = std::min(a, b);
            const size_t from = Best(owner[static_cast<size_t>(j)]), to = Best(owner[i]);
            bridges.push_back(Bridge{i, std::make_pair(POINT{xOf(from), yOf(from)}, POINT{xOf(to), yOf(to)})});
        }
    }
}

// The pieces group the clumps that lie wholly inside them, on every core;
// then the clumps over pieces are grouped here. The bridges are put in the
// scan's order.
void SkeletonNodes::Grouping::GroupPieces(std::vector<std::pair<POINT, POINT>> &into)
{
    std::vector<std::vector<Bridge>> bridges(static_cast<size_t>(pieces) + 1);
    std::vector<std::vector<uint32_t>> spreadPixels(static_cast<size_t>(pieces));
    ForEachPiece(pieces, 0, [&](int64_t piece) {
        std::vector<uint32_t> local;
        std::vector<uint32_t> &elsewhere = spreadPixels[static_cast<size_t>(piece)];
        for (size_t i = pieceStart[static_cast<size_t>(piece)]; i < pieceStart[static_cast<size_t>(piece) + 1]; i++)
            (spread[ClumpOf(i)] ? elsewhere : local).push_back(static_cast<uint32_t>(i));
        GroupPixels(local, bridges[static_cast<size_t>(piece)]);
    });
    std::vector<uint32_t> overPieces;
    for (const std::vector<uint32_t> &some : spreadPixels)
        overPieces.insert(overPieces.end(), some.begin(), some.end());
    spreadPixels = {};
    GroupPixels(overPieces, bridges.back());
    // The pieces' bridges are in the scan's order, and so are those of the
    // clumps over pieces: merged by the pixels that made them.
    std::vector<Bridge> &spreadBridges = bridges.back();
    size_t next = 0;
    for (int64_t piece = 0; piece < pieces; piece++)
        for (const Bridge &b : bridges[static_cast<size_t>(piece)]) {
            for (; next < spreadBridges.size() && spreadBridges[next].at < b.at; next++)
                into.push_back(spreadBridges[next].ends);
            into.push_back(b.ends);
        }
    for (; next < spreadBridges.size(); next++)
        into.push_back(spreadBridges[next].ends);
}

// The pixels with three or more neighbours that touch a core (see
// Neighbourhoods) belong to its junction as well: the branches leave
// from them.
void SkeletonNodes::Group(const std::vector<unsigned char> &runs, size_t pixelsPerPiece)
{
    Grouping grouping(*this, runs);
    grouping.StartSets();
    grouping.FindEarlierNeighbours(*this);
    grouping.SharePieces(pixelsPerPiece);
    grouping.JoinClumps();
    grouping.GroupPieces(m_bridges);
    ForEachInPieces(static_cast<int64_t>(runs.size()), kIndicesPerPiece, 0, [&](int64_t i) {
        m_node[static_cast<size_t>(i)] = grouping.Best(grouping.owner[static_cast<size_t>(i)]);
    });
}

template bool SkeletonNodes::Find<Bytes8>(Bytes8 pix, size_t pixelsPerPiece);
template bool SkeletonNodes::Find<Bits1>(Bits1 pix, size_t pixelsPerPiece);

} // namespace skeleton
