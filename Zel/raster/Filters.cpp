#include "raster/Filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/UiHelpers.h"
#include "raster/GlobalScratch.h"

const float kSharpenKernel[9] = {-0.25f, -0.25f, -0.25f, -0.25f, 3.0f, -0.25f, -0.25f, -0.25f, -0.25f};

namespace {

BYTE *PlaneStart(const CRasterImage &image, int plane)
{
    return image.pixels + static_cast<int64_t>(plane) * image.width * image.height;
}

bool Is8Bit(const CRasterImage *image)
{
    return image && image->pixels && image->bitsPerSample == 8 && image->width > 0 && image->height > 0;
}

bool IsGrey8(const CRasterImage *image)
{
    return image && image->IsGrey() && image->width > 0 && image->height > 0;
}

BYTE Clamp255(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 255.0f)
        return 255;
    return static_cast<BYTE>(v);
}

// Three consecutive rows of old values and a row of new ones, rotated as the
// filter walks down the plane.
class RowWindow {
public:
    explicit RowWindow(int width) : m_rows(4 * static_cast<int64_t>(width)), m_width(width) {}
    bool Ok() const { return m_rows.Get() != nullptr; }
    BYTE *Above() const { return Row(m_first); }
    BYTE *Centre() const { return Row((m_first + 1) % 3); }
    BYTE *Below() const { return Row((m_first + 2) % 3); }
    BYTE *Out() const { return m_rows.Get() + 3 * static_cast<int64_t>(m_width); }
    // The row above is dropped; the old centre and below move up and the
    // returned buffer receives the new row below.
    BYTE *Advance()
    {
        m_first = (m_first + 1) % 3;
        return Below();
    }

private:
    BYTE *Row(int i) const { return m_rows.Get() + static_cast<int64_t>(i) * m_width; }
    CGlobalScratch<BYTE> m_rows;
    int m_width;
    int m_first = 0;
};

// Walks the interior rows of one plane (at least 3 x 3) with the rows above
// and below as they were before: newRow(y, above, centre, below, out) fills
// the new row, whose first and last column start with their old values;
// each finished row is put back.
template <class NewRow> void FilterInteriorRows(CRasterImage &image, int plane, RowWindow &rows, NewRow newRow)
{
    const int w = image.width, h = image.height;
    GetPlaneRow8(image, plane, 0, rows.Above());
    GetPlaneRow8(image, plane, 1, rows.Centre());
    GetPlaneRow8(image, plane, 2, rows.Below());
    for (int y = 1; y < h - 1; y++) {
        BYTE *out = rows.Out();
        out[0] = rows.Centre()[0];
        out[w - 1] = rows.Centre()[w - 1];
        newRow(y, rows.Above(), rows.Centre(), rows.Below(), out);
        PutPlaneRow8(image, plane, y, out);
        if (y + 2 < h)
            GetPlaneRow8(image, plane, y + 2, rows.Advance());
    }
}

// The neighbourhood index of a pixel of unpacked bilevel rows: bit 0 E, 1 NE,
// 2 N, 3 NW, 4 W, 5 SW, 6 S, 7 SE.
int NeighbourIndex(const BYTE *above, const BYTE *centre, const BYTE *below, int x)
{
    return (centre[x + 1] ? 1 : 0) | (above[x + 1] ? 2 : 0) | (above[x] ? 4 : 0) | (above[x - 1] ? 8 : 0) |
           (centre[x - 1] ? 16 : 0) | (below[x - 1] ? 32 : 0) | (below[x] ? 64 : 0) | (below[x + 1] ? 128 : 0);
}

// True when one of the four half rings of five neighbours (E-NE-N-NW-W,
// N-NW-W-SW-S, W-SW-S-SE-E, S-SE-E-NE-N) is all set in the index.
bool HasFullHalfRing(int index)
{
    const int ring = index | (index << 8); // wraps the ring around
    for (int start : {0, 2, 4, 6})
        if (((ring >> start) & 0x1F) == 0x1F)
            return true;
    return false;
}

// Despeckling: a clear centre takes table H (set when a half ring is all
// set), a set centre table G (clear when a half ring is all clear). Whichever
// bit is black, this turns a pixel whose half ring is all of the other colour.
bool DespeckleRule(bool set, int index)
{
    return set ? !HasFullHalfRing(~index & 0xFF) : HasFullHalfRing(index);
}

// Runs a 3 x 3 bilevel rule over rows 1 .. height - 3 and columns
// 1 .. width - 2; newValue(centre, index) gives the new bit.
template <class Rule> int FilterBilevel(CRasterImage &image, Rule newValue, bool showProgress)
{
    if (!image.IsBilevel())
        return 0;
    const int w = image.width, h = image.height;
    if (w < 3 || h < 4)
        return 1;
    RowWindow rows(w);
    if (!rows.Ok())
        return 0;
    image.GetRow1(0, rows.Above());
    image.GetRow1(1, rows.Centre());
    image.GetRow1(2, rows.Below());
    std::unique_ptr<CZelProgress> progress;
    if (showProgress) {
        progress = std::make_unique<CZelProgress>();
        progress->SetRange(1, h);
        progress->SetStep(1);
    }
    for (int y = 1; y <= h - 3; y++) {
        const BYTE *above = rows.Above(), *centre = rows.Centre(), *below = rows.Below();
        BYTE *out = rows.Out();
        out[0] = centre[0];
        out[w - 1] = centre[w - 1];
        for (int x = 1; x < w - 1; x++)
            out[x] = newValue(centre[x] != 0, NeighbourIndex(above, centre, below, x)) ? 1 : 0;
        image.PutRow1(y, out);
        if (progress)
            progress->StepIt();
        image.GetRow1(y + 2, rows.Advance());
    }
    return 1;
}

} // namespace

void GetPlaneRow8(const CRasterImage &image, int plane, int y, BYTE *row)
{
    std::memcpy(row, PlaneStart(image, plane) + static_cast<int64_t>(y) * image.width, image.width);
}

void PutPlaneRow8(CRasterImage &image, int plane, int y, const BYTE *row)
{
    std::memcpy(PlaneStart(image, plane) + static_cast<int64_t>(y) * image.width, row, image.width);
}

void GetPlaneColumn8(const CRasterImage &image, int plane, int x, BYTE *column)
{
    const BYTE *p = PlaneStart(image, plane) + x;
    for (int y = 0; y < image.height; y++, p += image.width)
        column[y] = *p;
}

void PutPlaneColumn8(CRasterImage &image, int plane, int x, const BYTE *column)
{
    BYTE *p = PlaneStart(image, plane) + x;
    for (int y = 0; y < image.height; y++, p += image.width)
        *p = column[y];
}

int FilterBorderValue(const CRasterImage &image)
{
    return image.kind == RI_KIND_WHITE_IS_ZERO ? 0 : 255;
}

int CRasterImage::Despeckle1()
{
    return FilterBilevel(*this, DespeckleRule, true);
}

int DespeckleWithoutProgress1(CRasterImage &image)
{
    return FilterBilevel(image, DespeckleRule, false);
}

int CRasterImage::Dilate1()
{
    return FilterBilevel(*this, [](bool set, int index) { return set || index != 0; }, false);
}

int AverageFilter8(CRasterImage *image)
{
    if (!Is8Bit(image))
        return 0;
    const int w = image->width, h = image->height;
    RowWindow rows(w);
    if (!rows.Ok())
        return 0;
    const int border = FilterBorderValue(*image);
    for (int p = 0; p < image->planes; p++) {
        if (w >= 3 && h >= 3)
            FilterInteriorRows(*image, p, rows, [w](int, const BYTE *a, const BYTE *c, const BYTE *b, BYTE *out) {
                for (int x = 1; x < w - 1; x++) {
                    const int sum = a[x - 1] + a[x] + a[x + 1] + c[x - 1] + c[x] + c[x + 1] + b[x - 1] + b[x] + b[x + 1];
                    out[x] = static_cast<BYTE>(sum / 9);
                }
            });
        ClearImageBounds8(PlaneStart(*image, p), w, h, border);
    }
    return 1;
}

int SharpenImage8(CRasterImage *image, const float kernel[9])
{
    if (!image || image->bitsPerSample != 8)
        return 0;
    return ConvolveImage3x3(image, kernel);
}

int ConvolveImage3x3(CRasterImage *image, const float kernel[9])
{
    if (!Is8Bit(image) || !kernel)
        return 0;
    const int w = image->width, h = image->height;
    if (w < 3 || h < 3)
        return 1;
    // The old rows, and the new second row that the first row takes at the end.
    RowWindow rows(w);
    CGlobalScratch<BYTE> second(w);
    if (!rows.Ok() || !second)
        return 0;
    for (int p = 0; p < image->planes; p++) {
        FilterInteriorRows(*image, p, rows, [&](int y, const BYTE *a, const BYTE *c, const BYTE *b, BYTE *out) {
            for (int x = 1; x < w - 1; x++) {
                float sum = kernel[0] * a[x - 1];
                sum += kernel[1] * a[x];
                sum += kernel[2] * a[x + 1];
                sum += kernel[3] * c[x - 1];
                sum += kernel[4] * c[x];
                sum += kernel[5] * c[x + 1];
                sum += kernel[6] * b[x - 1];
                sum += kernel[7] * b[x];
                sum += kernel[8] * b[x + 1];
                out[x] = Clamp255(sum);
            }
            out[0] = out[1];
            out[w - 1] = out[w - 2];
            if (y == 1)
                std::memcpy(second.Get(), out, w);
        });
        PutPlaneRow8(*image, p, 0, second.Get());
    }
    return 1;
}

int GradientEdge8(CRasterImage *image)
{
    if (!IsGrey8(image))
        return 0;
    const int w = image->width, h = image->height;
    CGlobalScratch<BYTE> scratch(3 * static_cast<int64_t>(w));
    if (!scratch)
        return 0;
    BYTE *row = scratch.Get(), *below = row + w, *out = below + w;
    GetPlaneRow8(*image, 0, 0, row);
    for (int y = 0; y < h - 1; y++) {
        GetPlaneRow8(*image, 0, y + 1, below);
        for (int x = 0; x < w - 1; x++) {
            const int d = std::max(std::abs(row[x] - row[x + 1]), std::abs(row[x] - below[x]));
            out[x] = static_cast<BYTE>(2 * d >= 255 ? 0 : 255 - 2 * d);
        }
        out[w - 1] = row[w - 1];
        PutPlaneRow8(*image, 0, y, out);
        std::swap(row, below);
    }
    ClearImageBounds8(image->pixels, w, h, FilterBorderValue(*image));
    return 1;
}

int LaplacianEdge8(CRasterImage *image)
{
    if (!IsGrey8(image))
        return 0;
    const int w = image->width, h = image->height;
    RowWindow rows(w);
    if (!rows.Ok())
        return 0;
    if (w >= 3 && h >= 3)
        FilterInteriorRows(*image, 0, rows, [w](int, const BYTE *a, const BYTE *c, const BYTE *b, BYTE *out) {
            for (int x = 1; x < w - 1; x++) {
                const int l = std::abs(4 * c[x] - a[x] - c[x - 1] - c[x + 1] - b[x]);
                out[x] = static_cast<BYTE>(l >= 255 ? 0 : 255 - l);
            }
        });
    ClearImageBounds8(image->pixels, w, h, FilterBorderValue(*image));
    return 1;
}

int RunningMinFilter(const BYTE *input, int length, int window, BYTE *output)
{
    if (!input || !output || length < 1 || window < 1)
        return 0;
    // Output i is the minimum of the window centred on input i (for an even
    // window, the extra sample is the one before), cut at the line's ends,
    // so that a dark edge grows by the same amount on both sides and stays
    // on the pixels it comes from. The candidates for the minimum are kept
    // in a queue of rising values, each entering and leaving once.
    const int before = window / 2, after = window - 1 - before;
    std::vector<int> queue;
    try {
        queue.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc &) {
        return 0;
    }
    int head = 0, tail = 0, next = 0;
    for (int i = 0; i < length; i++) {
        for (; next < length && next <= i + after; next++) {
            while (tail > head && input[queue[static_cast<size_t>(tail - 1)]] >= input[next])
                tail--;
            queue[static_cast<size_t>(tail++)] = next;
        }
        while (queue[static_cast<size_t>(head)] < i - before)
            head++;
        output[i] = input[queue[static_cast<size_t>(head)]];
    }
    return 1;
}

namespace {

// The running minimum along every line of the first plane: count lines of
// length samples, copied out and back by get and put.
template <class Get, class Put>
int MinFilterLines8(CRasterImage *image, int window, bool columns, Get get, Put put)
{
    if (!Is8Bit(image) || window < 1)
        return 0;
    const int length = columns ? image->height : image->width;
    const int count = columns ? image->width : image->height;
    CGlobalScratch<BYTE> scratch(2 * static_cast<int64_t>(length));
    if (!scratch)
        return 0;
    BYTE *in = scratch.Get(), *out = in + length;
    for (int i = 0; i < count; i++) {
        get(*image, 0, i, in);
        RunningMinFilter(in, length, window, out);
        put(*image, 0, i, out);
    }
    return 1;
}

} // namespace

int MinFilterRows8(CRasterImage *image, int window)
{
    return MinFilterLines8(image, window, false, GetPlaneRow8, PutPlaneRow8);
}

int MinFilterColumns8(CRasterImage *image, int window)
{
    return MinFilterLines8(image, window, true, GetPlaneColumn8, PutPlaneColumn8);
}
