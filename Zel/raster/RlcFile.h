// RLC files: a bilevel raster stored as run lists. Every number is an
// unsigned 16-bit word, most significant byte first: rows, columns, then for
// each row a pair count n and 2n positions. Positions count from the row's
// right end; a pixel at distance d = columns - column from it is black when
// t[2k] < d <= t[2k + 1] for some pair k.
#ifndef ZEL_RASTER_RLCFILE_H
#define ZEL_RASTER_RLCFILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "raster/RasterImage.h"

struct RlcReader {
    FILE *stream = nullptr;
    int nextRow = 0; // the row the stream is positioned at
    int columns = 0;
    int rows = 0;
    std::vector<uint16_t> runs;      // one row's positions and the column count: columns + 2 words
    std::vector<int64_t> rowOffsets; // file offset of the first rows, as far as they could be found

    RlcReader() = default;
    RlcReader(const RlcReader &) = delete;
    RlcReader &operator=(const RlcReader &) = delete;
    ~RlcReader();
};

// Reads an RLC file into a 1-bit record of kind 0 (a set bit is black): 1
// read (also when the file ends early: the rows not read stay white), 0 when
// the file cannot be opened, fails the checks of RlcOpen or the pixel block
// cannot be had. The record is emptied first and stays empty on failure.
int ReadRlcImage(const char *path, CRasterImage *image);

// Opens and checks a file: rows and columns present and not 0, and the first
// n positions of the first row that has pairs below the column count (at
// most `rows` pair counts are looked at). Null when refused.
std::unique_ptr<RlcReader> RlcOpen(const std::string &path);
// Finds the offset of every row; 0 when the file ends first (the offsets
// found so far are kept).
int RlcBuildRowIndex(RlcReader &reader);
// Positions the stream at a row; 0 on failure.
int RlcSeekRow(RlcReader &reader, int row);
// Fills a row of (columns + 7) / 8 bytes; 1, or -1 when the row cannot be
// read or has more pairs than a row can hold ((columns + 1) / 2). Runs are
// cut to the row, whatever the positions say.
int RlcReadRow(RlcReader &reader, unsigned char *row, int rowNumber);
void RlcClose(RlcReader &reader);
// Reads count words into machine order; 0 on a short read.
int RlcReadWords(RlcReader &reader, uint16_t *buffer, int count);

// Set or clear length bits from a pixel on (pixel p: bit 7 - p % 8 of byte
// p / 8); each returns length.
int SetBitRun(unsigned char *row, int first, int length);
int ClearBitRun(unsigned char *row, int first, int length);

#endif
