// GIF files (87a and 89a): the first image of the file, through our own
// container reader and variable-length LZW decoder. Each read has its own
// decoder state, so reads never disturb one another.
#ifndef ZEL_RASTER_GIFFILE_H
#define ZEL_RASTER_GIFFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "raster/RasterImage.h"

// Results of the decoder operations.
enum {
    GIF_OK = 0,
    GIF_TRAILER = 1,            // the trailer came before an image
    GIF_ERROR_ASPECT = -1,      // the screen's pixel aspect byte is not 0
    GIF_ERROR_BLOCK = -2,       // a byte other than '!', ',' or ';' where a block was expected
    GIF_ERROR_SIGNATURE = -3,   // neither "GIF87a" nor "GIF89a"
    GIF_ERROR_EMPTY_BLOCK = -4, // an empty data sub-block while code bits were still needed
    GIF_ERROR_READ = -5,        // a read failed, or the end code was met
    GIF_ERROR_OPEN = -6,        // the decoder is already open
    GIF_ERROR_DESCRIPTOR = -7,  // the image descriptor was already read
    GIF_ERROR_NOT_OPEN = -8,    // the decoder is not open
    GIF_ERROR_CODE_SIZE = -9,   // the minimum code size is outside 2..8
    GIF_ERROR_BAD_CODE = -10    // the LZW data are corrupt (a code the table cannot hold yet)
};

constexpr int kGifMaxCodes = 4096;

// The state of one GIF being decoded.
struct GifDecoder {
    static constexpr int kNone = -1;

    bool open = false;
    bool imageRead = false;
    FILE *stream = nullptr;

    // The current data sub-block (or header bytes).
    unsigned char buffer[256] = {};
    int bufferLength = 0;
    int bufferPos = 0;

    // Logical screen.
    int screenWidth = 0;
    int screenHeight = 0;
    bool hasGlobalTable = false;
    int colourResolution = 0;
    int globalTableBits = 0;
    int background = 0;

    int globalCount = 0; // 2^bits, or 0 without a table
    unsigned char globalRed[256] = {}, globalGreen[256] = {}, globalBlue[256] = {};

    // Image descriptor.
    int left = 0, top = 0, width = 0, height = 0;
    bool hasLocalTable = false;
    bool interlaced = false;
    int localTableBits = 0;
    int localCount = 0;
    unsigned char localRed[256] = {}, localGreen[256] = {}, localBlue[256] = {};

    // LZW state.
    int minCodeSize = 0;
    int clearCode = 0;
    int endCode = 0;
    int codeSize = 0;
    int codeMask = 0;
    int nextFree = 0;
    int previous = kNone;
    uint32_t accumulator = 0;
    int accumulatedBits = 0;

    short prefix[kGifMaxCodes] = {};
    unsigned short suffix[kGifMaxCodes] = {};

    unsigned short stack[kGifMaxCodes] = {};
    int stackDepth = 0;

    // Only one message per file, however corrupt its data.
    bool errorShown = false;
};

// Reads the first image of a GIF file into the record: 1 read (also when
// its pixel data end early; the missing pixels stay 0), 0 failed. The record
// is emptied first and stays empty on failure.
// Bits per sample 1 when the image's colour table has 2 entries, else 8.
// The palette is the local table when the image has one, else the global
// table. 8-bit images are kind 3 with a table and kind 1 (grey) without;
// 1-bit images are kind 0 when colour 0 is brighter than colour 1 in red,
// green and blue, else kind 1. Shows at most one message, for corrupt LZW data.
int ReadGifImage(const char *path, CRasterImage *image);

// The decoder's steps, for a stream the caller opens and closes.
int GifOpenScreen(GifDecoder &d, FILE *stream);
int GifReadImageDescriptor(GifDecoder &d);
// GIF_OK with the next pixel value in stored order, or a negative result.
int GifNextPixel(GifDecoder &d, int *value);
int GifClose(GifDecoder &d);

#endif
