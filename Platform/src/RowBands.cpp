/*
 * Shares a range of rows out in bands among threads while the calling thread uses the results in
 * order. Run starts the threads, each taking the next band from m_next through ScanNext; the
 * calling thread runs inOrder, which can call WaitFor before it uses a band. When inOrder returns,
 * the bands not yet begun are passed over without a scan.
 */
#include "platform/RowBands.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/Workers.h"

CRowBands::CRowBands(int top, int bottom, int bandRows)
    : m_top(top), m_bottom(bottom), m_bandRows(std::max(1, bandRows))
{
    // bottom is included: rows 0 to 9 in bands of 4 make 3 bands, the last of 2 rows.
    const int64_t rows = bottom >= top ? static_cast<int64_t>(bottom) - top + 1 : 0;
    m_over.assign(static_cast<size_t>((rows + m_bandRows - 1) / m_bandRows), 0);
}

int CRowBands::RowsFor(int64_t rows, int threads, int bandsPerThread, int minRows, int64_t maxRows)
{
    // 1000 rows for 4 threads at 4 bands each give 62 rows a band. maxRows wins over minRows, and
    // the result is at least 1.
    const int64_t share = rows / std::max<int64_t>(1, static_cast<int64_t>(threads) * bandsPerThread);
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(std::max<int64_t>(minRows, share), maxRows)));
}

int CRowBands::Bottom(size_t band) const
{
    return static_cast<int>(std::min<int64_t>(m_bottom, static_cast<int64_t>(Top(band)) + m_bandRows - 1));
}

bool CRowBands::ScanNext(const std::function<void(size_t)> &scan)
{
    const size_t b = m_next++;
    if (b >= Count())
        return false;
    // After a stop the band is still marked over below, so a thread waiting for it goes on.
    if (!Stopped())
        scan(b);
    m_rowsOver += Bottom(b) - Top(b) + 1;
    {
        // Set under the lock, or a waiter could miss the notice between its look at m_over and its
        // wait.
        std::lock_guard<std::mutex> held(m_lock);
        m_over[b] = 1;
    }
    m_bandOver.notify_all();
    return true;
}

void CRowBands::WaitFor(size_t band, const std::function<void()> &idle)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> held(m_lock);
            if (m_over[band])
                return;
            // Another thread scans it: wait a while, then look at the idle work.
            if (m_next.load() > band)
                m_bandOver.wait_for(held, std::chrono::milliseconds(20));
            if (m_over[band])
                return;
        }
        // Nobody has taken the band yet, so this thread scans the next one itself; that keeps a
        // run on a single thread going. m_scan is set only during Run.
        if (m_next.load() <= band)
            ScanNext(*m_scan);
        if (idle)
            idle();
    }
}

void RunLeadingThread(int threads, const std::function<void()> &lead, const std::function<void()> &each)
{
    if (threads <= 0)
        threads = ThreadsFor(INT32_MAX);
    const std::thread::id caller = std::this_thread::get_id();
    bool led = false;
    // One piece a thread, the calling thread leading in the first it gets.
    ForEachPiece(threads, threads, [&](int64_t) {
        // The thread is tested first, so only the calling thread touches led and it needs no lock.
        if (std::this_thread::get_id() == caller && !led) {
            led = true;
            lead();
        }
        each();
    });
    // The others took every piece, each over before this thread got to one
    // (so none of them waited for the lead).
    if (!led) {
        lead();
        each();
    }
}

void CRowBands::Run(int threads, const std::function<void(size_t)> &scan, const std::function<void()> &inOrder,
                    const std::function<void()> &after)
{
    m_scan = &scan;
    RunLeadingThread(
        threads,
        [&] {
            inOrder();
            Stop();
        },
        [&] {
            while (ScanNext(scan)) {
            }
            if (after)
                after();
        });
    m_scan = nullptr;
}
