#include "vectorize/VectorizeStages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "raster/RasterImage.h"
#include "platform/UiServices.h"
#include "platform/Workers.h"
#include "raster/Thinning.h"
#include "vector/ParallelLines.h"
#include "vectorize/EdgeTable.h"
#include "vectorize/EdgeTrace.h"
#include "vectorize/JoinEnds.h"
#include "vectorize/LineWidth.h"
#include "vectorize/PolyChainList.h"
#include "vectorize/SkeletonTrace.h"

const char *VectorizeStageName(VectorizeStage stage)
{
    static const char *const names[] = {"copy image", "binarise", "mask",  "thin",     "trace",
                                        "drop short", "widths",   "layer", "simplify", "restore"};
    static_assert(sizeof names / sizeof names[0] == static_cast<size_t>(VectorizeStage::Count), "a name per stage");
    const int i = static_cast<int>(stage);
    return i >= 0 && i < static_cast<int>(VectorizeStage::Count) ? names[i] : "";
}

namespace {

// Bytes of the plane per block of bits written or read at once.
const int64_t kBitBlock = 1 << 19;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are gathered as little-endian words");

// The bytes of the first plane as the image's pixel file holds them.
int64_t PlaneBytes(const CRasterImage &image)
{
    if (image.bitsPerSample == 1)
        return (static_cast<int64_t>(image.width) + 7) / 8 * image.height;
    return static_cast<int64_t>(image.width) * image.height;
}

// n bytes of 0 or 1 as (n + 7) / 8 bytes, eight pixels to a byte, first
// pixel highest; false when any byte holds another value.
bool PackBits(const unsigned char *p, int64_t n, unsigned char *out)
{
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v & 0xFEFEFEFEFEFEFEFEULL)
            return false;
        // Little-endian bytes of 0 or 1 gathered into one byte, first highest.
        out[i / 8] = static_cast<unsigned char>((v * 0x8040201008040201ULL) >> 56);
    }
    if (i < n) {
        unsigned char last = 0;
        for (int64_t k = i; k < n; k++) {
            if (p[k] > 1)
                return false;
            last |= static_cast<unsigned char>(p[k] << (7 - k % 8));
        }
        out[i / 8] = last;
    }
    return true;
}

void UnpackBits(const unsigned char *in, int64_t n, unsigned char *p)
{
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // One byte back to eight bytes of 0 or 1, first lowest in memory.
        const uint64_t v = ((in[i / 8] * 0x8040201008040201ULL) >> 7 & 0x0101010101010101ULL);
        std::memcpy(p + i, &v, 8);
    }
    for (; i < n; i++)
        p[i] = in[i / 8] >> (7 - i % 8) & 1;
}

} // namespace

CPlaneCopy::CPlaneCopy(const CRasterImage &image, int64_t inMemoryLimit)
{
    if (KeepInMemory(image, inMemoryLimit))
        return;
    m_fp = std::tmpfile();
    if (m_fp && !WriteBits(image) && !image.WritePixels(m_fp)) {
        std::fclose(m_fp);
        m_fp = nullptr;
    }
}

// In memory when the copy takes at most limit bytes: as bits for a 0/1
// plane, else as the plane's bytes.
bool CPlaneCopy::KeepInMemory(const CRasterImage &image, int64_t limit)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return false;
    const int64_t plane = PlaneBytes(image);
    const int64_t size = image.bitsPerSample == 8 ? (plane + 7) / 8 : plane;
    if (size > limit)
        return false;
    m_memory.reset(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
    if (!m_memory)
        return false;
    if (image.bitsPerSample == 8 && PackBits(image.pixels, plane, m_memory.get())) {
        m_bitsOf = plane;
        return true;
    }
    // A plane with other values than 0 and 1 is kept as it is.
    if (size != plane) {
        m_memory.reset();
        if (plane > limit)
            return false;
        m_memory.reset(new (std::nothrow) unsigned char[static_cast<size_t>(plane)]);
        if (!m_memory)
            return false;
    }
    std::memcpy(m_memory.get(), image.pixels, static_cast<size_t>(plane));
    return true;
}

bool CPlaneCopy::WriteBits(const CRasterImage &image)
{
    if (!image.pixels || image.bitsPerSample != 8)
        return false;
    const int64_t bytes = static_cast<int64_t>(image.width) * image.height;
    std::vector<unsigned char> block(kBitBlock / 8);
    std::rewind(m_fp);
    for (int64_t at = 0; at < bytes; at += kBitBlock) {
        const int64_t n = std::min(kBitBlock, bytes - at);
        if (!PackBits(image.pixels + at, n, block.data()))
            return false;
        const size_t out = static_cast<size_t>((n + 7) / 8);
        if (std::fwrite(block.data(), 1, out, m_fp) != out)
            return false;
    }
    if (std::fflush(m_fp) != 0)
        return false;
    m_bitsOf = bytes;
    return true;
}

bool CPlaneCopy::ReadBits(CRasterImage &image)
{
    if (!image.pixels || image.bitsPerSample != 8 || static_cast<int64_t>(image.width) * image.height != m_bitsOf)
        return false;
    std::vector<unsigned char> block(kBitBlock / 8);
    std::rewind(m_fp);
    for (int64_t at = 0; at < m_bitsOf; at += kBitBlock) {
        const int64_t n = std::min(kBitBlock, m_bitsOf - at);
        const size_t in = static_cast<size_t>((n + 7) / 8);
        if (std::fread(block.data(), 1, in, m_fp) != in)
            return false;
        UnpackBits(block.data(), n, image.pixels + at);
    }
    return true;
}

CPlaneCopy::~CPlaneCopy()
{
    if (m_fp)
        std::fclose(m_fp);
}

bool CPlaneCopy::Restore(CRasterImage &image)
{
    if (m_memory) {
        if (!image.pixels)
            return false;
        if (m_bitsOf >= 0) {
            if (image.bitsPerSample != 8 || static_cast<int64_t>(image.width) * image.height != m_bitsOf)
                return false;
            UnpackBits(m_memory.get(), m_bitsOf, image.pixels);
        } else {
            std::memcpy(image.pixels, m_memory.get(), static_cast<size_t>(PlaneBytes(image)));
        }
        return true;
    }
    if (!m_fp)
        return false;
    return m_bitsOf >= 0 ? ReadBits(image) : image.ReadPixels(m_fp) != 0;
}

BOOL LimitAreaToImage(const CRasterImage &image, RECT &area)
{
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, image.width - 1);
    area.bottom = std::min<LONG>(area.bottom, image.height - 1);
    return area.right >= area.left && area.bottom >= area.top;
}

int32_t FindGreyThreshold(CRasterImage &image, CThresholdSettings &thresholds, const RECT &area,
                          bool useStoredThreshold)
{
    if (!image.IsGrey())
        return 0;
    if (useStoredThreshold && thresholds.greyHigh != 0)
        return PackRange(thresholds.greyLow, thresholds.greyHigh);
    int histogram[256] = {0};
    CImageArea a;
    a = {area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1, 0};
    GenHistogram(&image, &a, histogram);
    const int t = GetOptimalThresh(histogram, 256);
    DarkSideRange(image.kind, t, &thresholds.greyLow, &thresholds.greyHigh);
    thresholds.ranges.redLow = thresholds.greyLow;
    thresholds.ranges.redHigh = thresholds.greyHigh;
    return PackRange(thresholds.greyLow, thresholds.greyHigh);
}

void BuildSelectedClassTable(const std::vector<int> &selectedClasses, BYTE table[256])
{
    std::memset(table, 0, 256);
    for (int v : selectedClasses)
        if (v >= 0 && v <= 255)
            table[v] = 1;
}

BinariseResult Binarise(CRasterImage &image, CThresholdSettings &thresholds, const VectorizeParams &params,
                        const RECT &area)
{
    BinariseResult result;
    const int32_t packed = FindGreyThreshold(image, thresholds, area, params.useStoredThreshold);
    const bool outline = params.mode == TraceMode::Outline;
    const CColorFeatureArray &features = thresholds.colourFeatures;
    if (image.bitsPerSample == 8 && image.planes == 1 && image.kind > 2 && IsRectEmpty(&params.training) &&
        thresholds.selectedClasses.empty() && outline) {
        image.MarkRegionBoundaries(area);
        result.classBorders = true;
    } else if (image.IsRGB() && params.useStoredThreshold && thresholds.greyHigh != 0) {
        BYTE r[256], g[256], b[256];
        thresholds.ranges.BuildLookupTables(r, g, b);
        image.RGBToBinaryByLUT(area, r, g, b);
    } else if (image.IsRGB() && !features.empty()) {
        image.RGBFeaturesToBinary(area, features.data(), static_cast<int>(features.size()));
    } else if (image.IsPalette() && !thresholds.selectedClasses.empty()) {
        BYTE table[256];
        BuildSelectedClassTable(thresholds.selectedClasses, table);
        image.ToBinary(area, nullptr, table);
    } else {
        BYTE table[256];
        tagRGBFEATURE feature{};
        if (!GetColorLUTFromRect(&image, params.training, packed, table, &feature))
            return result;
        image.ToBinary(area, &feature, table);
        if (image.IsRGB())
            result.outlineId = static_cast<int>(feature.meanGreen * 256.0f + feature.meanRed * 65536.0f +
                                                feature.meanBlue);
    }
    result.ok = true;
    return result;
}

void ClipRegionsOfInterest(CChainList &roi, const CRasterImage &image)
{
    CChain frame;
    frame.MakeRectangle(RECT{0, 0, image.width - 1, image.height - 1});
    ::ClipToPolygon(roi, frame);
}

BOOL MaskByRegions(CRasterImage &image, CChainList &roi, const RECT &area)
{
    if (roi.IsEmpty())
        return FALSE;
    // Scan lines are image rows: the table covers every row of the area.
    CEdgeTable table;
    table.Init(area.bottom + 1);
    table.AddChains(&roi);
    table.ClearOutsidePolygons(&image);
    return TRUE;
}

// Thinning and tracing read nothing outside the area (it reads as
// background there), so strokes that reach the area's edge, such as lines
// running off the sheet, keep reaching it: nothing of the area is cleared.
void ThinArea(CRasterImage &image, const RECT &area, std::unique_ptr<CPlaneCopy> &binary)
{
    binary = std::make_unique<CPlaneCopy>(image);
    ThinImageArea(image, area, ThinEdges::Padded);
}

void TraceCentreLines(CRasterImage &image, const RECT &area, CChainList &lines)
{
    const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
    if (image.bitsPerSample == 8)
        TraceSkeleton8(image, &lines, area.left, area.top, w, h);
    else if (image.bitsPerSample == 1)
        TraceSkeleton1(image, &lines, area.left, area.top, w, h);
}

void TraceOutlines(CRasterImage &image, const RECT &area, int id, CChainList &lines)
{
    CEdgeTrace tracer(image.pixels, image.width, image.height, image.bitsPerSample, &lines);
    tracer.SetArea(area);
    tracer.TraceAll(id);
}

namespace {

// The ends of a list's open lines, to tell an end that another line shares
// (a junction of the skeleton) from a free one.
class SharedEnds {
public:
    explicit SharedEnds(const CChainList &lines)
    {
        m_keys.reserve(2 * static_cast<size_t>(lines.GetCount()));
        for (const CChain *line : lines)
            if (line->GetCount() >= 2) {
                m_keys.push_back(Key(line->GetPoint(0)));
                m_keys.push_back(Key(line->GetPoint(line->GetCount() - 1)));
            }
        std::sort(m_keys.begin(), m_keys.end());
    }
    bool Shared(CPointf p) const
    {
        const auto range = std::equal_range(m_keys.begin(), m_keys.end(), Key(p));
        return range.second - range.first > 1;
    }

private:
    static uint64_t Key(CPointf p)
    {
        uint32_t x, y;
        std::memcpy(&x, &p.x, 4);
        std::memcpy(&y, &p.y, 4);
        return static_cast<uint64_t>(y) << 32 | x;
    }
    std::vector<uint64_t> m_keys;
};

} // namespace

void DropShortLines(CChainList &lines, int32_t maxLength)
{
    // A short line whose both ends other lines share is the bridge between
    // two junctions close together: dropping it would part the network.
    const SharedEnds shared(lines);
    bool dropped = false;
    for (auto it = lines.begin(); it != lines.end();) {
        const auto next = std::next(it);
        const CChain &line = **it;
        const int n = line.GetCount();
        if (line.IsLengthInRange(0, maxLength) &&
            !(n >= 2 && shared.Shared(line.GetPoint(0)) && shared.Shared(line.GetPoint(n - 1)))) {
            lines.DeleteAt(it);
            dropped = true;
        }
        it = next;
    }
    if (dropped)
        lines.MarkModified();
}

void MeasureWidths(CRasterImage &image, CPlaneCopy &binary, CChainList &lines, int maxRun)
{
    if (binary.Restore(image))
        MeasureLineWidths(image, &lines, maxRun);
}

namespace {

bool Ink(const CRasterImage &image, int x, int y)
{
    // x and y lie inside the image, so the bit is read straight from its byte.
    return image.bitsPerSample == 1 ? (image.pixels[y * image.GetRowBytes() + (x >> 3)] >> (7 - (x & 7)) & 1) != 0
                                    : image.pixels[static_cast<int64_t>(y) * image.width + x] != 0;
}

// The point about `back` pixels along the line from its end (the last
// point, or the first when fromStart), or its other end when it is shorter.
CPointf PointBack(const std::vector<CPointf> &pts, bool fromStart, double back)
{
    const int n = static_cast<int>(pts.size());
    auto at = [&](int i) { return pts[fromStart ? i : n - 1 - i]; };
    for (int i = 1; i < n; i++) {
        const CPointf a = at(i - 1), b = at(i);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len >= back) {
            const double t = back / len;
            return CPointf{static_cast<float>(a.x + (b.x - a.x) * t), static_cast<float>(a.y + (b.y - a.y) * t)};
        }
        back -= len;
    }
    return at(n - 1);
}

// Continues one end of a line straight on to the area's edge when the
// stroke runs on in ink to that edge, heading towards it, and the end lies
// within the stroke's width of the edge: thinning wears a stroke's end down
// by about half its width, also where the stroke runs off the area, and may
// bend the last pixels towards a corner of the stroke's end. So the line is
// taken back by twice the stroke's width, and continued from there in the
// direction it had before. An end farther from the edge is where its stroke
// meets another or ends: carrying it on would draw the stroke beyond a
// junction a second time.
void ExtendEnd(const CRasterImage &image, const RECT &area, CChain &line, bool fromStart, int maxRun)
{
    const std::vector<CPointf> &pts = line.Points();
    const double back = std::min<double>(std::max(4, 2 * line.m_measuredWidth), maxRun);
    const double length = line.GetLength();
    if (length < back + 2)
        return;
    // The direction over a good stretch, so that a staircase's steps do not tilt it.
    const CPointf from = PointBack(pts, fromStart, back), behind = PointBack(pts, fromStart, back + std::max(10.0, 2 * back));
    double dx = from.x - behind.x, dy = from.y - behind.y;
    const double len = std::hypot(dx, dy);
    if (len < 1.0)
        return;
    dx /= len;
    dy /= len;
    const int fx = static_cast<int>(std::floor(from.x)), fy = static_cast<int>(std::floor(from.y));
    const CPointf end = fromStart ? pts.front() : pts.back();
    const double nearEdge = std::max(2, line.m_measuredWidth) + 1.5;
    const double endDistance[] = {end.x - (area.left + 0.5), area.right + 0.5 - end.x, end.y - (area.top + 0.5),
                                  area.bottom + 0.5 - end.y};
    int edgeIndex = 0;
    // Distances to the centre rows and columns of the edge pixels, and the unit normal of each edge.
    const struct {
        double distance;
        double nx, ny;
    } edges[] = {{from.x - (area.left + 0.5), -1, 0},
                 {area.right + 0.5 - from.x, 1, 0},
                 {from.y - (area.top + 0.5), 0, -1},
                 {area.bottom + 0.5 - from.y, 0, 1}};
    for (const auto &e : edges) {
        const double heading = dx * e.nx + dy * e.ny;
        if (endDistance[edgeIndex++] > nearEdge)
            continue;
        if (e.distance <= 0.5 || e.distance > back + maxRun || heading < 0.7)
            continue;
        const double run = e.distance / heading;
        // Ink all the way, within half a pixel of the straight path.
        bool inked = fx >= area.left && fy >= area.top;
        for (int i = 1; inked && i <= static_cast<int>(std::ceil(run)); i++) {
            const double t = std::min<double>(i, run);
            const double px = from.x + dx * t, py = from.y + dy * t;
            inked = false;
            for (double ox : {-0.49, 0.49})
                for (double oy : {-0.49, 0.49}) {
                    const int x = static_cast<int>(std::floor(px + ox)), y = static_cast<int>(std::floor(py + oy));
                    inked = inked || (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom &&
                                      Ink(image, x, y));
                }
        }
        if (!inked)
            continue;
        const CPointf hit{static_cast<float>(from.x + dx * run), static_cast<float>(from.y + dy * run)};
        // The points beyond the one taken back to give way to the straight end.
        std::vector<CPointf> kept;
        double walked = 0;
        const int n = static_cast<int>(pts.size());
        auto at = [&](int i) { return pts[fromStart ? n - 1 - i : i]; };
        for (int i = 0; i < n; i++) {
            if (i > 0)
                walked += std::hypot(at(i).x - at(i - 1).x, at(i).y - at(i - 1).y);
            if (length - walked <= back)
                break;
            kept.push_back(at(i));
        }
        kept.push_back(from);
        kept.push_back(hit);
        if (fromStart)
            std::reverse(kept.begin(), kept.end());
        line.SetPoints(std::move(kept));
        return;
    }
}

} // namespace

void ExtendEndsToEdge(const CRasterImage &image, const RECT &area, CChainList &lines, int maxRun)
{
    if (!image.pixels || (image.bitsPerSample != 1 && image.bitsPerSample != 8))
        return;
    // Only a free end is a stroke's tip: ends that several lines share are
    // the skeleton's junctions.
    const SharedEnds ends(lines);
    auto shared = [&](CPointf p) { return ends.Shared(p); };
    ForEachLine(lines, [&](CChain &line) {
        const int n = line.GetCount();
        if (n < 2)
            return;
        const CPointf a = line.GetPoint(0), b = line.GetPoint(n - 1);
        if (a.x == b.x && a.y == b.y)
            return; // a closed line has no ends
        if (!shared(a))
            ExtendEnd(image, area, line, true, maxRun);
        if (!shared(b))
            ExtendEnd(image, area, line, false, maxRun);
        line.RecalcRect();
    });
}

namespace {

// The ink of the binary image inside the area; outside it nothing is ink.
bool InkInArea(const CRasterImage &image, const RECT &area, int x, int y)
{
    return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom && Ink(image, x, y);
}

// Ink all the way along the straight path from a to b: each of the path's
// points, a quarter pixel apart, falls in an ink pixel or touches one (a
// diagonal path passes between two pixels that meet at a corner).
bool InkedPath(const CRasterImage &image, const RECT &area, CPointf a, CPointf b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, kTouch = 0.01;
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) * 4)));
    for (int i = 0; i <= steps; i++) {
        const double t = static_cast<double>(i) / steps, x = a.x + dx * t, y = a.y + dy * t;
        bool inked = false;
        for (double ox : {-kTouch, kTouch})
            for (double oy : {-kTouch, kTouch})
                inked = inked || InkInArea(image, area, static_cast<int>(std::floor(x + ox)),
                                           static_cast<int>(std::floor(y + oy)));
        if (!inked)
            return false;
    }
    return true;
}

// The distance from p to the nearest background pixel centre of the area,
// up to limit: the radius of the stroke about p (0 when p lies on background).
double InkRadius(const CRasterImage &image, const RECT &area, CPointf p, int limit)
{
    const int px = static_cast<int>(std::floor(p.x)), py = static_cast<int>(std::floor(p.y));
    if (!InkInArea(image, area, px, py))
        return 0;
    double best = limit;
    for (int k = 1; k <= limit && k - 1 < best; k++)
        for (int y = py - k; y <= py + k; y++)
            for (int x = px - k; x <= px + k; x += (y == py - k || y == py + k) ? 1 : 2 * k) {
                // Beyond the area is no stroke's end: it counts neither way.
                if (x < area.left || x > area.right || y < area.top || y > area.bottom || Ink(image, x, y))
                    continue;
                best = std::min(best, std::hypot(x + 0.5 - p.x, y + 0.5 - p.y));
            }
    return best;
}

// Segments of the lines by the cells of a grid they pass over, kept only
// for the cells marked as wanted (those about the ends to be joined). The
// wanted cells are bits of a small map, numbered in cell order by counting
// the bits before them; only they have room for segments.
class SegmentGrid {
public:
    static constexpr int kCell = 16;
    struct Segment {
        int line, index; // from point index to index + 1
    };
    explicit SegmentGrid(const RECT &area)
        : m_left(area.left), m_top(area.top), m_columns((area.right - area.left) / kCell + 1),
          m_rows((area.bottom - area.top) / kCell + 1),
          m_wanted((static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows) + 63) / 64, 0)
    {
    }
    // Marks the cells the square about p of half side reach meets.
    void Want(CPointf p, double reach)
    {
        ForCells(p.x - reach, p.y - reach, p.x + reach, p.y + reach,
                 [&](size_t cell) { m_wanted[cell / 64] |= uint64_t{1} << (cell % 64); });
    }
    // Files the segments of the lines in the wanted cells, each cell's in
    // the order of their lines and indexes.
    void Fill(const std::vector<CChain *> &lines, int threads)
    {
        // The wanted cells numbered in order.
        m_before.resize(m_wanted.size());
        uint32_t count = 0;
        for (size_t w = 0; w < m_wanted.size(); w++) {
            m_before[w] = count;
            count += static_cast<uint32_t>(__builtin_popcountll(m_wanted[w]));
        }
        m_first.assign(static_cast<size_t>(count) + 1, 0);
        if (count == 0)
            return;
        // The wanted cells each segment meets, in one pass over the points;
        // then placed by cell. A point's column and row are reckoned once:
        // those of a segment's bounds are the least and greatest of its ends'.
        // Pieces of lines on every core, each with hits of its own sorted
        // into bands of wanted cells; then the bands on every core, each
        // taking its hits in the pieces' order: the order of one pass over
        // all lines.
        struct Hit {
            uint32_t cell; // the wanted cell's number
            Segment segment;
        };
        const int kLinesPerPiece = 1024;
        const int64_t pieces = (static_cast<int64_t>(lines.size()) + kLinesPerPiece - 1) / kLinesPerPiece;
        const uint32_t bands = std::min<uint32_t>(count, 256);
        const uint32_t cellsPerBand = (count + bands - 1) / bands;
        std::vector<std::vector<Hit>> hits(static_cast<size_t>(pieces));
        // Where each band's hits start in each piece's; the last is the piece's count.
        std::vector<size_t> bandStart(static_cast<size_t>(pieces) * (bands + 1), 0);
        ForEachPiece(pieces, threads, [&](int64_t piece) {
            std::vector<Hit> found;
            const int to = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(lines.size()), (piece + 1) * kLinesPerPiece));
            for (int l = static_cast<int>(piece * kLinesPerPiece); l < to; l++) {
                const std::vector<CPointf> &pts = lines[l]->Points();
                const int n = static_cast<int>(pts.size());
                if (n < 2)
                    continue;
                int c1 = Column(pts[0].x), r1 = Row(pts[0].y);
                for (int i = 0; i + 1 < n; i++) {
                    const int c0 = c1, r0 = r1;
                    c1 = Column(pts[i + 1].x);
                    r1 = Row(pts[i + 1].y);
                    const int cl = std::min(c0, c1), ch = std::max(c0, c1), rl = std::min(r0, r1), rh = std::max(r0, r1);
                    for (int r = rl; r <= rh; r++)
                        for (int c = cl; c <= ch; c++) {
                            const int64_t number = Number(static_cast<size_t>(r) * m_columns + c);
                            if (number >= 0)
                                found.push_back(Hit{static_cast<uint32_t>(number), Segment{l, i}});
                        }
                }
            }
            // By band, keeping their order within each.
            size_t *start = &bandStart[static_cast<size_t>(piece) * (bands + 1)];
            for (const Hit &h : found)
                start[h.cell / cellsPerBand + 1]++;
            for (uint32_t b = 1; b <= bands; b++)
                start[b] += start[b - 1];
            std::vector<Hit> &sorted = hits[static_cast<size_t>(piece)];
            sorted.resize(found.size());
            std::vector<size_t> next(start, start + bands);
            for (const Hit &h : found)
                sorted[next[h.cell / cellsPerBand]++] = h;
        });
        // Each band's first place among all segments.
        std::vector<size_t> bandFirst(bands + 1, 0);
        for (uint32_t b = 0; b < bands; b++) {
            size_t n = 0;
            for (int64_t piece = 0; piece < pieces; piece++) {
                const size_t *start = &bandStart[static_cast<size_t>(piece) * (bands + 1)];
                n += start[b + 1] - start[b];
            }
            bandFirst[b + 1] = bandFirst[b] + n;
        }
        // Left unset until the bands fill it, each its own part.
        m_segments.reset(new Segment[bandFirst[bands]]);
        m_first[count] = bandFirst[bands];
        ForEachPiece(bands, threads, [&](int64_t band) {
            const uint32_t from = static_cast<uint32_t>(band) * cellsPerBand;
            const uint32_t to = std::min(count, from + cellsPerBand);
            if (from >= to)
                return;
            const size_t b = static_cast<size_t>(band);
            // Counts, then firsts, of the band's cells.
            for (int64_t piece = 0; piece < pieces; piece++) {
                const size_t *start = &bandStart[static_cast<size_t>(piece) * (bands + 1)];
                const std::vector<Hit> &found = hits[static_cast<size_t>(piece)];
                for (size_t i = start[b]; i < start[b + 1]; i++)
                    if (found[i].cell + 1 < to)
                        m_first[found[i].cell + 1]++;
            }
            m_first[from] = bandFirst[b];
            for (uint32_t c = from + 1; c < to; c++)
                m_first[c] += m_first[c - 1];
            std::vector<size_t> next(m_first.begin() + from, m_first.begin() + to);
            for (int64_t piece = 0; piece < pieces; piece++) {
                const size_t *start = &bandStart[static_cast<size_t>(piece) * (bands + 1)];
                const std::vector<Hit> &found = hits[static_cast<size_t>(piece)];
                for (size_t i = start[b]; i < start[b + 1]; i++)
                    m_segments[next[found[i].cell - from]++] = found[i].segment;
            }
        });
    }
    // Every segment of the cells the square about p of half side reach meets
    // (a segment over several cells may come more than once).
    template <class F> void Near(CPointf p, double reach, F &&f) const
    {
        ForCells(p.x - reach, p.y - reach, p.x + reach, p.y + reach, [&](size_t cell) {
            const int64_t number = Number(cell);
            if (number < 0)
                return;
            for (size_t i = m_first[static_cast<size_t>(number)]; i < m_first[static_cast<size_t>(number) + 1]; i++)
                f(m_segments[i]);
        });
    }

private:
    // The wanted cell's number, or -1 for a cell not wanted.
    int64_t Number(size_t cell) const
    {
        const uint64_t word = m_wanted[cell / 64], bit = uint64_t{1} << (cell % 64);
        if (!(word & bit))
            return -1;
        return static_cast<int64_t>(m_before[cell / 64]) + __builtin_popcountll(word & (bit - 1));
    }
    template <class F> void ForCells(double x0, double y0, double x1, double y1, F &&f) const
    {
        const int c0 = Column(x0), c1 = Column(x1), r0 = Row(y0), r1 = Row(y1);
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++)
                f(static_cast<size_t>(r) * m_columns + c);
    }
    int Column(double x) const { return Index((x - m_left) / kCell, m_columns); }
    int Row(double y) const { return Index((y - m_top) / kCell, m_rows); }
    // floor(v) held to [0, count - 1]; below 0 and not a number give 0.
    static int Index(double v, int count)
    {
        if (!(v >= 0))
            return 0;
        return v >= count ? count - 1 : static_cast<int>(v);
    }
    int m_left, m_top, m_columns, m_rows;
    std::vector<uint64_t> m_wanted; // a bit for each cell
    std::vector<uint32_t> m_before; // for each word of m_wanted: the wanted cells before it
    std::vector<size_t> m_first;    // by wanted cell's number, and one past the last
    std::unique_ptr<Segment[]> m_segments;
};

// A point's exact position as one number.
uint64_t PointKey(CPointf p)
{
    uint32_t x, y;
    std::memcpy(&x, &p.x, 4);
    std::memcpy(&y, &p.y, 4);
    return static_cast<uint64_t>(y) << 32 | x;
}

CPointf NearestOnSegment(CPointf p, CPointf a, CPointf b, double *t)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    *t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return CPointf{static_cast<float>(a.x + dx * *t), static_cast<float>(a.y + dy * *t)};
}

double Distance(CPointf a, CPointf b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A point to be put into a line: before point index + 1, at t along the segment.
struct Insertion {
    int index;
    double t;
    CPointf p;
};

} // namespace

void JoinEnds(const CRasterImage &image, const RECT &area, CChainList &lines, int threads)
{
    if (!image.pixels || (image.bitsPerSample != 1 && image.bitsPerSample != 8) || lines.IsEmpty())
        return;
    // An end is on a line closer than this; a point that near a vertex is that vertex.
    const double kOn = 0.75;
    // The farthest an end is carried: the stroke's width about it, within these limits.
    const int kMaxRadius = 8;
    const double kMinReach = 2.0;
    // How far an end may turn to meet the line or edge it heads for (cosine of 70 degrees).
    const double kAhead = 0.34;

    std::vector<CChain *> all;
    all.reserve(static_cast<size_t>(lines.GetCount()));
    for (CChain *line : lines)
        all.push_back(line);
    auto isOpen = [](const std::vector<CPointf> &pts) {
        return pts.size() >= 2 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y);
    };
    // Most ends meet others at the skeleton's junctions, exactly: only the
    // rest are looked at. Ends are numbered 2 * line + (1 for the last).
    // They are shared out by position into buckets, so that ends at one
    // position share a bucket: pieces of lines on every core count and then
    // place their ends in each bucket (in the pieces' order); then each
    // bucket, sorted by position on its own, marks its ends that are alone.
    const int kBucketBits = 8;
    const size_t kBuckets = size_t{1} << kBucketBits;
    auto bucketOf = [](uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kBucketBits)); };
    const int64_t kLinesPerPiece = 4096;
    const int64_t linePieces = (static_cast<int64_t>(all.size()) + kLinesPerPiece - 1) / kLinesPerPiece;
    // visit(key, end) for the ends of the open lines of a piece, in order.
    auto forEachEnd = [&](int64_t piece, const auto &visit) {
        const size_t from = static_cast<size_t>(piece * kLinesPerPiece);
        const size_t to = std::min(all.size(), static_cast<size_t>((piece + 1) * kLinesPerPiece));
        for (size_t l = from; l < to; l++) {
            const std::vector<CPointf> &pts = all[l]->Points();
            if (isOpen(pts)) {
                visit(PointKey(pts.front()), 2 * l);
                visit(PointKey(pts.back()), 2 * l + 1);
            }
        }
    };
    // Per piece, how many of its ends go to each bucket; then where they start there.
    std::vector<size_t> placed(static_cast<size_t>(linePieces) * kBuckets, 0);
    ForEachPiece(linePieces, threads, [&](int64_t piece) {
        size_t *count = &placed[static_cast<size_t>(piece) * kBuckets];
        forEachEnd(piece, [&](uint64_t key, size_t) { count[bucketOf(key)]++; });
    });
    std::vector<size_t> bucketFirst(kBuckets + 1, 0);
    {
        size_t at = 0;
        for (size_t b = 0; b < kBuckets; b++) {
            bucketFirst[b] = at;
            for (int64_t piece = 0; piece < linePieces; piece++) {
                size_t &n = placed[static_cast<size_t>(piece) * kBuckets + b];
                const size_t count = n;
                n = at;
                at += count;
            }
        }
        bucketFirst[kBuckets] = at;
    }
    struct EndAt {
        uint64_t key; // PointKey
        size_t end;
    };
    // Left unset until the pieces fill it, each its own places.
    std::unique_ptr<EndAt[]> endsAt(new EndAt[bucketFirst[kBuckets]]);
    ForEachPiece(linePieces, threads, [&](int64_t piece) {
        size_t *next = &placed[static_cast<size_t>(piece) * kBuckets];
        forEachEnd(piece, [&](uint64_t key, size_t end) { endsAt[next[bucketOf(key)]++] = EndAt{key, end}; });
    });
    std::vector<char> isAlone(2 * all.size(), 0);
    ForEachPiece(static_cast<int64_t>(kBuckets), threads, [&](int64_t bucket) {
        EndAt *const from = endsAt.get() + bucketFirst[static_cast<size_t>(bucket)];
        EndAt *const to = endsAt.get() + bucketFirst[static_cast<size_t>(bucket) + 1];
        std::sort(from, to, [](const EndAt &a, const EndAt &b) { return a.key < b.key; });
        for (EndAt *i = from; i != to; ++i) {
            const bool before = i != from && (i - 1)->key == i->key;
            const bool after = i + 1 != to && (i + 1)->key == i->key;
            if (!before && !after)
                isAlone[i->end] = 1;
        }
    });
    std::vector<size_t> alone;
    for (size_t e = 0; e < isAlone.size(); e++)
        if (isAlone[e])
            alone.push_back(e);
    struct End {
        int line;
        int last; // 1: the last point, 0: the first
        CPointf at;
        double radius;
    };
    if (alone.empty())
        return;
    // The ends' stroke radii, on every core (pieces of ends in order).
    const int64_t kPiece = 256;
    const int64_t pieces = (static_cast<int64_t>(alone.size()) + kPiece - 1) / kPiece;
    std::vector<End> ends(alone.size());
    ForEachPiece(pieces, threads, [&](int64_t piece) {
        const size_t to = std::min(alone.size(), static_cast<size_t>((piece + 1) * kPiece));
        for (size_t i = static_cast<size_t>(piece * kPiece); i < to; i++) {
            End &end = ends[i];
            end.line = static_cast<int>(alone[i] / 2);
            end.last = static_cast<int>(alone[i] % 2);
            const std::vector<CPointf> &pts = all[static_cast<size_t>(end.line)]->Points();
            end.at = end.last ? pts.back() : pts.front();
            end.radius = InkRadius(image, area, end.at, kMaxRadius);
        }
    });
    SegmentGrid grid(area);
    for (const End &end : ends)
        grid.Want(end.at, std::max(2 * end.radius, kMinReach));
    grid.Fill(all, threads);
    // The points put into lines, by line; the ends already met by an
    // earlier end, and the points added at ends, by end. Only the lines
    // with ends looked at are kept apart: most lines have none.
    std::vector<std::pair<int, Insertion>> inserts;
    std::vector<char> taken(ends.size(), 0);
    std::vector<std::optional<CPointf>> added(ends.size());
    // The end (line, last) among those looked at, or -1.
    auto endOf = [&](size_t line, int last) -> int64_t {
        const size_t key = 2 * line + static_cast<size_t>(last);
        const auto it = std::lower_bound(alone.begin(), alone.end(), key);
        return it != alone.end() && *it == key ? it - alone.begin() : -1;
    };

    // What each end meets, on every core: it depends on the end alone.
    struct Meeting {
        bool onLine = false;
        int line = -1, index = 0; // the nearest line's segment, or -1
        double t = 0;
        std::optional<CPointf> p; // the point reached on that line or the edge
    };
    std::vector<Meeting> meetings(ends.size());
    // alongOwn: room for the length of the end's line up to each of its
    // points, to tell the line's own far parts from its end.
    auto meet = [&](size_t i, std::vector<double> &alongOwn) {
        const End &end = ends[i];
        Meeting m;
        const size_t l = static_cast<size_t>(end.line);
        const int last = end.last;
        const std::vector<CPointf> &pts = all[l]->Points();
        const int n = static_cast<int>(pts.size());
        alongOwn.resize(pts.size());
        alongOwn[0] = 0;
        for (int k = 1; k < n; k++)
            alongOwn[k] = alongOwn[k - 1] + Distance(pts[k - 1], pts[k]);
        const double length = alongOwn[n - 1];
        const CPointf e = last ? pts[n - 1] : pts[0];
        const double radius = end.radius;
        const double reach = std::max(2 * radius, kMinReach);
        const CPointf back = PointBack(pts, !last, std::min(length, std::max(3.0, 2 * radius)));
        double dx = e.x - back.x, dy = e.y - back.y;
        const double dl = std::hypot(dx, dy);
        if (dl > 0) {
            dx /= dl;
            dy /= dl;
        }
        // Of the own line, only parts farther along it than the reach and then some.
        const double ownGap = reach + 2 * std::max(radius, 1.0);
        double bestD = reach + 1;
        grid.Near(e, reach, [&](const SegmentGrid::Segment &s) {
            if (m.onLine)
                return;
            const std::vector<CPointf> &q = all[s.line]->Points();
            if (s.line == static_cast<int>(l)) {
                const double from = last ? length - alongOwn[s.index] : alongOwn[s.index + 1];
                if (from < ownGap)
                    return;
            }
            double t;
            const CPointf p = NearestOnSegment(e, q[s.index], q[s.index + 1], &t);
            const double d = Distance(e, p);
            if (d <= kOn) {
                m.onLine = true;
                return;
            }
            if (d > reach || d >= bestD || (dl > 0 && ((p.x - e.x) * dx + (p.y - e.y) * dy) < kAhead * d))
                return;
            // A line straightened to the edge may run up to a pixel off its ink.
            const double inked = std::max(0.0, d - 1) / d;
            const CPointf p1{static_cast<float>(e.x + (p.x - e.x) * inked), static_cast<float>(e.y + (p.y - e.y) * inked)};
            if (!InkedPath(image, area, e, p1))
                return;
            bestD = d;
            m.line = s.line;
            m.index = s.index;
            m.t = t;
            m.p = p;
        });
        if (m.onLine || m.line >= 0 || dl == 0)
            return m;
        // The area's edge: the centres of its edge pixels, each edge with its outward normal.
        const struct {
            double distance, nx, ny;
        } edges[] = {{e.x - (area.left + 0.5), -1, 0},
                     {area.right + 0.5 - e.x, 1, 0},
                     {e.y - (area.top + 0.5), 0, -1},
                     {area.bottom + 0.5 - e.y, 0, 1}};
        for (const auto &edge : edges) {
            const double heading = dx * edge.nx + dy * edge.ny;
            if (edge.distance <= kOn || edge.distance > reach || heading < kAhead)
                continue;
            // Straight on, or else square to the edge: a ragged edge may bite into either path.
            const CPointf on{static_cast<float>(e.x + dx * edge.distance / heading),
                             static_cast<float>(e.y + dy * edge.distance / heading)},
                square{static_cast<float>(e.x + edge.nx * edge.distance),
                       static_cast<float>(e.y + edge.ny * edge.distance)};
            if (InkedPath(image, area, e, on))
                m.p = on;
            else if (InkedPath(image, area, e, square))
                m.p = square;
            if (m.p)
                break;
        }
        return m;
    };
    ForEachPiece(pieces, threads, [&](int64_t piece) {
        const size_t to = std::min(ends.size(), static_cast<size_t>((piece + 1) * kPiece));
        std::vector<double> along;
        for (size_t i = static_cast<size_t>(piece * kPiece); i < to; i++)
            meetings[i] = meet(i, along);
    });

    // In the ends' order: an end that an earlier one has met stays where it is.
    for (size_t i = 0; i < ends.size(); i++) {
        const Meeting &m = meetings[i];
        if (taken[i] || m.onLine || !m.p)
            continue;
        if (m.line < 0) {
            added[i] = m.p; // on the area's edge
            continue;
        }
        const std::vector<CPointf> &q = all[static_cast<size_t>(m.line)]->Points();
        const int count = static_cast<int>(q.size());
        CPointf p = *m.p;
        // A point next to a vertex is that vertex; one that reaches another free end takes that end.
        int vertex = -1;
        if (Distance(p, q[m.index]) <= kOn)
            vertex = m.index;
        else if (Distance(p, q[m.index + 1]) <= kOn)
            vertex = m.index + 1;
        if (vertex >= 0) {
            p = q[vertex];
            if (vertex == 0 || vertex == count - 1) {
                const int64_t met = endOf(static_cast<size_t>(m.line), vertex == 0 ? 0 : 1);
                if (met >= 0)
                    taken[static_cast<size_t>(met)] = 1;
            }
        } else {
            inserts.emplace_back(m.line, Insertion{m.index, m.t, p});
        }
        added[i] = p;
    }

    // Each line from its last segment back, so that earlier indexes stay valid; along each segment from its
    // far end.
    std::sort(inserts.begin(), inserts.end(), [](const std::pair<int, Insertion> &a, const std::pair<int, Insertion> &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.index != b.second.index ? a.second.index > b.second.index : a.second.t > b.second.t;
    });
    std::vector<int> changed;
    for (const std::pair<int, Insertion> &i : inserts)
        changed.push_back(i.first);
    for (size_t i = 0; i < ends.size(); i++)
        if (added[i])
            changed.push_back(ends[i].line);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Each line on its own, on every core (pieces of lines in order).
    const int64_t changedPieces = (static_cast<int64_t>(changed.size()) + kPiece - 1) / kPiece;
    ForEachPiece(changedPieces, threads, [&](int64_t piece) {
        const size_t from = static_cast<size_t>(piece * kPiece);
        const size_t to = std::min(changed.size(), static_cast<size_t>((piece + 1) * kPiece));
        auto nextInsert = std::lower_bound(inserts.begin(), inserts.end(), changed[from],
                                           [](const std::pair<int, Insertion> &i, int line) { return i.first < line; });
        for (size_t c = from; c < to; c++) {
            const int line = changed[c];
            const size_t l = static_cast<size_t>(line);
            std::vector<CPointf> pts = all[l]->Points();
            for (; nextInsert != inserts.end() && nextInsert->first == line; ++nextInsert) {
                const Insertion &i = nextInsert->second;
                if (Distance(i.p, pts[i.index + 1]) > 0 && Distance(i.p, pts[i.index]) > 0)
                    pts.insert(pts.begin() + i.index + 1, i.p);
            }
            const int64_t first = endOf(l, 0), last = endOf(l, 1);
            if (first >= 0 && added[static_cast<size_t>(first)])
                pts.insert(pts.begin(), *added[static_cast<size_t>(first)]);
            if (last >= 0 && added[static_cast<size_t>(last)])
                pts.push_back(*added[static_cast<size_t>(last)]);
            all[l]->SetPoints(std::move(pts));
            all[l]->RecalcRect();
        }
    });
}

void AssignLayer(CChainList &newLines, const NewLineStyle &style, CChainList &lines)
{
    if (newLines.IsEmpty())
        return;
    newLines.SetLayerInRect(style.layer, style.colour, style.penStyle, RECT{0, 0, 0, 0});
    lines.TakeAll(newLines);
    lines.MarkModified();
}

void SimplifyForCad(CChainList &lines, float tolerance)
{
    lines.GeneralizeAll(tolerance, RECT{0, 0, 0, 0});
}

namespace {

// Times the stages and answers whether the run was cancelled.
class StageClock {
public:
    explicit StageClock(VectorizeStats *stats) : m_stats(stats) {}

    template <class F> void Run(VectorizeStage stage, F &&f)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        if (!m_stats)
            return;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_stats->seconds[static_cast<int>(stage)] += s;
        if (m_stats->stageDone)
            m_stats->stageDone(stage, s);
    }

private:
    VectorizeStats *m_stats;
};

// Asked only after stages that showed a progress bar: before the first bar
// the answer may still be the one of an earlier operation.
bool Cancelled()
{
    return Ui().ProgressCancelled();
}

} // namespace

VectorizeResult RunVectorize(const VectorizeParams &params, VectorizeData &data, VectorizeStats *stats,
                             RECT *usedArea)
{
    CRasterImage &image = *data.image;
    StageClock clock(stats);
    RECT area = params.area;
    if (usedArea)
        *usedArea = area;

    std::unique_ptr<CPlaneCopy> original;
    if (params.imageCopy != ImageCopy::None) {
        clock.Run(VectorizeStage::CopyImage, [&] {
            original = std::make_unique<CPlaneCopy>(image);
            if (!original->Saved()) {
                if (params.imageCopy == ImageCopy::RestoreAfter)
                    Ui().Message("Please reload your image file after vectorization.", MsgIcon::None, "");
                original.reset();
            }
        });
    }
    // Whatever a cancelled run changed is put back.
    const CThresholdSettings thresholdsBefore = *data.thresholds;
    auto cancel = [&] {
        *data.thresholds = thresholdsBefore;
        if (original)
            clock.Run(VectorizeStage::RestoreImage, [&] { original->Restore(image); });
        return VectorizeResult::Cancelled;
    };

    CChainList traced;
    VectorizeResult result = VectorizeResult::Failed;
    [&] {
        if (!image.pixels)
            return;
        if (!LimitAreaToImage(image, area))
            return;
        if (usedArea)
            *usedArea = area;
        clock.Run(VectorizeStage::Mask, [&] { ClipRegionsOfInterest(*data.roi, image); });

        BinariseResult binarised;
        clock.Run(VectorizeStage::Binarise, [&] { binarised = Binarise(image, *data.thresholds, params, area); });
        if (!binarised.ok) {
            if (!data.quiet)
                Ui().Message("Error vectorizing. Reselect features.", MsgIcon::None, "");
            return;
        }
        if (params.useRoi)
            clock.Run(VectorizeStage::Mask, [&] { MaskByRegions(image, *data.roi, area); });

        std::unique_ptr<CPlaneCopy> binary;
        if (params.mode == TraceMode::Outline && !binarised.classBorders) {
            clock.Run(VectorizeStage::Trace, [&] { TraceOutlines(image, area, binarised.outlineId, traced); });
        } else {
            clock.Run(VectorizeStage::Thin, [&] { ThinArea(image, area, binary); });
            if (Cancelled()) {
                result = VectorizeResult::Cancelled;
                return;
            }
            clock.Run(VectorizeStage::Trace, [&] { TraceCentreLines(image, area, traced); });
        }
        if (Cancelled()) {
            result = VectorizeResult::Cancelled;
            return;
        }
        if (!traced.IsEmpty())
            clock.Run(VectorizeStage::DropShortLines, [&] { DropShortLines(traced, params.shortLineLength); });
        // Undo the thinning, then measure the widths of the new lines on the binary image.
        if (binary && binary->Saved())
            clock.Run(VectorizeStage::MeasureWidths, [&] {
                MeasureWidths(image, *binary, traced, params.maxWidthRun);
                ExtendEndsToEdge(image, area, traced, params.maxWidthRun);
                JoinEnds(image, area, traced);
            });
        if (Cancelled()) {
            result = VectorizeResult::Cancelled;
            return;
        }
        clock.Run(VectorizeStage::AssignLayer, [&] { AssignLayer(traced, data.style, *data.lines); });
        result = VectorizeResult::Done;
    }();

    if (result == VectorizeResult::Cancelled)
        return cancel();
    // A CAD drawing's lines are simplified even when tracing failed.
    if (params.source == ImageSource::CadDrawing)
        clock.Run(VectorizeStage::Simplify, [&] { SimplifyForCad(*data.lines, params.cadTolerance); });
    if (original && params.imageCopy == ImageCopy::RestoreAfter)
        clock.Run(VectorizeStage::RestoreImage, [&] { original->Restore(image); });
    return result;
}
