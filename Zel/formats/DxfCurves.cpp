#include "formats/DxfCurves.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "formats/DxfGroups.h"

namespace dxf {

// The arc of a bulge (the tangent of a quarter of its angle) from p0 to
// p1, without p0, with p1.
void AppendBulge(std::vector<double> &xy, double x0, double y0, double x1, double y1, double bulge, double tol,
                 CImportBudget &budget)
{
    const double chord = std::hypot(x1 - x0, y1 - y0);
    if (bulge == 0.0 || chord == 0.0 || !std::isfinite(bulge) || !std::isfinite(chord)) {
        xy.push_back(x1);
        xy.push_back(y1);
        return;
    }
    const double angle = 4.0 * std::atan(bulge);
    const double r = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
    // The centre lies left of the chord for a positive bulge.
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const double d = std::sqrt(std::max(0.0, r * r - chord * chord / 4.0)) * (std::fabs(angle) > kPi ? -1 : 1);
    const double ux = -(y1 - y0) / chord, uy = (x1 - x0) / chord;
    const double sign = bulge > 0 ? 1.0 : -1.0;
    const double cx = mx + sign * d * ux, cy = my + sign * d * uy;
    const double a0 = std::atan2(y0 - cy, x0 - cx);
    // The arc's ends are p0, already there, and p1, exactly.
    const size_t from = xy.size();
    AppendEllipseArc(xy, cx, cy, r, 0.0, 1.0, a0, angle, tol, budget);
    if (xy.size() - from >= 4) {
        xy.resize(xy.size() - 2);
        xy.erase(xy.begin() + static_cast<ptrdiff_t>(from), xy.begin() + static_cast<ptrdiff_t>(from) + 2);
    } else {
        xy.resize(from);
    }
    xy.push_back(x1);
    xy.push_back(y1);
}

// The points of a polyline whose segments may bulge into arcs; a closed
// one ends on its first point, along the closing segment's bulge.
std::vector<double> BulgedPolyline(const std::vector<double> &px, const std::vector<double> &py,
                                   const std::vector<double> &bulge, bool closed, double tol, CImportBudget &budget)
{
    std::vector<double> xy;
    const size_t n = std::min(px.size(), py.size());
    if (n == 0)
        return xy;
    xy.push_back(px[0]);
    xy.push_back(py[0]);
    for (size_t k = 0; k + 1 < n; k++)
        AppendBulge(xy, px[k], py[k], px[k + 1], py[k + 1], k < bulge.size() ? bulge[k] : 0.0, tol, budget);
    // A closed polyline that repeats its first vertex at the end is closed
    // already.
    if (closed && n > 1 && !(px[n - 1] == px[0] && py[n - 1] == py[0]))
        AppendBulge(xy, px[n - 1], py[n - 1], px[0], py[0], n - 1 < bulge.size() ? bulge[n - 1] : 0.0, tol,
                    budget);
    return xy;
}

// A sweep from a0 to a1 running counter-clockwise, in (0, 2 pi].
double SweepOf(double a0, double a1)
{
    double s = std::fmod(a1 - a0, 2 * kPi);
    if (s <= 1e-12)
        s += 2 * kPi;
    return s;
}

// The knot span [knots[k], knots[k + 1]) that holds t, k from p to
// count - 1 (the last span for a t at or past its end), found by halving:
// a curve of many thousand control points is evaluated at many thousand
// parameters. The knots are sorted.
size_t KnotSpan(const std::vector<double> &knots, size_t count, int p, double t)
{
    const auto first = knots.begin() + p + 1, last = knots.begin() + static_cast<ptrdiff_t>(count);
    return static_cast<size_t>(std::upper_bound(first, last, t) - knots.begin()) - 1;
}

namespace {

// Solves A x = b for two right-hand sides at once, A given row by row as
// (column, value) pairs whose columns lie within a few places of the
// diagonal: Gaussian elimination with partial pivoting inside the band, so
// that thousands of fit points cost a few times their number. False for a
// singular matrix.
bool SolveBanded(const std::vector<std::vector<std::pair<size_t, double>>> &rows, std::vector<double> &bx,
                 std::vector<double> &by)
{
    const size_t n = rows.size();
    size_t kl = 0, ku = 0;
    for (size_t i = 0; i < n; i++)
        for (const auto &entry : rows[i]) {
            if (entry.first >= n)
                return false;
            kl = std::max(kl, i > entry.first ? i - entry.first : 0);
            ku = std::max(ku, entry.first > i ? entry.first - i : 0);
        }
    // Row i holds columns i - kl to i + kl + ku: pivoting moves a row at
    // most kl up, with its entries.
    const size_t width = 2 * kl + ku + 1;
    std::vector<double> band(n * width, 0.0);
    auto at = [&](size_t i, size_t j) -> double & { return band[i * width + (j + kl - i)]; };
    for (size_t i = 0; i < n; i++)
        for (const auto &entry : rows[i])
            at(i, entry.first) += entry.second;
    for (size_t k = 0; k < n; k++) {
        const size_t lastRow = std::min(n - 1, k + kl), lastColumn = std::min(n - 1, k + kl + ku);
        size_t pivot = k;
        for (size_t i = k + 1; i <= lastRow; i++)
            if (std::fabs(at(i, k)) > std::fabs(at(pivot, k)))
                pivot = i;
        if (!(std::fabs(at(pivot, k)) > 1e-300))
            return false;
        if (pivot != k) {
            for (size_t j = k; j <= lastColumn; j++)
                std::swap(at(pivot, j), at(k, j));
            std::swap(bx[pivot], bx[k]);
            std::swap(by[pivot], by[k]);
        }
        for (size_t i = k + 1; i <= lastRow; i++) {
            const double f = at(i, k) / at(k, k);
            if (f == 0.0)
                continue;
            for (size_t j = k; j <= lastColumn; j++)
                at(i, j) -= f * at(k, j);
            bx[i] -= f * bx[k];
            by[i] -= f * by[k];
        }
    }
    for (size_t i = n; i-- > 0;) {
        double sx = bx[i], sy = by[i];
        for (size_t j = i + 1; j <= std::min(n - 1, i + kl + ku); j++) {
            sx -= at(i, j) * bx[j];
            sy -= at(i, j) * by[j];
        }
        bx[i] = sx / at(i, i);
        by[i] = sy / at(i, i);
    }
    return true;
}

// The p + 1 basis functions of degree p that are not zero at u, and the
// index of the first of them.
size_t BasisAt(const std::vector<double> &knots, size_t count, int p, double u, std::vector<double> &basis)
{
    const size_t span = KnotSpan(knots, count, p, u);
    basis.assign(static_cast<size_t>(p) + 1, 0.0);
    std::vector<double> left(basis.size()), right(basis.size());
    basis[0] = 1.0;
    for (int j = 1; j <= p; j++) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; r++) {
            const double den = right[r + 1] + left[j - r];
            const double t = den != 0.0 ? basis[r] / den : 0.0;
            basis[r] = saved + right[r + 1] * t;
            saved = left[j - r] * t;
        }
        basis[j] = saved;
    }
    return span - static_cast<size_t>(p);
}

} // namespace

// A SPLINE given by its fit points alone is the cubic drawing programs make
// through them: global interpolation at chord-length parameters, knots at
// the parameters, the end tangents the file gives (12 and 13 groups) or else
// those estimated from five points at each end, both as long as the polyline
// of the points. Gives the knots and control points; false for fewer than
// two distinct points or points that give no curve.
bool FitPointSpline(const std::vector<double> &fx, const std::vector<double> &fy, const double *startTangent,
                    const double *endTangent, std::vector<double> &knots, std::vector<double> &cx,
                    std::vector<double> &cy)
{
    std::vector<double> qx, qy;
    for (size_t k = 0; k < fx.size() && k < fy.size(); k++)
        if (qx.empty() || fx[k] != qx.back() || fy[k] != qy.back()) {
            qx.push_back(fx[k]);
            qy.push_back(fy[k]);
        }
    const size_t n = qx.size();
    if (n < 2)
        return false;
    std::vector<double> t(n, 0.0);
    for (size_t k = 1; k < n; k++)
        t[k] = t[k - 1] + std::hypot(qx[k] - qx[k - 1], qy[k] - qy[k - 1]);
    const double total = t[n - 1];
    if (!(total > 0.0) || !std::isfinite(total))
        return false;
    for (double &v : t)
        v /= total;
    t[n - 1] = 1.0;

    // The end tangents' directions.
    double sx, sy, ex, ey;
    if (startTangent && endTangent) {
        sx = startTangent[0];
        sy = startTangent[1];
        ex = endTangent[0];
        ey = endTangent[1];
    } else if (n == 2) {
        sx = ex = qx[1] - qx[0];
        sy = ey = qy[1] - qy[0];
    } else {
        // Differences q[1..n-1], extended by reflection to q[-1], q[0],
        // q[n] and q[n+1]; stored from q[-1] on.
        std::vector<double> dx(n + 3), dy(n + 3);
        auto X = [&](long k) -> double & { return dx[static_cast<size_t>(k + 1)]; };
        auto Y = [&](long k) -> double & { return dy[static_cast<size_t>(k + 1)]; };
        const long m = static_cast<long>(n);
        for (long k = 1; k < m; k++) {
            X(k) = qx[k] - qx[k - 1];
            Y(k) = qy[k] - qy[k - 1];
        }
        X(0) = 2 * X(1) - X(2);
        Y(0) = 2 * Y(1) - Y(2);
        X(-1) = 2 * X(0) - X(1);
        Y(-1) = 2 * Y(0) - Y(1);
        X(m) = 2 * X(m - 1) - X(m - 2);
        Y(m) = 2 * Y(m - 1) - Y(m - 2);
        X(m + 1) = 2 * X(m) - X(m - 1);
        Y(m + 1) = 2 * Y(m) - Y(m - 1);
        auto tangent = [&](long k, double *tx, double *ty) {
            const double v1 = std::fabs(X(k - 1) * Y(k) - Y(k - 1) * X(k));
            const double v2 = std::fabs(X(k + 1) * Y(k + 2) - Y(k + 1) * X(k + 2));
            const double alpha = v1 + v2 > 0.0 ? v1 / (v1 + v2) : 0.5;
            *tx = (1 - alpha) * X(k) + alpha * X(k + 1);
            *ty = (1 - alpha) * Y(k) + alpha * Y(k + 1);
        };
        tangent(0, &sx, &sy);
        tangent(m - 1, &ex, &ey);
    }
    const double sLength = std::hypot(sx, sy), eLength = std::hypot(ex, ey);
    if (!(sLength > 0.0) || !(eLength > 0.0) || !std::isfinite(sLength) || !std::isfinite(eLength))
        return false;
    sx *= total / sLength;
    sy *= total / sLength;
    ex *= total / eLength;
    ey *= total / eLength;

    // n + 2 control points; the interior knots are the parameters t[1] to
    // t[n - 2].
    const int p = 3;
    const size_t count = n + 2;
    knots.assign(p + 1, 0.0);
    knots.insert(knots.end(), t.begin() + 1, t.end() - 1);
    knots.insert(knots.end(), p + 1, 1.0);
    std::vector<std::vector<std::pair<size_t, double>>> rows;
    std::vector<double> bx, by, basis;
    for (size_t k = 0; k < n; k++) {
        const size_t first = BasisAt(knots, count, p, t[k], basis);
        std::vector<std::pair<size_t, double>> row;
        for (size_t j = 0; j < basis.size(); j++)
            if (basis[j] != 0.0)
                row.emplace_back(first + j, basis[j]);
        rows.push_back(row);
        bx.push_back(qx[k]);
        by.push_back(qy[k]);
        // The derivative at the start follows the first point, the one at
        // the end comes before the last.
        if (k == 0) {
            const double scale = knots[p + 1] / p;
            rows.push_back({{0, -1.0}, {1, 1.0}});
            bx.push_back(sx * scale);
            by.push_back(sy * scale);
        }
        if (k + 2 == n) {
            const double scale = (1.0 - knots[knots.size() - (p + 2)]) / p;
            rows.push_back({{count - 2, -1.0}, {count - 1, 1.0}});
            bx.push_back(ex * scale);
            by.push_back(ey * scale);
        }
    }
    if (rows.size() != count || !SolveBanded(rows, bx, by))
        return false;
    cx = std::move(bx);
    cy = std::move(by);
    return true;
}

} // namespace dxf
