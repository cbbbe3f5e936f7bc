// The palette file (".pal") reader from arbitrary bytes, through the
// palette dialog's model; what was read is written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "platform/UiServices.h"
#include "raster/PaletteDlgModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzzsupport::TempPath("palette", ".pal");
    if (!fuzzsupport::WriteFile(path, data, size))
        return 0;
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    CPaletteDlgModel model;
    if (model.OpenPalette(path))
        model.SavePalette(path);
    std::remove(path.c_str());
    return 0;
}
