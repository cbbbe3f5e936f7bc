// The program's one scheduler. A stage says what may run side by side: a
// loop over pieces (ForEachPiece, ForEachRange with a grain), pieces made
// side by side and taken in order (RunInOrder), tasks handed by one thread
// to the others (CHandedWork), work aside that a stop token ends
// (StartAside, RunAsideUntil, RunAsideThenPoll). How many threads run it
// is decided here alone: as many as the process may run on (its CPU
// affinity, so a run pinned to one core uses one thread), or fewer where a
// caller asks. Every thread of the program that works beside another is
// started here, kept waiting between calls and joined before the process
// ends, but for work aside that is still running then: it is told to stop
// and not waited for.
#ifndef PLATFORM_WORKERS_H
#define PLATFORM_WORKERS_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The cores this process may run on (at least 1). Only the scheduler sizes
// its threads by it; stages ask ThreadsFor.
int UsableCores();

// The threads the scheduler gives work of pieces pieces, each worth a
// thread of its own: asked when positive (a setting or a test), otherwise
// every usable core; never more than pieces, at least 1.
int ThreadsFor(int64_t pieces, int asked = 0);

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

// Items [0, count) made by produce(item) on up to threads threads (0: as
// ThreadsFor) and taken by consume(item) one at a time in their order, each
// as soon as it and every item before it are made, by whichever thread made
// the last of them: writing goes on while later items are made. At most
// window items (at least 1) are made and not yet consumed, so item k may be
// made into the caller's buffer k % window. consume returning false stops
// the run: nothing after that item is consumed, and the items not yet begun
// are not made. False then.
bool RunInOrder(int64_t count, int threads, int64_t window, const std::function<void(int64_t item)> &produce,
                const std::function<bool(int64_t item)> &consume);

// Tasks that one thread hands to others while it goes on with its own work
// (a scan handing off the lines it traced to be finished), taken in the
// order handed by the threads that Serve.
class CHandedWork {
public:
    // At most most tasks wait at once.
    explicit CHandedWork(size_t most) : m_most(most) {}
    CHandedWork(const CHandedWork &) = delete;
    CHandedWork &operator=(const CHandedWork &) = delete;

    // False, keeping nothing, when most tasks wait already or memory ran
    // out: the caller then does the task itself.
    bool Hand(std::function<void()> task);
    // No more tasks come: Serve returns once none waits.
    void Close();
    // Runs the tasks handed until Close and none is left.
    void Serve();

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_waiting;
    size_t m_most;
    bool m_closed = false;
};

// What tells work aside to stop: shared by the one who asks (RequestStop)
// and the work, which reads StopRequested at its loops and ends early.
class CStopToken {
public:
    CStopToken() : m_stop(std::make_shared<std::atomic<bool>>(false)) {}
    void RequestStop() const { m_stop->store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return m_stop->load(std::memory_order_relaxed); }
    // For loops that read a plain flag.
    const std::atomic<bool> &Flag() const { return *m_stop; }

private:
    std::shared_ptr<std::atomic<bool>> m_stop;
};

// Work handed to a thread aside that its caller may stop and stop waiting for.
class CAsideWork {
public:
    // token: the caller's, when it asks the work to stop for reasons of its own too.
    explicit CAsideWork(std::function<void(const CStopToken &)> work, CStopToken token = CStopToken())
        : m_work(std::move(work)), m_token(std::move(token))
    {
    }
    CAsideWork(const CAsideWork &) = delete;
    CAsideWork &operator=(const CAsideWork &) = delete;

    // Runs the work (on the thread that takes it) and then lets the waiting go.
    void Run();
    // Asks the work to end at its next look at the token.
    void RequestStop() { m_token.RequestStop(); }
    const CStopToken &Token() const { return m_token; }
    // Whether the work has ended, having waited for it up to milliseconds.
    bool WaitFor(int milliseconds);
    void Wait();

private:
    std::function<void(const CStopToken &)> m_work;
    CStopToken m_token;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
};

// Starts work on a thread aside and returns at once; null, with nothing
// started, when no thread can be had. work reads its token at its loops:
// a stop asked by the caller (a person pressed Esc), or by the end of the
// process, ends it early. The process does not wait for work aside at its
// end: what still runs then is told to stop and left, so such work keeps
// what it uses in memory it owns (shared pointers), never in the caller's
// frame. work must not throw.
std::shared_ptr<CAsideWork> StartAside(std::function<void(const CStopToken &)> work);

// How RunAsideUntil ended.
enum class AsideEnd { Done, Stopped };

// Runs work aside while this thread calls poll() every pollMs milliseconds
// (and once before the first wait), which returns true to stop (Esc): the
// work is told to stop and, when waitAfterStop, waited for (work that uses
// the caller's frame), otherwise left to end on its own. Without a thread
// to spare, work runs here (its token asked to stop when poll says so
// first) and the result is Done unless poll stopped it first.
AsideEnd RunAsideUntil(std::function<void(const CStopToken &)> work, const std::function<bool()> &poll,
                       int pollMs, bool waitAfterStop);

// Runs aside on another thread while this thread first does work of its
// own (here: writing what was made before, gathering what comes next) and
// then waits for aside, calling poll() every pollMs milliseconds, which
// returns true to stop (Esc). aside reads token, the caller's, which the
// caller may also ask to stop (in here or in poll): when poll says stop or
// the token was asked, the token is asked to stop and the result is
// Stopped; aside is then waited for when waitAfterStop (work that uses the
// caller's frame), otherwise left to end on its own (work that owns what
// it uses, and a step inside it that cannot stop runs on past the call).
// here throwing asks the token to stop and is passed on once aside has
// ended. Without a thread to spare, aside and then here run on this
// thread, and only the token says whether it stopped.
AsideEnd RunAsideThenPoll(const CStopToken &token, std::function<void(const CStopToken &)> aside,
                          const std::function<void()> &here, const std::function<bool()> &poll, int pollMs,
                          bool waitAfterStop);

// Waits until no work aside is left (tests).
void WaitForWorkAside();

#endif
