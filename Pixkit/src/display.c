/* The display buffer: an area of an image resampled to the size it is shown
 * at, grey levels stretched through a contrast table, rows bottom-up as
 * device-independent bitmaps store them. Called for every repaint, so the
 * source positions are computed once per call and a row that repeats its
 * predecessor's source row is copied. */
#include "pkinternal.h"

#include <math.h>
#include <string.h>

#define FLAG_CLIP 1u
#define FLAG_LOG 2u
#define FLAG_SQUARE 4u
#define FLAG_RGB24 8u

/* How a source position follows from the output index: the contrast table
 * pass multiplies out, the RGB paths accumulate from one step before the
 * start. The positions differ in their last bit, which decides which rows
 * are shown, so each path keeps its own rule. */
enum PositionRule {
    POS_MULTIPLIED, /* start + j * (area / target) */
    POS_PRESTEPPED  /* accumulated from start - step, the step added before use */
};

typedef struct {
    const PixkitImage *img;
    int bilinear;
    int tw, th;
    int *cols;      /* source column of each output column */
    float *fx;      /* its fraction (bilinear) */
    int *rows;      /* source row of each output row */
    float *fy;      /* its fraction */
    unsigned *vals; /* one sampled output row */
    HGLOBAL hScratch;
} Sampler;

/* Positions are limited to the area's last sample (accumulated rounding may
 * step past it); a limited position takes no fraction. Every row of the area
 * can be shown, the last one included. */
static void positions(int rule, int start, int areaLen, int targetLen, int *idx, float *frac)
{
    const float step = (float)areaLen / (float)targetLen;
    const int last = areaLen > 0 ? start + areaLen - 1 : start;
    float pos = rule == POS_PRESTEPPED ? (float)start - step : (float)start;
    for (int j = 0; j < targetLen; j++) {
        float p;
        if (rule == POS_MULTIPLIED) {
            p = (float)start + (float)j * step;
        } else {
            pos += step;
            p = pos;
        }
        if (p < (float)start)
            p = (float)start;
        int i = (int)p;
        float f = p - (float)i;
        if (i > last) {
            i = last;
            f = 0.0f;
        }
        idx[j] = i;
        frac[j] = f;
    }
}

static int sampler_init(Sampler *s, const PixkitImage *img, const CImageArea *a, int tw, int th, int rule,
                        int bilinear)
{
    s->img = img;
    s->bilinear = bilinear;
    s->tw = tw;
    s->th = th;
    const int64_t bytes = (int64_t)tw * (sizeof(int) + sizeof(float) + sizeof(unsigned)) +
                          (int64_t)th * (sizeof(int) + sizeof(float));
    unsigned char *block = (unsigned char *)pk_alloc((size_t)bytes, &s->hScratch);
    if (!block) {
        pk_release(s->hScratch);
        s->hScratch = NULL;
        return 0;
    }
    s->cols = (int *)block;
    s->fx = (float *)(s->cols + tw);
    s->vals = (unsigned *)(s->fx + tw);
    s->rows = (int *)(s->vals + tw);
    s->fy = (float *)(s->rows + th);
    positions(rule, a->x, a->width, tw, s->cols, s->fx);
    positions(rule, a->y, a->height, th, s->rows, s->fy);
    return 1;
}

static void sampler_free(Sampler *s)
{
    pk_release(s->hScratch);
    s->hScratch = NULL;
}

static const unsigned char *plane_base(const PixkitImage *img, int plane)
{
    if (img->bitsPerSample == 1)
        return img->pixels; /* 1-bit images have one plane */
    return img->pixels + pk_plane_offset(img, (unsigned)plane);
}

static unsigned fetch(const unsigned char *base, int bits, int width, int x, int y)
{
    if (bits == 1)
        return (base[(int64_t)y * (((int64_t)width + 7) / 8) + (x >> 3)] >> (7 - (x & 7))) & 1u;
    if (bits <= 8)
        return base[(int64_t)y * width + x];
    return ((const uint16_t *)base)[(int64_t)y * width + x];
}

/* Samples target row i of a plane into s->vals. */
static void sample_row(const Sampler *s, int i, int plane)
{
    const PixkitImage *img = s->img;
    const unsigned char *base = plane_base(img, plane);
    const int bits = img->bitsPerSample, w = img->width;
    const int r0 = s->rows[i];
    if (!s->bilinear) {
        for (int j = 0; j < s->tw; j++)
            s->vals[j] = fetch(base, bits, w, s->cols[j], r0);
        return;
    }
    const int r1 = r0 + 1 < img->height ? r0 + 1 : r0; /* past the last row: the row itself */
    const float fy = s->fy[i];
    for (int j = 0; j < s->tw; j++) {
        const int c0 = s->cols[j];
        const int c1 = c0 + 1 < w ? c0 + 1 : c0; /* past the last column: the sample itself */
        const float fx = s->fx[j];
        const float v00 = (float)fetch(base, bits, w, c0, r0), v10 = (float)fetch(base, bits, w, c1, r0);
        const float v01 = (float)fetch(base, bits, w, c0, r1), v11 = (float)fetch(base, bits, w, c1, r1);
        const float top = v00 + fx * (v10 - v00);
        const float bottom = v01 + fx * (v11 - v01);
        const float v = top + fy * (bottom - top);
        s->vals[j] = v > 0.0f ? (unsigned)v : 0u;
    }
}

/* A nearest-sampled row whose source row repeats the previous one can be copied. */
static int repeats(const Sampler *s, int i)
{
    return !s->bilinear && i > 0 && s->rows[i] == s->rows[i - 1];
}

static void flip_rows(unsigned char *buf, int rowBytes, int rows)
{
    unsigned char tmp[256];
    for (int r = 0; r < rows / 2; r++) {
        unsigned char *a = buf + (int64_t)r * rowBytes;
        unsigned char *b = buf + (int64_t)(rows - 1 - r) * rowBytes;
        for (int done = 0; done < rowBytes;) {
            int n = rowBytes - done < (int)sizeof tmp ? rowBytes - done : (int)sizeof tmp;
            memcpy(tmp, a + done, (size_t)n);
            memcpy(a + done, b + done, (size_t)n);
            memcpy(b + done, tmp, (size_t)n);
            done += n;
        }
    }
}

/* ---- contrast table ---- */

static void apply_curves(unsigned char *table, int n, unsigned flags)
{
    if (flags & FLAG_LOG) {
        const double lnMax = log(255.0);
        for (int v = 1; v < n; v++)
            if (table[v] >= 1)
                table[v] = (unsigned char)(log((double)table[v]) / lnMax * 255.0);
    }
    if (flags & FLAG_SQUARE) {
        const float factor = 1.0f / 254.0f;
        for (int v = 1; v < n; v++) {
            const float sq = (float)(table[v] * table[v]) * factor;
            table[v] = sq >= 255.0f ? 255 : (unsigned char)sq;
        }
    }
}

/* Entries below first 0, above last 255, a ramp from 0 in between. */
static void ramp_table(unsigned char *table, int n, int first, int last, int singlePrecision)
{
    for (int v = 0; v < first && v < n; v++)
        table[v] = 0;
    for (int v = last + 1; v < n; v++)
        table[v] = 255;
    if (singlePrecision) {
        const float step = 256.0f / (float)(last - first + 1);
        float acc = 0.0f;
        for (int v = first; v <= last; v++, acc += step)
            table[v] = acc >= 255.0f ? 255 : (unsigned char)acc;
    } else {
        const double step = 256.0 / (double)(last - first + 1);
        double acc = 0.0;
        for (int v = first; v <= last; v++, acc += step)
            table[v] = acc >= 255.0 ? 255 : (unsigned char)acc;
    }
}

/* ---- the paths ---- */

static int rgb24_path(PixkitImage *img, const CImageArea *a, unsigned char *out, int tw, int th)
{
    if (!pk_area_ok(img, a->x, a->y, a->width, a->height))
        return 0;
    Sampler s;
    if (!sampler_init(&s, img, a, tw, th, POS_PRESTEPPED, 0))
        return 0;
    const int64_t rowBytes = (int64_t)tw * 3;
    for (int i = 0; i < th; i++) {
        unsigned char *row = out + i * rowBytes;
        if (repeats(&s, i)) {
            memcpy(row, row - rowBytes, (size_t)rowBytes);
            continue;
        }
        for (int plane = 0; plane < 3; plane++) {
            sample_row(&s, i, plane);
            for (int j = 0; j < tw; j++)
                row[j * 3 + 2 - plane] = (unsigned char)s.vals[j];
        }
    }
    sampler_free(&s);
    flip_rows(out, (int)rowBytes, th);
    return 1;
}

static int inverse_path(PixkitImage *img, const CImageArea *a, unsigned char *out, int tw, int th)
{
    if (!pk_area_ok(img, a->x, a->y, a->width, a->height))
        return -2;
    Sampler s;
    if (!sampler_init(&s, img, a, tw, th, POS_PRESTEPPED, 0))
        return -2;
    const int64_t npix = (int64_t)img->width * img->height;
    for (int i = 0; i < th; i++) {
        unsigned char *row = out + (int64_t)i * tw;
        if (repeats(&s, i)) {
            memcpy(row, row - tw, (size_t)tw);
            continue;
        }
        const int r = s.rows[i];
        for (int j = 0; j < tw; j++) {
            const int64_t at = (int64_t)r * img->width + s.cols[j];
            const unsigned red = img->pixels[at], green = img->pixels[npix + at], blue = img->pixels[2 * npix + at];
            row[j] = img->inverse[(blue >> 3) << 10 | (green >> 3) << 5 | (red >> 3)];
        }
    }
    sampler_free(&s);
    flip_rows(out, tw, th);
    return 1;
}

/* The packed display range: a byte for each end up to 8 bits a sample; deeper
 * images have levels up to 65535, so each end takes 16 bits there (two bytes
 * would make every later build of a 16-bit image show its levels above 255
 * as white). */
static int range_shift(int bits)
{
    return bits > 8 ? 16 : 8;
}

static void unpack_range(int range, int bits, int *low, int *high)
{
    const unsigned shift = (unsigned)range_shift(bits), mask = (1u << shift) - 1u;
    *low = (int)(((unsigned)range >> shift) & mask);
    *high = (int)((unsigned)range & mask);
}

static int pack_range(int low, int high, int bits)
{
    return (int)(((unsigned)low << range_shift(bits)) | (unsigned)high);
}

/* Stretch between given levels: the area goes straight through the table,
 * bottom-up. */
static int table_path(PixkitImage *img, const CImageArea *a, unsigned char *out, int tw, int th, int bilinear,
                      unsigned char *table, const int *range, unsigned flags)
{
    const int n = 1 << img->bitsPerSample;
    if (!table || !range)
        return -4;
    int low, high;
    unpack_range(*range, img->bitsPerSample, &low, &high);
    const int end = high < n - 1 ? high : n - 1;
    const int start = low < end ? low : end;
    ramp_table(table, n, start, end, 0);
    apply_curves(table, n, flags);

    if (!pk_area_ok(img, a->x, a->y, a->width, a->height))
        return -4;
    Sampler s;
    if (!sampler_init(&s, img, a, tw, th, POS_MULTIPLIED, bilinear))
        return -4;
    for (int i = 0; i < th; i++) {
        unsigned char *row = out + (int64_t)(th - 1 - i) * tw;
        if (repeats(&s, i)) {
            memcpy(row, row + tw, (size_t)tw);
            continue;
        }
        sample_row(&s, i, a->plane);
        for (int j = 0; j < tw; j++)
            row[j] = table[s.vals[j] < (unsigned)n ? s.vals[j] : (unsigned)n - 1];
    }
    sampler_free(&s);
    return 1;
}

/* Resamples the area of one plane by the image resampler's rules into a
 * packed target of outWidth x outHeight samples of targetBits (8 or 16; 1-bit
 * images give bytes 0 and 1). A zero-width or zero-height area shows its
 * first column or row, as the table pass does. */
static int resample_area(const PixkitImage *img, const CImageArea *a, void *target, int targetBits, int tw,
                         int th, int bilinear)
{
    if (!pk_area_ok(img, a->x, a->y, a->width, a->height))
        return 0;
    const int bits = img->bitsPerSample;
    const int sourceBits = bits == 1 ? 1 : bits <= 8 ? 8 : 16;
    const int aw = a->width > 0 ? a->width : 1, ah = a->height > 0 ? a->height : 1;
    const unsigned char *source = sourceBits == 1 ? img->pixels : img->pixels + pk_plane_offset(img, (unsigned)a->plane);
    return pk_resample(source, sourceBits, img->width, img->height, a->x, a->y, aw, ah, target, targetBits, tw, th,
                       0, 0, (float)tw / (float)aw, (float)th / (float)ah, bilinear);
}

/* Clip stretch: the range comes from the histogram of the resampled area,
 * clipping the given percentages of pixels at either end. */
static int clip_path(PixkitImage *img, const CImageArea *a, unsigned char *out, int tw, int th, int bilinear,
                     int *histogram, unsigned char *table, int *range, unsigned flags)
{
    const int bits = img->bitsPerSample;
    const int n = 1 << bits;
    const int words = bits > 8;
    const int64_t npix = (int64_t)tw * th;
    HGLOBAL hWide = NULL;
    uint16_t *wide = NULL;
    if (words) {
        wide = (uint16_t *)pk_alloc((size_t)npix * 2, &hWide);
        if (!wide) {
            pk_release(hWide);
            return -1;
        }
    }
    if (!histogram || !table || !range ||
        !resample_area(img, a, words ? (void *)wide : (void *)out, words ? 16 : 8, tw, th, bilinear)) {
        pk_release(hWide);
        return -2;
    }

    memset(histogram, 0, sizeof(int) * (size_t)n);
    for (int64_t i = 0; i < npix; i++) {
        unsigned v = words ? wide[i] : out[i];
        histogram[v < (unsigned)n ? v : (unsigned)n - 1]++;
    }
    int top = n - 1;
    while (top > 0 && histogram[top] == 0)
        top--;
    img->minValue = 0;
    img->maxValue = top;

    const int low = (*range >> 8) & 0xFF, high = *range & 0xFF;
    const int64_t lowCount = npix * low / 100, highCount = npix * high / 100;
    int first = -1;
    int64_t running = 0;
    for (int v = 0; v < n; v++) {
        running += histogram[v];
        if (running > lowCount) {
            first = v;
            break;
        }
    }
    if (first < 0) /* every pixel clipped at the dark end */
        first = top;
    int last = first;
    running = 0;
    for (int v = n - 1; v >= first; v--) {
        running += histogram[v];
        if (running > highCount) {
            last = v;
            break;
        }
    }
    /* A picture of one level only (a blank page, a flat grey scan) has
     * nothing to stretch, and a one-entry ramp would paint it black: it is
     * shown as it is, here and in every later build through the range. */
    if (first == last && histogram[first] == npix) {
        first = 0;
        last = n - 1;
    }
    ramp_table(table, n, first, last, 1);
    *range = pack_range(first, last, bits);
    apply_curves(table, n, flags);

    if (words) {
        for (int64_t i = 0; i < npix; i++)
            out[i] = table[wide[i] < (unsigned)n ? wide[i] : (unsigned)n - 1];
        pk_release(hWide);
    } else {
        for (int64_t i = 0; i < npix; i++)
            out[i] = table[out[i] < n ? out[i] : n - 1];
    }
    flip_rows(out, tw, th);
    return 1;
}

static int has_colour_table(const PixkitImage *img)
{
    return img->hInverse && img->inverse && GlobalSize(img->hInverse) >= RI_INVERSE_TABLE_BYTES;
}

int GetDisplayBuffer(PixkitImage *image, CImageArea *area, unsigned char *output, int outWidth, int outHeight,
                     int interpolate, int *histogram, unsigned char *table, int *range, unsigned int flags)
{
    if (!image || image->bitsPerSample > 16 || image->bitsPerSample < 1)
        return -1;
    /* An empty output has no histogram to find a range in. */
    if (!area || !output || !image->pixels || outWidth <= 0 || outHeight <= 0)
        return -2;
    const int bilinear = (interpolate & 0xFFFF) != 0;
    const int bits = image->bitsPerSample;
    const int rgb8 = image->kind == RI_KIND_RGB && image->planes == 3 && bits == 8;

    if (rgb8 && (flags & FLAG_RGB24))
        return rgb24_path(image, area, output, outWidth, outHeight);
    if (rgb8 && has_colour_table(image))
        return inverse_path(image, area, output, outWidth, outHeight);
    if ((image->kind == RI_KIND_WHITE_IS_ZERO || image->kind == RI_KIND_BLACK_IS_ZERO ||
         image->kind == RI_KIND_RGB) && bits >= 2) {
        if (flags & FLAG_CLIP)
            return clip_path(image, area, output, outWidth, outHeight, bilinear, histogram, table, range, flags);
        return table_path(image, area, output, outWidth, outHeight, bilinear, table, range, flags);
    }
    /* Bi-level, palette and class images: indices are never blended. */
    int done;
    if (bits <= 8) {
        done = resample_area(image, area, output, 8, outWidth, outHeight, 0);
    } else {
        HGLOBAL hWide;
        const int64_t npix = (int64_t)outWidth * outHeight;
        uint16_t *wide = (uint16_t *)pk_alloc((size_t)npix * 2, &hWide);
        done = wide && resample_area(image, area, wide, 16, outWidth, outHeight, 0);
        if (done)
            for (int64_t i = 0; i < npix; i++)
                output[i] = (unsigned char)(wide[i] > 255 ? 255 : wide[i]);
        pk_release(hWide);
    }
    if (!done)
        return -2;
    flip_rows(output, outWidth, outHeight);
    return 1;
}
