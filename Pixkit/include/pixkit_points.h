/* Pixkit: Point stack, chain tracking and point simplification. Included by pixkit.h. */
#ifndef PIXKIT_POINTS_H
#define PIXKIT_POINTS_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
