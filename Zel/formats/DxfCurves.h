// The curves of a DXF drawing as polylines: the arcs of bulged polyline
// segments, B-splines by their control points (rational with weights) and
// the cubic through a spline's fit points. Plain geometry in the drawing's
// units; chords keep within the tolerance the reader gives.
#ifndef ZEL_FORMATS_DXFCURVES_H
#define ZEL_FORMATS_DXFCURVES_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/CurveSampling.h"
#include "formats/ImportSupport.h"

namespace dxf {

// The arc of a bulge (the tangent of a quarter of its angle) from p0 to
// p1, without p0, with p1.
void AppendBulge(std::vector<double> &xy, double x0, double y0, double x1, double y1, double bulge, double tol,
                 CImportBudget &budget);

// The points of a polyline whose segments may bulge into arcs; a closed
// one ends on its first point, along the closing segment's bulge.
std::vector<double> BulgedPolyline(const std::vector<double> &px, const std::vector<double> &py,
                                   const std::vector<double> &bulge, bool closed, double tol, CImportBudget &budget);

// A sweep from a0 to a1 running counter-clockwise, in (0, 2 pi].
double SweepOf(double a0, double a1);

// The knot span [knots[k], knots[k + 1]) that holds t, k from p to
// count - 1 (the last span for a t at or past its end), found by halving:
// a curve of many thousand control points is evaluated at many thousand
// parameters. The knots are sorted.
size_t KnotSpan(const std::vector<double> &knots, size_t count, int p, double t);

// A B-spline (rational when weights are given): the curve itself, sampled
// by halving each knot span until every chord lies within tol of the
// curve. False when the degree, knots and control points do not agree.
class SplineCurve {
public:
    static constexpr int kMaxDegree = 32;

    SplineCurve(int degree, std::vector<double> knots, std::vector<double> cx, std::vector<double> cy,
                std::vector<double> weights)
        : m_p(degree), m_knots(std::move(knots)), m_x(std::move(cx)), m_y(std::move(cy)), m_w(std::move(weights))
    {
        const size_t n = std::min(m_x.size(), m_y.size());
        m_x.resize(n);
        m_y.resize(n);
        if (m_w.size() != n)
            m_w.assign(n, 1.0);
        for (double &w : m_w)
            if (!(w > 0.0) || !std::isfinite(w))
                w = 1.0;
        // Knots missing or not as many as the control points need: clamped
        // and uniform ones.
        if (m_p >= 1 && n > static_cast<size_t>(m_p) &&
            (m_knots.size() != n + m_p + 1 || !std::is_sorted(m_knots.begin(), m_knots.end()))) {
            m_knots.clear();
            for (size_t i = 0; i < n + m_p + 1; i++)
                m_knots.push_back(static_cast<double>(std::clamp<long>(static_cast<long>(i) - m_p, 0,
                                                                          static_cast<long>(n) - m_p)));
        }
    }

    bool Valid() const
    {
        const size_t n = m_x.size();
        return m_p >= 1 && m_p <= kMaxDegree && n > static_cast<size_t>(m_p) && m_knots.size() == n + m_p + 1 &&
               m_knots[m_p] < m_knots[n];
    }

    // What sampling one span costs beyond its points, in the import
    // budget's units: its evaluations take time as the square of the
    // degree (a span of degree 3 as long as 4 points, of degree 32 as 272).
    int64_t SpanUnits() const { return static_cast<int64_t>(m_p + 1) * (m_p + 1) / 4; }

    // False, with the points appended so far, once the import's budget
    // would not hold them or the reading was stopped: a curve of many
    // thousand spans is built span by span, and the person (or the run's
    // time budget) may stop it between two. Each span charges spanUnits
    // to the budget.
    bool Append(std::vector<double> &xy, double tol, CImportBudget &budget, int64_t spanUnits) const
    {
        const size_t n = m_x.size();
        int halvings = kMaxCurveChords;
        double px, py;
        Eval(m_knots[m_p], &px, &py);
        xy.push_back(px);
        xy.push_back(py);
        for (size_t s = m_p; s < n; s++) {
            const double t0 = m_knots[s], t1 = m_knots[s + 1];
            if (!(t1 > t0))
                continue;
            if ((spanUnits > 0 && !budget.Charge(spanUnits)) ||
                !budget.Continues(static_cast<int64_t>(xy.size() / 2)))
                return false;
            // Four pieces a span at least, so an S-bend whose middle lies on
            // its chord is not taken for straight.
            for (int q = 0; q < 4; q++) {
                const double a = t0 + (t1 - t0) * q / 4, b = t0 + (t1 - t0) * (q + 1) / 4;
                double bx, by;
                Eval(b, &bx, &by);
                Halve(xy, a, px, py, b, bx, by, tol, 0, halvings);
                px = bx;
                py = by;
            }
        }
        return true;
    }

private:
    // De Boor's algorithm in homogeneous coordinates.
    void Eval(double t, double *outX, double *outY) const
    {
        const size_t k = KnotSpan(m_knots, m_x.size(), m_p, t);
        double dx[kMaxDegree + 1], dy[kMaxDegree + 1], dw[kMaxDegree + 1];
        for (int j = 0; j <= m_p; j++) {
            const size_t i = k - m_p + j;
            dw[j] = m_w[i];
            dx[j] = m_x[i] * m_w[i];
            dy[j] = m_y[i] * m_w[i];
        }
        for (int r = 1; r <= m_p; r++)
            for (int j = m_p; j >= r; j--) {
                const size_t i = k - m_p + j;
                const double den = m_knots[i + m_p - r + 1] - m_knots[i];
                const double alpha = den > 0 ? (t - m_knots[i]) / den : 0.0;
                dx[j] = (1 - alpha) * dx[j - 1] + alpha * dx[j];
                dy[j] = (1 - alpha) * dy[j - 1] + alpha * dy[j];
                dw[j] = (1 - alpha) * dw[j - 1] + alpha * dw[j];
            }
        const double w = dw[m_p] != 0.0 ? dw[m_p] : 1.0;
        *outX = dx[m_p] / w;
        *outY = dy[m_p] / w;
    }

    void Halve(std::vector<double> &xy, double a, double ax, double ay, double b, double bx,
               double by, double tol, int depth, int &halvings) const
    {
        const double m = (a + b) / 2;
        double mx, my;
        Eval(m, &mx, &my);
        const double len = std::hypot(bx - ax, by - ay);
        const double off = len > 0 ? std::fabs((bx - ax) * (ay - my) - (ax - mx) * (by - ay)) / len
                                   : std::hypot(mx - ax, my - ay);
        if (off > tol && depth < 16 && halvings > 0) {
            halvings--;
            Halve(xy, a, ax, ay, m, mx, my, tol, depth + 1, halvings);
            Halve(xy, m, mx, my, b, bx, by, tol, depth + 1, halvings);
            return;
        }
        xy.push_back(bx);
        xy.push_back(by);
    }

    int m_p;
    std::vector<double> m_knots, m_x, m_y, m_w;
};

// A SPLINE given by its fit points alone is the cubic drawing programs make
// through them: global interpolation at chord-length parameters, knots at
// the parameters, the end tangents the file gives (12 and 13 groups) or else
// those estimated from five points at each end, both as long as the polyline
// of the points. Gives the knots and control points; false for fewer than
// two distinct points or points that give no curve.
bool FitPointSpline(const std::vector<double> &fx, const std::vector<double> &fy, const double *startTangent,
                    const double *endTangent, std::vector<double> &knots, std::vector<double> &cx,
                    std::vector<double> &cy);

} // namespace dxf

#endif
