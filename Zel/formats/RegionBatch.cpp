#include "formats/RegionBatch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numeric>

#include "geometry/GeosLibrary.h"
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
            ValidRegionRings(batch.rings[b], options, batch.around[b].empty() ? nullptr : &batch.around[b]);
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
    if (lines.PolygonsBuilt())
        RunAside([] { Geos(); }, work);
    else
        work();
}

bool RegionEngineReady(const CChainList &lines)
{
    return !lines.PolygonsBuilt() || Geos().GEOS_init_r != nullptr;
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

bool RegionCrossingsWithin(const Rings &rings, int64_t limit)
{
    struct Edge {
        double x0, y0, x1, y1;
    };
    std::vector<Edge> edges;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const std::vector<double> &r : rings)
        for (size_t i = 0; i + 3 < r.size(); i += 2) {
            if (edges.empty()) {
                left = right = r[i];
                top = bottom = r[i + 1];
            }
            edges.push_back(Edge{r[i], r[i + 1], r[i + 2], r[i + 3]});
            left = std::min({left, r[i], r[i + 2]});
            right = std::max({right, r[i], r[i + 2]});
            top = std::min({top, r[i + 1], r[i + 3]});
            bottom = std::max({bottom, r[i + 1], r[i + 3]});
        }
    // A grid of about as many cells as edges; a crossing is counted in the
    // cell that holds it.
    const int side = static_cast<int>(std::clamp(std::sqrt(static_cast<double>(edges.size())), 1.0, 2048.0));
    const double w = std::max(right - left, 1e-9) / side, h = std::max(bottom - top, 1e-9) / side;
    const auto column = [&](double x) { return std::clamp(static_cast<int>((x - left) / w), 0, side - 1); };
    const auto row = [&](double y) { return std::clamp(static_cast<int>((y - top) / h), 0, side - 1); };
    std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(side) * side);
    int64_t entries = 0;
    for (size_t e = 0; e < edges.size(); e++) {
        const Edge &g = edges[e];
        const int c0 = column(std::min(g.x0, g.x1)), c1 = column(std::max(g.x0, g.x1));
        const int r0 = row(std::min(g.y0, g.y1)), r1 = row(std::max(g.y0, g.y1));
        // An edge's box that covers more cells than the limit allows of
        // crossings is tested against the cells it passes alone.
        entries += static_cast<int64_t>(c1 - c0 + 1) * (r1 - r0 + 1);
        if (entries > 64 * limit + 16 * static_cast<int64_t>(edges.size()))
            return false;
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++)
                cells[static_cast<size_t>(r) * side + c].push_back(static_cast<uint32_t>(e));
    }
    const auto turn = [](const Edge &a, double px, double py) {
        const double t = (a.x1 - a.x0) * (py - a.y0) - (a.y1 - a.y0) * (px - a.x0);
        return (t > 0) - (t < 0);
    };
    int64_t crossings = 0;
    for (size_t k = 0; k < cells.size(); k++) {
        const std::vector<uint32_t> &cell = cells[k];
        for (size_t i = 0; i < cell.size(); i++)
            for (size_t j = i + 1; j < cell.size(); j++) {
                const Edge &a = edges[cell[i]], &b = edges[cell[j]];
                if (turn(a, b.x0, b.y0) * turn(a, b.x1, b.y1) >= 0 || turn(b, a.x0, a.y0) * turn(b, a.x1, a.y1) >= 0)
                    continue;
                // The crossing point, to count it in its own cell only.
                const double d = (a.x1 - a.x0) * (b.y1 - b.y0) - (a.y1 - a.y0) * (b.x1 - b.x0);
                const double t = ((b.x0 - a.x0) * (b.y1 - b.y0) - (b.y0 - a.y0) * (b.x1 - b.x0)) / d;
                const double x = a.x0 + t * (a.x1 - a.x0), y = a.y0 + t * (a.y1 - a.y0);
                if (static_cast<size_t>(row(y)) * side + column(x) == k && ++crossings > limit)
                    return false;
            }
    }
    return true;
}

std::string RegionTooTangledMessage()
{
    return FormatC("A region's edges cross at more than %lld points: making it valid would take too long, so the "
                   "region export was stopped.",
                   static_cast<long long>(kRegionCrossingLimit));
}

const char *const kRegionsStoppedMessage = "The region export was stopped before it was done; no file was written.";

RegionsEnd EachValidRegion(size_t count, const std::function<RegionRingsFrom(size_t i, Rings &out)> &rings,
                           const std::function<bool(size_t i, const CRegionRings *parts, const RegionTextPieces &text)> &write,
                           const CRegionRingOptions &given,
                           const std::function<RegionTextPieces(const CRegionRings &parts)> &format)
{
    // Asked by the person (Esc, or the run's time budget) or by a region
    // too tangled to make valid; the repair reads it through options, also
    // after a stop has returned (the work aside holds the token).
    const CStopToken stop;
    CRegionRingOptions options = given;
    options.stop = &stop.Flag();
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
            if (from == RegionRingsFrom::Region && !RegionCrossingsWithin(these)) {
                Ui().Message(RegionTooTangledMessage(), MsgIcon::Warning);
                stop.RequestStop();
                return true;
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
    if (stop.StopRequested())
        return RegionsEnd::Stopped;
    return put(*solved) ? RegionsEnd::Done : RegionsEnd::Failed;
}
