// Outline tracing with the eight-direction neighbour walk.
//
// CEdgeTrace traces the outline of every foreground region (value 1 on 0) of
// a binary image into closed lines, marks each traced outline so that it is
// not traced twice, and simplifies it. CBoundaryTracer serves the line
// editor's Boundary Trace: from a clicked pixel it follows the outline of
// the region of equal value.
#ifndef ZEL_VECTORIZE_EDGETRACE_H
#define ZEL_VECTORIZE_EDGETRACE_H

#include <cstdint>
#include <memory>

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
    // Traces every region of value 1, its holes and the islands in them;
    // every outline gets the ID id. 1-bit pixels give the outlines of the
    // same pixels stored a byte each: the caller's bits are only read, and
    // traced pixels are marked in a bit plane of the tracer's own. Stops
    // early (TRUE, the outlines so far kept) when the person cancels.
    BOOL TraceAll(int id);
    // Follows one outline from a start pixel whose left neighbour is background.
    BOOL TraceOutline(int x, int y, CChain *chain);
    // The outline's pixels become 2 (8 bits), or are marked traced (1 bit).
    void MarkTraced(CChain *chain);

    // Values of the pixels as the tracer sees them: 0 background, 1
    // foreground, 2 traced; outside the area 0.
    int Get(int x, int y) const;

private:
    void Set(int x, int y, int value);
    BOOL TraceAllBits(int id);
    // One outline from its start pixel, as a new line of the list; FALSE when memory is short.
    BOOL TraceOutlineFrom(int x, int y, int id);
    // The plane of traced marks of 1-bit pixels: one bit per pixel of the
    // area, bit i of a row's word k for the pixel 64 k + i right of the
    // area's left edge; each row ends in a word that stays 0.
    bool HaveTracedPlane();
    bool IsTraced(int x, int y) const
    {
        const int64_t i = x - m_area.left;
        return (m_traced[(y - m_area.top) * m_tracedWords + (i >> 6)] >> (i & 63)) & 1;
    }

    int m_width;
    int m_height;
    RECT m_area; // inclusive
    int m_bitsPerPixel;
    unsigned char *m_bits;
    int64_t m_stride; // bytes per row

    CChainList *m_list;
    std::unique_ptr<uint64_t[]> m_traced;
    int64_t m_tracedWords = 0;
};

class CBoundaryTracer {
public:
    const CRasterImage *m_image = nullptr;
    int m_value = 0; // the region's value, set by TraceFromPoint

    // Appends to chain the outline of the region of the value at (x, y),
    // starting from an edge pixel of that region on row y. FALSE when there
    // is no image or chain, or no edge on the row.
    BOOL TraceFromPoint(int x, int y, CChain *chain);
};

#endif
