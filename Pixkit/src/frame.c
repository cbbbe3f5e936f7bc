/* The library frame: the area check, memory rules and sample addressing that
 * all routines share. */
#include "pkinternal.h"

#include <string.h>

void WEP(int reason)
{
    (void)reason;
}

/* An empty rectangle passes as long as its corner lies inside the image: at width 100, x = 99 with
   w = 0 is accepted, x = 100 with w = 0 is not. */
int pk_area_ok_wh(int imgWidth, int imgHeight, int x, int y, int w, int h)
{
    if (x < 0 || y < 0 || w < 0 || h < 0)
        return 0;
    if (y >= imgHeight || x >= imgWidth)
        return 0;
    /* Widened to 64 bits before adding, since x + w on two large ints could wrap negative and pass
       the test. */
    if ((int64_t)y + h > imgHeight || (int64_t)x + w > imgWidth)
        return 0;
    return 1;
}

int pk_area_ok(const PixkitImage *img, int x, int y, int w, int h)
{
    return pk_area_ok_wh(img->width, img->height, x, y, w, h);
}

/* Rows carry no padding beyond the last byte of packed bits: 10 pixels take (10 + 7) / 8 = 2 bytes
   at 1 bit, 10 at 2 to 8 bits and 20 at 9 to 16. A negative width or other depth gives 0. */
int64_t pk_row_bytes(const PixkitImage *img)
{
    const int bits = img->bitsPerSample;
    if (img->width < 0)
        return 0;
    if (bits == 1)
        return ((int64_t)img->width + 7) / 8;
    if (bits >= 2 && bits <= 8)
        return img->width;
    if (bits >= 9 && bits <= 16)
        return 2 * (int64_t)img->width;
    return 0;
}

int64_t pk_plane_offset(const PixkitImage *img, unsigned plane)
{
    /* A plane out of range falls back to offset 0, so callers then address the first plane. A
       negative plane count is taken as 0 before the cast, which would otherwise make it a huge
       limit. */
    if (plane == 0 || plane >= (unsigned)(img->planes > 0 ? img->planes : 0) || img->bitsPerSample > 16 ||
        img->height < 0)
        return 0;
    /* In bytes, not samples: plane 2 of a 100 x 50 image at 16 bits starts at 2 * 200 * 50 =
       20000. */
    return (int64_t)plane * pk_row_bytes(img) * img->height;
}

/* Refusal is -1, because 0 is a valid size for a block of zero width or height. */
int64_t pk_block_bytes(int width, int height, int planes, int bits)
{
    if (width < 0 || height < 0 || planes < 1 || bits < 1 || bits > 16)
        return -1;
    int64_t row = bits == 1 ? ((int64_t)width + 7) / 8 : (int64_t)width * ((bits + 7) / 8);
    /* Each factor is below 2^31, so the products are checked one at a time. */
    int64_t plane = row * height;
    /* Must come before the multiplication by planes: row * height fits 64 bits, but a third
       unchecked factor could overflow. */
    if (plane > RI_MAX_BLOCK_BYTES)
        return -1;
    int64_t all = plane * planes;
    if (all > RI_MAX_BLOCK_BYTES)
        return -1;
    return all;
}

/* Coordinates are not checked here; the caller keeps them inside the image. At 1 bit the plane is
   ignored. */
unsigned pk_get_sample(const PixkitImage *img, int x, int y, int plane)
{
    const int bits = img->bitsPerSample;
    if (bits == 1) {
        const unsigned char *p = img->pixels + (int64_t)y * (((int64_t)img->width + 7) / 8) + x / 8;
        /* The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 7 - 2 = 5. */
        return (*p >> (7 - (x & 7))) & 1u;
    }
    if (bits >= 2 && bits <= 8)
        return img->pixels[pk_plane_offset(img, (unsigned)plane) + (int64_t)y * img->width + x];
    if (bits >= 9 && bits <= 16) {
        /* The byte offset of the plane is added before the cast; after it, y * width + x counts
           16-bit samples. */
        const uint16_t *p =
            (const uint16_t *)(img->pixels + pk_plane_offset(img, (unsigned)plane)) + (int64_t)y * img->width + x;
        return *p;
    }
    return 0;
}

void pk_set_sample(PixkitImage *img, int x, int y, int plane, unsigned value)
{
    const int bits = img->bitsPerSample;
    if (bits == 1) {
        unsigned char *p = img->pixels + (int64_t)y * (((int64_t)img->width + 7) / 8) + x / 8;
        const unsigned char mask = (unsigned char)(0x80u >> (x & 7));
        /* Only the lowest bit counts, so a value of 2 clears the pixel. */
        if (value & 1u)
            *p |= mask;
        else
            *p &= (unsigned char)~mask;
    } else if (bits >= 2 && bits <= 8) {
        /* Cut to the low byte, not clamped: 300 is stored as 44. */
        img->pixels[pk_plane_offset(img, (unsigned)plane) + (int64_t)y * img->width + x] = (unsigned char)value;
    } else if (bits >= 9 && bits <= 16) {
        uint16_t *p = (uint16_t *)(img->pixels + pk_plane_offset(img, (unsigned)plane)) + (int64_t)y * img->width + x;
        *p = (uint16_t)value;
    }
}

void pk_fill_rect(PixkitImage *img, int x, int y, int w, int h, int plane, unsigned value)
{
    const int bits = img->bitsPerSample;
    int r, c;
    if (bits >= 2 && bits <= 8) {
        unsigned char *base = img->pixels + pk_plane_offset(img, (unsigned)plane);
        /* Row by row, as the rectangle may be narrower than the image. w must not be negative,
           since size_t would turn it into a huge count. */
        for (r = 0; r < h; r++)
            memset(base + (int64_t)(y + r) * img->width + x, (int)(value & 0xFFu), (size_t)w);
        return;
    }
    for (r = 0; r < h; r++)
        for (c = 0; c < w; c++)
            pk_set_sample(img, x + c, y + r, plane, value);
}

/* The block is packed, w samples to a row, whatever the image width. Bit pixels are expanded to
   one byte each, 0 or 1, so they need w * h bytes. An unsupported depth leaves the block
   untouched. */
void pk_get_rect(const PixkitImage *img, int x, int y, int w, int h, int plane, void *block)
{
    const int bits = img->bitsPerSample;
    int r, c;
    if (bits >= 2 && bits <= 8) {
        const unsigned char *base = img->pixels + pk_plane_offset(img, (unsigned)plane);
        for (r = 0; r < h; r++)
            memcpy((unsigned char *)block + (int64_t)r * w, base + (int64_t)(y + r) * img->width + x, (size_t)w);
    } else if (bits >= 9 && bits <= 16) {
        const uint16_t *base = (const uint16_t *)(img->pixels + pk_plane_offset(img, (unsigned)plane));
        for (r = 0; r < h; r++)
            memcpy((uint16_t *)block + (int64_t)r * w, base + (int64_t)(y + r) * img->width + x, (size_t)w * 2);
    } else if (bits == 1) {
        for (r = 0; r < h; r++)
            for (c = 0; c < w; c++)
                ((unsigned char *)block)[(int64_t)r * w + c] = (unsigned char)pk_get_sample(img, x + c, y + r, 0);
    }
}

/* Takes the block layout that pk_get_rect produces, so a rectangle can be read, changed and
   written back. */
void pk_put_rect(PixkitImage *img, int x, int y, int w, int h, int plane, const void *block)
{
    const int bits = img->bitsPerSample;
    int r, c;
    if (bits >= 2 && bits <= 8) {
        unsigned char *base = img->pixels + pk_plane_offset(img, (unsigned)plane);
        for (r = 0; r < h; r++)
            memcpy(base + (int64_t)(y + r) * img->width + x, (const unsigned char *)block + (int64_t)r * w, (size_t)w);
    } else if (bits >= 9 && bits <= 16) {
        uint16_t *base = (uint16_t *)(img->pixels + pk_plane_offset(img, (unsigned)plane));
        for (r = 0; r < h; r++)
            memcpy(base + (int64_t)(y + r) * img->width + x, (const uint16_t *)block + (int64_t)r * w, (size_t)w * 2);
    } else if (bits == 1) {
        for (r = 0; r < h; r++)
            for (c = 0; c < w; c++)
                pk_set_sample(img, x + c, y + r, 0, ((const unsigned char *)block)[(int64_t)r * w + c]);
    }
}

void *pk_alloc(size_t bytes, HGLOBAL *handle)
{
    *handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, bytes);
    /* If only the lock fails, NULL is returned with the handle still set, so callers release the
       handle on that path too, as MedianFilterInPlace does. */
    if (!*handle)
        return NULL;
    return GlobalLock(*handle);
}

void pk_release(HGLOBAL handle)
{
    GlobalRelease(handle);
}

/* The image takes over the handle, and pointers into the old block end here. Size and depth fields
   are not touched, so a caller that changes the layout sets them itself. */
void pk_replace_pixels(PixkitImage *img, HGLOBAL handle, unsigned char *pixels)
{
    /* Pixels held without a handle are only replaced, not freed. */
    if (img->hPixels) {
        GlobalUnlock(img->hPixels);
        pk_release(img->hPixels);
    }
    img->hPixels = handle;
    img->pixels = pixels;
}
