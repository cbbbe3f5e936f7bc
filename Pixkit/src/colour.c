/* Colour clustering (k-means) and colour reduction (median cut, fixed 3-3-2
 * palette with error diffusion). */
#include "pkinternal.h"

#include <math.h>
#include <string.h>

/* Reduces images to at most 256 colours in three ways. ImageCluster counts pixels per colour,
   picks start centres, refines them in kmeans and turns the image itself into class indices with
   the centres as palette. Frequency24to8 and QuickConvert24to8 leave the RGB planes alone and
   deliver through the palette and the inverse slot: the first a table from colour cell to palette
   entry, the second a finished index image. As they share that slot and the palette, the later
   call overwrites the earlier one's result. K-means over RGB numbers its cells with red in the top
   bits, median cut with blue there. */
#define CELL_COUNT 32768
/* One less than a byte can hold: centre numbers end at 254, so the 255 that cluster_rgb presets
   for cells without a class never equals a real one. */
#define MAX_CENTRES 255
#define MAX_BOXES 256

/* ---- shared helpers ---- */

static int is_rgb8(const PixkitImage *img)
{
    return img->planes == 3 && img->bitsPerSample == 8;
}

static int has_palette(const PixkitImage *img)
{
    return img->hPalette && img->red && img->green && img->blue;
}

/* Gives the record a new 768-byte palette block (old one released). */
static int attach_palette(PixkitImage *img, HGLOBAL h, unsigned char *block)
{
    /* The three channel pointers all point into the one block, so releasing the handle invalidates
       them together; they are reset below before anyone can read them. */
    if (img->hPalette) {
        GlobalUnlock(img->hPalette);
        pk_release(img->hPalette);
    }
    img->hPalette = h;
    img->red = block;
    img->green = block + 256;
    img->blue = block + 512;
    return 1;
}

static void release_inverse(PixkitImage *img)
{
    if (img->hInverse) {
        GlobalUnlock(img->hInverse);
        pk_release(img->hInverse);
    }
    img->hInverse = NULL;
    img->inverse = NULL;
}

/* The inverse-table slot holds either a 32 KB colour table or an index
 * image; each user makes sure the block is large enough for its own use and
 * replaces it otherwise. Returns the block's address or NULL when memory
 * fails (the record keeps its old block then). */
static unsigned char *ensure_inverse_block(PixkitImage *img, size_t bytes)
{
    /* A block that is already large enough is returned with its old contents, so a caller that
       needs a blank table has to clear it itself. */
    if (img->hInverse && img->inverse && GlobalSize(img->hInverse) >= bytes)
        return img->inverse;
    HGLOBAL h;
    unsigned char *block = (unsigned char *)pk_alloc(bytes, &h);
    if (!block) {
        pk_release(h);
        return NULL;
    }
    /* A new block is cleared, so that what stays attached after a later
     * failure is a valid (if uniform) table. */
    memset(block, 0, bytes);
    /* The old block goes only once the new one exists, which is what lets a failed allocation
       leave the record as it was. */
    release_inverse(img);
    img->hInverse = h;
    img->inverse = block;
    return block;
}

/* ---- k-means ---- */

typedef struct {
    float c[MAX_CENTRES][3];
    int count; /* centres actually chosen */
} Centres;

/* Turns a histogram position into its colour. This lets the same k-means code run over the 32768
   colour cells, where ctx is unused, and over the 256 palette entries, where ctx is the image. */
typedef void (*ColourOf)(const void *ctx, int position, float rgb[3]);

static void cell_colour(const void *ctx, int cell, float rgb[3])
{
    (void)ctx;
    /* Gives the lower corner of the cell, not its middle: a sample of 100 falls into step 12 and
       comes back as 96. The largest value is 31 * 8 = 248. */
    rgb[0] = (float)(((cell >> 10) & 31) * 8);
    rgb[1] = (float)(((cell >> 5) & 31) * 8);
    rgb[2] = (float)((cell & 31) * 8);
}

static void palette_colour(const void *ctx, int entry, float rgb[3])
{
    const PixkitImage *img = (const PixkitImage *)ctx;
    rgb[0] = img->red[entry];
    rgb[1] = img->green[entry];
    rgb[2] = img->blue[entry];
}

/* The most populated position of lo..hi (the lowest among equals); fallback
 * when the window is empty. */
static int most_populated(const uint32_t *counts, int n, int lo, int hi, int fallback)
{
    if (lo < 0)
        lo = 0;
    if (hi > n - 1)
        hi = n - 1;
    if (lo > hi)
        return fallback;
    int best = lo;
    for (int p = lo + 1; p <= hi; p++)
        if (counts[p] > counts[best])
            best = p;
    return best;
}

static int lowest_occupied(const uint32_t *counts, int n, int lo, int hi)
{
    if (lo < 0)
        lo = 0;
    if (hi > n - 1)
        hi = n - 1;
    for (int p = lo; p <= hi; p++)
        if (counts[p])
            return p;
    return -1;
}

static int highest_occupied(const uint32_t *counts, int n, int lo, int hi)
{
    if (lo < 0)
        lo = 0;
    if (hi > n - 1)
        hi = n - 1;
    for (int p = hi; p >= lo; p--)
        if (counts[p])
            return p;
    return -1;
}

/* Start centres picked alternately from the low and the high end of the
 * occupied range, each from a window about as wide as the remaining range
 * divided by the centres still wanted plus one. The rule may run out of
 * range before K centres; only the chosen ones take part in the iterations. */
static void choose_start_centres(const uint32_t *counts, int n, int K, int rgbForm, ColourOf colour,
                                 const void *ctx, Centres *out)
{
    out->count = 0;
    /* A single RGB centre starts at black. With no rival it receives every occupied cell, so the
       first iteration moves it to the mean colour of the image. */
    if (rgbForm && K <= 1) {
        out->c[0][0] = out->c[0][1] = out->c[0][2] = 0.0f;
        out->count = 1;
        return;
    }
    int first = lowest_occupied(counts, n, 0, n - 1);
    int last = highest_occupied(counts, n, 0, n - 1);
    /* With no occupied position both searches below fail, the two ends meet at the middle and the
       loop stops with no centre chosen. */
    if (first < 0) {
        first = 0;
        last = n - 1;
    }
    int i = 0;
    /* Each round takes one centre from the low end and one from the high end. Example: 256 equally
       filled entries and K = 2 give w = 256 / 3 = 85, so the first centre comes from 0..84 and is
       entry 0. Then first is 85, w = 171 / 2 = 85, and the second comes from 171..255 and is entry
       171. */
    while (i < K) {
        int w = (last - first + 1) / (K - i + 1);
        int mid = (first + last) / 2;
        int c = lowest_occupied(counts, n, first, mid);
        /* If the lower half holds nothing it is dropped as a whole; otherwise first is set again
           just below, right behind the window that was used. */
        first = mid;
        if (c >= 0) {
            first = c + w;
            colour(ctx, w == 0 ? c : most_populated(counts, n, c, c + w - 1, c), out->c[i]);
            if (++i == K)
                break;
        }
        w = (last - first + 1) / (K - i + 1);
        int e = highest_occupied(counts, n, mid, last);
        if (e >= 0) {
            mid = e - w;
            /* With w = 0 the window mid + 1 .. e is empty and the fallback e itself becomes the
               centre. */
            colour(ctx, most_populated(counts, n, mid + 1, e, e), out->c[i]);
            if (++i == K)
                break;
        }
        /* The low and high windows have met, so fewer than K centres remain chosen. Otherwise the
           next round works on what lies between them. */
        if (first >= mid)
            break;
        last = mid;
    }
    out->count = i;
}

/* Runs the iterations over the occupied positions; classOf[] receives the
 * class of each position (its start value stays where no iteration ran). */
static void kmeans(const uint32_t *counts, int n, unsigned char *classOf, Centres *cs, int iterations,
                   ColourOf colour, const void *ctx)
{
    const int nc = cs->count;
    for (int it = 0; it < iterations && nc > 0; it++) {
        /* Sums are weighted by pixel count, and double keeps them exact at sizes where a float
           would start to drop small contributions. */
        double sum[MAX_CENTRES][3];
        double total[MAX_CENTRES];
        memset(sum, 0, sizeof(double) * 3 * (size_t)nc);
        memset(total, 0, sizeof(double) * (size_t)nc);
        for (int p = 0; p < n; p++) {
            if (!counts[p])
                continue;
            float rgb[3];
            colour(ctx, p, rgb);
            int best = 0;
            float bestD = 0.0f;
            for (int j = 0; j < nc; j++) {
                float dr = rgb[0] - cs->c[j][0], dg = rgb[1] - cs->c[j][1], db = rgb[2] - cs->c[j][2];
                float d = dr * dr + dg * dg + db * db;
                /* The strict comparison gives a position at equal distance from two centres to the
                   lower-numbered one, so the result does not depend on anything but the order of
                   the centres. */
                if (j == 0 || d < bestD) {
                    best = j;
                    bestD = d;
                }
            }
            /* The class refers to the centres as they stood at the start of this round; they move
               only after all positions have been assigned. */
            classOf[p] = (unsigned char)best;
            sum[best][0] += (double)counts[p] * rgb[0];
            sum[best][1] += (double)counts[p] * rgb[1];
            sum[best][2] += (double)counts[p] * rgb[2];
            total[best] += counts[p];
        }
        double change = 0.0;
        for (int j = 0; j < nc; j++) {
            /* A centre that attracted nothing stays where it is, which also avoids a division by
               zero. It can still win positions in a later round. */
            if (total[j] == 0.0)
                continue;
            for (int k = 0; k < 3; k++) {
                float v = (float)(sum[j][k] / total[j]);
                change += fabs((double)v - (double)cs->c[j][k]);
                cs->c[j][k] = v;
            }
        }
        /* The movement is summed over all centres and all three components, so the limit applies
           to the whole set and not to each centre. */
        if (change < 3.0)
            break;
    }
}

/* Fractions are cut off, not rounded. Entries from count upwards keep what the palette held
   before. */
static void write_centres(PixkitImage *img, const Centres *cs)
{
    for (int j = 0; j < cs->count; j++) {
        img->red[j] = (unsigned char)cs->c[j][0];
        img->green[j] = (unsigned char)cs->c[j][1];
        img->blue[j] = (unsigned char)cs->c[j][2];
    }
}

/* Pixels per cell of five bits a sample, the sample of `high` in the cell's
 * top bits and that of `low` in its bottom ones. */
static void count_cells(const unsigned char *high, const unsigned char *mid, const unsigned char *low, int64_t npix,
                        uint32_t *counts)
{
    memset(counts, 0, CELL_COUNT * sizeof(uint32_t));
    /* Example: samples 200, 100 and 50 give the steps 25, 12 and 6, hence cell 25 * 1024 + 12 * 32
       + 6 = 25990. */
    for (int64_t i = 0; i < npix; i++)
        counts[(high[i] >> 3) << 10 | (mid[i] >> 3) << 5 | (low[i] >> 3)]++;
}

static int cluster_rgb(PixkitImage *img, int k, int iterations)
{
    const int64_t npix = (int64_t)img->width * img->height;
    if (img->width < 0 || img->height < 0 || npix > RI_MAX_BLOCK_BYTES)
        return 0;
    /* hPal is preset because it is allocated only when the image has no palette, yet is released
       with the others on failure. Everything is allocated before the record is touched, so a
       failure leaves the image unchanged. */
    HGLOBAL hIndex, hCounts, hClass, hPal = NULL;
    unsigned char *index = (unsigned char *)pk_alloc((size_t)npix, &hIndex);
    uint32_t *counts = (uint32_t *)pk_alloc(CELL_COUNT * sizeof(uint32_t), &hCounts);
    unsigned char *classOf = (unsigned char *)pk_alloc(CELL_COUNT, &hClass);
    unsigned char *pal = NULL;
    if (!has_palette(img))
        pal = (unsigned char *)pk_alloc(RI_PALETTE_BYTES, &hPal);
    if (!index || !counts || !classOf || (!has_palette(img) && !pal)) {
        pk_release(hIndex);
        pk_release(hCounts);
        pk_release(hClass);
        pk_release(hPal);
        return 0;
    }

    const unsigned char *r = img->pixels;
    const unsigned char *g = r + npix;
    const unsigned char *b = g + npix;
    /* Red goes on top here because cell_colour reads red from the top bits; the lookup that fills
       index below must use the same order. */
    count_cells(r, g, b, npix, counts);

    Centres cs;
    const int K = k > MAX_CENTRES ? MAX_CENTRES : k;
    choose_start_centres(counts, CELL_COUNT, K, 1, cell_colour, NULL, &cs);
    memset(classOf, 255, CELL_COUNT);
    kmeans(counts, CELL_COUNT, classOf, &cs, iterations, cell_colour, NULL);

    for (int64_t i = 0; i < npix; i++)
        index[i] = classOf[(r[i] >> 3) << 10 | (g[i] >> 3) << 5 | (b[i] >> 3)];

    if (pal) {
        /* Cleared so that the entries write_centres does not reach are black rather than leftover
           memory. */
        memset(pal, 0, RI_PALETTE_BYTES);
        attach_palette(img, hPal, pal);
    }
    write_centres(img, &cs);
    ImageRmSinglePix8(index, img->width, img->height);

    /* The record takes over hIndex, so it is not released below. r, g and b point into the former
       pixel block and must not be used from here on. */
    pk_replace_pixels(img, hIndex, index);
    /* The inverse slot was made for the RGB pixels that have just been replaced, so it is dropped
       with them. */
    release_inverse(img);
    img->planes = 1;
    img->kind = RI_KIND_PALETTE;
    img->colourCount = k;
    pk_release(hCounts);
    pk_release(hClass);
    return 1;
}

/* Clusters the palette entries, each weighted by the number of pixels that use it, and then
   renumbers the pixels in place. No heap memory is needed, so nothing can fail once the size check
   has passed. */
static int cluster_indexed(PixkitImage *img, int k, int iterations)
{
    const int64_t npix = (int64_t)img->width * img->height;
    if (img->width < 0 || img->height < 0 || npix > RI_MAX_BLOCK_BYTES)
        return 0;
    uint32_t counts[256];
    unsigned char classOf[256];
    memset(counts, 0, sizeof counts);
    for (int64_t i = 0; i < npix; i++)
        counts[img->pixels[i]]++;

    Centres cs;
    const int K = k > MAX_CENTRES ? MAX_CENTRES : k;
    choose_start_centres(counts, 256, K, 0, palette_colour, img, &cs);
    memset(classOf, 0, sizeof classOf);
    kmeans(counts, 256, classOf, &cs, iterations, palette_colour, img);

    /* Must follow kmeans, which reads its colours from this same palette through palette_colour;
       writing the centres earlier would change the colours being clustered. */
    write_centres(img, &cs);
    for (int64_t i = 0; i < npix; i++)
        img->pixels[i] = classOf[img->pixels[i]];
    ImageRmSinglePix8(img->pixels, img->width, img->height);
    img->colourCount = k;
    img->kind = RI_KIND_PALETTE;
    return 1;
}

/* Returns 1 when the image was converted and 0 when it was refused or memory failed. Accepts 8-bit
   images of three planes, or of one plane if they are palette images with a complete palette. */
int ImageCluster(PixkitImage *image, int k, int iterations)
{
    if (!image || !image->pixels || k < 1)
        return 0;
    if (is_rgb8(image))
        return cluster_rgb(image, k, iterations);
    if (image->planes == 1 && image->bitsPerSample == 8 && image->kind == RI_KIND_PALETTE && has_palette(image))
        return cluster_indexed(image, k, iterations);
    return 0;
}

/* ---- median cut ---- */

typedef struct {
    int first, last; /* positions in the sorted cell list */
    uint32_t count;
    int depth;
    unsigned char lo[3], hi[3]; /* component ranges: red, green, blue */
} Box;

/* Components of a cell in the inverse-table numbering (blue high, red low). */
static int cell_component(int cell, int comp)
{
    return comp == 0 ? (cell & 31) : comp == 1 ? ((cell >> 5) & 31) : ((cell >> 10) & 31);
}

static void box_ranges(Box *box, const uint16_t *cells)
{
    for (int c = 0; c < 3; c++) {
        box->lo[c] = 255;
        box->hi[c] = 0;
    }
    for (int p = box->first; p <= box->last; p++)
        for (int c = 0; c < 3; c++) {
            int v = cell_component(cells[p], c);
            if (v < box->lo[c])
                box->lo[c] = (unsigned char)v;
            if (v > box->hi[c])
                box->hi[c] = (unsigned char)v;
        }
}

/* Stable counting sort of cells[first..last] by one 5-bit component. */
static void sort_by_component(uint16_t *cells, uint16_t *tmp, int first, int last, int comp)
{
    /* One slot more than there are values: counting value v in slot v + 1 makes the running sum
       leave in start[v] the place of the first cell with value v. For the values 3, 1, 3 the 1
       goes to place 0 and the two 3s to places 1 and 2, in their old order. */
    int start[33] = {0};
    for (int p = first; p <= last; p++)
        start[cell_component(cells[p], comp) + 1]++;
    for (int v = 1; v <= 32; v++)
        start[v] += start[v - 1];
    for (int p = first; p <= last; p++)
        tmp[start[cell_component(cells[p], comp)]++] = cells[p];
    /* tmp is filled from 0 whatever first is, so only the copy back applies the offset. */
    memcpy(cells + first, tmp, sizeof(uint16_t) * (size_t)(last - first + 1));
}

/* Median cut: fills the palette with up to 256 mean colours and the inverse table with the entry
   for each colour cell. Returns 1 without doing anything for a null image or one that is not 8-bit
   RGB, and 0 on failure. */
int Frequency24to8(PixkitImage *image)
{
    if (!image || !is_rgb8(image) || image->kind != RI_KIND_RGB)
        return 1;
    const int64_t npix = (int64_t)image->width * image->height;
    if (npix > 0 && !image->pixels)
        return 0;
    if (!ensure_inverse_block(image, RI_INVERSE_TABLE_BYTES))
        return 0;

    HGLOBAL hCounts, hCells, hTmp;
    uint32_t *counts = (uint32_t *)pk_alloc(CELL_COUNT * sizeof(uint32_t), &hCounts);
    uint16_t *cells = (uint16_t *)pk_alloc(CELL_COUNT * sizeof(uint16_t), &hCells);
    uint16_t *tmp = (uint16_t *)pk_alloc(CELL_COUNT * sizeof(uint16_t), &hTmp);
    if (!counts || !cells || !tmp) {
        pk_release(hCounts);
        pk_release(hCells);
        pk_release(hTmp);
        return 0;
    }

    const unsigned char *r = image->pixels;
    const unsigned char *g = r + npix;
    const unsigned char *b = g + npix;
    /* Blue is passed as the high sample, the reverse of cluster_rgb, because cell_component and
       the display code's lookup in the table both expect blue on top. */
    count_cells(b, g, r, npix, counts);

    int ncells = 0;
    uint64_t total = 0;
    for (int c = 0; c < CELL_COUNT; c++)
        if (counts[c]) {
            cells[ncells++] = (uint16_t)c;
            total += counts[c];
        }

    Box boxes[MAX_BOXES];
    int nboxes = 0;
    if (ncells > 0) {
        boxes[0].first = 0;
        boxes[0].last = ncells - 1;
        boxes[0].count = (uint32_t)total;
        boxes[0].depth = 0;
        box_ranges(&boxes[0], cells);
        nboxes = 1;
    }
    while (nboxes < MAX_BOXES) {
        int chosen = -1;
        /* Picks the shallowest box that still has two cells or more, the earliest among equals.
           Splitting thus goes level by level, and the loop ends early when every box is down to
           one cell. */
        for (int i = 0; i < nboxes; i++)
            if (boxes[i].last > boxes[i].first && (chosen < 0 || boxes[i].depth < boxes[chosen].depth))
                chosen = i;
        if (chosen < 0)
            break;
        Box *box = &boxes[chosen];
        /* Largest range; among equals the later component wins. */
        int comp = 0;
        for (int c = 1; c < 3; c++)
            if (box->hi[c] - box->lo[c] >= box->hi[comp] - box->lo[comp])
                comp = c;
        sort_by_component(cells, tmp, box->first, box->last, comp);

        const uint32_t half = box->count / 2;
        uint32_t sum = 0;
        int split = box->first;
        /* Example: counts 10, 30, 40, 20 have half = 50; the sum passes it at 80, so the first box
           takes three cells and the second keeps one. As the box has at least two cells and split
           stops at last, neither part is empty, and the divisions by count below never meet zero. */
        while (split < box->last) {
            sum += counts[cells[split]];
            split++;
            if (sum >= half)
                break;
        }
        /* The second box is filled from the old end, count and depth of the first, so it has to be
           written before those are changed. */
        Box *second = &boxes[nboxes++];
        second->first = split;
        second->last = box->last;
        second->count = box->count - sum;
        second->depth = box->depth + 1;
        box->last = split - 1;
        box->count = sum;
        box->depth++;
        box_ranges(box, cells);
        box_ranges(second, cells);
    }

    if (!has_palette(image)) {
        HGLOBAL hPal;
        unsigned char *pal = (unsigned char *)pk_alloc(RI_PALETTE_BYTES, &hPal);
        if (!pal) {
            release_inverse(image);
            pk_release(hCounts);
            pk_release(hCells);
            pk_release(hTmp);
            return 0;
        }
        attach_palette(image, hPal, pal);
    }
    /* Cells that no pixel uses stay at entry 0. */
    memset(image->inverse, 0, RI_INVERSE_TABLE_BYTES);
    for (int i = 0; i < MAX_BOXES; i++) {
        if (i >= nboxes) {
            /* Entries without a box become white. */
            image->red[i] = image->green[i] = image->blue[i] = 255;
            continue;
        }
        uint64_t s[3] = {0, 0, 0};
        for (int p = boxes[i].first; p <= boxes[i].last; p++) {
            const int cell = cells[p];
            for (int c = 0; c < 3; c++)
                s[c] += (uint64_t)cell_component(cell, c) * 8u * counts[cell];
            image->inverse[cell] = (unsigned char)i;
        }
        /* A mean of values up to 248, so it fits a byte. The inputs are the cells' lower corners,
           not the original samples. */
        image->red[i] = (unsigned char)(s[0] / boxes[i].count);
        image->green[i] = (unsigned char)(s[1] / boxes[i].count);
        image->blue[i] = (unsigned char)(s[2] / boxes[i].count);
    }

    pk_release(hCounts);
    pk_release(hCells);
    pk_release(hTmp);
    return 1;
}

/* ---- fixed 3-3-2 palette with error diffusion ---- */

static int level7(int v)
{
    return (2 * v * 255 + 7) / 14; /* nearest integer to v x 255 / 7 */
}

/* Gives each pixel an index into a fixed palette and spreads the colour error to its neighbours.
   The indices go to the inverse slot. Non-RGB and null images return 1 untouched, failures return
   0. */
int QuickConvert24to8(PixkitImage *image)
{
    if (!image || !is_rgb8(image) || image->kind != RI_KIND_RGB)
        return 1;
    const int w = image->width, h = image->height;
    if (w < 0 || h < 0)
        return 0;
    const int64_t npix = (int64_t)w * h;
    if (npix > RI_MAX_BLOCK_BYTES || (npix > 0 && !image->pixels))
        return 0;

    /* Never smaller than a colour table, so that readers of the slot as a
     * 32 KB table stay inside the block. */
    const size_t indexBytes = npix > RI_INVERSE_TABLE_BYTES ? (size_t)npix : RI_INVERSE_TABLE_BYTES;
    unsigned char *index = ensure_inverse_block(image, indexBytes);
    if (!index)
        return 0;
    if (!has_palette(image)) {
        HGLOBAL hPal;
        unsigned char *pal = (unsigned char *)pk_alloc(RI_PALETTE_BYTES, &hPal);
        if (!pal)
            return 0;
        attach_palette(image, hPal, pal);
    }
    for (int i = 0; i < 256; i++) {
        /* The entry number is its own colour code: three bits of red, three of green, two of blue.
           The expression for idx below must pack them in the same way. */
        image->red[i] = (unsigned char)level7(i >> 5);
        image->green[i] = (unsigned char)level7((i >> 2) & 7);
        image->blue[i] = (unsigned char)((i & 3) * 85);
    }
    /* The palette is set even for an empty image; only the pixel work is skipped. */
    if (npix == 0)
        return 1;

    /* Shares of an error e (-256 .. 255) for the weights 7, 3, 5 and 1. */
    static const int weights[4] = {7, 3, 5, 1};
    HGLOBAL hShare, hRows;
    int *share = (int *)pk_alloc(4 * 512 * sizeof(int), &hShare);
    int32_t *rows = (int32_t *)pk_alloc((size_t)w * 3 * 2 * sizeof(int32_t), &hRows);
    if (!share || !rows) {
        pk_release(hShare);
        pk_release(hRows);
        return 0;
    }
    for (int k = 0; k < 4; k++)
        for (int e = -256; e < 256; e++) {
            int a = e < 0 ? -e : e;
            /* Rounded on the magnitude, with the sign put back afterwards, so that negative errors
               mirror positive ones. An error of 10 gives 4, 2, 3 and 1. */
            int s = (weights[k] * a + 8) / 16;
            share[k * 512 + e + 256] = e < 0 ? -s : s;
        }

    const unsigned char *planes[3] = {image->pixels, image->pixels + npix, image->pixels + 2 * npix};
    /* Two working rows of wide integers, since added errors can push a sample below 0 or above 255
       until it is limited at use. The source planes are never written. */
    int32_t *cur = rows, *next = rows + (size_t)w * 3;
    for (int x = 0; x < w; x++)
        for (int c = 0; c < 3; c++)
            cur[x * 3 + c] = planes[c][x];

    for (int y = 0; y < h; y++) {
        const int lastRow = y == h - 1;
        /* The next row is loaded before the current one is processed, because the errors are added
           on top of its samples; loading it later would wipe them out. */
        if (!lastRow)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 3; c++)
                    next[x * 3 + c] = planes[c][(int64_t)(y + 1) * w + x];
        for (int x = 0; x < w; x++) {
            int v[3];
            for (int c = 0; c < 3; c++) {
                int t = cur[x * 3 + c];
                v[c] = t < 0 ? 0 : t > 255 ? 255 : t;
            }
            /* Example: 200, 100, 50 gives 192 + 12 + 0 = 204, whose palette colour is 219, 109, 0,
               leaving the errors -19, -9 and 50. */
            const int idx = (v[0] & 0xE0) | ((v[1] >> 3) & 0x1C) | (v[2] >> 6);
            index[(int64_t)y * w + x] = (unsigned char)idx;
            if (lastRow)
                continue;
            const int err[3] = {v[0] - image->red[idx], v[1] - image->green[idx], v[2] - image->blue[idx]};
            for (int c = 0; c < 3; c++) {
                /* Points at the entry for this error in the first of four tables of 512; the
                   multiples of 512 select the weight. Errors lie in -255 .. 255, so the offset of
                   256 keeps the position inside each table. */
                const int *sh = share + err[c] + 256;
                if (x + 1 < w)
                    cur[(x + 1) * 3 + c] += sh[0 * 512];
                if (x > 0)
                    next[(x - 1) * 3 + c] += sh[1 * 512];
                next[x * 3 + c] += sh[2 * 512];
                if (x + 1 < w)
                    next[(x + 1) * 3 + c] += sh[3 * 512];
            }
        }
        /* The row that collected the errors becomes the current one, and the used row is refilled
           at the top of the loop. */
        int32_t *t = cur;
        cur = next;
        next = t;
    }
    pk_release(hShare);
    pk_release(hRows);
    return 1;
}
