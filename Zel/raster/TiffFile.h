// TIFF and GeoTIFF files: the program's own image format. Reading and
// writing go through libtiff, which is taught GeoTIFF's tags, so that the
// GeoTIFF tie points, pixel scale and model transformation travel in the
// image record; libgeotiff writes the keys of a georeferenced image.
#ifndef ZEL_RASTER_TIFFFILE_H
#define ZEL_RASTER_TIFFFILE_H

#include <string>

#include "raster/RasterImage.h"

class SafeFileSet;

// Result codes of ReadTiffImage; the caller turns them into messages.
enum TiffReadResult {
    TIFF_READ_OK = 0,
    TIFF_READ_CANNOT_OPEN = 1,       // not a TIFF we can open, or no row could be decoded
    TIFF_READ_NO_MEMORY = 2,         // a buffer, the pixel block or the palette
    TIFF_READ_NO_SIZE = 3,           // ImageWidth or ImageLength missing or zero
    TIFF_READ_BAD_BITS = 4,          // BitsPerSample not 1, 4 or 8 (16 for one grey sample)
    TIFF_READ_BAD_SAMPLES = 5,       // SamplesPerPixel not supported
    TIFF_READ_BAD_PHOTOMETRIC = 6,   // PhotometricInterpretation not 0, 1, 2, 3 or 5; unreadable tiling
    TIFF_READ_NO_COLORMAP = 7        // palette or classified image without a ColorMap
};

// TIFF compression codes the document passes to the writer.
enum {
    TIFF_COMPRESS_NONE = 1,
    TIFF_COMPRESS_CCITT_G4 = 4,
    TIFF_COMPRESS_PACKBITS = 32773
};

// Reads the file's first image into the record (reset first). *orientation
// receives the file's Orientation tag when it has one (the caller presets
// 1). Returns a TiffReadResult; after a failure the record is empty.
int ReadTiffImage(const char *path, CRasterImage *image, int *orientation);
// Why this thread's last ReadTiffImage could not open or decode its file
// (TIFF_READ_CANNOT_OPEN): the system's reason, libtiff's own, or the
// header's size that the file's bytes cannot hold; "" when it gave none.
std::string TiffReadFailure();

// Writes the record as TIFF, with its GeoTIFF fields as GeoTIFF tags and
// keys, through a temporary file renamed into place. compression 0 means
// none. 1 written, 0 failed (no message; an existing file stays as it was).
// With a set, the file is staged as its next member instead, placed when
// the caller commits the set.
int WriteTiffImage(const char *path, const CRasterImage *image, int compression, SafeFileSet *set = nullptr);

#endif
