// An index from small keys (points, edges) to numbers, kept in two flat
// arrays with open addressing: for the millions of vertices and edges of a
// sheet's outlines, without a block of memory per entry.
#ifndef ZEL_GEOMETRY_FLATINDEX_H
#define ZEL_GEOMETRY_FLATINDEX_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/BucketSort.h"
#include "platform/Workers.h"

// Key: copyable and comparable with ==; Hash: size_t operator()(const Key &).
template <class Key, class Hash>
class CFlatIndex {
public:
    explicit CFlatIndex(size_t expected = 0) { Resize(Capacity(expected)); }

    // The number stored for the key and false, or, when the key is new,
    // value stored for it and true.
    std::pair<uint32_t, bool> Insert(const Key &key, uint32_t value)
    {
        if (2 * (m_size + 1) > m_slots.size())
            Resize(2 * m_slots.size());
        for (size_t at = Hash()(key) & m_mask;; at = (at + 1) & m_mask) {
            Slot &slot = m_slots[at];
            if (slot.value == kEmpty) {
                slot = {key, value};
                m_size++;
                return {value, true};
            }
            if (slot.key == key)
                return {slot.value, false};
        }
    }

    // The number stored for the key; kEmpty when it has none.
    uint32_t Find(const Key &key) const
    {
        for (size_t at = Hash()(key) & m_mask;; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.value == kEmpty)
                return kEmpty;
            if (slot.key == key)
                return slot.value;
        }
    }

    size_t Size() const { return m_size; }

    static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();

private:
    // A key beside its number, so that a probe reads one place.
    struct Slot {
        Key key{};
        uint32_t value = kEmpty;
    };

    static size_t Capacity(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < 2 * expected + 2)
            capacity *= 2;
        return capacity;
    }

    void Resize(size_t capacity)
    {
        std::vector<Slot> slots(capacity);
        const size_t mask = capacity - 1;
        for (const Slot &slot : m_slots) {
            if (slot.value == kEmpty)
                continue;
            size_t at = Hash()(slot.key) & mask;
            while (slots[at].value != kEmpty)
                at = (at + 1) & mask;
            slots[at] = slot;
        }
        m_slots.swap(slots);
        m_mask = capacity - 1;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_size = 0;
};

// Numbers 0, 1, 2 ... given to distinct items kept elsewhere (in the
// order they were first seen), found by the items' hashes: the index holds
// only the numbers, a quarter or less of what keys beside them would take,
// so a large one stays nearer the cache.
class CFlatNumbers {
public:
    explicit CFlatNumbers(size_t expected = 0) : m_numbers(Capacity(expected), kEmpty), m_mask(m_numbers.size() - 1)
    {
        m_hashes.reserve(expected);
    }

    // The number of the item that same(number) finds among those of this
    // hash and false, or, when none is the same, the next number (the
    // count of items so far) and true.
    template <class Same> std::pair<uint32_t, bool> Insert(size_t hash, Same same)
    {
        if (2 * (m_hashes.size() + 1) > m_numbers.size())
            Grow();
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            if (m_numbers[at] == kEmpty) {
                m_numbers[at] = static_cast<uint32_t>(m_hashes.size());
                m_hashes.push_back(hash);
                return {m_numbers[at], true};
            }
            if (same(m_numbers[at]))
                return {m_numbers[at], false};
        }
    }

    static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();

private:
    static size_t Capacity(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < 2 * expected + 2)
            capacity *= 2;
        return capacity;
    }

    // Twice the places, each number put again by its item's hash.
    void Grow()
    {
        m_numbers.assign(2 * m_numbers.size(), kEmpty);
        m_mask = m_numbers.size() - 1;
        for (uint32_t n = 0; n < m_hashes.size(); n++) {
            size_t at = m_hashes[n] & m_mask;
            while (m_numbers[at] != kEmpty)
                at = (at + 1) & m_mask;
            m_numbers[at] = n;
        }
    }

    std::vector<uint32_t> m_numbers;
    std::vector<size_t> m_hashes; // each number's item's hash, for Grow
    size_t m_mask;
};

// Mixes 64 bits for a hash (the finaliser of splitmix64).
inline uint64_t MixBits(uint64_t h)
{
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// For items 0 ... count - 1, each one's first equal item, as one pass in
// order finds it: hashOf(k) alike for equal items, same(i, j) telling them
// equal. On several threads the items are shared out by their hashes, each
// share looked through on a thread of its own.
template <class HashOf, class Same>
std::vector<uint32_t> FirstEqual(size_t count, int threads, HashOf hashOf, Same same)
{
    const size_t shares = threads == 1 || count < (size_t{1} << 14) ? 1 : 64;
    const auto shareOf = [shares](uint64_t h) { return static_cast<size_t>((h >> 40) % shares); };
    // The items put in their shares by pieces of consecutive ones, each
    // share's in the items' order. Made without setting their items first.
    const int64_t grain = 1 << 16, pieces = std::max<int64_t>(1, PiecesOf(static_cast<int64_t>(count), grain));
    std::unique_ptr<uint64_t[]> hash(new uint64_t[count]);
    std::unique_ptr<uint32_t[]> order(new uint32_t[count]);
    std::vector<size_t> places(static_cast<size_t>(pieces) * shares, 0), starts;
    ForEachRange(static_cast<int64_t>(count), grain, threads, [&](int64_t begin, int64_t end) {
        size_t *n = &places[static_cast<size_t>(begin / grain) * shares];
        for (int64_t k = begin; k < end; k++)
            n[shareOf(hash[k] = hashOf(static_cast<uint32_t>(k)))]++;
    });
    PlaceBucketCounts(places, pieces, shares, starts);
    ForEachRange(static_cast<int64_t>(count), grain, threads, [&](int64_t begin, int64_t end) {
        size_t *next = &places[static_cast<size_t>(begin / grain) * shares];
        for (int64_t k = begin; k < end; k++)
            order[next[shareOf(hash[k])]++] = static_cast<uint32_t>(k);
    });
    std::vector<uint32_t> first(count);
    ForEachPiece(static_cast<int64_t>(shares), threads, [&](int64_t p) {
        CFlatNumbers ids(starts[p + 1] - starts[p]);
        std::vector<uint32_t> firstOf;
        std::vector<uint64_t> hashOf; // of each first, kept near
        for (uint32_t i = starts[p]; i < starts[p + 1]; i++) {
            const uint32_t k = order[i];
            const auto found = ids.Insert(static_cast<size_t>(hash[k]), [&](uint32_t n) {
                return hashOf[n] == hash[k] && same(firstOf[n], k);
            });
            if (found.second) {
                firstOf.push_back(k);
                hashOf.push_back(hash[k]);
            }
            first[k] = firstOf[found.first];
        }
    });
    return first;
}

#endif
