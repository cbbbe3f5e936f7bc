/* Pixkit: Median filter and background correction. Included by pixkit.h. */
#ifndef PIXKIT_FILTER_H
#define PIXKIT_FILTER_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
