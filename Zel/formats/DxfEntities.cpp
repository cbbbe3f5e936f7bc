// The DXF entities that make one line or point each: LINE, POLYLINE (with
// its VERTEX entities) and LWPOLYLINE with their bulges, CIRCLE, ARC,
// ELLIPSE, SPLINE, LEADER and POINT; texts are handed to DxfText.cpp.
#include <algorithm>
#include <cmath>

#include "formats/CurveSampling.h"
#include "formats/DxfCurves.h"
#include "formats/DxfIn.h"
#include "vector/PtList.h"

namespace dxf {

// The curve's points within tol. Inside a block it also charges its
// evaluations: a block placed many times samples its splines anew each
// time, and a spline of a high degree costs far more to sample than its
// points cost to keep. At the top level the file's bytes pay for them.
bool CDxfIn::SampleSpline(const SplineCurve &curve, double tol, std::vector<double> &xy)
{
    return curve.Append(xy, tol, m_budget, m_blockStack.empty() ? 0 : curve.SpanUnits());
}

// The curve through a spline's fit points; the end tangents are the 12 and
// 13 groups when the entity gives both.
bool CDxfIn::AppendFitPointSpline(const EntityGroups &e, const std::vector<double> &fx,
                                  const std::vector<double> &fy, std::vector<double> &xy)
{
    std::vector<double> knots, cx, cy;
    const double start[2] = {e.Value(12, 0.0), e.Value(22, 0.0)}, end[2] = {e.Value(13, 0.0), e.Value(23, 0.0)};
    const bool tangents = e.Has(12) && e.Has(13);
    if (!FitPointSpline(fx, fy, tangents ? start : nullptr, tangents ? end : nullptr, knots, cx, cy))
        return false;
    const SplineCurve curve(3, knots, cx, cy, {});
    if (!curve.Valid())
        return false;
    return SampleSpline(curve, ChordTolerance(), xy);
}

bool CDxfIn::BuildSpline(const EntityGroups &e)
{
    // Control points (10) with their knots (40) and weights (41); a
    // spline given by fit points (11) alone goes through them.
    std::vector<double> cx, cy, fx, fy;
    for (const auto &g : e.ordered) {
        const double v = NumberValue(g.second);
        switch (g.first) {
        case 10: cx.push_back(v); break;
        case 20: cy.push_back(v); break;
        case 11: fx.push_back(v); break;
        case 21: fy.push_back(v); break;
        default: break;
        }
    }
    // Fewer control points than the degree needs make the curve of the
    // degree they can carry (two of them a straight line).
    int degree = static_cast<int>(std::clamp(e.Value(71, 3.0), 0.0, 64.0));
    const size_t controls = std::min(cx.size(), cy.size());
    if (fx.empty() && controls >= 2 && controls <= static_cast<size_t>(degree))
        degree = static_cast<int>(controls) - 1;
    const SplineCurve curve(degree, e.Values(40), cx, cy, e.Values(41));
    std::vector<double> xy;
    if (curve.Valid() && degree == 1 && e.Values(41).empty()) {
        // A clamped spline of degree 1 is its control polygon.
        for (size_t k = 0; k < controls; k++)
            xy.insert(xy.end(), {cx[k], cy[k]});
    } else if (curve.Valid()) {
        if (!SampleSpline(curve, ChordTolerance(), xy))
            return false;
    } else if (!AppendFitPointSpline(e, fx, fy, xy)) {
        // Neither control points nor fit points that make a curve: drawn
        // straight between them, the spline would pass for read.
        return false;
    }
    return AddLine(xy, (e.flags & 1) != 0, true, 0.0f) != nullptr;
}

bool CDxfIn::BuildPolyline(const EntityGroups &e)
{
    // A polygon or polyface mesh (flags 16, 64) is a surface: its face
    // records hold vertex numbers, not positions, and make no line.
    if (e.flags & (16 | 64))
        return false;
    const size_t count = std::min(e.x.size(), e.y.size());
    std::vector<double> px, py, bulge;
    if (e.vertices.empty()) {
        px.assign(e.x.begin(), e.x.begin() + count);
        py.assign(e.y.begin(), e.y.begin() + count);
    }
    for (const VertexGroups &v : e.vertices) {
        // The frame of a spline-fit polyline is not the curve; its
        // fitted vertices are.
        if ((v.flags & 16) || v.xIndex >= count)
            continue;
        px.push_back(e.x[v.xIndex]);
        py.push_back(e.y[v.xIndex]);
        bulge.push_back(v.bulge);
    }
    if (px.size() < 2)
        return true;
    const size_t start = e.headerPoints;
    const float id = start < e.z.size() ? ToFloat(e.z[start]) : 0.0f;
    if (AddLine(BulgedPolyline(px, py, bulge, (e.flags & 1) != 0, ChordTolerance(), m_budget), (e.flags & 1) != 0,
                false, id))
        CountOf(m_counts.polylines)++;
    return true;
}

bool CDxfIn::BuildLwPolyline(const EntityGroups &e)
{
    std::vector<double> px, py, bulge;
    for (const auto &g : e.ordered) {
        if (g.first == 10) {
            px.push_back(NumberValue(g.second));
            bulge.push_back(0.0);
        } else if (g.first == 20) {
            py.push_back(NumberValue(g.second));
        } else if (g.first == 42 && !bulge.empty()) {
            bulge.back() = NumberValue(g.second);
        }
    }
    if (std::min(px.size(), py.size()) < 2)
        return true;
    const float firstZ = e.z.empty() ? 0.0f : ToFloat(e.z[0]);
    if (AddLine(BulgedPolyline(px, py, bulge, (e.flags & 1) != 0, ChordTolerance(), m_budget), (e.flags & 1) != 0,
                false, firstZ))
        CountOf(m_counts.lwpolylines)++;
    return true;
}

// CIRCLE, ARC and ELLIPSE.
bool CDxfIn::BuildConic(const EntityGroups &e)
{
    // A negative radius draws as its size; a circle of radius 0 is
    // no line.
    double mx = std::fabs(e.Group40()), my = 0.0, ratio = 1.0, a0 = 0.0, sweep = 2 * kPi;
    if (e.kind == EntityKind::Arc) {
        a0 = e.floats[1][0] * kPi / 180;
        sweep = SweepOf(a0, e.floats[1][1] * kPi / 180);
    } else if (e.kind == EntityKind::Ellipse) {
        if (std::min(e.x.size(), e.y.size()) < 2)
            return false;
        mx = e.x[1];
        my = e.y[1];
        // The extrusion turns the minor axis over.
        ratio = e.Group40() * (e.Mirrored() ? -1.0 : 1.0);
        a0 = e.Value(41, 0.0);
        sweep = SweepOf(a0, e.Value(42, 2 * kPi));
    }
    std::vector<double> xy;
    AppendEllipseArc(xy, e.x[0], e.y[0], mx, my, ratio, a0, sweep, ChordTolerance(), m_budget);
    const bool whole = sweep >= 2 * kPi - 1e-9;
    if (whole && xy.size() >= 4) {
        xy.resize(xy.size() - 2); // the closing copy of the first point
    }
    if (!AddLine(xy, whole, true, e.z.empty() ? 0.0f : ToFloat(e.z[0])))
        return false;
    CountOf(e.kind == EntityKind::Circle ? m_counts.circles
            : e.kind == EntityKind::Arc  ? m_counts.arcs
                                         : m_counts.ellipses)++;
    return true;
}

// TEXT, ATTRIB and MTEXT as notes.
bool CDxfIn::BuildText(const EntityGroups &e)
{
    if (e.kind == EntityKind::MText) {
        std::string raw;
        for (const auto &g : e.ordered)
            if (g.first == 3)
                raw += g.second;
        raw += e.text;
        BuildMText(e, MTextParagraphs(raw), CountOf(m_counts.mtexts));
        return true;
    }
    // An invisible attribute shows nothing.
    if (e.kind == EntityKind::Attrib && (e.flags & 1))
        return true;
    // Aligned texts stand at their second alignment point.
    double x = e.x[0], y = e.y[0];
    if ((e.ints[2] != 0 || e.ints[3] != 0) && std::min(e.x.size(), e.y.size()) >= 2) {
        x = e.Value(11, x);
        y = e.Value(21, y);
    }
    BuildNote(e, x, y, e.text, CountOf(e.kind == EntityKind::Text ? m_counts.texts : m_counts.attribs));
    return true;
}

bool CDxfIn::BuildSimple(const EntityGroups &e)
{
    if (e.x.empty() || e.y.empty())
        return true;
    const float firstZ = e.z.empty() ? 0.0f : ToFloat(e.z[0]);
    const size_t count = std::min(e.x.size(), e.y.size());
    switch (e.kind) {
    case EntityKind::Line:
        if (count >= 2 && AddLine({e.x[0], e.y[0], e.x[1], e.y[1]}, false, false, firstZ))
            CountOf(m_counts.lines)++;
        return true;
    case EntityKind::Polyline: return BuildPolyline(e);
    case EntityKind::LwPolyline: return BuildLwPolyline(e);
    case EntityKind::Circle:
    case EntityKind::Arc:
    case EntityKind::Ellipse: return BuildConic(e);
    case EntityKind::Spline:
        if (!BuildSpline(e))
            return false;
        CountOf(m_counts.splines)++;
        return true;
    case EntityKind::Leader: {
        std::vector<double> xy;
        for (size_t k = 0; k < count; k++)
            xy.insert(xy.end(), {e.x[k], e.y[k]});
        if (!AddLine(xy, false, true, 0.0f))
            return false;
        CountOf(m_counts.leaders)++;
        return true;
    }
    case EntityKind::Text:
    case EntityKind::Attrib:
    case EntityKind::MText: return BuildText(e);
    case EntityKind::Point: {
        if (!m_target.points)
            return true;
        float x, y;
        MapPoint(e.x[0], e.y[0], &x, &y);
        PtItem *pt = Made(m_target.points->AddPoint(x, y, firstZ, 11, 0x0000FF));
        AssignLayer(&pt->layer, nullptr);
        CountOf(m_counts.points)++;
        return true;
    }
    default:
        return true;
    }
}

} // namespace dxf
