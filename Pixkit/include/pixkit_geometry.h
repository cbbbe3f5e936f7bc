/* Pixkit: Geometric transforms. Included by pixkit.h. */
#ifndef PIXKIT_GEOMETRY_H
#define PIXKIT_GEOMETRY_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
