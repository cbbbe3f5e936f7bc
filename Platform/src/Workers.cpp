#include "platform/Workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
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

namespace {

// Threads kept waiting between calls, so a call does not pay for starting
// threads: the few milliseconds' steps of a region's repair would spend
// much of their time starting and ending them. One call uses a pool at a
// time; a call made meanwhile (from another thread, or from inside a piece,
// as a region's steps are inside the pieces of a batch) takes the next.
class CWorkerPool {
public:
    static constexpr int kPools = 4;

    // The pools live as long as the process: their threads are never joined.
    static CWorkerPool &Get(int k)
    {
        static CWorkerPool *pools = new CWorkerPool[kPools];
        return pools[k];
    }

    // Runs loop on up to helpers pool threads besides the calling thread,
    // which runs it too; returns when every thread has left loop. False,
    // without running anything, when the pool is busy.
    bool Run(int helpers, const std::function<void()> &loop)
    {
        {
            std::lock_guard<std::mutex> held(m_lock);
            if (m_loop)
                return false;
            while (static_cast<int>(m_threads.size()) < helpers) {
                try {
                    m_threads.emplace_back([this] { Serve(); });
                } catch (...) {
                    break; // fewer threads do the same work
                }
            }
            m_loop = &loop;
            m_wanted = helpers;
            m_joined = 0;
            m_generation++;
        }
        m_wake.notify_all();
        loop();
        std::unique_lock<std::mutex> held(m_lock);
        // A thread that wakes after this sees no loop and stays out.
        m_left.wait(held, [this] { return m_active == 0; });
        m_loop = nullptr;
        return true;
    }

private:
    void Serve()
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> held(m_lock);
        for (;;) {
            m_wake.wait(held, [&] { return m_generation != seen; });
            seen = m_generation;
            if (!m_loop || m_joined >= m_wanted)
                continue;
            m_joined++;
            m_active++;
            const std::function<void()> *loop = m_loop;
            held.unlock();
            (*loop)();
            held.lock();
            if (--m_active == 0)
                m_left.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_left;
    std::vector<std::thread> m_threads;
    const std::function<void()> *m_loop = nullptr;
    int m_wanted = 0, m_joined = 0, m_active = 0;
    uint64_t m_generation = 0;
};

} // namespace

void ForEachPiece(int64_t count, int threads, const std::function<void(int64_t)> &work)
{
    if (count <= 0)
        return;
    if (threads <= 0)
        threads = UsableCores();
    threads = static_cast<int>(std::min<int64_t>(threads, count));
    if (threads == 1) {
        for (int64_t i = 0; i < count; i++)
            work(i);
        return;
    }
    std::atomic<int64_t> next{0};
    // On several threads a piece that throws ends the process.
    const std::function<void()> worker = [&]() noexcept {
        for (int64_t i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    for (int k = 0; k < CWorkerPool::kPools; k++)
        if (CWorkerPool::Get(k).Run(threads - 1, worker))
            return;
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

namespace {

// Threads kept waiting for work aside, each doing one piece at a time; one
// more is started when every one is busy.
class CAsideThreads {
public:
    // Lives as long as the process: its threads are never joined.
    static CAsideThreads &Get()
    {
        static CAsideThreads *threads = new CAsideThreads;
        return *threads;
    }

    // Runs aside on a waiting thread while the calling thread runs here, as
    // RunAside. False, having run nothing, when no thread can be had.
    bool Run(const std::function<void()> &aside, const std::function<void()> &here)
    {
        Task task{&aside};
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_tasks.push_back(&task);
            if (m_waiting < m_tasks.size()) {
                try {
                    std::thread([this] { Serve(); }).detach();
                } catch (...) {
                    m_tasks.pop_back();
                    return false;
                }
            }
        }
        m_wake.notify_one();
        try {
            here();
        } catch (...) {
            Wait(task);
            throw;
        }
        Wait(task);
        return true;
    }

private:
    struct Task {
        const std::function<void()> *work;
        bool done = false;
    };

    void Wait(const Task &task)
    {
        std::unique_lock<std::mutex> held(m_lock);
        m_done.wait(held, [&task] { return task.done; });
    }

    void Serve()
    {
        std::unique_lock<std::mutex> held(m_lock);
        for (;;) {
            m_waiting++;
            m_wake.wait(held, [this] { return !m_tasks.empty(); });
            m_waiting--;
            Task *task = m_tasks.front();
            m_tasks.pop_front();
            held.unlock();
            (*task->work)();
            held.lock();
            task->done = true;
            m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::deque<Task *> m_tasks;
    size_t m_waiting = 0;
};

} // namespace

void RunAside(const std::function<void()> &aside, const std::function<void()> &here)
{
    if (CAsideThreads::Get().Run(aside, here))
        return;
    aside();
    here();
}
