// A small row-major 2-D matrix: element (r, c) lies at r x columns + c.
// The B-spline smoothing keeps its table of basis functions in one.
#ifndef ZEL_GEOMETRY_MATRIX_H
#define ZEL_GEOMETRY_MATRIX_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

template <class T> class CMatrix {
public:
    CMatrix() = default;
    // Zero-filled. Throws std::bad_alloc when the size is negative or does
    // not fit in memory.
    CMatrix(int rows, int columns) { Resize(rows, columns); }

    void Resize(int rows, int columns)
    {
        if (rows < 0 || columns < 0)
            throw std::bad_alloc();
        const uint64_t n = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        m_data.assign(static_cast<size_t>(n), T());
        m_rows = rows;
        m_columns = columns;
    }

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // Unchecked, as the hot loops use it; callers stay within the size.
    T &operator()(int r, int c) { return m_data[static_cast<size_t>(r) * static_cast<size_t>(m_columns) + static_cast<size_t>(c)]; }
    const T &operator()(int r, int c) const
    {
        return m_data[static_cast<size_t>(r) * static_cast<size_t>(m_columns) + static_cast<size_t>(c)];
    }

private:
    int m_rows = 0;
    int m_columns = 0;
    std::vector<T> m_data;
};

#endif
