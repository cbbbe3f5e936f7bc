// The PNG reader on arbitrary bytes; what it reads is written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzImageChecks.h"
#include "FuzzSupport.h"
#include "raster/ImageFile.h"
#include "raster/PngFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Forged sizes stay cheap: a real image is read the same way, only larger.
    static const int64_t limit = SetImageReadLimit(8 << 20);
    (void)limit;
    SetRefusedHeaderHook(&fuzzcheck::CheckRefusedHeader);
    static const std::string in = fuzzsupport::TempPath("png", ".png");
    static const std::string out = fuzzsupport::TempPath("png", "_out.png");
    if (!fuzzsupport::WriteFile(in, data, size))
        return 0;

    CRasterImage image;
    if (ReadPngImage(in.c_str(), &image) == PNG_READ_OK && image.GetBlockBytes() <= (1 << 20)) {
        WritePngImage(out.c_str(), &image);
        std::remove(out.c_str());
    }
    std::remove(in.c_str());
    return 0;
}
