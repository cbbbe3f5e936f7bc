// JPEG files through libjpeg: grey and colour (whatever libjpeg converts
// to RGB) are read; grey and RGB records are written.
#ifndef ZEL_RASTER_JPEGFILE_H
#define ZEL_RASTER_JPEGFILE_H

#include "raster/RasterImage.h"

class SafeFileSet;

// Results of ReadJpegImage and WriteJpegImage; the caller shows the message
// of a negative one.
enum JpegResult {
    JPEG_FAILED = 0,
    JPEG_OK = 1,
    JPEG_CANNOT_OPEN = -1 // "can't open file"
};

// Reads the file into the record (reset first). Returns a JpegResult; after
// a failure the record is empty. Library errors end the read with
// JPEG_FAILED and show nothing.
int ReadJpegImage(const char *path, CRasterImage *image);

// Writes a grey (IsGrey) or RGB (IsRGB) record at the quality (0 to 100,
// baseline tables) through a temporary file renamed into place. A kind-0
// grey image (0 is white) is written inverted so that it looks the same.
// Other records give JPEG_FAILED without creating a file.
// With a set, staged as its next member (placed when the caller commits it).
int WriteJpegImage(const char *path, int quality, const CRasterImage *image, SafeFileSet *set = nullptr);

#endif
