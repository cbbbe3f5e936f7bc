// Smoothing and generalisation of one line, and their forms over a list.
//
// The B-spline evaluates its parameter in 32-bit floats on purpose: the
// sample positions, the samples dropped on knots and the zero-length last
// span all follow from that, and stored projects were smoothed that way.

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/UiHelpers.h"
#include "vector/Chain.h"
#include "vector/ChainList.h"
#include "vector/LayerEdges.h"
#include "geometry/Matrix.h"

namespace {

constexpr int kSplineOrder = 4;

// Columns of the basis table worth computing for the span starting at
// control point q. Inside span j = q + k - 1 only N(1, j) can be non-zero,
// so N(e, i) vanishes outside j - e + 1 .. j, and every column past the
// window is zero in the full table too: limiting the work to the window
// gives the same table entries without a pass over all columns per sample.
// The window keeps a margin beyond column j.
int BasisWindowEnd(int q, int lastColumn)
{
    return std::min(lastColumn, q + 3 * kSplineOrder);
}

} // namespace

void CChain::ComputeBSplineBasis(float u, const std::vector<int> &knots, int last, int order, int first,
                                 CMatrix<float> &basis)
{
    for (int r = 0; r <= order; r++)
        for (int i = first; i <= last; i++)
            basis(r, i) = 0.0f;

    for (int i = first; i <= last; i++) {
        const float lo = static_cast<float>(knots[static_cast<size_t>(i)]);
        const float hi = static_cast<float>(knots[static_cast<size_t>(i) + 1]);
        basis(1, i) = (lo < u && u < hi) ? 1.0f : 0.0f;
    }

    for (int e = 2; e <= order; e++) {
        for (int i = first; i <= last; i++) {
            const int ki = knots[static_cast<size_t>(i)];
            const int kie1 = knots[static_cast<size_t>(i + e - 1)];
            const int kie = knots[static_cast<size_t>(i + e)];
            const int ki1 = knots[static_cast<size_t>(i + 1)];
            float value = 0.0f;
            if (kie1 - ki != 0)
                value = (u - static_cast<float>(ki)) / static_cast<float>(kie1 - ki) * basis(e - 1, i);
            if (kie - ki1 != 0)
                value = value + (static_cast<float>(kie) - u) / static_cast<float>(kie - ki1) * basis(e - 1, i + 1);
            basis(e, i) = value;
        }
    }
}

namespace {

// The step BSplineSmooth takes between control points.
int SplineStep(int step, int count)
{
    const int s = std::min(step, count / 3);
    return s <= 0 ? 1 : s; // 0 as the stated rule has it; a negative step likewise
}

// Half the machine's memory in bytes; 4 GiB when the system does not say.
uint64_t SplineMemoryBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return uint64_t{4} << 30;
    return static_cast<uint64_t>(pages) / 2 * static_cast<uint64_t>(size);
}

} // namespace

uint64_t CChain::BSplineVertexCount(int step, int nodes) const
{
    const int c = GetCount();
    if (c < 3)
        return static_cast<uint64_t>(c);
    const uint64_t controls = static_cast<uint64_t>(c / SplineStep(step, c)) + 1;
    const uint64_t spans = controls - kSplineOrder + 2;
    return spans * static_cast<uint64_t>(std::max(nodes, 2)) + 1;
}

bool CChainList::BSplineFits(int step, int nodes) const
{
    // While a line is smoothed its samples are held twice: as 3-D points
    // and as the line's own.
    const uint64_t bytesPerVertex = sizeof(CPoint3D) + sizeof(CPointf);
    const uint64_t budget = SplineMemoryBudget() / bytesPerVertex;
    uint64_t total = 0;
    for (const CChain *c : *this) {
        const uint64_t n = c->BSplineVertexCount(step, nodes);
        if (n > static_cast<uint64_t>(INT_MAX))
            return false;
        total += n;
        if (total > budget)
            return false;
    }
    return true;
}

BOOL CChain::BSplineSmooth(int step, int nodes)
{
    const int c = GetCount();
    if (c < 3)
        return TRUE;
    if (BSplineVertexCount(step, nodes) > static_cast<uint64_t>(INT_MAX))
        return FALSE;

    const int s = SplineStep(step, c);
    const int d = c / s;
    const int k = kSplineOrder;

    try {
        std::vector<CPoint3D> control;
        control.reserve(static_cast<size_t>(d) + 1);
        for (int i = 0; i < d; i++) {
            const CPointf &v = m_points[static_cast<size_t>(i) * static_cast<size_t>(s)];
            control.emplace_back(v.x, v.y, 0.0f);
        }
        control.emplace_back(m_points.back().x, m_points.back().y, 0.0f);
        const int n = static_cast<int>(control.size()); // d + 1 >= 4

        const int t = std::max(nodes, 2);

        // 0 (k times), 1 .. n - k, n - k + 2 (k times), a final 0 never reached.
        std::vector<int> knots(static_cast<size_t>(n) + k + 1, 0);
        for (int i = k; i <= n - 1; i++)
            knots[static_cast<size_t>(i)] = i - k + 1;
        for (int i = n; i <= n + k - 1; i++)
            knots[static_cast<size_t>(i)] = n - k + 2;

        // Rows 0 .. k; columns 0 .. n (column n is read as order e - 1's
        // right neighbour and stays 0).
        CMatrix<float> basis(k + 1, n + 1);

        std::vector<CPoint3D> out;
        out.reserve(static_cast<size_t>(n - k + 2) * static_cast<size_t>(t) + 1);
        for (int j = k - 1; j <= n; j++) {
            const int q = j - k + 1;
            const int windowEnd = BasisWindowEnd(q, n - 1);
            const int sumEnd = std::min(q + 2 * k - 2, n); // exclusive
            const float u0 = static_cast<float>(knots[static_cast<size_t>(j)] + 1e-7);
            const float span = static_cast<float>(knots[static_cast<size_t>(j) + 1]) - u0;
            const float a = static_cast<float>(static_cast<float>(span / static_cast<float>(t)) - 1e-7);
            float u = u0;
            for (int sample = 0; sample < t; sample++) {
                if (sample == 0 || a > 1e-7)
                    ComputeBSplineBasis(u, knots, windowEnd, k, q, basis);
                float x = 0.0f, y = 0.0f, z = 0.0f, weight = 0.0f;
                for (int i = q; i < sumEnd; i++) {
                    const float w = basis(k, i);
                    const CPoint3D &p = control[static_cast<size_t>(i)];
                    x = x + w * p.x;
                    y = y + w * p.y;
                    z = z + w * p.z;
                    weight = weight + w;
                }
                if (weight != 0.0f)
                    out.emplace_back(x, y, z);
                u = u + a;
            }
        }
        out.push_back(control.back());

        std::vector<CPointf> points;
        points.reserve(out.size());
        for (const CPoint3D &p : out)
            points.emplace_back(p.x, p.y);
        // The curve starts at its first control point only up to rounding;
        // a closed line must end exactly where it starts.
        if (m_points.front() == m_points.back())
            points.front() = points.back();
        m_points.swap(points);
    } catch (const std::bad_alloc &) {
        return FALSE;
    } catch (const std::length_error &) {
        return FALSE;
    }
    return TRUE;
}

void CChain::Generalize(float tolerance)
{
    if (tolerance == 0.0f) {
        RemoveCollinearPoints();
        return;
    }
    const int count = GetCount();
    if (count < 3)
        return;

    // Vertices are only ever removed between the anchor and the end, and
    // the anchor only moves forward: the result is the anchors in order
    // followed by whatever lies beyond the last one, built in one pass.
    const std::vector<CPointf> &v = m_points;
    const int e = count - 1;
    const double limit = static_cast<double>(tolerance) * tolerance;
    std::vector<CPointf> out;
    out.reserve(static_cast<size_t>(count));
    out.push_back(v[0]);
    int a = 0, z = e;
    while (a < z) {
        const CPointf &pa = v[static_cast<size_t>(a)], &pz = v[static_cast<size_t>(z)];
        if (PointDistanceSquaredF(pa, pz) == 0.0f) {
            a++;
            out.push_back(v[static_cast<size_t>(a)]);
            continue;
        }
        const double ux = static_cast<double>(pz.x) - pa.x, uy = static_cast<double>(pz.y) - pa.y;
        const double len2 = ux * ux + uy * uy;
        double best = limit;
        int r = a;
        for (int j = a + 1; j < z; j++) {
            const CPointf &p = v[static_cast<size_t>(j)];
            const double px = static_cast<double>(p.x) - pa.x, py = static_cast<double>(p.y) - pa.y;
            const double dot = px * ux + py * uy;
            double d2;
            if (dot < 0.0) {
                d2 = px * px + py * py;
            } else if (dot > len2) {
                const double qx = px - ux, qy = py - uy;
                d2 = qx * qx + qy * qy;
            } else {
                const double cross = px * uy - py * ux;
                d2 = cross * cross / len2;
            }
            if (d2 > best) {
                best = d2;
                r = j;
            }
        }
        if (r == a) {
            // Everything strictly between lies within the tolerance.
            a = z;
            out.push_back(v[static_cast<size_t>(a)]);
            z = e;
        } else if (r != a + 1) {
            z = r;
        } else {
            a++;
            out.push_back(v[static_cast<size_t>(a)]);
            z = e;
        }
    }
    for (int j = a + 1; j <= e; j++)
        out.push_back(v[static_cast<size_t>(j)]);
    // A closed line stays a ring: one that would fold onto a spike keeps
    // its vertices.
    if (v.front() == v.back() && out.size() < 4)
        return;
    m_points.swap(out);
}

void CChain::RemoveCollinearPoints()
{
    RemoveCollinearPoints(m_points);
}

void CChain::RemoveCollinearPoints(std::vector<CPointf> &points)
{
    const size_t n = points.size();
    if (n >= 3) {
        // Compacted in place: w is the end of the kept prefix. Removing the
        // middle vertex B leaves its predecessor A to be tested against the
        // next vertex, exactly as if B had been erased from the array.
        size_t w = 2;
        for (size_t i = 2; i < n; i++) {
            const CPointf A = points[w - 2], B = points[w - 1], C = points[i];
            const bool remove = B == A || (A.y == B.y && B.y == C.y) || (A.x == B.x && B.x == C.x) ||
                                (C.y - B.y) * (B.x - A.x) == (B.y - A.y) * (C.x - B.x);
            if (remove)
                w--;
            points[w++] = C;
        }
        points.resize(w);
    }
    const size_t m = points.size();
    if (m >= 3 && points[m - 2] == points[m - 1])
        points.erase(points.end() - 2);
}

// --- List forms --------------------------------------------------------------------------

BOOL CChainList::BSplineSmoothAll(int step, int nodes)
{
    if (!BSplineFits(step, nodes))
        return FALSE;
    if (!SmoothLayerEdges(*this, RECT{0, 0, 0, 0}, [=](CChain &c) { return c.BSplineSmooth(step, nodes) != FALSE; }))
        return FALSE;
    CZelProgress progress;
    progress.SetRange(0, GetCount() / 20);
    progress.SetStep(1);
    int i = 0;
    for (CChain *c : *this) {
        if (!IsLayerEdgeRing(*c) && !c->BSplineSmooth(step, nodes))
            return FALSE;
        if (++i % 20 == 0)
            progress.StepIt();
    }
    return TRUE;
}

void CChainList::GeneralizeAll(float tolerance, const RECT &rect)
{
    const bool all = IsRectEmpty(&rect) != FALSE;
    SmoothLayerEdges(*this, rect, [tolerance](CChain &c) {
        c.Generalize(tolerance);
        return true;
    });
    for (CChain *c : *this)
        if ((all || c->MeetsRect(rect)) && !IsLayerEdgeRing(*c))
            c->Generalize(tolerance);
}

