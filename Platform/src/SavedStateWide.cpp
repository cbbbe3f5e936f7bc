// The fingerprint's hashing compiled a second time for processors with
// 256-bit vector instructions, where it takes the bytes twice as fast;
// CFingerprint chooses it at run time (the result is the same).
#if defined(__x86_64__) && defined(__AVX2__)
#include <cstddef>

#define XXH_INLINE_ALL
#include <xxhash.h>

void FingerprintUpdateWide(void *state, const void *p, size_t n)
{
    XXH3_64bits_update(static_cast<XXH3_state_t *>(state), p, n);
}
#endif
