// CEdgeTable: a scan-line filler over the raster image. The edges of closed
// lines are sorted into one bucket per scan line (image row, absolute y); an
// active edge list is carried down the image and on every row the spans
// between pairs of active edges, ordered by x, lie inside. Inside-ness is the
// even-odd rule over all lines of the table together.
//
// Used as the vectorizer's region-of-interest mask, for the crop by ROI and
// to clear the inside of a traced outline. Construct, Init, add the lines,
// run one fill, destroy. The fills work on 1-bit and 8-bit images.
#ifndef ZEL_VECTORIZE_EDGETABLE_H
#define ZEL_VECTORIZE_EDGETABLE_H

#include <vector>

#include "platform/WinTypes.h"

class CChain;
class CChainList;
struct CRasterImage;

class CEdgeTable {
public:
    CEdgeTable() = default;
    ~CEdgeTable() = default;
    CEdgeTable(const CEdgeTable &) = delete;
    CEdgeTable &operator=(const CEdgeTable &) = delete;

    // count empty buckets (scan lines 0 .. count - 1); forgets earlier edges.
    // FALSE when the buckets cannot be had (the table is then empty).
    BOOL Init(int count);
    // Adds the edges of every line of more than 2 points. An open line is
    // closed in place (the caller's line changes). Stops adding when memory
    // runs out.
    void AddChains(CChainList *list);
    void AddChain(CChain &line);

    // Pixels outside the polygons become 0; inside, 8-bit samples are ANDed
    // with 1 (the vectorizer's 0/1 image keeps its values). FALSE when the
    // row buffer cannot be had or the image is not 1-bit or 8-bit with pixels.
    BOOL ClearOutsidePolygons(CRasterImage *image);
    // Pixels outside the polygons become the image's white, in every plane,
    // with a progress bar. FALSE as above.
    BOOL FillOutsidePolygons(CRasterImage *image);
    // Clears the pixels inside the polygons of a 1-bit image with value 0;
    // 8-bit rows are ANDed with value inside and with 1 outside. FALSE as above.
    BOOL FillInsidePolygons(CRasterImage *image, int value);

    int GetLineCount() const { return m_count; }
    int GetLastLine() const { return m_lastLine; }

private:
    enum class Fill { ClearOutside, FillOutside, FillInside };

    struct Edge {
        int endLine;   // the scan line at which the edge leaves
        float x;       // x on its start line
        float dxPerLine;
        int next;      // next edge of the same bucket, -1 at the end
    };

    struct ActiveEdge {
        int endLine;
        float x;
        float dxPerLine;
    };

    void AddSegment(int x0, int y0, int x1, int y1);
    BOOL Scan(CRasterImage *image, Fill fill, int value);
    // The rows of the image as Scan fills them, outside and between edges.
    class RowFill;
    // The active edges from row to row (their room reserved), each row
    // filled as the edges say; std::bad_alloc as Scan's failure.
    void ScanRows(RowFill &rows, int height, std::vector<ActiveEdge> &active, std::vector<ActiveEdge> &entering) const;
    static void SortByX(std::vector<ActiveEdge> &active);
    bool BucketEmpty(int line) const;

    std::vector<int> m_buckets; // first edge of each scan line, -1 for none
    std::vector<Edge> m_edges;
    int m_count = 0;
    int m_lastLine = 0;
    int m_firstLine = 2147483647; // the first line holding an edge
};

#endif
