#include "formats/RegionBatch.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <numeric>

#include "formats/GeosLibrary.h"
#include "platform/TextFile.h"
#include "platform/Workers.h"

namespace {

// Regions gathered before they are made valid together: enough to share out
// over the cores, few enough that the rings of a huge sheet are not all
// held twice.
constexpr size_t kBatchRegions = 1024;
constexpr size_t kBatchVertices = size_t{1} << 22;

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
        if (!batch.isRegion[b] || outOfMemory)
            return;
        try {
            batch.valid[b] = ValidRegionRings(batch.rings[b], options);
            if (format)
                batch.texts[b] = format(batch.valid[b]);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
}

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

bool EachValidRegion(size_t count, const std::function<RegionRingsFrom(size_t i, Rings &out)> &rings,
                     const std::function<bool(size_t i, const CRegionRings *parts, const RegionTextPieces &text)> &write,
                     const CRegionRingOptions &options,
                     const std::function<RegionTextPieces(const CRegionRings &parts)> &format)
{
    size_t next = 0;
    const auto gather = [&](Batch &batch) {
        size_t vertices = 0;
        for (; next < count && batch.items.size() < kBatchRegions && vertices < kBatchVertices; next++) {
            Rings these;
            const RegionRingsFrom from = rings(next, these);
            if (from == RegionRingsFrom::Failed)
                return false;
            for (const std::vector<double> &ring : these)
                vertices += ring.size() / 2;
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
        for (size_t b = 0; b < batch.items.size(); b++)
            if (!write(batch.items[b], batch.isRegion[b] ? &batch.valid[b] : nullptr, batch.texts[b]))
                return false;
        return true;
    };
    // While one batch is made valid aside, the one before it is written and
    // the one after it gathered; the calls out stay on this thread.
    Batch solving, solved;
    if (!gather(solving))
        return false;
    while (!solving.items.empty()) {
        Batch gathered;
        bool ok = true;
        RunAside([&] { solve(solving); }, [&] { ok = put(solved) && gather(gathered); });
        if (!ok || outOfMemory)
            return false;
        solved = std::move(solving);
        solving = std::move(gathered);
    }
    return put(solved);
}
