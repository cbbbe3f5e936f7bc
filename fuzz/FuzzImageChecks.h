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
