// The TIFF reader (with its GeoTIFF tags) on arbitrary bytes; what it reads
// is then turned upright and written back, as the program would.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "raster/ImageFile.h"
#include "raster/TiffFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Forged sizes stay cheap: a real scan is read the same way, only larger.
    static const int64_t limit = SetImageReadLimit(8 << 20);
    (void)limit;
    static const std::string in = "/tmp/fuzz_tiff_" + std::to_string(getpid()) + ".tif";
    static const std::string out = "/tmp/fuzz_tiff_" + std::to_string(getpid()) + "_out.tif";
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CRasterImage image;
    int orientation = 1;
    if (ReadTiffImage(in.c_str(), &image, &orientation) == TIFF_READ_OK) {
        MirrorForOrientation(&image, orientation);
        if (image.GetBlockBytes() <= (1 << 20)) {
            WriteTiffImage(out.c_str(), &image, TiffCompressionFor(image));
            std::remove(out.c_str());
        }
    }
    std::remove(in.c_str());
    return 0;
}
