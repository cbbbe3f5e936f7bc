#include "formats/RegionBatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <new>
#include <mutex>
#include <numeric>

#include "formats/GeosLibrary.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/Workers.h"

namespace {

// Regions gathered before they are made valid together: enough to share out
// over the cores, few enough that the rings of a huge sheet are not all
// held twice.
constexpr size_t kBatchRegions = 1024;
constexpr size_t kBatchVertices = size_t{1} << 22;
// A region far larger than the others keeps its batch gathering until the
// batch holds this many times its vertices, so that the regions after it
// are made valid beside it rather than after it.
constexpr size_t kBeside = 4;

using Rings = std::vector<std::vector<double>>;

struct Batch {
    std::vector<size_t> items;
    std::vector<char> isRegion;
    std::vector<Rings> rings;
    std::vector<CRegionRings> valid;
    std::vector<RegionTextPieces> texts;
};

// Makes a batch's regions valid, each on a thread: the regions of most
// rings first, so that the long ones run beside the many short ones rather
// than after them.
void Solve(Batch &batch, const CRegionRingOptions &options,
           const std::function<RegionTextPieces(const CRegionRings &parts)> &format, std::atomic<bool> &outOfMemory)
{
    std::vector<size_t> order(batch.rings.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&batch](size_t a, size_t b) { return batch.rings[a].size() > batch.rings[b].size(); });
    batch.valid.resize(order.size());
    batch.texts.resize(order.size());
    ForEachPiece(static_cast<int64_t>(order.size()), options.threads, [&](int64_t k) {
        const size_t b = order[static_cast<size_t>(k)];
        if (!batch.isRegion[b] || outOfMemory || (options.stop && *options.stop))
            return;
        try {
            batch.valid[b] = ValidRegionRings(batch.rings[b], options);
            if (format && !batch.valid[b].stopped)
                batch.texts[b] = format(batch.valid[b]);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
}

// How often the calling thread asks whether to stop while it waits.
constexpr auto kAskEvery = std::chrono::milliseconds(20);

} // namespace

void WhileRegionEngineOpens(const std::function<void()> &work)
{
    RunAside([] { Geos(); }, work);
}

bool RegionEngineReady()
{
    return Geos().GEOS_init_r != nullptr;
}

std::string NoRegionEngineMessage()
{
    return std::string("The regions were not exported: the geometry library GEOS (") + GeosFileName() +
           ") cannot be opened, and without it the polygons cannot be checked and mended for GIS programs. "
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

const char *const kRegionsStoppedMessage = "The region export was stopped before it was done; no file was written.";

RegionsEnd EachValidRegion(size_t count, const std::function<RegionRingsFrom(size_t i, Rings &out)> &rings,
                           const std::function<bool(size_t i, const CRegionRings *parts, const RegionTextPieces &text)> &write,
                           const CRegionRingOptions &given,
                           const std::function<RegionTextPieces(const CRegionRings &parts)> &format)
{
    std::atomic<bool> stop{false};
    CRegionRingOptions options = given;
    options.stop = &stop;
    const CGeosStopScope engineStops(stop);
    size_t asked = 0;
    const auto stopAsked = [&] {
        if (!stop && Ui().ProgressCancelled())
            stop = true;
        return stop.load();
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
            const RegionRingsFrom from = rings(next, these);
            if (from == RegionRingsFrom::Failed)
                return false;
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
    // Memory running out on a thread fails the export as it would here.
    std::atomic<bool> outOfMemory{false};
    const auto solve = [&](Batch &batch) noexcept {
        try {
            Solve(batch, options, format, outOfMemory);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    };
    const auto put = [&](const Batch &batch) {
        for (size_t b = 0; b < batch.items.size(); b++) {
            if (batch.isRegion[b] && batch.valid[b].stopped)
                return true; // the stop came
            if (!write(batch.items[b], batch.isRegion[b] ? &batch.valid[b] : nullptr, batch.texts[b]))
                return false;
        }
        return true;
    };
    // While one batch is made valid aside, the one before it is written and
    // the one after it gathered; the calls out stay on this thread, which
    // then asks now and then whether to stop until the batch is done.
    Batch solving, solved;
    if (!gather(solving))
        return RegionsEnd::Failed;
    while (!solving.items.empty() && !stop) {
        Batch gathered;
        bool ok = true, solvedNow = false;
        std::mutex lock;
        std::condition_variable done;
        RunAside(
            [&] {
                solve(solving);
                const std::lock_guard<std::mutex> hold(lock);
                solvedNow = true;
                done.notify_one();
            },
            [&] {
                ok = put(solved) && gather(gathered);
                std::unique_lock<std::mutex> hold(lock);
                while (!done.wait_for(hold, kAskEvery, [&] { return solvedNow; })) {
                    hold.unlock();
                    const bool stopNow = stopAsked();
                    hold.lock();
                    if (stopNow)
                        break;
                }
            });
        if (!ok || outOfMemory)
            return RegionsEnd::Failed;
        solved = std::move(solving);
        solving = std::move(gathered);
    }
    if (stop)
        return RegionsEnd::Stopped;
    return put(solved) ? RegionsEnd::Done : RegionsEnd::Failed;
}
