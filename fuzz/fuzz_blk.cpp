// The text-block side file (".blk") and the text-block archive record from
// arbitrary bytes. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/Archive.h"
#include "platform/UiServices.h"
#include "vector/Box.h"

namespace {

// Walks every string as the writers do and stores the list again.
void Exercise(CBoxList &list)
{
    // Linking is quadratic by design; small lists keep the runs quick.
    if (list.GetCount() <= 2000) {
        list.Regroup(7.0f, TRUE);
        list.LinkByMeanWidth();
    }
    CArchive out;
    list.Serialize(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    CBoxList list;
    if (data[0] & 1) {
        try {
            CArchive in(data + 1, size - 1);
            list.Serialize(in);
        } catch (const CArchiveException &) {
            return 0;
        }
        Exercise(list);
        return 0;
    }
    const std::string file = fuzzsupport::WriteUniqueFile("blk", data + 1, size - 1);
    if (file.empty())
        return 0;
    const char *path = file.c_str();
    if (list.ReadBlkFile(path))
        Exercise(list);
    unlink(path);
    return 0;
}
