// What the view and the vector-to-image export need to show or render the
// image: the image's palette, device bitmaps made from display buffers, and
// the reading of a rectangle of the image as RGB bytes. Free of any window
// system: a device bitmap holds palette indices (or blue, green, red bytes
// for RGB images) and the window side turns it into a picture through the
// palette it shows the image with.
#ifndef ZEL_RASTER_DISPLAYBITMAP_H
#define ZEL_RASTER_DISPLAYBITMAP_H

#include <memory>
#include <string>

#include "platform/WinTypes.h"
#include "raster/GlobalScratch.h"
#include "raster/RasterImage.h"

// One palette entry as the platform keeps it.
struct PaletteEntry {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE flags = 0;
};
constexpr BYTE kPaletteReserved = 1; // entries a preview may animate
// The entry of grey level v.
PaletteEntry GreyEntry(int v, BYTE flags);

// A logical palette (the platform's version 0x300).
struct CImagePalette {
    WORD version = 0x300;
    int count = 0;
    PaletteEntry entries[256];
};

// The palette an image is shown with: two greys for a bilevel image (entry 0
// grey 50 and entry 1 grey 200, the reverse for kind 0), a grey ramp for
// grey images (inverted for kind 0), both marked reserved; for any other
// image the image's own palette, or without one a fixed colour cube (entry i:
// red (i mod 8) x 32, green ((i / 8) mod 8) x 32, blue (i / 64) x 64). Entries
// past count are zero. Returns 1.
int CreateImagePalette(const CRasterImage &image, CImagePalette *palette);

// TRUE when the image is shown with three bytes a pixel.
BOOL IsDisplayedAsRGB(const CRasterImage &image);

// A device bitmap made from a display buffer: 8-bit palette indices (with a
// colour table of indices 0 .. n - 1) or, for an RGB image, blue, green, red
// bytes; rows bottom up, as the display buffer holds them, with no gap.
class CDeviceBitmap {
public:
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitCount() const { return m_bitCount; }
    // The header as the platform writes it: 40 bytes, one plane.
    static constexpr int kHeaderBytes = 40;
    int ColourTableCount() const { return m_colourCount; }
    WORD ColourIndex(int i) const { return static_cast<WORD>(i); }
    int64_t RowBytes() const { return static_cast<int64_t>(m_width) * (m_bitCount / 8); }
    const BYTE *Bits() const { return m_bits.Get(); }
    // The row y counted from the top.
    const BYTE *TopRow(int y) const { return m_bits.Get() + (m_height - 1 - y) * RowBytes(); }
    // The colour of the pixel (x, y from the top) through a palette.
    COLORREF PixelColour(int x, int y, const PaletteEntry *palette) const;

private:
    friend std::unique_ptr<CDeviceBitmap> CreateDisplayBitmap(const BYTE *, int, int, const CRasterImage &);
    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 8;
    int m_colourCount = 256;
    CGlobalScratch<BYTE> m_bits;
};

// A bitmap of width x rows from a display buffer of that size (24 bits for
// an image shown as RGB, else 8). Null with "Error creating bitmap for
// display." when it cannot be made; without a buffer to take the rows from,
// "Error creating bitmap." and a cleared bitmap.
std::unique_ptr<CDeviceBitmap> CreateDisplayBitmap(const BYTE *buffer, int width, int rows, const CRasterImage &image);
// The whole image as a bitmap (width / 4 x 4 pixels wide, as high as the
// image), stretched between its histogram's ends. Null without pixels, when
// the display buffer cannot be had or rendered, or as CreateDisplayBitmap.
std::unique_ptr<CDeviceBitmap> CreateImageBitmap(CRasterImage &image);

// The pixels of a rectangle as red, green, blue bytes, row by row from the
// top with no gap: bilevel images as 20 (black) and 255 (white), grey images
// as their value (inverted for kind 0), palette and classified images
// through their palette, RGB images from their planes. The rectangle is put
// in order in place. 0, writing nothing, without output or pixels, when the
// rectangle reaches outside the workspace (an inclusive rectangle) or the
// image, or for images it cannot read (other depths, no palette).
int ReadImageRectRGB(const CRasterImage &image, const RECT &workspace, RECT *rect, BYTE *output);
// The same resampled to outWidth x outHeight pixels: output pixel (j, i) is
// the image pixel at column (int)(j x sx + left + 0.5) and row
// (int)(i x sy + top + 0.5), sx and sy being the rectangle's size over the
// output's in single precision (held inside the image).
int ReadImageRectRGBScaled(const CRasterImage &image, const RECT &workspace, RECT *rect, BYTE *output, int outWidth,
                           int outHeight);

// A 24-bit device-independent bitmap section: rows top down in memory,
// blue, green, red bytes, each row padded to 4 bytes.
class CDibSection {
public:
    // False when the size is not positive or the block cannot be had.
    bool Create(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    BYTE *Bits() const { return m_bits.Get(); }
    BYTE *Row(int y) const { return m_bits.Get() + static_cast<int64_t>(y) * m_stride; }
    void Fill(BYTE red, BYTE green, BYTE blue);
    // Copies a device bitmap one pixel to one pixel at (0, 0), through the
    // palette for 8-bit bitmaps; what lies outside the section is cut off.
    void CopyFrom(const CDeviceBitmap &bitmap, const PaletteEntry *palette);
    // Writes the section as a 24-bit BMP file (through a temporary file
    // renamed into place); false on any failure.
    bool WriteBmp(const std::string &path) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    CGlobalScratch<BYTE> m_bits;
};

#endif
