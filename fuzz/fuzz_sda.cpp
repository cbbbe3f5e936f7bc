// The attribute file (".sda") reader from arbitrary bytes; the entries
// read are looked up and written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/UiServices.h"
#include "vector/AttribList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string file = fuzzsupport::TempPath("sda");
    const char *path = file.c_str();
    const bool written = fuzzsupport::WriteFile(file, data, size);
    if (written) {
        QuietUiServices quiet;
        quiet.SetLog([](const std::string &, void *) {}, nullptr);
        ScopedUi scope(quiet);
        CAttribList list;
        list.ReadSdaFile(path);
        for (int i = 0; i < list.GetCount(); i++)
            list.FindById(list.GetAt(i).id);
        list.WriteSdaFile(path);
    }
    unlink(path);
    return 0;
}
