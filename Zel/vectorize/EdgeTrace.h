// Outline tracing with the eight-direction neighbour walk.
//
// CEdgeTrace traces the outline of every foreground region (value 1 on 0) of
// a binary image into closed lines, marks each traced outline so that it is
// not traced twice, and simplifies it. CBoundaryTracer serves the line
// editor's Boundary Trace: from a clicked pixel it follows the outline of
// the region of equal value.
#ifndef ZEL_VECTORIZE_EDGETRACE_H
#define ZEL_VECTORIZE_EDGETRACE_H

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"

class CEdgeTrace {
public:
    // bits: the image's first plane, rows of (width + 7) / 8 bytes for 1 bit
    // per pixel (most significant bit first) or width bytes for 8.
    CEdgeTrace(unsigned char *bits, int width, int height, int bitsPerPixel, CChainList *list);
    virtual ~CEdgeTrace() = default;

    // Limits tracing to an inclusive rectangle: pixels outside it read as
    // background, so tracing an area gives the lines of the area cut out.
    void SetArea(const RECT &area);
    // Traces every region of value 1; every outline gets the ID id. Stops
    // early (TRUE, the outlines so far kept) when the person cancels.
    BOOL TraceAll(int id);
    // Follows one outline from a start pixel whose left neighbour is background.
    BOOL TraceOutline(int x, int y, CChain *chain);
    // 8 bits: the outline's pixels become 2. 1 bit: the outline's inside is cleared.
    void MarkTraced(CChain *chain);

    // Values as the tracer sees them: 0 background, 1 foreground, 2 traced
    // (8 bits only); outside the image 0.
    int Get(int x, int y) const;

private:
    void Set(int x, int y, int value);

    int m_width;
    int m_height;
    RECT m_area; // inclusive
    int m_bitsPerPixel;
    unsigned char *m_bits;
    CChainList *m_list;
};

class CBoundaryTracer {
public:
    CRasterImage *m_image = nullptr;
    int m_value = 0; // the region's value, set by TraceFromPoint

    // Appends to chain the outline of the region of the value at (x, y),
    // starting from an edge pixel of that region on row y. FALSE when there
    // is no image or chain, or no edge on the row.
    BOOL TraceFromPoint(int x, int y, CChain *chain);
};

#endif
