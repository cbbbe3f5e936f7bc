/*
 * Holds the six affine coefficients that take image column and row to map coordinates, and
 * inverts, refits, composes, scales and archives them. Cropping or moving the image rewrites the
 * coefficients so that ground points keep their map positions. Where a step can fail, results are
 * worked out in locals and stored last, so a failure leaves the coefficients and the caller's
 * arrays as they were.
 */
#include "georef/Tfw.h"

#include <cmath>

#include "georef/ControlPt.h"

IMPLEMENT_SERIAL(CTfw, nullptr, 1)

void CTfw::Reset()
{
    m_A = 1.0; m_B = 0.0; m_C = 0.0;
    m_D = 0.0; m_E = 1.0; m_F = 0.0;
    m_type = 0;
}

void CTfw::Set(double a, double b, double c, double d, double e, double f)
{
    m_A = a; m_B = b; m_C = c;
    m_D = d; m_E = e; m_F = f;
    m_type = 3;
}

void CTfw::Map(double col, double row, double *mapX, double *mapY) const
{
    *mapX = m_A * col + m_B * row + m_C;
    *mapY = m_D * col + m_E * row + m_F;
}

BOOL CTfw::GetAffine(double xCoef[3], double yCoef[3], BOOL inverse) const
{
    if (m_type < 3 || !xCoef || !yCoef)
        return FALSE;
    if (!inverse) {
        xCoef[0] = m_A; xCoef[1] = m_B; xCoef[2] = m_C;
        yCoef[0] = m_D; yCoef[1] = m_E; yCoef[2] = m_F;
        return TRUE;
    }
    // col = (E (X - C) - B (Y - F)) / det, row = (A (Y - F) - D (X - C)) / det.
    const double det = m_A * m_E - m_B * m_D;
    // With a zero determinant all pixels fall on one map line or point, and there is no way back.
    if (det == 0.0 || !std::isfinite(det))
        return FALSE;
    // With A = 2, E = -2, B = D = 0, C = 100, F = 500, det is -4 and this gives col = 0.5 X - 50,
    // row = -0.5 Y + 250, so map point (100, 500) returns to pixel (0, 0).
    const double x[3] = {m_E / det, -m_B / det, (m_B * m_F - m_E * m_C) / det};
    const double y[3] = {-m_D / det, m_A / det, (m_D * m_C - m_A * m_F) / det};
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return FALSE;
    for (int i = 0; i < 3; i++) {
        xCoef[i] = x[i];
        yCoef[i] = y[i];
    }
    return TRUE;
}

BOOL CTfw::GetAffine4(double xCoef[4], double yCoef[4], BOOL inverse) const
{
    double x[3], y[3];
    if (!xCoef || !yCoef || !GetAffine(x, y, inverse))
        return FALSE;
    xCoef[0] = x[0]; xCoef[1] = x[1]; xCoef[2] = 0.0; xCoef[3] = x[2];
    yCoef[0] = y[0]; yCoef[1] = y[1]; yCoef[2] = 0.0; yCoef[3] = y[2];
    return TRUE;
}

namespace {

// Refits the transform through the first three of the points (source: new
// pixel position, target: map position); unchanged when that fails.
BOOL RefitThroughPoints(CTfw &tfw, const CControlPtList &points)
{
    double x[3], y[3];
    if (!points.FitExactAffine(x, y, FALSE))
        return FALSE;
    tfw.m_A = x[0]; tfw.m_B = x[1]; tfw.m_C = x[2];
    tfw.m_D = y[0]; tfw.m_E = y[1]; tfw.m_F = y[2];
    return TRUE;
}

// Adds a point: source (sx, sy) of the new image, target the map position of
// old pixel (col, row).
BOOL AddMapped(CControlPtList &points, const CTfw &tfw, double sx, double sy, double col, double row)
{
    CControlPt *pt = points.AddNew();
    if (!pt)
        return FALSE;
    pt->m_sourceX = sx;
    pt->m_sourceY = sy;
    tfw.Map(col, row, &pt->m_targetX, &pt->m_targetY);
    return TRUE;
}

} // namespace

// Pairs each corner of the cropped image with the map position of the same corner in the old one,
// then refits. The old coefficients are read for all corners before the refit overwrites them.
// With A = 2, B = 0, C = 100 and a crop starting at column 10, C becomes 120 and A stays 2.
BOOL CTfw::RefitForCrop(const RECT &crop)
{
    const double l = crop.left, t = crop.top, r = crop.right, b = crop.bottom;
    CControlPtList points;
    if (!AddMapped(points, *this, 0, 0, l, t) || !AddMapped(points, *this, r - l, 0, r, t) ||
        !AddMapped(points, *this, r - l, b - t, r, b) || !AddMapped(points, *this, 0, b - t, l, b))
        return FALSE;
    return RefitThroughPoints(*this, points);
}

BOOL CTfw::FollowImage(const CImagePositionMap &map)
{
    CImagePositionMap back;
    if (m_type < 3 || !map.Invert(&back))
        return FALSE;
    // T'(p) = T(back(p)): the linear parts compose, the origins carry through.
    const double a = m_A * back.a + m_B * back.d, b = m_A * back.b + m_B * back.e;
    // An image shifted 5 columns right has back.c = -5; with A = 2, B = 0, C = 100 the new C is
    // 90, and new column 5 still maps to 100.
    const double c = m_A * back.c + m_B * back.f + m_C;
    const double d = m_D * back.a + m_E * back.d, e = m_D * back.b + m_E * back.e;
    const double f = m_D * back.c + m_E * back.f + m_F;
    for (double v : {a, b, c, d, e, f})
        if (!std::isfinite(v))
            return FALSE;
    // Stored only now because the sums above mix old coefficients; assigning one early would spoil
    // the next.
    m_A = a; m_B = b; m_C = c;
    m_D = d; m_E = e; m_F = f;
    return TRUE;
}

void CTfw::ScalePixelSize(int factor, BOOL multiply)
{
    if (factor == 0)
        return;
    // C and F are left out so that pixel (0, 0) keeps its map position. The coefficients are
    // doubles, so dividing by the integer factor drops no fraction.
    if (multiply) {
        m_A *= factor; m_B *= factor; m_D *= factor; m_E *= factor;
    } else {
        m_A /= factor; m_B /= factor; m_D /= factor; m_E /= factor;
    }
}

void CTfw::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        // The loading branch must read the same values in the same order and widths. The order is
        // A to F, unlike the A, D, B, E, C, F of a world file.
        ar << static_cast<int32_t>(m_type);
        ar << m_A << m_B << m_C;
        ar << m_D << m_E << m_F;
    } else {
        int32_t type = 0;
        ar >> type;
        double v[6];
        for (double &d : v)
            ar >> d;
        m_type = type;
        m_A = v[0]; m_B = v[1]; m_C = v[2];
        m_D = v[3]; m_E = v[4]; m_F = v[5];
    }
}
