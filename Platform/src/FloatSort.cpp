/*
 * Sorts floats in place by quicksort, under an order that gives NaN a fixed place: last when
 * ascending, first when descending.
 */
#include "platform/FloatSort.h"

#include <cmath>
#include <utility>

namespace {

// A total order: NaN after every number.
inline bool Before(float a, float b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

void SortRange(float *v, int first, int last, bool ascending)
{
    auto less = [ascending](float a, float b) { return ascending ? Before(a, b) : Before(b, a); };
    while (first < last) {
        const float pivot = v[(first + last) / 2];
        int l = first, r = last;
        while (l <= r) {
            // less is false for equal values, so the scans stop at the pivot or at a value already
            // swapped and never leave the range.
            while (less(v[l], pivot))
                l++;
            while (less(pivot, v[r]))
                r--;
            if (r < l)
                break;
            if (l != r)
                std::swap(v[l], v[r]);
            l++;
            r--;
        }
        // The left part is sorted by recursion, the right one by the next turn of the loop.
        if (first < r)
            SortRange(v, first, r, ascending);
        first = l;
    }
}

} // namespace

bool QuickSortFloats(float *values, int count, bool ascending)
{
    if (!values || count < 2)
        return false;
    SortRange(values, 0, count - 1, ascending);
    return true;
}
