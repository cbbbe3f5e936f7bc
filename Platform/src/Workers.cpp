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

int ThreadsFor(int64_t pieces, int asked)
{
    const int64_t most = asked > 0 ? asked : UsableCores();
    return static_cast<int>(std::max<int64_t>(1, std::min(most, pieces)));
}

void CAsideWork::Run()
{
    m_work(m_token);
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

    // Ends the waiting threads and joins them; while a call runs (the
    // pieces of work aside that the end of the process left running, a
    // region's repair that cannot stop inside) its threads are left to end
    // on their own, as the work aside is: they touch only this pool, which
    // is never freed.
    void Close()
    {
        bool running;
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_closed = true;
            m_generation++;
            running = m_loop != nullptr;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            if (running)
                t.detach();
            else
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
                    m_threadBusy.push_back(false);
                    const size_t index = m_threads.size();
                    m_threads.emplace_back([this, index] { Serve(index); });
                } catch (...) {
                    m_threadBusy.resize(m_threads.size());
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
        m_idle.wait(held, [this] { return m_tasks.empty() && m_busy.empty(); });
    }

    // Tells the work handed over to stop, ends the threads waiting for work
    // and joins them; the threads still at work are left to end on their
    // own (they touch only this object, which is never freed, and what
    // their work owns).
    void Close()
    {
        std::vector<std::thread> idle;
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_closed = true;
            for (const std::shared_ptr<CAsideWork> &task : m_tasks)
                task->RequestStop();
            m_tasks.clear();
            for (CAsideWork *task : m_busy)
                task->RequestStop();
            for (size_t i = 0; i < m_threads.size(); i++) {
                if (m_threadBusy[i])
                    m_threads[i].detach();
                else
                    idle.push_back(std::move(m_threads[i]));
            }
        }
        m_wake.notify_all();
        for (std::thread &t : idle)
            t.join();
    }

private:
    void Serve(size_t index)
    {
        std::unique_lock<std::mutex> held(m_lock);
        for (;;) {
            m_waiting++;
            m_wake.wait(held, [this] { return !m_tasks.empty() || m_closed; });
            m_waiting--;
            if (m_closed)
                return;
            std::shared_ptr<CAsideWork> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_busy.push_back(task.get());
            m_threadBusy[index] = true;
            held.unlock();
            task->Run();
            held.lock();
            m_busy.erase(std::find(m_busy.begin(), m_busy.end(), task.get()));
            m_threadBusy[index] = false;
            task.reset();
            if (m_busy.empty() && m_tasks.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    std::deque<std::shared_ptr<CAsideWork>> m_tasks;
    std::vector<std::thread> m_threads;
    std::deque<bool> m_threadBusy; // per thread of m_threads: running a task
    std::vector<CAsideWork *> m_busy; // the tasks running
    size_t m_waiting = 0;
    bool m_closed = false;
};

// Once the threads are gone (the process is ending), work runs on the calling thread.
std::atomic<bool> g_threadsGone{false};

// The threads of work aside. Never freed: a thread left at work at the end
// of the process may still come back to them. Held by a pointer of its own,
// so that a first use that runs out of memory part way leaves nothing
// unreachable behind.
CAsideThreads &AsideThreads()
{
    static CAsideThreads *const aside = new CAsideThreads;
    return *aside;
}

// Every kept thread: made on first use, joined when the process ends (the
// work aside first, which may still share its work out). The pools are
// never freed, as the threads aside: a pool's threads still at work then
// come back to it.
struct CKeptThreads {
    static constexpr int kPools = 4;
    // The threads aside first: when memory runs out making them, no pool
    // is left made and unreachable.
    CAsideThreads &aside = AsideThreads();
    CWorkerPool *const pools = new CWorkerPool[kPools];

    ~CKeptThreads()
    {
        aside.Close();
        for (int p = 0; p < kPools; p++)
            pools[p].Close();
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
    threads = ThreadsFor(count, threads);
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
    for (int p = 0; p < CKeptThreads::kPools; p++)
        if (kept->pools[p].Run(threads - 1, worker))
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

namespace {

// Work started aside with the token it reads; null when no thread can be had.
std::shared_ptr<CAsideWork> StartAsideWith(std::function<void(const CStopToken &)> work, const CStopToken &token)
{
    CKeptThreads *kept = KeptThreads();
    if (!kept)
        return nullptr;
    std::shared_ptr<CAsideWork> started;
    try {
        started = std::make_shared<CAsideWork>(std::move(work), token);
    } catch (...) {
        return nullptr;
    }
    return kept->aside.Start(started) ? started : nullptr;
}

// The one "run aside, and poll while waiting" under RunAside, RunAsideUntil
// and RunAsideThenPoll: here (if any) runs first on this thread, then poll
// (if any) is called every pollMs while aside runs; without poll the wait
// is plain. A stop (poll, or the token asked in here or poll) asks aside
// to stop and, when waitAfterStop, waits for it; otherwise aside is left to
// end on its own, owning what it uses.
AsideEnd RunBeside(const CStopToken &token, std::function<void(const CStopToken &)> aside,
                   const std::function<void()> &here, const std::function<bool()> &poll, int pollMs,
                   bool waitAfterStop)
{
    const std::shared_ptr<CAsideWork> started = StartAsideWith(aside, token);
    if (!started) {
        aside(token);
        if (here)
            here();
        return token.StopRequested() ? AsideEnd::Stopped : AsideEnd::Done;
    }
    if (here) {
        try {
            here();
        } catch (...) {
            token.RequestStop();
            started->Wait();
            throw;
        }
    }
    if (!poll) {
        started->Wait();
        return AsideEnd::Done;
    }
    const auto stopAsked = [&] { return token.StopRequested() || poll(); };
    while (!started->WaitFor(pollMs)) {
        if (stopAsked()) {
            token.RequestStop();
            if (waitAfterStop)
                started->Wait();
            return AsideEnd::Stopped;
        }
    }
    // Also a stop asked while the work ended is heard.
    if (stopAsked()) {
        token.RequestStop();
        return AsideEnd::Stopped;
    }
    return AsideEnd::Done;
}

} // namespace

std::shared_ptr<CAsideWork> StartAside(std::function<void(const CStopToken &)> work)
{
    return StartAsideWith(std::move(work), CStopToken());
}

AsideEnd RunAsideUntil(std::function<void(const CStopToken &)> work, const std::function<bool()> &poll, int pollMs,
                       bool waitAfterStop)
{
    // A stop asked before the start: nothing is begun.
    if (poll())
        return AsideEnd::Stopped;
    return RunBeside(CStopToken(), std::move(work), nullptr, poll, pollMs, waitAfterStop);
}

AsideEnd RunAsideThenPoll(const CStopToken &token, std::function<void(const CStopToken &)> aside,
                          const std::function<void()> &here, const std::function<bool()> &poll, int pollMs,
                          bool waitAfterStop)
{
    return RunBeside(token, std::move(aside), here, poll, pollMs, waitAfterStop);
}

void WaitForWorkAside()
{
    if (CKeptThreads *kept = KeptThreads())
        kept->aside.WaitForAll();
}

void RunAside(const std::function<void()> &aside, const std::function<void()> &here)
{
    RunBeside(
        CStopToken(), [&aside](const CStopToken &) { aside(); }, here, nullptr, 0, true);
}

bool RunInOrder(int64_t count, int threads, int64_t window, const std::function<void(int64_t)> &produce,
                const std::function<bool(int64_t)> &consume)
{
    if (count <= 0)
        return true;
    window = std::max<int64_t>(window, 1);
    std::mutex lock;
    std::condition_variable consumed;
    std::vector<char> made(static_cast<size_t>(count), 0); // under lock
    int64_t next = 0; // the item to consume next
    bool consuming = false, failed = false;
    std::atomic<bool> stop{false};
    const auto item = [&](int64_t k) {
        if (k >= window) {
            // Items go out in order, so the item at next is being made by a
            // thread that does not wait here.
            std::unique_lock<std::mutex> held(lock);
            consumed.wait(held, [&] { return failed || k < next + window; });
        }
        if (!stop.load(std::memory_order_relaxed))
            produce(k);
        std::unique_lock<std::mutex> held(lock);
        made[static_cast<size_t>(k)] = 1;
        if (consuming)
            return; // the thread consuming now takes this item in its turn
        consuming = true;
        while (!failed && next < count && made[static_cast<size_t>(next)]) {
            const int64_t at = next;
            held.unlock();
            const bool ok = consume(at);
            held.lock();
            if (!ok) {
                failed = true;
                stop.store(true, std::memory_order_relaxed);
            }
            next++;
            consumed.notify_all();
        }
        consuming = false;
    };
    if (count == 1 || threads == 1) {
        for (int64_t k = 0; k < count && !failed; k++)
            item(k);
    } else {
        ForEachPiece(count, threads, item);
    }
    return !failed;
}

bool CHandedWork::Hand(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> held(m_lock);
        if (m_waiting.size() >= m_most)
            return false;
        try {
            m_waiting.push_back(std::move(task));
        } catch (const std::bad_alloc &) {
            return false;
        }
    }
    m_ready.notify_one();
    return true;
}

void CHandedWork::Close()
{
    {
        std::lock_guard<std::mutex> held(m_lock);
        m_closed = true;
    }
    m_ready.notify_all();
}

void CHandedWork::Serve()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> held(m_lock);
            m_ready.wait(held, [&] { return m_closed || !m_waiting.empty(); });
            if (m_waiting.empty())
                return;
            task = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        task();
    }
}
