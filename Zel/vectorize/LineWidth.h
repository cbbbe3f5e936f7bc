// Width of the drawn strokes under traced centre lines: across every segment
// at its midpoint the run of foreground pixels (non-zero in the first plane)
// is followed both ways, and a trimmed mean of these widths becomes the
// line's measured width.
#ifndef ZEL_VECTORIZE_LINEWIDTH_H
#define ZEL_VECTORIZE_LINEWIDTH_H

#include "platform/FloatSort.h"
#include "platform/WinTypes.h"

class CChain;
class CChainList;
struct CPointf;
struct CRasterImage;

// Measures every line of the list with a width preset to 1; a line that
// cannot be measured keeps its measured width. TRUE.
BOOL MeasureLineWidths(const CRasterImage &image, CChainList *list, int maxRun);
// The trimmed mean of the line's segment widths (degenerate segments
// skipped), at least 1. FALSE when the image has no pixels or the line has
// fewer than 3 points.
BOOL MeasureChainWidth(const CRasterImage &image, const CChain &line, int maxRun, int *width);
// The distance between the last foreground pixels met going across the
// segment from its midpoint, at most maxRun - 1 steps back and maxRun steps
// forward, at least 1. p1 receives the midpoint (callers pass copies).
// FALSE when the image has no pixels.
BOOL MeasureSegmentWidth(const CRasterImage &image, CPointf *p1, const CPointf *p2, int maxRun, float *width);
// Sorts the values and averages the middle 40 per cent (at least one value
// cut at each end), rounded; 1 when nothing remains or the mean is below 1.
int TrimmedMeanWidth(CQArray &values);

#endif
