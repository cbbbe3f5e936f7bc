// The triangulated transform: the control points' sources, with estimated
// corners of the workspace, are joined into a Delaunay triangulation; each
// triangle carries the exact affine transform of its three vertices and maps
// the points inside it. Unlike the bilinear fit it passes exactly through
// every control point.
#ifndef ZEL_GEOREF_TRIANGLE_H
#define ZEL_GEOREF_TRIANGLE_H

#include <vector>

#include "georef/ControlPt.h"
#include "platform/DrawContext.h"
#include "platform/WinTypes.h"

// One triangle of control points. A triangle built for the inverse direction
// holds its vertices with source and target exchanged: its corners are map
// points and its transform maps map coordinates to pixels.
class CTriangle {
public:
    // Copies the vertices (exchanging source and target with inverse) and
    // computes the transform; on failure shows "Can not calculate
    // transformation parameters." and leaves the type 0.
    CTriangle(const CControlPt &p1, const CControlPt &p2, const CControlPt &p3, BOOL inverse);

    CControlPt m_vertex[3];
    double m_xCoef[3] = {0, 0, 0}; // output x = c0 x + c1 y + c2
    double m_yCoef[3] = {0, 0, 0}; // output y = d0 x + d1 y + d2
    int m_type = 0;                // 3 when the coefficients were computed

    // Inside or on an edge: the three orientations do not disagree in sign.
    BOOL ContainsPoint(double x, double y) const;
    // The same test on float copies of the point and the corners.
    BOOL ContainsPointf(float x, float y) const;
    void Map(double x, double y, double *outX, double *outY) const;
    void GetCentroid(double *cx, double *cy) const;
};

class CTriangleList {
public:
    CTriangleList() = default;
    CTriangleList(const CTriangleList &) = delete;
    CTriangleList &operator=(const CTriangleList &) = delete;
    ~CTriangleList();

    int GetCount() const { return static_cast<int>(m_triangles.size()); }
    bool IsEmpty() const { return m_triangles.empty(); }
    const CTriangle *GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_triangles[static_cast<size_t>(index)] : nullptr;
    }

    // Rebuilds the list from the control points and the workspace corners,
    // forward (pixel to map) or inverse (map to pixel). FALSE, with the list
    // empty, for fewer than 3 points, no memory, a triangle whose transform
    // cannot be computed ("Reselect control points." after the triangle's own
    // message), or when no triangle comes out at all (all points on a line).
    BOOL Triangulate(const CControlPtList &points, const RECT &workspace, BOOL inverse);

    // Maps a point through the first triangle that contains it, else through
    // the triangle with the nearest centroid (squared distance below
    // 99999999). FALSE, outputs unchanged, when neither exists.
    BOOL MapPoint(double x, double y, double *outX, double *outY) const;
    // The same for an integer pixel; the containment test runs in float.
    BOOL MapPixel(int x, int y, double *outX, double *outY) const;

    void RemoveAll();
    // Constructs a triangle and appends it; null when memory runs out.
    CTriangle *AddTriangle(const CControlPt &p1, const CControlPt &p2, const CControlPt &p3, BOOL inverse);
    // First of equal distances; null for an empty list or none within the limit.
    const CTriangle *FindNearestCentroid(double x, double y) const;

    // The edges of every triangle (its corners in the input space).
    void Draw(DrawContext &dc, const ImageToClientFn &imageToClient) const;

private:
    std::vector<CTriangle *> m_triangles;
};

// The straightforward triangulation search over all triples, kept as the
// reference that the faster search in Triangulate must match: the accepted
// triples (i, j, k) of the n vertices in list order. FALSE when memory runs
// out.
BOOL FindDelaunayTriplesReference(const std::vector<double> &x, const std::vector<double> &y,
                                  std::vector<int> *triples);
// The search Triangulate uses; the same triples in the same order.
BOOL FindDelaunayTriples(const std::vector<double> &x, const std::vector<double> &y, std::vector<int> *triples);

#endif
