// Windows bitmap files (signature "BM", 40-byte or longer information
// header): 1-, 4-, 8- and 24-bit, uncompressed, and 8-bit run-length data.
#ifndef ZEL_RASTER_BMPFILE_H
#define ZEL_RASTER_BMPFILE_H

#include <string>

#include "raster/RasterImage.h"

// Results of ReadBmpImage; the loader turns the negative ones into messages.
enum {
    BMP_READ_OK = 1,
    BMP_ERROR_READ = -1,   // the file cannot be opened or its pixel data are cut short
    BMP_ERROR_MEMORY = -2, // a block cannot be allocated
    BMP_ERROR_FORMAT = -3  // not a bitmap this reader handles, or impossible header values
};

// Reads a bitmap file into the record. The record is emptied first; on
// success it holds the new pixels (1-bit, 8-bit, or 8-bit with 3 planes for
// 24-bit files), and for 4- and 8-bit files a palette; on failure it stays
// empty.
//   1-bit: kind 0 when colour 0 is brighter than colour 1 in red, green and
//          blue, else kind 1.
//   4/8-bit: kind 1 (grey) when the colour table maps every value to the
//          same grey level (entry i = i, i, i), else kind 3 with the table
//          as palette; palette entries beyond the table are white.
//   24-bit: kind 2, red, green and blue planes.
int ReadBmpImage(const char *path, CRasterImage *image);

#endif
