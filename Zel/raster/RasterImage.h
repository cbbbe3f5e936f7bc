// The raster image record in memory: Pixkit's record (pixkit.h) with the
// main program's member operations, defined in RasterImage.cpp and in this
// folder's operation files. It adds no field, so a CRasterImage passes to
// Pixkit's routines as their record.
#ifndef ZEL_RASTER_RASTERIMAGE_H
#define ZEL_RASTER_RASTERIMAGE_H

#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "pixkit.h"

struct CPixelItem;
struct CFillRecord;

struct CRasterImage : PixkitImage {
    CRasterImage();
    ~CRasterImage();
    CRasterImage(const CRasterImage &) = delete;
    CRasterImage &operator=(const CRasterImage &) = delete;

    int Alloc();
    void Free();
    int CopyFrom(const CRasterImage &source, int withPixels, int copyPixels);

    // Row, plane and block sizes are 64-bit: a header read from a file may
    // describe rows no int can hold. An image whose block was allocated has
    // every size below RI_MAX_BLOCK_BYTES.
    // The sample offset (PixkitImage) while it still fits the samples (an operation that made
    // 8-bit samples of 16-bit ones left unsigned display values): else 0.
    int SampleOffset() const
    {
        return (bitsPerSample == 16 && sampleOffset == 32768) || (bitsPerSample == 8 && sampleOffset == 128)
                   ? sampleOffset
                   : 0;
    }

    int64_t GetRowBytes() const;
    int GetBytesPerSample() const;
    int64_t GetSampleRowBytes() const;
    int64_t GetPlaneOffset(int plane) const;
    // Bytes of the whole pixel block for the current header, in 64 bits; -1
    // when the header is invalid or the block would be too large.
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
    // The value of a grey sample of 8 or 16 bits as its file gave it: the
    // stored sample less the sample offset.
    int GetSampleValue(int x, int y) const;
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

    // The image operations that work on the record in place, one group per
    // source file of this folder.

    // Type conversions (ImageConvert.cpp)
    // Each builds the new pixel block before it frees the old one and
    // changes bits, planes and kind together: 1 done; 0 for another kind of
    // image (silently) or when memory fails ("Conversion error: out of
    // memory.", the image unchanged).
    int BilevelToGrey();
    // Grey value v becomes (red[v], green[v], blue[v]).
    int GreyToRGB(const BYTE *redTable, const BYTE *greenTable, const BYTE *blueTable);
    int PaletteToRGB();

    // Thresholds, binarisation and colour features (Threshold.cpp)
    // The binarising operations work in place on the first plane over an
    // inclusive area (left, top, right, bottom all inside), clipped to the
    // image; afterwards the plane holds 0/1 samples, foreground 1. Each
    // returns 1 when it did its work, 0 when the image or the arguments do
    // not suit it or memory fails (the image is then unchanged).
    int ToBinary(const RECT &area, const tagRGBFEATURE *feature, const BYTE *table);
    int ApplyTable8(const RECT &area, const BYTE *table);
    int RGBFeatureToBinary(const RECT &area, const tagRGBFEATURE &feature);
    int RGBFeaturesToBinary(const RECT &area, const tagRGBFEATURE *features, int count);
    int RGBToBinaryByLUT(const RECT &area, const BYTE *redTable, const BYTE *greenTable, const BYTE *blueTable);
    int InvertBilevelRect(const RECT &area);
    int MarkRegionBoundaries(const RECT &area);
    // Packed ranges are low x 65536 + high.
    int IsPixelInRange(int x, int y, int32_t packedRange) const;
    // count flags from new[] (the caller deletes them with delete[]), or null.
    BYTE *SamplePointsInRange(const POINT *points, int count, int32_t packedRange) const;

    // Tiled thinning (Thinning.cpp)
    // Thins the set pixels of a 0/1 8-bit plane or of a bilevel image inside
    // an inclusive rectangle, in place; the rectangle's outermost rows and
    // columns keep their values. 0 when a buffer cannot be had or the image
    // is neither 1-bit nor 8-bit (unchanged then).
    int ThinRegion(const RECT &rect);

    // Filters and edge detection (Filters.cpp)
    // Bilevel images only (else 0), in place; rows 1 .. height - 3 and
    // columns 1 .. width - 2 change. 0 when scratch rows cannot be had
    // (image unchanged).
    int Despeckle1();
    int Dilate1();

    // Pixel editing, flood fill and regions of interest (PixelEdit.cpp)
    // The pen: both points are first limited to the image (the caller's
    // points change), then every point from start to end inclusive gets a
    // pen of the width across the line. A bilevel image takes value1 as its
    // bit, a one-plane 8-bit image value1, an RGB image the three values.
    // Each pixel's old value is appended to saved (when given) before it
    // changes. 1 when drawn, 0 for other images.
    int DrawLine(POINT &start, POINT &end, int penWidth, int value1, int value2, int value3,
                 std::vector<CPixelItem> *saved);
    // The brush: the area limited to the image (ClipAreaToImage) gets the
    // values as DrawLine gives them; its old pixels go to saved first (when
    // given), exactly as SaveRectPixels saves them. 1 when the image suits.
    int PaintRectPixels(const CImageArea &area, int value1, int value2, int value3,
                        std::vector<CPixelItem> *saved);
    // saved becomes the old pixels of the area limited to the image, row by
    // row, left to right (nothing for an empty area).
    void SaveRectPixels(const CImageArea &area, std::vector<CPixelItem> &saved) const;
    // Every saved pixel back, newest first, so that a pixel saved twice ends
    // with the value it had before the first change; pixels outside the
    // image are passed over. Bilevel, one-plane 8-bit and RGB images.
    void RestorePixels(const std::vector<CPixelItem> &saved);
    // The 4-connected region of the seed's value gets the new value (a
    // bilevel image's bits, an 8-bit image's first plane); the record gets
    // both values and every run filled. Nothing without a record, with a
    // seed outside the image or when the seed already has the new value.
    // "Unsupported image type." for other depths. 1 when pixels changed.
    int FloodFill(int x, int y, int newValue, CFillRecord *record);
    // The record's old value into every run (bilevel and 8-bit first plane;
    // parts outside the image are passed over).
    void RestoreSpans(const CFillRecord &record);
    // Smallest and largest first-plane value of an 8-bit image over rows
    // top .. bottom - 1 and columns left .. right - 1 inside the image; an
    // empty rectangle gives 255 and 0. Other images leave both untouched.
    void GetRectMinMax(const RECT &rect, int &minimum, int &maximum) const;
};

static_assert(std::is_standard_layout<CRasterImage>::value && sizeof(CRasterImage) == sizeof(PixkitImage),
              "the image record is shared with Pixkit's C code");
static_assert(std::is_standard_layout<CImageArea>::value && sizeof(CImageArea) == 20,
              "an image area is five 32-bit integers");

// Frees every block the record holds and forgets its tie points.
void FreeRasterImage(CRasterImage *image);

#endif
