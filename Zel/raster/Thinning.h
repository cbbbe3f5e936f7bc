// The pieces of the tiled thinning that CRasterImage::ThinRegion runs, and
// the frame drawing the vectorizer uses around it.
//
// The neighbourhood index of a pixel is the 8-bit number of its eight
// neighbours' values (0 or 1): bit 0 east, 1 north-east, 2 north (the row
// above), 3 north-west, 4 west, 5 south-west, 6 south (the row below), 7
// south-east.
#ifndef ZEL_RASTER_THINNING_H
#define ZEL_RASTER_THINNING_H

#include "raster/RasterImage.h"

// The two deletion tables of the two steps of one thinning iteration: entry
// 0 ("delete") for a pixel with 2 to 7 set neighbours, one 0-to-1 change
// around it, and E x N x W = E x N x S = 0 (first step) or E x W x S = N x W
// x S = 0 (second step); 1 otherwise.
void BuildThinningTable1(BYTE *table);
void BuildThinningTable2(BYTE *table);

// One parallel deletion step over a w x h buffer of 0/1 bytes into another
// (a byte per pixel; ThinImageArea takes the same step 64 pixels at a time):
// the outer ring is copied, a background pixel stays 0, a foreground pixel
// takes table[its index in the source]. Returns the number of foreground
// pixels that are fully surrounded or deleted.
int ThinningPass(const unsigned char *source, int w, int h, unsigned char *destination, const BYTE *table);

// Which pixels of the rectangle thinning may change: all but its outermost
// rows and columns, which are read as they are (KeepFrame, what ThinRegion
// does), or all of them, with everything outside the rectangle read as
// background (Padded: strokes that reach the rectangle's edge keep reaching it).
enum class ThinEdges { KeepFrame, Padded };

// Thins the foreground of the rectangle (limited to the image) of a 1-bit or
// an 8-bit 0/1 image in place to lines one pixel wide, by the two tables
// alternately until an iteration deletes nothing. The result is the same as
// one whole-image pass per step would give, for any number of threads. 1
// when done, also when there is nothing to thin; 0 for another depth, no
// pixels, or no memory for the work buffers (the image is then unchanged).
// Besides the image it needs about one bit per pixel of the rectangle, its
// height taken up to a multiple of 64 and 128 rows more.
int ThinImageArea(CRasterImage &image, const RECT &rect, ThinEdges edges);

// Threads the thinning runs on at most; 0 (the default) leaves it to the
// scheduler (ThreadsFor).
void SetThinningThreads(int threads);

// The fewest tiles of 64 x 64 pixels a thinning step gives each thread it
// wakes (0 or less: the default). 1 shares even a small image's bands
// between the threads.
const int kDefaultThinningTilesPerThread = 48;
void SetThinningTilesPerThread(int tiles);

// Sets the frame of an inclusive rectangle (top and bottom rows, left and
// right columns) of an 8-bit plane to value, or of a 1-bit plane (rows of
// (width + 7) / 8 bytes) to bit. Only frame pixels inside the image change.
void DrawRectFrame8(unsigned char *pixels, int width, int height, const RECT &rect, int value);
void DrawRectFrame1(unsigned char *pixels, int width, int height, const RECT &rect, int bit);

#endif
