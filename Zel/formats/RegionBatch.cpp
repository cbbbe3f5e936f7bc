#include "formats/RegionBatch.h"

#include <algorithm>
#include <numeric>

#include "platform/Workers.h"

namespace {

// Regions gathered before they are made valid together: enough to share out
// over the cores, few enough that the rings of a huge sheet are not all
// held twice.
constexpr size_t kBatchRegions = 1024;
constexpr size_t kBatchVertices = size_t{1} << 22;

} // namespace

bool EachValidRegion(size_t count,
                     const std::function<RegionRingsFrom(size_t i, std::vector<std::vector<double>> &out)> &rings,
                     const std::function<bool(size_t i, const CRegionRings *parts, const std::string &text)> &write,
                     const CRegionRingOptions &options,
                     const std::function<std::string(const CRegionRings &parts)> &format)
{
    std::vector<size_t> items;
    std::vector<char> isRegion;
    std::vector<std::vector<std::vector<double>>> batch;
    std::vector<CRegionRings> valid;
    std::vector<std::string> texts;
    size_t vertices = 0;
    const auto flush = [&]() {
        // The regions of most rings first, so that the long ones run
        // beside the many short ones rather than after them.
        std::vector<size_t> order(batch.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&batch](size_t a, size_t b) { return batch[a].size() > batch[b].size(); });
        valid.assign(batch.size(), CRegionRings{});
        texts.assign(batch.size(), std::string());
        ForEachPiece(static_cast<int64_t>(batch.size()), options.threads, [&](int64_t k) {
            const size_t b = order[static_cast<size_t>(k)];
            if (!isRegion[b])
                return;
            valid[b] = ValidRegionRings(batch[b], options);
            if (format)
                texts[b] = format(valid[b]);
        });
        for (size_t b = 0; b < batch.size(); b++)
            if (!write(items[b], isRegion[b] ? &valid[b] : nullptr, texts[b]))
                return false;
        items.clear();
        isRegion.clear();
        batch.clear();
        vertices = 0;
        return true;
    };
    for (size_t i = 0; i < count; i++) {
        std::vector<std::vector<double>> these;
        const RegionRingsFrom from = rings(i, these);
        if (from == RegionRingsFrom::Failed)
            return false;
        for (const std::vector<double> &ring : these)
            vertices += ring.size() / 2;
        items.push_back(i);
        isRegion.push_back(from == RegionRingsFrom::Region);
        batch.push_back(std::move(these));
        if ((batch.size() >= kBatchRegions || vertices >= kBatchVertices) && !flush())
            return false;
    }
    return flush();
}
