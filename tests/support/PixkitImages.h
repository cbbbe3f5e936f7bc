// Image records for tests. Header-only. Pixkit's own tests link nothing but the
// library and the platform's global memory, so they hold their images in a
// TestRecord: the library's record with allocation, release and pixel access
// written here from the pixel layout alone.
#ifndef ZEL_TESTS_PIXKITIMAGES_H
#define ZEL_TESTS_PIXKITIMAGES_H

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "pixkit.h"

struct TestRecord : PixkitImage {
    TestRecord() : PixkitImage{}
    {
        planes = 1;
        bitsPerSample = 8;
        maxValue = 255;
        kind = RI_KIND_BLACK_IS_ZERO;
    }
    ~TestRecord() { Free(); }
    TestRecord(const TestRecord &) = delete;
    TestRecord &operator=(const TestRecord &) = delete;

    int64_t GetRowBytes() const
    {
        return bitsPerSample == 1 ? (static_cast<int64_t>(width) + 7) / 8
                                  : static_cast<int64_t>(width) * ((bitsPerSample + 7) / 8);
    }
    int64_t GetBlockBytes() const { return GetRowBytes() * height * planes; }

    // A fresh pixel block for the header (1), or 0 when it cannot be had.
    int Alloc()
    {
        Release(hPixels);
        pixels = static_cast<unsigned char *>(
            GlobalAllocLocked(GMEM_MOVEABLE, static_cast<size_t>(GetBlockBytes()), &hPixels));
        return pixels ? 1 : 0;
    }
    // Every block the record holds, released as the main program releases them.
    void Free()
    {
        Release(hPixels);
        Release(hPalette);
        Release(hInverse);
        Release(hTiePoints);
        pixels = red = green = blue = inverse = nullptr;
        tiePoints = nullptr;
    }

    int GetPixel1(int x, int y) const { return (pixels[y * GetRowBytes() + x / 8] >> (7 - x % 8)) & 1; }
    void SetPixel1(int x, int y, int bit)
    {
        unsigned char &b = pixels[y * GetRowBytes() + x / 8];
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (x % 8));
        b = bit ? (b | mask) : (b & ~mask);
    }
    int GetPlanePixel8(int x, int y, int plane) const
    {
        return pixels[(static_cast<int64_t>(plane) * height + y) * width + x];
    }
    void SetPlanePixel8(int x, int y, int plane, int value)
    {
        pixels[(static_cast<int64_t>(plane) * height + y) * width + x] = static_cast<unsigned char>(value);
    }
    int GetPixel8(int x, int y) const { return GetPlanePixel8(x, y, 0); }
    void SetPixel8(int x, int y, int value) { SetPlanePixel8(x, y, 0, value); }
    // An RGB pixel as 0xRRGGBB.
    int GetRgb(int x, int y) const
    {
        return GetPlanePixel8(x, y, 0) << 16 | GetPlanePixel8(x, y, 1) << 8 | GetPlanePixel8(x, y, 2);
    }

private:
    static void Release(HGLOBAL &handle)
    {
        if (handle)
            GlobalRelease(handle);
        handle = nullptr;
    }
};

// A record of the given geometry with allocated pixels, all bytes set to fill.
template <class Image>
std::unique_ptr<Image> MakeImageOf(int width, int height, int bits, int planes, int kind, unsigned char fill)
{
    auto img = std::make_unique<Image>();
    img->width = width;
    img->height = height;
    img->bitsPerSample = bits;
    img->planes = planes;
    img->kind = kind;
    if (!img->Alloc())
        return nullptr;
    if (img->pixels)
        std::memset(img->pixels, fill, static_cast<size_t>(img->GetBlockBytes()));
    return img;
}

inline std::unique_ptr<TestRecord> MakeRecord(int width, int height, int bits = 8, int planes = 1,
                                              int kind = RI_KIND_BLACK_IS_ZERO, unsigned char fill = 0)
{
    return MakeImageOf<TestRecord>(width, height, bits, planes, kind, fill);
}

// Sets every 8-bit sample of a plane from f(x, y).
template <class Image> void Fill8(Image &img, const std::function<int(int, int)> &f, int plane = 0)
{
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            img.SetPlanePixel8(x, y, plane, f(x, y));
}

// The 256-entry table that maps every level to itself.
inline std::array<BYTE, 256> IdentityTable()
{
    std::array<BYTE, 256> t{};
    for (int i = 0; i < 256; i++)
        t[static_cast<size_t>(i)] = static_cast<BYTE>(i);
    return t;
}

// Gives the record a palette block.
inline void AddPalette(PixkitImage &img)
{
    img.red = static_cast<unsigned char *>(GlobalAllocLocked(GMEM_MOVEABLE | GMEM_ZEROINIT, RI_PALETTE_BYTES,
                                                              &img.hPalette));
    img.green = img.red + 256;
    img.blue = img.red + 512;
}

#endif
