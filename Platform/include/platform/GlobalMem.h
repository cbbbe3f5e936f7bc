/* Global memory handles over the process heap, header-only so that Zel and
 * Pixkit share one implementation: either side may free a block that the
 * other allocated. A handle is the address of a small header that precedes
 * the data; locking returns the data address and counts the locks.
 *
 * Allocation failure can be injected for tests: a program that defines
 *     long g_globalAllocFailCountdown;
 * makes the allocation that brings it from 1 to 0 fail (also inside Pixkit,
 * which sees the definition through the weak reference below). */
#ifndef PLATFORM_GLOBALMEM_H
#define PLATFORM_GLOBALMEM_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "WinTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GlobalBlockHeader *HGLOBAL;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_DISCARDABLE 0x0100u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define GLOBAL_BLOCK_MAGIC 0x474D454Du /* "GMEM" */

struct GlobalBlockHeader {
    uint32_t magic;
    uint32_t flags;
    uint32_t lockCount;
    uint32_t reserved;
    size_t size;
    size_t pad; /* keeps the data 16-byte aligned */
};

extern long g_globalAllocFailCountdown __attribute__((weak));

static inline int GlobalAllocShouldFail_(void)
{
    if (&g_globalAllocFailCountdown != NULL && g_globalAllocFailCountdown > 0) {
        if (--g_globalAllocFailCountdown == 0)
            return 1;
    }
    return 0;
}

static inline unsigned char *GlobalData_(HGLOBAL h)
{
    return (unsigned char *)h + sizeof(struct GlobalBlockHeader);
}

/* Blocks of 8 MB and more (image planes) ask the kernel for huge pages over
 * their aligned inside: a fresh block is otherwise faulted in 4 KB at a time
 * when first written, which costs more than decoding an image into it. The
 * advice changes no byte and no size; a kernel without it ignores it. Other
 * blocks of a plane's size (copies kept aside) take the same advice. */
static inline void GlobalAdviseLarge(void *data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const uintptr_t huge = (uintptr_t)2 << 20;
    if (bytes < 4 * huge)
        return;
    const uintptr_t begin = ((uintptr_t)data + huge - 1) & ~(huge - 1);
    const uintptr_t end = ((uintptr_t)data + bytes) & ~(huge - 1);
    if (end > begin)
        (void)madvise((void *)begin, end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

/* Returns NULL when the block cannot be had. A zero size gives a valid empty block. */
static inline HGLOBAL GlobalAlloc(UINT flags, size_t bytes)
{
    if (GlobalAllocShouldFail_())
        return NULL;
    if (bytes > (size_t)PTRDIFF_MAX - sizeof(struct GlobalBlockHeader))
        return NULL;
    struct GlobalBlockHeader *h = (flags & GMEM_ZEROINIT)
        ? (struct GlobalBlockHeader *)calloc(1, sizeof(struct GlobalBlockHeader) + bytes)
        : (struct GlobalBlockHeader *)malloc(sizeof(struct GlobalBlockHeader) + bytes);
    if (!h)
        return NULL;
    GlobalAdviseLarge(h, sizeof(struct GlobalBlockHeader) + bytes);
    h->magic = GLOBAL_BLOCK_MAGIC;
    h->flags = flags;
    h->lockCount = 0;
    h->reserved = 0;
    h->size = bytes;
    h->pad = 0;
    return h;
}

static inline void *GlobalLock(HGLOBAL h)
{
    if (!h || h->magic != GLOBAL_BLOCK_MAGIC)
        return NULL;
    h->lockCount++;
    return GlobalData_(h);
}

/* Returns TRUE while the block stays locked, FALSE once its count reaches 0. */
static inline BOOL GlobalUnlock(HGLOBAL h)
{
    if (!h || h->magic != GLOBAL_BLOCK_MAGIC)
        return FALSE;
    if (h->lockCount > 0)
        h->lockCount--;
    return h->lockCount > 0;
}

/* The lock count in the low byte, as the platform reports it. */
static inline UINT GlobalFlags(HGLOBAL h)
{
    if (!h || h->magic != GLOBAL_BLOCK_MAGIC)
        return 0;
    return (UINT)(h->lockCount > 0xFF ? 0xFF : h->lockCount);
}

static inline UINT GlobalLockCount(HGLOBAL h)
{
    return (h && h->magic == GLOBAL_BLOCK_MAGIC) ? h->lockCount : 0;
}

static inline size_t GlobalSize(HGLOBAL h)
{
    return (h && h->magic == GLOBAL_BLOCK_MAGIC) ? h->size : 0;
}

/* Frees the block whatever its lock count; returns NULL on success. */
static inline HGLOBAL GlobalFree(HGLOBAL h)
{
    if (!h)
        return NULL;
    if (h->magic != GLOBAL_BLOCK_MAGIC)
        return h;
    h->magic = 0;
    free(h);
    return NULL;
}

/* Unlocks once when locked, then frees: how both sides give a block back. */
static inline void GlobalRelease(HGLOBAL h)
{
    if (!h)
        return;
    if (GlobalLockCount(h) != 0)
        GlobalUnlock(h);
    GlobalFree(h);
}

/* Allocates and locks in one step; *out receives the handle. NULL on failure. */
static inline void *GlobalAllocLocked(UINT flags, size_t bytes, HGLOBAL *out)
{
    HGLOBAL h = GlobalAlloc(flags, bytes);
    *out = h;
    return h ? GlobalLock(h) : NULL;
}

#ifdef __cplusplus
}
#endif

#endif
