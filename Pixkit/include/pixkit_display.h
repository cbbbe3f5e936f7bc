/* Pixkit: Display buffer and contrast stretch. Included by pixkit.h. */
#ifndef PIXKIT_DISPLAY_H
#define PIXKIT_DISPLAY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of GetDisplayBuffer. */
#define PK_DISPLAY_CLIP_STRETCH 1u /* find the range from the histogram, clipping the percentages of the range argument */
#define PK_DISPLAY_LOG_CURVE 2u    /* logarithmic curve over the contrast table */
#define PK_DISPLAY_SQUARE_CURVE 4u /* squaring curve over the contrast table */
#define PK_DISPLAY_RGB24 8u        /* RGB images as blue, green, red bytes per pixel */

/* Renders an area of the image, resampled to outWidth x outHeight, into a
 * bottom-up buffer (first row = the area's last row): one byte a pixel, or
 * three (blue, green, red) for an RGB image with PK_DISPLAY_RGB24.
 *
 * Grey images (and RGB images shown as one plane) go through the contrast
 * table. IMPORTANT: the histogram and the table hold 2^bitsPerSample entries
 * (256 ints and 256 bytes for 8-bit images, 65536 of each for 16-bit
 * images); callers size both by the image's depth.
 *
 * range: in and out, low << 8 | high, or low << 16 | high (unsigned) over 8
 * bits a sample. Without PK_DISPLAY_CLIP_STRETCH the levels low .. high are
 * stretched over 0 .. 255; with it, low and high (its two low bytes at every
 * depth) are the percentages to clip at the dark and bright end, the levels
 * found are written back packed so, minValue set to 0 and maxValue to the top.
 *
 * interpolate: non-zero asks for bilinear sampling of grey levels.
 *
 * Returns 1 done; 0 (24-bit output only) area does not fit or memory failed;
 * -1 depth over 16 bits or no memory for the 16-bit scratch image; -2
 * resampling failed (area does not fit, empty output); -4 the table pass
 * failed. */
PIXKIT_API int GetDisplayBuffer(PixkitImage *image, CImageArea *area, unsigned char *output, int outWidth,
                                int outHeight, int interpolate, int *histogram, unsigned char *table, int *range,
                                unsigned int flags);

#ifdef __cplusplus
}
#endif

#endif
