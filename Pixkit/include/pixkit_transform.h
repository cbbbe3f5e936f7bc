/* Pixkit: control-point transform. Included by pixkit.h. */
#ifndef PIXKIT_TRANSFORM_H
#define PIXKIT_TRANSFORM_H

#ifdef __cplusplus
extern "C" {
#endif

/* One pair of control points, in this order. */
typedef struct TransformPair {
    double sourceX;
    double targetX;
    double sourceY;
    double targetY;
} TransformPair;

/* Fits the mapping from the pairs' source points to their target points.
 * *order 3: target = a0 x + a1 y + a2 (three coefficients per axis);
 * *order 4: target = a0 x + a1 y + a2 x y + a3 (four per axis), except that
 * exactly 3 pairs give the affine solution in this layout, (a0, a1, 0, a2).
 * As many pairs as coefficients give the exact solution, more give the
 * least-squares fit over all pairs. 1 when the coefficients were written; 0
 * for fewer than 3 pairs, an order other than 3 or 4, or a singular or nearly
 * singular system (collinear points, for instance), the arrays then left as
 * they were. The order is read only. */
PIXKIT_API int GetTransform(const TransformPair *pairs, int count, double *xCoefficients, double *yCoefficients,
                            const int *order);

#ifdef __cplusplus
}
#endif

#endif
