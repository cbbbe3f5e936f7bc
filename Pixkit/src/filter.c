/* Median filter and background correction. */
#include "pkinternal.h"

#include <math.h>
#include <string.h>

#define PK_REFUSED_DEPTH 0xFFFF
#define PK_MEDIAN_STRIP_BYTES 1048576

/* ---- Median filter ---- */

/* The element of rank k (0-based, ascending) of a small array a of n, which
 * it reorders. Insertion sort for the usual small windows, selection by
 * partitioning for large ones. The body of a function of each sample
 * type T. */
#define SELECT_BODY(T)                                                                                         \
    {                                                                                                          \
        if (n <= 32) {                                                                                         \
            for (int64_t i = 1; i < n; i++) {                                                                  \
                const T v = a[i];                                                                              \
                int64_t j = i;                                                                                 \
                while (j > 0 && a[j - 1] > v) {                                                                \
                    a[j] = a[j - 1];                                                                           \
                    j--;                                                                                       \
                }                                                                                              \
                a[j] = v;                                                                                      \
            }                                                                                                  \
            return a[k];                                                                                       \
        }                                                                                                      \
        int64_t lo = 0, hi = n - 1;                                                                            \
        while (lo < hi) {                                                                                      \
            const T pivot = a[lo + (hi - lo) / 2];                                                             \
            int64_t i = lo, j = hi;                                                                            \
            while (i <= j) {                                                                                   \
                while (a[i] < pivot)                                                                           \
                    i++;                                                                                       \
                while (a[j] > pivot)                                                                           \
                    j--;                                                                                       \
                if (i <= j) {                                                                                  \
                    const T t = a[i];                                                                          \
                    a[i] = a[j];                                                                               \
                    a[j] = t;                                                                                  \
                    i++;                                                                                       \
                    j--;                                                                                       \
                }                                                                                              \
            }                                                                                                  \
            if (k <= j)                                                                                        \
                hi = j;                                                                                        \
            else if (k >= i)                                                                                   \
                lo = i;                                                                                        \
            else                                                                                               \
                return a[k];                                                                                   \
        }                                                                                                      \
        return a[k];                                                                                           \
    }

static unsigned char select8(unsigned char *a, int64_t n, int64_t k)
{
    SELECT_BODY(unsigned char)
}

static uint16_t select16(uint16_t *a, int64_t n, int64_t k)
{
    SELECT_BODY(uint16_t)
}

#define MIN2(a, b) ((a) < (b) ? (a) : (b))
#define MAX2(a, b) ((a) > (b) ? (a) : (b))
#define MED3(a, b, c) MAX2(MIN2(a, b), MIN2(MAX2(a, b), c))

/* Filters rows [from, to) of a strip whose input rows are held in `in`
 * (aw samples a row, row 0 being image row `top`), writing into the image.
 * The 3 x 3 window takes the exact median of nine from the three sorted
 * columns: the median of (largest low, middle of middles, smallest high).
 * The body of a function of each sample type T. */
#define STRIP_BODY(T, selectFn)                                                                                \
    {                                                                                                          \
        const int hw = ww / 2, hh = wh / 2;                                                                    \
        const int64_t n = (int64_t)ww * wh;                                                                    \
        for (int r = hh; r <= rowsIn - 1 - hh; r++) {                                                          \
            T *dst = out + (int64_t)r * outStride;                                                             \
            if (ww == 3 && wh == 3) {                                                                          \
                const T *a = in + (int64_t)(r - 1) * aw, *b = a + aw, *c = b + aw;                             \
                T lo[3], mid[3], hi[3];                                                                        \
                for (int q = 0; q < 2; q++) {                                                                  \
                    const T u = a[q], v = b[q], w = c[q];                                                      \
                    lo[q + 1] = MIN2(MIN2(u, v), w);                                                           \
                    hi[q + 1] = MAX2(MAX2(u, v), w);                                                           \
                    mid[q + 1] = MED3(u, v, w);                                                                \
                }                                                                                              \
                for (int col = 1; col <= aw - 2; col++) {                                                      \
                    lo[0] = lo[1], lo[1] = lo[2];                                                              \
                    mid[0] = mid[1], mid[1] = mid[2];                                                          \
                    hi[0] = hi[1], hi[1] = hi[2];                                                              \
                    const T u = a[col + 1], v = b[col + 1], w = c[col + 1];                                    \
                    lo[2] = MIN2(MIN2(u, v), w);                                                               \
                    hi[2] = MAX2(MAX2(u, v), w);                                                               \
                    mid[2] = MED3(u, v, w);                                                                    \
                    const T maxLo = MAX2(MAX2(lo[0], lo[1]), lo[2]);                                           \
                    const T minHi = MIN2(MIN2(hi[0], hi[1]), hi[2]);                                           \
                    const T medMid = MED3(mid[0], mid[1], mid[2]);                                             \
                    dst[col] = MED3(maxLo, medMid, minHi);                                                     \
                }                                                                                              \
                continue;                                                                                      \
            }                                                                                                  \
            for (int col = hw; col <= aw - 1 - hw; col++) {                                                    \
                int64_t k = 0;                                                                                 \
                for (int wr = 0; wr < wh; wr++) {                                                              \
                    const T *src = in + (int64_t)(r - hh + wr) * aw + (col - hw);                              \
                    for (int wc = 0; wc < ww; wc++)                                                            \
                        window[k++] = src[wc];                                                                 \
                }                                                                                              \
                dst[col] = selectFn(window, n, n / 2);                                                         \
            }                                                                                                  \
        }                                                                                                      \
    }

static void median_strip8(const unsigned char *in, int aw, int rowsIn, int ww, int wh, unsigned char *window,
                          unsigned char *out, int64_t outStride)
{
    STRIP_BODY(unsigned char, select8)
}

static void median_strip16(const uint16_t *in, int aw, int rowsIn, int ww, int wh, uint16_t *window, uint16_t *out,
                           int64_t outStride)
{
    STRIP_BODY(uint16_t, select16)
}

/* Large areas go through a scratch of 1 MB in strips that overlap by the
 * window's height less one row. The scratch holds the strip's input rows:
 * the rows a strip shares with the one before are carried over from the
 * scratch instead of being read back from the image, where they have
 * already been filtered, so that the result does not depend on where the
 * strips meet. */
int MedianFilterInPlace(PixkitImage *image, CImageArea *area, int windowWidth, int windowHeight,
                        void *windowBuffer)
{
    if (!image)
        return 0;
    const int bits = image->bitsPerSample;
    if (bits > 16)
        return PK_REFUSED_DEPTH;
    /* Packed bit rows cannot be filtered as samples. */
    if (bits < 2 || !image->pixels || !area || !pk_area_ok(image, area->x, area->y, area->width, area->height))
        return 0;
    if (windowWidth < 1 || windowHeight < 1)
        return 0;
    const int aw = area->width, ah = area->height;
    if (aw < windowWidth || ah < windowHeight)
        return 1;
    const int bps = bits > 8 ? 2 : 1;
    const int hh = windowHeight / 2;
    const int64_t rowBytes = (int64_t)aw * bps;
    int64_t stripRows = ah;
    if ((int64_t)ah * rowBytes > 0xFFFFF) {
        stripRows = PK_MEDIAN_STRIP_BYTES / rowBytes;
        if (stripRows < windowHeight || stripRows - 2 * hh < 1)
            return PK_REFUSED_DEPTH;
    }

    HGLOBAL hWindow = NULL, hScratch;
    void *window = windowBuffer;
    if (!window) {
        window = pk_alloc((size_t)windowWidth * (size_t)windowHeight * (size_t)bps, &hWindow);
        if (!window) {
            pk_release(hWindow);
            return PK_REFUSED_DEPTH;
        }
    }
    unsigned char *scratch = (unsigned char *)pk_alloc((size_t)(stripRows * rowBytes), &hScratch);
    if (!scratch) {
        pk_release(hScratch);
        pk_release(hWindow);
        return PK_REFUSED_DEPTH;
    }

    const int64_t W = image->width;
    unsigned char *plane = image->pixels + pk_plane_offset(image, (unsigned)area->plane);
    const int end = area->y + ah;
    int top = area->y;
    int64_t carried = 0;
    for (;;) {
        const int rows = (int)(stripRows < end - top ? stripRows : end - top);
        for (int64_t r = carried; r < rows; r++)
            memcpy(scratch + r * rowBytes, plane + ((top + r) * W + area->x) * bps, (size_t)rowBytes);
        if (rows >= windowHeight) {
            if (bps == 1)
                median_strip8(scratch, aw, rows, windowWidth, windowHeight, (unsigned char *)window,
                              plane + (int64_t)top * W + area->x, W);
            else
                median_strip16((const uint16_t *)scratch, aw, rows, windowWidth, windowHeight, (uint16_t *)window,
                               (uint16_t *)plane + (int64_t)top * W + area->x, W);
        }
        if (top + rows >= end)
            break;
        const int64_t advance = stripRows - 2 * hh;
        carried = rows - advance;
        memmove(scratch, scratch + advance * rowBytes, (size_t)(carried * rowBytes));
        top += (int)advance;
    }
    pk_release(hScratch);
    pk_release(hWindow);
    return 1;
}

/* ---- Background correction ---- */

/* Running minimum (wantMax 0) or maximum over a centred window of length L
 * (k = L / 2 samples before the centre), limited to the line at its ends.
 * A queue of candidate positions keeps the extreme of the window at its
 * front, so each sample is compared a constant number of times on average. */
static void running_extreme(const int *in, int *out, int n, int L, int wantMax, int *queue)
{
    const int k = L / 2;
    int head = 0, tail = 0, next = 0;
    for (int j = 0; j < n; j++) {
        int last = j - k + L - 1;
        if (last > n - 1)
            last = n - 1;
        for (; next <= last; next++) {
            const int v = in[next];
            while (tail > head && (wantMax ? in[queue[tail - 1]] <= v : in[queue[tail - 1]] >= v))
                tail--;
            queue[tail++] = next;
        }
        while (queue[head] < j - k)
            head++;
        out[j] = in[queue[head]];
    }
}

/* Opens (kind 0: minimum then maximum) or closes one line of n samples in
 * place; lines shorter than 2 are left as they are and the window is limited
 * to the line. Near the ends the windows are cut off at the line, as if the
 * end sample were repeated: a mark touching the end is still taken out of
 * the estimate, while a ramp of shading is followed there only to within
 * half a window of its slope. */
static void filter_line(int *line, int *tmp, int *queue, int n, int L, int closing)
{
    if (n < 2)
        return;
    if (L > n)
        L = n;
    running_extreme(line, tmp, n, L, closing, queue);
    running_extreme(tmp, line, n, L, !closing, queue);
}

static int clamp_sample(int v, int top)
{
    return v < 0 ? 0 : v > top ? top : v;
}

/* The background estimate in place, bw x bh samples of bits: opened (or
 * closed) along the rows first, then along the columns. work holds three
 * lines of the longer side. */
static void estimate_background(void *bg, int bits, int bw, int bh, int *work, int longest, int closing, int Lrow,
                                int Lcol)
{
    int *line = work, *tmp = work + longest, *queue = work + 2 * (int64_t)longest;
    unsigned char *b8 = (unsigned char *)bg;
    uint16_t *b16 = (uint16_t *)bg;
    for (int r = 0; r < bh; r++) {
        for (int c = 0; c < bw; c++)
            line[c] = bits == 8 ? b8[(int64_t)r * bw + c] : b16[(int64_t)r * bw + c];
        filter_line(line, tmp, queue, bw, Lrow, closing);
        for (int c = 0; c < bw; c++) {
            if (bits == 8)
                b8[(int64_t)r * bw + c] = (unsigned char)clamp_sample(line[c], 255);
            else
                b16[(int64_t)r * bw + c] = (uint16_t)clamp_sample(line[c], 65535);
        }
    }
    for (int c = 0; c < bw; c++) {
        for (int r = 0; r < bh; r++)
            line[r] = bits == 8 ? b8[(int64_t)r * bw + c] : b16[(int64_t)r * bw + c];
        filter_line(line, tmp, queue, bh, Lcol, closing);
        for (int r = 0; r < bh; r++) {
            if (bits == 8)
                b8[(int64_t)r * bw + c] = (unsigned char)clamp_sample(line[r], 255);
            else
                b16[(int64_t)r * bw + c] = (uint16_t)clamp_sample(line[r], 65535);
        }
    }
}

/* Where each pixel finds its background: per column and per row the two
 * background samples and the fraction of the second. */
typedef struct {
    int *c0, *c1, *r0, *r1;
    double *fx, *fy;
} BackgroundPlaces;

/* Position x bw / W, blended with the next sample, which is limited to the
 * last one. tab holds (W + H) x (2 ints and a double). */
static BackgroundPlaces background_places(unsigned char *tab, int W, int H, int bw, int bh)
{
    BackgroundPlaces at;
    at.c0 = (int *)tab;
    at.c1 = at.c0 + W;
    at.r0 = at.c1 + W;
    at.r1 = at.r0 + H;
    at.fx = (double *)(at.r1 + H);
    at.fy = at.fx + W;
    for (int x = 0; x < W; x++) {
        const double p = (double)x * bw / W;
        at.c0[x] = (int)p;
        at.c1[x] = at.c0[x] + 1 < bw ? at.c0[x] + 1 : bw - 1;
        at.fx[x] = p - at.c0[x];
    }
    for (int y = 0; y < H; y++) {
        const double p = (double)y * bh / H;
        at.r0[y] = (int)p;
        at.r1[y] = at.r0[y] + 1 < bh ? at.r0[y] + 1 : bh - 1;
        at.fy[y] = p - at.r0[y];
    }
    return at;
}

/* 8-bit pixels less their background (white is zero) or divided by it. */
static void correct8(PixkitImage *image, const unsigned char *b8, int bw, const BackgroundPlaces *at)
{
    const int W = image->width, H = image->height;
    const int *c0 = at->c0, *c1 = at->c1;
    const double *fx = at->fx;
    const int subtract = image->kind == RI_KIND_WHITE_IS_ZERO;
    for (int y = 0; y < H; y++) {
        const unsigned char *t = b8 + (int64_t)at->r0[y] * bw, *u = b8 + (int64_t)at->r1[y] * bw;
        unsigned char *p = image->pixels + (int64_t)y * W;
        for (int x = 0; x < W; x++) {
            const double top = t[c0[x]] + ((double)t[c1[x]] - t[c0[x]]) * fx[x];
            const double bot = u[c0[x]] + ((double)u[c1[x]] - u[c0[x]]) * fx[x];
            const double b = top + (bot - top) * at->fy[y];
            double v;
            if (subtract)
                v = p[x] - b;
            else
                v = p[x] / (b == 0.0 ? 0.5 : b) * 255.0;
            p[x] = (unsigned char)(v <= 0.0 ? 0 : v >= 255.0 ? 255 : (int)v);
        }
    }
}

/* 16-bit pixels divided by their background, scaled to the image's own
 * highest sample: the record's maximum is the display range, which the
 * display rewrites. */
static void correct16(PixkitImage *image, const uint16_t *b16, int bw, const BackgroundPlaces *at)
{
    const int W = image->width, H = image->height;
    const int *c0 = at->c0, *c1 = at->c1;
    const double *fx = at->fx;
    uint16_t *px = (uint16_t *)image->pixels;
    unsigned top16 = 0;
    for (int64_t i = 0; i < (int64_t)W * H; i++)
        if (px[i] > top16)
            top16 = px[i];
    const double M = top16;
    for (int y = 0; y < H; y++) {
        const uint16_t *t = b16 + (int64_t)at->r0[y] * bw, *u = b16 + (int64_t)at->r1[y] * bw;
        uint16_t *p = px + (int64_t)y * W;
        for (int x = 0; x < W; x++) {
            const double top = t[c0[x]] + ((double)t[c1[x]] - t[c0[x]]) * fx[x];
            const double bot = u[c0[x]] + ((double)u[c1[x]] - u[c0[x]]) * fx[x];
            const double b = top + (bot - top) * at->fy[y];
            const double v = p[x] / (b == 0.0 ? 1.0 : b) * M;
            p[x] = (uint16_t)(v <= 0.0 ? 0 : v >= M ? (unsigned)M : (unsigned)v);
        }
    }
}

int BackCorrect(PixkitImage *image, int windowHeight, int windowWidth)
{
    if (!image || !image->pixels)
        return 0;
    const int bits = image->bitsPerSample;
    if ((bits != 8 && bits != 16) || image->planes != 1)
        return 0;
    const int W = image->width, H = image->height;
    if (W <= 0 || H <= 0)
        return 1;

    /* One background sample per 4 x 4 pixels; a one-pixel side keeps its sample. */
    const float sx = W > 1 ? 0.25f : 1.0f, sy = H > 1 ? 0.25f : 1.0f;
    const int bw = (int)((float)W * sx + 0.5f), bh = (int)((float)H * sy + 0.5f);
    const int longest = bw > bh ? bw : bh;

    HGLOBAL hBg, hWork, hTab;
    void *bg = pk_alloc((size_t)bw * (size_t)bh * (size_t)(bits / 8), &hBg);
    /* One line, the first pass's output and the queue of positions. */
    int *work = (int *)pk_alloc((size_t)longest * 3 * sizeof(int), &hWork);
    /* Per column and per row: the two background indices and the fraction. */
    const size_t tabBytes = ((size_t)W + (size_t)H) * (2 * sizeof(int) + sizeof(double));
    unsigned char *tab = (unsigned char *)pk_alloc(tabBytes, &hTab);
    if (!bg || !work || !tab ||
        !pk_resample(image->pixels, bits, W, H, 0, 0, W, H, bg, bits, bw, bh, 0, 0, sx, sy, 1)) {
        pk_release(hBg);
        pk_release(hWork);
        pk_release(hTab);
        return 0;
    }

    const int closing = image->kind != RI_KIND_WHITE_IS_ZERO;
    const int Lrow = windowWidth / 4 > 2 ? windowWidth / 4 : 2;
    const int Lcol = windowHeight / 4 > 2 ? windowHeight / 4 : 2;
    estimate_background(bg, bits, bw, bh, work, longest, closing, Lrow, Lcol);
    const BackgroundPlaces at = background_places(tab, W, H, bw, bh);
    if (bits == 8)
        correct8(image, (const unsigned char *)bg, bw, &at);
    else
        correct16(image, (const uint16_t *)bg, bw, &at);
    pk_release(hBg);
    pk_release(hWork);
    pk_release(hTab);
    return 1;
}
