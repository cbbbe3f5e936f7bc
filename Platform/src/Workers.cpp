#include "platform/Workers.h"

#include <sched.h>

#include <atomic>
#include <deque>
#include <exception>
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

void CAsideWork::Run()
{
    m_work();
    std::lock_guard<std::mutex> held(m_lock);
    m_done = true;
    m_ended.notify_all();
}

bool CAsideWork::WaitFor(int milliseconds)
{
    std::unique_lock<std::mutex> held(m_lock);
    return m_ended.wait_for(held, std::chrono::milliseconds(milliseconds), [this] { return m_done; });
}

void CAsideWork::Wait()
{
    std::unique_lock<std::mutex> held(m_lock);
    m_ended.wait(held, [this] { return m_done; });
}

namespace {

// Threads kept waiting between calls, so a call does not pay for starting
// threads: the few milliseconds' steps of a region's repair would spend
// much of their time starting and ending them. One call uses a pool at a
// time; a call made meanwhile (from another thread, or from inside a piece,
// as a region's steps are inside the pieces of a batch) takes the next.
class CWorkerPool {
public:
    // Runs loop on up to helpers pool threads besides the calling thread,
    // which runs it too; returns when every thread has left loop. False,
    // without running anything, when the pool is busy or closed.
    bool Run(int helpers, const std::function<void()> &loop)
    {
        {
            std::lock_guard<std::mutex> held(m_lock);
            if (m_loop || m_closed)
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

    // Ends the waiting threads and joins them.
    void Close()
    {
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_closed = true;
            m_generation++;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    void Serve()
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> held(m_lock);
        for (;;) {
            m_wake.wait(held, [&] { return m_generation != seen; });
            seen = m_generation;
            if (m_closed)
                return;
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
    bool m_closed = false;
    uint64_t m_generation = 0;
};

// Threads kept waiting for work aside, each doing one piece at a time; one
// more is started when every one is busy.
class CAsideThreads {
public:
    // false, having started nothing, when no thread can be had.
    bool Start(std::shared_ptr<CAsideWork> work)
    {
        {
            std::lock_guard<std::mutex> held(m_lock);
            if (m_closed)
                return false;
            m_tasks.push_back(std::move(work));
            if (m_waiting < m_tasks.size()) {
                try {
                    m_threads.emplace_back([this] { Serve(); });
                } catch (...) {
                    m_tasks.pop_back();
                    return false;
                }
            }
        }
        m_wake.notify_one();
        return true;
    }

    void WaitForAll()
    {
        std::unique_lock<std::mutex> held(m_lock);
        m_idle.wait(held, [this] { return m_tasks.empty() && m_running == 0; });
    }

    // Lets the work handed over end, then ends the threads and joins them.
    void Close()
    {
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_closed = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    void Serve()
    {
        std::unique_lock<std::mutex> held(m_lock);
        for (;;) {
            m_waiting++;
            m_wake.wait(held, [this] { return !m_tasks.empty() || m_closed; });
            m_waiting--;
            if (m_tasks.empty())
                return; // closed
            std::shared_ptr<CAsideWork> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_running++;
            held.unlock();
            task->Run();
            task.reset();
            held.lock();
            if (--m_running == 0 && m_tasks.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    std::deque<std::shared_ptr<CAsideWork>> m_tasks;
    std::vector<std::thread> m_threads;
    size_t m_waiting = 0, m_running = 0;
    bool m_closed = false;
};

// Once the threads are gone (the process is ending), work runs on the calling thread.
std::atomic<bool> g_threadsGone{false};

// Every kept thread: made on first use, joined when the process ends (the
// work aside first, which may still share its work out).
struct CKeptThreads {
    static constexpr int kPools = 4;
    CWorkerPool pools[kPools];
    CAsideThreads aside;

    ~CKeptThreads()
    {
        aside.Close();
        for (CWorkerPool &pool : pools)
            pool.Close();
        g_threadsGone = true;
    }
};

CKeptThreads *KeptThreads()
{
    if (g_threadsGone)
        return nullptr;
    static CKeptThreads threads;
    return &threads;
}

} // namespace

void ForEachPieceOnSlots(int64_t count, int threads, const std::function<void(int64_t, int)> &work)
{
    if (count <= 0)
        return;
    if (threads <= 0)
        threads = UsableCores();
    threads = static_cast<int>(std::min<int64_t>(threads, count));
    CKeptThreads *kept = threads > 1 ? KeptThreads() : nullptr;
    if (!kept) {
        for (int64_t i = 0; i < count; i++)
            work(i, 0);
        return;
    }
    std::atomic<int64_t> next{0};
    std::atomic<int> slots{0};
    // A piece that throws (memory running out) ends the handing out; the
    // first exception goes to the caller once every thread has left.
    std::exception_ptr thrown;
    std::mutex thrownLock;
    const std::function<void()> worker = [&]() noexcept {
        const int slot = slots.fetch_add(1);
        for (int64_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i, slot);
            } catch (...) {
                const std::lock_guard<std::mutex> held(thrownLock);
                if (!thrown)
                    thrown = std::current_exception();
                next = count;
            }
        }
    };
    const auto rethrow = [&] {
        if (thrown)
            std::rethrow_exception(thrown);
    };
    for (CWorkerPool &pool : kept->pools)
        if (pool.Run(threads - 1, worker))
            return rethrow();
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
    rethrow();
}

void ForEachPiece(int64_t count, int threads, const std::function<void(int64_t)> &work)
{
    ForEachPieceOnSlots(count, threads, [&work](int64_t i, int) { work(i); });
}

std::shared_ptr<CAsideWork> StartAside(std::function<void()> work)
{
    CKeptThreads *kept = KeptThreads();
    if (!kept)
        return nullptr;
    std::shared_ptr<CAsideWork> started;
    try {
        started = std::make_shared<CAsideWork>(std::move(work));
    } catch (...) {
        return nullptr;
    }
    return kept->aside.Start(started) ? started : nullptr;
}

void WaitForWorkAside()
{
    if (CKeptThreads *kept = KeptThreads())
        kept->aside.WaitForAll();
}

void RunAside(const std::function<void()> &aside, const std::function<void()> &here)
{
    const std::shared_ptr<CAsideWork> started = StartAside([&aside] { aside(); });
    if (!started) {
        aside();
        here();
        return;
    }
    try {
        here();
    } catch (...) {
        started->Wait();
        throw;
    }
    started->Wait();
}
