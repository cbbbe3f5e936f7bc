/* Pixkit: histogram, optimal threshold and conversion to binary. Included by pixkit.h.
 *
 * The conversions are table-driven: a table of 256 bytes (65536 16-bit words
 * for 16-bit samples) maps every sample value to its output. 0/1 targets hold
 * one byte per pixel, rows of the area's width (the image's width for the
 * whole-image forms). Thresholds and first values use their low 16 bits. */
#ifndef PIXKIT_THRESHOLD_H
#define PIXKIT_THRESHOLD_H

#ifdef __cplusplus
extern "C" {
#endif

/* Counts the samples of the area's plane: 256 counts for up to 8 bits, 65536
 * for 9 to 16 bits, cleared first. 1; 0xFFFF when the area does not fit, for
 * 1-bit images and depths over 16 bits (the counts stay cleared). */
PIXKIT_API int GenHistogram(PixkitImage *image, CImageArea *area, int *histogram);

/* The threshold bin that best splits the histogram into a dark class (bins up
 * to it) and a light class: the largest ratio of between-class to
 * within-class scatter, the lowest bin among equal maxima. -1 when every
 * count is 0. Counts are read as unsigned 32-bit values. */
PIXKIT_API int GetOptimalThresh(const int *histogram, int bins);

/* 256-entry 0/1 table: with the flag set, entries below t are 1 and the rest
 * 0; with the flag clear the other way round. A t of 256 or more counts as
 * 155. 1. */
PIXKIT_API int PrepareImage8ToBinaryLUT(int threshold, unsigned char *table, int flag);

/* Table entry v = 1 for every value v found in the sample area of an 8-bit
 * image (plane 0), else 0. A width or height below 1 counts as 1. 1; 0 when
 * the area does not fit or the image is not 8-bit (table untouched). */
PIXKIT_API int PrepareImageColor8LUT(PixkitImage *image, int x, int y, int areaWidth, int areaHeight,
                                     unsigned char *table);

/* target[i] = table[pixels[i]] over width x height bytes; gives that count. */
PIXKIT_API int ConvertImage8ToBinaryByLUT(const unsigned char *pixels, int width, int height,
                                          unsigned char *target, const unsigned char *table);
/* The same; 1. */
PIXKIT_API int ImageBufColor8ToBinary(const unsigned char *pixels, int width, int height, unsigned char *target,
                                      const unsigned char *table);
/* The same over an area of an 8-bit image of the given width and height; the
 * target holds area width x area height bytes. An area outside the image
 * writes nothing. */
PIXKIT_API void Grey8ToBinary(const unsigned char *pixels, int width, int height, int x, int y, int areaWidth,
                              int areaHeight, unsigned char *target, const unsigned char *table);

/* Fills the table with 1 below t and 0 from t on (t limited to 256) and maps
 * width x height bytes through it; gives that count. */
PIXKIT_API int ThresholdImage8ToBinary(const unsigned char *pixels, int width, int height, int threshold,
                                       unsigned char *target, unsigned char *table);

/* 1 for each pixel of the area of a 3-plane 8-bit image whose red, green and
 * blue lie within mean +- (standard deviation + 1) of the feature (ends
 * truncated toward zero, inclusive), else 0. 1; 0 when the area does not fit
 * or the image is not 3-plane 8-bit. */
PIXKIT_API int ImageBufRGBToBinary(PixkitImage *image, int x, int y, int areaWidth, int areaHeight,
                                   const tagRGBFEATURE *feature, unsigned char *target);
/* Measures the sample area and applies the test above to the whole image
 * (target width x height bytes). 1; 0 when the sample area does not fit or
 * the image is not 3-plane 8-bit. */
PIXKIT_API int ExtractImageRGBToBinary(PixkitImage *image, int x, int y, int areaWidth, int areaHeight,
                                       unsigned char *target);
/* The same for an indexed image through its palette: a palette entry is
 * accepted when each channel lies within one standard deviation of the
 * sample's mean. The table (256 bytes) receives the accepted entries. 1; 0
 * when the sample area does not fit or the image has no palette or is not
 * 8-bit. */
PIXKIT_API int ExtractImageColor8ToBinary(PixkitImage *image, int x, int y, int areaWidth, int areaHeight,
                                          unsigned char *target, unsigned char *table);

/* In place over the area's plane: samples below t become 0, the others 255
 * (0xFFFF for 9 to 16 bits). The table (256 bytes, or 65536 words for 9 to
 * 16 bits) is filled here. 1; 0 when the area does not fit or for 1-bit
 * images; 0xFFFF for depths over 16 bits. */
PIXKIT_API int ThresholdImage(PixkitImage *image, int threshold, CImageArea *area, void *table);

/* Inverts samples from the first value on (v becomes 255 - v, or 65535 - v
 * for 9 to 16 bits) over the area's plane; a 1-bit image is inverted whole
 * (area and first value ignored). Table as for ThresholdImage. 1; 0 when the
 * area does not fit; 0xFFFF for depths over 16 bits. */
PIXKIT_API int NegateImage(PixkitImage *image, int firstValue, CImageArea *area, void *table);

#ifdef __cplusplus
}
#endif

#endif
