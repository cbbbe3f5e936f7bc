// Raw images described by a header text file of the program's own (".hdr"):
// the data file's name, its size, sample size, planes, leading bytes to skip
// and photometric meaning, one item a line:
//   FILENAME <path>
//   COLS <n>
//   ROWS <n>
//   PLANES <n>
//   BITSPERPIXEL <n>
//   SKIPBYTES <n>        (negative: the data end at the end of the file)
//   LITTLEENDIAN
//   MINISWHITE | MINISBLACK | COLOR
// Keys are case-sensitive and begin their line; the value begins one
// character after the key. A later line overrides an earlier one.
#ifndef ZEL_RASTER_RAWFILE_H
#define ZEL_RASTER_RAWFILE_H

#include <cstdint>
#include <string>

#include "raster/RasterImage.h"

enum {
    RAW_MINISWHITE = 0,
    RAW_MINISBLACK = 1,
    RAW_COLOR = 2
};

struct RawImageHeader {
    std::string fileName;
    int columns = 0;
    int rows = 0;
    int planes = 0;
    int bitsPerPixel = 0;
    int64_t skipBytes = 0;
    int photometric = RAW_MINISBLACK;
};

// The values a header file holds, over those already in *header (items the
// file does not name keep them). False when the file cannot be opened.
bool ReadRawImageHeader(const std::string &path, RawImageHeader *header);
// Writes a header (CR LF lines, replacing the file through a temporary one).
// False when it cannot be written.
bool WriteRawImageHeader(const std::string &path, const RawImageHeader &header);

// The data file a header names: the path as written when it is a regular
// file; else, for a relative path, the same path from the header's folder;
// else the file of the same name in the header's folder (the name taken
// after the last '/' or '\', so headers written on Windows still find their
// data). Empty when none of these is a regular file.
std::string LocateRawDataFile(const std::string &headerPath, const std::string &fileName);

// Reads the image a header describes: 1 read, 0 failed. The data file holds
// the skipped bytes, then the samples as the record keeps them: plane after
// plane, rows from the top, 16-bit samples in the machine's byte order,
// 1-bit rows packed ((columns + 7) / 8 bytes). Accepted: 8 or 16 bits with 1
// plane, 8 bits with 3 planes, 1 bit with 1 plane. The record is emptied
// first and stays empty on failure. Shows "Error: Can not open image to
// read." and "Failed reading image: file size doesn't match image size.";
// every other failure is silent.
int ReadRawImageByHeader(const char *headerPath, CRasterImage *image);

#endif
