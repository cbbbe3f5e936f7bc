// Work shared between threads: as many threads as the process may run on
// (its CPU affinity, so a run pinned to one core uses one thread), each
// taking the next piece of work in turn. Every thread of the program that
// works beside another is started here, kept waiting between calls and
// joined before the process ends.
#ifndef PLATFORM_WORKERS_H
#define PLATFORM_WORKERS_H

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The cores this process may run on (at least 1).
int UsableCores();

// Calls work(i) once for every i in [0, count), on up to threads threads
// (the caller's included; 0 takes UsableCores()). Pieces go out in order,
// one at a time, so each call must write only what belongs to its piece.
// Threads are kept waiting between calls, in a few sets that each serve
// one call at a time: a call made while one set serves another (from
// another thread, or from inside a piece) takes the next set, and one made
// while every set is busy starts threads of its own for the call. A piece
// that throws (memory running out) ends the handing out: the pieces begun
// end, and the first exception is thrown again here.
void ForEachPiece(int64_t count, int threads, const std::function<void(int64_t)> &work);

// As ForEachPiece, also telling the slot of the thread that runs the piece:
// a number below threads (as ForEachPiece takes it, and at most count) that
// no two threads hold at once, so scratch kept per slot serves every piece
// that runs on it.
void ForEachPieceOnSlots(int64_t count, int threads, const std::function<void(int64_t piece, int slot)> &work);

// How many pieces of perPiece items (the last may hold fewer) cover count.
inline int64_t PiecesOf(int64_t count, int64_t perPiece)
{
    return (count + perPiece - 1) / perPiece;
}

// work(begin, end) for the ranges [0, grain), [grain, 2 * grain) ... that
// cover [0, count) (grain at least 1), handed out as ForEachPiece hands out
// pieces: for steps too small to be shared out one at a time.
template <class F> void ForEachRange(int64_t count, int64_t grain, int threads, F &&work)
{
    grain = std::max<int64_t>(grain, 1);
    if (count <= 0)
        return;
    ForEachPiece(PiecesOf(count, grain), threads,
                 [&](int64_t piece) { work(piece * grain, std::min(count, (piece + 1) * grain)); });
}

// work(i) for every i in [0, count), grain consecutive indices to a piece.
template <class F> void ForEachInPieces(int64_t count, int64_t grain, int threads, F &&work)
{
    ForEachRange(count, grain, threads, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++)
            work(i);
    });
}

// Runs aside on another thread (one kept waiting for such work, or a new
// one when all are busy) while the calling thread runs here; returns when
// both are done (also when here throws, which is then passed on). Without a
// thread to spare, one after the other. aside must not throw.
void RunAside(const std::function<void()> &aside, const std::function<void()> &here);

// Work handed to a thread aside that its caller may stop waiting for.
class CAsideWork {
public:
    explicit CAsideWork(std::function<void()> work) : m_work(std::move(work)) {}
    CAsideWork(const CAsideWork &) = delete;
    CAsideWork &operator=(const CAsideWork &) = delete;

    // Runs the work (on the thread that takes it) and then lets the waiting go.
    void Run();
    // Whether the work has ended, having waited for it up to milliseconds.
    bool WaitFor(int milliseconds);
    void Wait();

private:
    std::function<void()> m_work;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
};

// Starts work on a thread aside and returns at once; null, with nothing
// started, when no thread can be had. Work that its caller stops waiting
// for (a person pressed Esc while a routine that cannot stop runs on a copy)
// runs on to its end: WaitForWorkAside, and the end of the process, wait for
// it. work must not throw.
std::shared_ptr<CAsideWork> StartAside(std::function<void()> work);

// Waits until no work aside is left.
void WaitForWorkAside();

#endif
