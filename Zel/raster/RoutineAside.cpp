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
    // the loop looks for Esc several times a second.
    std::optional<CZelProgress> progress(std::in_place);
    Ui().ProgressBegin(0, -1); // a range of nothing: a busy bar
    auto job = std::make_shared<AsideJob>();
    std::shared_ptr<CAsideWork> worker;
    if (job->copy.CopyFrom(image, TRUE, TRUE))
        worker = StartAside([job, routine] { job->result = routine(job->copy); });
    if (!worker) {
        // No copy or no thread: the routine on the image itself, without Esc.
        job->copy.Free();
        return routine(image) == 1 ? 1 : 0;
    }
    // Esc is looked for at least once, also when the routine ends before
    // the first look: an Esc already pressed keeps the image as it was.
    bool stopped = false;
    while (!(stopped = progress->Cancelled()) && !worker->WaitFor(50)) {
    }
    progress.reset();
    if (stopped)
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
