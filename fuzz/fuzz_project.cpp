// The project reader, whole and header only, on arbitrary bytes. Seeds:
// tests/data/app/project_v*.prj. What reads must also write and read back
// to the same bytes, so a project that opens can always be saved and opened
// again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"

namespace {

std::vector<uint8_t> Store(CZelDoc &doc)
{
    CArchive ar;
    doc.Project().Serialize(ar);
    return ar.GetBuffer();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input as a file in memory, which the reader opens by its path.
    static const int fd = memfd_create("fuzz_project.prj", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return 0;
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);

    RecordingUiServices ui;
    ScopedUi scope(ui);
    {
        CZelDoc doc;
        doc.Project().ProjectPeekHeader(path.c_str());
    }
    CZelDoc doc;
    if (!doc.Project().ProjectReadArchive(path.c_str()))
        return 0;
    const std::vector<uint8_t> first = Store(doc);
    CZelDoc again;
    CArchive in(first);
    again.Project().Serialize(in);
    if (in.BytesLeft() != 0 || Store(again) != first)
        __builtin_trap();
    return 0;
}
