// The colour-feature readers: the ".clf" text file and the project file's
// colour-feature block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "platform/Archive.h"
#include "raster/ColourFeatures.h"

// Gives the same bytes, whole and without a selector byte, to both readers in turn, each filling a
// fresh array. A failed file write skips only the first reader, and a CArchiveException from the
// second counts as an ordinary refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzzsupport::TempPath("colour_features", ".clf");
    if (fuzzsupport::WriteFile(path, data, size)) {
        CColorFeatureArray features;
        ReadColorFeatureFile(features, path);
        std::remove(path.c_str());
    }

    try {
        CArchive ar(data, size);
        CColorFeatureArray features;
        SerializeColorFeatures(features, ar);
    } catch (const CArchiveException &) {
    }
    return 0;
}
