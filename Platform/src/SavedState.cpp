#include "platform/SavedState.h"

#include <new>

// xxHash, compiled in here alone (the header holds the whole library).
#define XXH_INLINE_ALL
#include <xxhash.h>

struct CFingerprint::State {
    XXH3_state_t *xxh = nullptr;
};

CFingerprint::CFingerprint() : m_state(std::make_unique<State>())
{
    m_state->xxh = XXH3_createState();
    if (!m_state->xxh)
        throw std::bad_alloc();
    XXH3_64bits_reset(m_state->xxh);
}

CFingerprint::~CFingerprint()
{
    XXH3_freeState(m_state->xxh);
}

void CFingerprint::Put(const void *p, size_t n)
{
    XXH3_64bits_update(m_state->xxh, p, n);
}

std::uint64_t CFingerprint::Value() const
{
    return XXH3_64bits_digest(m_state->xxh);
}
