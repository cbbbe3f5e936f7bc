// CChain: one vector line, an ordered list of float vertices in image pixel
// coordinates with the properties that travel with it (width, pen style, ID,
// colour, layer, measured width, attribute values), and the operations on
// one line: vertex editing, geometry queries and transforms.
//
// A line belongs to exactly one CChainList at a time (a temporary list may
// hold it without owning it). Copy and move are deleted so that no container
// or return silently duplicates or drops vertices: use CopyFrom for a full
// copy and NewWithPropertiesOf for a line that only shares the properties.
#ifndef ZEL_VECTOR_CHAIN_H
#define ZEL_VECTOR_CHAIN_H

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/TextFile.h"
#include "platform/WinTypes.h"
#include "geometry/Geometry.h"

// The smoothing's basis table (vector/Matrix.h).
template <class T> class CMatrix;
// The drawing surface and the view the drawing functions use (view/DrawingView.h).
class DrawContext;
class DrawingView;

// Archive layout markers of the line record.
constexpr int32_t kChainMarkerOld = 98765432; // float ID, no measured width or attributes
constexpr int32_t kChainMarker = 98765433;    // measured width and attributes
constexpr int32_t kChainMarkerRegion = 98765434; // and what the line is in a region export
constexpr int32_t kChainMarkerOutline = 98765435; // and the outline tracing's nesting

class PointChain;
class CTriangleList;

class CChain : public CObject {
    DECLARE_SERIAL(CChain)

public:
    CChain() = default;
    CChain(int width, float id, COLORREF color);
    ~CChain() override = default;

    CChain(const CChain &) = delete;
    CChain &operator=(const CChain &) = delete;
    CChain(CChain &&) = delete;
    CChain &operator=(CChain &&) = delete;

    // A new line with other's bounds, colour, ID, width, pen style, layer,
    // measured width, attribute values and region roles, and no vertices.
    static std::unique_ptr<CChain> NewWithPropertiesOf(const CChain &other);

    // --- Properties (read and written directly by the rest of the program) ---
    int m_width = 1;         // drawing width; also the margin of the bounds
    int m_penStyle = 0;      // the platform's pen style numbers (0 solid)
    float m_id = 0.0f;       // ID or elevation value
    RECT m_bounds{0, 0, 0, 0}; // what RecalcRect computes
    COLORREF m_color = 0x00FF00;
    int m_layer = 0;
    int m_measuredWidth = 1; // width measured by the vectorizer
    std::vector<std::string> m_attributes; // one value per attribute column of the list
    // What a closed line is when regions are written. An edge of a polygon
    // layer (made by Create Polygon Layer or CreatePolygons): the layer's
    // faces are found from all such lines of the list together. A ring of
    // a polygon read from a file (feature > 0): the rings with one feature
    // number are that polygon's outer rings and holes, written together and
    // with no other ring. Neither: a region by itself, nested with the other
    // plain rings as outer rings and holes.
    bool m_polygonEdge = false;
    int m_feature = 0;
    // The nesting the outline tracing found for a ring it traced: k on the
    // outer ring of the k-th region traced, -k on each of that region's
    // holes, 0 on any other line. A hole stays a hole of its outer ring
    // however smoothing moves the two.
    int m_outline = 0;

    // --- Copies ---
    // Vertices, bounds, colour, ID, width, layer, measured width,
    // attributes and region roles; the pen style stays (joining relies on it). On allocation
    // failure shows "CopyFrom, out of memory" and changes nothing; returns
    // FALSE then.
    BOOL CopyFrom(const CChain &other);
    // Empties the vertices and the bounds, then copies colour, ID, width,
    // layer, measured width, attributes and region roles (not the pen style).
    void CopyPropertiesFrom(const CChain &other);

    // --- Vertex access (indexes are checked: std::out_of_range) ---
    int GetCount() const { return static_cast<int>(m_points.size()); }
    bool IsEmpty() const { return m_points.empty(); }
    const std::vector<CPointf> &Points() const { return m_points; }
    // True when the line's bounds share area with r.
    bool MeetsRect(const RECT &r) const
    {
        RECT common;
        return IntersectRect(&common, &m_bounds, &r) != FALSE;
    }
    const CPointf &At(int index) const;
    CPointf GetPoint(int index) const { return At(index); }
    // The last vertex; std::out_of_range on an empty line.
    CPointf GetLastPoint() const;
    // Resizes the vertex array (new vertices (0, 0)) for SetPointAt.
    void SetSize(int count);
    void SetPointAt(int index, float x, float y);
    void AddPoint(float x, float y);
    void AddPoint(const CPointf &p) { AddPoint(p.x, p.y); }
    // Appends the centre of pixel (x, y): traced centre lines run through pixel centres.
    void AddPixelCentre(int x, int y) { AddPoint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f); }
    // Replaces all vertices.
    void SetPoints(std::vector<CPointf> points) { m_points = std::move(points); }

    // Recomputes the bounds: rounded vertices ((int)(v + 0.5)), inflated by
    // the width; all 0 without vertices.
    void RecalcRect();

    // --- Attribute values ---
    std::string GetAttribute(int column) const;
    void SetAttribute(int column, const std::string &value);
    void RemoveAttribute(int column);

    void Serialize(CArchive &ar) override;

    // --- Lines from traced points, triangulated transform (Zel/vector/ChainFrom.cpp) ---
    // Replaces the vertices by a traced point chain's points, its first
    // point appended to the point chain first when it is marked closed. TRUE.
    // Each vertex through the triangulation; a vertex it cannot map stays as
    // it is; nothing without a triangle list.
    void TransformByTriangles(const CTriangleList *triangles);

    // --- Vertex editing ---
    // Inserts into the nearest segment (appends below 2 vertices; nothing
    // when the point equals a vertex); recomputes the bounds.
    void InsertPoint(const CPointf &p);
    // Index at which p belongs; -1 when p equals a vertex; 0 before the first
    // vertex, the vertex count after the last.
    int FindInsertIndex(const CPointf &p) const;
    // Removes the nearest vertex when its truncated distance is below
    // maxDistance and returns the bounds before the removal; else empty.
    RECT DeleteNearestVertex(const CPointf &p, int maxDistance);
    BOOL DeletePoint(int index);
    void DeleteVerticesInRect(const RECT &r);
    BOOL RemoveLastPoints(int n);
    void ReplaceNode(const CPointf &p, int index);
    void Reverse();
    void Close();
    void Append(const CChain &other);
    // Two vertices closer than a thousandth of a pixel are one: sums of
    // floats (smoothing, spline ends, snapping) leave such pairs a float step
    // apart, and the exports' own arithmetic writes them as one point.
    static bool SameVertex(const CPointf &a, const CPointf &b)
    {
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
    }
    // Keeps one vertex of each run of SameVertex vertices: the first, or the
    // last where the run ends the line, so that both ends stay where they
    // are. The number of vertices removed; the bounds are not recomputed.
    int DropRepeatedVertices();
    BOOL Join(const CChain &other);
    // 0 when either line is empty; else 1 first-first, 2 first-last,
    // 3 last-first, 4 last-last.
    int FindNearestEndPair(const CChain &other) const;
    void JoinEnds(const CChain &other, int type);
    // Splits at p: this line keeps the vertices up to the split vertex,
    // receiver gets the rest starting with it (and this line's ID).
    BOOL Split(const CPointf &p, CChain &receiver);
    void MakeRectangle(const RECT &r);
    // The 72-step ellipse inscribed in r plus the closing vertex; a
    // zero-width or zero-height r is widened to 2 (the caller's r changes).
    void MakeEllipse(RECT &r);
    void SetOrientation(BOOL positive);

    // --- Geometry queries ---
    double GetLength() const;
    double GetArea() const;
    BOOL IsOrientationPositive() const;
    CPointf GetCentroid() const;
    // The centre, length and area of GetCentroid, GetLength and GetArea
    // after mapping every vertex (TransformPoints' types 3 and 4), all in
    // double precision: map coordinates such as northings in metres lose
    // their decimals in floats. Unmapped vertices for other types.
    struct Measures {
        double centreX = 0.0, centreY = 0.0, length = 0.0, area = 0.0;
    };
    Measures MappedMeasures(const double *a, const double *b, int type) const;
    BOOL IsClosed(int tolerance) const;
    BOOL IsClosedF(float tolerance) const;
    BOOL IsDuplicateOf(const CChain &other) const;
    BOOL ContainsPoint(const CPointf &p) const;
    BOOL IsLayerInList(const std::vector<int> *layers) const;
    BOOL PointInPolygon(const CPointf &p) const;
    BOOL ContainsChain(const CChain &other) const;
    BOOL CrossesRect(const RECT &r) const;
    BOOL FindSegmentCrossing(const CLineSegment &s, CPointf *point) const;
    // Extends s (the caller's segment changes) by up to maxExtension and
    // finds the crossing with this line nearest the segment's original end.
    BOOL FindExtensionHit(CLineSegment &s, float maxExtension, CPointf *point) const;
    int GetNearerEndIndex(const CPointf &p) const;
    int FindNearestEnd(const CPointf &p, int *distance) const;
    int FindNearestVertex(const CPointf &p, int *distance) const;
    BOOL FindNearestPointOnChain(const CPointf &p, CPointf *nearest, int *distance) const;
    float DistanceToPoint(const CPointf &p) const;
    float NearestVertexDistance(const CPointf &p) const;
    CPointf GetSecondDistinctPoint() const;
    CPointf GetSecondDistinctPointFromEnd() const;
    CRectf GetBoundsF() const;
    BOOL IsLengthInRange(int minimum, int maximum) const;
    // Least-squares y = slope x + intercept. Returns the kind: 0 too few
    // vertices, 1 vertical, 2 horizontal, 3 general.
    int FitLine(double *slope, double *intercept, double *r2) const;

    // --- Transforms (each ends with RecalcRect) ---
    void Offset(float dx, float dy);
    void OffsetAndScale(float dx, float dy, float sx, float sy);
    // type 3 affine (a0 x + a1 y + a2), type 4 bilinear (a0 x + a1 y + a2 x y + a3).
    void TransformPoints(const double *a, const double *b, int type);
    void TransformPointsWithOffset(const double *a, const double *b, int type, float ox, float oy);

    // --- Smoothing and generalisation (ChainSmooth.cpp) ---
    // Replaces the vertices by a cubic B-spline through every step-th vertex
    // and the last one, with nodes samples per span (at least 2). Fewer than
    // 3 vertices: nothing. The bounds stay. FALSE (line unchanged) only when
    // memory runs out.
    BOOL BSplineSmooth(int step, int nodes);
    // The most vertices BSplineSmooth(step, nodes) leaves on this line.
    uint64_t BSplineVertexCount(int step, int nodes) const;
    // The Cox-de Boor table N(order, i) at parameter u for the columns
    // first .. last (rows 0 .. order of those columns cleared first); the
    // table must have order + 1 rows and last + 2 columns, knots at least
    // last + order + 1 entries.
    static void ComputeBSplineBasis(float u, const std::vector<int> &knots, int last, int order, int first,
                                    CMatrix<float> &basis);
    // Removes vertices within the tolerance of the chord from the current
    // anchor; tolerance 0 means RemoveCollinearPoints. The bounds stay.
    void Generalize(float tolerance);
    // Removes repeated vertices and middle vertices of collinear triples
    // (a reversal of direction included).
    void RemoveCollinearPoints();
    // The same on vertices not yet in a line (a tracer's buffer, so that
    // the line gets only the vertices kept).
    static void RemoveCollinearPoints(std::vector<CPointf> &points);

    // --- Snapping (EndSnap.cpp) ---
    // The nearest end pair of this line p and r (FindNearestEndPair: (first,
    // first) 1, (first, last) 2, (last, first) 3, (last, last) 4, the first
    // of equals), when it lies within the squared tolerance and the line
    // turns there, from the direction arriving at the joint to the one
    // leaving it, by no more than angleLimit degrees; 0 otherwise. The
    // result is a JoinEnds type.
    int MatchEndsWithDirection(const CChain &r, float squaredTolerance, float angleLimit) const;
    // Moves every vertex of this line within distance of a vertex of q onto
    // it, or within distance of a segment of q onto its perpendicular foot
    // (the first segment that qualifies). Nothing unless the bounds, each
    // grown by distance, meet.
    void SnapVerticesOnto(const CChain &q, int distance);

    // --- Drawing (Zel/vector/ChainDraw.cpp) ---
    // Vertices go to the client through the view's ImageToClientPointf,
    // rounded (+0.5, truncated). The pen is max(w, 1) wide, w the measured
    // width while the view shows measured widths, else the width, times the
    // x scale in paper coordinates. ends: an arrow head at the last vertex
    // and a circle at the first; nodes: a cross at every vertex; label: the
    // ID ("%.3f" with asFloat, else "%d") at the middle vertex. FALSE when
    // the pen style is unknown.
    BOOL Draw(DrawContext &dc, DrawingView &view, BOOL ends, BOOL nodes, BOOL label, BOOL asFloat) const;
    void DrawLabel(DrawContext &dc, DrawingView &view, BOOL asFloat) const;
    // Draw, inverted, on the view window's own surface (drawing it twice
    // leaves no trace); FALSE without a view or surface.
    BOOL DrawInverted(DrawingView *view, BOOL ends, BOOL nodes, BOOL label, BOOL asFloat) const;
    // The polyline only, in the given colour and pen style (region outlines).
    BOOL DrawWithPen(DrawContext &dc, DrawingView &view, COLORREF color, int penStyle) const;
    // A polygon filled with the hatch of the line's layer (solid from hatch 6 on).
    BOOL DrawFilled(DrawContext &dc, DrawingView &view) const;
    // Vertices rounded, moved by (-x0, -y0) and scaled: vectors rendered as
    // an image, and printing (a circle at the first vertex, crosses at the
    // inner vertices with nodeCrosses).
    BOOL DrawScaled(DrawContext &dc, float sx, float sy, int x0, int y0) const;
    BOOL DrawForPrint(DrawContext &dc, float sx, float sy, int x0, int y0, BOOL nodeCrosses) const;

private:
    void CheckIndex(int index) const;

    std::vector<CPointf> m_points;
};

#endif
