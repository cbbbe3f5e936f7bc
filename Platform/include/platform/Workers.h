// Work shared between threads: as many threads as the process may run on
// (its CPU affinity, so a run pinned to one core uses one thread), each
// taking the next piece of work in turn.
#ifndef PLATFORM_WORKERS_H
#define PLATFORM_WORKERS_H

#include <cstdint>
#include <functional>

// The cores this process may run on (at least 1).
int UsableCores();

// Calls work(i) once for every i in [0, count), on up to threads threads
// (the caller's included; 0 takes UsableCores()). Pieces go out in order,
// one at a time, so each call must write only what belongs to its piece.
// Threads are kept waiting between calls, in a few sets that each serve
// one call at a time: a call made while one set serves another (from
// another thread, or from inside a piece) takes the next set, and one made
// while every set is busy starts threads of its own.
void ForEachPiece(int64_t count, int threads, const std::function<void(int64_t)> &work);

// Runs aside on another thread (one kept waiting for such work, or a new
// one when all are busy) while the calling thread runs here; returns when
// both are done (also when here throws, which is then passed on). Without a
// thread to spare, one after the other. aside must not throw.
void RunAside(const std::function<void()> &aside, const std::function<void()> &here);

#endif
