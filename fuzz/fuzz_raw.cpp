// The raw-image header reader on arbitrary bytes. The same bytes also serve
// as the data file "data.raw" beside the header, so that a header naming it
// reads real data.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FuzzImageChecks.h"
#include "raster/RawFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::Prepare();
    static const std::string folder = "/tmp/fuzz_raw_" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    const std::string header = folder + "/h.hdr";
    const std::string raw = folder + "/data.raw";
    for (const std::string &path : {header, raw}) {
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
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
