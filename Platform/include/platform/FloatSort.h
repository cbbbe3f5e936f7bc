// Sorting of float arrays in place, as the line-width measurement needs it.
#ifndef PLATFORM_FLOATSORT_H
#define PLATFORM_FLOATSORT_H

#include <cstddef>
#include <vector>

// Sorts count values in place; false and nothing done for fewer than two.
// NaN values sort after every number (before them when descending).
bool QuickSortFloats(float *values, int count, bool ascending);

// A growable array of floats.
class CQArray {
public:
    void Add(float v) { m_values.push_back(v); }
    int GetSize() const { return static_cast<int>(m_values.size()); }
    float operator[](int i) const { return m_values[static_cast<size_t>(i)]; }
    float &operator[](int i) { return m_values[static_cast<size_t>(i)]; }
    void RemoveAll() { m_values.clear(); }
    bool Sort(bool ascending = true) { return QuickSortFloats(m_values.data(), GetSize(), ascending); }
    float *GetData() { return m_values.data(); }

private:
    std::vector<float> m_values;
};

#endif
