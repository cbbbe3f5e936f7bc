/* Pixkit: Histogram, optimal threshold and conversion to binary. Included by pixkit.h. */
#ifndef PIXKIT_THRESHOLD_H
#define PIXKIT_THRESHOLD_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
