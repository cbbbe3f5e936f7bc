// DXF hatches: each boundary path of a HATCH as a closed line, from its
// polyline or from its edges (lines, arcs, ellipse arcs, splines).
#include <algorithm>
#include <cmath>

#include "formats/CurveSampling.h"
#include "formats/DxfCurves.h"
#include "formats/DxfIn.h"

namespace dxf {

// A HATCH: each boundary path becomes a closed line. Polyline paths (with
// their bulges) and edge paths of lines, arcs, ellipse arcs and splines
// are read; false when no path made a line.
bool CDxfIn::BuildHatch(const EntityGroups &e)
{
    // The groups are walked in file order because a code's meaning depends on its place: 10 and 20
    // before the 91 (the path count) are not boundary points. A hatch without a 91 runs both loops
    // out and gives false.
    const auto &g = e.ordered;
    // In the drawing's units, so a placement that scales by 4 turns a tolerance of 0.1 into 0.025.
    // Build has set m_place, mirroring included, before this call.
    const double tol = ChordTolerance();
    const bool top = m_blockStack.empty();
    size_t i = 0;
    while (i < g.size() && g[i].first != 91)
        i++;
    bool any = false;
    while (i < g.size()) {
        // A path runs from its 92 up to the next 92 or the 75 (hatch style) that follows the last
        // path. Stopping at 75 keeps later 10 and 20 groups, such as seed points, out of the
        // boundary.
        while (i < g.size() && g[i].first != 92 && g[i].first != 75)
            i++;
        if (i >= g.size() || g[i].first == 75)
            break;
        const long flags = static_cast<long>(TruncToInt(NumberValue(g[i].second)));
        size_t end = i + 1;
        while (end < g.size() && g[end].first != 92 && g[end].first != 75)
            end++;
        std::vector<double> xy;
        if (flags & 2) {
            // Polyline path: 72 has-bulge, 73 closed, 93 count, 10/20/(42).
            std::vector<double> px, py, bulge;
            for (size_t k = i + 1; k < end; k++) {
                const int code = g[k].first;
                const double v = NumberValue(g[k].second);
                if (code == 10) {
                    px.push_back(v);
                    // Each vertex starts straight, and a 42 after it overwrites that 0, so bulge
                    // stays as long as px even when only some vertices carry one.
                    bulge.push_back(0.0);
                } else if (code == 20)
                    py.push_back(v);
                else if (code == 42 && !bulge.empty())
                    bulge.back() = v;
            }
            xy = BulgedPolyline(px, py, bulge, true, tol, m_budget);
        } else {
            // Edge path: each edge starts with its type (72).
            size_t k = i + 1;
            while (k < end) {
                if (g[k].first != 72) {
                    k++;
                    continue;
                }
                const int type = TruncToInt(NumberValue(g[k].second));
                size_t stop = k + 1;
                // After the last edge, 97 counts the source objects and ends the edge. In a spline
                // it counts the fit points whose 11 and 21 groups follow, so there it must not
                // stop the scan.
                while (stop < end && g[stop].first != 72 && !(type != 4 && g[stop].first == 97))
                    stop++;
                // Lines and arcs use the last value of each code, splines the whole lists; one
                // loop fills both, since 40 may be a radius, an axis ratio or a knot.
                double v10 = 0, v20 = 0, v11 = 0, v21 = 0, v40 = 0, v50 = 0, v51 = 0;
                long ccw = 1, degree = 3;
                std::vector<double> cx, cy, fx, fy, knots, weights;
                for (size_t q = k + 1; q < stop; q++) {
                    const double v = NumberValue(g[q].second);
                    switch (g[q].first) {
                    case 10: v10 = v; cx.push_back(v); break;
                    case 20: v20 = v; cy.push_back(v); break;
                    case 11: v11 = v; fx.push_back(v); break;
                    case 21: v21 = v; fy.push_back(v); break;
                    case 40: v40 = v; knots.push_back(v); break;
                    case 42: weights.push_back(v); break;
                    case 50: v50 = v; break;
                    case 51: v51 = v; break;
                    case 73: if (type != 4) ccw = static_cast<long>(TruncToInt(v)); break;
                    case 94: degree = static_cast<long>(TruncToInt(v)); break;
                    default: break;
                    }
                }
                const double rad = kPi / 180.0;
                if (type == 1) {
                    xy.insert(xy.end(), {v10, v20, v11, v21});
                } else if (type == 2 || type == 3) {
                    double a0 = v50 * rad, a1 = v51 * rad;
                    // A circular arc is an ellipse arc with equal axes: radius 5 gives the axis
                    // (5, 0) and ratio 1.
                    const double mx = type == 2 ? v40 : v11, my = type == 2 ? 0.0 : v21;
                    const double ratio = type == 2 ? 1.0 : v40;
                    // Tested on the file's degrees, before the sweep is taken: 0 to 360 must give
                    // a whole turn though both ends coincide.
                    if (std::fabs(v51 - v50) >= 360.0) {
                        AppendEllipseArc(xy, v10, v20, mx, my, ratio, a0, 2 * kPi, tol, m_budget);
                    } else if (ccw) {
                        AppendEllipseArc(xy, v10, v20, mx, my, ratio, a0, SweepOf(a0, a1), tol, m_budget);
                    } else {
                        // Clockwise edges give their angles mirrored.
                        AppendEllipseArc(xy, v10, v20, mx, my, ratio, -a0, -SweepOf(a0, a1), tol,
                                         m_budget);
                    }
                } else if (type == 4) {
                    // Clamped while still a long, so that a wild degree in the file cannot reach
                    // the int cast.
                    const SplineCurve curve(static_cast<int>(std::clamp(degree, 0L, 64L)), knots, cx, cy, weights);
                    std::vector<double> fitKnots, fitX, fitY;
                    // Control points come first; fit points serve only when those make no valid
                    // curve.
                    if (curve.Valid())
                        SampleSpline(curve, tol, xy);
                    else if (FitPointSpline(fx, fy, nullptr, nullptr, fitKnots, fitX, fitY))
                        SampleSpline(SplineCurve(3, fitKnots, fitX, fitY, {}), tol, xy);
                }
                k = stop;
            }
        }
        i = end;
        // Consecutive duplicates (an edge starting where the last ended) go.
        if (AddLine(xy, true, true, 0.0f)) {
            (top ? m_counts.hatchRings : m_counts.blockParts)++;
            any = true;
        }
    }
    // One ring is enough; on false, Build lists the hatch among the entities not read.
    return any;
}

} // namespace dxf
