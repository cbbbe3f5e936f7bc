/* Pixkit: Thinning and boundary marking. Included by pixkit.h. */
#ifndef PIXKIT_THINNING_H
#define PIXKIT_THINNING_H

#ifdef __cplusplus
extern "C" {
#endif

/* Whether a thinning step may delete a set pixel whose eight neighbours form
 * the code (bit 0 east, 1 north-east, 2 north, 3 north-west, 4 west,
 * 5 south-west, 6 south, 7 south-east; y grows downward): 2 to maxCount
 * neighbours set, forming one run around the pixel (one unset-to-set
 * transition), and for the first step of a pair not all of east, north and
 * west nor all of east, north and south set; for the second step not all of
 * east, west and south nor all of north, west and south. ImageThinning8
 * uses maxCount 6 (34 codes for either step). Inline, not exported. */
static inline int PkThinningDeletable(int code, int maxCount, int secondStep)
{
    int count = 0, transitions = 0;
    for (int bit = 0; bit < 8; bit++) {
        const int here = (code >> bit) & 1, next = (code >> ((bit + 1) & 7)) & 1;
        count += here;
        transitions += !here && next;
    }
    if (count < 2 || count > maxCount || transitions != 1)
        return 0;
    const int e = code & 1, n = (code >> 2) & 1, w = (code >> 4) & 1, s = (code >> 6) & 1;
    if (secondStep)
        return !(e && w && s) && !(n && w && s);
    return !(e && n && w) && !(e && n && s);
}

/* Thins the set regions of a 0/1 byte image (width x height bytes) in place
 * to lines one pixel wide, in strips of 128 rows. The first and last rows and
 * columns are only read. Returns the mean number of productive iterations per
 * strip. */
PIXKIT_API int ImageThinning8(unsigned char *pixels, int width, int height);

/* Keeps only the boundary pixels (set, with an unset pixel among the eight
 * neighbours) of a 0/1 byte image, in place; the first and last rows and
 * columns are left as they are. Returns 1; 0 when scratch memory fails
 * (image unchanged). */
PIXKIT_API int ImageBound8(unsigned char *pixels, int width, int height);

#ifdef __cplusplus
}
#endif

#endif
