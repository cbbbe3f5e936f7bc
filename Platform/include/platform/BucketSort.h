// Items made piece by piece on several threads and gathered by bucket, in
// the order one thread would have made them: within a bucket, the first
// piece's items first, each piece's in the order it made them. So a stage
// that files things by cell, or sorts them by a key, gets the same result
// on any number of threads.
#ifndef PLATFORM_BUCKETSORT_H
#define PLATFORM_BUCKETSORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Workers.h"

// counts holds, for each piece and bucket, counts[piece * buckets + bucket]
// items; each becomes the place of that piece's first item in the bucket
// (buckets one after the other, pieces in order within each). first gets
// each bucket's first place and, last, the number of items.
void PlaceBucketCounts(std::vector<size_t> &counts, int64_t pieces, size_t buckets, std::vector<size_t> &first);

template <class Item> class CBucketSort {
public:
    // make(piece, items) appends the piece's items (items is empty on each
    // call); bucketOf(item) gives a bucket below buckets. Runs on up to
    // threads threads (0: every usable core). Item should be plain data:
    // the gathered array is made without setting its items first.
    template <class Make, class BucketOf>
    void Gather(int64_t pieces, size_t buckets, int threads, Make &&make, BucketOf &&bucketOf)
    {
        m_first.assign(buckets + 1, 0);
        m_items.reset();
        if (pieces <= 0 || buckets == 0)
            return;
        std::vector<std::vector<Item>> made(static_cast<size_t>(pieces));
        std::vector<size_t> counts(static_cast<size_t>(pieces) * buckets, 0);
        ForEachPiece(pieces, threads, [&](int64_t piece) {
            std::vector<Item> &items = made[static_cast<size_t>(piece)];
            make(piece, items);
            size_t *count = &counts[static_cast<size_t>(piece) * buckets];
            for (const Item &item : items)
                count[bucketOf(item)]++;
        });
        PlaceBucketCounts(counts, pieces, buckets, m_first);
        // Left unset until the pieces fill it, each its own places.
        m_items.reset(new Item[m_first[buckets]]);
        ForEachPiece(pieces, threads, [&](int64_t piece) {
            std::vector<Item> &items = made[static_cast<size_t>(piece)];
            size_t *next = &counts[static_cast<size_t>(piece) * buckets];
            for (const Item &item : items)
                m_items[next[bucketOf(item)]++] = item;
            std::vector<Item>().swap(items);
        });
    }

    size_t Buckets() const { return m_first.empty() ? 0 : m_first.size() - 1; }
    size_t Size() const { return m_first.empty() ? 0 : m_first.back(); }
    // The first place of each bucket, and the number of items last.
    const std::vector<size_t> &First() const { return m_first; }
    Item *Begin(size_t bucket) { return m_items.get() + m_first[bucket]; }
    Item *End(size_t bucket) { return m_items.get() + m_first[bucket + 1]; }
    const Item *Data() const { return m_items.get(); }

    // f(bucket, begin, end) for every bucket, on up to threads threads; each
    // call may reorder its own items and write what belongs to its bucket.
    template <class F> void ForEachBucket(int threads, F &&f)
    {
        ForEachPiece(static_cast<int64_t>(Buckets()), threads,
                     [&](int64_t b) { f(static_cast<size_t>(b), Begin(static_cast<size_t>(b)), End(static_cast<size_t>(b))); });
    }

private:
    std::unique_ptr<Item[]> m_items;
    std::vector<size_t> m_first;
};

#endif
