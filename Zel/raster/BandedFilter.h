// Image filters that read a few rows around each row they write, run band
// by band so that a large sheet reports progress in the status bar and hears
// Esc between bands.
#ifndef ZEL_RASTER_BANDEDFILTER_H
#define ZEL_RASTER_BANDEDFILTER_H

#include <cstdint>
#include <functional>

#include "raster/RasterImage.h"

// The rows around a written row that a filter reads.
struct FilterReach {
    int above = 1;
    int below = 1;
};

// Rows of one band: about 4 MB (at least 16 rows), so that progress moves
// several times a second on a large sheet.
int FilterBandRows(int64_t rowBytes);
// The bytes a band aims at, and the previous value; tests make bands small
// to cross many band borders on a small image.
int64_t SetFilterBandBytes(int64_t bytes);

// Runs filter on records that each show one band of rows of one plane of the
// image (planes = 1, the image's kind and depth), widened by the filter's
// reach, and keeps only the band's own rows. The widening rows hold their
// values from before the filter, so the result equals filter run on each
// whole plane, for any filter whose row y reads only rows y - above ..
// y + below and whose special first and last rows lie within that reach of
// the record's top and bottom. The filter may change the widening rows: they
// are put back. Progress is shown when there is more than one band.
// 1 when done; 0 when the filter failed and -1 when the person pressed Esc,
// the image in both cases as it was: the old values of the bytes each band
// changed are kept (runs of changed bytes, so a mostly blank scan keeps
// little). Without memory for them each plane is filtered in one pass,
// without progress (a failure may then leave the planes before it filtered).
int FilterInBands(CRasterImage &image, FilterReach reach, const std::function<int(CRasterImage &band)> &filter);

// For operations that build a new pixel block and swap it in at the end
// (rotation, conversions): work(first, end) over rows [0, rows) in bands of
// FilterBandRows(rowBytes) rows, rowBytes being what one row reads and
// writes. The bar moves after each band when there is more than one, and
// Esc is heard after each, the last included. True when every band ran;
// false when the person pressed Esc: the caller drops the new block, and the
// old image, never touched, stays.
bool BuildInRowBands(int rows, int64_t rowBytes, const std::function<void(int first, int end)> &work);

#endif
