/* Geometric transforms: crop, transpose, resample, translate, mirror, rotate. */
#include "pkinternal.h"

#include <math.h>
#include <string.h>

/* A locked block of global memory, or NULL with nothing left allocated. */
static void *alloc_block(int64_t bytes, HGLOBAL *handle)
{
    *handle = NULL;
    /* The size is compared as unsigned 64-bit, so a request that does not fit size_t is refused
       before the cast in the next call could shorten it. Where size_t has 32 bits, 5,000,000,000
       bytes would otherwise become a much smaller block. */
    if (bytes < 0 || (uint64_t)bytes > (uint64_t)SIZE_MAX)
        return NULL;
    void *p = pk_alloc((size_t)bytes, handle);
    /* A handle without a pointer is released here, so callers only have to test the returned
       pointer and never own anything after NULL. */
    if (!p && *handle) {
        pk_release(*handle);
        *handle = NULL;
    }
    return p;
}

/* Bits are numbered from the high end of a byte: x = 10 reads byte 1 and shifts right by 5, which
   brings mask 0x20 down to 0 or 1. The row must hold bit x, as nothing is checked. */
static int get_bit(const unsigned char *row, int64_t x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

/* Uses the same bit order as get_bit and changes one bit only, so neighbouring pixels in the byte
   keep their values. For x = 10 the mask is 0x80 >> 2 = 0x20 in byte 1. */
static void set_bit(unsigned char *row, int64_t x, int bit)
{
    const unsigned char mask = (unsigned char)(0x80u >> (x & 7));
    if (bit)
        row[x >> 3] |= mask;
    else
        row[x >> 3] &= (unsigned char)~mask;
}

/* Copies n bits starting at bit `from` of a source row into a target row
 * that starts with them; the target's bits after them are cleared. Reads only
 * the source bytes that hold the copied bits. */
static void copy_bit_span(const unsigned char *src, int64_t from, unsigned char *dst, int64_t n)
{
    if (n <= 0)
        return;
    const unsigned char *s = src + (from >> 3);
    const int shift = (int)(from & 7);
    const int64_t full = n >> 3;
    /* Bounds the look-ahead into the next source byte. With from = 3 and n = 10, shift is 3, full
       is 1 and this is 12 >> 3 = 1, so byte 1 may be read but byte 2 may not, even where the row
       ends there. */
    const int64_t lastSrcByte = (shift + n - 1) >> 3; /* index in s of the last byte holding a bit */
    for (int64_t k = 0; k < full; k++) {
        /* A target byte is made of the low bits of one source byte and the high bits of the next:
           with shift 3, s[0] << 3 joined with s[1] >> 5. The cast below drops what was shifted
           past bit 7. */
        unsigned v = (unsigned)s[k] << shift;
        if (shift && k + 1 <= lastSrcByte)
            v |= s[k + 1] >> (8 - shift);
        dst[k] = (unsigned char)v;
    }
    const int rest = (int)(n & 7);
    if (rest) {
        unsigned v = (unsigned)s[full] << shift;
        if (shift && full + 1 <= lastSrcByte)
            v |= s[full + 1] >> (8 - shift);
        /* Keeps the top `rest` bits and zeroes the others. For rest = 2, 0xFF00 >> 2 is 0x3FC0,
           whose low byte 0xC0 keeps two pixels. */
        dst[full] = (unsigned char)(v & (0xFF00u >> rest));
    }
}

/* ---- Crop and transpose (replace the pixel block) ---- */

int CropImage(PixkitImage *image, int x, int y, int width, int height)
{
    if (!image || !image->pixels)
        return 0;
    const int bits = image->bitsPerSample;
    if (bits != 1 && bits != 8)
        return 0;
    /* An empty crop is refused rather than treated as success, and the area has to lie inside the
       image because the copy loops below do no clipping. */
    if (width <= 0 || height <= 0 || !pk_area_ok(image, x, y, width, height))
        return 0;
    const int planes = bits == 1 ? 1 : image->planes;
    const int64_t bytes = pk_block_bytes(width, height, planes, bits);
    HGLOBAL h;
    unsigned char *p = bytes > 0 ? (unsigned char *)alloc_block(bytes, &h) : NULL;
    if (!p)
        return 0;
    if (bits == 1) {
        /* Packed rows start on a byte boundary, so both strides round up to whole bytes: 10 pixels
           take 2 bytes. The crop's left edge may fall inside a byte, which is why rows go through
           copy_bit_span and not memcpy. */
        const int64_t srcRow = ((int64_t)image->width + 7) / 8, dstRow = ((int64_t)width + 7) / 8;
        for (int r = 0; r < height; r++)
            copy_bit_span(image->pixels + (int64_t)(y + r) * srcRow, x, p + (int64_t)r * dstRow, width);
    } else {
        for (int pl = 0; pl < planes; pl++) {
            const unsigned char *src = image->pixels + pk_plane_offset(image, (unsigned)pl);
            /* Target planes follow one another without gaps, each width * height bytes. Plane and
               row offsets in the source still rely on the image's old dimensions, so these must
               not change before the copying ends. */
            unsigned char *dst = p + (int64_t)pl * width * height;
            for (int r = 0; r < height; r++)
                memcpy(dst + (int64_t)r * width, src + (int64_t)(y + r) * image->width + x, (size_t)width);
        }
    }
    /* The new block is installed only once it is complete, so every earlier failure leaves the
       image as it was. The dimensions are set straight after, since pixels and size have to agree. */
    pk_replace_pixels(image, h, p);
    image->width = width;
    image->height = height;
    return 1;
}

/* Swaps rows and columns of the whole image by building a second block with the dimensions
   exchanged. The image is modified only after TransposeImageRows has processed source rows 0 to h,
   so a refusal or failed allocation leaves it intact. */
int TransposeImage(PixkitImage *image)
{
    if (!image || !image->pixels)
        return 0;
    const int bits = image->bitsPerSample;
    if (bits != 1 && bits != 8)
        return 0;
    const int w = image->width, h = image->height;
    const int planes = bits == 1 ? 1 : image->planes;
    const int64_t bytes = pk_block_bytes(h, w, planes, bits);
    if (bytes < 0)
        return 0;
    HGLOBAL hNew;
    unsigned char *p = (unsigned char *)alloc_block(bytes, &hNew);
    if (!p)
        return 0;
    /* Packed rows may end in padding bits that belong to no pixel; clearing the block first gives
       them a defined value of zero. */
    if (bits == 1)
        memset(p, 0, (size_t)bytes);
    TransposeImageRows(image->pixels, w, h, bits, planes, p, 0, h);
    pk_replace_pixels(image, hNew, p);
    image->width = h;
    image->height = w;
    return 1;
}

/* Writes the transposed area at the target's origin, wherever the area lies in the source. Unlike
   TransposeImage it leaves the source's block in place and fills an existing target of the same
   depth, sample by sample. */
int ImageTranspose(PixkitImage *source, CImageArea *area, PixkitImage *target, int targetPlane)
{
    if (!source || !target || !area || !source->pixels || !target->pixels)
        return 0;
    const int bits = source->bitsPerSample;
    if (bits < 1 || bits > 16 || target->bitsPerSample != bits)
        return 0;
    if (!pk_area_ok(source, area->x, area->y, area->width, area->height))
        return 0;
    /* Extents are compared crosswise: an area 3 wide and 2 high needs a target at least 2 wide and
       3 high. A larger target keeps its remaining samples. */
    if (target->width < area->height || target->height < area->width)
        return 0;
    /* The area's plane is checked even when targetPlane is -1, although that mode then copies all
       source planes and does not use it. */
    if (area->plane < 0 || area->plane >= source->planes)
        return 0;
    int firstPlane, lastPlane;
    if (targetPlane == -1) {
        /* Checked as a whole, so that a refusal writes nothing. */
        if (target->planes < source->planes)
            return 0;
        firstPlane = 0;
        lastPlane = source->planes - 1;
    } else {
        if (targetPlane < 0 || targetPlane >= target->planes)
            return 0;
        firstPlane = lastPlane = area->plane;
    }
    for (int pl = firstPlane; pl <= lastPlane; pl++) {
        const int to = targetPlane == -1 ? pl : targetPlane;
        /* Row i and column j of the area become column i and row j of the target, so the sample at
           offset (2, 1) lands at (1, 2). */
        for (int i = 0; i < area->height; i++)
            for (int j = 0; j < area->width; j++)
                pk_set_sample(target, i, j, to, pk_get_sample(source, area->x + j, area->y + i, pl));
    }
    return 1;
}

/* ---- Resampling ---- */

/* The target extent of a resampling: the integer part of area x scale + 0.5,
 * in single precision; -1 when it is not a usable count. */
static int scaled_extent(int areaLen, float scale)
{
    const float f = (float)areaLen * scale + 0.5f;
    /* The negated test also refuses NaN, which fails every comparison. The upper limit is the
       largest float below 2^31, so the cast to int stays in range. An area of 5 at scale 0.5 gives
       2.5 + 0.5 = 3 samples. */
    if (!(f >= 0.0f) || f >= 2147483520.0f)
        return -1;
    return (int)f;
}

/* The sample at position pos and the fraction of the way to the next one;
 * past the last sample, the last one and no fraction. */
static int limited_position(float pos, int last, float *frac)
{
    /* The comparison is made in double because last + 1 may not be exact in single precision, and
       could overflow as an int. With last = 9, position 9.7 still gives index 9 and fraction 0.7,
       while 10.0 gives index 9 and fraction 0. */
    if ((double)pos >= (double)last + 1.0) {
        *frac = 0.0f;
        return last;
    }
    const int i = (int)pos;
    *frac = pos - (float)i;
    return i;
}

/* Source positions of the resampler: start + j / scale, accumulated by
 * adding 1 / scale in single precision. The index is limited to the area's
 * last sample (accumulated rounding may step past it); a limited index takes
 * no fraction. */
static void step_positions(int start, int areaLen, float scale, int count, int *idx, float *frac)
{
    /* Enlarging by 2 gives a step of 0.5, so from start 0 the indices run 0, 0, 1, 1; scale 0.5
       gives a step of 2 and takes every second sample. The scale must be above zero, which
       pk_resample ensures before calling. */
    const float step = 1.0f / scale;
    const int last = start + areaLen - 1;
    float pos = (float)start;
    for (int j = 0; j < count; j++) {
        float f;
        idx[j] = limited_position(pos, last, &f);
        if (frac)
            frac[j] = f;
        pos += step;
    }
}

/* One target row of whole-byte samples from source rows r0 and r1 (fy of
 * the way to r1), at sample `at` of the target: the nearest sample, where a
 * row from the same source row as the one above is a copy of it, or the
 * bilinear blend, clamped to the sample's range. One body serves both depths. */
#define PK_DEFINE_RESAMPLE_ROW(name, T, maxValue)                                                              \
    static void name(const void *source, int width, int r0, int r1, float fy, void *target, int64_t at,        \
                     int targetWidth, int cols, const int *colIdx, const float *colFrac, int bilinear,          \
                     int sameRow)                                                                               \
    {                                                                                                           \
        const T *s0 = (const T *)source + (int64_t)r0 * width;                                                  \
        const T *s1 = (const T *)source + (int64_t)r1 * width;                                                  \
        T *out = (T *)target + at;                                                                              \
        if (!bilinear) {                                                                                        \
            if (sameRow)                                                                                        \
                memcpy(out, out - targetWidth, (size_t)cols * sizeof(T));                                       \
            else                                                                                                \
                for (int j = 0; j < cols; j++)                                                                  \
                    out[j] = s0[colIdx[j]];                                                                     \
            return;                                                                                             \
        }                                                                                                       \
        for (int j = 0; j < cols; j++) {                                                                        \
            const int c0 = colIdx[j], c1 = c0 + 1 < width ? c0 + 1 : width - 1;                                 \
            const float fx = colFrac[j];                                                                        \
            const float top = (float)s0[c0] + ((float)s0[c1] - (float)s0[c0]) * fx;                             \
            const float bot = (float)s1[c0] + ((float)s1[c1] - (float)s1[c0]) * fx;                             \
            const float v = top + (bot - top) * fy;                                                             \
            out[j] = (T)(v <= 0.0f ? 0 : v >= (float)(maxValue) ? (maxValue) : (int)v);                         \
        }                                                                                                       \
    }

/* Both instances count `at` and the widths in samples, not bytes. The copy for a repeated row
   reads the target row directly above, so rows have to be written from top to bottom. Blends are
   cut to an integer, not rounded: halfway between 10 and 13 is 11.5, stored as 11. At the right
   edge of the image the neighbour column is the last column itself. */
PK_DEFINE_RESAMPLE_ROW(resample_row8, unsigned char, 255)
PK_DEFINE_RESAMPLE_ROW(resample_row16, uint16_t, 65535)

#undef PK_DEFINE_RESAMPLE_ROW

int pk_resample(const void *source, int sourceBits, int width, int height, int x, int y, int areaWidth,
                int areaHeight, void *target, int targetBits, int targetWidth, int targetHeight, int targetX,
                int targetY, float scaleX, float scaleY, int bilinear)
{
    if (!source || !target)
        return 0;
    /* Joins both depths into one decimal number, so 1-bit to 8-bit is 108 and 16-bit to 16-bit is
       1616. Only the four listed pairs have a conversion below. */
    const int kind = sourceBits * 100 + targetBits;
    if (kind != 101 && kind != 108 && kind != 808 && kind != 1616)
        return 0;
    /* Bits are taken from the nearest sample only, so the request for blending is dropped. */
    if (sourceBits == 1)
        bilinear = 0;
    if (!pk_area_ok_wh(width, height, x, y, areaWidth, areaHeight))
        return 0;
    /* Negated comparisons refuse NaN as well as negative scales. Zero passes at this point because
       it yields an extent of (int)0.5 = 0, which is an empty result and not an error. */
    if (!(scaleX >= 0.0f) || !(scaleY >= 0.0f))
        return 0;
    /* The target area is not passed in but follows from area and scale, and it is this computed
       size that has to fit the target at targetX, targetY. No write happens before that check. */
    const int cols = scaled_extent(areaWidth, scaleX), rows = scaled_extent(areaHeight, scaleY);
    if (cols < 0 || rows < 0 || !pk_area_ok_wh(targetWidth, targetHeight, targetX, targetY, cols, rows))
        return 0;
    if (cols == 0 || rows == 0)
        return 1;
    /* What follows divides by both scales and takes the last sample of the area as start + length
       - 1, so neither may be zero from here on. */
    if (areaWidth == 0 || areaHeight == 0 || !(scaleX > 0.0f) || !(scaleY > 0.0f))
        return 0;

    HGLOBAL hTable;
    /* One block carries both column tables: cols integers, then cols floats. They are computed
       once because the source columns are the same for every target row. */
    int *colIdx = (int *)alloc_block((int64_t)cols * (int64_t)(sizeof(int) + sizeof(float)), &hTable);
    if (!colIdx)
        return 0;
    float *colFrac = (float *)(colIdx + cols);
    step_positions(x, areaWidth, scaleX, cols, colIdx, colFrac);

    /* Row positions are accumulated in the same way as in step_positions, but need no table since
       each is used for one row only. */
    const float ystep = 1.0f / scaleY;
    const int lastRow = y + areaHeight - 1;
    float ypos = (float)y;
    /* Source rows are never negative, so -1 makes sure the first target row is not taken for a
       repeat and copied from a row above it. When doubling the height the source rows run 0, 0, 1,
       1, and the second and fourth target rows are copies. */
    int prevRow = -1;
    for (int i = 0; i < rows; i++, ypos += ystep) {
        float fy;
        const int r0 = limited_position(ypos, lastRow, &fy);
        /* The lower row for blending is limited by the image, not by the area, so a blend at the
           area's bottom edge may use the row just beneath it. */
        const int r1 = r0 + 1 < height ? r0 + 1 : height - 1;
        const int64_t ty = (int64_t)targetY + i;
        if (kind == 808) {
            resample_row8(source, width, r0, r1, fy, target, ty * targetWidth + targetX, targetWidth, cols, colIdx,
                          colFrac, bilinear, r0 == prevRow);
        } else if (kind == 1616) {
            resample_row16(source, width, r0, r1, fy, target, ty * targetWidth + targetX, targetWidth, cols,
                           colIdx, colFrac, bilinear, r0 == prevRow);
        } else {
            const unsigned char *s0 = (const unsigned char *)source + (int64_t)r0 * (((int64_t)width + 7) / 8);
            if (kind == 101) {
                unsigned char *out = (unsigned char *)target + ty * (((int64_t)targetWidth + 7) / 8);
                /* Target bits are set or cleared one at a time, so pixels outside the written
                   columns survive even when they share a byte with them. */
                for (int j = 0; j < cols; j++)
                    set_bit(out, (int64_t)targetX + j, get_bit(s0, colIdx[j]));
            } else {
                unsigned char *out = (unsigned char *)target + ty * targetWidth + targetX;
                /* The 8-bit result holds the bit itself, 0 or 1, and is not stretched to the full
                   byte range. */
                for (int j = 0; j < cols; j++)
                    out[j] = (unsigned char)get_bit(s0, colIdx[j]);
            }
        }
        prevRow = r0;
    }
    pk_release(hTable);
    return 1;
}

/* SizeImage8 and SizeImage16: both areas checked, then scaled. */
static int size_image(const void *source, int bits, int width, int height, int x, int y, int aw, int ah,
                      void *target, int tw, int th, int tx, int ty, int taw, int tah, int bilinear)
{
    if (!source || !target || !pk_area_ok_wh(width, height, x, y, aw, ah) ||
        !pk_area_ok_wh(tw, th, tx, ty, taw, tah))
        return 0;
    /* An empty target area counts as done, even if the source area is empty too; only a non-empty
       target with nothing to read from is refused. */
    if (taw == 0 || tah == 0)
        return 1;
    if (aw == 0 || ah == 0)
        return 0;
    /* pk_resample works the target extents out again from these ratios. Going from 10 columns to 4
       gives scale 0.4, and 10 x 0.4 + 0.5 = 4.5 is cut back to 4. */
    const float sx = (float)taw / (float)aw, sy = (float)tah / (float)ah;
    return pk_resample(source, bits, width, height, x, y, aw, ah, target, bits, tw, th, tx, ty, sx, sy, bilinear);
}

int SizeImage1(const unsigned char *source, int width, int height, int x, int y, int areaWidth, int areaHeight,
               unsigned char *target, int targetWidth, int targetHeight, int targetX, int targetY,
               int targetAreaWidth, int targetAreaHeight, int unused)
{
    (void)unused;
    if (!source || !target || !pk_area_ok_wh(width, height, x, y, areaWidth, areaHeight) ||
        !pk_area_ok_wh(targetWidth, targetHeight, targetX, targetY, targetAreaWidth, targetAreaHeight))
        return 0;
    /* Tested ahead of the clearing below, so that this refusal leaves the target's contents alone.
       It also keeps the divisions further down from having a zero divisor. */
    if (targetAreaWidth > 0 && targetAreaHeight > 0 && (areaWidth == 0 || areaHeight == 0))
        return 0;
    /* The whole target bitmap is cleared, not just the target area, so earlier contents never
       remain around the scaled picture. This happens even when the target area is empty. */
    memset(target, 0, (size_t)((((int64_t)targetWidth + 7) / 8) * targetHeight));
    if (targetAreaWidth == 0 || targetAreaHeight == 0)
        return 1;
    const float sx = (float)targetAreaWidth / (float)areaWidth, sy = (float)targetAreaHeight / (float)areaHeight;
    /* The left edge is moved down to a byte boundary: targetX 13 becomes 8. The area moves left by
       at most 7 pixels and cannot leave the target, as 0 is the lowest result. */
    return pk_resample(source, 1, width, height, x, y, areaWidth, areaHeight, target, 1, targetWidth, targetHeight,
                       targetX & ~7, targetY, sx, sy, 0);
}

int SizeImage8(const unsigned char *source, int width, int height, int x, int y, int areaWidth, int areaHeight,
               unsigned char *target, int targetWidth, int targetHeight, int targetX, int targetY,
               int targetAreaWidth, int targetAreaHeight, int bilinear)
{
    return size_image(source, 8, width, height, x, y, areaWidth, areaHeight, target, targetWidth, targetHeight,
                      targetX, targetY, targetAreaWidth, targetAreaHeight, bilinear);
}

int SizeImage16(const uint16_t *source, int width, int height, int x, int y, int areaWidth, int areaHeight,
                int unused, uint16_t *target, int targetWidth, int targetHeight, int targetX, int targetY,
                int targetAreaWidth, int targetAreaHeight, int bilinear)
{
    (void)unused;
    return size_image(source, 16, width, height, x, y, areaWidth, areaHeight, target, targetWidth, targetHeight,
                      targetX, targetY, targetAreaWidth, targetAreaHeight, bilinear);
}

/* ---- Translate and mirror ---- */

static int is_byte_depth(int bits)
{
    return bits >= 1 && bits <= 8;
}

/* Moves one plane of an area to position[0], position[1] in plane position[2] of the target, which
   may be the same image. The order is read, clear, write, and both areas are checked in full
   before any of it, so a refusal changes nothing. */
int TranslateImage(PixkitImage *source, CImageArea *area, PixkitImage *target, const int32_t *position,
                   int clear)
{
    if (!source || !target || !area || !position || !source->pixels || !target->pixels)
        return 0;
    if (source->bitsPerSample < 1 || source->bitsPerSample > 16 || target->bitsPerSample < 1 ||
        target->bitsPerSample > 16)
        return 0;
    const int w = area->width, h = area->height;
    if (!pk_area_ok(source, area->x, area->y, w, h) || !pk_area_ok(target, position[0], position[1], w, h))
        return 0;
    if (w == 0 || h == 0)
        return 1;
    /* The area goes through a copy, so that an area moved within one image
     * may overlap its new place; the source is cleared before the copy is
     * written, so the moved pixels survive where the two overlap. */
    const int bytes = is_byte_depth(source->bitsPerSample) && is_byte_depth(target->bitsPerSample);
    HGLOBAL hCopy;
    /* The copy uses one byte per sample when both images have at most 8 bits, and two as soon as
       either is deeper. The read and write branches below have to follow the same choice, because
       they interpret this block. */
    void *copy = alloc_block((int64_t)w * h * (bytes ? 1 : 2), &hCopy);
    if (!copy)
        return 0;
    if (bytes)
        pk_get_rect(source, area->x, area->y, w, h, area->plane, copy);
    else
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                ((uint16_t *)copy)[(int64_t)r * w + c] =
                    (uint16_t)pk_get_sample(source, area->x + c, area->y + r, area->plane);
    /* Only the low 16 bits of the flag count, so 0x10000 clears nothing. */
    if (clear & 0xFFFF)
        pk_fill_rect(source, area->x, area->y, w, h, area->plane, 0);
    if (bytes)
        pk_put_rect(target, position[0], position[1], w, h, position[2], copy);
    else
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                pk_set_sample(target, position[0] + c, position[1] + r, position[2],
                              ((uint16_t *)copy)[(int64_t)r * w + c]);
    pk_release(hCopy);
    return 1;
}

/* Exchanges two byte ranges without a buffer. The ranges must not overlap; the mirror loops ensure
   this by stopping before the middle row. */
static void swap_bytes(unsigned char *a, unsigned char *b, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        const unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

/* Mode 0 mirrors left to right and mode 1 top to bottom; another mode succeeds without change.
   Samples are exchanged in pairs within the image's own block, except for bit rows mirrored
   sideways, which are rebuilt in a temporary row. */
int MirrorInPlace(PixkitImage *image, int x, int y, int width, int height, int plane, int mode)
{
    if (!image || !image->pixels)
        return 0;
    const int bits = image->bitsPerSample;
    if (bits < 1 || bits > 16)
        return 0;
    const int W = image->width, H = image->height;
    if (bits == 1) {
        /* Bit rows are mirrored whole; the area and plane do not apply. */
        const int64_t rowBytes = ((int64_t)W + 7) / 8;
        if (mode == 0) {
            HGLOBAL hRow;
            /* At least one byte is requested, so an image of zero width is not mistaken for a
               failed allocation. */
            unsigned char *tmp = (unsigned char *)alloc_block(rowBytes > 0 ? rowBytes : 1, &hRow);
            if (!tmp)
                return 0;
            for (int r = 0; r < H; r++) {
                unsigned char *row = image->pixels + (int64_t)r * rowBytes;
                /* Starting from zero means only set bits have to be carried over, and the padding
                   at the row's end comes out as zero. */
                memset(tmp, 0, (size_t)rowBytes);
                /* Bits are moved by pixel position because reversing whole bytes would bring the
                   padding to the front. In a row of 10 pixels, pixel 0 takes bit 9, the second bit
                   of byte 1. */
                for (int j = 0; j < W; j++)
                    if (get_bit(row, W - 1 - j))
                        set_bit(tmp, j, 1);
                memcpy(row, tmp, (size_t)rowBytes);
            }
            pk_release(hRow);
        } else if (mode == 1) {
            for (int r = 0; r < H / 2; r++)
                swap_bytes(image->pixels + (int64_t)r * rowBytes, image->pixels + (int64_t)(H - 1 - r) * rowBytes,
                           (size_t)rowBytes);
        }
        return 1;
    }
    if (!pk_area_ok(image, x, y, width, height))
        return 0;
    /* Comes after the area check, so an area outside the image is refused whatever the mode. */
    if (mode != 0 && mode != 1)
        return 1;
    const int words = bits > 8;
    int first = plane, last = plane;
    /* Images of up to 8 bits with several planes have all of them mirrored, which keeps the planes
       aligned with one another, and the plane argument is then ignored. Deeper images mirror only
       the plane asked for. */
    if (!words && image->planes > 1) {
        first = 0;
        last = image->planes - 1;
    }
    for (int pl = first; pl <= last; pl++) {
        unsigned char *base = image->pixels + pk_plane_offset(image, (unsigned)pl);
        if (mode == 0) {
            for (int r = 0; r < height; r++) {
                const int64_t row = (int64_t)(y + r) * W + x;
                if (words) {
                    uint16_t *p = (uint16_t *)base + row;
                    /* Stopping at half the width keeps each pair from being swapped back. With
                       width 5, columns 0 and 4 and then 1 and 3 change places, and column 2 stays. */
                    for (int k = 0; k < width / 2; k++) {
                        const uint16_t t = p[k];
                        p[k] = p[width - 1 - k];
                        p[width - 1 - k] = t;
                    }
                } else {
                    unsigned char *p = base + row;
                    for (int k = 0; k < width / 2; k++) {
                        const unsigned char t = p[k];
                        p[k] = p[width - 1 - k];
                        p[width - 1 - k] = t;
                    }
                }
            }
        } else {
            const int64_t sampleBytes = words ? 2 : 1;
            /* Rows are swapped from the outside in, only over the area's columns. Offsets are
               counted in samples first and then multiplied by the sample size, since swap_bytes
               works on bytes. */
            for (int k = 0; k < height / 2; k++)
                swap_bytes(base + ((int64_t)(y + k) * W + x) * sampleBytes,
                           base + ((int64_t)(y + height - 1 - k) * W + x) * sampleBytes,
                           (size_t)(width * sampleBytes));
        }
    }
    return 1;
}

/* ---- Rotation ---- */

int RotateImage(PixkitImage *image, float angle, int reserved)
{
    (void)reserved;
    /* A NaN or infinite angle is refused here, before it can reach the sine and cosine and the
       size computation. */
    if (!image || !image->pixels || !isfinite(angle))
        return 0;
    const int bits = image->bitsPerSample;
    if (bits != 1 && bits != 8 && bits != 16)
        return 0;
    if (bits == 8 && image->planes != 1 && image->planes != 3)
        return 0;
    const int planes = bits == 1 ? 1 : image->planes;
    if (planes < 1)
        return 0;

    /* Cosine and sine are worked out once and handed to the size, column and row steps, so that
       all three describe the same rotation. */
    double c = 1.0, s = 0.0;
    RotationCosSin(angle, &c, &s);
    const int W = image->width, H = image->height;

    /* The bounding box of the corners about the centre. */
    int nw = 0, nh = 0;
    if (!RotatedImageSize(W, H, c, s, &nw, &nh))
        return 0;
    const int64_t bytes = pk_block_bytes(nw, nh, planes, bits);
    if (bytes < 0)
        return 0;
    HGLOBAL hNew;
    /* Asks for at least one byte, so a result without pixels still gets a valid block. */
    unsigned char *p = (unsigned char *)alloc_block(bytes > 0 ? bytes : 1, &hNew);
    if (!p)
        return 0;

    /* White by kind; 16-bit images take 0. */
    memset(p, RotationFillByte(bits, planes, image->kind), (size_t)bytes);

    /* Products of the column offsets are computed once. */
    HGLOBAL hTab;
    /* One block holds two tables of nw doubles, the cosine products first and the sine products
       after them. They depend on the column alone, so all target rows share them. */
    double *uc = (double *)alloc_block((int64_t)nw * 2 * (int64_t)sizeof(double), &hTab);
    if (!uc) {
        /* Until the new pixels are installed, this function owns the block and has to release it
           on failure; the image itself is still unchanged. */
        pk_release(hNew);
        return 0;
    }
    double *us = uc + nw;
    RotationColumnProducts(nw, c, s, uc, us);
    /* Reads the image with its old width and height while filling the new block, so it has to run
       before the pixels are replaced and the dimensions updated. */
    RotateImageRows(image, p, nw, nh, c, s, uc, us, 0, nh);
    pk_release(hTab);
    pk_replace_pixels(image, hNew, p);
    image->width = nw;
    image->height = nh;
    return 1;
}
