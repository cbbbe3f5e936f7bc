#include "formats/RegionBatch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numeric>

#include <unistd.h>

#include "geometry/GeosLibrary.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/Workers.h"

namespace {

// Regions gathered before they are made valid together: enough to share out
// over the cores, few enough that the rings of a huge sheet are not all
// held twice.
constexpr size_t kBatchRegions = 1024;
constexpr size_t kBatchVertices = size_t{1} << 20;
// A region far larger than the others keeps its batch gathering until the
// batch holds this many times its vertices, so that the regions after it
// are made valid beside it rather than after it.
constexpr size_t kBeside = 4;

using Rings = std::vector<std::vector<double>>;

struct Batch {
    std::vector<size_t> items;
    std::vector<char> isRegion;
    std::vector<Rings> rings;
    std::vector<std::vector<double>> around; // the hole round an island, or empty
    std::vector<CRegionRings> valid;
    std::vector<RegionTextPieces> texts;
    bool outOfMemory = false; // on a thread that made it valid
};

// Makes a batch's regions valid, each on a thread: the regions of most
// rings first, so that the long ones run beside the many short ones rather
// than after them. Memory running out on a thread ends the handing out and
// is thrown again here.
void Solve(Batch &batch, const CRegionRingOptions &options,
           const std::function<RegionTextPieces(const CRegionRings &parts)> &format)
{
    std::vector<size_t> order(batch.rings.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&batch](size_t a, size_t b) { return batch.rings[a].size() > batch.rings[b].size(); });
    batch.valid.resize(order.size());
    batch.texts.resize(order.size());
    ForEachPiece(static_cast<int64_t>(order.size()), options.threads, [&](int64_t k) {
        const size_t b = order[static_cast<size_t>(k)];
        if (!batch.isRegion[b] || (options.stop && *options.stop))
            return;
        batch.valid[b] =
            ValidRegionRings(std::move(batch.rings[b]), options, batch.around[b].empty() ? nullptr : &batch.around[b]);
        if (format && !batch.valid[b].stopped)
            batch.texts[b] = format(batch.valid[b]);
    });
}

// How often, in milliseconds, the calling thread asks whether to stop while
// it waits for a batch.
constexpr int kAskEveryMs = 20;

} // namespace

void WhileRegionEngineOpens(const CChainList &lines, const std::function<void()> &work)
{
    if (lines.HoldsPolygonLayer())
        RunAside([] { Geos(); }, work);
    else
        work();
}

bool RegionEngineReady(const CChainList &lines)
{
    return !lines.HoldsPolygonLayer() || Geos().GEOS_init_r != nullptr;
}

std::string NoRegionEngineMessage()
{
    return std::string("The regions were not exported: the geometry library GEOS (") + GeosFileName() +
           ") cannot be opened, and without it the faces of the polygon layer cannot be found. "
           "Install GEOS's C library and export again.";
}

std::string RegionsLeftOut(size_t openLines, size_t outlines)
{
    std::string text;
    if (openLines > 0)
        text = FormatC(openLines == 1 ? "%zu open line is" : "%zu open lines are", openLines) +
               " left out of the regions: a region needs a closed line.";
    if (outlines > 0)
        text += std::string(text.empty() ? "" : " ") +
                FormatC(outlines == 1 ? "%zu closed line runs" : "%zu closed lines run", outlines) +
                " round the polygons of a polygon layer and " + (outlines == 1 ? "is" : "are") +
                " left out: the polygons inside fill " + (outlines == 1 ? "it." : "them.");
    return text;
}

int64_t RegionCrossingLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    const uint64_t memory = pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size)
                                                  : uint64_t{4} << 30;
    return static_cast<int64_t>(memory / 4 / kRegionBytesPerCrossing);
}

std::string RegionTooLargeMessage(int64_t crossings)
{
    return FormatC("A region's edges cross at more than %lld points: making it valid would need more than %lld MB of "
                   "memory, a quarter of the machine's, so the region export was stopped.",
                   static_cast<long long>(crossings),
                   static_cast<long long>(crossings * kRegionBytesPerCrossing >> 20));
}

const char *const kRegionInvalidMessage =
    "A region could not be made valid: the polygon engine's repair left edges crossing and so did GEOS's (or GEOS "
    "cannot be opened), so the region export was stopped.";

const char *const kRegionsStoppedMessage = "The region export was stopped before it was done; no file was written.";

RegionsEnd EachValidRegion(size_t count, const std::function<RegionRingsFrom(size_t i, Rings &out)> &rings,
                           const std::function<bool(size_t i, const CRegionRings *parts, const RegionTextPieces &text)> &write,
                           const CRegionRingOptions &given,
                           const std::function<RegionTextPieces(const CRegionRings &parts)> &format)
{
    // Asked by the person (Esc, or the run's time budget) or by a region
    // whose repair would need more memory than the machine can give; the
    // repair reads it through options, also after a stop has returned (the
    // work aside holds the token).
    const CStopToken stop;
    CRegionRingOptions options = given;
    options.stop = &stop.Flag();
    if (options.crossingLimit < 0)
        options.crossingLimit = RegionCrossingLimit();
    size_t asked = 0;
    const auto stopAsked = [&] {
        if (!stop.StopRequested() && Ui().ProgressCancelled())
            stop.RequestStop();
        return stop.StopRequested();
    };
    size_t next = 0;
    const auto gather = [&](Batch &batch) {
        size_t vertices = 0, largest = 0;
        for (; next < count && (batch.items.size() < kBatchRegions || vertices < kBeside * largest) &&
               vertices < kBatchVertices;
             next++) {
            if (++asked % 256 == 0 && stopAsked())
                return true;
            Rings these;
            RegionRingsFrom from = rings(next, these);
            if (from == RegionRingsFrom::Failed)
                return false;
            std::vector<double> &around = batch.around.emplace_back();
            if (from == RegionRingsFrom::Island && these.size() > 1) {
                around = std::move(these.back());
                these.pop_back();
                from = RegionRingsFrom::Region;
            }
            size_t own = 0;
            for (const std::vector<double> &ring : these)
                own += ring.size() / 2;
            vertices += own;
            largest = std::max(largest, own);
            batch.items.push_back(next);
            batch.isRegion.push_back(from == RegionRingsFrom::Region);
            batch.rings.push_back(std::move(these));
        }
        return true;
    };
    const auto put = [&](const Batch &batch) {
        for (size_t b = 0; b < batch.items.size(); b++) {
            const CRegionRings &valid = batch.valid[b];
            if (batch.isRegion[b] && (valid.crossings > options.crossingLimit || valid.invalid)) {
                Ui().Message(valid.invalid ? kRegionInvalidMessage : RegionTooLargeMessage(valid.crossings - 1),
                             MsgIcon::Warning);
                stop.RequestStop();
                return true;
            }
            if (batch.isRegion[b] && batch.valid[b].stopped)
                return true; // the stop came
            if (!write(batch.items[b], batch.isRegion[b] ? &batch.valid[b] : nullptr, batch.texts[b]))
                return false;
        }
        return true;
    };
    // While one batch is made valid aside, the one before it is written and
    // the one after it gathered; the calls out stay on this thread, which
    // then asks now and then whether to stop until the batch is done. On a
    // stop it returns at once: the batch aside owns what it uses (its
    // regions, the options and format copied), and a region's repair, which
    // cannot stop inside, ends on its own.
    auto solving = std::make_shared<Batch>(), solved = std::make_shared<Batch>();
    if (!gather(*solving))
        return RegionsEnd::Failed;
    while (!solving->items.empty() && !stop.StopRequested()) {
        auto gathered = std::make_shared<Batch>();
        bool ok = true;
        const AsideEnd end = RunAsideThenPoll(
            stop,
            [batch = solving, options, format](const CStopToken &) noexcept {
                // Memory running out on a thread fails the export as it would here.
                try {
                    Solve(*batch, options, format);
                } catch (const std::bad_alloc &) {
                    batch->outOfMemory = true;
                }
            },
            [&] { ok = put(*solved) && gather(*gathered); }, stopAsked, kAskEveryMs, false);
        if (!ok)
            return RegionsEnd::Failed;
        if (end == AsideEnd::Stopped)
            break; // the batch may still be made valid aside
        if (solving->outOfMemory)
            return RegionsEnd::Failed;
        solved = std::move(solving);
        solving = std::move(gathered);
    }
    if (stop.StopRequested() || !put(*solved))
        return stop.StopRequested() ? RegionsEnd::Stopped : RegionsEnd::Failed;
    // The last batch written may hold a region that stops the export.
    return stop.StopRequested() ? RegionsEnd::Stopped : RegionsEnd::Done;
}
