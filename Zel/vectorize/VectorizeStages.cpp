/*
 * Turns a raster image into lines by overwriting its first plane step by step: to foreground 1 and
 * background 0, then for centre lines to a thinned skeleton, and back to the binary plane for
 * measuring. CPlaneCopy holds the snapshots this needs, one of the plane before the run and one of
 * the binary plane before thinning. Each stage relies on the state of the plane the stage before
 * left, so their order is fixed. New lines gather in a list local to RunVectorize and join the
 * document's list only after the last question about cancelling, so that a cancelled run has no
 * lines to take out again.
 */
#include "vectorize/VectorizeStages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "raster/RasterImage.h"
#include "platform/GlobalMem.h"
#include "platform/UiServices.h"
#include "platform/Workers.h"
#include "raster/Pinholes.h"
#include "raster/Thinning.h"
#include "vectorize/EdgeTable.h"
#include "vectorize/EdgeTrace.h"
#include "vectorize/JoinEnds.h"
#include "vectorize/LineKnots.h"
#include "vectorize/LineWidth.h"
#include "vectorize/PolyChainList.h"
#include "vectorize/SkeletonTrace.h"

const char *VectorizeStageName(VectorizeStage stage)
{
    // Indexed by the enum's value, so the names must stand in the order of VectorizeStage; the
    // assertion below checks only how many there are.
    static const char *const names[] = {"copy image", "binarise", "mask",  "thin",     "trace",  "drop short", "widths",
                                        "knots",      "join ends", "layer", "simplify", "restore"};
    static_assert(sizeof names / sizeof names[0] == static_cast<size_t>(VectorizeStage::Count), "a name per stage");
    const int i = static_cast<int>(stage);
    // Count itself and values outside the enum give an empty name instead of reading past the
    // table.
    return i >= 0 && i < static_cast<int>(VectorizeStage::Count) ? names[i] : "";
}

namespace {

// Bytes of the plane per block of bits written or read at once.
const int64_t kBitBlock = 1 << 19;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are gathered as little-endian words");

// The bytes of the first plane as the image's pixel file holds them.
int64_t PlaneBytes(const CRasterImage &image)
{
    // Rows of one-bit pixels are padded to whole bytes: a width of 10 takes 2 bytes a row, so 5
    // rows take 10 bytes, not 7.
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
        // Eight pixels are handled as one word. The product below carries the bit of pixel k from
        // position 8k to 63 - k, and no two partial products meet, so nothing carries over; the
        // top byte is the result. Pixels 1,0,0,0,0,0,0,1 give 0x81.
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        // A bit other than the lowest set in one of the eight bytes means a value above 1, which
        // one bit cannot hold. What was written to out before that is of no use to the caller.
        if (v & 0xFEFEFEFEFEFEFEFEULL)
            return false;
        // Little-endian bytes of 0 or 1 gathered into one byte, first highest.
        out[i / 8] = static_cast<unsigned char>((v * 0x8040201008040201ULL) >> 56);
    }
    // The last 1 to 7 pixels fill their byte from the top and leave the rest 0: with n = 10,
    // pixels 8 and 9 become bits 7 and 6 of the second byte.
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

// A plane's bytes copied on every core, a huge page's worth to a piece: the
// pages of a fresh block are faulted in on all of them at once.
void CopyInPieces(unsigned char *to, const unsigned char *from, int64_t bytes)
{
    const int64_t kPiece = int64_t(2) << 20;
    ForEachRange(bytes, kPiece, 0, [&](int64_t begin, int64_t end) {
        std::memcpy(to + begin, from + begin, static_cast<size_t>(end - begin));
    });
}

// The inverse of PackBits. Pixel k of a byte is its bit 7 - k; the product puts a copy of that bit
// at position 8k + 7, and the shift by 7 brings it to the lowest bit of byte k, where the mask
// keeps it. 0x81 gives 1,0,0,0,0,0,0,1 again.
void UnpackBits(const unsigned char *in, int64_t n, unsigned char *p)
{
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // One byte back to eight bytes of 0 or 1, first lowest in memory.
        const uint64_t v = ((in[i / 8] * 0x8040201008040201ULL) >> 7 & 0x0101010101010101ULL);
        std::memcpy(p + i, &v, 8);
    }
    // The remaining pixels one at a time, so that nothing is written past p + n.
    for (; i < n; i++)
        p[i] = in[i / 8] >> (7 - i % 8) & 1;
}

} // namespace

// Tries the forms in turn: memory, then a temporary file of bits, then the same file with the
// plane as WritePixels writes it. When all of them fail, both members stay null and Saved()
// answers false.
CPlaneCopy::CPlaneCopy(const CRasterImage &image, int64_t inMemoryLimit)
{
    if (KeepInMemory(image, inMemoryLimit))
        return;
    m_fp = std::tmpfile();
    // WriteBits sets m_bitsOf only on success, so after the fallback to WritePixels it is still -1
    // and Restore picks the matching way to read.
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
    // An 8-bit plane is judged by its size as bits first: 65000 x 65000 pixels need 528,125,000
    // bytes, which is under the default limit of 536,870,912. Whether the values allow it is known
    // only after packing.
    const int64_t size = image.bitsPerSample == 8 ? (plane + 7) / 8 : plane;
    if (size > limit)
        return false;
    // Without an exception on failure, a shortage of memory just sends the constructor on to the
    // temporary file.
    m_memory.reset(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
    if (!m_memory)
        return false;
    if (image.bitsPerSample == 8 && PackBits(image.pixels, plane, m_memory.get())) {
        m_bitsOf = plane;
        return true;
    }
    // A plane with other values than 0 and 1 is kept as it is.
    if (size != plane) {
        // The block was sized for bits and is too small for whole bytes. It is freed before the
        // larger one is asked for, so the two never exist together, and the limit is tested again
        // with the full size. A failure here leaves m_memory null, as the file route expects.
        m_memory.reset();
        if (plane > limit)
            return false;
        m_memory.reset(new (std::nothrow) unsigned char[static_cast<size_t>(plane)]);
        if (!m_memory)
            return false;
    }
    GlobalAdviseLarge(m_memory.get(), static_cast<size_t>(plane));
    CopyInPieces(m_memory.get(), image.pixels, plane);
    return true;
}

// False means that the plane is not 8-bit, holds a value above 1, or could not be written;
// m_bitsOf is then unchanged.
bool CPlaneCopy::WriteBits(const CRasterImage &image)
{
    if (!image.pixels || image.bitsPerSample != 8)
        return false;
    const int64_t bytes = static_cast<int64_t>(image.width) * image.height;
    std::vector<unsigned char> block(kBitBlock / 8);
    std::rewind(m_fp);
    // The block length is a multiple of 8, so each block but the last packs to whole bytes and the
    // blocks join without a gap: 524288 pixels become 65536 bytes.
    for (int64_t at = 0; at < bytes; at += kBitBlock) {
        const int64_t n = std::min(kBitBlock, bytes - at);
        if (!PackBits(image.pixels + at, n, block.data()))
            return false;
        const size_t out = static_cast<size_t>((n + 7) / 8);
        if (std::fwrite(block.data(), 1, out, m_fp) != out)
            return false;
    }
    // fwrite may only have filled the stream's buffer; flushing makes a full disk show now, while
    // the image still has its pixels, and not at the time of restoring.
    if (std::fflush(m_fp) != 0)
        return false;
    m_bitsOf = bytes;
    return true;
}

// The blocks are cut exactly as WriteBits cut them. A short read returns false with the blocks
// before it already unpacked into the image.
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

// m_bitsOf tells the form of the copy: 0 or more for bits, -1 for the plane's own bytes. The copy
// in memory is only read, so it can be put back more than once.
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
            // The byte count comes from the image as it is now, so its size and depth must be
            // those it had when the copy was made.
            CopyInPieces(image.pixels, m_memory.get(), PlaneBytes(image));
        }
        return true;
    }
    if (!m_fp)
        return false;
    return m_bitsOf >= 0 ? ReadBits(image) : image.ReadPixels(m_fp) != 0;
}

// The edges are inclusive. In an image 100 wide a right edge of 150 becomes 99; an area from 120
// to 150 ends with right 99 below left 120 and gives FALSE, with area changed all the same.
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
    // A greyHigh of 0 counts as no stored threshold, and the histogram is then used even when the
    // stored one was asked for.
    if (useStoredThreshold && thresholds.greyHigh != 0)
        return PackRange(thresholds.greyLow, thresholds.greyHigh);
    int histogram[256] = {0};
    CImageArea a;
    // From inclusive edges to a size: columns 10 to 19 are 10 wide.
    a = {area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1, 0};
    GenHistogram(&image, &a, histogram);
    const int t = GetOptimalThresh(histogram, 256);
    // The range goes into the settings and not only into the result, so a later run can use it as
    // the stored threshold. This is why RunVectorize saves the settings before binarising.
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
    // Comes before the choice below and may change the settings of a grey image. For other images
    // packed is 0.
    const int32_t packed = FindGreyThreshold(image, thresholds, area, params.useStoredThreshold);
    const bool outline = params.mode == TraceMode::Outline;
    const CColorFeatureArray &features = thresholds.colourFeatures;
    if (image.bitsPerSample == 8 && image.planes == 1 && image.kind > 2 && IsRectEmpty(&params.training) &&
        thresholds.selectedClasses.empty() && outline) {
        // A class image with neither training rectangle nor selected classes has no foreground to
        // choose, so the borders between its regions are marked instead. They are lines already,
        // and classBorders sends them through thinning and centre line tracing.
        image.MarkRegionBoundaries(area);
        result.classBorders = true;
    } else if (image.IsRGB() && params.useStoredThreshold && thresholds.greyHigh != 0) {
        // Tested before the colour features, so a stored range that was asked for wins over them.
        // greyHigh serves as the sign of a set range for RGB images too.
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
        // The remaining cases take their foreground from the training rectangle and the packed
        // grey range. When no table comes of them, ok is still false and the image has not been
        // converted.
        BYTE table[256];
        tagRGBFEATURE feature{};
        if (!GetColorLUTFromRect(&image, params.training, packed, table, &feature))
            return result;
        image.ToBinary(area, &feature, table);
        // Red stands highest and blue lowest: means of 200, 100 and 50 give 200 * 65536 + 100 *
        // 256 + 50 = 13132850. In the other branches the ID stays 0.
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
    // The bottom edge is inclusive, so a bottom of 99 asks for 100 rows, counted from the image's
    // top and not from the area's.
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
    // Only the thinning sees the pinholes filled: the widths are measured on
    // the copy, which also is what a batch run keeps.
    FillPinholes(image, area);
    ThinImageArea(image, area, ThinEdges::Padded);
}

// An image of another depth than 8 or 1 bits is not traced, and lines stays as it was.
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

void DropShortLines(CChainList &lines, int32_t maxLength)
{
    // A short line whose both ends other lines share is the bridge between
    // two junctions close together: dropping it would part the network.
    // Only the short lines' ends are asked about, and the lines are walked
    // once, by pieces on every core (their memory, not the work, is what
    // costs).
    std::vector<CChainList::Position> all;
    // Positions in a vector let the pieces reach their lines by index, and DeleteAt takes the same
    // positions at the end.
    all.reserve(static_cast<size_t>(lines.GetCount()));
    for (auto it = lines.begin(); it != lines.end(); ++it)
        all.push_back(it);
    const int64_t kLinesPerPiece = 1024;
    // Each piece collects into its own entry, so the threads need no lock: ends takes the ends of
    // its lines, asked those of the short ones.
    struct Found {
        std::vector<CPointf> ends, asked;
    };
    std::vector<Found> found(static_cast<size_t>(PiecesOf(static_cast<int64_t>(all.size()), kLinesPerPiece)));
    // Bytes and not vector<bool>: neighbouring flags are written by different threads, and packed
    // bits would share a byte between them.
    std::vector<char> isShort(all.size(), 0);
    ForEachPiece(static_cast<int64_t>(found.size()), 0, [&](int64_t piece) {
        Found &mine = found[static_cast<size_t>(piece)];
        const size_t from = static_cast<size_t>(piece * kLinesPerPiece);
        const size_t to = std::min(all.size(), from + static_cast<size_t>(kLinesPerPiece));
        mine.ends.reserve(2 * (to - from));
        for (size_t i = from; i < to; i++) {
            const CChain &line = **all[i];
            const int n = line.GetCount();
            if (n >= 2) {
                mine.ends.push_back(line.GetPoint(0));
                mine.ends.push_back(line.GetPoint(n - 1));
            }
            if (line.IsLengthInRange(0, maxLength)) {
                isShort[i] = 1;
                // The two ends pushed just above are the last of mine.ends, hence the copy from
                // end() - 2.
                if (n >= 2)
                    mine.asked.insert(mine.asked.end(), mine.ends.end() - 2, mine.ends.end());
            }
        }
    });
    std::vector<CPointf> ends, asked;
    size_t endCount = 0, askedCount = 0;
    for (const Found &f : found) {
        endCount += f.ends.size();
        askedCount += f.asked.size();
    }
    // With no short line there is nothing to drop, and the costly lookup of shared ends is not
    // built.
    if (std::find(isShort.begin(), isShort.end(), 1) == isShort.end())
        return;
    ends.reserve(endCount);
    asked.reserve(askedCount);
    // Each piece's points are freed once they are merged, so the points are not all held twice.
    for (Found &f : found) {
        ends.insert(ends.end(), f.ends.begin(), f.ends.end());
        asked.insert(asked.end(), f.asked.begin(), f.asked.end());
        f = Found();
    }
    // Built once, before the first deletion, so each line is judged by the network as traced and
    // the outcome does not depend on which short line went first.
    const CSharedEnds shared(ends, asked);
    ends = std::vector<CPointf>();
    // Each deletion marks the list.
    for (size_t i = 0; i < all.size(); i++) {
        if (!isShort[i])
            continue;
        const CChain &line = **all[i];
        const int n = line.GetCount();
        // One free end is enough to drop a short line, as with a spur on a junction; only a bridge
        // with both ends shared stays. A line of fewer than two points has no ends to share and
        // goes.
        if (!(n >= 2 && shared.Shared(line.GetPoint(0)) && shared.Shared(line.GetPoint(n - 1))))
            lines.DeleteAt(all[i]);
    }
}

// If the copy cannot be put back, the widths stay unmeasured: on the thinned plane they would be
// those of the skeleton.
void MeasureWidths(CRasterImage &image, CPlaneCopy &binary, CChainList &lines, int maxRun)
{
    if (binary.Restore(image))
        MeasureLineWidths(image, &lines, maxRun);
}

void AssignLayer(CChainList &newLines, const NewLineStyle &style, CChainList &lines)
{
    if (newLines.IsEmpty())
        return;
    // The attributes are set while the new lines are still by themselves; after TakeAll the
    // document's older lines would be in the same list.
    newLines.SetLayerInRect(style.layer, style.colour, style.penStyle, RECT{0, 0, 0, 0});
    lines.TakeAll(newLines);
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

    // The stage runs with or without stats; only the timing and the callback depend on them.
    template <class F> void Run(VectorizeStage stage, F &&f)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        if (!m_stats)
            return;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Added up, because Mask and Trace can each run twice in one run; stageDone gets the time
        // of the single call.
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
    // Set before any check, so the caller gets the requested area even when the run fails early.
    if (usedArea)
        *usedArea = area;

    std::shared_ptr<CPlaneCopy> original;
    if (params.imageCopy != ImageCopy::None) {
        clock.Run(VectorizeStage::CopyImage, [&] {
            original = std::make_shared<CPlaneCopy>(image);
            if (!original->Saved()) {
                if (params.imageCopy == ImageCopy::RestoreAfter)
                    Ui().Message("Please reload your image file after vectorization.", MsgIcon::None, "");
                // From here on a non-null original means a usable copy. Without one the run still
                // goes on, but a cancel cannot put the pixels back.
                original.reset();
            }
        });
    }
    // Whatever a cancelled run changed is put back.
    const CThresholdSettings thresholdsBefore = *data.thresholds;
    auto cancel = [&] {
        *data.thresholds = thresholdsBefore;
        if (original) {
            clock.Run(VectorizeStage::RestoreImage, [&] { data.imageRestored = original->Restore(image); });
        }
        return VectorizeResult::Cancelled;
    };

    CChainList traced;
    VectorizeResult result = VectorizeResult::Failed;
    // The lambda gives the stages one common way out: a plain return leaves the result Failed, and
    // the steps after it, such as restoring the image, still take place.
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
        // Follows the binarising, since a cleared pixel counts as background only once 0 means
        // background.
        if (params.useRoi)
            clock.Run(VectorizeStage::Mask, [&] { MaskByRegions(image, *data.roi, area); });

        // Stays null when outlines are traced: that plane is not thinned, and the stages for
        // widths, knots and ends are passed over.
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
        // Undo the thinning, then measure the widths of the new lines on the
        // binary image and carry their free ends on over its ink.
        if (binary && binary->Saved()) {
            // Must be the first of these three stages: it puts the binary plane back, and the two
            // after it follow the ink on that plane, not the skeleton.
            clock.Run(VectorizeStage::MeasureWidths,
                      [&] { MeasureWidths(image, *binary, traced, params.maxWidthRun); });
            clock.Run(VectorizeStage::UntieKnots, [&] { UntieKnots(image, area, traced, params.maxWidthRun); });
            clock.Run(VectorizeStage::JoinEnds, [&] {
                ExtendEndsToEdge(image, area, traced, params.maxWidthRun);
                JoinEnds(image, area, traced);
            });
        }
        // The last question about cancelling. Until here the new lines are only in traced, so
        // leaving drops them and the document's list is untouched.
        if (Cancelled()) {
            result = VectorizeResult::Cancelled;
            return;
        }
        // Outlines keep the nesting they were traced in, for their regions.
        if (params.mode == TraceMode::Outline && !binarised.classBorders)
            clock.Run(VectorizeStage::Trace, [&] { NumberTracedOutlines(traced, *data.lines); });
        // Empties traced into the document's list, so the numbering above, which takes the two
        // lists separately, has to come first.
        clock.Run(VectorizeStage::AssignLayer, [&] { AssignLayer(traced, data.style, *data.lines); });
        result = VectorizeResult::Done;
    }();

    // Leaves before the simplifying and before keptPlane is set; the copy, if one was made, is put
    // back whatever the imageCopy choice.
    if (result == VectorizeResult::Cancelled)
        return cancel();
    // A CAD drawing's lines are simplified even when tracing failed.
    if (params.source == ImageSource::CadDrawing)
        clock.Run(VectorizeStage::Simplify, [&] { SimplifyForCad(*data.lines, params.cadTolerance); });
    // With RestoreOnCancel a run that gets here leaves the image as the stages made it.
    if (original && params.imageCopy == ImageCopy::RestoreAfter) {
        clock.Run(VectorizeStage::RestoreImage, [&] { data.imageRestored = original->Restore(image); });
    }
    // Replaces what keptPlane held before, with null when the copy could not be made; a failed run
    // hands its copy over too.
    if (params.imageCopy == ImageCopy::KeepAside)
        data.keptPlane = std::move(original);
    return result;
}
