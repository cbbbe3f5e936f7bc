// The reader of world files from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzGeorefFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzsupport::RunGeorefReader(GeorefFileKind::WorldFile, "world_file", data, size);
}
