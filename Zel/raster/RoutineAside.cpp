#include "raster/RoutineAside.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

namespace {

// One routine at work on its own copy of the image.
struct AsideJob {
    CRasterImage copy;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int result = 0;
};

// The workers that Esc left running; joined before the program ends.
class LeftRunning {
public:
    ~LeftRunning() { JoinAll(); }
    void Add(std::thread worker)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.push_back(std::move(worker));
    }
    void JoinAll()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            workers.swap(m_workers);
        }
        for (std::thread &w : workers)
            w.join();
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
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

LeftRunning &Workers()
{
    static LeftRunning workers;
    return workers;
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
    std::thread worker;
    if (job->copy.CopyFrom(image, TRUE, TRUE)) {
        try {
            worker = std::thread([job, routine] {
                const int result = routine(job->copy);
                std::lock_guard<std::mutex> lock(job->mutex);
                job->result = result;
                job->done = true;
                job->finished.notify_all();
            });
        } catch (const std::system_error &) {
        }
    }
    if (!worker.joinable()) {
        // No copy or no thread: the routine on the image itself, without Esc.
        job->copy.Free();
        return routine(image) == 1 ? 1 : 0;
    }
    // Esc is looked for at least once, also when the routine ends before
    // the first look: an Esc already pressed keeps the image as it was.
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(job->mutex);
        for (;;) {
            lock.unlock();
            stopped = progress->Cancelled();
            lock.lock();
            if (stopped || job->done)
                break;
            job->finished.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    progress.reset();
    if (stopped) {
        Workers().Add(std::move(worker));
        return -1;
    }
    worker.join();
    if (job->result != 1)
        return 0;
    TakeOver(image, job->copy);
    return 1;
}

void WaitForRoutinesLeftRunning()
{
    Workers().JoinAll();
}
