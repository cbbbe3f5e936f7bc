#include "raster/ImageGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/GlobalMem.h"
#include "raster/BandedFilter.h"
#include "platform/UiServices.h"

namespace {

constexpr const char *kNoMemory = "Not enough memory for this operation.";

int BitAt(const BYTE *row, int64_t x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void PutBit(BYTE *row, int64_t x, int bit)
{
    const BYTE mask = static_cast<BYTE>(0x80u >> (x & 7));
    if (bit)
        row[x >> 3] = static_cast<BYTE>(row[x >> 3] | mask);
    else
        row[x >> 3] = static_cast<BYTE>(row[x >> 3] & ~mask);
}

} // namespace

int64_t PixelRowBytes(int64_t width, int bits)
{
    return bits == 1 ? (width + 7) / 8 : width;
}

BYTE *NewPixelBlock(int64_t width, int64_t height, int bits, int planes, HGLOBAL *handle)
{
    *handle = nullptr;
    const int64_t rowBytes = PixelRowBytes(width, bits);
    const int64_t usedPlanes = bits == 1 ? 1 : planes;
    BYTE *block = nullptr;
    if (width > 0 && height > 0 && usedPlanes > 0 && width <= INT32_MAX && height <= INT32_MAX &&
        rowBytes <= RI_MAX_BLOCK_BYTES / height / usedPlanes)
        block = static_cast<BYTE *>(GlobalAllocLocked(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                                      static_cast<size_t>(rowBytes * height * usedPlanes), handle));
    if (!block)
        Ui().Message(kNoMemory, MsgIcon::None);
    return block;
}

int GetRotatedSize(float angle, int width, int height, int *newWidth, int *newHeight)
{
    if (newWidth)
        *newWidth = 0;
    if (newHeight)
        *newHeight = 0;
    if (!newWidth || !newHeight || !std::isfinite(angle) || width < 0 || height < 0)
        return 0;
    // Single precision throughout, the degree factor as the rotation uses it.
    const float theta = angle * 0.01745328f;
    const float c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const double across = std::floor(static_cast<double>(w * c + h * s)) + 1.0;
    const double down = std::floor(static_cast<double>(w * s + h * c)) + 1.0;
    if (!(across < INT_MAX && down < INT_MAX))
        return 0;
    *newWidth = static_cast<int>(across);
    *newHeight = static_cast<int>(down);
    return 1;
}

bool ZoomedSize(int64_t width, int64_t height, bool shrink, int64_t factor, int64_t *newWidth, int64_t *newHeight)
{
    if (factor < 1 || width < 0 || height < 0 || !newWidth || !newHeight)
        return false;
    if (shrink) {
        *newWidth = width / factor;
        *newHeight = height / factor;
        return true;
    }
    // Both sizes are below 2^31 and the factor too: the products fit.
    if (width > INT_MAX || height > INT_MAX || factor > INT_MAX)
        return false;
    *newWidth = width * factor;
    *newHeight = height * factor;
    return true;
}

int ZoomImageByFactor(CRasterImage *image, int shrink, int factor)
{
    if (!image || !image->pixels || factor <= 0)
        return 0;
    const int bits = image->bitsPerSample;
    if (bits != 1 && bits != 8)
        return 0;
    int64_t newWidth = 0, newHeight = 0;
    if (!ZoomedSize(image->width, image->height, shrink != 0, factor, &newWidth, &newHeight))
        return 0;
    // An image of no pixels is no image: refused rather than made.
    if (newWidth == 0 || newHeight == 0)
        return 0;
    const int planes = bits == 1 ? 1 : image->planes;
    const int64_t rowBytes = PixelRowBytes(newWidth, bits);
    HGLOBAL handle = nullptr;
    BYTE *block = NewPixelBlock(newWidth, newHeight, bits, planes, &handle);
    if (!block)
        return 0;
    const int64_t planeBytes = rowBytes * newHeight;

    // New pixel (j, i) comes from old pixel (j f, i f) when shrinking and
    // from (j / f, i / f) when enlarging.
    const int64_t oldRowBytes = PixelRowBytes(image->width, bits);
    const int64_t oldPlaneBytes = oldRowBytes * image->height;
    const bool done = BuildInRowBands(static_cast<int>(newHeight), rowBytes * planes, [&](int first, int end) {
        // Locals, not the closure's references, which every byte stored might alias.
        const bool down = shrink != 0;
        const int64_t f = factor, across = newWidth;
        const auto at = [down, f](int64_t v) { return down ? v * f : v / f; };
        for (int p = 0; p < planes; p++) {
            const BYTE *from = image->pixels + p * oldPlaneBytes;
            BYTE *to = block + p * planeBytes;
            for (int64_t i = first; i < end; i++) {
                const BYTE *in = from + at(i) * oldRowBytes;
                BYTE *out = to + i * rowBytes;
                if (bits == 1) {
                    for (int64_t j = 0; j < across; j++)
                        PutBit(out, j, BitAt(in, at(j)));
                } else {
                    for (int64_t j = 0; j < across; j++)
                        out[j] = in[at(j)];
                }
            }
        }
    });
    if (!done) {
        GlobalRelease(handle);
        return -1;
    }

    GlobalRelease(image->hPixels);
    image->hPixels = handle;
    image->pixels = block;
    image->width = static_cast<int32_t>(newWidth);
    image->height = static_cast<int32_t>(newHeight);
    return 1;
}

namespace {

// Bytes of a pixel block, or -1 when a side is negative or the block is
// larger than an image may be.
int64_t BlockBytes(int64_t width, int64_t height, int bits, int planes)
{
    if (width < 0 || height < 0 || planes < 1)
        return -1;
    const int64_t row = bits == 1 ? (width + 7) / 8 : width * ((bits + 7) / 8);
    if (height > 0 && row > RI_MAX_BLOCK_BYTES / height)
        return -1;
    const int64_t plane = row * height;
    if (plane > 0 && planes > RI_MAX_BLOCK_BYTES / plane)
        return -1;
    return plane * planes;
}

// A zeroed pixel block of width x height, locked; nullptr (and nothing held)
// when it is larger than an image may be or cannot be had.
BYTE *NewZeroBlock(int64_t width, int64_t height, int bits, int planes, HGLOBAL *handle)
{
    const int64_t bytes = BlockBytes(width, height, bits, planes);
    *handle = nullptr;
    BYTE *block = bytes < 0 ? nullptr
                            : static_cast<BYTE *>(GlobalAllocLocked(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                                                    static_cast<size_t>(bytes > 0 ? bytes : 1), handle));
    if (!block) {
        GlobalRelease(*handle);
        *handle = nullptr;
    }
    return block;
}

// The new block in the record in place of the old one, which is freed.
void SwapInBlock(CRasterImage *image, HGLOBAL handle, BYTE *block, int width, int height)
{
    GlobalRelease(image->hPixels);
    image->hPixels = handle;
    image->pixels = block;
    image->width = width;
    image->height = height;
}

} // namespace

int TransposeImageInSteps(CRasterImage *image)
{
    if (!image || !image->pixels)
        return 0;
    const int bits = image->bitsPerSample;
    if (bits != 1 && bits != 8)
        return 0;
    const int w = image->width, h = image->height;
    const int planes = bits == 1 ? 1 : image->planes;
    HGLOBAL handle = nullptr;
    BYTE *block = NewZeroBlock(h, w, bits, planes, &handle);
    if (!block)
        return 0;
    // Bands of source rows; each writes a few columns of every new row.
    const int64_t rowBytes = PixelRowBytes(w, bits) * planes;
    const bool done = BuildInRowBands(h, rowBytes, [&](int first, int end) {
        TransposeImageRows(image->pixels, w, h, bits, planes, block, first, end);
    });
    if (!done) {
        GlobalRelease(handle);
        return -1;
    }
    SwapInBlock(image, handle, block, h, w);
    return 1;
}

int RotateImageInSteps(CRasterImage *image, float angle)
{
    if (!image || !image->pixels || !std::isfinite(angle))
        return 0;
    const int bits = image->bitsPerSample;
    if ((bits != 1 && bits != 8 && bits != 16) || (bits == 8 && image->planes != 1 && image->planes != 3))
        return 0;
    const int planes = bits == 1 ? 1 : image->planes;
    if (planes < 1)
        return 0;
    double c = 1.0, s = 0.0;
    RotationCosSin(angle, &c, &s);
    int nw = 0, nh = 0;
    if (!RotatedImageSize(image->width, image->height, c, s, &nw, &nh))
        return 0;
    const int64_t bytes = BlockBytes(nw, nh, bits, planes);
    std::vector<double> products;
    try {
        products.resize(static_cast<size_t>(nw) * 2);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    HGLOBAL handle = nullptr;
    BYTE *block = bytes < 0 ? nullptr
                            : static_cast<BYTE *>(GlobalAllocLocked(GMEM_MOVEABLE, static_cast<size_t>(bytes > 0 ? bytes : 1),
                                                                    &handle));
    if (!block) {
        GlobalRelease(handle);
        return 0;
    }
    double *uc = products.data(), *us = uc + nw;
    RotationColumnProducts(nw, c, s, uc, us);
    // Each band's rows are filled with the paper's value just before they
    // are turned, so that the new block's pages are first touched band by
    // band too.
    const int paper = PaperValue(*image);
    const BYTE fill = bits == 1 ? (paper ? 0xFF : 0x00) : bits == 8 ? static_cast<BYTE>(paper) : 0;
    const int64_t rowBytes = BlockBytes(nw, 1, bits, 1);
    const int64_t planeBytes = rowBytes * nh;
    const bool done = BuildInRowBands(nh, rowBytes * planes, [&](int first, int end) {
        for (int p = 0; p < planes; p++)
            std::memset(block + planeBytes * p + rowBytes * first, fill, static_cast<size_t>(rowBytes * (end - first)));
        RotateImageRows(image, block, nw, nh, c, s, uc, us, first, end);
    });
    if (!done) {
        GlobalRelease(handle);
        return -1;
    }
    SwapInBlock(image, handle, block, nw, nh);
    return 1;
}

bool IsWholeTurn(float angle)
{
    return std::isfinite(angle) && std::fmod(angle, 360.0f) == 0.0f;
}

int QuarterTurnsOf(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    const float a = std::fmod(angle, 360.0f);
    if (a == 90.0f || a == -270.0f)
        return 1;
    if (a == 180.0f || a == -180.0f)
        return 2;
    if (a == 270.0f || a == -90.0f)
        return 3;
    return 0;
}

int PaperValue(const CRasterImage &image)
{
    const int bits = image.bitsPerSample;
    if ((bits == 1 || bits == 8) && image.planes == 1 && image.kind == RI_KIND_PALETTE && image.red && image.green &&
        image.blue) {
        // The lightest colour the indices of this depth reach (the first
        // of equals).
        const int count = bits == 1 ? 2 : 256;
        int best = 0;
        long bestLight = -1;
        for (int i = 0; i < count; i++) {
            const long light = 299L * image.red[i] + 587L * image.green[i] + 114L * image.blue[i];
            if (light > bestLight) {
                bestLight = light;
                best = i;
            }
        }
        return best;
    }
    if (bits == 1)
        return image.kind != RI_KIND_WHITE_IS_ZERO ? 1 : 0;
    if (bits == 8)
        return (image.planes == 3 || image.kind != RI_KIND_WHITE_IS_ZERO) ? 255 : 0;
    return 0;
}

int TurnImageQuarters(CRasterImage *image, int quarters)
{
    if (!image || !image->pixels || quarters < 1 || quarters > 3)
        return 0;
    const int bits = image->bitsPerSample;
    if (bits != 1 && bits != 8 && bits != 16)
        return 0;
    const int planes = bits == 1 ? 1 : image->planes;
    if (planes < 1)
        return 0;
    const int w = image->width, h = image->height;
    const bool across = quarters != 2;
    const int nw = across ? h : w, nh = across ? w : h;
    HGLOBAL handle = nullptr;
    BYTE *block = NewZeroBlock(nw, nh, bits, planes, &handle);
    if (!block)
        return 0;
    const int64_t oldRow = BlockBytes(w, 1, bits, 1), newRow = BlockBytes(nw, 1, bits, 1);
    const int64_t oldPlane = oldRow * h, newPlane = newRow * nh;
    const BYTE *from = image->pixels;
    // New pixel (j, i) shows old pixel (sx, sy): one quarter (j, i) <- (w - 1
    // - i, j), two (w - 1 - j, h - 1 - i), three (i, h - 1 - j). Columns go
    // in blocks, so that the old rows a block of new pixels reads stay in
    // the cache across the band's rows.
    constexpr int kColumns = 64;
    const bool done = BuildInRowBands(nh, newRow * planes, [&](int first, int end) {
        for (int j0 = 0; j0 < nw; j0 += kColumns) {
            const int j1 = std::min(nw, j0 + kColumns);
            for (int p = 0; p < planes; p++) {
                const BYTE *in = from + p * oldPlane;
                BYTE *out = block + p * newPlane;
                for (int i = first; i < end; i++) {
                    BYTE *row = out + static_cast<int64_t>(i) * newRow;
                    for (int j = j0; j < j1; j++) {
                        const int sx = quarters == 1 ? w - 1 - i : quarters == 2 ? w - 1 - j : i;
                        const int sy = quarters == 1 ? j : quarters == 2 ? h - 1 - i : h - 1 - j;
                        const BYTE *src = in + static_cast<int64_t>(sy) * oldRow;
                        if (bits == 1)
                            PutBit(row, j, BitAt(src, sx));
                        else if (bits == 8)
                            row[j] = src[sx];
                        else
                            std::memcpy(row + static_cast<int64_t>(j) * 2, src + static_cast<int64_t>(sx) * 2, 2);
                    }
                }
            }
        }
    });
    if (!done) {
        GlobalRelease(handle);
        return -1;
    }
    SwapInBlock(image, handle, block, nw, nh);
    return 1;
}

bool CImagePositionMap::Invert(CImagePositionMap *inverse) const
{
    const double det = a * e - b * d;
    if (!inverse || det == 0.0 || !std::isfinite(det))
        return false;
    CImagePositionMap m;
    m.a = e / det;
    m.b = -b / det;
    m.d = -d / det;
    m.e = a / det;
    m.c = -(m.a * c + m.b * f);
    m.f = -(m.d * c + m.e * f);
    *inverse = m;
    return true;
}

CImagePositionMap CImagePositionMap::Crop(int64_t left, int64_t top)
{
    CImagePositionMap m;
    m.c = -static_cast<double>(left);
    m.f = -static_cast<double>(top);
    return m;
}

CImagePositionMap CImagePositionMap::Mirror(int mode, int width, int height)
{
    CImagePositionMap m;
    if (mode == 1) {
        m.e = -1.0;
        m.f = height;
    } else {
        m.a = -1.0;
        m.c = width;
    }
    return m;
}

CImagePositionMap CImagePositionMap::Transpose()
{
    CImagePositionMap m;
    m.a = 0.0;
    m.b = 1.0;
    m.d = 1.0;
    m.e = 0.0;
    return m;
}

CImagePositionMap CImagePositionMap::Rotation(float angle, int width, int height, int newWidth, int newHeight)
{
    double cs = 1.0, sn = 0.0;
    RotationCosSin(angle, &cs, &sn);
    // New pixel (j, i) takes old pixel trunc(R (j - nw/2, i - nh/2) + (w/2,
    // h/2)), R = [c -s; s c], with integer halves. For quarter turns the
    // turned index is a whole index, the pixel itself: centre to centre.
    // Otherwise it is a point inside the pixel taken, the place the new
    // pixel's centre shows.
    const bool quarter = (cs == 0.0 || cs == 1.0 || cs == -1.0) && (sn == 0.0 || sn == 1.0 || sn == -1.0);
    const double sourceCentre = quarter ? 0.5 : 0.0;
    const double ox = static_cast<double>(width / 2) + sourceCentre;
    const double oy = static_cast<double>(height / 2) + sourceCentre;
    const double nx = static_cast<double>(newWidth / 2) + 0.5;
    const double ny = static_cast<double>(newHeight / 2) + 0.5;
    // The inverse of that turn: new = R^T (old - o) + n.
    CImagePositionMap m;
    m.a = cs;
    m.b = sn;
    m.c = nx - cs * ox - sn * oy;
    m.d = -sn;
    m.e = cs;
    m.f = ny + sn * ox - cs * oy;
    return m;
}

CImagePositionMap CImagePositionMap::QuarterTurn(int quarters, int width, int height)
{
    CImagePositionMap m;
    switch (quarters) {
    case 1:
        m.a = 0.0, m.b = 1.0, m.c = 0.0;
        m.d = -1.0, m.e = 0.0, m.f = width;
        break;
    case 2:
        m.a = -1.0, m.c = width;
        m.e = -1.0, m.f = height;
        break;
    case 3:
        m.a = 0.0, m.b = -1.0, m.c = height;
        m.d = 1.0, m.e = 0.0, m.f = 0.0;
        break;
    default:
        break;
    }
    return m;
}

CImagePositionMap CImagePositionMap::Zoom(int shrink, int factor)
{
    CImagePositionMap m;
    if (factor <= 0)
        return m;
    const double k = factor;
    if (shrink) {
        m.a = m.e = 1.0 / k;
        m.c = m.f = 0.5 - 0.5 / k;
    } else {
        m.a = m.e = k;
    }
    return m;
}
