/*
 * Renders an area of an image into a pixel buffer and recolours that buffer or the palette to
 * preview thresholds. Alloc and Build fill m_pixels through GetDisplayBuffer, and a successful
 * first build settles the range that later builds reuse. Previews that rewrite pixels need
 * SaveCopy beforehand: they read from the copy and write to m_pixels, so repeated previews do not
 * build on one another. PreviewGreyThreshold needs no copy, as it changes the palette alone.
 */
#include "view/DisplayBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/RasterImage.h"
#include "raster/Threshold.h"

namespace {

// The grey ramp of a grey image's palette, inverted when white is zero.
PaletteEntry RampEntry(int i, int kind, BYTE flags)
{
    return GreyEntry(kind == RI_KIND_WHITE_IS_ZERO ? 255 - i : i, flags);
}

} // namespace

int BuildImagePalette(const CRasterImage &image, PaletteEntry entries[256])
{
    CImagePalette palette;
    CreateImagePalette(image, &palette);
    std::copy(palette.entries, palette.entries + 256, entries);
    return palette.count;
}

// The contrast table starts as an identity of 256 entries. Build never makes it smaller, so
// PreviewGreyRange can index it up to 255 at any time.
CDisplayBuffer::CDisplayBuffer() : m_lut(256)
{
    for (int i = 0; i < 256; i++)
        m_lut[static_cast<size_t>(i)] = static_cast<BYTE>(i);
}

CDisplayBuffer::~CDisplayBuffer()
{
    Free();
}

int64_t CDisplayBuffer::BufferBytes(SIZE size, const CRasterImage &image)
{
    if (size.cx <= 0 || size.cy <= 0)
        return -1;
    // Widened to 64 bits before multiplying, so the product cannot wrap. 40000 by 30000 pixels
    // make 1.2 billion bytes at one byte each, which passes, but 3.6 billion at three, which is
    // above INT32_MAX and gives -1.
    const int64_t bytes = static_cast<int64_t>(size.cx) * size.cy * (IsDisplayedAsRGB(image) ? 3 : 1);
    return bytes > INT32_MAX ? -1 : bytes;
}

void CDisplayBuffer::Free()
{
    if (m_mem)
        GlobalRelease(m_mem);
    // Cleared so that a second call, such as the destructor's, finds nothing to release. The saved
    // copy is left alone.
    m_mem = nullptr;
    m_pixels = nullptr;
    m_bytes = 0;
    m_valid = FALSE;
}

BOOL CDisplayBuffer::Alloc(const CRasterImage *image, const CImageArea &area, SIZE size, BOOL first)
{
    // Having no image counts as success, and the present buffer survives because the test comes
    // before Free.
    if (!image || !image->pixels)
        return TRUE;
    // The old buffer goes before the new one is requested, so the two never take up memory
    // together; after a failure there is no buffer at all.
    Free();
    const int64_t bytes = BufferBytes(size, *image);
    HGLOBAL mem = nullptr;
    BYTE *pixels = bytes > 0 ? static_cast<BYTE *>(GlobalAllocLocked(GMEM_MOVEABLE, static_cast<size_t>(bytes), &mem))
                             : nullptr;
    // A size that BufferBytes refuses also arrives here as null and gets the same message.
    if (!pixels) {
        if (mem)
            GlobalFree(mem);
        Ui().Message("Out of memory for display", MsgIcon::None);
        return FALSE;
    }
    m_mem = mem;
    m_pixels = pixels;
    m_bytes = bytes;
    m_size = size;
    return Build(image, area, size, first);
}

BOOL CDisplayBuffer::Build(const CRasterImage *image, const CImageArea &area, SIZE size, BOOL first)
{
    CBusyCursor busy;
    m_valid = FALSE;
    if (!image || !image->pixels)
        return TRUE;
    const BOOL rgb = IsDisplayedAsRGB(*image);
    const unsigned flags = (first ? PK_DISPLAY_CLIP_STRETCH : 0u) | (rgb ? PK_DISPLAY_RGB24 : 0u);
    // Later builds pass a copy of m_range and drop what comes back in it, so only a successful
    // first build changes the stored range.
    int range = first ? 0 : m_range;

    // A buffer of another size than this build needs is never written into.
    const int64_t bytes = BufferBytes(size, *image);
    if (!m_mem || bytes != m_bytes) {
        Free();
        HGLOBAL mem = nullptr;
        BYTE *pixels = bytes > 0
                           ? static_cast<BYTE *>(GlobalAllocLocked(GMEM_MOVEABLE, static_cast<size_t>(bytes), &mem))
                           : nullptr;
        if (!pixels) {
            if (mem)
                GlobalFree(mem);
            return FALSE;
        }
        m_mem = mem;
        m_pixels = pixels;
        m_bytes = bytes;
    }
    // Equal byte counts keep the memory: going from 400 by 300 to 300 by 400 pixels of the same
    // format changes only the size noted here.
    m_size = size;
    m_rgb = rgb;
    m_optionWord = 0;

    // The histogram and the contrast table hold one entry per sample level.
    const int bits = image->bitsPerSample;
    // 12 bits give 4096 levels; depths up to 8 or above 16 get 256.
    const size_t levels = bits > 8 && bits <= 16 ? (size_t{1} << bits) : 256;
    m_histogram.assign(levels, 0);
    if (m_lut.size() != levels)
        m_lut.resize(levels);

    // The library takes the area by a pointer to non-const, so it gets a copy and the caller's
    // stays as it was.
    CImageArea a = area;
    // The library's C interface takes the image unqualified; it only reads it.
    const int result = GetDisplayBuffer(const_cast<CRasterImage *>(image), &a, m_pixels, size.cx, size.cy, 0,
                                        m_histogram.data(), m_lut.data(), &range, flags);
    // Only 1 is success: 0 reports a failed 24-bit rendering.
    m_valid = result == 1 ? TRUE : FALSE;
    if (first) {
        if (m_valid) {
            m_range = range;
            m_committedRange = range;
        } else {
            Ui().Message("Not enough memory to initialize display buffer", MsgIcon::None, "Error");
        }
    }
    if (!m_valid)
        Ui().Message("Display buffer not refreshed.", MsgIcon::None, "Error");
    return m_valid;
}

// Renders the whole image into memory of its own. It uses a local histogram and contrast table and
// a copy of m_range, so the buffer on display and its contrast are not disturbed.
std::vector<BYTE> CDisplayBuffer::RenderWhole(const CRasterImage *image, SIZE size) const
{
    std::vector<BYTE> out;
    if (!image || !image->pixels || size.cx <= 0 || size.cy <= 0)
        return out;
    const int64_t bytes = BufferBytes(size, *image);
    if (bytes <= 0)
        return out;
    const BOOL rgb = IsDisplayedAsRGB(*image);
    const int bits = image->bitsPerSample;
    const size_t levels = bits > 8 && bits <= 16 ? (size_t{1} << bits) : 256;
    std::vector<int> histogram(levels, 0);
    std::vector<BYTE> lut(levels, 0);
    try {
        out.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc &) {
        return {};
    }
    CImageArea area{0, 0, image->width, image->height, 0};
    int range = m_range;
    const int result = GetDisplayBuffer(const_cast<CRasterImage *>(image), &area, out.data(), size.cx, size.cy, 0,
                                        histogram.data(), lut.data(), &range, rgb ? PK_DISPLAY_RGB24 : 0u);
    // An empty vector is the caller's only sign of failure, so pixels from a failed rendering must
    // not be returned.
    if (result != 1)
        out.clear();
    return out;
}

BOOL CDisplayBuffer::BuildPalette(const CRasterImage &image)
{
    m_paletteCount = BuildImagePalette(image, m_palette);
    return TRUE;
}

void CDisplayBuffer::SetPaletteEntries(int start, int count, const PaletteEntry *entries)
{
    if (!entries || start < 0)
        return;
    // Entries beyond the palette are dropped: start 250 with count 10 sets only 250 to 255.
    for (int i = 0; i < count && start + i < 256; i++)
        m_palette[start + i] = entries[i];
}

void CDisplayBuffer::SetImageColors(COLORREF foreground, COLORREF background, int kind)
{
    PaletteEntry fg, bg;
    fg.red = GetRValue(foreground);
    fg.green = GetGValue(foreground);
    fg.blue = GetBValue(foreground);
    fg.flags = kPaletteReserved;
    bg.red = GetRValue(background);
    bg.green = GetGValue(background);
    bg.blue = GetBValue(background);
    bg.flags = kPaletteReserved;
    // Entry 0 shows the clear bits: black (the foreground) unless white is zero.
    const bool whiteIsZero = kind == RI_KIND_WHITE_IS_ZERO;
    m_palette[0] = whiteIsZero ? bg : fg;
    m_palette[1] = whiteIsZero ? fg : bg;
}

BOOL CDisplayBuffer::SaveCopy(const CRasterImage &image)
{
    // Cleared first, so that after a failure the previews find no copy rather than an outdated
    // one.
    m_saved.clear();
    if (!m_pixels)
        return FALSE;
    int64_t bytes;
    if (image.IsGrey())
        bytes = static_cast<int64_t>(m_size.cx) * m_size.cy;
    else if (IsDisplayedAsRGB(image))
        bytes = static_cast<int64_t>(m_size.cx) * m_size.cy * 3;
    else
        return TRUE;
    // The image may have changed format since the last build; copying more than m_bytes would read
    // past the end of the buffer.
    if (bytes > m_bytes)
        return FALSE;
    try {
        m_saved.assign(m_pixels, m_pixels + bytes);
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    return TRUE;
}

void CDisplayBuffer::PreviewGreyRange(const CRasterImage &image, int low, int high, BOOL show)
{
    if (!image.IsGrey())
        return;
    // The saved copy already holds display values: shown as they are. (Going
    // through the lookup table again would stretch the contrast twice.)
    BYTE table[256];
    for (int i = 0; i < 256; i++)
        table[i] = show ? static_cast<BYTE>(i) : 255;
    const int lo = std::clamp(low, 0, 255);
    const int hi = std::clamp(high, 0, 255);
    // The limits are sample levels but the saved pixels are display values, so the limits go
    // through the contrast table too. A falling table swaps their order: if 40 maps to 200 and 90
    // to 120, the loop marks 120 to 200.
    const int a = m_lut[static_cast<size_t>(lo)];
    const int b = m_lut[static_cast<size_t>(hi)];
    for (int i = std::min(a, b); i <= std::max(a, b); i++)
        table[i] = 128;
    if (m_pixels && !m_saved.empty()) {
        const size_t n = std::min(m_saved.size(), static_cast<size_t>(m_size.cx) * static_cast<size_t>(m_size.cy));
        for (size_t i = 0; i < n; i++)
            m_pixels[i] = table[m_saved[i]];
    }
    for (int i = 0; i < 256; i++)
        m_palette[i] = show ? RampEntry(i, image.kind, 0) : GreyEntry(255, 0);
    // Comes after the loop, which would overwrite it: entry 128 leaves the ramp to carry the mark
    // colour for the pixels sent to that index.
    m_palette[128].red = m_previewRed;
    m_palette[128].green = m_previewGreen;
    m_palette[128].blue = m_previewBlue;
    m_palette[128].flags = 0;
}

void CDisplayBuffer::PreviewRGBRanges(const ThresholdRanges &ranges, BOOL show)
{
    BYTE red[256], green[256], blue[256];
    ranges.BuildLookupTables(red, green, blue);
    if (!m_pixels || m_saved.empty() || !m_rgb)
        return;
    // Divided by 3 after taking the smaller size, so that only whole pixels present in both
    // buffers are touched.
    const size_t n = std::min(m_saved.size(), static_cast<size_t>(m_bytes)) / 3;
    for (size_t i = 0; i < n; i++) {
        const BYTE *s = &m_saved[i * 3];
        BYTE *d = &m_pixels[i * 3];
        // Pixels are stored blue, green, red, so the red table is indexed with the third byte. A
        // pixel is marked only when all three channels lie in their ranges.
        if (red[s[2]] == 1 && green[s[1]] == 1 && blue[s[0]] == 1) {
            d[0] = m_previewBlue;
            d[1] = m_previewGreen;
            d[2] = m_previewRed;
        } else if (show) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        } else {
            d[0] = d[1] = d[2] = 250;
        }
    }
}

void CDisplayBuffer::PreviewGreyThreshold(unsigned low, unsigned high, BOOL on, int kind)
{
    // The range packs its lower level in the second byte and its upper level in the lowest one:
    // 0x32C8 gives 50 and 200.
    unsigned dl = (static_cast<unsigned>(m_range) >> 8) & 0xFF;
    unsigned dh = static_cast<unsigned>(m_range) & 0xFF;
    // Keeps the span from being zero, since it is a divisor below.
    if (dl == dh)
        dh = dl + 1;
    if (!on) {
        for (int i = 0; i < 256; i++)
            m_palette[i] = RampEntry(i, kind, kPaletteReserved);
        return;
    }
    // The limits are brought into the displayed range and low is held at or below high, then both
    // are scaled to palette indices. With a range of 50 to 200, low 100 and high 150 give 50 * 255
    // / 150 = 85 and 100 * 255 / 150 = 170, so entries 85 to 170 turn red.
    const unsigned hc = std::min(high, dh);
    const unsigned up = std::max(hc, dl);
    const unsigned lc = std::min(low, up);
    const unsigned span = dh - dl;
    const unsigned lower = (std::max(lc, dl) - dl) * 255u / span;
    const unsigned upper = (up - dl) * 255u / span;
    for (unsigned i = 0; i < 256; i++) {
        if (i >= lower && i <= upper) {
            m_palette[i].red = 255;
            m_palette[i].green = 0;
            m_palette[i].blue = 0;
            m_palette[i].flags = kPaletteReserved;
        } else {
            m_palette[i] = RampEntry(static_cast<int>(i), kind, kPaletteReserved);
        }
    }
}
