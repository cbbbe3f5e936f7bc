/*
 * Turns grey, colour, palette and classified images into foreground masks, and grey ones into
 * packed bilevel images. A training rectangle or a packed range first becomes a 256-entry table or
 * a colour feature; ToBinary then picks the pass for the image type and writes 0 or 1 over the
 * first plane in place. Because such a pass destroys the samples it reads, tables and features
 * have to be taken from the image before it runs. CThresholdSettings keeps one grey range between
 * calls, in which low and high both 0 mean "not set yet" and the optimal threshold fills it in on
 * demand.
 */
#include "raster/Threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Workers.h"
#include "raster/BandedFilter.h"
#include "raster/GlobalScratch.h"

namespace {

// An inclusive area limited to the image; false when nothing of it is left.
bool ClipInclusive(const CRasterImage &img, const RECT &area, RECT &out)
{
    // Right and bottom name the last pixel, hence width - 1 and height - 1. On an image 100 wide,
    // columns 90 to 120 become 90 to 99, while 100 to 120 become 100 to 99, which the final test
    // reports as nothing left.
    out.left = std::max<LONG>(area.left, 0);
    out.top = std::max<LONG>(area.top, 0);
    out.right = std::min<LONG>(area.right, img.width - 1);
    out.bottom = std::min<LONG>(area.bottom, img.height - 1);
    return out.left <= out.right && out.top <= out.bottom;
}

// A Windows rectangle (right and bottom exclusive) limited to the image.
bool ClipExclusive(const CRasterImage &img, const RECT &rect, RECT &out)
{
    // IntersectRect also reports FALSE for a rectangle that is empty to begin with, so callers to
    // whom an empty one means something test for it first.
    const RECT whole = {0, 0, img.width, img.height};
    return IntersectRect(&out, &rect, &whole) != FALSE;
}

// The grey images these operations handle: one 8-bit plane of kind 0 or 1.
bool IsGreyPlane(const CRasterImage &img)
{
    return img.IsGrey() && img.planes == 1;
}

unsigned char *FirstPlaneRow(CRasterImage &img, int y)
{
    // Rows follow each other without padding, one byte per pixel, so this does not fit 1-bit
    // images. The product is taken in 64 bits because y * width can exceed an int.
    return img.pixels + static_cast<int64_t>(y) * img.width;
}

// The accepted band of one channel of a colour feature: mean +- (2 sd + 0.5)
// in single precision, truncated toward zero. Values beyond the sample range
// are limited before the conversion so that no float reaches an int it
// cannot fit; a band that is not a number accepts nothing.
struct Band {
    int lo;
    int hi;
    bool Holds(int v) const { return v >= lo && v <= hi; }
};

int TruncLimited(float v)
{
    // The limits lie just outside 0 to 255 on purpose: a band wholly above the samples, say from
    // 300, becomes one from 257 and still accepts no sample, where limiting to 255 would let 255
    // in.
    return static_cast<int>(std::min(std::max(v, -2.0f), 257.0f));
}

// With mean 100 and sd 5 the limits are 89.5 and 110.5, which truncate to the inclusive band 89 to
// 110.
Band BandOf(float mean, float sd)
{
    const float lo = mean - 2.0f * sd - 0.5f;
    const float hi = mean + 2.0f * sd + 0.5f;
    // Tested before the conversion, since a NaN has no int value. The band 1 to 0 is one that no v
    // can satisfy.
    if (std::isnan(lo) || std::isnan(hi))
        return Band{1, 0};
    return Band{TruncLimited(lo), TruncLimited(hi)};
}

// A colour belongs to the feature when all three channels fall in their bands, that is, inside a
// box in RGB space.
struct FeatureBands {
    Band red, green, blue;
    bool Holds(int r, int g, int b) const { return red.Holds(r) && green.Holds(g) && blue.Holds(b); }
};

FeatureBands BandsOf(const tagRGBFEATURE &f)
{
    return FeatureBands{BandOf(f.meanRed, f.sdRed), BandOf(f.meanGreen, f.sdGreen), BandOf(f.meanBlue, f.sdBlue)};
}

int LuminanceAt(const CRasterImage &img, int x, int y)
{
    return RGBLuminance(img.GetPixel(x, y));
}

} // namespace

// ---- Settings ----

void ThresholdRanges::BuildLookupTables(BYTE *redTable, BYTE *greenTable, BYTE *blueTable) const
{
    // A null table skips its channel, so a caller can ask for fewer than three. invert swaps 0 and
    // 1 within each table by itself. A low above its high makes an empty range: all 0, or all 1
    // when inverted.
    const struct {
        BYTE *table;
        int low, high;
    } channels[3] = {{redTable, redLow, redHigh}, {greenTable, greenLow, greenHigh}, {blueTable, blueLow, blueHigh}};
    for (const auto &c : channels) {
        if (!c.table)
            continue;
        for (int v = 0; v < 256; v++) {
            const bool inside = v >= c.low && v <= c.high;
            c.table[v] = static_cast<BYTE>(invert ? !inside : inside);
        }
    }
}

// Stores the bounds unchecked and leaves invert as it was.
void ThresholdRanges::Set(int rLow, int rHigh, int gLow, int gHigh, int bLow, int bHigh)
{
    redLow = rLow;
    redHigh = rHigh;
    greenLow = gLow;
    greenHigh = gHigh;
    blueLow = bLow;
    blueHigh = bHigh;
}

// ---- Tables ----

int RGBLuminance(int32_t packedColour)
{
    // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7; higher bits are ignored. The
    // sum is truncated, not rounded: pure green gives 149.685 and so 149.
    const int r = (packedColour >> 16) & 0xFF;
    const int g = (packedColour >> 8) & 0xFF;
    const int b = packedColour & 0xFF;
    return static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
}

void BuildRangeTable(int32_t packedRange, BYTE *table)
{
    if (!table)
        return;
    // Low is limited to the already limited high, so a reversed range shrinks to its high end
    // instead of accepting nothing: 200 to 100 sets entry 100 alone.
    const int high = std::min(RangeHigh(packedRange), 255);
    const int low = std::min(RangeLow(packedRange), high);
    for (int v = 0; v < 256; v++)
        table[v] = static_cast<BYTE>(v >= low && v <= high);
}

// Finds the bins left after cutting up to a counts from the bottom and up to b from the top. For
// the bins 1, 5, 0, 2 with a = b = 1, the sum from below passes 1 at bin 1 and the sum from above
// at bin 3, so the range is 1 to 3.
void FindClippedRange(const int *histogram, int n, int64_t a, int64_t b, int *low, int *high)
{
    int lo = n;
    uint64_t run = 0;
    for (int i = 0; i < n; i++) {
        // A bin is added as an unsigned 32-bit number into a 64-bit sum, so large counts neither
        // turn negative nor overflow it.
        run += static_cast<uint32_t>(histogram[i]);
        if (static_cast<int64_t>(run) > a) {
            lo = i;
            break;
        }
    }
    // The search from the top stops short of lo, so high cannot fall below low; if the bins above
    // lo together hold no more than b, the range is the single bin lo.
    int hi = lo;
    run = 0;
    for (int i = n - 1; i > lo; i--) {
        run += static_cast<uint32_t>(histogram[i]);
        if (static_cast<int64_t>(run) > b) {
            hi = i;
            break;
        }
    }
    // When no bin exceeds a, low would name the bin past the end: keep both
    // inside the histogram.
    const int last = std::max(n - 1, 0);
    *low = std::clamp(lo, 0, last);
    *high = std::clamp(hi, 0, last);
}

// Accepts the values seen in the training rectangle, less the rare ones at both ends. Every
// failure returns before the table is written, which lets callers fall back to another range with
// the same table.
int BuildTrainingTable(const CRasterImage *image, const RECT &training, BYTE *table)
{
    if (!image || !table || !image->pixels || image->bitsPerSample != 8)
        return 0;
    RECT r;
    if (!ClipExclusive(*image, training, r))
        return 0;
    CImageArea area;
    // The area is given as corner and size. r is exclusive at right and bottom, so the plain
    // differences are the width and height.
    area = {r.left, r.top, r.right - r.left, r.bottom - r.top, 0};
    int histogram[256];
    if (GenHistogram(const_cast<CRasterImage *>(image), &area, histogram) != 1)
        return 0;
    // The ends of the value range are cut by 1 % of the pixels on each side.
    const int64_t cut = static_cast<int64_t>(static_cast<double>(area.width) * area.height * 0.01);
    // A 20 x 10 rectangle has 200 pixels and a cut of 2, so low is the first value at which the
    // running count reaches 3.
    int low, high;
    FindClippedRange(histogram, 256, cut, cut, &low, &high);
    for (int v = 0; v < 256; v++)
        table[v] = static_cast<BYTE>(v >= low && v <= high);
    return 1;
}

// Prepares what ToBinary needs for this image type: the feature for RGB, the table for 8-bit
// images, nothing for bilevel ones. Just the output that belongs to the type has to be non-null.
int GetColorLUTFromRect(CRasterImage *image, const RECT &training, int32_t packedRange, BYTE *table,
                        tagRGBFEATURE *feature)
{
    if (!image || !image->pixels)
        return 0;
    if (image->IsBilevel())
        return 1;

    const bool rgb = image->IsRGB();
    if (!rgb && IsGreyPlane(*image)) {
        if (!table)
            return 0;
        // The packed range is the fallback when there is no training rectangle, when it misses the
        // image, or when its histogram fails.
        if (IsRectEmpty(&training) || !BuildTrainingTable(image, training, table))
            BuildRangeTable(packedRange, table);
        return 1;
    }
    if (!rgb && !image->IsPalette() && !image->IsClassified())
        return 0;

    // The sample area for Pixkit: a rectangle limited to the image; an empty
    // one stands for the single pixel at its corner, which must lie inside.
    RECT r = training;
    if (!IsRectEmpty(&training)) {
        if (!ClipExclusive(*image, training, r))
            return 0;
    } else if (training.left < 0 || training.top < 0 || training.left >= image->width ||
               training.top >= image->height) {
        return 0;
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (rgb)
        return feature ? ImageGetRGBFeature24(image->pixels, image->width, image->height, r.left, r.top, w, h,
                                              feature)
                       : 0;
    return table ? PrepareImageColor8LUT(image, r.left, r.top, w, h, table) : 0;
}

// ---- In-place binarisation ----

int CRasterImage::ToBinary(const RECT &area, const tagRGBFEATURE *feature, const BYTE *table)
{
    // Bilevel images use neither feature nor table; their pass just brings the bits to "set means
    // foreground". The other types need their own argument and return 0 without it.
    if (IsBilevel())
        return InvertBilevelRect(area);
    if (IsRGB())
        return feature ? RGBFeatureToBinary(area, *feature) : 0;
    if (IsGrey() || IsPalette() || IsClassified())
        return ApplyTable8(area, table);
    return 0;
}

// Maps each sample of the area through the table in place. The table needs 256 entries, since any
// byte value can index it. A second run would look up the results of the first, not the original
// samples.
int CRasterImage::ApplyTable8(const RECT &area, const BYTE *table)
{
    RECT r;
    if (!pixels || !table || bitsPerSample != 8 || !ClipInclusive(*this, area, r))
        return 0;
    for (int y = r.top; y <= r.bottom; y++) {
        unsigned char *row = FirstPlaneRow(*this, y);
        for (int x = r.left; x <= r.right; x++)
            row[x] = table[row[x]];
    }
    return 1;
}

int CRasterImage::RGBFeatureToBinary(const RECT &area, const tagRGBFEATURE &feature)
{
    return RGBFeaturesToBinary(area, &feature, 1);
}

int CRasterImage::RGBFeaturesToBinary(const RECT &area, const tagRGBFEATURE *features, int count)
{
    if (!IsRGB() || count < 0 || (count > 0 && !features))
        return 0;
    // This path ignores area and does not touch the green and blue planes.
    if (count == 0) {
        // Nothing can be foreground; the whole plane is cleared, as before.
        std::memset(pixels, 0, static_cast<size_t>(width) * height);
        return 1;
    }
    RECT r;
    if (!ClipInclusive(*this, area, r))
        return 0;
    CGlobalScratch<FeatureBands> bands(count);
    if (!bands)
        return 0;
    // The bands depend on the features alone, so they are worked out once here instead of for
    // every pixel.
    for (int i = 0; i < count; i++)
        bands.Get()[i] = BandsOf(features[i]);

    // The planes lie one after the other, so the green and blue samples of a pixel are one and two
    // plane sizes beyond its red one.
    const int64_t planeBytes = static_cast<int64_t>(width) * height;
    for (int y = r.top; y <= r.bottom; y++) {
        unsigned char *red = FirstPlaneRow(*this, y);
        const unsigned char *green = red + planeBytes;
        const unsigned char *blue = green + planeBytes;
        for (int x = r.left; x <= r.right; x++) {
            // Red is read before the result is stored, because the mask replaces the red plane.
            // Green and blue keep their samples.
            const int rv = red[x], gv = green[x], bv = blue[x];
            unsigned char hit = 0;
            // One matching feature is enough, so the scan ends at the first hit.
            for (int i = 0; i < count && !hit; i++)
                hit = bands.Get()[i].Holds(rv, gv, bv);
            red[x] = hit;
        }
    }
    return 1;
}

// The three table entries are combined with AND: a pixel is foreground when each channel's entry
// is nonzero. As with features, the mask replaces the red plane.
int CRasterImage::RGBToBinaryByLUT(const RECT &area, const BYTE *redTable, const BYTE *greenTable,
                                   const BYTE *blueTable)
{
    RECT r;
    if (!IsRGB() || !redTable || !greenTable || !blueTable || !ClipInclusive(*this, area, r))
        return 0;
    const int64_t planeBytes = static_cast<int64_t>(width) * height;
    for (int y = r.top; y <= r.bottom; y++) {
        unsigned char *red = FirstPlaneRow(*this, y);
        const unsigned char *green = red + planeBytes;
        const unsigned char *blue = green + planeBytes;
        for (int x = r.left; x <= r.right; x++)
            red[x] = static_cast<unsigned char>(redTable[red[x]] && greenTable[green[x]] && blueTable[blue[x]]);
    }
    return 1;
}

int CRasterImage::InvertBilevelRect(const RECT &area)
{
    RECT r;
    if (!IsBilevel() || !ClipInclusive(*this, area, r))
        return 0;
    // With kind 0 a set bit is already black, that is foreground.
    if (kind == RI_KIND_WHITE_IS_ZERO)
        return 1;
    const int64_t rowBytes = GetRowBytes();
    // Inversion goes by whole bytes. For columns 10 to 20, first is 1 and bytes is 2, so pixels 8
    // to 23 flip.
    const int64_t first = r.left / 8, bytes = r.right / 8 - first + 1;
    // Rows are independent: pieces of them on every core, eight bytes at a time.
    ForEachInPieces(static_cast<int64_t>(r.bottom) - r.top + 1, 64, 0, [&](int64_t i) {
        // Each call writes the bytes of its own row and nothing else, which is what allows the
        // rows to run in parallel.
        unsigned char *row = pixels + (r.top + i) * rowBytes + first;
        int64_t b = 0;
        for (; b + 8 <= bytes; b += 8) {
            uint64_t word;
            // memcpy lets the word start at any address, as row + b need not be a multiple of 8.
            std::memcpy(&word, row + b, 8);
            word = ~word;
            std::memcpy(row + b, &word, 8);
        }
        // The tail shorter than a word: of 19 bytes, two words cover 16 and this loop the last 3.
        for (; b < bytes; b++)
            row[b] = static_cast<unsigned char>(~row[b]);
    });
    return 1;
}

// Replaces each inner pixel by 1 if it differs from its upper, lower, left or right neighbour,
// else 0. Both sides of a border are marked: in equal rows of 5 5 7 7 the two middle pixels become
// 1. The outermost rows and columns of the area keep their original values, as they lack a
// neighbour inside it.
int CRasterImage::MarkRegionBoundaries(const RECT &area)
{
    RECT r;
    if (!pixels || bitsPerSample != 8 || !ClipInclusive(*this, area, r))
        return 0;
    const int w = r.right - r.left + 1;
    CGlobalScratch<unsigned char> rows(3 * static_cast<int64_t>(w));
    if (!rows)
        return 0;
    if (r.bottom - r.top < 2 || w < 3)
        return 1; // no interior

    // Three copies of the original rows roll down the area, so that every
    // test reads the values from before the pass.
    unsigned char *above = rows.Get(), *cur = above + w, *below = cur + w;
    std::memcpy(above, FirstPlaneRow(*this, r.top) + r.left, w);
    std::memcpy(cur, FirstPlaneRow(*this, r.top + 1) + r.left, w);
    for (int y = r.top + 1; y < r.bottom; y++) {
        // Row y + 1 is copied before the pass reaches it. The last round, y = bottom - 1, loads
        // the bottom row, which is read but not written.
        std::memcpy(below, FirstPlaneRow(*this, y + 1) + r.left, w);
        unsigned char *out = FirstPlaneRow(*this, y) + r.left;
        for (int i = 1; i < w - 1; i++) {
            const unsigned char v = cur[i];
            out[i] = static_cast<unsigned char>(v != above[i] || v != cur[i - 1] || v != cur[i + 1] || v != below[i]);
        }
        // The buffers rotate by pointer; the oldest row's buffer is the one the next round
        // overwrites.
        unsigned char *t = above;
        above = cur;
        cur = below;
        below = t;
    }
    return 1;
}

// ---- Range tests ----

int CRasterImage::IsPixelInRange(int x, int y, int32_t packedRange) const
{
    // Points outside the image are simply not in range, so callers need not check them.
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // A bilevel pixel ignores the range: the answer is whether it is black, which is a set bit in
    // kind 0 and a clear bit otherwise.
    if (IsBilevel()) {
        const int bit = GetPixel1(x, y);
        return kind == RI_KIND_WHITE_IS_ZERO ? bit : !bit;
    }
    if (IsRGB()) {
        const int lum = RGBLuminance(GetPixel(x, y));
        return lum >= RangeLow(packedRange) && lum <= RangeHigh(packedRange);
    }
    if (IsGrey()) {
        const int v = GetPixel8(x, y);
        return v >= RangeLow(packedRange) && v <= RangeHigh(packedRange);
    }
    // Here the value is a palette index or class number, not an ordered quantity, so the argument
    // is compared as one whole value and not unpacked into low and high.
    if (IsPalette() || IsClassified())
        return GetPixel8(x, y) == packedRange;
    return 0;
}

BYTE *CRasterImage::SamplePointsInRange(const POINT *points, int count, int32_t packedRange) const
{
    if (count < 0 || (count > 0 && !points))
        return nullptr;
    // At least one byte is allocated, so a null result means bad arguments or no memory and not an
    // empty list. The caller owns the array and frees it with delete[].
    BYTE *flags = new (std::nothrow) BYTE[count > 0 ? count : 1];
    if (!flags)
        return nullptr;
    for (int i = 0; i < count; i++)
        flags[i] = static_cast<BYTE>(IsPixelInRange(points[i].x, points[i].y, packedRange));
    return flags;
}

// ---- The document's threshold state ----

void CThresholdSettings::GetThresholdRanges(ThresholdRanges &out) const
{
    // A grey range that is set replaces the red one, so thresholds computed from an image show up
    // here as the red channel.
    out = ranges;
    if (greyLow != 0 || greyHigh != 0) {
        out.redLow = greyLow;
        out.redHigh = greyHigh;
    }
}

void CThresholdSettings::SetThresholdRanges(const ThresholdRanges &in)
{
    // The ranges are stored as given, the grey copy limited to 0 to 255. After red -10 to 300,
    // GetThresholdRanges therefore returns 0 to 255. A red range of 0 to 0 leaves the grey one
    // unset, to be computed when needed.
    ranges = in;
    greyHigh = std::clamp(in.redHigh, 0, 255);
    greyLow = std::clamp(in.redLow, 0, 255);
}

namespace {

// The optimal threshold of the whole image on its dark side (DarkSideRange).
// false when the histogram buffer cannot be had.
bool ComputeGreyThresholds(CRasterImage &image, int32_t &low, int32_t &high)
{
    CGlobalScratch<int> histogram(256);
    if (!histogram)
        return false;
    CImageArea area;
    area = {0, 0, image.width, image.height, 0};
    // A failed histogram does not end the call: it counts as all zero, and a negative threshold is
    // taken as 0 below.
    if (GenHistogram(&image, &area, histogram.Get()) != 1)
        std::memset(histogram.Get(), 0, 256 * sizeof(int));
    const int t = std::max(GetOptimalThresh(histogram.Get(), 256), 0);
    DarkSideRange(image.kind, t, &low, &high);
    return true;
}

} // namespace

void DarkSideRange(int kind, int t, int32_t *low, int32_t *high)
{
    // The optimal threshold puts its dark class at or below t. Where 0 shows
    // white the dark ink is the upper class, which starts above t.
    if (kind == RI_KIND_WHITE_IS_ZERO) {
        *low = std::min(t + 1, 255);
        *high = 255;
    } else {
        *low = 0;
        *high = t;
    }
}

// The computed range is stored, so later calls return it unchanged even for another image. For an
// image that is not a single grey plane the result is 1 with low and high untouched.
int CThresholdSettings::GetGreyThresholds(CRasterImage &image, int &low, int &high)
{
    if (!IsGreyPlane(image))
        return 1;
    if (greyLow == 0 && greyHigh == 0 && !ComputeGreyThresholds(image, greyLow, greyHigh))
        return 0;
    low = greyLow;
    high = greyHigh;
    return 1;
}

int CThresholdSettings::AddSelectedClass(int value)
{
    // Values are appended as they come; duplicates stay.
    selectedClasses.push_back(value);
    return 1;
}

int CThresholdSettings::ClearSelectedClasses()
{
    selectedClasses.clear();
    return 1;
}

// Points outside are moved to the nearest edge pixel. RGB images give the packed colour. Without
// pixels value keeps what the caller put in it, so it should be initialised, as GetTraceRangeAt
// does.
void CThresholdSettings::GetPixelValue(const CRasterImage &image, int x, int y, int &value)
{
    if (!image.pixels || image.width < 1 || image.height < 1)
        return;
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    if (image.IsRGB())
        value = image.GetPixel(x, y);
    else
        value = TSGetPixel(const_cast<CRasterImage *>(&image), x, y, 0);
}

int32_t CThresholdSettings::GetTraceRangeAt(const CRasterImage &image, int x, int y) const
{
    if (!image.pixels || image.width < 1 || image.height < 1)
        return 0;
    if (image.IsRGB()) {
        const int cx = std::clamp(x, 0, image.width - 1), cy = std::clamp(y, 0, image.height - 1);
        // A neighbour beyond the edge is moved back onto the image, so at a border it is the pixel
        // itself and adds a difference of 0.
        const auto lum = [&](int px, int py) {
            return LuminanceAt(image, std::clamp(px, 0, image.width - 1), std::clamp(py, 0, image.height - 1));
        };
        const int c = lum(cx, cy);
        // The range widens with the strongest local step. For c = 120 with neighbours 115, 130,
        // 120 and 118, d is 10 and the range 100 to 140; in a flat spot it is c alone.
        const int d = std::max({std::abs(c - lum(cx, cy - 1)), std::abs(c - lum(cx - 1, cy)),
                                std::abs(c - lum(cx, cy + 1)), std::abs(c - lum(cx + 1, cy))});
        return PackRange(std::max(c - 2 * d, 0), c + 2 * d);
    }
    if (image.IsGrey() && greyHigh != 0)
        return GetPackedGreyRange();
    if (image.IsGrey() || image.IsPalette() || image.IsClassified()) {
        int value = 0;
        GetPixelValue(image, x, y, value);
        return value;
    }
    return 0;
}

// Moves a point to the darkest pixel within radius and derives the luminance range of the line
// there. x, y and range are written on success alone, so after false the caller still has its own
// point.
bool CThresholdSettings::FindColourLineCore(const CRasterImage &image, int *x, int *y, int radius, int32_t *range)
{
    // A line lighter than the lightest of its surroundings by less than this
    // is paper texture or scanning noise.
    constexpr int kMinContrast = 40;
    // How far around the core its surroundings reach: beyond a thin line's
    // width, so that they hold the paper beside it.
    constexpr int kAround = 4;
    if (!x || !y || !range || !image.IsRGB() || image.width < 1 || image.height < 1 || radius < 0)
        return false;
    const int cx = std::clamp(*x, 0, image.width - 1), cy = std::clamp(*y, 0, image.height - 1);
    // Any luminance is below 256, so the first pixel examined replaces this start value.
    int coreX = cx, coreY = cy, core = 256;
    long long coreDistance = 0;
    for (int py = std::max(cy - radius, 0); py <= std::min(cy + radius, image.height - 1); py++)
        for (int px = std::max(cx - radius, 0); px <= std::min(cx + radius, image.width - 1); px++) {
            const long long d = static_cast<long long>(px - cx) * (px - cx) + static_cast<long long>(py - cy) * (py - cy);
            // The loops cover a square; this keeps the disc inside it.
            if (d > static_cast<long long>(radius) * radius)
                continue;
            const int lum = LuminanceAt(image, px, py);
            // Among equally dark pixels the one nearest the given point wins, so a line of even
            // darkness does not pull the point along its length.
            if (lum < core || (lum == core && d < coreDistance)) {
                core = lum;
                coreX = px;
                coreY = py;
                coreDistance = d;
            }
        }
    // Starting from core makes the contrast at least 0. The lightest pixel of the 9 x 9 square
    // around the core stands for the paper.
    int paper = core;
    for (int py = std::max(coreY - kAround, 0); py <= std::min(coreY + kAround, image.height - 1); py++)
        for (int px = std::max(coreX - kAround, 0); px <= std::min(coreX + kAround, image.width - 1); px++)
            paper = std::max(paper, LuminanceAt(image, px, py));
    // The range written below reaches halfway to the paper above the core and as far below it:
    // core 100 and paper 180 give 60 to 140.
    if (paper - core < kMinContrast)
        return false;
    *x = coreX;
    *y = coreY;
    *range = PackRange(std::max(core - (paper - core) / 2, 0), (core + paper) / 2);
    return true;
}

// ---- Grey to bilevel ----

int CThresholdSettings::GreyToBilevel(CRasterImage &image, const RECT &training)
{
    if (!IsGreyPlane(image))
        return 0;
    BYTE table[256];
    if (IsRectEmpty(&training) || !BuildTrainingTable(&image, training, table)) {
        if (greyHigh == 0 && !ComputeGreyThresholds(image, greyLow, greyHigh))
            return 0;
        BuildRangeTable(GetPackedGreyRange(), table);
    }
    // Pixels in the range become clear bits, which show black in kind 1.
    for (BYTE &e : table)
        e = static_cast<BYTE>(!e);

    // Each row fills whole bytes, so no two rows share one and bands of rows can be written
    // independently.
    const int64_t rowBytes = (static_cast<int64_t>(image.width) + 7) / 8;
    HGLOBAL handle = nullptr;
    auto *bits = static_cast<unsigned char *>(
        GlobalAllocLocked(GMEM_MOVEABLE, static_cast<size_t>(rowBytes) * image.height, &handle));
    if (!bits) {
        GlobalRelease(handle);
        return 0;
    }
    const bool done = BuildInRowBands(image.height, image.width + rowBytes, [&](int first, int end) {
        // Locals, not the closure's references, which every byte stored might alias.
        const int width = image.width;
        const unsigned char *pixels = image.pixels, *set = table;
        for (int y = first; y < end; y++) {
            const unsigned char *grey = pixels + static_cast<int64_t>(y) * width;
            unsigned char *out = bits + static_cast<int64_t>(y) * rowBytes;
            // The loop below just sets bits, so the row must start clear; the unused bits at its
            // end stay 0 as well.
            std::memset(out, 0, rowBytes);
            // The leftmost pixel is the highest bit: x = 9 goes to byte 1 with mask 0x40.
            for (int x = 0; x < width; x++)
                if (set[grey[x]])
                    out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    });
    if (!done) {
        GlobalRelease(handle);
        return -1;
    }
    // The old pixels are released only now, because the bands read them until the last row is
    // done. Handle, pointer, depth and kind must change together, or later readers would take the
    // bits for bytes.
    GlobalRelease(image.hPixels);
    image.hPixels = handle;
    image.pixels = bits;
    image.bitsPerSample = 1;
    image.kind = RI_KIND_BLACK_IS_ZERO;
    return 1;
}
