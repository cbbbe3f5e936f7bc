// PNG files through libpng: grey of 1 to 16 bits, palette and RGB, with or
// without alpha (dropped) or interlacing.
#ifndef ZEL_RASTER_PNGFILE_H
#define ZEL_RASTER_PNGFILE_H

#include "raster/RasterImage.h"

class SafeFileSet;

// Results of ReadPngImage; the caller shows the message of a negative one.
enum PngReadResult {
    PNG_READ_FAILED = 0,
    PNG_READ_OK = 1,
    PNG_READ_NO_PALETTE_MEMORY = -2 // "Not enough memory for color map."
};

// Reads the file into the record (reset first). Returns a PngReadResult;
// after a failure the record is empty. Shows nothing.
int ReadPngImage(const char *path, CRasterImage *image);

// Writes an RGB, palette, grey, classified, 1-bit or 16-bit grey record as
// PNG through a temporary file renamed into place. A kind-0 image (0 is
// white) is written inverted so that it looks the same. 1 written, 0 failed
// or refused; shows nothing. With a set, staged as its next member (placed
// when the caller commits the set).
int WritePngImage(const char *path, const CRasterImage *image, SafeFileSet *set = nullptr);

#endif
