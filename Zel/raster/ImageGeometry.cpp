#include "raster/ImageGeometry.h"

#include <climits>
#include <cmath>

#include "platform/GlobalMem.h"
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
    const auto source = [&](int64_t v) { return shrink ? v * factor : v / factor; };
    const int64_t oldRowBytes = PixelRowBytes(image->width, bits);
    const int64_t oldPlaneBytes = oldRowBytes * image->height;
    for (int p = 0; p < planes; p++) {
        const BYTE *from = image->pixels + p * oldPlaneBytes;
        BYTE *to = block + p * planeBytes;
        for (int64_t i = 0; i < newHeight; i++) {
            const BYTE *in = from + source(i) * oldRowBytes;
            BYTE *out = to + i * rowBytes;
            if (bits == 1) {
                for (int64_t j = 0; j < newWidth; j++)
                    PutBit(out, j, BitAt(in, source(j)));
            } else {
                for (int64_t j = 0; j < newWidth; j++)
                    out[j] = in[source(j)];
            }
        }
    }

    GlobalRelease(image->hPixels);
    image->hPixels = handle;
    image->pixels = block;
    image->width = static_cast<int32_t>(newWidth);
    image->height = static_cast<int32_t>(newHeight);
    return 1;
}
