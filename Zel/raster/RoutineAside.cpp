#include "raster/RoutineAside.h"

#include <cstring>
#include <memory>
#include <optional>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "platform/Workers.h"

namespace {

// One routine at work on its own copy of the image.
struct AsideJob {
    CRasterImage copy;
    int result = 0; // read once the work has ended
};

// Frees image's blocks and moves from's header and blocks into it.
void TakeOver(CRasterImage &image, CRasterImage &from)
{
    image.Free();
    CRasterImage *to = &image;
    std::memcpy(static_cast<void *>(to), static_cast<const void *>(&from), sizeof(CRasterImage));
    from.pixels = nullptr;
    from.hPixels = from.hPalette = from.hInverse = from.hTiePoints = nullptr;
    from.red = from.green = from.blue = from.inverse = nullptr;
    from.tiePoints = nullptr;
    from.tiePointCount = 0;
}

} // namespace

int RunRoutineAside(CRasterImage &image, const std::function<int(CRasterImage &)> &routine)
{
    if (!image.pixels)
        return routine(image) == 1 ? 1 : 0;
    // How long the routine takes is not known: the bar shows that work goes
    // on (from before the copy, which takes a moment on a large image), and
    // Esc is heard several times a second.
    std::optional<CZelProgress> progress(std::in_place);
    Ui().ProgressBegin(0, -1); // a range of nothing: a busy bar
    // The job is the work's own: after Esc the routine may run on past this
    // call (and past the end of the process, which does not wait for it).
    auto job = std::make_shared<AsideJob>();
    if (!job->copy.CopyFrom(image, TRUE, TRUE)) {
        // No copy: the routine on the image itself, without Esc.
        job->copy.Free();
        progress.reset();
        return routine(image) == 1 ? 1 : 0;
    }
    const AsideEnd end = RunAsideUntil(
        [job, routine](const CStopToken &token) {
            // A routine of the library cannot be stopped inside; one that
            // has not begun when Esc comes is not begun.
            if (!token.StopRequested())
                job->result = routine(job->copy);
        },
        [&progress] { return progress->Cancelled(); }, 50, false);
    progress.reset();
    if (end == AsideEnd::Stopped)
        return -1;
    if (job->result != 1)
        return 0;
    TakeOver(image, job->copy);
    return 1;
}

void WaitForRoutinesLeftRunning()
{
    WaitForWorkAside();
}
