/* Windows-style basic types and the rectangle and point rules the program's
 * files and users rely on. Plain C, shared by Zel and Pixkit. */
#ifndef PLATFORM_WINTYPES_H
#define PLATFORM_WINTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef DWORD COLORREF; /* 0x00BBGGRR */

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c) & 0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

static inline void SetRect(RECT *r, LONG l, LONG t, LONG rt, LONG b)
{
    r->left = l; r->top = t; r->right = rt; r->bottom = b;
}

static inline void SetRectEmpty(RECT *r) { SetRect(r, 0, 0, 0, 0); }

/* Empty when it has no area: right <= left or bottom <= top. */
static inline BOOL IsRectEmpty(const RECT *r)
{
    return r->right <= r->left || r->bottom <= r->top;
}

/* Left and top inclusive, right and bottom exclusive. */
static inline BOOL PtInRect(const RECT *r, POINT p)
{
    return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

/* The union ignores empty rectangles; the union of two empty ones is empty. */
static inline BOOL UnionRect(RECT *dst, const RECT *a, const RECT *b)
{
    BOOL ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) { SetRectEmpty(dst); return FALSE; }
    if (ea) { *dst = *b; return TRUE; }
    if (eb) { *dst = *a; return TRUE; }
    RECT u;
    u.left = a->left < b->left ? a->left : b->left;
    u.top = a->top < b->top ? a->top : b->top;
    u.right = a->right > b->right ? a->right : b->right;
    u.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
    *dst = u;
    return TRUE;
}

/* The intersection; empty (all zero) when the two do not overlap. */
static inline BOOL IntersectRect(RECT *dst, const RECT *a, const RECT *b)
{
    RECT i;
    i.left = a->left > b->left ? a->left : b->left;
    i.top = a->top > b->top ? a->top : b->top;
    i.right = a->right < b->right ? a->right : b->right;
    i.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    if (IsRectEmpty(&i)) { SetRectEmpty(dst); return FALSE; }
    *dst = i;
    return TRUE;
}

#ifdef __cplusplus
// True when the two rectangles share some area.
static inline bool RectsMeet(const RECT &a, const RECT &b)
{
    RECT i;
    return IntersectRect(&i, &a, &b) != FALSE;
}
#endif

static inline void OffsetRect(RECT *r, LONG dx, LONG dy)
{
    r->left += dx; r->right += dx; r->top += dy; r->bottom += dy;
}

static inline void InflateRect(RECT *r, LONG dx, LONG dy)
{
    r->left -= dx; r->right += dx; r->top -= dy; r->bottom += dy;
}

/* Orders the corners so that left <= right and top <= bottom. */
static inline void NormalizeRect(RECT *r)
{
    LONG t;
    if (r->left > r->right) { t = r->left; r->left = r->right; r->right = t; }
    if (r->top > r->bottom) { t = r->top; r->top = r->bottom; r->bottom = t; }
}

#ifdef __cplusplus
}
#endif

#endif
