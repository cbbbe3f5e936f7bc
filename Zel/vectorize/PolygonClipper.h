// Boolean operations on polygons made of closed contours with double
// vertices, by a scan-beam sweep: the plane is cut into horizontal beams at
// every vertex height, the edges spanning a beam are kept ordered by x, their
// crossings inside a beam are handled from the bottom up, and result contours
// grow from local minima and close at local maxima.
//
// Inside-ness is the even-odd rule over all contours of one polygon; hole
// flags of the inputs are never read. A contour is closed implicitly (its
// last vertex joins its first; a repeated closing vertex is harmless) and may
// run in either direction.
//
// Plain records and free functions, no dependence on the rest of the program.
#ifndef ZEL_VECTORIZE_POLYGONCLIPPER_H
#define ZEL_VECTORIZE_POLYGONCLIPPER_H

struct ContourVertex {
    double x;
    double y;
};

struct ContourEntry {
    int vertexCount;
    ContourVertex *vertices; // malloc'ed by whoever fills the record
};

// Filled and freed by its users; FreePolygon frees what the clipper allocated.
struct ContourPolygon {
    int contourCount;      // 0 for an empty polygon
    int *holeFlags;        // one per contour: 1 hole, 0 outer; written in results only
    ContourEntry *contours;
};

enum ClipOperation {
    CLIP_DIFFERENCE = 0,   // subject minus clip
    CLIP_INTERSECTION = 1,
    CLIP_XOR = 2,
    CLIP_UNION = 3
};

// Writes the result of the operation into *result (all arrays newly
// allocated, or count 0 with null arrays). The inputs are left as they were.
// The result may be the subject or the clip record: that input is freed once
// it has been read. Coordinates are compared exactly except where bundling and
// crossing tests allow the double-precision epsilon. Contours holding a
// non-finite coordinate, a negative vertex count or no vertex array are left
// out. When memory runs out the result is empty (still well formed).
void ClipPolygons(int operation, ContourPolygon *subject, ContourPolygon *clip, ContourPolygon *result);
// The same, telling whether it ran to the end: 0 when memory ran out (the
// result is then empty), 1 otherwise.
int TryClipPolygons(int operation, ContourPolygon *subject, ContourPolygon *clip, ContourPolygon *result);

// Frees each contour's vertices, the hole flags and the contour array; the
// record becomes empty.
void FreePolygon(ContourPolygon *polygon);

// Tests only: makes the n-th work allocation of the clipper from now fail
// (0 turns it off).
void ClipInjectAllocFailure(long n);

#endif
