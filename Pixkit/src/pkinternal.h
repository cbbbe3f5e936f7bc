/* Shared internals of Pixkit: the area check, sample addressing by depth,
 * block memory and the replacement of a record's blocks. Not exported. */
#ifndef PIXKIT_INTERNAL_H
#define PIXKIT_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "pixkit.h"

/* The area check every routine that takes an area applies: the area must lie
 * inside the image. Negative positions and sizes are refused; a width or
 * height of zero passes (the routine then has nothing to do). Sums are
 * taken in 64 bits. */
int pk_area_ok(const PixkitImage *img, int x, int y, int w, int h);
int pk_area_ok_wh(int imgWidth, int imgHeight, int x, int y, int w, int h);

/* Bytes of one row of one plane: (width + 7) / 8 for 1 bit, width for 2 to
 * 8 bits, 2 x width for 9 to 16 bits; 0 over 16 bits. */
int64_t pk_row_bytes(const PixkitImage *img);
/* Byte offset of a plane (0 for plane 0, for a plane not below
 * the plane count and for depths over 16 bits). */
int64_t pk_plane_offset(const PixkitImage *img, unsigned plane);
/* Bytes of a block of planes x rows for a header, or -1 when a field is
 * invalid or the block would exceed RI_MAX_BLOCK_BYTES. */
int64_t pk_block_bytes(int width, int height, int planes, int bits);

/* One sample by the depth rule; reads over 16 bits give 0, writes are ignored. */
unsigned pk_get_sample(const PixkitImage *img, int x, int y, int plane);
void pk_set_sample(PixkitImage *img, int x, int y, int plane, unsigned value);
/* Fills a rectangle (already inside the image) of one plane with a value. */
void pk_fill_rect(PixkitImage *img, int x, int y, int w, int h, int plane, unsigned value);
/* Copies a rectangle of one plane into a packed block of w x h elements
 * (one element a sample: bytes for up to 8 bits, 16-bit words for 9 to 16) and back. */
void pk_get_rect(const PixkitImage *img, int x, int y, int w, int h, int plane, void *block);
void pk_put_rect(PixkitImage *img, int x, int y, int w, int h, int plane, const void *block);

/* Global memory as the library uses it: moveable and discardable, locked
 * after allocation. NULL on failure (*handle NULL too). */
void *pk_alloc(size_t bytes, HGLOBAL *handle);
/* Unlocks once when locked, then frees. */
void pk_release(HGLOBAL handle);
/* Replaces the record's pixel block: releases the old block (after the
 * record's own lock) and stores the new handle and its locked address. */
void pk_replace_pixels(PixkitImage *img, HGLOBAL handle, unsigned char *pixels);

/* The resampler behind SizeImage1, SizeImage8 and SizeImage16 and the
 * background shrink: the source area (x, y, areaWidth, areaHeight) of a
 * buffer of sourceBits (1, 8 or 16) is scaled by scaleX and scaleY onto the
 * target buffer from (targetX, targetY); the target extent is the integer
 * part of area x scale + 0.5. Source positions are start + j / scale,
 * accumulated in single precision and limited to the area; bilinear
 * sampling (8 and 16 bits) blends with the right and lower neighbours, each
 * limited to the image. Supported pairs of bits: 1 to 1, 1 to 8 (bytes 0 and
 * 1), 8 to 8, 16 to 16. 1; 0 when an area does not fit or memory fails. */
int pk_resample(const void *source, int sourceBits, int width, int height, int x, int y, int areaWidth,
                int areaHeight, void *target, int targetBits, int targetWidth, int targetHeight, int targetX,
                int targetY, float scaleX, float scaleY, int bilinear);

#endif
