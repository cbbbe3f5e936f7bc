/*
 * Feeds bytes into a streaming XXH3 64-bit hash held in m_state, so several Put calls give the
 * same Value as one call with the bytes joined. The constructor picks the AVX2 or the plain update
 * once, and Put follows that choice.
 */
#include "platform/SavedState.h"

#include <new>

// xxHash, compiled in here alone (the header holds the whole library).
#define XXH_INLINE_ALL
#include <xxhash.h>

#if defined(__x86_64__)
// Platform/src/SavedStateWide.cpp, built for 256-bit vectors.
void FingerprintUpdateWide(void *state, const void *p, size_t n);
#endif

struct CFingerprint::State {
    XXH3_state_t *xxh = nullptr;
    bool wide = false;
};

CFingerprint::CFingerprint() : m_state(std::make_unique<State>())
{
    m_state->xxh = XXH3_createState();
    if (!m_state->xxh)
        throw std::bad_alloc();
    XXH3_64bits_reset(m_state->xxh);
#if defined(__x86_64__)
    m_state->wide = __builtin_cpu_supports("avx2");
#endif
}

CFingerprint::~CFingerprint()
{
    XXH3_freeState(m_state->xxh);
}

void CFingerprint::Put(const void *p, size_t n)
{
#if defined(__x86_64__)
    if (m_state->wide) {
        FingerprintUpdateWide(m_state->xxh, p, n);
        return;
    }
#endif
    XXH3_64bits_update(m_state->xxh, p, n);
}

std::uint64_t CFingerprint::Value() const
{
    // Digesting leaves the state unchanged, so more bytes may follow.
    return XXH3_64bits_digest(m_state->xxh);
}
