// The main program's own geometric image operations: the size a rotation
// gives and the resampling of an image by an integer factor. Cropping,
// transposing, rotating and mirroring themselves are Pixkit's.
#ifndef ZEL_RASTER_IMAGEGEOMETRY_H
#define ZEL_RASTER_IMAGEGEOMETRY_H

#include <cstdint>

#include "raster/RasterImage.h"

// The size of the bounding box of a width x height image rotated by angle
// degrees about its centre, computed in single precision as the rotate
// dialog shows it: integer part of (w |cos| + h |sin|) + 1 by integer part
// of (w |sin| + h |cos|) + 1. 1; 0 (outputs 0) for a non-finite angle, a
// negative size or a result no int holds.
int GetRotatedSize(float angle, int width, int height, int *newWidth, int *newHeight);

// The size ZoomImageByFactor gives, in 64 bits: width / factor by height /
// factor when shrinking, width x factor by height x factor when enlarging.
// False for a factor below 1 and for negative sizes.
bool ZoomedSize(int64_t width, int64_t height, bool shrink, int64_t factor, int64_t *newWidth, int64_t *newHeight);

// Shrinks (keeping the top-left pixel of every factor x factor block) or
// enlarges (repeating every pixel factor times along its row and every row
// factor times) a 1-bit or 8-bit image into a new pixel block; resolution
// and georeferencing fields stay. 1 done; 0, the image unchanged, for other
// depths, a factor of 0 or less, a result of width or height 0, and with
// "Not enough memory for this operation." when the new block is larger
// than an image may be or cannot be had.
int ZoomImageByFactor(CRasterImage *image, int shrink, int factor);

#endif
