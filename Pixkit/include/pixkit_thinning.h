/* Pixkit: Thinning and boundary marking. Included by pixkit.h. */
#ifndef PIXKIT_THINNING_H
#define PIXKIT_THINNING_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
