/* Pixkit: geometric transforms. Included by pixkit.h.
 *
 * CropImage, TransposeImage and RotateImage replace the record's pixel block
 * (the old block is released, the new one stays locked in the record); the
 * other routines work between buffers or in place. A failed call leaves the
 * record as it was. */
#ifndef PIXKIT_GEOMETRY_H
#define PIXKIT_GEOMETRY_H

#include <math.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Keeps the rectangle (x, y, width, height) of a 1-bit or 8-bit image (all
 * planes). 1; 0 for other depths, a rectangle that is empty or not inside
 * the image, or when memory fails. */
PIXKIT_API int CropImage(PixkitImage *image, int x, int y, int width, int height);

/* Exchanges rows and columns of a 1-bit or 8-bit image (each plane). 1; 0 for
 * other depths or when memory fails. */
PIXKIT_API int TransposeImage(PixkitImage *image);

/* Target sample (i, j) = source sample (x + j, y + i) of the area, into a
 * record that already holds pixels of the same depth; target plane -1 takes
 * every source plane to the plane of the same number. 1; 0 when the area or
 * a plane does not fit. */
PIXKIT_API int ImageTranspose(PixkitImage *source, CImageArea *area, PixkitImage *target, int targetPlane);

/* Resampling of a source area onto a target area of another buffer: source
 * positions advance by area size / target size from the area's start; nearest
 * sampling, or bilinear for 8 and 16 bits with the last flag set. SizeImage1
 * clears the whole target first and starts at the target x rounded down to a
 * multiple of 8. 1; 0 when an area does not fit, the source area is empty or
 * memory fails. */
PIXKIT_API int SizeImage1(const unsigned char *source, int width, int height, int x, int y, int areaWidth,
                          int areaHeight, unsigned char *target, int targetWidth, int targetHeight, int targetX,
                          int targetY, int targetAreaWidth, int targetAreaHeight, int unused);
PIXKIT_API int SizeImage8(const unsigned char *source, int width, int height, int x, int y, int areaWidth,
                          int areaHeight, unsigned char *target, int targetWidth, int targetHeight, int targetX,
                          int targetY, int targetAreaWidth, int targetAreaHeight, int bilinear);
PIXKIT_API int SizeImage16(const uint16_t *source, int width, int height, int x, int y, int areaWidth,
                           int areaHeight, int unused, uint16_t *target, int targetWidth, int targetHeight,
                           int targetX, int targetY, int targetAreaWidth, int targetAreaHeight, int bilinear);

/* Copies the area of the source's area plane to (position[0], position[1])
 * of plane position[2] of the target; with the clear flag (low 16 bits) the
 * area moves: the source pixels it left are set to 0. Source and target may
 * be the same record. 1; 0 when an area does not fit, a depth is over 16
 * bits or memory fails. */
PIXKIT_API int TranslateImage(PixkitImage *source, CImageArea *area, PixkitImage *target,
                              const int32_t *position, int clear);

/* Mode 0 exchanges left and right, mode 1 top and bottom, within the area:
 * in the given plane, or in every plane of a multi-plane 8-bit image; a
 * 1-bit image is mirrored whole. 1 (also for other modes); 0 when the area
 * does not fit, for depths over 16 bits or when memory fails. */
PIXKIT_API int MirrorInPlace(PixkitImage *image, int x, int y, int width, int height, int plane, int mode);

/* Rotates the whole image by the angle in degrees into the bounding box of
 * the rotated image; new area takes white by kind (255 for 8-bit kinds other
 * than 0 and for RGB, 0 for kind 0; set bits for 1-bit kinds other than 0)
 * and 0 for 16-bit images. The third argument is not read. 1; 0 for a
 * non-finite angle, depths other than 1, 8 and 16, 8-bit images of other
 * than 1 or 3 planes, or when memory fails. */
PIXKIT_API int RotateImage(PixkitImage *image, float angle, int reserved);

/* The cosine and sine RotateImage turns by, for those who must turn points
 * with the pixels: exact for whole quarter turns, whose pixels then land on
 * whole pixels (the single-precision angle misses a right angle by a
 * millionth, enough to put a sample across its neighbour's edge, a row or
 * column off); else of the angle in single-precision radians. Inline, so
 * that the library's published functions stay as they are. */
static inline void RotationCosSin(float angle, double *c, double *s)
{
    if (!c || !s)
        return;
    angle = fmodf(angle, 360.0f);
    if (angle == 0.0f || angle == 90.0f || angle == 180.0f || angle == 270.0f || angle == -90.0f ||
        angle == -180.0f || angle == -270.0f) {
        static const double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
        const int quarter = (((int)angle / 90) % 4 + 4) % 4;
        *c = kCos[quarter];
        *s = kSin[quarter];
        return;
    }
    {
        const float theta = angle * 0.01745328f;
        *c = cos((double)theta);
        *s = sin((double)theta);
    }
}

/* The pixel work of TransposeImage and RotateImage a band of rows at a time,
 * for callers that build the new block in steps (to show progress and stop
 * between them). Inline, so that the library's published functions stay as
 * they are; the routines run this very code, so steps give their pixels. */

/* Source rows first .. end - 1 of a 1-bit or 8-bit image of width x height
 * (every plane; 1 plane for 1 bit) into target, a cleared block of the
 * transposed size (height x width). */
static inline void TransposeImageRows(const unsigned char *source, int width, int height, int bits, int planes,
                                      unsigned char *target, int first, int end)
{
    if (bits == 1) {
        const int64_t srcRow = ((int64_t)width + 7) / 8, dstRow = ((int64_t)height + 7) / 8;
        for (int y = first; y < end; y++) {
            const unsigned char *src = source + (int64_t)y * srcRow;
            const unsigned char mask = (unsigned char)(0x80u >> (y & 7));
            for (int x = 0; x < width; x++)
                if ((src[x >> 3] >> (7 - (x & 7))) & 1)
                    target[(int64_t)x * dstRow + (y >> 3)] |= mask;
        }
        return;
    }
    {
        /* Tiles keep both the rows read and the rows written in cache. */
        const int tile = 64;
        const int64_t planeSize = (int64_t)width * height;
        for (int pl = 0; pl < planes; pl++) {
            const unsigned char *src = source + pl * planeSize;
            unsigned char *dst = target + pl * planeSize;
            for (int y0 = first; y0 < end; y0 += tile)
                for (int x0 = 0; x0 < width; x0 += tile) {
                    const int y1 = y0 + tile < end ? y0 + tile : end, x1 = x0 + tile < width ? x0 + tile : width;
                    for (int y = y0; y < y1; y++)
                        for (int x = x0; x < x1; x++)
                            dst[(int64_t)x * height + y] = src[(int64_t)y * width + x];
                }
        }
    }
}

/* The size of RotateImage's result for a width x height image turned by
 * the cosine and sine of RotationCosSin: the bounding box of the corners
 * about the centre. 1; 0 when a side does not fit an int. */
static inline int RotatedImageSize(int width, int height, double c, double s, int *newWidth, int *newHeight)
{
    const double hw = width * 0.5, hh = height * 0.5;
    const double cx[4] = {-hw, hw, hw, -hw}, cy[4] = {-hh, -hh, hh, hh};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < 4; k++) {
        const double px = cx[k] * c + cy[k] * s, py = cy[k] * c - cx[k] * s;
        if (k == 0 || px < minX)
            minX = px;
        if (k == 0 || px > maxX)
            maxX = px;
        if (k == 0 || py < minY)
            minY = py;
        if (k == 0 || py > maxY)
            maxY = py;
    }
    {
        const double fw = floor(maxX - minX) + 1.0, fh = floor(maxY - minY) + 1.0;
        if (!(fw >= 1.0 && fw < 2147483647.0 && fh >= 1.0 && fh < 2147483647.0))
            return 0;
        *newWidth = (int)fw;
        *newHeight = (int)fh;
    }
    return 1;
}

/* The value RotateImage gives the new area (see there): a byte for 8 bits,
 * 0 or 0xFF for whole bytes of 1 bit, 0 for 16 bits. */
static inline unsigned char RotationFillByte(int bits, int planes, int kind)
{
    if (bits == 8)
        return (planes == 3 || kind != RI_KIND_WHITE_IS_ZERO) ? 255u : 0u;
    if (bits == 1)
        return kind != RI_KIND_WHITE_IS_ZERO ? 0xFFu : 0x00u;
    return 0;
}

/* The products of the new columns' offsets from the centre with the cosine
 * (uc) and the sine (us), newWidth of each. */
static inline void RotationColumnProducts(int newWidth, double c, double s, double *uc, double *us)
{
    const int halfNw = newWidth / 2;
    for (int j = 0; j < newWidth; j++) {
        const double u = (double)(j - halfNw);
        uc[j] = u * c;
        us[j] = u * s;
    }
}

/* Rows first .. end - 1 of the rotated image: target is the new block of
 * newWidth x newHeight (planes of the source, 1 for 1 bit) filled with
 * RotationFillByte; each new sample takes the source sample at
 * (u c - v s + W/2, u s + v c + H/2), truncated, where it lies on the
 * source. */
static inline void RotateImageRows(const PixkitImage *source, unsigned char *target, int newWidth, int newHeight,
                                   double c, double s, const double *uc, const double *us, int first, int end)
{
    const int W = source->width, H = source->height, bits = source->bitsPerSample;
    const int planes = bits == 1 ? 1 : source->planes;
    const int halfNh = newHeight / 2, halfW = W / 2, halfH = H / 2;
    const int64_t srcPlane = (int64_t)W * H, dstPlane = (int64_t)newWidth * newHeight;
    const int64_t srcRow = ((int64_t)W + 7) / 8, dstRow = ((int64_t)newWidth + 7) / 8;
    for (int i = first; i < end; i++) {
        const double v = (double)(i - halfNh);
        const double vs = v * s, vc = v * c;
        for (int j = 0; j < newWidth; j++) {
            const double sxp = uc[j] - vs + halfW, syp = us[j] + vc + halfH;
            /* Truncation toward zero: positions above -1 truncate to 0. */
            if (!(sxp > -1.0 && sxp < (double)W && syp > -1.0 && syp < (double)H))
                continue;
            {
                const int sx = (int)sxp, sy = (int)syp;
                const int64_t from = (int64_t)sy * W + sx, to = (int64_t)i * newWidth + j;
                if (bits == 8) {
                    for (int pl = 0; pl < planes; pl++)
                        target[pl * dstPlane + to] = source->pixels[pl * srcPlane + from];
                } else if (bits == 16) {
                    for (int pl = 0; pl < planes; pl++)
                        ((uint16_t *)target)[pl * dstPlane + to] = ((const uint16_t *)source->pixels)[pl * srcPlane + from];
                } else {
                    const int bit = (source->pixels[(int64_t)sy * srcRow + sx / 8] >> (7 - (sx & 7))) & 1;
                    unsigned char *at = target + (int64_t)i * dstRow + j / 8;
                    const unsigned char mask = (unsigned char)(0x80u >> (j & 7));
                    if (bit)
                        *at |= mask;
                    else
                        *at &= (unsigned char)~mask;
                }
            }
        }
    }
}

#ifdef __cplusplus
}
#endif

#endif
