// Neighbourhood filters and edge detection over the image record, in place.
// Each filter reads, for every row it combines, the values as they were
// before the filter: it keeps copies of the rows it still needs and writes a
// finished row back only when no later output depends on its old values.
// Scratch rows come from global memory; when they cannot be had the filter
// returns 0 and the image is unchanged. None shows a message. The bilevel
// filters Despeckle1 and Dilate1 are members of CRasterImage (pixkit.h).
#ifndef ZEL_RASTER_FILTERS_H
#define ZEL_RASTER_FILTERS_H

#include "raster/RasterImage.h"

// Rows and columns of one 8-bit plane to and from a scratch line.
void GetPlaneRow8(const CRasterImage &image, int plane, int y, BYTE *row);
void PutPlaneRow8(CRasterImage &image, int plane, int y, const BYTE *row);
void GetPlaneColumn8(const CRasterImage &image, int plane, int x, BYTE *column);
void PutPlaneColumn8(CRasterImage &image, int plane, int x, const BYTE *column);

// The value the 8-bit filters set the outermost rows and columns to: 0 for
// kind 0, else 255 (white in both cases for grey images).
int FilterBorderValue(const CRasterImage &image);

// CRasterImage::Despeckle1 without its own progress bar, for callers that
// show one of their own.
int DespeckleWithoutProgress1(CRasterImage &image);

// Every plane of an 8-bit image: each interior pixel becomes the integer mean
// of its 3 x 3 neighbourhood; then the plane's border takes the border value.
int AverageFilter8(CRasterImage *image);
// 0 unless 8 bits per sample; else ConvolveImage3x3.
int SharpenImage8(CRasterImage *image, const float kernel[9]);
// Every plane of an 8-bit image: each interior pixel becomes the kernel's sum
// over its 3 x 3 neighbourhood (kernel in row order, single precision,
// limited to 0 .. 255 and truncated). The first and last column of a new row
// repeat their neighbours' new values; the first row takes the new second
// row; the last row keeps its values.
int ConvolveImage3x3(CRasterImage *image, const float kernel[9]);
// The Sharpen command's kernel: 3 in the centre, -0.25 around it.
extern const float kSharpenKernel[9];
// Grey images only: d = max(|C - right|, |C - below|), new value 255 - 2d or
// 0 from 2d = 255 on; the last row and column are left to the border value.
int GradientEdge8(CRasterImage *image);
// Grey images only: L = 4C - N - W - E - S on interior pixels, new value
// 255 - |L| or 0 from |L| = 255 on; then the border value.
int LaplacianEdge8(CRasterImage *image);
// The running minimum (RunningMinFilter) along every row, or every column, of
// the first plane of an 8-bit image.
int MinFilterRows8(CRasterImage *image, int window);
int MinFilterColumns8(CRasterImage *image, int window);
// output[i] is the minimum of the window centred on input[i]: with
// k = window / 2, of input[i - k .. i - k + window - 1], cut at the ends of
// the line. A line shorter than the window's halves gets the minimum of the
// whole line everywhere. 0 for a window below 1, a bad buffer or no memory
// (output untouched).
int RunningMinFilter(const BYTE *input, int length, int window, BYTE *output);

#endif
