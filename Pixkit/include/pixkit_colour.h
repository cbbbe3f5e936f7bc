/* Pixkit: Colour clustering and colour reduction. Included by pixkit.h. */
#ifndef PIXKIT_COLOUR_H
#define PIXKIT_COLOUR_H

#ifdef __cplusplus
extern "C" {
#endif

/* k-means classification of an RGB image (3 planes, 8 bits) or an indexed
 * image (1 plane, 8 bits, kind palette, with a palette) into k colour
 * classes (at most 255 centres). The image becomes indexed: its pixels are
 * class numbers, kind palette, colour count k, and palette entries 0 .. k-1
 * hold the class colours (an RGB image without a palette gets one). The
 * inverse colour table of an RGB image is released. Returns 1; 0 for k < 1,
 * an image it does not handle, or when memory fails (record unchanged). */
PIXKIT_API int ImageCluster(PixkitImage *image, int k, int iterations);

/* Median-cut palette of up to 256 colours for an RGB image (3 planes, 8
 * bits, kind RGB) and the 32 KB inverse table that maps the colour cell
 * (B >> 3) << 10 | (G >> 3) << 5 | (R >> 3) to its palette entry. Unused
 * palette entries are white; the pixels stay RGB. An inverse-table block too
 * small for the table is replaced. Returns 1, also for other images (nothing
 * done); 0 when memory fails. */
PIXKIT_API int Frequency24to8(PixkitImage *image);

/* Maps an RGB image onto the fixed 3-3-2 palette with error diffusion. The
 * index image (width x height bytes) goes into the block of the
 * inverse-table fields, which is replaced when it is too small; that block is
 * never smaller than a full inverse table. Returns 1, also for other images
 * (nothing done); 0 when memory fails. */
PIXKIT_API int QuickConvert24to8(PixkitImage *image);

#ifdef __cplusplus
}
#endif

#endif
