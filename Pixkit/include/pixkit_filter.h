/* Pixkit: median filter and background correction. Included by pixkit.h. */
#ifndef PIXKIT_FILTER_H
#define PIXKIT_FILTER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces each sample of the area's plane that lies at least half a window
 * from the area's edges by the median of the window around it (for an even
 * count the upper middle one); samples nearer the edges keep their values.
 * The window buffer holds window width x window height samples (null: the
 * routine allocates one). Large areas are filtered in strips of 1 MB with the
 * same result. 1 (also when the area is smaller than the window); 0 when the
 * area does not fit, the window is empty or for 1-bit images; 0xFFFF for
 * depths over 16 bits, when scratch memory fails or a strip would be too
 * short to advance. */
PIXKIT_API int MedianFilterInPlace(PixkitImage *image, CImageArea *area, int windowWidth, int windowHeight,
                                   void *windowBuffer);

/* Evens out the background of an 8-bit or 16-bit one-plane grey image: the
 * background is estimated on a quarter-size copy by a running minimum and
 * maximum over windows of the given size (an opening for kind 0, a closing
 * otherwise) and then subtracted (8-bit kind 0) or divided out (all other
 * cases, scaled to 255 or to the image's highest sample). 1; 0 for other
 * depths or plane counts or when memory fails (image unchanged). */
PIXKIT_API int BackCorrect(PixkitImage *image, int windowHeight, int windowWidth);

#ifdef __cplusplus
}
#endif

#endif
