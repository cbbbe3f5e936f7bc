// A scratch buffer of global memory for the length of a scope. Image
// operations take their work buffers from global memory, as the pixel blocks
// are, so that running out of memory (or an injected failure in tests)
// reaches them the same way.
#ifndef ZEL_RASTER_GLOBALSCRATCH_H
#define ZEL_RASTER_GLOBALSCRATCH_H

#include <cstddef>
#include <cstdint>

#include "platform/GlobalMem.h"

template <class T> class CGlobalScratch {
public:
    // count elements; empty (Get() null) when the block cannot be had or the
    // size does not fit in memory's address range.
    explicit CGlobalScratch(int64_t count)
    {
        if (count < 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / sizeof(T))
            return;
        m_data = static_cast<T *>(GlobalAllocLocked(GMEM_MOVEABLE, static_cast<size_t>(count) * sizeof(T), &m_handle));
    }
    ~CGlobalScratch() { GlobalRelease(m_handle); }
    CGlobalScratch(const CGlobalScratch &) = delete;
    CGlobalScratch &operator=(const CGlobalScratch &) = delete;

    T *Get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    HGLOBAL m_handle = nullptr;
    T *m_data = nullptr;
};

#endif
