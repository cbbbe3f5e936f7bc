#include "platform/AllocatorPolicy.h"

#include <cstdlib> // says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Setting either fixes both (the allocator otherwise moves them as
    // blocks are freed). 32 MB is the most the allocator takes here.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace platform
