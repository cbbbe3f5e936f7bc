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
    CGlobalScratch() = default;
    // count elements; empty (Get() null) when the block cannot be had or the
    // size does not fit in memory's address range.
    explicit CGlobalScratch(int64_t count, UINT flags = GMEM_MOVEABLE) { Alloc(count, flags); }
    ~CGlobalScratch() { Release(); }
    CGlobalScratch(const CGlobalScratch &) = delete;
    CGlobalScratch &operator=(const CGlobalScratch &) = delete;

    // Gives back any block held, then takes one of count elements (GHND in
    // flags for a cleared one); false when it cannot be had.
    bool Alloc(int64_t count, UINT flags = GMEM_MOVEABLE)
    {
        Release();
        if (count < 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / sizeof(T))
            return false;
        m_data = static_cast<T *>(GlobalAllocLocked(flags, static_cast<size_t>(count) * sizeof(T), &m_handle));
        if (!m_data) {
            Release();
            return false;
        }
        m_count = count;
        return true;
    }
    // Gives the block back before the end of the scope.
    void Release()
    {
        GlobalRelease(m_handle);
        m_handle = nullptr;
        m_data = nullptr;
        m_count = 0;
    }

    T *Get() const { return m_data; }
    int64_t Count() const { return m_count; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    HGLOBAL m_handle = nullptr;
    T *m_data = nullptr;
    int64_t m_count = 0;
};

#endif
