/*
 * Turns raster images into forms that can be shown or saved: a palette, a device bitmap, packed
 * RGB bytes and a 24-bit DIB. CreateImageBitmap renders the image into a scratch buffer and
 * CreateDisplayBitmap copies that into a bitmap of its own. An 8-bit bitmap holds only indices, so
 * PixelColour and CDibSection::CopyFrom need a palette beside it, such as the one
 * CreateImagePalette fills. The two ReadImageRectRGB functions go past all this: they check the
 * request with CheckReadRect and take each pixel from the image through PixelRGB.
 */
#include "raster/DisplayBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/SafeFile.h"
#include "platform/UiServices.h"

namespace {

bool HasPalette(const CRasterImage &image)
{
    return image.red && image.green && image.blue;
}

// The RGB bytes of one pixel of an image ReadImageRectRGB can read.
void PixelRGB(const CRasterImage &image, int x, int y, BYTE *out)
{
    // The meaning of a bit depends on the kind: 1 is black where white is zero, otherwise 0 is.
    // Black comes out as 20, not 0, which also differs from the 50 and 200 of CreateImagePalette.
    if (image.IsBilevel()) {
        const bool black = image.GetPixel1(x, y) == (image.kind == RI_KIND_WHITE_IS_ZERO ? 1 : 0);
        out[0] = out[1] = out[2] = black ? 20 : 255;
    } else if (image.IsRGB()) {
        for (int p = 0; p < 3; p++)
            out[p] = static_cast<BYTE>(image.GetPlanePixel8(x, y, p));
    } else if (image.IsGrey()) {
        const int v = image.GetPixel8(x, y);
        out[0] = out[1] = out[2] = static_cast<BYTE>(image.kind == RI_KIND_WHITE_IS_ZERO ? 255 - v : v);
    } else {
        // The colour tables are read without a test here; CanReadRGB has to have accepted the
        // image first, because it requires all three for palette and classified images.
        const int v = image.GetPixel8(x, y);
        out[0] = image.red[v];
        out[1] = image.green[v];
        out[2] = image.blue[v];
    }
}

bool CanReadRGB(const CRasterImage &image)
{
    if (image.IsBilevel() || image.IsRGB() || image.IsGrey())
        return true;
    return (image.IsPalette() || image.IsClassified()) && HasPalette(image);
}

// Puts the rectangle in order and checks it against the workspace and the image.
bool CheckReadRect(const CRasterImage &image, const RECT &workspace, RECT *rect, const BYTE *output)
{
    // Null arguments are refused before the rectangle is touched. The swaps below work on the
    // caller's rectangle, so it comes back ordered even when a later test refuses it.
    if (!rect || !output || !image.pixels || !CanReadRGB(image))
        return false;
    if (rect->left > rect->right)
        std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom)
        std::swap(rect->top, rect->bottom);
    if (rect->left < workspace.left || rect->right > workspace.right || rect->top < workspace.top ||
        rect->bottom > workspace.bottom)
        return false;
    // Right and bottom lie outside the rectangle, so they may equal the width and height. An empty
    // rectangle passes too; ReadImageRectRGB then writes nothing and returns 1.
    return rect->left >= 0 && rect->top >= 0 && rect->right <= image.width && rect->bottom <= image.height;
}

// Stores the low byte first whatever the machine's own order; the vector must already reach past
// the last byte written.
void PutLE16(std::vector<BYTE> &b, size_t at, unsigned v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}

void PutLE32(std::vector<BYTE> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

} // namespace

PaletteEntry GreyEntry(int v, BYTE flags)
{
    PaletteEntry e;
    e.red = e.green = e.blue = static_cast<BYTE>(v);
    e.flags = flags;
    return e;
}

int CreateImagePalette(const CRasterImage &image, CImagePalette *palette)
{
    if (!palette)
        return 0;
    PaletteEntry *entries = palette->entries;
    palette->version = 0x300;
    // All 256 entries are reset even for a bilevel image, which sets only two, so nothing from an
    // earlier use of the palette remains.
    for (int i = 0; i < 256; i++)
        entries[i] = PaletteEntry();
    if (image.bitsPerSample == 1) {
        const bool whiteIsZero = image.kind == RI_KIND_WHITE_IS_ZERO;
        // The lighter grey goes to whichever bit value means white: index 0 when white is zero,
        // index 1 otherwise.
        entries[0] = GreyEntry(whiteIsZero ? 200 : 50, kPaletteReserved);
        entries[1] = GreyEntry(whiteIsZero ? 50 : 200, kPaletteReserved);
        palette->count = 2;
        return 1;
    }
    palette->count = 256;
    if (image.kind == RI_KIND_WHITE_IS_ZERO || image.kind == RI_KIND_BLACK_IS_ZERO) {
        for (int i = 0; i < 256; i++)
            entries[i] = GreyEntry(image.kind == RI_KIND_WHITE_IS_ZERO ? 255 - i : i, kPaletteReserved);
        return 1;
    }
    for (int i = 0; i < 256; i++) {
        if (HasPalette(image)) {
            entries[i].red = image.red[i];
            entries[i].green = image.green[i];
            entries[i].blue = image.blue[i];
        } else {
            // Without colour tables the index itself is split into a colour: the low three bits
            // give red, the next three green, the top two blue. Index 200 gives red 0, green 32
            // and blue 192.
            entries[i].red = static_cast<BYTE>((i % 8) * 32);
            entries[i].green = static_cast<BYTE>(((i / 8) % 8) * 32);
            entries[i].blue = static_cast<BYTE>((i / 64) * 64);
        }
    }
    return 1;
}

BOOL IsDisplayedAsRGB(const CRasterImage &image)
{
    return image.IsRGB() && image.kind == RI_KIND_RGB ? TRUE : FALSE;
}

COLORREF CDeviceBitmap::PixelColour(int x, int y, const PaletteEntry *palette) const
{
    const BYTE *row = TopRow(y);
    // Pixels are stored blue first, so the bytes are picked in reverse. The palette is used only
    // for 8-bit bitmaps and may be null for 24-bit ones.
    if (m_bitCount == 24)
        return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    const PaletteEntry &e = palette[row[x]];
    return RGB(e.red, e.green, e.blue);
}

std::unique_ptr<CDeviceBitmap> CreateDisplayBitmap(const BYTE *buffer, int width, int rows, const CRasterImage &image)
{
    auto bitmap = std::make_unique<CDeviceBitmap>();
    bitmap->m_width = width;
    bitmap->m_height = rows;
    bitmap->m_bitCount = IsDisplayedAsRGB(image) ? 24 : 8;
    bitmap->m_colourCount = image.bitsPerSample == 1 ? 2 : 256;
    // The width and bit count are set before RowBytes is asked. A width or row count that is not
    // positive becomes -1 and takes the same refusal as a block that is too large.
    const int64_t bytes = width > 0 && rows > 0 ? bitmap->RowBytes() * rows : -1;
    if (bytes <= 0 || bytes > INT32_MAX || !bitmap->m_bits.Alloc(bytes)) {
        Ui().Message("Error creating bitmap for display.", MsgIcon::None);
        return nullptr;
    }
    // The buffer must hold as many bytes as the bitmap's rows take together. A null buffer still
    // gives a bitmap, filled with zeros, besides the message.
    if (buffer) {
        std::memcpy(bitmap->m_bits.Get(), buffer, static_cast<size_t>(bytes));
    } else {
        std::memset(bitmap->m_bits.Get(), 0, static_cast<size_t>(bytes));
        Ui().Message("Error creating bitmap.", MsgIcon::None);
    }
    return bitmap;
}

std::unique_ptr<CDeviceBitmap> CreateImageBitmap(CRasterImage &image)
{
    if (!image.pixels)
        return nullptr;
    // Rounding the width down to a multiple of 4 (1023 becomes 1020) makes each row a multiple of
    // 4 bytes at 1 or 3 bytes a pixel, without padding. The area below still spans the full image
    // width.
    const int width = image.width / 4 * 4, height = image.height;
    const bool rgb = IsDisplayedAsRGB(image) != FALSE;
    CGlobalScratch<BYTE> buffer(static_cast<int64_t>(width) * height * (rgb ? 3 : 1));
    if (!buffer)
        return nullptr;
    // The histogram and the contrast table hold one entry per sample level.
    const int bits = image.bitsPerSample;
    // A 12-bit image gets 4096 entries; depths up to 8 bits get 256.
    const size_t levels = bits > 8 && bits <= 16 ? (size_t{1} << bits) : 256;
    std::vector<int> histogram(levels, 0);
    std::vector<BYTE> table(levels, 0);
    CImageArea area;
    area = {0, 0, image.width, image.height, 0};
    int range = 0; // clip nothing at either end
    const unsigned flags = PK_DISPLAY_CLIP_STRETCH | (rgb ? PK_DISPLAY_RGB24 : 0u);
    // Only 1 is success: 0 reports a failed 24-bit rendering, which would
    // leave the buffer unwritten.
    if (GetDisplayBuffer(&image, &area, buffer.Get(), width, height, 0, histogram.data(), table.data(), &range,
                         flags) != 1)
        return nullptr;
    return CreateDisplayBitmap(buffer.Get(), width, height, image);
}

int ReadImageRectRGB(const CRasterImage &image, const RECT &workspace, RECT *rect, BYTE *output)
{
    if (!CheckReadRect(image, workspace, rect, output))
        return 0;
    BYTE *out = output;
    // The output is packed red, green, blue without row padding, so it needs 3 bytes for each
    // pixel of the rectangle.
    for (int y = rect->top; y < rect->bottom; y++)
        for (int x = rect->left; x < rect->right; x++, out += 3)
            PixelRGB(image, x, y, out);
    return 1;
}

int ReadImageRectRGBScaled(const CRasterImage &image, const RECT &workspace, RECT *rect, BYTE *output, int outWidth,
                           int outHeight)
{
    if (outWidth <= 0 || outHeight <= 0 || !CheckReadRect(image, workspace, rect, output))
        return 0;
    // Nearest-sample scaling: 10 columns from left 0 into 4 give a step of 2.5, and the output
    // takes columns 0, 3, 5 and 8.
    const float sx = static_cast<float>(rect->right - rect->left) / static_cast<float>(outWidth);
    const float sy = static_cast<float>(rect->bottom - rect->top) / static_cast<float>(outHeight);
    BYTE *out = output;
    for (int i = 0; i < outHeight; i++) {
        // A sample rounded onto the rectangle's far edge stays on the image.
        const int y = std::min(static_cast<int>(static_cast<float>(i) * sy + static_cast<float>(rect->top) + 0.5f),
                               image.height - 1);
        for (int j = 0; j < outWidth; j++, out += 3) {
            const int x = std::min(
                static_cast<int>(static_cast<float>(j) * sx + static_cast<float>(rect->left) + 0.5f), image.width - 1);
            PixelRGB(image, x, y, out);
        }
    }
    return 1;
}

bool CDibSection::Create(int width, int height)
{
    // The old block and sizes go first, so a failed call leaves an empty section on which Fill and
    // CopyFrom do nothing.
    m_bits.Release();
    m_width = m_height = m_stride = 0;
    if (width <= 0 || height <= 0)
        return false;
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and get a stride of 16.
    const int64_t stride = (3 * static_cast<int64_t>(width) + 3) / 4 * 4;
    const int64_t bytes = stride * height;
    // The 54 bytes kept free are the header of WriteBmp, so the size of the whole file still fits
    // its 32-bit field.
    if (bytes > INT32_MAX - 54 || !m_bits.Alloc(bytes))
        return false;
    m_width = width;
    m_height = height;
    m_stride = static_cast<int>(stride);
    std::memset(m_bits.Get(), 0, static_cast<size_t>(bytes));
    return true;
}

void CDibSection::Fill(BYTE red, BYTE green, BYTE blue)
{
    for (int y = 0; y < m_height; y++) {
        BYTE *p = Row(y);
        for (int x = 0; x < m_width; x++, p += 3) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

void CDibSection::CopyFrom(const CDeviceBitmap &bitmap, const PaletteEntry *palette)
{
    // Only the part common to both is copied, from the top left; the rest of the section keeps
    // what it held.
    const int w = std::min(m_width, bitmap.Width()), h = std::min(m_height, bitmap.Height());
    for (int y = 0; y < h; y++) {
        const BYTE *in = bitmap.TopRow(y);
        BYTE *out = Row(y);
        if (bitmap.BitCount() == 24) {
            // Both sides store blue first, so a 24-bit row is copied as it is, without its
            // padding.
            std::memcpy(out, in, static_cast<size_t>(w) * 3);
            continue;
        }
        for (int x = 0; x < w; x++, out += 3) {
            const PaletteEntry &e = palette[in[x]];
            out[0] = e.blue;
            out[1] = e.green;
            out[2] = e.red;
        }
    }
}

bool CDibSection::WriteBmp(const std::string &path) const
{
    if (!m_bits.Get())
        return false;
    const uint32_t imageBytes = static_cast<uint32_t>(m_stride) * static_cast<uint32_t>(m_height);
    std::vector<BYTE> header(54, 0);
    header[0] = 'B';
    header[1] = 'M';
    PutLE32(header, 2, 54 + imageBytes);
    // The pixel data starts after the 14-byte file header and the 40-byte info header.
    PutLE32(header, 10, 54);
    PutLE32(header, 14, 40);
    PutLE32(header, 18, static_cast<uint32_t>(m_width));
    PutLE32(header, 22, static_cast<uint32_t>(m_height)); // rows bottom up
    PutLE16(header, 26, 1);
    PutLE16(header, 28, 24);
    PutLE32(header, 34, imageBytes);
    SafeFileWriter file(path);
    if (!file.IsOpen())
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), file.Stream()) == header.size();
    // A positive height in the header means the bottom row comes first, hence the loop from the
    // last row up. The stride already has the 4-byte alignment BMP asks for, so rows are written
    // whole.
    for (int y = m_height - 1; ok && y >= 0; y--)
        ok = std::fwrite(Row(y), 1, static_cast<size_t>(m_stride), file.Stream()) == static_cast<size_t>(m_stride);
    if (!ok) {
        file.Abandon();
        return false;
    }
    return file.Commit();
}
