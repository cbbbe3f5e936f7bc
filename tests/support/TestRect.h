// Rectangles for tests, in one expression.
#ifndef ZEL_TESTS_TESTRECT_H
#define ZEL_TESTS_TESTRECT_H

#include "platform/WinTypes.h"

inline RECT Rect(int l, int t, int r, int b)
{
    RECT rc;
    SetRect(&rc, l, t, r, b);
    return rc;
}

#endif
