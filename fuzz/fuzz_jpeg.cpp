// The JPEG reader on arbitrary bytes; what it reads is written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzImageChecks.h"
#include "FuzzSupport.h"
#include "raster/ImageFile.h"
#include "raster/JpegFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Forged sizes stay cheap: a real image is read the same way, only larger.
    static const int64_t limit = SetImageReadLimit(8 << 20);
    (void)limit;
    SetRefusedHeaderHook(&fuzzcheck::CheckRefusedHeader);
    static const std::string in = fuzzsupport::TempPath("jpeg", ".jpg");
    static const std::string out = fuzzsupport::TempPath("jpeg", "_out.jpg");
    if (!fuzzsupport::WriteFile(in, data, size))
        return 0;

    CRasterImage image;
    if (ReadJpegImage(in.c_str(), &image) == JPEG_OK && image.GetBlockBytes() <= (1 << 20)) {
        WriteJpegImage(out.c_str(), 50, &image);
        std::remove(out.c_str());
    }
    std::remove(in.c_str());
    return 0;
}
