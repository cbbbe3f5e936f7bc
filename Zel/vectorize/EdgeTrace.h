// Outline tracing with the eight-direction neighbour walk.
//
// CEdgeTrace traces the outline of every foreground region (value 1 on 0) of
// a binary image into closed lines, its holes included, and simplifies them.
// A start pixel is foreground with background on its left and foreground on
// its right; the outline it starts is that between its region and the
// background on its left. Every walk marks the left side of each pixel it
// passes with background there, so a start whose left side is marked lies
// on an outline traced already: each outline is traced once, from its first
// start in scan order, whatever other outlines pass the same pixels (a wall
// of one or two pixels between a hole and the outside). CBoundaryTracer serves the line
// editor's Boundary Trace: from a clicked pixel it follows the outline of
// the region of equal value.
#ifndef ZEL_VECTORIZE_EDGETRACE_H
#define ZEL_VECTORIZE_EDGETRACE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/WinTypes.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"

class CHandedWork;

class CZelProgress;

class CEdgeTrace {
public:
    // bits: the image's first plane, rows of (width + 7) / 8 bytes for 1 bit
    // per pixel (most significant bit first) or width bytes for 8.
    CEdgeTrace(unsigned char *bits, int width, int height, int bitsPerPixel, CChainList *list);
    virtual ~CEdgeTrace() = default;

    // Limits tracing to an inclusive rectangle: pixels outside it read as
    // background, so tracing an area gives the lines of the area cut out.
    void SetArea(const RECT &area);
    // Threads of the trace (1-bit pixels: from four on, the scan in bands;
    // otherwise they bound and simplify while this thread scans): 0 (the
    // default) see Threads(). The lines do not depend on it.
    void SetThreads(int threads) { m_threads = threads; }
    // The threads a trace uses: those set, or by default every usable core
    // up to one for every million pixels of the area.
    int Threads() const;
    // Rows of a band when four or more threads scan 1-bit pixels in bands:
    // 0 (the default) chosen from the area's height. The lines do not
    // depend on it.
    void SetBandRows(int rows) { m_bandRows = rows; }
    // Starts of outlines leaving it that a band may set aside before it is
    // scanned again by the single scan instead: 0 (the default) one for
    // every 64 pixels of the band, at least 4096. The lines do not depend on it.
    void SetMaxWaitingStarts(int64_t starts) { m_maxWaiting = starts; }
    // Bands that the last TraceAll scanned as the single scan does, after
    // too many of their outlines had left them.
    int64_t SerialBands() const { return m_serialBands; }
    // Traces every region of value 1, its holes and the islands in them;
    // every outline gets the ID id. 1-bit pixels give the outlines of the
    // same pixels stored a byte each: the caller's bits are only read, and
    // traced pixels are marked in a bit plane of the tracer's own. Stops
    // early (TRUE, the outlines so far kept) when the person cancels.
    BOOL TraceAll(int id);
    // The same lines from the plain scan: every pixel read through Get, each
    // outline walked, bounded, marked and simplified before the scan goes
    // on. The measure of the faster ways above.
    BOOL TraceAllReference(int id);
    // Follows one outline from a start pixel whose left neighbour is
    // background, until the walk would leave the start pixel the way it
    // first did (an outline may pass its start pixel twice). The left side
    // of each pixel passed with background there is marked.
    BOOL TraceOutline(int x, int y, CChain *chain);
    // The outline's pixels become 2 (8 bits); 1-bit pixels are left as
    // they are (the walk marked what later starts are judged by).
    void MarkTraced(CChain *chain);

    // Values of the pixels as the tracer sees them: 0 background, 1
    // foreground, 2 traced (8 bits: a pixel of a traced outline; 1 bit: a
    // pixel whose left side a traced outline passed); outside the area 0.
    int Get(int x, int y) const;

private:
    bool IsInk(int x, int y) const
    {
        const int v = Get(x, y);
        return v == 1 || v == 2;
    }
    // A start pixel whose left side no traced outline passed.
    bool IsStart(int x, int y) const;
    BOOL TraceAllBits(int id);
    BOOL TraceAllBytes(int id, bool reference);
    // One outline from its start pixel, as a new line of the list; FALSE
    // when memory is short. The reference finishes it at once; otherwise it
    // waits in m_unfinished for FinishLines.
    BOOL TraceOutlineFrom(int x, int y, int id, bool reference);
    // The walk of TraceOutline on 1-bit pixels: the eight neighbours read as
    // one byte, the next step from a table, the left sides passed marked as
    // they are; the points go to m_walk.
    void WalkBits(int x0, int y0);
    // The same into points; false when the walk gets stuck.
    bool WalkBitsTo(int x0, int y0, std::vector<CPointf> &points);
    // How a walk ended: Joined, it passed a left side marked in the plane.
    enum class WalkEnd { Closed, Left, Joined, Stuck };
    // The walk from (x0, y0) into points; the pixels whose left side it
    // passes go to wests (when given) and, unless InRows, are marked in
    // plane (when given). InRows: the walk stops when it would leave rows
    // top..bottom (Left, the step out not among the points) or passes a
    // left side marked in plane (Joined).
    template <bool InRows>
    WalkEnd WalkRows(int x0, int y0, int top, int bottom, uint64_t *plane, std::vector<CPointf> &points,
                     std::vector<CPointf> *wests = nullptr);
    // The scan split into bands of rows on several threads.
    struct Band;
    class BandJudge; // the bands' starts judged in scan order
    BOOL ScanBands(int id, int threads, CZelProgress &progress);
    void ScanBand(Band &band, const CChain &like, const std::atomic<bool> &stop);
    bool IsMarked(const uint64_t *plane, int x, int y) const
    {
        const int64_t i = x - m_area.left;
        return (plane[(y - m_area.top) * m_tracedWords + (i >> 6)] >> (i & 63)) & 1;
    }
    void Mark(uint64_t *plane, int x, int y)
    {
        const int64_t i = x - m_area.left;
        plane[(y - m_area.top) * m_tracedWords + (i >> 6)] |= uint64_t{1} << (i & 63);
    }
    class RowWords;
    BOOL ScanBits(int id, CZelProgress &progress);
    // The start pixels of rows yFirst..yLast (on row yFirst those from
    // xFirst on) in scan order, each judged by the marks in m_traced as they
    // stand when the scan reaches it: row(y) before each row and take(x, y)
    // for each start, either false to stop. 0 when every row was scanned,
    // 1 when row stopped it, 2 when take did.
    template <class Row, class Take> int ScanRows(int yFirst, int xFirst, int yLast, Row row, Take take);
    // Batches of traced lines at most waiting for another thread to finish
    // them: enough for every thread.
    static constexpr size_t kWaitingBatches = 64;
    // The unfinished lines to another thread (or finished here when no
    // thread takes them).
    void HandOff();
    void FinishBatch(const std::vector<CChain *> &lines);
    // The eight neighbours of (x, y) as bits 0..7 in direction order, read
    // pixel by pixel (for the area's edge).
    unsigned NeighboursAtEdge(int x, int y) const;
    bool IsBitSet(int x, int y) const
    {
        return x >= m_area.left && y >= m_area.top && x <= m_area.right && y <= m_area.bottom &&
               ((m_bits[y * m_stride + (x >> 3)] >> (7 - (x & 7))) & 1);
    }
    // Bounds and simplification of the unfinished lines, on every thread.
    void FinishLines();
    // The plane of the marks of the pixels whose left side a traced outline
    // passed: one bit per pixel of the area, bit i of a row's word k for
    // the pixel 64 k + i right of the area's left edge; each row ends in a
    // word that stays 0.
    bool HaveTracedPlane();
    void MarkWest(int x, int y)
    {
        if (m_traced)
            Mark(m_traced.get(), x, y);
    }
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
    int m_threads = 0;
    int m_bandRows = 0;
    int64_t m_maxWaiting = 0;
    int64_t m_serialBands = 0;
    bool m_oneThread = false; // the trace under way has one thread
    std::vector<CChain *> m_unfinished; // traced lines not yet bounded and simplified
    int64_t m_unfinishedPoints = 0;
    std::vector<CPointf> m_walk; // the points of the walk under way
    CHandedWork *m_batches = nullptr; // the other threads finish the batches handed to them
    // Left sides marked by the band scan: first by the outlines that leave
    // their band (tentative), then by the outlines taken across bands.
    std::unique_ptr<uint64_t[]> m_crossing;
    std::atomic<bool> m_memoryShort{false}; // a line was left unsimplified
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
