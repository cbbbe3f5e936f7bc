/* Integer point lists: a growable point stack, a tracker that follows a
 * one-pixel-wide line through a 0/1 image, and three simplifiers. */
#include "pkinternal.h"

#include <math.h>
#include <string.h>

/* ---- point stack ---- */

static void stack_clear(PointStack *stack)
{
    stack->capacity = 0;
    stack->count = 0;
    stack->handle = NULL;
    stack->points = NULL;
}

int InitStack(PointStack *stack, int capacity)
{
    if (!stack)
        return 0;
    stack_clear(stack);
    if (capacity <= 0)
        return 0;
    HGLOBAL h;
    POINT *points = (POINT *)pk_alloc((size_t)capacity * sizeof(POINT), &h);
    if (!points) {
        pk_release(h);
        return 0;
    }
    stack->capacity = capacity;
    stack->handle = h;
    stack->points = points;
    return 1;
}

int PushStack(PointStack *stack, int x, int y)
{
    if (!stack)
        return 0;
    if (stack->count >= stack->capacity) {
        /* A stack without a block (deleted, or never had one) starts again at one point. */
        const int64_t grown = stack->capacity > 0 && stack->points ? 2 * (int64_t)stack->capacity : 1;
        if (grown > INT32_MAX)
            return 0;
        HGLOBAL h;
        POINT *points = (POINT *)pk_alloc((size_t)grown * sizeof(POINT), &h);
        if (!points) {
            pk_release(h);
            return 0;
        }
        if (stack->points && stack->count > 0)
            memcpy(points, stack->points, (size_t)stack->count * sizeof(POINT));
        else
            stack->count = 0;
        pk_release(stack->handle);
        stack->handle = h;
        stack->points = points;
        stack->capacity = (int32_t)grown;
    }
    stack->points[stack->count].x = x;
    stack->points[stack->count].y = y;
    stack->count++;
    return 1;
}

POINT *PopStack(PointStack *stack)
{
    if (!stack || stack->count <= 0 || !stack->points)
        return NULL;
    stack->count--;
    return &stack->points[stack->count];
}

int IsEmpty(PointStack *stack)
{
    return !stack || stack->count == 0;
}

void DeleteStack(PointStack *stack)
{
    if (!stack)
        return;
    pk_release(stack->handle);
    /* Capacity and count go too, so that a later push cannot write into the
     * released block. */
    stack_clear(stack);
}

/* ---- chain tracking ---- */

typedef struct {
    unsigned char *pixels;
    int width, height;
} Bitmap;

/* Pixels outside the image count as unset, so lines may touch any border. */
static int is_set(const Bitmap *bm, int x, int y)
{
    return x >= 0 && y >= 0 && x < bm->width && y < bm->height && bm->pixels[(int64_t)y * bm->width + x] != 0;
}

static void clear_pixel(const Bitmap *bm, int x, int y)
{
    if (x >= 0 && y >= 0 && x < bm->width && y < bm->height)
        bm->pixels[(int64_t)y * bm->width + x] = 0;
}

/* Neighbours in the circular order east, north-east, north, north-west,
 * west, south-west, south, south-east. */
static const int ringDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
static const int ringDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

/* Crossing number: unset-to-set transitions around the pixel. */
static int crossing_number(const Bitmap *bm, int x, int y)
{
    int t = 0;
    for (int k = 0; k < 8; k++) {
        const int a = is_set(bm, x + ringDx[k], y + ringDy[k]);
        const int b = is_set(bm, x + ringDx[(k + 1) & 7], y + ringDy[(k + 1) & 7]);
        if (!a && b)
            t++;
    }
    return t;
}

/* The walk prefers the four direct neighbours, then the diagonals. */
static const int stepDx[8] = {0, -1, 1, 0, -1, 1, -1, 1};
static const int stepDy[8] = {-1, 0, 0, 1, -1, -1, 1, 1};

int TrackChain(int x, int y, unsigned char *image, int width, int height, PointStack *path,
               PointStack *junctions)
{
    if (!image || !path || !junctions || width <= 0 || height <= 0)
        return 0;
    const Bitmap bm = {image, width, height};
    if (!PushStack(path, x, y))
        return 0;
    if (is_set(&bm, x, y) && crossing_number(&bm, x, y) > 1 && !PushStack(junctions, x, y))
        return 0;

    int cx = x, cy = y;
    for (;;) {
        int k = 0;
        while (k < 8 && !is_set(&bm, cx + stepDx[k], cy + stepDy[k]))
            k++;
        if (k == 8) {
            /* A free end, unless it lies next to a junction already met. */
            clear_pixel(&bm, cx, cy);
            for (int j = 0; j < junctions->count; j++) {
                const POINT p = junctions->points[j];
                if (p.x >= cx - 1 && p.x <= cx + 1 && p.y >= cy - 1 && p.y <= cy + 1)
                    return PushStack(path, p.x, p.y);
            }
            return 0;
        }
        const int nx = cx + stepDx[k], ny = cy + stepDy[k];
        if (!PushStack(path, nx, ny))
            return 0;
        if (nx >= width - 1 || ny >= height - 1) {
            clear_pixel(&bm, cx, cy);
            return 1;
        }
        const int t = crossing_number(&bm, nx, ny);
        if (t == 3 || t == 4) {
            /* One entry for each branch not yet followed. */
            for (int n = 0; n < t - 1; n++)
                if (!PushStack(junctions, nx, ny))
                    return 0;
            clear_pixel(&bm, cx, cy);
            clear_pixel(&bm, nx, ny);
            return 1;
        }
        clear_pixel(&bm, cx, cy);
        cx = nx;
        cy = ny;
    }
}

/* ---- simplifiers ---- */

static void remove_point(POINT *points, int *count, int i)
{
    memmove(points + i, points + i + 1, (size_t)(*count - i - 1) * sizeof(POINT));
    (*count)--;
}

int RemoveRedundentPoints(POINT *points, int *count)
{
    if (!points || !count)
        return -1;
    int i = 1;
    while (i < *count - 1) {
        const POINT p = points[i - 1], q = points[i], r = points[i + 1];
        if (((int64_t)r.y - q.y) * ((int64_t)q.x - p.x) == ((int64_t)q.y - p.y) * ((int64_t)r.x - q.x))
            remove_point(points, count, i);
        else
            i++;
    }
    return *count - 1;
}

int SmoothChain(POINT *points, int *count)
{
    if (!points || !count)
        return -1;
    int i = 1;
    while (i < *count - 1) {
        const POINT p = points[i - 1], r = points[i + 1];
        const int64_t dx = (int64_t)r.x - p.x, dy = (int64_t)r.y - p.y;
        if ((dx == 1 || dx == -1) && (dy == 1 || dy == -1))
            remove_point(points, count, i);
        else
            i++;
    }
    return RemoveRedundentPoints(points, count);
}

/* Perpendicular distance from the chord a-b (single precision); a vertical
 * chord measures horizontal distances. */
static float chord_distance(POINT a, POINT b, POINT p)
{
    const float dx = (float)b.x - (float)a.x, dy = (float)b.y - (float)a.y;
    if (dx == 0.0f)
        return fabsf((float)p.x - (float)a.x);
    return fabsf(dy * ((float)p.x - (float)a.x) - dx * ((float)p.y - (float)a.y)) / sqrtf(dx * dx + dy * dy);
}

void GeneralizePoints(POINT *points, int *count, int tolerance)
{
    if (!points || !count)
        return;
    const float tol = (float)tolerance;
    for (int i = 0; i < *count; i++) {
        int end = *count - 1;
        for (;;) {
            float worst = 0.0f;
            int at = i;
            for (int p = i; p <= end; p++) {
                const float d = chord_distance(points[i], points[end], points[p]);
                if (d > worst) {
                    worst = d;
                    at = p;
                }
            }
            if (tol > worst)
                break;
            /* Cut the run at its farthest point; every cut shortens it. */
            end = at;
            if (end - i + 1 < 3)
                break;
        }
        if (end - i + 1 > 2) {
            memmove(points + i + 1, points + end, (size_t)(*count - end) * sizeof(POINT));
            *count -= end - i - 1;
        }
    }
}
