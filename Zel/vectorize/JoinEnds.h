// Centre lines that join up where thinning left a line end short of the
// stroke it runs into.
#ifndef ZEL_VECTORIZE_JOINENDS_H
#define ZEL_VECTORIZE_JOINENDS_H

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"

// On the binary image: carries every free end of a centre line (one that
// meets no other line) on to the line its stroke runs into, where the end
// stops inside ink within about the stroke's width of that line and heads
// for it; the point reached becomes a vertex of both lines, as at a junction
// of the skeleton. Ends that stop as near the area's edge are carried
// straight on to its edge pixels. Thinning leaves such ends short where a
// stroke's ragged edge meets a thicker stroke. Runs on up to threads threads
// (0: every usable core); the result does not depend on their number.
void JoinEnds(const CRasterImage &image, const RECT &area, CChainList &lines, int threads = 0);

#endif
