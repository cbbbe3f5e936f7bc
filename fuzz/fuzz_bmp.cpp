// The BMP reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzImageChecks.h"
#include "raster/BmpFile.h"

// Writes the input to a scratch file, reads it as BMP and traps unless the result is one of the
// four listed codes and the record is whole on BMP_READ_OK, empty on the others.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::Prepare();
    const std::string path = fuzzcheck::WriteInput("bmp", data, size);
    if (path.empty())
        return 0;
    CRasterImage image;
    const int result = ReadBmpImage(path.c_str(), &image);
    fuzzcheck::Check(result == BMP_READ_OK || result == BMP_ERROR_READ || result == BMP_ERROR_MEMORY ||
                     result == BMP_ERROR_FORMAT);
    fuzzcheck::CheckRecord(image, result == BMP_READ_OK);
    std::remove(path.c_str());
    return 0;
}
