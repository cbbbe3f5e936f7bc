/*
 * Converts image records between bilevel, grey, palette and RGB pixels. Most conversions fill a
 * new block from the old pixels and swap it in, with the new kind, planes and depth, only when it
 * is complete, so running out of memory or being stopped leaves the old pixels in place.
 * PaletteToGreyInPlace is the exception and rewrites the pixels where they are. RGB is stored as
 * three planes one after another: with n pixels, pixel i has its samples at i, n + i and 2n + i.
 */
#include "raster/ImageConvert.h"

#include <cstring>
#include <functional>

#include "platform/UiServices.h"
#include "raster/BandedFilter.h"

namespace {

constexpr const char *kConversionNoMemory = "Conversion error: out of memory.";

// A new pixel block of the given size, locked; null when it cannot be had.
BYTE *NewBlock(int64_t bytes, HGLOBAL *handle)
{
    *handle = nullptr;
    // Refused before the cast to size_t, which would turn a negative size into a huge one.
    if (bytes < 0 || bytes > RI_MAX_BLOCK_BYTES)
        return nullptr;
    return static_cast<BYTE *>(GlobalAllocLocked(GMEM_MOVEABLE, static_cast<size_t>(bytes), handle));
}

// Frees the record's pixel block and takes the new one.
void ReplacePixels(CRasterImage &image, HGLOBAL handle, BYTE *pixels)
{
    // The old block is freed here, so whatever still reads the old pixels must have finished.
    GlobalRelease(image.hPixels);
    image.hPixels = handle;
    image.pixels = pixels;
}

// The colour pointers are cleared together with the handle, so HasPalette is false afterwards and
// no pointer to the freed block remains.
void ReleasePalette(CRasterImage &image)
{
    GlobalRelease(image.hPalette);
    image.hPalette = nullptr;
    image.red = image.green = image.blue = nullptr;
}

void ReleaseInverse(CRasterImage &image)
{
    GlobalRelease(image.hInverse);
    image.hInverse = nullptr;
    image.inverse = nullptr;
}

int64_t PixelCount(const CRasterImage &image)
{
    // Widened before the multiplication: 50000 x 50000 is 2500000000, too much for a 32-bit int.
    return static_cast<int64_t>(image.width) * image.height;
}

bool HasPalette(const CRasterImage &image)
{
    return image.hPalette && image.red && image.green && image.blue;
}

} // namespace

// The weights add up to 1, so samples of 0 .. 255 stay in that range. The sum is truncated once:
// (100, 150, 200) gives 29.9 + 88.05 + 22.8 = 140.75, so 140.
int Luminance(int r, int g, int b)
{
    return static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
}

namespace {

// work(first, end) over the rows: in bands with progress and Esc
// (BuildInRowBands) for the document's commands, in one go for scratch
// records. False when stopped.
bool OverRows(bool steps, int rows, int64_t rowBytes, const std::function<void(int first, int end)> &work)
{
    if (steps)
        return BuildInRowBands(rows, rowBytes, work);
    work(0, rows);
    return true;
}

// Returns 1 when converted, 0 when the image is not bilevel or memory is short, and -1 when
// stopped, which can happen only with steps. The record changes only in the first case.
int BilevelToGreyRows(CRasterImage &image, bool steps)
{
    if (!image.IsBilevel())
        return 0;
    // The grey image (kind 1: 0 black) shows the same picture.
    const BYTE clearBit = image.kind == RI_KIND_WHITE_IS_ZERO ? 255 : 0;
    // Indexed by the bit: {255, 0} for kind 0 and {0, 255} for kind 1. The locals black and white
    // below are the values of a clear and a set bit, so for kind 0 black holds 255.
    const BYTE table[2] = {clearBit, static_cast<BYTE>(255 - clearBit)};
    HGLOBAL handle;
    BYTE *grey = NewBlock(PixelCount(image), &handle);
    if (!grey) {
        Ui().Message(kConversionNoMemory, MsgIcon::None);
        return 0;
    }
    const int64_t rowBytes = image.GetRowBytes();
    const bool done = OverRows(steps, image.height, rowBytes + image.width, [&](int first, int end) {
        // Locals, not the closure's references, which every byte stored might alias.
        const int width = image.width;
        const BYTE *pixels = image.pixels, black = table[0], white = table[1];
        for (int y = first; y < end; y++) {
            const BYTE *in = pixels + static_cast<int64_t>(y) * rowBytes;
            BYTE *out = grey + static_cast<int64_t>(y) * width;
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            for (int x = 0; x < width; x++)
                out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1 ? white : black;
        }
    });
    // The record still has its old block, so only the unfinished one is given back.
    if (!done) {
        GlobalRelease(handle);
        return -1;
    }
    ReplacePixels(image, handle, grey);
    image.kind = RI_KIND_BLACK_IS_ZERO;
    image.bitsPerSample = 8;
    return 1;
}

} // namespace

int CRasterImage::BilevelToGrey()
{
    return BilevelToGreyRows(*this, false);
}

// Unlike BilevelToGrey this can return -1, so callers must not take every non-zero result for
// success.
int BilevelToGreyInSteps(CRasterImage &image)
{
    return BilevelToGreyRows(image, true);
}

namespace {

// The record becomes 8-bit RGB: a new block of three planes whose pixel i
// gets its samples from colourOf(i, r, g, b).
template <class ColourOf> int ReplaceByRGB(CRasterImage &image, ColourOf colourOf)
{
    const int64_t n = PixelCount(image);
    HGLOBAL handle;
    BYTE *rgb = NewBlock(3 * n, &handle);
    if (!rgb) {
        Ui().Message(kConversionNoMemory, MsgIcon::None);
        return 0;
    }
    // colourOf may read the record's old pixels, so this loop has to end before ReplacePixels
    // frees them.
    for (int64_t i = 0; i < n; i++)
        colourOf(i, rgb[i], rgb[n + i], rgb[2 * n + i]);
    ReplacePixels(image, handle, rgb);
    image.kind = RI_KIND_RGB;
    image.planes = 3;
    image.bitsPerSample = 8;
    return 1;
}

} // namespace

int CRasterImage::GreyToRGB(const BYTE *redTable, const BYTE *greenTable, const BYTE *blueTable)
{
    // The grey value is used directly as an index, so each table must have 256 entries.
    if (!IsGrey() || planes != 1 || !redTable || !greenTable || !blueTable)
        return 0;
    return ReplaceByRGB(*this, [&](int64_t i, BYTE &r, BYTE &g, BYTE &b) {
        const BYTE v = pixels[i];
        r = redTable[v];
        g = greenTable[v];
        b = blueTable[v];
    });
}

int CRasterImage::PaletteToRGB()
{
    if (!IsPalette() || planes != 1 || !HasPalette(*this))
        return 0;
    return ReplaceByRGB(*this, [&](int64_t i, BYTE &r, BYTE &g, BYTE &b) { GetPaletteEntry(pixels[i], r, g, b); });
}

// Each index is replaced by the luminance of its palette colour. No new block is needed, so this
// cannot run out of memory.
ConvertResult PaletteToGreyInPlace(CRasterImage &image)
{
    if (!image.IsPalette() || image.planes != 1 || !HasPalette(image))
        return ConvertResult::NotApplicable;
    BYTE table[256];
    // The table is complete before the first pixel changes, and the palette is released only after
    // the last one, while the record is still consistent.
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<BYTE>(Luminance(image.red[i], image.green[i], image.blue[i]));
    const int64_t n = PixelCount(image);
    for (int64_t i = 0; i < n; i++)
        image.pixels[i] = table[image.pixels[i]];
    ReleasePalette(image);
    image.kind = RI_KIND_BLACK_IS_ZERO;
    image.planes = 1;
    return ConvertResult::Done;
}

// Returns 1 also when there is nothing to build, so 1 does not prove that the image has a palette.
// After 0 the image has neither palette nor inverse table.
int BuildDisplayPalette(CRasterImage &image)
{
    // Frequency24to8 reduces RGB of kind 2 only; no other image has one.
    if (!image.IsRGB() || image.kind != RI_KIND_RGB)
        return 1;
    ReleaseInverse(image);
    ReleasePalette(image);
    if (Frequency24to8(&image) == 1)
        return 1;
    // A table without its palette (or one half filled) would still be taken
    // for the colours of these pixels.
    ReleaseInverse(image);
    ReleasePalette(image);
    return 0;
}

ConvertResult RGBToGreyImage(CRasterImage &image)
{
    if (!image.IsRGB())
        return ConvertResult::NotApplicable;
    BYTE redPart[256], greenPart[256], bluePart[256];
    for (int i = 0; i < 256; i++) {
        // Each part is truncated on its own, so results can be lower than Luminance: (100, 150,
        // 200) gives 29 + 88 + 22 = 139 instead of 140, and white gives 76 + 149 + 29 = 254.
        redPart[i] = static_cast<BYTE>(i * 0.299);
        greenPart[i] = static_cast<BYTE>(i * 0.587);
        bluePart[i] = static_cast<BYTE>(i * 0.114);
    }
    const int64_t n = PixelCount(image);
    HGLOBAL handle;
    BYTE *grey = NewBlock(n, &handle);
    if (!grey)
        return ConvertResult::OutOfMemory;
    const BYTE *r = image.pixels, *g = r + n, *b = g + n;
    const int64_t width = image.width;
    // Each pixel reads three bytes and writes one, hence 4 * width bytes of work per row.
    const bool done = BuildInRowBands(image.height, 4 * width, [&](int first, int end) {
        // Locals, not the closure's references, which every byte stored might alias.
        const BYTE *rIn = r, *gIn = g, *bIn = b, *rTab = redPart, *gTab = greenPart, *bTab = bluePart;
        BYTE *out = grey;
        for (int64_t i = first * width, stop = end * width; i < stop; i++)
            out[i] = static_cast<BYTE>(rTab[rIn[i]] + gTab[gIn[i]] + bTab[bIn[i]]); // at most 254
    });
    if (!done) {
        GlobalRelease(handle);
        return ConvertResult::Stopped;
    }
    ReplacePixels(image, handle, grey);
    ReleasePalette(image);
    ReleaseInverse(image);
    image.planes = 1;
    image.kind = RI_KIND_BLACK_IS_ZERO;
    return ConvertResult::Done;
}

// Kinds below 2 are the two grey ones, white is zero and black is zero.
bool IsGrey16(const CRasterImage &image)
{
    return image.pixels && image.bitsPerSample == 16 && image.planes == 1 && image.kind < 2;
}

ConvertResult Grey16ToGrey8Image(CRasterImage &image)
{
    if (!IsGrey16(image))
        return ConvertResult::NotApplicable;
    const int64_t n = PixelCount(image);
    HGLOBAL handle;
    BYTE *grey = NewBlock(n, &handle);
    if (!grey)
        return ConvertResult::OutOfMemory;
    const uint16_t *wide = reinterpret_cast<const uint16_t *>(image.pixels);
    // Scales 0 .. 65535 to 0 .. 255 with rounding: 128 gives 65407 / 65535 = 0 and 129 gives 65662
    // / 65535 = 1. The largest product, 65535 * 255 + 32767 = 16744192, fits 32 bits. The kind
    // stays, so either grey direction works.
    for (int64_t i = 0; i < n; i++)
        grey[i] = static_cast<BYTE>((static_cast<uint32_t>(wide[i]) * 255 + 32767) / 65535);
    ReplacePixels(image, handle, grey);
    ReleasePalette(image);
    image.bitsPerSample = 8;
    return ConvertResult::Done;
}

ConvertResult RGBToPaletteImage(CRasterImage &image)
{
    if (!image.IsRGB())
        return ConvertResult::NotApplicable;
    const int64_t n = PixelCount(image);
    // An existing table is used only together with its palette and only when its block is large
    // enough for the lookups below.
    const bool hasTable = image.hInverse && image.inverse && GlobalSize(image.hInverse) >= RI_INVERSE_TABLE_BYTES &&
                          HasPalette(image);

    // A missing table is built on a scratch record that only borrows the
    // pixels, so that a failure on the way leaves the image untouched.
    CRasterImage scratch;
    scratch.width = image.width;
    scratch.height = image.height;
    scratch.planes = image.planes;
    scratch.bitsPerSample = image.bitsPerSample;
    scratch.kind = RI_KIND_RGB;
    scratch.pixels = image.pixels;
    // Declared after scratch and so destroyed before it: the borrowed pointer is gone by the time
    // scratch is destroyed, and the image remains the sole owner of its pixels.
    struct ForgetBorrowed {
        CRasterImage &record;
        ~ForgetBorrowed() { record.pixels = nullptr; }
    } forget{scratch};
    if (!hasTable && (Frequency24to8(&scratch) != 1 || !scratch.inverse || !HasPalette(scratch)))
        return ConvertResult::OutOfMemory;
    const BYTE *inverse = hasTable ? image.inverse : scratch.inverse;

    HGLOBAL handle;
    BYTE *index = NewBlock(n, &handle);
    if (!index)
        return ConvertResult::OutOfMemory;
    const BYTE *r = image.pixels, *g = r + n, *b = g + n;
    const int64_t width = image.width;
    const bool done = BuildInRowBands(image.height, 4 * width, [&](int first, int end) {
        // Locals, not the closure's references, which every byte stored might alias.
        const BYTE *rIn = r, *gIn = g, *bIn = b, *table = inverse;
        BYTE *out = index;
        // The top five bits of each sample form the index: r 200, g 100, b 50 become 25, 12, 6 and
        // give 6 * 1024 + 12 * 32 + 25 = 6553. The highest index is 32767.
        for (int64_t i = first * width, stop = end * width; i < stop; i++)
            out[i] = table[(bIn[i] >> 3) * 1024 + (gIn[i] >> 3) * 32 + (rIn[i] >> 3)];
    });
    if (!done) {
        GlobalRelease(handle);
        return ConvertResult::Stopped;
    }
    ReplacePixels(image, handle, index);
    // inverse may point into this block, so it is released only after the last lookup.
    ReleaseInverse(image);
    if (!hasTable) {
        // The palette that goes with the table replaces any former one.
        ReleasePalette(image);
        image.hPalette = scratch.hPalette;
        image.red = scratch.red;
        image.green = scratch.green;
        image.blue = scratch.blue;
        // The palette now belongs to the image. Clearing the scratch fields leaves its handle with
        // one owner.
        scratch.hPalette = nullptr;
        scratch.red = scratch.green = scratch.blue = nullptr;
    }
    image.kind = RI_KIND_PALETTE;
    image.planes = 1;
    return ConvertResult::Done;
}

// Takes the class of the pixel at the centre of rect: all pixels of that value become 0 bits,
// shown black, and all others 1 bits, shown white.
ConvertResult ClassToBilevelImage(CRasterImage &image, const RECT &rect)
{
    if (!(image.IsPalette() || image.IsClassified()) || IsRectEmpty(&rect))
        return ConvertResult::NotApplicable;
    const int value = TSGetPixel(&image, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0);
    const int rowBytes = (image.width + 7) / 8;
    HGLOBAL handle;
    BYTE *bits = NewBlock(static_cast<int64_t>(rowBytes) * image.height, &handle);
    if (!bits)
        return ConvertResult::OutOfMemory;
    // The block does not come cleared, and the loop only sets bits, so without this the selected
    // class and the padding at the row ends would hold leftovers.
    std::memset(bits, 0, static_cast<size_t>(rowBytes) * image.height);
    for (int y = 0; y < image.height; y++) {
        const BYTE *in = image.pixels + static_cast<int64_t>(y) * image.width;
        BYTE *out = bits + static_cast<int64_t>(y) * rowBytes;
        // For x = 10 this sets 0x80 >> 2 = 0x20 in byte 1 of the row.
        for (int x = 0; x < image.width; x++)
            if (in[x] != value)
                out[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
    ReplacePixels(image, handle, bits);
    ReleasePalette(image);
    image.bitsPerSample = 1;
    image.planes = 1;
    image.kind = RI_KIND_BLACK_IS_ZERO;
    return ConvertResult::Done;
}
