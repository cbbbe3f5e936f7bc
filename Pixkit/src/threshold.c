/* Histogram, optimal threshold and conversion to binary. */
#include "pkinternal.h"

#include <math.h>
#include <string.h>

/* Also the answer of GenHistogram to every refusal, not only to a depth. As it is nonzero like
   success, results must be compared with 1 and not merely tested for truth. */
#define PK_REFUSED_DEPTH 0xFFFF

/* Byte images are 2 to 8 bits; word images 9 to 16. */
static int is_byte_depth(int bits)
{
    /* One-bit images fall in neither range, because their samples are packed bits and have no byte
       or word of their own to index. */
    return bits >= 2 && bits <= 8;
}

static int is_word_depth(int bits)
{
    return bits >= 9 && bits <= 16;
}

/* The caller's buffer must hold 65536 ints for 9 to 16 bits and 256 for lower depths, 1 bit
   included, since its size is not passed in. */
int GenHistogram(PixkitImage *image, CImageArea *area, int *histogram)
{
    if (!image || !histogram)
        return PK_REFUSED_DEPTH;
    const int bits = image->bitsPerSample;
    if (bits < 1 || bits > 16)
        return PK_REFUSED_DEPTH;
    const int words = is_word_depth(bits);
    /* Clearing comes before the area is checked, so a refused area leaves an all-zero histogram,
       for which GetOptimalThresh gives -1. A refused depth leaves the buffer untouched. */
    memset(histogram, 0, (words ? 65536u : 256u) * sizeof(int));
    /* Packed bit rows cannot be counted as bytes. */
    if (bits == 1 || !area || !image->pixels || !pk_area_ok(image, area->x, area->y, area->width, area->height))
        return PK_REFUSED_DEPTH;

    /* Counting as unsigned lets a bin pass 2^31 - 1 without signed overflow; GetOptimalThresh
       reads the bins back the same way. */
    unsigned *counts = (unsigned *)histogram;
    /* A plane number not below the plane count yields offset 0, so plane 0 is counted instead of
       the call being refused. */
    const int64_t plane = pk_plane_offset(image, (unsigned)area->plane);
    for (int r = 0; r < area->height; r++) {
        /* This offset is in samples, so word images must cast the plane's address before adding
           it. With width 100, x 5 and y 2 the first row starts at sample 205, which is byte 410 of
           a word plane. */
        const int64_t row = (int64_t)(area->y + r) * image->width + area->x;
        if (words) {
            const uint16_t *p = (const uint16_t *)(image->pixels + plane) + row;
            for (int c = 0; c < area->width; c++)
                counts[p[c]]++;
        } else {
            const unsigned char *p = image->pixels + plane + row;
            for (int c = 0; c < area->width; c++)
                counts[p[c]]++;
        }
    }
    return 1;
}

/* The criterion is evaluated from running sums over the bins. With counts of
 * an image (at most 2^31 samples) every sum is an integer below 2^53, so the
 * doubles hold them exactly and the class statistics equal those summed
 * class by class. */
int GetOptimalThresh(const int *histogram, int bins)
{
    if (!histogram || bins <= 0)
        return -1;
    const unsigned *counts = (const unsigned *)histogram;
    int first = bins, last = -1;
    for (int i = 0; i < bins; i++) {
        if (counts[i]) {
            if (first == bins)
                first = i;
            last = i;
        }
    }
    /* Without this exit an empty histogram would divide by n = 0 below. */
    if (last < 0)
        return -1;

    double n = 0, s1 = 0, s2 = 0;
    for (int i = first; i <= last; i++) {
        const double c = counts[i];
        n += c;
        s1 += c * i;
        s2 += c * i * (double)i;
    }
    const double g = s1 / n;

    double best = 0;
    /* With a single occupied bin no split scores above 0, and this initial value, that bin itself,
       is the result. */
    int t = last;
    double q1 = 0, a1 = 0, b1 = 0;
    for (int j = first; j <= last; j++) {
        const double c = counts[j];
        q1 += c;
        a1 += c * j;
        b1 += c * j * (double)j;
        /* The upper class follows by subtraction from the totals, which keeps the search to one
           pass. */
        const double q2 = n - q1, a2 = s1 - a1, b2 = s2 - b1;
        double m1 = 0, v1 = 0, m2 = 0, v2 = 0;
        if (q1 > 0) {
            m1 = a1 / q1;
            v1 = b1 / q1 - m1 * m1;
        }
        /* The upper class is empty at j = last; its zero mean and variance then carry no weight
           because q2 is 0. */
        if (q2 > 0) {
            m2 = a2 / q2;
            v2 = b2 / q2 - m2 * m2;
        }
        double d = q1 * v1 + q2 * v2;
        /* The scatter is zero when each class holds one value only, and rounding may push it below
           zero. The sample count then serves as divisor, so a perfect split gets a finite score. */
        if (!(d > 0))
            d = q1 + q2;
        const double crit = (q1 * (m1 - g) * (m1 - g) + q2 * (m2 - g) * (m2 - g)) / d;
        /* The strict comparison keeps the lowest bin of a tie, such as the run of empty bins
           between two peaks. */
        if (crit > best) {
            best = crit;
            t = j;
        }
    }
    return t;
}

int PrepareImage8ToBinaryLUT(int threshold, unsigned char *table, int flag)
{
    if (!table)
        return 0;
    int t = threshold & 0xFFFF;
    if (t >= 256)
        t = 155;
    /* The flag chooses which side becomes 1: for threshold 100 a nonzero flag maps 99 to 1 and 100
       to 0, and a zero flag does the reverse. */
    const unsigned char below = flag ? 1 : 0;
    for (int i = 0; i < 256; i++)
        table[i] = i < t ? below : (unsigned char)(1 - below);
    return 1;
}

/* Marks each value that occurs in the sample area of plane 0. Passed to ImageBufColor8ToBinary,
   the table selects the pixels that share a value with the sample. Sizes below 1 count as 1, so a
   single point can serve as the sample. */
int PrepareImageColor8LUT(PixkitImage *image, int x, int y, int areaWidth, int areaHeight, unsigned char *table)
{
    if (areaWidth < 1)
        areaWidth = 1;
    if (areaHeight < 1)
        areaHeight = 1;
    if (!image || !image->pixels || !table || !is_byte_depth(image->bitsPerSample) ||
        !pk_area_ok(image, x, y, areaWidth, areaHeight))
        return 0;
    memset(table, 0, 256);
    for (int r = 0; r < areaHeight; r++) {
        const unsigned char *p = image->pixels + (int64_t)(y + r) * image->width + x;
        for (int c = 0; c < areaWidth; c++)
            table[p[c]] = 1;
    }
    return 1;
}

/* Source and target may be the same buffer, since each byte is read before its own position is
   written. */
static void map_bytes(const unsigned char *src, unsigned char *dst, int64_t n, const unsigned char *table)
{
    for (int64_t i = 0; i < n; i++)
        dst[i] = table[src[i]];
}

int ConvertImage8ToBinaryByLUT(const unsigned char *pixels, int width, int height, unsigned char *target,
                               const unsigned char *table)
{
    if (!pixels || !target || !table || width <= 0 || height <= 0)
        return 0;
    const int64_t n = (int64_t)width * height;
    map_bytes(pixels, target, n, table);
    /* Only the reported count is capped: 50000 x 50000 pixels are all mapped, though their number
       does not fit an int. */
    return (int)(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
}

int ImageBufColor8ToBinary(const unsigned char *pixels, int width, int height, unsigned char *target,
                           const unsigned char *table)
{
    if (pixels && target && table && width > 0 && height > 0)
        map_bytes(pixels, target, (int64_t)width * height, table);
    return 1;
}

void Grey8ToBinary(const unsigned char *pixels, int width, int height, int x, int y, int areaWidth, int areaHeight,
                   unsigned char *target, const unsigned char *table)
{
    if (!pixels || !target || !table || !pk_area_ok_wh(width, height, x, y, areaWidth, areaHeight))
        return;
    /* The target is packed to the area's width, so its rows advance by areaWidth while the source
       rows advance by the image width. */
    for (int r = 0; r < areaHeight; r++)
        map_bytes(pixels + (int64_t)(y + r) * width + x, target + (int64_t)r * areaWidth, areaWidth, table);
}

int ThresholdImage8ToBinary(const unsigned char *pixels, int width, int height, int threshold,
                            unsigned char *target, unsigned char *table)
{
    if (!table)
        return 0;
    int t = threshold & 0xFFFF;
    if (t > 256)
        t = 256;
    /* The table is an output too: it is filled before the pixels are checked, and stays filled
       when the conversion then returns 0. */
    for (int i = 0; i < 256; i++)
        table[i] = i < t ? 1 : 0;
    return ConvertImage8ToBinaryByLUT(pixels, width, height, target, table);
}

/* One channel's accepted band, [lo, hi]; empty when the feature is not a number. */
static void rgb_band(float mean, float sd, int *lo, int *hi)
{
    /* The band reaches one grey level beyond the deviation on both sides: mean 100 and deviation 5
       accept 94 to 106. */
    const double a = (double)mean - sd - 1.0, b = (double)mean + sd + 1.0;
    /* Only a NaN differs from itself. It must be caught here because converting it to int is
       undefined; lo above hi then lets no byte pass. */
    if (!(a == a) || !(b == b)) {
        *lo = 1;
        *hi = 0;
        return;
    }
    /* Truncation toward zero of values limited to a range that holds every
     * byte; a band beyond it accepts as much as an unlimited one. */
    *lo = (int)(a < -1.0 ? -1.0 : a > 256.0 ? 256.0 : a);
    *hi = (int)(b < -1.0 ? -1.0 : b > 256.0 ? 256.0 : b);
}

static int is_rgb8(const PixkitImage *img)
{
    return img && img->pixels && img->bitsPerSample == 8 && img->planes == 3;
}

/* Tests every pixel of an area of a 3-plane 8-bit image against the bands. */
static void rgb_to_binary(const PixkitImage *img, int x, int y, int w, int h, const tagRGBFEATURE *f,
                          unsigned char *target)
{
    int lo[3], hi[3];
    rgb_band(f->meanRed, f->sdRed, &lo[0], &hi[0]);
    rgb_band(f->meanGreen, f->sdGreen, &lo[1], &hi[1]);
    rgb_band(f->meanBlue, f->sdBlue, &lo[2], &hi[2]);
    /* A table per channel turns the three range tests into look-ups. */
    unsigned char in[3][256];
    /* Entries are exactly 0 or 1, so the bitwise AND below yields a 0/1 pixel without branches. */
    for (int p = 0; p < 3; p++)
        for (int v = 0; v < 256; v++)
            in[p][v] = v >= lo[p] && v <= hi[p];
    /* The planes lie one after another without row padding, so the same pixel in the next plane is
       width x height bytes further on. */
    const int64_t planeSize = (int64_t)img->width * img->height;
    for (int r = 0; r < h; r++) {
        const int64_t row = (int64_t)(y + r) * img->width + x;
        const unsigned char *rp = img->pixels + row;
        const unsigned char *gp = rp + planeSize;
        const unsigned char *bp = gp + planeSize;
        unsigned char *out = target + (int64_t)r * w;
        for (int c = 0; c < w; c++)
            out[c] = in[0][rp[c]] & in[1][gp[c]] & in[2][bp[c]];
    }
}

int ImageBufRGBToBinary(PixkitImage *image, int x, int y, int areaWidth, int areaHeight,
                        const tagRGBFEATURE *feature, unsigned char *target)
{
    if (!is_rgb8(image) || !feature || !target || !pk_area_ok(image, x, y, areaWidth, areaHeight))
        return 0;
    rgb_to_binary(image, x, y, areaWidth, areaHeight, feature, target);
    return 1;
}

/* The area only supplies the colour statistics; the whole image is then tested against them, so
   the target must hold width x height bytes, unlike that of ImageBufRGBToBinary, which holds just
   the area. */
int ExtractImageRGBToBinary(PixkitImage *image, int x, int y, int areaWidth, int areaHeight,
                            unsigned char *target)
{
    tagRGBFEATURE f;
    if (!is_rgb8(image) || !target ||
        !ImageGetRGBFeature24(image->pixels, image->width, image->height, x, y, areaWidth, areaHeight, &f))
        return 0;
    rgb_to_binary(image, 0, 0, image->width, image->height, &f, target);
    return 1;
}

/* Measures the palette colours of the sample area, decides for each of the 256 indices whether its
   colour lies within one deviation of the mean in all three channels, and maps the whole first
   plane through that table. The palettes need 256 entries, and the target width x height bytes. */
int ExtractImageColor8ToBinary(PixkitImage *image, int x, int y, int areaWidth, int areaHeight,
                               unsigned char *target, unsigned char *table)
{
    if (areaWidth < 1)
        areaWidth = 1;
    if (areaHeight < 1)
        areaHeight = 1;
    if (!image || !image->pixels || image->bitsPerSample != 8 || !image->red || !image->green || !image->blue ||
        !target || !table || !pk_area_ok(image, x, y, areaWidth, areaHeight))
        return 0;
    const unsigned char *pal[3] = {image->red, image->green, image->blue};
    /* Single-precision sums, as the colour samples of indexed images have
     * always been measured. */
    float sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    for (int r = 0; r < areaHeight; r++) {
        const unsigned char *p = image->pixels + (int64_t)(y + r) * image->width + x;
        for (int c = 0; c < areaWidth; c++)
            for (int k = 0; k < 3; k++) {
                const float v = pal[k][p[c]];
                sum[k] += v;
                sq[k] += v * v;
            }
    }
    /* Multiplying as floats avoids an int overflow for large areas. */
    const float n = (float)areaWidth * (float)areaHeight;
    float mean[3], sd[3];
    for (int k = 0; k < 3; k++) {
        mean[k] = sum[k] / n;
        const float var = sq[k] / n - mean[k] * mean[k];
        /* Rounding can leave a slightly negative variance, whose root would be NaN and make the
           test below reject every index. */
        sd[k] = var > 0 ? sqrtf(var) : 0.0f;
    }
    /* The limit is inclusive and not widened as in rgb_band: red samples 10 and 20 give mean 15
       and deviation 5, so 10 to 20 pass. */
    for (int i = 0; i < 256; i++) {
        int ok = 1;
        for (int k = 0; k < 3; k++)
            if (!(fabsf((float)pal[k][i] - mean[k]) <= sd[k]))
                ok = 0;
        table[i] = (unsigned char)ok;
    }
    map_bytes(image->pixels, target, (int64_t)image->width * image->height, table);
    return 1;
}

/* Maps the samples of an area of one plane through a table in place. */
static void map_area(PixkitImage *img, const CImageArea *a, const void *table)
{
    const int64_t plane = pk_plane_offset(img, (unsigned)a->plane);
    for (int r = 0; r < a->height; r++) {
        const int64_t row = (int64_t)(a->y + r) * img->width + a->x;
        /* The depth also fixes the table's layout: 65536 words here, 256 bytes otherwise. The
           caller must have built it to match. */
        if (is_word_depth(img->bitsPerSample)) {
            uint16_t *p = (uint16_t *)(img->pixels + plane) + row;
            const uint16_t *t = (const uint16_t *)table;
            for (int c = 0; c < a->width; c++)
                p[c] = t[p[c]];
        } else {
            unsigned char *p = img->pixels + plane + row;
            const unsigned char *t = (const unsigned char *)table;
            for (int c = 0; c < a->width; c++)
                p[c] = t[p[c]];
        }
    }
}

/* The table routines share their checks: 0xFFFF over 16 bits, 0 for what
 * they refuse otherwise, 1 when the area may be mapped. */
static int check_area_routine(PixkitImage *img, const CImageArea *a, const void *table)
{
    if (!img)
        return 0;
    /* Tested ahead of the other arguments, so an image over 16 bits gets this answer even when its
       area or table is missing. */
    if (img->bitsPerSample > 16)
        return PK_REFUSED_DEPTH;
    if (img->bitsPerSample < 2 || !img->pixels || !a || !table ||
        !pk_area_ok(img, a->x, a->y, a->width, a->height))
        return 0;
    return 1;
}

/* Rewrites the area in place, with values below the threshold becoming 0 and the rest having all
   bits of their element set. The caller's table is working space, overwritten once the checks have
   passed. */
int ThresholdImage(PixkitImage *image, int threshold, CImageArea *area, void *table)
{
    const int ok = check_area_routine(image, area, table);
    if (ok != 1)
        return ok;
    /* In a byte image a threshold above 255 turns the whole area to 0, and a threshold of 0 turns
       it all to 255. */
    const int t = threshold & 0xFFFF;
    if (is_word_depth(image->bitsPerSample)) {
        uint16_t *w = (uint16_t *)table;
        for (int i = 0; i < 65536; i++)
            w[i] = i < t ? 0 : 0xFFFF;
    } else {
        unsigned char *b = (unsigned char *)table;
        for (int i = 0; i < 256; i++)
            b[i] = i < t ? 0 : 255;
    }
    map_area(image, area, table);
    return 1;
}

int NegateImage(PixkitImage *image, int firstValue, CImageArea *area, void *table)
{
    /* One-bit images are handled before the shared check, which would refuse them. Area, first
       value and table are ignored here, and the table may be NULL. */
    if (image && image->bitsPerSample == 1) {
        const int64_t bytes = pk_block_bytes(image->width, image->height, 1, 1);
        if (!image->pixels || bytes < 0)
            return 0;
        /* Whole bytes are inverted, including unused bits at row ends, and only the first plane is
           covered. */
        for (int64_t i = 0; i < bytes; i++)
            image->pixels[i] = (unsigned char)~image->pixels[i];
        return 1;
    }
    const int ok = check_area_routine(image, area, table);
    if (ok != 1)
        return ok;
    /* Values below this one are kept and the others mirrored: with 10 in a byte image, 5 stays 5,
       10 becomes 245 and 250 becomes 5. Negating twice restores the image for a first value of 0,
       but here 250 would stay at 5. */
    const int first = firstValue & 0xFFFF;
    if (is_word_depth(image->bitsPerSample)) {
        uint16_t *w = (uint16_t *)table;
        for (int i = 0; i < 65536; i++)
            w[i] = (uint16_t)(i < first ? i : 65535 - i);
    } else {
        unsigned char *b = (unsigned char *)table;
        for (int i = 0; i < 256; i++)
            b[i] = (unsigned char)(i < first ? i : 255 - i);
    }
    map_area(image, area, table);
    return 1;
}
