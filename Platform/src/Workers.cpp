#include "platform/Workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

void ForEachPiece(int64_t count, int threads, const std::function<void(int64_t)> &work)
{
    if (count <= 0)
        return;
    if (threads <= 0)
        threads = UsableCores();
    threads = static_cast<int>(std::min<int64_t>(threads, count));
    std::atomic<int64_t> next{0};
    auto worker = [&] {
        for (int64_t i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) {
        try {
            pool.emplace_back(worker);
        } catch (...) {
            break; // fewer threads do the same work
        }
    }
    worker();
    for (std::thread &t : pool)
        t.join();
}
