// The shared ways of splitting work between threads give what one thread
// doing it all would: the bucket sort that of a stable sort, the row bands
// every row once and the bands in order, the pieces every index once; the
// work aside ends before the process does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "platform/BucketSort.h"
#include "platform/RowBands.h"
#include "platform/Workers.h"

namespace {

struct Keyed {
    uint32_t key;
    uint32_t made; // the item's place in the one-thread order
};

} // namespace

TEST(BucketSort, EqualsAStableSortOfAllPiecesByBucketOnAnyNumberOfThreads)
{
    std::mt19937 random(7);
    // Pieces of very different sizes, some empty; few keys, so buckets hold many equal ones.
    std::vector<std::vector<Keyed>> pieces(37);
    uint32_t made = 0;
    for (size_t p = 0; p < pieces.size(); p++) {
        const size_t n = p % 5 == 3 ? 0 : random() % 400;
        for (size_t i = 0; i < n; i++)
            pieces[p].push_back(Keyed{static_cast<uint32_t>(random() % 1000), made++});
    }
    std::vector<Keyed> whole;
    for (const std::vector<Keyed> &piece : pieces)
        whole.insert(whole.end(), piece.begin(), piece.end());

    for (const size_t buckets : {size_t{1}, size_t{7}, size_t{256}, size_t{1000}})
        for (const int threads : {1, 2, 8}) {
            SCOPED_TRACE(testing::Message() << buckets << " buckets, " << threads << " threads");
            auto bucketOf = [buckets](const Keyed &k) { return static_cast<size_t>(k.key) * buckets / 1000; };
            std::vector<Keyed> expected = whole;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const Keyed &a, const Keyed &b) { return bucketOf(a) < bucketOf(b); });
            CBucketSort<Keyed> sort;
            sort.Gather(static_cast<int64_t>(pieces.size()), buckets, threads,
                        [&](int64_t p, std::vector<Keyed> &items) {
                            EXPECT_TRUE(items.empty());
                            items = pieces[static_cast<size_t>(p)];
                        },
                        bucketOf);
            ASSERT_EQ(sort.Buckets(), buckets);
            ASSERT_EQ(sort.Size(), whole.size());
            for (size_t i = 0; i < whole.size(); i++) {
                ASSERT_EQ(sort.Data()[i].made, expected[i].made) << "item " << i;
            }
            // Each bucket's bounds hold exactly its items; sorting them by key there gives the whole sort by key.
            std::vector<char> seen(buckets, 0);
            sort.ForEachBucket(threads, [&](size_t b, Keyed *from, Keyed *to) {
                seen[b] = 1;
                for (Keyed *k = from; k != to; ++k)
                    EXPECT_EQ(bucketOf(*k), b);
                std::stable_sort(from, to, [](const Keyed &a, const Keyed &c) { return a.key < c.key; });
            });
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(buckets));
            std::vector<Keyed> byKey = whole;
            std::stable_sort(byKey.begin(), byKey.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
            for (size_t i = 0; i < whole.size(); i++) {
                ASSERT_EQ(sort.Data()[i].made, byKey[i].made) << "item " << i;
            }
        }

    CBucketSort<Keyed> none;
    none.Gather(0, 16, 4, [](int64_t, std::vector<Keyed> &) { ADD_FAILURE() << "no pieces, no calls"; },
                [](const Keyed &) { return size_t{0}; });
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.Buckets(), 16u);
}

TEST(RowBands, SplitTheRowsIntoBandsThatCoverEveryRowOnce)
{
    const struct {
        int top, bottom, bandRows;
        size_t bands;
        int lastBottom;
    } cases[] = {
        {0, 99, 10, 10, 99}, {5, 104, 32, 4, 104}, {3, 3, 64, 1, 3}, {-2, 10, 5, 3, 10}, {0, 9, 0, 10, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom << " by " << c.bandRows);
        const CRowBands bands(c.top, c.bottom, c.bandRows);
        ASSERT_EQ(bands.Count(), c.bands);
        EXPECT_EQ(bands.Top(0), c.top);
        EXPECT_EQ(bands.Bottom(bands.Count() - 1), c.lastBottom);
        for (size_t b = 0; b < bands.Count(); b++)
            for (int y = bands.Top(b); y <= bands.Bottom(b); y++)
                EXPECT_EQ(bands.BandOf(y), b);
        for (size_t b = 1; b < bands.Count(); b++)
            EXPECT_EQ(bands.Top(b), bands.Bottom(b - 1) + 1);
    }
    EXPECT_EQ(CRowBands(5, 4, 8).Count(), 0u);
    EXPECT_EQ(CRowBands::RowsFor(10000, 8, 2, 32, 1 << 20), 625);
    EXPECT_EQ(CRowBands::RowsFor(100, 8, 2, 32, 1 << 20), 32);
    EXPECT_EQ(CRowBands::RowsFor(10000, 8, 2, 32, 100), 100);
}

TEST(RowBands, EveryRowIsScannedOnceAndTheBandsAreTakenInOrderWhenScanned)
{
    for (const int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        CRowBands bands(10, 1009, 7);
        std::vector<std::atomic<int>> rowScans(1000);
        std::vector<std::atomic<int>> scanned(bands.Count());
        std::vector<size_t> taken;
        std::atomic<int> afters{0};
        bands.Run(
            threads,
            [&](size_t b) {
                for (int y = bands.Top(b); y <= bands.Bottom(b); y++)
                    rowScans[static_cast<size_t>(y - 10)]++;
                scanned[b]++;
            },
            [&] {
                for (size_t b = 0; b < bands.Count(); b++) {
                    bands.WaitFor(b, {});
                    EXPECT_EQ(scanned[b].load(), 1) << "band " << b << " taken before it was scanned";
                    taken.push_back(b);
                }
                EXPECT_EQ(bands.RowsOver(), 1000);
            },
            [&] { afters++; });
        for (size_t y = 0; y < rowScans.size(); y++)
            EXPECT_EQ(rowScans[y].load(), 1) << "row " << y + 10;
        ASSERT_EQ(taken.size(), bands.Count());
        for (size_t b = 0; b < taken.size(); b++)
            EXPECT_EQ(taken[b], b);
        // Each thread once (and the calling thread once more in the rare run where the others took its turn).
        EXPECT_GE(afters.load(), threads);
        EXPECT_LE(afters.load(), threads + 1);
    }
}

TEST(RowBands, NoBandBeginsAfterAStopAndTheRestAreOverUnscanned)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        CRowBands bands(0, 999, 10);
        std::atomic<int> scans{0};
        size_t waitedFor = 0;
        bands.Run(
            threads,
            [&](size_t b) {
                scans++;
                // The scan of band 5 finds the run must stop (as a scan that ran out of memory does);
                // the later bands begun meanwhile end only after it did, so none of their threads
                // comes back for another band before the stop.
                if (b == 5)
                    bands.Stop();
                while (b > 5 && !bands.Stopped())
                    std::this_thread::yield();
            },
            [&] {
                for (size_t b = 0; b < bands.Count(); b++) {
                    bands.WaitFor(b, [] {});
                    waitedFor++;
                }
            });
        // Bands already begun on other threads when band 5 stopped the run are scanned; none later.
        EXPECT_GE(scans.load(), 6);
        EXPECT_LE(scans.load(), 6 + threads - 1);
        EXPECT_EQ(waitedFor, bands.Count()) << "bands passed over are over too";
        EXPECT_EQ(bands.RowsOver(), 1000);
    }
    // Taking in order may end early (a cancel): the bands not begun are never scanned.
    CRowBands bands(0, 999, 10);
    std::atomic<int> scans{0};
    bands.Run(
        1, [&](size_t) { scans++; }, [&] { bands.WaitFor(2, {}); });
    EXPECT_EQ(scans.load(), 3);
}

TEST(RowBands, TheLeadRunsOnTheCallingThreadWhileTheOthersWaitForIt)
{
    for (const int threads : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> led{false};
        std::atomic<int> leads{0}, eachAfterLead{0};
        RunLeadingThread(
            threads,
            [&] {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                leads++;
                led = true;
            },
            [&] {
                // Every other thread waits for the lead, as the line finishers wait for the scan.
                while (!led)
                    std::this_thread::yield();
                eachAfterLead++;
            });
        EXPECT_EQ(leads.load(), 1);
        EXPECT_EQ(eachAfterLead.load(), threads);
    }
}

TEST(RunAside, TheAsideWorkRunsOnAnotherThreadBesideTheCallersAndBothEnd)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id asideOn, hereOn;
    std::atomic<int64_t> sum{0};
    RunAside(
        [&] {
            asideOn = std::this_thread::get_id();
            ForEachPiece(1000, 0, [&](int64_t i) { sum += i; }); // the pool serves the aside work
        },
        [&] { hereOn = std::this_thread::get_id(); });
    EXPECT_NE(asideOn, caller);
    EXPECT_EQ(hereOn, caller);
    EXPECT_EQ(sum.load(), 999 * 1000 / 2);
}

TEST(ForEachPiece, EveryIndexOnceInRangesOfTheGrainAndNoSlotHeldByTwoThreadsAtOnce)
{
    const struct {
        int64_t count, grain;
    } cases[] = {{0, 16}, {1, 16}, {1000, 1}, {1000, 7}, {1000, 1000}, {1000, 4096}, {-3, 4}};
    for (const auto &c : cases)
        for (const int threads : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << c.count << " in pieces of " << c.grain << ", " << threads << " threads");
            const size_t n = static_cast<size_t>(std::max<int64_t>(c.count, 0));
            std::vector<std::atomic<int>> seen(n);
            ForEachInPieces(c.count, c.grain, threads, [&](int64_t i) { seen[static_cast<size_t>(i)]++; });
            for (size_t i = 0; i < n; i++)
                ASSERT_EQ(seen[i].load(), 1) << "index " << i;
            std::atomic<int> badRanges{0};
            ForEachRange(c.count, c.grain, threads, [&](int64_t from, int64_t to) {
                if (from % c.grain != 0 || to <= from || to - from > c.grain || to > c.count)
                    badRanges++;
            });
            EXPECT_EQ(badRanges.load(), 0);
        }

    // A slot's scratch is its own: no two pieces on one slot at once.
    for (const int threads : {1, 2, 8}) {
        std::vector<std::atomic<int>> inSlot(static_cast<size_t>(threads));
        std::atomic<int> clashes{0}, outside{0}, pieces{0};
        ForEachPieceOnSlots(500, threads, [&](int64_t, int slot) {
            if (slot < 0 || slot >= threads) {
                outside++;
                return;
            }
            if (inSlot[static_cast<size_t>(slot)]++ != 0)
                clashes++;
            std::this_thread::yield();
            inSlot[static_cast<size_t>(slot)]--;
            pieces++;
        });
        EXPECT_EQ(outside.load(), 0) << threads << " threads";
        EXPECT_EQ(clashes.load(), 0) << threads << " threads";
        EXPECT_EQ(pieces.load(), 500);
    }
}

// A piece that throws on any thread (memory running out in a region's
// repair) reaches the caller, once, and no piece starts after it; the
// threads serve the next call as before.
TEST(ForEachPiece, APieceThatThrowsEndsTheCallWithItsException)
{
    for (const int threads : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::atomic<int> after{0};
        std::atomic<bool> threw{false};
        EXPECT_THROW(ForEachPiece(10000, threads,
                                  [&](int64_t i) {
                                      if (threw) {
                                          after++;
                                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      }
                                      if (i == 100 && !threw.exchange(true))
                                          throw std::bad_alloc();
                                  }),
                     std::bad_alloc);
        EXPECT_LT(after.load(), 5000) << "the pieces went on after the throw";
        std::atomic<int64_t> sum{0};
        ForEachPiece(1000, threads, [&](int64_t i) { sum += i; });
        EXPECT_EQ(sum.load(), 999 * 1000 / 2);
    }
}

TEST(StartAside, TheCallerMayStopTheWorkOrStopWaitingAndTheProcessDoesNotWaitForIt)
{
    std::atomic<bool> go{false}, ended{false};
    const std::shared_ptr<CAsideWork> work = StartAside([&](const CStopToken &) {
        while (!go)
            std::this_thread::yield();
        ended = true;
    });
    ASSERT_TRUE(work);
    EXPECT_FALSE(work->WaitFor(20)); // still waiting for go
    go = true;
    work->Wait();
    EXPECT_TRUE(ended.load());
    EXPECT_TRUE(work->WaitFor(0));

    // Work that reads its token ends soon after the stop is asked.
    const auto looping = StartAside([](const CStopToken &token) {
        while (!token.StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(looping);
    EXPECT_FALSE(looping->WaitFor(20));
    looping->RequestStop();
    EXPECT_TRUE(looping->WaitFor(2000));

    // A process whose caller left work running aside (as after Esc) ends at
    // once: the work that reads its token is told to stop, and the one that
    // cannot be stopped is not waited for, nor are the kept threads that run
    // its pieces.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            ForEachPiece(100, 4, [](int64_t) {}); // kept threads waiting
            StartAside([](const CStopToken &token) {
                while (!token.StopRequested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::fputs("the work aside heard the stop\n", stderr);
            });
            StartAside([](const CStopToken &) {
                std::this_thread::sleep_for(std::chrono::seconds(30));
                std::fputs("the process waited\n", stderr);
            });
            // Pieces that cannot stop inside, shared out by work aside over
            // the kept threads.
            StartAside([](const CStopToken &) {
                ForEachPiece(4, 4, [](int64_t) { std::this_thread::sleep_for(std::chrono::seconds(30)); });
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::exit(0); // the caller does not wait
        },
        testing::ExitedWithCode(0), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the process waited for the work";
}

TEST(RunAsideUntil, EscEndsTheWaitWithinAPollAndTheWorkHearsTheStop)
{
    // Work that loops until told to stop, with a poll that says Esc on its
    // third look: the call returns Stopped and, waiting after the stop,
    // the work has ended.
    std::atomic<bool> heard{false};
    int looks = 0;
    const AsideEnd end = RunAsideUntil(
        [&](const CStopToken &token) {
            while (!token.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            heard = true;
        },
        [&] { return ++looks >= 3; }, 5, true);
    EXPECT_EQ(end, AsideEnd::Stopped);
    EXPECT_TRUE(heard.load());

    // Without Esc the work's end is Done; an Esc already pressed begins nothing.
    bool ran = false;
    EXPECT_EQ(RunAsideUntil([&](const CStopToken &) { ran = true; }, [] { return false; }, 5, true), AsideEnd::Done);
    EXPECT_TRUE(ran);
    ran = false;
    EXPECT_EQ(RunAsideUntil([&](const CStopToken &) { ran = true; }, [] { return true; }, 5, true), AsideEnd::Stopped);
    EXPECT_FALSE(ran);
}

// The calling thread does its own work first, beside the work aside, and
// polls only once that is done; a stop from the poll, from the caller's own
// work (the token asked there) or a throw from it each end the call after
// the work aside has heard the stop and ended, for it may use the caller's
// frame.
TEST(RunAsideThenPoll, TheCallerWorksFirstThenPollsAndEveryStopWaitsForTheWorkAside)
{
    enum class Stop { None, Poll, Here, Throw };
    for (const Stop how : {Stop::None, Stop::Poll, Stop::Here, Stop::Throw}) {
        SCOPED_TRACE(static_cast<int>(how));
        const CStopToken token;
        std::atomic<bool> asideRunning{false}, heard{false};
        bool besideAside = false, pollBeforeHere = false, hereDone = false;
        int looks = 0;
        const auto call = [&] {
            return RunAsideThenPoll(
                token,
                [&](const CStopToken &stop) {
                    asideRunning = true;
                    // Loops until stopped; without a stop it ends of itself.
                    const int loops = how == Stop::None ? 20 : 2000;
                    for (int i = 0; i < loops; i++) {
                        if (stop.StopRequested()) {
                            heard = true;
                            break;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                    asideRunning = false;
                },
                [&] {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                    while (!asideRunning && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                    besideAside = asideRunning;
                    hereDone = true;
                    if (how == Stop::Here)
                        token.RequestStop();
                    if (how == Stop::Throw)
                        throw std::bad_alloc();
                },
                [&] {
                    pollBeforeHere = pollBeforeHere || !hereDone;
                    return how == Stop::Poll && ++looks >= 2;
                },
                2, true);
        };
        if (how == Stop::Throw) {
            EXPECT_THROW(call(), std::bad_alloc);
        } else {
            EXPECT_EQ(call(), how == Stop::None ? AsideEnd::Done : AsideEnd::Stopped);
        }
        EXPECT_TRUE(besideAside) << "the caller's work runs while the work aside does";
        EXPECT_FALSE(pollBeforeHere);
        EXPECT_FALSE(asideRunning.load()) << "the call returned before the work aside ended";
        EXPECT_EQ(heard.load(), how != Stop::None);
        EXPECT_EQ(token.StopRequested(), how != Stop::None);
    }
}

TEST(RunInOrder, ItemsAreTakenInOrderWithinTheWindowAndAFailureStopsTheRest)
{
    for (int threads : {1, 4}) {
        const int64_t count = 200, window = 6;
        std::vector<int64_t> buffers(window, -1), taken;
        std::atomic<int64_t> made{0};
        const bool ok = RunInOrder(
            count, threads, window,
            [&](int64_t k) {
                EXPECT_EQ(buffers[static_cast<size_t>(k % window)], -1) << "buffer still held at " << k;
                buffers[static_cast<size_t>(k % window)] = k;
                made++;
            },
            [&](int64_t k) {
                taken.push_back(buffers[static_cast<size_t>(k % window)]);
                buffers[static_cast<size_t>(k % window)] = -1;
                return true;
            });
        EXPECT_TRUE(ok);
        ASSERT_EQ(taken.size(), static_cast<size_t>(count));
        for (int64_t k = 0; k < count; k++)
            EXPECT_EQ(taken[static_cast<size_t>(k)], k);

        taken.clear();
        std::atomic<int64_t> producedAfter{0};
        EXPECT_FALSE(RunInOrder(
            count, threads, window,
            [&](int64_t k) {
                if (k > 50 + window * 2)
                    producedAfter++;
            },
            [&](int64_t k) {
                taken.push_back(k);
                return k != 50;
            }));
        EXPECT_EQ(taken.size(), 51u) << "nothing after the failed item is taken";
        EXPECT_EQ(producedAfter.load(), 0) << "items past the window are not made after a failure";
    }
}

TEST(CHandedWork, TasksHandedByOneThreadAreDoneByTheOthersOrRefusedWhenFull)
{
    CHandedWork work(4);
    std::atomic<int> done{0};
    int here = 0;
    RunLeadingThread(
        4,
        [&] {
            for (int i = 0; i < 1000; i++)
                if (!work.Hand([&] { done++; }))
                    here++; // full: done by the one who hands it
            work.Close();
        },
        [&] { work.Serve(); });
    EXPECT_EQ(done.load() + here, 1000);
    CHandedWork full(1);
    EXPECT_TRUE(full.Hand([] {}));
    EXPECT_FALSE(full.Hand([] {}));
}
