/* Pixkit: image routines on the shared raster image record.
 *
 * This header declares the record once for both deliverables. Pixkit's C
 * routines take it by pointer; the main program's member operations
 * (declared under __cplusplus below, defined in Zel/raster) take it as
 * `this`. Member declarations add nothing to the layout.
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

#ifdef __cplusplus
#include <vector>
struct CPixelItem;
struct CFillRecord;
#endif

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
#ifdef __cplusplus
    void Set(int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t ap = 0)
    {
        x = ax; y = ay; width = aw; height = ah; plane = ap;
    }
#endif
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

typedef struct CRasterImage {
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

#ifdef __cplusplus
    CRasterImage();
    ~CRasterImage();
    CRasterImage(const CRasterImage &) = delete;
    CRasterImage &operator=(const CRasterImage &) = delete;

    int Alloc();
    void Free();
    int CopyFrom(const CRasterImage &source, int withPixels, int copyPixels);

    /* Row, plane and block sizes are 64-bit: a header read from a file may
     * describe rows no int can hold. An image whose block was allocated has
     * every size below RI_MAX_BLOCK_BYTES. */
    int64_t GetRowBytes() const;
    int GetBytesPerSample() const;
    int64_t GetSampleRowBytes() const;
    int64_t GetPlaneOffset(int plane) const;
    /* Bytes of the whole pixel block for the current header, in 64 bits; -1
     * when the header is invalid or the block would be too large. */
    int64_t GetBlockBytes() const;

    bool IsBilevel() const;
    bool IsGrey() const;
    bool IsPalette() const;
    bool IsClassified() const;
    bool IsRGB() const;
    bool IsSameKind(const CRasterImage &other) const;

    int GetPixel1(int x, int y) const;
    void SetPixel1(int x, int y, int bit);
    void ClearPixel1(int x, int y);
    int GetPixel8(int x, int y) const;
    void SetPixel8(int x, int y, int value);
    int GetPlanePixel8(int x, int y, int plane) const;
    void SetPlanePixel8(int x, int y, int plane, int value);
    int GetPixel(int x, int y) const;
    int GetPixelFirstPlane(int x, int y) const;
    bool IsPixelEqual8(int x, int y, int value) const;

    int GetRow1(int y, unsigned char *bytes) const;
    int PutRow1(int y, const unsigned char *bytes);
    int GetBlock(int x, int y, unsigned char *bytes, int w, int n) const;
    int GetPackedBlock(int x, int y, unsigned char *bytes, int w, int n) const;
    int PutBlock(int x, int y, const unsigned char *bytes, int w, int n, int trim);
    int PutScanRows(int x, int y, const unsigned char *bytes, int w, int n);

    int WritePixels(FILE *fp) const;
    int ReadPixels(FILE *fp);

    void GetPaletteEntry(int index, unsigned char &r, unsigned char &g, unsigned char &b) const;
    int NearestPaletteIndex(int r, int g, int b) const;
    void UpdateInverseColor(int r, int g, int b);

    /* The image operations of the main program, one group per source file
     * of Zel/raster; each group is declared here so that the record keeps a
     * single declaration. */

    /* Type conversions (Zel/raster/ImageConvert.cpp) */
    /* Each builds the new pixel block before it frees the old one and
     * changes bits, planes and kind together: 1 done; 0 for another kind of
     * image (silently) or when memory fails ("Conversion error: out of
     * memory.", the image unchanged). */
    int BilevelToGrey();
    /* Grey value v becomes (red[v], green[v], blue[v]). */
    int GreyToRGB(const BYTE *redTable, const BYTE *greenTable, const BYTE *blueTable);
    int PaletteToRGB();

    /* Thresholds, binarisation and colour features (Zel/raster/Threshold.cpp) */
    /* The binarising operations work in place on the first plane over an
     * inclusive area (left, top, right, bottom all inside), clipped to the
     * image; afterwards the plane holds 0/1 samples, foreground 1. Each
     * returns 1 when it did its work, 0 when the image or the arguments do
     * not suit it or memory fails (the image is then unchanged). */
    int ToBinary(const RECT &area, const tagRGBFEATURE *feature, const BYTE *table);
    int ApplyTable8(const RECT &area, const BYTE *table);
    int RGBFeatureToBinary(const RECT &area, const tagRGBFEATURE &feature);
    int RGBFeaturesToBinary(const RECT &area, const tagRGBFEATURE *features, int count);
    int RGBToBinaryByLUT(const RECT &area, const BYTE *redTable, const BYTE *greenTable, const BYTE *blueTable);
    int InvertBilevelRect(const RECT &area);
    int MarkRegionBoundaries(const RECT &area);
    /* Packed ranges are low x 65536 + high. */
    int IsPixelInRange(int x, int y, int32_t packedRange) const;
    /* count flags from new[] (the caller deletes them with delete[]), or null. */
    BYTE *SamplePointsInRange(const POINT *points, int count, int32_t packedRange) const;

    /* Tiled thinning (Zel/raster/Thinning.cpp) */
    /* Thins the set pixels of a 0/1 8-bit plane or of a bilevel image inside
     * an inclusive rectangle, in place; the rectangle's outermost rows and
     * columns keep their values. 0 when a buffer cannot be had or the image
     * is neither 1-bit nor 8-bit (unchanged then). */
    int ThinRegion(const RECT &rect);

    /* Filters and edge detection (Zel/raster/Filters.cpp) */
    /* Bilevel images only (else 0), in place; rows 1 .. height - 3 and
     * columns 1 .. width - 2 change. 0 when scratch rows cannot be had
     * (image unchanged). */
    int Despeckle1();
    int Dilate1();

    /* Pixel editing, flood fill and regions of interest (Zel/raster/PixelEdit.cpp) */
    /* The pen: both points are first limited to the image (the caller's
     * points change), then every point from start to end inclusive gets a
     * pen of the width across the line. A bilevel image takes value1 as its
     * bit, a one-plane 8-bit image value1, an RGB image the three values.
     * Each pixel's old value is appended to saved (when given) before it
     * changes. 1 when drawn, 0 for other images. */
    int DrawLine(POINT &start, POINT &end, int penWidth, int value1, int value2, int value3,
                 std::vector<CPixelItem> *saved);
    /* The brush: the area limited to the image (ClipAreaToImage) gets the
     * values as DrawLine gives them; its old pixels go to saved first (when
     * given), exactly as SaveRectPixels saves them. 1 when the image suits. */
    int PaintRectPixels(const CImageArea &area, int value1, int value2, int value3,
                        std::vector<CPixelItem> *saved);
    /* saved becomes the old pixels of the area limited to the image, row by
     * row, left to right (nothing for an empty area). */
    void SaveRectPixels(const CImageArea &area, std::vector<CPixelItem> &saved) const;
    /* Every saved pixel back, newest first, so that a pixel saved twice ends
     * with the value it had before the first change; pixels outside the
     * image are passed over. Bilevel, one-plane 8-bit and RGB images. */
    void RestorePixels(const std::vector<CPixelItem> &saved);
    /* The 4-connected region of the seed's value gets the new value (a
     * bilevel image's bits, an 8-bit image's first plane); the record gets
     * both values and every run filled. Nothing without a record, with a
     * seed outside the image or when the seed already has the new value.
     * "Unsupported image type." for other depths. 1 when pixels changed. */
    int FloodFill(int x, int y, int newValue, CFillRecord *record);
    /* The record's old value into every run (bilevel and 8-bit first plane;
     * parts outside the image are passed over). */
    void RestoreSpans(const CFillRecord &record);
    /* Smallest and largest first-plane value of an 8-bit image over rows
     * top .. bottom - 1 and columns left .. right - 1 inside the image; an
     * empty rectangle gives 255 and 0. Other images leave both untouched. */
    void GetRectMinMax(const RECT &rect, int &minimum, int &maximum) const;

    /* Geometric image operations (Zel/raster/ImageGeometry.cpp) */

    /* Combining images (Zel/raster/CombineImages.cpp) */

    /* Display bitmaps, image palettes and RGB reads (Zel/raster/DisplayBitmap.cpp) */

    /* Vectors rendered as an image (Zel/raster/RenderVectors.cpp) */
#endif
} CRasterImage;

/* ---- Library frame ---- */
PIXKIT_API void WEP(int reason);

/* ---- Pixel access, areas, copies and region extraction ---- */
PIXKIT_API int TSGetPixel(CRasterImage *image, int x, int y, int plane);
PIXKIT_API int PlaneOffset(CRasterImage *image, unsigned int plane);
PIXKIT_API unsigned char *RowPtr(CRasterImage *image, int y, int plane);
PIXKIT_API int SetImageArea(CRasterImage *image, CImageArea *area, int value1, int value2, int value3);
PIXKIT_API int ClearImageBounds8(unsigned char *pixels, int width, int height, int value);
PIXKIT_API int CopyImage(CRasterImage *source, CRasterImage *target);
PIXKIT_API void CopyImage1to8(const unsigned char *pixels, int width, int height, unsigned char *target,
                              int invert);
PIXKIT_API void CopyImage1to8Rect(const unsigned char *pixels, int width, int height, int x, int y,
                                  int areaWidth, int areaHeight, unsigned char *target, int invert);
PIXKIT_API int Classified8ToBinary(CRasterImage *image, int x, int y, int areaWidth, int areaHeight,
                                   unsigned char *target);
PIXKIT_API int Classified8ToBinary1(CRasterImage *image, int classValue, int x, int y, int areaWidth,
                                    int areaHeight, unsigned char *target);
PIXKIT_API int ImageReg8ToBinary(CRasterImage *image, int firstRow, int rowCount, unsigned char *target);
PIXKIT_API int Image1Reg8ToBinary(CRasterImage *image, int classValue, int firstRow, int rowCount,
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
