// Regions made valid a batch at a time on threads, handed back in order: the
// same parts and texts as making each valid alone, every call out on the
// calling thread, and a stop (a ring that cannot be read, a write that
// fails, the person's) ends the run there.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geometry/GeosLibrary.h"
#include "formats/RegionBatch.h"
#include "platform/UiServices.h"
#include "support/TestUi.h"

namespace {

using Rings = std::vector<std::vector<double>>;

std::vector<double> Square(double x, double y, double side)
{
    return {x, y, x + side, y, x + side, y + side, x, y + side, x, y};
}

// Item i: no region every fifth; else a square with holes, some of them
// overlapping (to be united) or crossing the outer ring (to be cut), and now
// and then one with hundreds of holes (made valid on several threads).
RegionRingsFrom ItemRings(size_t i, Rings &out)
{
    if (i % 5 == 0)
        return RegionRingsFrom::NoRegion;
    const double x = static_cast<double>(i % 97) * 1000.0, y = static_cast<double>(i / 97) * 1000.0;
    const size_t holes = i % 700 == 1 ? 300 : i % 4;
    out.push_back(Square(x, y, 900.0));
    for (size_t h = 0; h < holes; h++) {
        const double hx = x + 20.0 + static_cast<double>(h % 20) * 40.0, hy = y + 20.0 + static_cast<double>(h / 20) * 40.0;
        out.push_back(Square(hx, hy, h % 3 == 0 ? 50.0 : 20.0)); // every third overlaps its neighbour
    }
    if (i % 7 == 3)
        out.push_back(Square(x + 880.0, y + 400.0, 40.0)); // across the outer ring
    return RegionRingsFrom::Region;
}

RegionTextPieces Text(const CRegionRings &parts)
{
    return {std::to_string(parts.starts.size()) + " parts, ", std::to_string(parts.xy.size()) + " numbers"};
}

struct Written {
    size_t item;
    bool region;
    CRegionRings parts;
    RegionTextPieces text;
};

} // namespace

TEST(RegionBatch, BatchesOnThreadsGiveEachRegionAsMadeAlone)
{
    if (!GeosContext())
        GTEST_SKIP() << "GEOS cannot be opened";
    constexpr size_t kItems = 2600; // more than two batches
    const std::thread::id caller = std::this_thread::get_id();
    bool offThread = false;
    std::vector<Written> written;
    const RegionsEnd end = EachValidRegion(
        kItems,
        [&](size_t i, Rings &out) {
            offThread = offThread || std::this_thread::get_id() != caller;
            return ItemRings(i, out);
        },
        [&](size_t i, const CRegionRings *parts, const RegionTextPieces &text) {
            offThread = offThread || std::this_thread::get_id() != caller;
            written.push_back({i, parts != nullptr, parts ? *parts : CRegionRings{}, text});
            return true;
        },
        {}, Text);
    ASSERT_EQ(end, RegionsEnd::Done);
    EXPECT_FALSE(offThread) << "rings and write are called on the calling thread only";
    ASSERT_EQ(written.size(), kItems);
    size_t rebuilt = 0;
    for (size_t i = 0; i < kItems; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(written[i].item, i);
        Rings rings;
        const bool region = ItemRings(i, rings) == RegionRingsFrom::Region;
        ASSERT_EQ(written[i].region, region);
        if (!region) {
            EXPECT_TRUE(written[i].text.empty());
            continue;
        }
        CRegionRingOptions alone;
        alone.threads = 1;
        const CRegionRings expected = ValidRegionRings(rings, alone);
        EXPECT_EQ(written[i].parts.starts, expected.starts);
        EXPECT_EQ(written[i].parts.outer, expected.outer);
        EXPECT_EQ(written[i].parts.xy, expected.xy);
        EXPECT_EQ(written[i].text, Text(expected));
        rebuilt += expected.starts.size() != rings.size();
    }
    EXPECT_GT(rebuilt, 100u) << "the cases should make GEOS rebuild many regions";
}

TEST(RegionBatch, AStopEndsTheRunThere)
{
    if (!GeosContext())
        GTEST_SKIP() << "GEOS cannot be opened";
    for (const bool failRings : {true, false}) {
        SCOPED_TRACE(failRings ? "rings fail" : "write fails");
        constexpr size_t kStop = 1500;
        size_t last = 0, writes = 0;
        const RegionsEnd end = EachValidRegion(
            3000,
            [&](size_t i, Rings &out) {
                return failRings && i == kStop ? RegionRingsFrom::Failed : ItemRings(i, out);
            },
            [&](size_t i, const CRegionRings *, const RegionTextPieces &) {
                last = i;
                writes++;
                return failRings || i != kStop;
            });
        EXPECT_EQ(end, RegionsEnd::Failed);
        EXPECT_LE(last, kStop);
        EXPECT_LE(writes, kStop + 1);
        if (!failRings) {
            EXPECT_EQ(last, kStop);
        }
    }
}

// The person (here the run's time budget, spent at once) stops the regions:
// the run ends without writing them all.
TEST(RegionBatch, ThePersonsStopEndsTheRunStopped)
{
    if (!GeosContext())
        GTEST_SKIP() << "GEOS cannot be opened";
    QuietUiServices quiet;
    quiet.SetTimeBudget(1e-9);
    ScopedUi ui(quiet);
    size_t writes = 0;
    const RegionsEnd end = EachValidRegion(
        30000, [&](size_t i, Rings &out) { return ItemRings(i, out); },
        [&](size_t, const CRegionRings *, const RegionTextPieces &) {
            writes++;
            return true;
        });
    EXPECT_EQ(end, RegionsEnd::Stopped);
    EXPECT_LT(writes, 30000u);
}

// The crossings of a region's edges away from their vertices, counted up to
// a limit: a bow-tie crosses once, rings that touch at a vertex or share an
// edge not at all, a square and a bar across it four times (each once on a
// grid of several cells). A ring of 10,000 random vertices (millions of
// crossings) is refused, with its reason, when its repair would need more
// memory than the export may use (here a limit of 100,000 crossings).
TEST(RegionBatch, ARegionThatCrossesItselfTooOftenIsRefusedWithItsReason)
{
    const Rings bowTie{{0, 0, 10, 10, 10, 0, 0, 10, 0, 0}};
    EXPECT_EQ(RegionCrossings(bowTie, 10), 1);
    EXPECT_EQ(RegionCrossings(bowTie, 0), 1);
    const Rings touching{{0, 0, 10, 0, 10, 10, 0, 0}, {10, 10, 20, 10, 20, 20, 10, 10}, {10, 0, 20, 0, 10, 10, 10, 0}};
    EXPECT_EQ(RegionCrossings(touching, 10), 0);
    Rings cross{{0, 0, 100, 0, 100, 100, 0, 100, 0, 0}, {50, -10, 60, -10, 60, 110, 50, 110, 50, -10}};
    for (int i = 0; i < 40; i++)
        cross.push_back({200.0 + 3 * i, 0, 201.0 + 3 * i, 0, 201.0 + 3 * i, 1, 200.0 + 3 * i, 0});
    EXPECT_EQ(RegionCrossings(cross, 10), 4);
    EXPECT_EQ(RegionCrossings(cross, 3), 4);

    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(0, 300);
    Rings tangle(1);
    for (int i = 0; i < 10000; i++)
        tangle[0].insert(tangle[0].end(), {at(rng), at(rng)});
    tangle[0].insert(tangle[0].end(), {tangle[0][0], tangle[0][1]});
    EXPECT_EQ(RegionCrossings(tangle, 100000), 100001);
    const std::atomic<bool> stopped{true};
    EXPECT_EQ(RegionCrossings(tangle, 100000, &stopped), -1);
    RecordingUiServices ui;
    ScopedUi scope(ui);
    size_t written = 0;
    CRegionRingOptions options;
    options.crossingLimit = 100000;
    const RegionsEnd end = EachValidRegion(
        1,
        [&](size_t, Rings &out) {
            out = tangle;
            return RegionRingsFrom::Region;
        },
        [&](size_t, const CRegionRings *, const RegionTextPieces &) { return ++written, true; }, options);
    EXPECT_EQ(end, RegionsEnd::Stopped);
    EXPECT_EQ(written, 0u);
    EXPECT_NE(MessageText(ui).find("cross at more than 100000 points"), std::string::npos) << MessageText(ui);
    EXPECT_NE(MessageText(ui).find("MB of memory"), std::string::npos) << MessageText(ui);
}

// A valid polygon is never refused for its size or its shape: a simple ring
// of 6,006 vertices whose long slanting edges run side by side across the
// whole box (a saw of 3,001 teeth, no two edges crossing) goes out as it is,
// under the limit the machine's memory sets.
TEST(RegionBatch, ALongSimpleSawIsWrittenAsItIs)
{
    Rings saw(1);
    for (int i = 0; i <= 3000; i++)
        saw[0].insert(saw[0].end(), {2.0 * i, 0.0, 2.0 * i + 3001, 3000.0});
    saw[0].insert(saw[0].end(), {6002.0, 0.0, 6002.0, -10.0, 0.0, -10.0, 0.0, 0.0});
    ASSERT_EQ(saw[0].size() / 2, 6006u);
    EXPECT_EQ(RegionCrossings(saw, 0), 0);
    RecordingUiServices ui;
    ScopedUi scope(ui);
    std::vector<double> written;
    CRegionRingOptions options;
    options.orient = false;
    const RegionsEnd end = EachValidRegion(
        1,
        [&](size_t, Rings &out) {
            out = saw;
            return RegionRingsFrom::Region;
        },
        [&](size_t, const CRegionRings *parts, const RegionTextPieces &) { return written = parts->xy, true; },
        options);
    EXPECT_EQ(end, RegionsEnd::Done) << MessageText(ui);
    EXPECT_EQ(written, saw[0]);
}
