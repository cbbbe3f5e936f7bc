// The rows of an area split into bands that several threads scan, each on
// its own, while the calling thread takes the bands' results in order as
// they come in: the way a scan whose result depends on everything above it
// is shared out without changing that result.
#ifndef PLATFORM_ROWBANDS_H
#define PLATFORM_ROWBANDS_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Runs lead() and then each() on the calling thread while up to threads - 1
// other threads (0: every usable core) run each(), which may wait for what
// lead does: one thread scans while the others finish what it hands them.
void RunLeadingThread(int threads, const std::function<void()> &lead, const std::function<void()> &each);

class CRowBands {
public:
    // Rows top..bottom (inclusive) in bands of bandRows (at least 1); the
    // last band may be shorter.
    CRowBands(int top, int bottom, int bandRows);

    // Rows a band for rows rows on threads threads: bandsPerThread bands a
    // thread, at least minRows, at most maxRows.
    static int RowsFor(int64_t rows, int threads, int bandsPerThread, int minRows, int64_t maxRows);

    size_t Count() const { return m_over.size(); }
    int BandRows() const { return m_bandRows; }
    int Top(size_t band) const { return m_top + static_cast<int>(band) * m_bandRows; }
    int Bottom(size_t band) const;
    size_t BandOf(int row) const { return static_cast<size_t>((row - m_top) / m_bandRows); }

    // Runs the bands on up to threads threads, the calling one included
    // (0: every usable core). Each thread scans the next band not yet begun,
    // scan(band), until none is left, then runs after() (when set). The
    // calling thread first runs inOrder(), which takes the bands' results
    // through WaitFor; once it returns, the bands not yet begun are passed
    // over. A band passed over after Stop is over without being scanned.
    void Run(int threads, const std::function<void(size_t band)> &scan, const std::function<void()> &inOrder,
             const std::function<void()> &after = {});
    // From inOrder: returns once band is over, meanwhile scanning the next
    // bands itself while none of them has begun, and calling idle() (when
    // set) between waits, e.g. to move a progress bar and hear a cancel.
    void WaitFor(size_t band, const std::function<void()> &idle);

    // No band begins after this; scans in progress may read StopFlag().
    void Stop() { m_stop = true; }
    bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }
    const std::atomic<bool> &StopFlag() const { return m_stop; }
    // The rows of the bands that are over.
    int64_t RowsOver() const { return m_rowsOver.load(); }

private:
    // Scans (or passes over) the next band; false when none is left.
    bool ScanNext(const std::function<void(size_t)> &scan);

    int m_top, m_bottom, m_bandRows;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_rowsOver{0};
    std::mutex m_lock;
    std::condition_variable m_bandOver;
    std::vector<char> m_over;
    const std::function<void(size_t)> *m_scan = nullptr;
};

#endif
