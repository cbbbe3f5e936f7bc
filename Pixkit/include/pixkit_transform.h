/* Pixkit: Control-point transform. Included by pixkit.h. */
#ifndef PIXKIT_TRANSFORM_H
#define PIXKIT_TRANSFORM_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
