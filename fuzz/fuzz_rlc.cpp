// The RLC reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzImageChecks.h"
#include "raster/RlcFile.h"

// Writes the input to a scratch file, reads it as RLC and traps on a result other than 0 or 1; 1
// demands a whole record, 0 an empty one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::Prepare();
    const std::string path = fuzzcheck::WriteInput("rlc", data, size);
    if (path.empty())
        return 0;
    CRasterImage image;
    const int result = ReadRlcImage(path.c_str(), &image);
    fuzzcheck::Check(result == 0 || result == 1);
    fuzzcheck::CheckRecord(image, result == 1);
    std::remove(path.c_str());
    return 0;
}
