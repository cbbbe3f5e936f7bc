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

#ifdef __cplusplus
}
#endif

#endif
