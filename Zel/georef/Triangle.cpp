#include "georef/Triangle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "pixkit.h"
#include "platform/UiServices.h"

namespace {

// A point farther than this (squared) from every centroid is not mapped.
constexpr double kCentroidLimitSquared = 99999999.0;

// Twice the signed area of P, A, B in the term order the mapping has always
// used; points on an edge give exactly 0 and belong to both neighbours.
inline double Orientation(double px, double py, double ax, double ay, double bx, double by)
{
    return px * ay - py * ax + py * bx - px * by + ax * by - ay * bx;
}

inline float Orientationf(float px, float py, float ax, float ay, float bx, float by)
{
    return px * ay - py * ax + py * bx - px * by + ax * by - ay * bx;
}

template <class T> bool SameSide(T a, T b, T c)
{
    return (a <= 0 && b <= 0 && c <= 0) || (a >= 0 && b >= 0 && c >= 0);
}

// The triple (i, j, k) as the search forms it: the normal of the plane
// through the three lifted points; a candidate only when zn < 0.
struct Normal {
    double xn, yn, zn;
};

inline Normal TripleNormal(const double *X, const double *Y, const double *Z, int i, int j, int k)
{
    Normal n;
    n.xn = (Y[j] - Y[i]) * (Z[k] - Z[i]) - (Y[k] - Y[i]) * (Z[j] - Z[i]);
    n.yn = (X[k] - X[i]) * (Z[j] - Z[i]) - (X[j] - X[i]) * (Z[k] - Z[i]);
    n.zn = (X[j] - X[i]) * (Y[k] - Y[i]) - (X[k] - X[i]) * (Y[j] - Y[i]);
    return n;
}

// True when m lies strictly inside the circumcircle of the triple, or the
// test is undefined (NaN): either rejects the triple.
inline bool Rejects(const double *X, const double *Y, const double *Z, int i, const Normal &n, int m)
{
    const double v = (X[m] - X[i]) * n.xn + (Y[m] - Y[i]) * n.yn + (Z[m] - Z[i]) * n.zn;
    return !(v <= 0);
}

bool Lift(const std::vector<double> &x, const std::vector<double> &y, std::vector<double> *z)
{
    try {
        z->resize(x.size());
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (size_t i = 0; i < x.size(); i++)
        (*z)[i] = x[i] * x[i] + y[i] * y[i];
    return true;
}

// Runs a triple search over the lifted points; FALSE (and no triples) when
// the coordinates do not pair up or memory runs out.
template <class Search>
BOOL RunTripleSearch(const std::vector<double> &x, const std::vector<double> &y, std::vector<int> *triples,
                     Search search)
{
    triples->clear();
    if (x.size() != y.size() || x.size() > 0x7FFFFFFF)
        return FALSE;
    std::vector<double> z;
    if (!Lift(x, y, &z))
        return FALSE;
    try {
        search(static_cast<int>(x.size()), x.data(), y.data(), z.data());
    } catch (const std::bad_alloc &) {
        triples->clear();
        return FALSE;
    }
    return TRUE;
}

// Forms every candidate triple (i, j, k) with j, k after i, and keeps those
// that accepts(j, k, normal) lets through, in the order they are formed.
template <class Accepts>
void AddTriplesFrom(int i, int n, const double *X, const double *Y, const double *Z, std::vector<int> *triples,
                    Accepts accepts)
{
    for (int j = i + 1; j < n; j++)
        for (int k = i + 1; k < n; k++) {
            if (k == j)
                continue;
            const Normal nm = TripleNormal(X, Y, Z, i, j, k);
            if (!(nm.zn < 0))
                continue;
            if (accepts(j, k, nm)) {
                triples->push_back(i);
                triples->push_back(j);
                triples->push_back(k);
            }
        }
}

} // namespace

BOOL FindDelaunayTriplesReference(const std::vector<double> &x, const std::vector<double> &y,
                                  std::vector<int> *triples)
{
    return RunTripleSearch(x, y, triples, [&](int n, const double *X, const double *Y, const double *Z) {
        for (int i = 0; i <= n - 3; i++)
            AddTriplesFrom(i, n, X, Y, Z, triples, [&](int j, int k, const Normal &nm) {
                for (int m = 0; m < n; m++)
                    if (m != i && m != j && m != k && Rejects(X, Y, Z, i, nm, m))
                        return false;
                return true;
            });
    });
}

// The same triples as the reference: a triple is accepted exactly when no
// vertex rejects it, whatever order the vertices are tried in, so only the
// order of the tests changes. Most triples are rejected by the vertex that
// rejected the previous one, or by a near neighbour of vertex i, which
// brings the search from the fourth power of n close to the third.
BOOL FindDelaunayTriples(const std::vector<double> &x, const std::vector<double> &y, std::vector<int> *triples)
{
    return RunTripleSearch(x, y, triples, [&](int n, const double *X, const double *Y, const double *Z) {
        std::vector<int> order(static_cast<size_t>(n));
        std::vector<double> distance(static_cast<size_t>(n));
        for (int i = 0; i <= n - 3; i++) {
            // Vertices by their distance from vertex i.
            for (int m = 0; m < n; m++) {
                order[static_cast<size_t>(m)] = m;
                const double dx = X[m] - X[i], dy = Y[m] - Y[i];
                const double d = dx * dx + dy * dy;
                // NaN last, so that the order stays a strict weak one.
                distance[static_cast<size_t>(m)] = std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
            }
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return distance[static_cast<size_t>(a)] < distance[static_cast<size_t>(b)];
            });
            int lastRejecter = -1;
            AddTriplesFrom(i, n, X, Y, Z, triples, [&](int j, int k, const Normal &nm) {
                if (lastRejecter >= 0 && lastRejecter != i && lastRejecter != j && lastRejecter != k &&
                    Rejects(X, Y, Z, i, nm, lastRejecter))
                    return false;
                for (int m : order) {
                    if (m == i || m == j || m == k)
                        continue;
                    if (Rejects(X, Y, Z, i, nm, m)) {
                        lastRejecter = m;
                        return false;
                    }
                }
                return true;
            });
        }
    });
}

// ---------------------------------------------------------------------------
// CTriangle

CTriangle::CTriangle(const CControlPt &p1, const CControlPt &p2, const CControlPt &p3, BOOL inverse)
{
    const CControlPt *src[3] = {&p1, &p2, &p3};
    TransformPair pairs[3];
    for (int i = 0; i < 3; i++) {
        CControlPt &v = m_vertex[i];
        if (inverse) {
            v.m_sourceX = src[i]->m_targetX;
            v.m_sourceY = src[i]->m_targetY;
            v.m_targetX = src[i]->m_sourceX;
            v.m_targetY = src[i]->m_sourceY;
        } else {
            v.CopyFrom(*src[i]);
        }
        pairs[i].sourceX = v.m_sourceX;
        pairs[i].targetX = v.m_targetX;
        pairs[i].sourceY = v.m_sourceY;
        pairs[i].targetY = v.m_targetY;
    }
    const int order = 3;
    if (GetTransform(pairs, 3, m_xCoef, m_yCoef, &order)) {
        m_type = 3;
    } else {
        m_type = 0;
        Ui().Message("Can not calculate transformation parameters.", MsgIcon::None);
    }
}

BOOL CTriangle::ContainsPoint(double x, double y) const
{
    const CControlPt &a = m_vertex[0], &b = m_vertex[1], &c = m_vertex[2];
    const double o1 = Orientation(x, y, a.m_sourceX, a.m_sourceY, b.m_sourceX, b.m_sourceY);
    const double o2 = Orientation(x, y, b.m_sourceX, b.m_sourceY, c.m_sourceX, c.m_sourceY);
    const double o3 = Orientation(x, y, c.m_sourceX, c.m_sourceY, a.m_sourceX, a.m_sourceY);
    return SameSide(o1, o2, o3) ? TRUE : FALSE;
}

BOOL CTriangle::ContainsPointf(float x, float y) const
{
    float vx[3], vy[3];
    for (int i = 0; i < 3; i++) {
        vx[i] = static_cast<float>(m_vertex[i].m_sourceX);
        vy[i] = static_cast<float>(m_vertex[i].m_sourceY);
    }
    const float o1 = Orientationf(x, y, vx[0], vy[0], vx[1], vy[1]);
    const float o2 = Orientationf(x, y, vx[1], vy[1], vx[2], vy[2]);
    const float o3 = Orientationf(x, y, vx[2], vy[2], vx[0], vy[0]);
    return SameSide(o1, o2, o3) ? TRUE : FALSE;
}

void CTriangle::Map(double x, double y, double *outX, double *outY) const
{
    *outX = m_xCoef[0] * x + m_xCoef[1] * y + m_xCoef[2];
    *outY = m_yCoef[0] * x + m_yCoef[1] * y + m_yCoef[2];
}

void CTriangle::GetCentroid(double *cx, double *cy) const
{
    *cx = (m_vertex[0].m_sourceX + m_vertex[1].m_sourceX + m_vertex[2].m_sourceX) / 3.0;
    *cy = (m_vertex[0].m_sourceY + m_vertex[1].m_sourceY + m_vertex[2].m_sourceY) / 3.0;
}

// ---------------------------------------------------------------------------
// CTriangleList

CTriangleList::~CTriangleList()
{
    RemoveAll();
}

void CTriangleList::RemoveAll()
{
    for (CTriangle *t : m_triangles)
        delete t;
    m_triangles.clear();
}

CTriangle *CTriangleList::AddTriangle(const CControlPt &p1, const CControlPt &p2, const CControlPt &p3,
                                      BOOL inverse)
{
    CTriangle *t = new (std::nothrow) CTriangle(p1, p2, p3, inverse);
    if (!t)
        return nullptr;
    try {
        m_triangles.push_back(t);
    } catch (const std::bad_alloc &) {
        delete t;
        return nullptr;
    }
    return t;
}

BOOL CTriangleList::Triangulate(const CControlPtList &points, const RECT &workspace, BOOL inverse)
{
    RemoveAll();
    if (points.GetCount() < 3)
        return FALSE;
    CControlPtList work(points);
    if (work.GetCount() != points.GetCount())
        return FALSE;
    work.AddWorkspaceCorners(workspace);

    // The triangulation always runs on the sources, also for the inverse.
    std::vector<double> x, y;
    std::vector<int> triples;
    try {
        x.reserve(static_cast<size_t>(work.GetCount()));
        y.reserve(static_cast<size_t>(work.GetCount()));
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    for (const CControlPt *pt : work) {
        x.push_back(pt->m_sourceX);
        y.push_back(pt->m_sourceY);
    }
    if (!FindDelaunayTriples(x, y, &triples))
        return FALSE;

    for (size_t t = 0; t + 2 < triples.size(); t += 3) {
        CTriangle *tri = AddTriangle(*work.GetAt(triples[t]), *work.GetAt(triples[t + 1]),
                                     *work.GetAt(triples[t + 2]), inverse);
        if (!tri) {
            RemoveAll();
            return FALSE;
        }
        if (tri->m_type == 0) {
            Ui().Message("Reselect control points.", MsgIcon::None);
            RemoveAll();
            return FALSE;
        }
    }
    // No triangle at all (every vertex on one line) maps nothing: a failure.
    return IsEmpty() ? FALSE : TRUE;
}

const CTriangle *CTriangleList::FindNearestCentroid(double x, double y) const
{
    const CTriangle *best = nullptr;
    double bestDistance = kCentroidLimitSquared;
    for (const CTriangle *t : m_triangles) {
        double cx, cy;
        t->GetCentroid(&cx, &cy);
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d < bestDistance) {
            bestDistance = d;
            best = t;
        }
    }
    return best;
}

namespace {

// Maps (x, y) by the first triangle that contains it, by the nearest
// centroid's when none does; FALSE when no triangle is near enough.
template <class T, class Contains>
BOOL MapWith(const std::vector<CTriangle *> &triangles, const CTriangleList &list, T x, T y, double *outX,
             double *outY, Contains contains)
{
    for (const CTriangle *t : triangles)
        if (contains(t)) {
            t->Map(x, y, outX, outY);
            return TRUE;
        }
    const CTriangle *nearest = list.FindNearestCentroid(x, y);
    if (!nearest)
        return FALSE;
    nearest->Map(x, y, outX, outY);
    return TRUE;
}

} // namespace

BOOL CTriangleList::MapPoint(double x, double y, double *outX, double *outY) const
{
    return MapWith(m_triangles, *this, x, y, outX, outY,
                   [&](const CTriangle *t) { return t->ContainsPoint(x, y); });
}

BOOL CTriangleList::MapPixel(int x, int y, double *outX, double *outY) const
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return MapWith(m_triangles, *this, x, y, outX, outY,
                   [&](const CTriangle *t) { return t->ContainsPointf(fx, fy); });
}

void CTriangleList::Draw(DrawContext &dc, const ImageToClientFn &imageToClient) const
{
    if (!imageToClient)
        return;
    Pen pen;
    pen.style = PenStyle::Solid;
    pen.width = 1;
    pen.colour = RGB(50, 50, 250);
    dc.SetPen(pen);
    for (const CTriangle *t : m_triangles) {
        POINT p[3];
        for (int i = 0; i < 3; i++) {
            const CPointf c = imageToClient(t->m_vertex[i].SourcePointf());
            p[i].x = RoundToInt(c.x);
            p[i].y = RoundToInt(c.y);
        }
        dc.Line(p[0].x, p[0].y, p[1].x, p[1].y);
        dc.Line(p[1].x, p[1].y, p[2].x, p[2].y);
        dc.Line(p[2].x, p[2].y, p[0].x, p[0].y);
    }
}
