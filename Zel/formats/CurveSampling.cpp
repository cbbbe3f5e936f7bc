#include "formats/CurveSampling.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Drawings without an image are fitted into this many pixels on import;
// the chords keep within a tenth of one of them.
constexpr double kFittedPixels = 4028.0;
} // namespace

double ImportChordTolerance(const CExportMapping &toImage, double extent)
{
    const double pixel = ImportChordTolerance(toImage);
    const double fitted = std::isfinite(extent) && extent > 0.0 ? 0.1 * extent / kFittedPixels : 0.0;
    return std::max(pixel, fitted);
}

void CImportExtent::Add(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (!any) {
        left = right = x;
        top = bottom = y;
        any = true;
        return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

void CImportExtent::Add(double x, double y, double r)
{
    r = std::fabs(r);
    if (!std::isfinite(r))
        return;
    Add(x - r, y - r);
    Add(x + r, y + r);
}

double CImportExtent::Size() const
{
    return any ? std::max(right - left, bottom - top) : 0.0;
}

double ImportChordTolerance(const CExportMapping &toImage)
{
    double scale = 1.0;
    if (toImage.kind == CExportMapping::kScaled)
        scale = std::max(std::fabs(toImage.sx), std::fabs(toImage.sy));
    else if (toImage.kind == CExportMapping::kRecords)
        scale = std::sqrt(std::fabs(toImage.xCoef[0] * toImage.yCoef[1] - toImage.xCoef[1] * toImage.yCoef[0]));
    if (!(scale > 1e-12) || !std::isfinite(scale))
        scale = 1.0;
    return 0.1 / scale;
}

bool AppendEllipseArc(std::vector<double> &xy, double cx, double cy, double mx, double my, double ratio, double a0,
                      double sweep, double tol, CImportBudget &budget)
{
    const double major = std::hypot(mx, my);
    if (!(major > 0.0) || !std::isfinite(major) || !std::isfinite(sweep) || !std::isfinite(ratio) ||
        !std::isfinite(a0) || !std::isfinite(cx) || !std::isfinite(cy))
        return !budget.Stopped();
    // The step whose chords keep within tol of the circle over the major
    // axis. The ellipse is that circle squeezed across (ratio at most 1),
    // which brings no point of an arc farther from its chord.
    const double step = major > tol ? 2.0 * std::acos(1.0 - tol / major) : kPi / 2;
    const double n = std::ceil(std::fabs(sweep) / std::max(step, 1e-6));
    const int count = static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxCurveChords)));
    if (!budget.Allows(static_cast<int64_t>(xy.size() / 2) + count + 1))
        return false;
    const double nx = -my * ratio, ny = mx * ratio;
    if (xy.empty())
        xy.reserve(2 * static_cast<size_t>(count + 1));
    for (int i = 0; i <= count; i++) {
        const double a = a0 + sweep * i / count;
        xy.push_back(cx + mx * std::cos(a) + nx * std::sin(a));
        xy.push_back(cy + my * std::cos(a) + ny * std::sin(a));
    }
    return true;
}

bool AppendAxisEllipseArc(std::vector<double> &xy, double cx, double cy, double rx, double ry, double a0,
                          double sweep, double tol, CImportBudget &budget)
{
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx >= ry)
        return AppendEllipseArc(xy, cx, cy, rx, 0.0, rx > 0.0 ? ry / rx : 0.0, a0, sweep, tol, budget);
    // the major axis along y, a quarter turn ahead of x
    return AppendEllipseArc(xy, cx, cy, 0.0, ry, rx / ry, a0 - kPi / 2, sweep, tol, budget);
}
