/* Pixkit: Colour clustering and colour reduction. Included by pixkit.h. */
#ifndef PIXKIT_COLOUR_H
#define PIXKIT_COLOUR_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
