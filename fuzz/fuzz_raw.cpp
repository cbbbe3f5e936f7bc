// The raw-image header reader on arbitrary bytes. The same bytes also serve
// as the data file "data.raw" beside the header, so that a header naming it
// reads real data.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzImageChecks.h"
#include "FuzzSupport.h"
#include "raster/RawFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::Prepare();
    static const std::string folder = fuzzsupport::TempPath("raw");
    mkdir(folder.c_str(), 0700);
    const std::string header = folder + "/h.hdr";
    const std::string raw = folder + "/data.raw";
    for (const std::string &path : {header, raw})
        if (!fuzzsupport::WriteFile(path, data, size))
            return 0;
    CRasterImage image;
    const int result = ReadRawImageByHeader(header.c_str(), &image);
    fuzzcheck::Check(result == 0 || result == 1);
    fuzzcheck::CheckRecord(image, result == 1);

    RawImageHeader parsed;
    ReadRawImageHeader(header, &parsed);
    std::remove(header.c_str());
    std::remove(raw.c_str());
    return 0;
}
