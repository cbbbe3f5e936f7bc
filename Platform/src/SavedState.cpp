#include "platform/SavedState.h"

#include <cstring>

std::uint64_t CSavedState::FingerprintOf(const std::vector<std::uint8_t> &bytes)
{
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * kPrime;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); i++)
        h = (h ^ bytes[i]) * kPrime;
    return h;
}
