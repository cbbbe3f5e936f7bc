/* Control-point transform: exact and least-squares fits of the affine and
 * bilinear mappings.
 *
 * Numerical choices: the source coordinates are centred on their mean and
 * scaled by their largest deviation, and the targets centred, before the
 * fit; map coordinates such as UTM metres (values near 10^6 with spreads of
 * a few hundred) would otherwise make the x y column nearly a combination of
 * the others. The design rows are folded one by one into an upper
 * triangular R by Givens rotations (a QR factorisation that needs no more
 * memory for more pairs and never squares the condition number as normal
 * equations do). The system counts as singular when a diagonal element of R
 * is at or below n x 1e-7 times the norm of its column, i.e. when a column
 * lies within that (relative) distance of the span of the columns before it.
 * The coefficients are then mapped back to the caller's coordinates. */
#include "pkinternal.h"

#include <math.h>

#define PK_MAX_TERMS 4

/* The pairs' centres and the sources' largest deviations from theirs. */
typedef struct {
    double mx, my, mtx, mty, sx, sy;
} FitFrame;

/* 0 when the sources lie on one vertical or horizontal line, or values are
 * not numbers: no mapping can be fixed. */
static int fit_frame(const TransformPair *pairs, int count, FitFrame *f)
{
    double mx = 0, my = 0, mtx = 0, mty = 0;
    for (int i = 0; i < count; i++) {
        mx += pairs[i].sourceX;
        my += pairs[i].sourceY;
        mtx += pairs[i].targetX;
        mty += pairs[i].targetY;
    }
    mx /= count;
    my /= count;
    mtx /= count;
    mty /= count;
    double sx = 0, sy = 0;
    for (int i = 0; i < count; i++) {
        const double dx = fabs(pairs[i].sourceX - mx), dy = fabs(pairs[i].sourceY - my);
        if (dx > sx)
            sx = dx;
        if (dy > sy)
            sy = dy;
    }
    f->mx = mx;
    f->my = my;
    f->mtx = mtx;
    f->mty = mty;
    f->sx = sx;
    f->sy = sy;
    return (sx > 0) && (sy > 0) && isfinite(sx) && isfinite(sy) && isfinite(mtx) && isfinite(mty);
}

/* The centred and scaled design rows folded into the upper triangular R
 * (n terms) and the rotated targets z of both axes; norm2 the squared
 * norms of the design's columns. */
static void fold_rows(const TransformPair *pairs, int count, const FitFrame *f, int bilinear, int n,
                      double R[PK_MAX_TERMS][PK_MAX_TERMS], double z[PK_MAX_TERMS][2], double norm2[PK_MAX_TERMS])
{
    for (int i = 0; i < count; i++) {
        const double u = (pairs[i].sourceX - f->mx) / f->sx, v = (pairs[i].sourceY - f->my) / f->sy;
        double row[PK_MAX_TERMS];
        row[0] = u;
        row[1] = v;
        if (bilinear) {
            row[2] = u * v;
            row[3] = 1.0;
        } else {
            row[2] = 1.0;
        }
        double rhs[2] = {pairs[i].targetX - f->mtx, pairs[i].targetY - f->mty};
        for (int j = 0; j < n; j++)
            norm2[j] += row[j] * row[j];
        for (int j = 0; j < n; j++) {
            if (row[j] == 0.0)
                continue;
            const double r = hypot(R[j][j], row[j]);
            const double c = R[j][j] / r, s = row[j] / r;
            R[j][j] = r;
            for (int k = j + 1; k < n; k++) {
                const double t = R[j][k];
                R[j][k] = c * t + s * row[k];
                row[k] = c * row[k] - s * t;
            }
            for (int q = 0; q < 2; q++) {
                const double t = z[j][q];
                z[j][q] = c * t + s * rhs[q];
                rhs[q] = c * rhs[q] - s * t;
            }
            row[j] = 0.0;
        }
    }
}

/* The coefficients in the caller's coordinates (u = (x - mx) / sx,
 * v = (y - my) / sy) of the centred and scaled solution a; 0 when one is
 * not a number. */
static int unscale(const double a[2][PK_MAX_TERMS], const FitFrame *f, int bilinear, int n,
                   double out[2][PK_MAX_TERMS])
{
    const double sx = f->sx, sy = f->sy, mx = f->mx, my = f->my;
    const double mt[2] = {f->mtx, f->mty};
    for (int q = 0; q < 2; q++) {
        if (bilinear) {
            const double a0 = a[q][0], a1 = a[q][1], a2 = a[q][2], a3 = a[q][3];
            const double sxy = sx * sy;
            out[q][0] = a0 / sx - a2 * my / sxy;
            out[q][1] = a1 / sy - a2 * mx / sxy;
            out[q][2] = a2 / sxy;
            out[q][3] = a3 + mt[q] - a0 * mx / sx - a1 * my / sy + a2 * mx * my / sxy;
        } else {
            const double a0 = a[q][0], a1 = a[q][1], a2 = a[q][2];
            out[q][0] = a0 / sx;
            out[q][1] = a1 / sy;
            out[q][2] = a2 + mt[q] - a0 * mx / sx - a1 * my / sy;
        }
        for (int j = 0; j < n; j++)
            if (!isfinite(out[q][j]))
                return 0;
    }
    return 1;
}

int GetTransform(const TransformPair *pairs, int count, double *xCoefficients, double *yCoefficients,
                 const int *order)
{
    if (!pairs || !xCoefficients || !yCoefficients || !order)
        return 0;
    const int kind = *order;
    if ((kind != 3 && kind != 4) || count < 3)
        return 0;
    /* Three pairs fix only an affine mapping, also in the bilinear layout. */
    const int bilinear = kind == 4 && count > 3;
    const int n = bilinear ? 4 : 3;

    FitFrame frame;
    if (!fit_frame(pairs, count, &frame))
        return 0;
    double R[PK_MAX_TERMS][PK_MAX_TERMS] = {{0}};
    double z[PK_MAX_TERMS][2] = {{0}};
    double norm2[PK_MAX_TERMS] = {0};
    fold_rows(pairs, count, &frame, bilinear, n, R, z, norm2);

    const double eps = n * 1e-7;
    for (int j = 0; j < n; j++)
        if (!(fabs(R[j][j]) > eps * sqrt(norm2[j])))
            return 0;

    /* Back substitution, both axes; a[q] holds the coefficients of the
     * centred and scaled problem. */
    double a[2][PK_MAX_TERMS];
    for (int q = 0; q < 2; q++)
        for (int j = n - 1; j >= 0; j--) {
            double s = z[j][q];
            for (int k = j + 1; k < n; k++)
                s -= R[j][k] * a[q][k];
            a[q][j] = s / R[j][j];
        }

    double out[2][PK_MAX_TERMS];
    if (!unscale((const double(*)[PK_MAX_TERMS])a, &frame, bilinear, n, out))
        return 0;
    if (kind == 4 && !bilinear) {
        /* The affine solution in the bilinear layout. */
        for (int q = 0; q < 2; q++) {
            out[q][3] = out[q][2];
            out[q][2] = 0.0;
        }
    }
    const int terms = kind;
    for (int j = 0; j < terms; j++) {
        xCoefficients[j] = out[0][j];
        yCoefficients[j] = out[1][j];
    }
    return 1;
}
