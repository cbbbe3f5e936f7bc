/* Pixkit: Display buffer and contrast stretch. Included by pixkit.h. */
#ifndef PIXKIT_DISPLAY_H
#define PIXKIT_DISPLAY_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
