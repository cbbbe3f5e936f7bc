// An index from small keys (points, edges) to numbers, kept in two flat
// arrays with open addressing: for the millions of vertices and edges of a
// sheet's outlines, without a block of memory per entry.
#ifndef ZEL_GEOMETRY_FLATINDEX_H
#define ZEL_GEOMETRY_FLATINDEX_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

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

// Mixes 64 bits for a hash (the finaliser of splitmix64).
inline uint64_t MixBits(uint64_t h)
{
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

#endif
