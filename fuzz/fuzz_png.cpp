// The PNG reader on arbitrary bytes; what it reads is written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "raster/ImageFile.h"
#include "raster/PngFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Forged sizes stay cheap: a real image is read the same way, only larger.
    static const int64_t limit = SetImageReadLimit(8 << 20);
    (void)limit;
    static const std::string in = "/tmp/fuzz_png_" + std::to_string(getpid()) + ".png";
    static const std::string out = "/tmp/fuzz_png_" + std::to_string(getpid()) + "_out.png";
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CRasterImage image;
    if (ReadPngImage(in.c_str(), &image) == PNG_READ_OK && image.GetBlockBytes() <= (1 << 20)) {
        WritePngImage(out.c_str(), &image);
        std::remove(out.c_str());
    }
    std::remove(in.c_str());
    return 0;
}
