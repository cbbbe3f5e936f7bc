// Centre-line tracing of a thinned image: the skeleton (any non-zero sample,
// or a set bit, on background 0) is scanned row by row, every skeleton line
// is followed from the first pixel met, the pixels followed are erased, and
// lines are split at junctions. Each followed line becomes a CChain through
// pixel centres. The image is consumed; the caller restores it.
#ifndef ZEL_VECTORIZE_SKELETONTRACE_H
#define ZEL_VECTORIZE_SKELETONTRACE_H

#include <vector>

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"

// Junction positions waiting to start a line: pushed once per branch still
// to trace, used last in, first out, and searched from the oldest entry.
using JunctionStack = std::vector<POINT>;

// The first position of the list (in list order) that is an 8-neighbour of
// (x, y), (x, y) itself excluded.
BOOL FindAdjacentPoint(const JunctionStack &list, int x, int y, POINT *out);

// Traces the area (left, top, width, height) of an 8-bit (respectively
// 1-bit) image into new lines at the end of list. FALSE only when the image
// has another depth or no pixels. A cancel stops it between rows.
BOOL TraceSkeleton8(CRasterImage &image, CChainList *list, int left, int top, int width, int height);
BOOL TraceSkeleton1(CRasterImage &image, CChainList *list, int left, int top, int width, int height);

// Follows one skeleton line that starts at (x, y) into chain.
void TraceSkeletonLine8(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction);
void TraceSkeletonLine1(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction);

#endif
