/* Pixkit: image routines on the shared raster image record.
 *
 * This header declares the record's layout once for both deliverables, as
 * plain C. Pixkit's routines take it by pointer; the main program's image
 * record (Zel/raster/RasterImage.h) adds its member operations to this
 * layout and no field, so its records pass to these routines as they are.
 *
 * Every block the record holds (pixels, palette, inverse colour table, tie
 * points) is global memory kept locked while the record holds it; either
 * side may allocate or free it. */
#ifndef PIXKIT_H
#define PIXKIT_H

#include <stdint.h>
#include <stdio.h>

#include "platform/GlobalMem.h"
#include "platform/WinTypes.h"

#if defined(PIXKIT_BUILD)
#define PIXKIT_API __attribute__((visibility("default")))
#else
#define PIXKIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An area of an image: columns x .. x + width - 1, rows y .. y + height - 1, of one plane. */
typedef struct CImageArea {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t plane;
} CImageArea;

/* A colour class: mean and standard deviation of red, green and blue. */
typedef struct tagRGBFEATURE {
    float meanRed;
    float sdRed;
    float meanGreen;
    float sdGreen;
    float meanBlue;
    float sdBlue;
} tagRGBFEATURE;

/* Image kinds, numbered as the TIFF photometric interpretation. */
enum {
    RI_KIND_WHITE_IS_ZERO = 0,
    RI_KIND_BLACK_IS_ZERO = 1,
    RI_KIND_RGB = 2,
    RI_KIND_PALETTE = 3,
    RI_KIND_CLASSIFIED = 5
};

#define RI_PALETTE_BYTES 768
#define RI_INVERSE_TABLE_BYTES 32768
#define RI_TIEPOINT_DOUBLES 6

/* The largest pixel block a record may hold: offsets and sizes stay within
 * the record's signed 32-bit fields. */
#define RI_MAX_BLOCK_BYTES 0x7FFFFFFFLL

typedef struct PixkitImage {
    unsigned char *pixels;   /* locked address of the pixel block, or null */
    int32_t width;
    int32_t height;
    int32_t planes;          /* 1, or 3 for RGB */
    int32_t bitsPerSample;   /* 1, 8 or 16 */
    int32_t minValue;        /* display range */
    int32_t maxValue;
    float xResolution;
    float yResolution;
    int32_t kind;            /* RI_KIND_* or another value read from a file */
    int32_t resolutionUnit;  /* 1 none, 2 inch, 3 centimetre */
    int32_t colourCount;
    HGLOBAL hPixels;
    HGLOBAL hPalette;        /* 768 bytes: 256 red, 256 green, 256 blue */
    unsigned char *red;
    unsigned char *green;
    unsigned char *blue;
    HGLOBAL hInverse;        /* 32768-byte colour-index cache */
    unsigned char *inverse;
    int32_t tiePointCount;
    double *tiePoints;       /* 6 doubles a point: I, J, K, X, Y, Z */
    HGLOBAL hTiePoints;
    double pixelScale[3];
    int32_t hasPixelScale;
    double modelTransform[16];
    int32_t hasModelTransform;
    /* The EPSG code of the coordinate system the GeoTIFF keys name (0 when
     * they name none) and its kind: 1 projected, 2 geographic. */
    int32_t geoCrsCode;
    int32_t geoModelType;
    /* Grey samples read from a file of signed samples are stored with this
     * added (128 for 8 bits, 32768 for 16), so that operations taking
     * samples as unsigned keep their order; minValue and maxValue then hold
     * the smallest and largest value as the file gave them. 0 for unsigned
     * samples. (It fills what was the record's tail padding.) */
    int32_t sampleOffset;

} PixkitImage;

/* ---- Library frame ---- */
PIXKIT_API void WEP(int reason);

/* ---- Pixel access, areas, copies and region extraction ---- */
PIXKIT_API int TSGetPixel(PixkitImage *image, int x, int y, int plane);
PIXKIT_API int PlaneOffset(PixkitImage *image, unsigned int plane);
PIXKIT_API unsigned char *RowPtr(PixkitImage *image, int y, int plane);
PIXKIT_API int SetImageArea(PixkitImage *image, CImageArea *area, int value1, int value2, int value3);
PIXKIT_API int ClearImageBounds8(unsigned char *pixels, int width, int height, int value);
PIXKIT_API int CopyImage(PixkitImage *source, PixkitImage *target);
PIXKIT_API void CopyImage1to8(const unsigned char *pixels, int width, int height, unsigned char *target,
                              int invert);
PIXKIT_API void CopyImage1to8Rect(const unsigned char *pixels, int width, int height, int x, int y,
                                  int areaWidth, int areaHeight, unsigned char *target, int invert);
PIXKIT_API int Classified8ToBinary(PixkitImage *image, int x, int y, int areaWidth, int areaHeight,
                                   unsigned char *target);
PIXKIT_API int Classified8ToBinary1(PixkitImage *image, int classValue, int x, int y, int areaWidth,
                                    int areaHeight, unsigned char *target);
PIXKIT_API int ImageReg8ToBinary(PixkitImage *image, int firstRow, int rowCount, unsigned char *target);
PIXKIT_API int Image1Reg8ToBinary(PixkitImage *image, int classValue, int firstRow, int rowCount,
                                  unsigned char *target);
PIXKIT_API void ImageRmSinglePix8(unsigned char *pixels, int width, int height);
PIXKIT_API int ImageGetRGBFeature24(const unsigned char *pixels, int width, int height, int x, int y,
                                    int areaWidth, int areaHeight, tagRGBFEATURE *feature);

#ifdef __cplusplus
}
#endif

/* The other families of routines, one header each. */
#include "pixkit_threshold.h"
#include "pixkit_colour.h"
#include "pixkit_display.h"
#include "pixkit_filter.h"
#include "pixkit_geometry.h"
#include "pixkit_thinning.h"
#include "pixkit_points.h"
#include "pixkit_transform.h"

#endif
