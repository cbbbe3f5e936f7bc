// Threshold settings, 256-entry selection tables and the range tests of
// tracing. The binarising members of CRasterImage are declared with the
// record in pixkit.h and defined in Threshold.cpp.
//
// A packed range holds low x 65536 + high in one 32-bit integer; a sample v
// lies in it when low <= v <= high. Selection tables hold 256 bytes, entry v
// being 1 when the sample value v is foreground.
#ifndef ZEL_RASTER_THRESHOLD_H
#define ZEL_RASTER_THRESHOLD_H

#include <cstdint>
#include <vector>

#include "raster/ColourFeatures.h"
#include "raster/RasterImage.h"

inline int32_t PackRange(int low, int high)
{
    return static_cast<int32_t>(static_cast<uint32_t>(low & 0xFFFF) << 16 | static_cast<uint32_t>(high & 0xFFFF));
}
inline int RangeLow(int32_t packed) { return static_cast<int>((static_cast<uint32_t>(packed) >> 16) & 0xFFFF); }
inline int RangeHigh(int32_t packed) { return static_cast<int>(static_cast<uint32_t>(packed) & 0xFFFF); }

// The RGB threshold ranges as the threshold dialog edits them; for grey
// images the red range is the grey range. Seven 32-bit integers in this
// order, read by the view as a plain record.
struct ThresholdRanges {
    int32_t redLow = 0;
    int32_t redHigh = 255;
    int32_t greenLow = 0;
    int32_t greenHigh = 255;
    int32_t blueLow = 0;
    int32_t blueHigh = 255;
    int32_t invert = 0;

    // Fills three selection tables: entry v is 1 inside the channel's range,
    // or outside it when the invert flag is set. A null table is skipped.
    void BuildLookupTables(BYTE *redTable, BYTE *greenTable, BYTE *blueTable) const;
    // Stores the six ranges; the invert flag stays.
    void Set(int rLow, int rHigh, int gLow, int gHigh, int bLow, int bHigh);
};
static_assert(sizeof(ThresholdRanges) == 7 * sizeof(int32_t), "seven 32-bit integers");

// 0.299 R + 0.587 G + 0.114 B of a packed colour R x 65536 + G x 256 + B, truncated.
int RGBLuminance(int32_t packedColour);

// Entries low..high are 1, the rest 0; high is the low 16 bits limited to
// 255, low the high 16 bits limited to high.
void BuildRangeTable(int32_t packedRange, BYTE *table);

// low: the first bin at which the running count from bin 0 exceeds a; high:
// searching down from the last bin while above low, the first bin at which
// the running count from the top exceeds b, else low. Both end inside
// 0..n-1 (0 for n < 1). Counts are read as unsigned 32-bit values.
void FindClippedRange(const int *histogram, int n, int64_t a, int64_t b, int *low, int *high);

// The selection table of the first plane's values inside a training
// rectangle (right and bottom exclusive) of an 8-bit image, its value range
// cut by 1 % of the rectangle's pixels at each end. The rectangle is clipped
// to the image; 0 (table untouched) when the clip is empty, the image is not
// 8-bit or the histogram fails.
int BuildTrainingTable(const CRasterImage *image, const RECT &training, BYTE *table);

// The selection table (grey, palette, classified) or the colour feature
// (RGB) that binarises the image: for grey, from the training rectangle or,
// when it is empty or lies outside the image, from the packed range; for
// palette and classified, the values occurring in the rectangle; for RGB,
// the colour statistics of the rectangle. 1 with nothing built for a
// bilevel image; 0 for any other image or an area Pixkit refuses.
int GetColorLUTFromRect(CRasterImage *image, const RECT &training, int32_t packedRange, BYTE *table,
                        tagRGBFEATURE *feature);

// The foreground range of a grey image of the given kind from the optimal
// threshold t of its histogram: the dark side, [0, t] where 0 shows black,
// [t + 1, 255] where 0 shows white.
void DarkSideRange(int kind, int t, int32_t *low, int32_t *high);

// The threshold state of the project document and its operations on the
// document's image. The document owns one and forwards to it.
class CThresholdSettings {
public:
    // The stored grey threshold: the foreground range of a grey image; both
    // 0 means none is set.
    int32_t greyHigh = 0;
    int32_t greyLow = 0;
    // Class values chosen for a palette or classified image.
    std::vector<int> selectedClasses;
    ThresholdRanges ranges;
    CColorFeatureArray colourFeatures;

    // The seven values, with the red range replaced by the grey threshold
    // when one is set.
    void GetThresholdRanges(ThresholdRanges &out) const;
    // Stores the seven values; the grey threshold becomes the red range limited to 0..255.
    void SetThresholdRanges(const ThresholdRanges &in);
    // For a grey image: the stored threshold, or when none is set the
    // optimal threshold of the whole image's histogram on the dark side
    // (kind 1: [0, t], kind 0: [t, 255]), stored and returned. Outputs stay
    // unchanged for other images (result 1). 0 only when the histogram
    // buffer cannot be had.
    int GetGreyThresholds(CRasterImage &image, int &low, int &high);
    // The stored grey threshold as a packed range.
    int32_t GetPackedGreyRange() const { return PackRange(greyLow, greyHigh); }
    // The stored grey threshold, each bound kept to 0..255.
    void SetGreyThreshold(int low, int high)
    {
        greyLow = low < 0 ? 0 : (low > 255 ? 255 : low);
        greyHigh = high < 0 ? 0 : (high > 255 ? 255 : high);
    }

    int AddSelectedClass(int value);
    int ClearSelectedClasses();

    // The sample at (x, y), coordinates limited to the image: the first
    // plane's value, or R x 65536 + G x 256 + B for RGB. Unchanged without pixels.
    static void GetPixelValue(const CRasterImage &image, int x, int y, int &value);
    // The packed range that tracing from a clicked pixel follows.
    int32_t GetTraceRangeAt(const CRasterImage &image, int x, int y) const;
    // On a colour image, the core of a drawn line near a click that missed
    // its centre: the darkest pixel within radius of (x, y) (the nearest
    // of equals), moved into *x, *y, and the luminance range that tracing
    // from it follows, from the core up to halfway to the lightest pixel
    // around it. FALSE, nothing moved, when no pixel there stands out from
    // its surroundings: there is no line to follow.
    static bool FindColourLineCore(const CRasterImage &image, int *x, int *y, int radius, int32_t *range);

    // Turns a grey image into a bilevel one of kind 1 whose clear bits (black)
    // are the foreground range: from the training rectangle when it is not
    // empty, else from the grey threshold (computed first when not set),
    // in bands with progress (BuildInRowBands). 0 when the image is not grey
    // or memory fails, -1 when the person pressed Esc (image unchanged).
    int GreyToBilevel(CRasterImage &image, const RECT &training);
};

#endif
