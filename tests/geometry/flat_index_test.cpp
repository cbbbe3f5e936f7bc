// The flat index of numbers for items kept elsewhere: each distinct item
// numbered in the order first seen, as a map of the items would number
// them, also where the index outgrows the size it was made for and where
// many items share a hash; and each item's first equal one, found on
// several threads, as a map finds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "geometry/FlatIndex.h"

TEST(FlatNumbers, DistinctItemsAreNumberedInTheOrderFirstSeen)
{
    for (const size_t expected : {size_t{0}, size_t{500}, size_t{20000}})
        for (const int hashBits : {64, 6}) {
            SCOPED_TRACE(testing::Message() << expected << " expected, " << hashBits << " bits of hash");
            std::mt19937_64 random(3);
            std::uniform_int_distribution<uint64_t> item(0, 5000);
            CFlatNumbers index(expected);
            std::vector<uint64_t> items; // item of each number
            std::map<uint64_t, uint32_t> plain;
            for (int k = 0; k < 20000; k++) {
                const uint64_t v = item(random);
                const size_t hash = static_cast<size_t>(MixBits(v) >> (64 - hashBits));
                const auto found = index.Insert(hash, [&](uint32_t n) { return items[n] == v; });
                const auto expect = plain.emplace(v, static_cast<uint32_t>(plain.size()));
                ASSERT_EQ(found.first, expect.first->second) << k;
                ASSERT_EQ(found.second, expect.second) << k;
                if (found.second)
                    items.push_back(v);
            }
        }
}

TEST(FirstEqual, EachItemsFirstEqualOneOnAnyNumberOfThreadsIsTheMapsFirst)
{
    // Enough items that they are shared out in several pieces and shares.
    std::mt19937_64 random(5);
    std::uniform_int_distribution<uint64_t> item(0, 60000);
    std::vector<uint64_t> items(200000);
    for (uint64_t &v : items)
        v = item(random);
    std::map<uint64_t, uint32_t> firstSeen;
    std::vector<uint32_t> expected;
    for (uint32_t k = 0; k < items.size(); k++)
        expected.push_back(firstSeen.emplace(items[k], k).first->second);
    for (const int threads : {1, 2, 3, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const std::vector<uint32_t> first = FirstEqual(
            items.size(), threads, [&](uint32_t k) { return MixBits(items[k]); },
            [&](uint32_t i, uint32_t j) { return items[i] == items[j]; });
        EXPECT_EQ(first, expected);
    }
}
