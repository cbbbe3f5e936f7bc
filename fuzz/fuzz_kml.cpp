// The reader of KML boxes from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzGeorefFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzsupport::RunGeorefReader(GeorefFileKind::Kml, "kml", data, size);
}
