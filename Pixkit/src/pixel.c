/* Pixel access, areas, copies and region extraction. */
#include "pkinternal.h"

#include <math.h>
#include <string.h>

int TSGetPixel(PixkitImage *image, int x, int y, int plane)
{
    /* A position outside the image reads as 0, which a caller cannot tell from a stored 0. The
       plane is passed on without a check here. */
    if (!image || !image->pixels || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return 0;
    return (int)pk_get_sample(image, x, y, plane);
}

int PlaneOffset(PixkitImage *image, unsigned int plane)
{
    return (int)pk_plane_offset(image, plane);
}

unsigned char *RowPtr(PixkitImage *image, int y, int plane)
{
    /* Nothing is checked, so the caller must supply an image with pixels and a valid row and
       plane. The row number is widened to 64 bits before the multiplication, which keeps large
       images from overflowing an int. */
    return image->pixels + pk_plane_offset(image, (unsigned)plane) + (int64_t)y * pk_row_bytes(image);
}

int SetImageArea(PixkitImage *image, CImageArea *area, int value1, int value2, int value3)
{
    /* The pixel pen's clip: an area reaching the right or bottom edge stops
     * one column or row short of it. */
    if (area->x < 0)
        area->x = 0;
    if (area->y < 0)
        area->y = 0;
    /* The sum is formed in 64 bits so that a huge width cannot wrap round. In an image 100 wide,
       an area at x = 90 with width 10 reaches 100 and is cut to 9, covering columns 90 to 98. The
       change is made in the caller's own area structure. */
    if ((int64_t)area->x + area->width >= image->width)
        area->width = image->width - area->x - 1;
    if ((int64_t)area->y + area->height >= image->height)
        area->height = image->height - area->y - 1;

    const int bits = image->bitsPerSample;
    /* An area left empty by the clipping, or an image without pixels, is not an error: the
       supported layouts below still return 1. Only an unsupported combination of depth and planes
       returns 0. */
    int fillable = area->width > 0 && area->height > 0 && image->pixels;
    if (bits == 1) {
        if (fillable)
            pk_fill_rect(image, area->x, area->y, area->width, area->height, 0, (unsigned)value1 & 1u);
        return 1;
    }
    if (bits == 16) {
        if (fillable)
            pk_fill_rect(image, area->x, area->y, area->width, area->height, 0, (unsigned)value1 & 0xFFFFu);
        return 1;
    }
    if (bits == 8 && image->planes == 1) {
        if (fillable)
            pk_fill_rect(image, area->x, area->y, area->width, area->height, 0, (unsigned)value1 & 0xFFu);
        return 1;
    }
    if (bits == 8 && image->planes == 3) {
        if (fillable) {
            /* Three-plane images take one value per plane, each reduced to its low byte; the other
               layouts use value1 alone. */
            pk_fill_rect(image, area->x, area->y, area->width, area->height, 0, (unsigned)value1 & 0xFFu);
            pk_fill_rect(image, area->x, area->y, area->width, area->height, 1, (unsigned)value2 & 0xFFu);
            pk_fill_rect(image, area->x, area->y, area->width, area->height, 2, (unsigned)value3 & 0xFFu);
        }
        return 1;
    }
    return 0;
}

/* Paints a frame one pixel wide around a byte image and leaves the inside alone. With nothing to
   paint it still reports success. The corners are written twice with the same value, and an image
   one row or column thick is simply filled. */
int ClearImageBounds8(unsigned char *pixels, int width, int height, int value)
{
    if (!pixels || width <= 0 || height <= 0)
        return 1;
    const unsigned char v = (unsigned char)value;
    memset(pixels, v, (size_t)width);
    memset(pixels + (int64_t)(height - 1) * width, v, (size_t)width);
    for (int y = 0; y < height; y++) {
        pixels[(int64_t)y * width] = v;
        pixels[(int64_t)y * width + width - 1] = v;
    }
    return 1;
}

int CopyImage(PixkitImage *source, PixkitImage *target)
{
    if (!source || !target || !source->pixels || !target->pixels)
        return 0;
    const int bits = source->bitsPerSample;
    if (bits < 1 || bits > 16)
        return 0;
    /* The widths have to be equal because the block is copied in one run, without adjusting the
       row stride. */
    if (target->width != source->width || target->height < source->height || target->planes < source->planes ||
        target->bitsPerSample < bits)
        return 0;
    const int64_t bytes = pk_block_bytes(source->width, source->height, source->planes, bits);
    /* An empty image counts as copied, while a negative size is a failure. */
    if (bytes <= 0)
        return bytes == 0;
    /* memmove allows both images to share or overlap their pixel memory. */
    memmove(target->pixels, source->pixels, (size_t)bytes);
    return 1;
}

void CopyImage1to8(const unsigned char *pixels, int width, int height, unsigned char *target, int invert)
{
    CopyImage1to8Rect(pixels, width, height, 0, 0, width, height, target, invert);
}

void CopyImage1to8Rect(const unsigned char *pixels, int width, int height, int x, int y, int areaWidth,
                       int areaHeight, unsigned char *target, int invert)
{
    /* There is no return value, so a refused area shows only in the target being left untouched. */
    if (!pixels || !target || !pk_area_ok_wh(width, height, x, y, areaWidth, areaHeight))
        return;
    const int64_t rowBytes = ((int64_t)width + 7) / 8;
    for (int r = 0; r < areaHeight; r++) {
        const unsigned char *src = pixels + (int64_t)(y + r) * rowBytes;
        /* The output is packed to the area's width, not the image's, and needs areaWidth *
           areaHeight bytes. */
        unsigned char *dst = target + (int64_t)r * areaWidth;
        for (int c = 0; c < areaWidth; c++) {
            const int sx = x + c;
            /* The high bit of a byte is the leftmost pixel: sx = 10 reads byte 1 shifted right by
               5. The result is 0 or 1, and inverting gives 1 - bit, so it stays in that range. */
            const unsigned char bit = (unsigned char)((src[sx >> 3] >> (7 - (sx & 7))) & 1);
            dst[c] = invert ? (unsigned char)(1 - bit) : bit;
        }
    }
}

/* The region routines need an 8-bit, one-plane classified image. */
static int is_classified8(const PixkitImage *img)
{
    return img && img->pixels && img->kind == RI_KIND_CLASSIFIED && img->bitsPerSample == 8 && img->planes == 1;
}

/* Marks the boundary pixels of the interior of a window of the image: a
 * pixel whose four neighbours do not all hold its class. With onlyClass >= 0
 * only pixels of that class are marked. */
static void mark_boundaries(const PixkitImage *img, int x0, int y0, int w, int h, int stride, int onlyClass,
                            unsigned char *target)
{
    const int64_t W = img->width;
    /* The outermost rows and columns of the window are skipped, so all four neighbours lie inside
       it. Their target bytes are not written and keep whatever the caller put there; a window less
       than 3 wide or high writes nothing at all. */
    for (int r = 1; r < h - 1; r++) {
        const unsigned char *row = img->pixels + (int64_t)(y0 + r) * W + x0;
        unsigned char *out = target + (int64_t)r * stride;
        for (int c = 1; c < w - 1; c++) {
            const unsigned char v = row[c];
            /* Neighbours above and below are one full image row away, not one window row. In a row
               5 5 7 the middle 5 differs from its right neighbour, so it is marked 1. */
            const int boundary = row[c - 1] != v || row[c + 1] != v || row[c - W] != v || row[c + W] != v;
            out[c] = (unsigned char)(boundary && (onlyClass < 0 || v == onlyClass));
        }
    }
}

int Classified8ToBinary(PixkitImage *image, int x, int y, int areaWidth, int areaHeight, unsigned char *target)
{
    if (!is_classified8(image) || !target || !pk_area_ok(image, x, y, areaWidth, areaHeight))
        return 0;
    mark_boundaries(image, x, y, areaWidth, areaHeight, areaWidth, -1, target);
    return 1;
}

int Classified8ToBinary1(PixkitImage *image, int classValue, int x, int y, int areaWidth, int areaHeight,
                         unsigned char *target)
{
    if (!is_classified8(image) || !target || !pk_area_ok(image, x, y, areaWidth, areaHeight))
        return 0;
    /* A class value outside 0..255 matches no pixel. */
    const int cls = classValue >= 0 && classValue <= 255 ? classValue : 256;
    /* The substitute 256 equals no byte, so nothing is marked. Passing a negative class through
       unchanged would select the mode that marks all classes. */
    mark_boundaries(image, x, y, areaWidth, areaHeight, areaWidth, cls, target);
    return 1;
}

/* Works on a strip of full-width rows, and target row 0 corresponds to firstRow. The strip's first
   and last rows are left unwritten, so strips processed separately must overlap by two rows to
   mark the rows where they meet. */
int ImageReg8ToBinary(PixkitImage *image, int firstRow, int rowCount, unsigned char *target)
{
    if (!is_classified8(image) || !target || !pk_area_ok(image, 0, firstRow, image->width, rowCount))
        return 0;
    mark_boundaries(image, 0, firstRow, image->width, rowCount, image->width, -1, target);
    return 1;
}

int Image1Reg8ToBinary(PixkitImage *image, int classValue, int firstRow, int rowCount, unsigned char *target)
{
    if (!is_classified8(image) || !target || !pk_area_ok(image, 0, firstRow, image->width, rowCount))
        return 0;
    const int cls = classValue >= 0 && classValue <= 255 ? classValue : 256;
    mark_boundaries(image, 0, firstRow, image->width, rowCount, image->width, cls, target);
    return 1;
}

/* Replaces a pixel that differs from all four direct neighbours with its left neighbour; diagonal
   neighbours do not count. The border pixels never change, and if a row buffer cannot be allocated
   the image is left as it was. */
void ImageRmSinglePix8(unsigned char *pixels, int width, int height)
{
    if (!pixels || width < 3 || height < 3)
        return;
    HGLOBAL h[3] = {NULL, NULL, NULL};
    unsigned char *rows[3];
    for (int i = 0; i < 3; i++) {
        rows[i] = (unsigned char *)pk_alloc((size_t)width, &h[i]);
        if (!rows[i]) {
            /* Releases the buffers obtained in earlier rounds, then the handle of the failed one
               if it was set. */
            for (int j = 0; j < i; j++)
                pk_release(h[j]);
            if (h[i])
                pk_release(h[i]);
            return;
        }
    }
    /* Rolling copies of the rows above, at and below the current row, taken
     * before any pixel of them changes. */
    unsigned char *above = rows[0], *cur = rows[1], *below = rows[2];
    memcpy(above, pixels, (size_t)width);
    memcpy(cur, pixels + width, (size_t)width);
    for (int y = 1; y < height - 1; y++) {
        memcpy(below, pixels + (int64_t)(y + 1) * width, (size_t)width);
        unsigned char *out = pixels + (int64_t)y * width;
        for (int x = 1; x < width - 1; x++) {
            const unsigned char v = cur[x];
            /* The tests read the copies and the result goes to the image, so a pixel replaced a
               moment ago does not affect the decision on its right or lower neighbour. */
            if (v != cur[x - 1] && v != cur[x + 1] && v != above[x] && v != below[x])
                out[x] = cur[x - 1];
        }
        /* Only the pointers rotate: the old upper row's buffer becomes the next one to fill. The
           handles in h keep their order, so all three buffers are still released at the end. */
        unsigned char *t = above;
        above = cur;
        cur = below;
        below = t;
    }
    for (int i = 0; i < 3; i++)
        pk_release(h[i]);
}

int ImageGetRGBFeature24(const unsigned char *pixels, int width, int height, int x, int y, int areaWidth,
                         int areaHeight, tagRGBFEATURE *feature)
{
    /* An extent below 1 is raised to 1 before the area check, so a single point can be measured
       with zero extents and the pixel count is never zero. */
    if (areaWidth < 1)
        areaWidth = 1;
    if (areaHeight < 1)
        areaHeight = 1;
    if (!pixels || !feature || !pk_area_ok_wh(width, height, x, y, areaWidth, areaHeight))
        return 0;
    const int64_t planeSize = (int64_t)width * height;
    double sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    for (int p = 0; p < 3; p++) {
        /* The planes lie one after another, width * height bytes each, in the order red, green,
           blue in which the results are stored below. */
        const unsigned char *plane = pixels + p * planeSize;
        for (int r = 0; r < areaHeight; r++) {
            const unsigned char *row = plane + (int64_t)(y + r) * width + x;
            for (int c = 0; c < areaWidth; c++) {
                const double v = row[c];
                sum[p] += v;
                sq[p] += v * v;
            }
        }
    }
    const double n = (double)areaWidth * areaHeight;
    float mean[3], sd[3];
    for (int p = 0; p < 3; p++) {
        const double m = sum[p] / n;
        /* Variance is the mean of the squares less the square of the mean. For the samples 2 and 4
           the mean is 3 and the variance 20 / 2 - 9 = 1, giving a deviation of 1. It divides by
           the full count, not by one less. */
        const double var = sq[p] / n - m * m;
        mean[p] = (float)m;
        /* Rounding can leave a tiny negative variance for a nearly uniform area, and its square
           root would be NaN, so it is taken as 0. */
        sd[p] = (float)sqrt(var > 0 ? var : 0);
    }
    feature->meanRed = mean[0];
    feature->sdRed = sd[0];
    feature->meanGreen = mean[1];
    feature->sdGreen = sd[1];
    feature->meanBlue = mean[2];
    feature->sdBlue = sd[2];
    return 1;
}
