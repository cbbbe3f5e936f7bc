/* Thinning of 0/1 byte images by table-driven deletion of boundary pixels,
 * and boundary marking. */
#include "pkinternal.h"

#include <string.h>

#define DELETED 3 /* marks a pixel deleted in the current pass */
#define STRIP_ROWS 128
#define MAX_NEIGHBOURS 6

/* Table A for the first pass of each iteration, B for the second: their
 * conditions differ so that a pass never removes both sides of a
 * two-pixel-thick line, and alternating the two thins from opposite sides. */
static void build_tables(unsigned char a[256], unsigned char b[256])
{
    for (int n = 0; n < 256; n++) {
        a[n] = (unsigned char)PkThinningDeletable(n, MAX_NEIGHBOURS, 0);
        b[n] = (unsigned char)PkThinningDeletable(n, MAX_NEIGHBOURS, 1);
    }
}

/* One pass over the interior of a window of rows. Deletions of the previous
 * pass are cleared just before the pixel is reached or read as a not yet
 * visited neighbour; this pass's deletions still count as set until the next
 * pass, so every decision sees the image as the previous pass left it. */
static int thin_pass(unsigned char *win, int width, int rows, const unsigned char table[256])
{
    int deleted = 0;
    for (int y = 1; y < rows - 1; y++) {
        unsigned char *above = win + (int64_t)(y - 1) * width;
        unsigned char *row = above + width;
        unsigned char *below = row + width;
        for (int x = 1; x < width - 1; x++) {
            if (row[x] == 0 || row[x] == DELETED) {
                row[x] = 0;
                continue;
            }
            if (row[x + 1] > 1)
                row[x + 1] = 0;
            if (below[x - 1] > 1)
                below[x - 1] = 0;
            if (below[x] > 1)
                below[x] = 0;
            if (below[x + 1] > 1)
                below[x + 1] = 0;
            const int code = (row[x + 1] & 1) | (above[x + 1] & 1) << 1 | (above[x] & 1) << 2 |
                             (above[x - 1] & 1) << 3 | (row[x - 1] & 1) << 4 | (below[x - 1] & 1) << 5 |
                             (below[x] & 1) << 6 | (below[x + 1] & 1) << 7;
            if (table[code]) {
                row[x] = DELETED;
                deleted++;
            }
        }
    }
    return deleted;
}

/* Thins one window; returns its productive iterations. */
static int thin_window(unsigned char *win, int width, int rows, const unsigned char a[256],
                       const unsigned char b[256])
{
    int iterations = 0;
    for (;;) {
        if (thin_pass(win, width, rows, a) == 0)
            break;
        if (thin_pass(win, width, rows, b) == 0)
            break;
        iterations++;
    }
    return iterations;
}

int ImageThinning8(unsigned char *pixels, int width, int height)
{
    if (!pixels || width < 3 || height < 3)
        return 0;
    unsigned char a[256], b[256];
    build_tables(a, b);

    /* Strips of 128 rows overlapping by 2 (each window's first and last rows
     * are only read); the last window takes the remaining 128 to 255 rows. */
    const int strips = height / STRIP_ROWS;
    int windows = 0, total = 0;
    int start = 0;
    if (strips >= 2) {
        for (int s = 0; s < strips - 1; s++) {
            total += thin_window(pixels + (int64_t)s * STRIP_ROWS * width, width, STRIP_ROWS + 2, a, b);
            windows++;
        }
        start = (strips - 1) * STRIP_ROWS;
    }
    total += thin_window(pixels + (int64_t)start * width, width, height - start, a, b);
    windows++;
    return total / windows;
}

int ImageBound8(unsigned char *pixels, int width, int height)
{
    if (!pixels || width < 3 || height < 3)
        return 1;
    HGLOBAL h;
    unsigned char *scratch = (unsigned char *)pk_alloc((size_t)width * 3, &h);
    if (!scratch) {
        pk_release(h);
        return 0;
    }
    /* Rolling copies of the rows above, at and below the current one, so
     * that every decision sees the values before the pass. */
    unsigned char *above = scratch, *cur = scratch + width, *below = scratch + 2 * (int64_t)width;
    memcpy(above, pixels, (size_t)width);
    memcpy(cur, pixels + width, (size_t)width);
    for (int y = 1; y < height - 1; y++) {
        memcpy(below, pixels + (int64_t)(y + 1) * width, (size_t)width);
        unsigned char *row = pixels + (int64_t)y * width;
        for (int x = 1; x < width - 1; x++) {
            const int inner = above[x - 1] && above[x] && above[x + 1] && cur[x - 1] && cur[x + 1] &&
                              below[x - 1] && below[x] && below[x + 1];
            row[x] = (unsigned char)(cur[x] && !inner);
        }
        unsigned char *t = above;
        above = cur;
        cur = below;
        below = t;
    }
    pk_release(h);
    return 1;
}
