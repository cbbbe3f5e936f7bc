// Rectangles for tests, in one expression.
#ifndef ZEL_TESTS_TESTRECT_H
#define ZEL_TESTS_TESTRECT_H

#include <gtest/gtest.h>

#include "platform/WinTypes.h"

inline RECT Rect(int l, int t, int r, int b)
{
    RECT rc;
    SetRect(&rc, l, t, r, b);
    return rc;
}

// Whether the rectangle has these edges; the failure shows the ones it has.
inline ::testing::AssertionResult RectIs(const RECT &r, LONG l, LONG t, LONG rt, LONG b)
{
    if (r.left == l && r.top == t && r.right == rt && r.bottom == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

#endif
