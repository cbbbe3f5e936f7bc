/* Pixkit: Point stack, chain tracking and point simplification. Included by pixkit.h. */
#ifndef PIXKIT_POINTS_H
#define PIXKIT_POINTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* A growable stack of integer points that owns its global-memory block. */
typedef struct PointStack {
    int32_t capacity; /* points the block can hold */
    int32_t count;    /* points on the stack */
    HGLOBAL handle;
    POINT *points;    /* locked address of the block */
} PointStack;

/* Returns 1; 0 for a capacity below 1 or when memory fails (the stack is
 * then empty, without a block). */
PIXKIT_API int InitStack(PointStack *stack, int capacity);
/* Returns 1; 0 when the stack is full and a block twice as large cannot be
 * had (the stack is unchanged). */
PIXKIT_API int PushStack(PointStack *stack, int x, int y);
/* The removed top point (valid until the next push), or NULL when empty. */
PIXKIT_API POINT *PopStack(PointStack *stack);
PIXKIT_API int IsEmpty(PointStack *stack);
/* Releases the block; the stack is left empty, without a block. */
PIXKIT_API void DeleteStack(PointStack *stack);

/* Follows a one-pixel-wide line of a 0/1 byte image from (x, y), clearing the
 * pixels it passes and pushing them onto the path; junctions met go onto the
 * junction stack (once per branch not yet followed). Pixels outside the image
 * count as unset. Returns 0 when the line ends free or a push fails;
 * non-zero when it ends at a junction, at the right or bottom edge, or next
 * to a recorded junction. */
PIXKIT_API int TrackChain(int x, int y, unsigned char *image, int width, int height, PointStack *path,
                          PointStack *junctions);

/* Simplifiers of a point list in place; *count is updated. */
/* Removes staircase corners, then collinear points; returns the final count - 1. */
PIXKIT_API int SmoothChain(POINT *points, int *count);
/* Removes every point collinear with its neighbours; returns the final count - 1. */
PIXKIT_API int RemoveRedundentPoints(POINT *points, int *count);
/* Removes points closer than the tolerance (pixels, above 0) to the chord of their run. */
PIXKIT_API void GeneralizePoints(POINT *points, int *count, int tolerance);

#ifdef __cplusplus
}
#endif

#endif
