// Checks shared by the image reader fuzz targets: what a reader leaves in
// the record must be whole after success and empty after failure.
#ifndef ZEL_FUZZ_FUZZIMAGECHECKS_H
#define ZEL_FUZZ_FUZZIMAGECHECKS_H

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "raster/RasterImage.h"

namespace fuzzcheck {

inline void Check(bool ok);

// A header refused for its size still has sizes that add up: rows, sample
// rows and plane offsets are never negative, and a block that can be held
// holds every row of every plane. The arithmetic is that of the record's
// own members, which then run on sizes no fuzzed file could be read at.
inline void CheckRefusedHeader(const CRasterImage &header)
{
    const int64_t row = header.GetRowBytes();
    Check(header.width < 0 || row >= 0);
    Check(header.width < 0 || header.GetSampleRowBytes() >= 0);
    const int64_t block = header.GetBlockBytes();
    if (block < 0)
        return;
    Check(block >= row * header.height);
    for (int p = 0; p < header.planes; p++)
        Check(header.GetPlaneOffset(p) + row * header.height <= block);
}

// Messages go nowhere; forged sizes stay cheap (a real image is read the
// same way, only larger).
inline void Prepare()
{
    static QuietUiServices quiet;
    static bool done = false;
    if (!done) {
        quiet.SetLog([](const std::string &, void *) {}, nullptr);
        SetUi(&quiet);
        SetImageReadLimit(4 << 20);
        SetRefusedHeaderHook(&CheckRefusedHeader);
        done = true;
    }
}

// The input as a file; empty when it cannot be written.
inline std::string WriteInput(const char *name, const uint8_t *data, size_t size)
{
    const std::string path = fuzzsupport::TempPath(name);
    return fuzzsupport::WriteFile(path, data, size) ? path : std::string();
}

inline void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Every byte of the pixel block is read, so that a block smaller than the
// header says, or uninitialised pixels, show up under the sanitizers.
inline void CheckRecord(const CRasterImage &image, bool read)
{
    if (!read) {
        Check(!image.pixels && !image.hPixels && !image.hPalette && !image.red && !image.hInverse);
        Check(image.width == 0 && image.height == 0);
        return;
    }
    const int64_t bytes = image.GetBlockBytes();
    Check(image.pixels && image.hPixels && bytes > 0);
    Check(static_cast<int64_t>(GlobalSize(image.hPixels)) >= bytes);
    Check(image.bitsPerSample == 1 || image.bitsPerSample == 8 || image.bitsPerSample == 16);
    Check(image.planes == 1 || (image.planes == 3 && image.bitsPerSample == 8));
    Check((image.red == nullptr) == (image.hPalette == nullptr));
    unsigned sum = 0;
    for (int64_t i = 0; i < bytes; i++)
        sum += image.pixels[i];
    if (image.red)
        for (int i = 0; i < 256; i++)
            sum += image.red[i] + image.green[i] + image.blue[i];
    Check(sum != 0xFFFFFFFFu || bytes > 0);
}

} // namespace fuzzcheck

#endif
