// The TIFF reader (with its GeoTIFF tags) on arbitrary bytes; what it reads
// is then turned upright and written back, as the program would.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzImageChecks.h"
#include "FuzzSupport.h"
#include "raster/ImageFile.h"
#include "raster/TiffFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Forged sizes stay cheap: a real scan is read the same way, only larger.
    static const int64_t limit = SetImageReadLimit(8 << 20);
    (void)limit;
    SetRefusedHeaderHook(&fuzzcheck::CheckRefusedHeader);
    static const std::string in = fuzzsupport::TempPath("tiff", ".tif");
    static const std::string out = fuzzsupport::TempPath("tiff", "_out.tif");
    if (!fuzzsupport::WriteFile(in, data, size))
        return 0;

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
