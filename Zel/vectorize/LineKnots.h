// Knots of the centre lines' network, untied on the binary image they were
// traced from. Thinning leaves the junctions of thick strokes as small
// clumps, and the lines that meet there can knot: a short line that leaves
// a junction and comes back to it, two lines between the same two
// junctions, a junction that only two lines meet. Where such a knot holds
// no paper, it is ink that one node or one line stands for.
#ifndef ZEL_VECTORIZE_LINEKNOTS_H
#define ZEL_VECTORIZE_LINEKNOTS_H

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"

// The longest knot, round: a closed line or two lines between the same two
// places that are shorter together than this, with no paper inside, are a
// knot. Longer ones are left as they are (no trace makes them).
const double kLongestKnot = 48.0;

// Whether some paper pixel of the area (one that is 0 in the binary image,
// but for a pinhole, or any pixel outside the area) has its centre inside
// the closed ring of points or on it.
bool PaperInRing(const CRasterImage &binary, const RECT &area, const std::vector<CPointf> &ring);

// Unties the knots of the lines (their ends meet exactly where they share a
// junction), on the binary image of the area:
// - a closed line shorter than kLongestKnot with no paper inside goes;
// - of two lines between the same two places, shorter together than
//   kLongestKnot with no paper between them, the longer goes (of equal
//   ones the later);
// - then the lines that meet at a place where no other line ends (a kept
//   closed line starting there ends there twice) are joined into one, at the place of the first of them in the list, its direction
//   kept, collinear vertices dropped and its width measured anew (maxRun as
//   MeasureLineWidths takes it).
// Lines keep their order. The result does not depend on the number of
// threads (0: every usable core).
void UntieKnots(const CRasterImage &binary, const RECT &area, CChainList &lines, int maxRun, int threads = 0);

#endif
