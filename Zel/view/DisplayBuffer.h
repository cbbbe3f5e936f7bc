// CDisplayBuffer: what the view shows of the image. The part of the image
// inside the visible window is resampled by Pixkit's GetDisplayBuffer to the
// display size, as one display value a pixel (indexes into the display
// palette) or, for RGB images, as blue, green, red bytes; rows run bottom
// up. The display palette, the display range (the grey levels stretched to
// full contrast) and the threshold previews live here too. Free of Qt: the
// view turns the buffer and palette into an image.
#ifndef ZEL_VIEW_DISPLAYBUFFER_H
#define ZEL_VIEW_DISPLAYBUFFER_H

#include <vector>

#include "raster/RasterImage.h"
#include "platform/GlobalMem.h"
#include "platform/WinTypes.h"
#include "draw/Scalable.h"
#include "raster/DisplayBitmap.h"

struct ThresholdRanges;

// The view's palette of an image, by the rules of CreateImagePalette
// (raster/DisplayBitmap.h). Returns the number of meaningful entries (2 or
// 256); the rest are 0.
int BuildImagePalette(const CRasterImage &image, PaletteEntry entries[256]);

class CDisplayBuffer {
public:
    CDisplayBuffer();
    ~CDisplayBuffer();
    CDisplayBuffer(const CDisplayBuffer &) = delete;
    CDisplayBuffer &operator=(const CDisplayBuffer &) = delete;

    // --- The buffer ---
    BYTE *Pixels() const { return m_pixels; }
    SIZE Size() const { return m_size; }
    BOOL IsValid() const { return m_valid; }
    BOOL IsRGB() const { return m_rgb; }
    // Bytes of the buffer for a size and image; -1 when it would not fit
    // the address space or the record's 32-bit fields.
    static int64_t BufferBytes(SIZE size, const CRasterImage &image);

    // Renders the area into the buffer, allocating it at the size when there
    // is none yet. first: the range is found from the image (clip stretch)
    // and becomes the display range and the committed one. Messages:
    // "Not enough memory to initialize display buffer" after a failed first
    // build, "Display buffer not refreshed." after any failed build. TRUE at
    // once for an image without pixels.
    BOOL Build(const CRasterImage *image, const CImageArea &area, SIZE size, BOOL first);
    // A new buffer for the size, then Build ("Out of memory for display"
    // when none can be had).
    BOOL Alloc(const CRasterImage *image, const CImageArea &area, SIZE size, BOOL first);
    void Free();
    // The whole image at the size, through the display range in force (no
    // stretch is searched), in the buffer's form: the bird's-eye thumbnail
    // shares the view's contrast and palette. Empty when it cannot be made.
    std::vector<BYTE> RenderWhole(const CRasterImage *image, SIZE size) const;

    // --- Palette ---
    const PaletteEntry *Palette() const { return m_palette; }
    int PaletteCount() const { return m_paletteCount; }
    BOOL BuildPalette(const CRasterImage &image);
    // Entries start .. start + count - 1 (limited to the palette).
    void SetPaletteEntries(int start, int count, const PaletteEntry *entries);
    // Set Image Color of a bilevel image: the foreground into entry 0 and
    // the background into entry 1, exchanged when white is zero.
    void SetImageColors(COLORREF foreground, COLORREF background, int kind);

    // --- Display range ---
    int m_range = 255;          // low << 8 | high
    int m_committedRange = 255; // restored when the contrast dialog is cancelled
    int m_optionWord = 0;       // always 0
    // The display value of every grey level, filled by each build.
    const std::vector<BYTE> &LookupTable() const { return m_lut; }

    // --- Threshold previews ---
    BYTE m_previewRed = 255;
    BYTE m_previewGreen = 0;
    BYTE m_previewBlue = 0;
    // The buffer as it is before a threshold dialog changes it; FALSE
    // without a buffer or memory. Images other than grey and RGB keep none
    // (TRUE).
    BOOL SaveCopy(const CRasterImage &image);
    void DropCopy() { m_saved.clear(); }
    BOOL HasCopy() const { return !m_saved.empty(); }
    // Grey images: display values between those of low and high turn into
    // palette entry 128, which takes the preview colour; the rest keep
    // their grey (show) or turn white.
    void PreviewGreyRange(const CRasterImage &image, int low, int high, BOOL show);
    // RGB images: pixels inside all three ranges take the preview colour;
    // the rest keep their colour (show) or turn light grey.
    void PreviewRGBRanges(const ThresholdRanges &ranges, BOOL show);
    // The palette form of the grey preview: grey levels low .. high, seen
    // through the display range, in red.
    void PreviewGreyThreshold(unsigned low, unsigned high, BOOL on, int kind);

private:
    HGLOBAL m_mem = nullptr;
    BYTE *m_pixels = nullptr;
    int64_t m_bytes = 0;
    SIZE m_size{1, 1};
    BOOL m_valid = FALSE;
    BOOL m_rgb = FALSE;
    std::vector<BYTE> m_lut;
    std::vector<int> m_histogram;
    std::vector<BYTE> m_saved;
    PaletteEntry m_palette[256];
    int m_paletteCount = 0;
};

#endif
