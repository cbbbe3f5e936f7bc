// The notes side file (".nts", pixel and map form) and the note-list archive
// record from arbitrary bytes. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/Archive.h"
#include "platform/UiServices.h"
#include "raster/ImageGeometry.h"
#include "vector/Note.h"

namespace {

// Fills a note list through one of three readers, then has Exercise transform, search, draw and
// store it. A list gets that far only when its reader succeeds: an archive exception or a false
// return leaves it unused.
void Exercise(CNoteList &list)
{
    RECT frame{0, 0, 1000, 800};
    list.FollowImageMap(CImagePositionMap::Rotation(30.0f, 1000, 800, 800, 1000));
    list.FlipHorizontal(frame);
    list.SwapXY();
    list.FindNearestNote(CPointf(10.0f, 10.0f), nullptr);
    RecordingDrawContext dc;
    list.Draw(dc, nullptr, frame, TRUE);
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
    CNoteList list;
    // The low two bits choose the reader: 2 means the archive record, an odd value the mapped
    // file, 0 the plain one. So 6 (6 & 3 = 2) goes to the archive, 5 to ReadNtsFileMapped and 4 to
    // ReadNtsFile.
    if ((data[0] & 3) == 2) {
        try {
            CArchive in(data + 1, size - 1);
            list.Serialize(in);
        } catch (const CArchiveException &) {
            return 0;
        }
        Exercise(list);
        return 0;
    }
    const std::string file = fuzzsupport::WriteUniqueFile("nts", data + 1, size - 1);
    if (file.empty())
        return 0;
    const char *path = file.c_str();
    const double x[4] = {0.5, 0.25, 1e-6, -100.0}, y[4] = {-0.25, 0.5, 0.0, 3e6};
    const BOOL read = (data[0] & 1) ? list.ReadNtsFileMapped(path, x, y) : list.ReadNtsFile(path);
    if (read)
        Exercise(list);
    unlink(path);
    return 0;
}
