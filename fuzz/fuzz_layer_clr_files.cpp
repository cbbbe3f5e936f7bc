// The text side files of layers (".lay") and ID colours (".clr") from
// arbitrary bytes. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/UiServices.h"
#include "vector/IDColor.h"
#include "vector/Layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string path = fuzzsupport::WriteUniqueFile("side_file", data + 1, size - 1);
    if (path.empty())
        return 0;
    {
        QuietUiServices quiet;
        ScopedUi scope(quiet);
        if (data[0] & 1) {
            CLayerList layers;
            layers.ReadLayerTextFile(path, 300.0f, "Inch");
        } else {
            CIDColorList colors;
            colors.ReadClrFile(path);
        }
    }
    unlink(path.c_str());
    return 0;
}
