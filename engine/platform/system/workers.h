// workers.h - work shared out to copies of the program, each a process of
// its own: work that needs the whole state of the game (kept in its
// globals) to itself, as each of the payout study's runs does.
//
// A share of the work is job `job` of `count`. Each worker sends records of
// one fixed size; the caller receives them whole, as they come, on its own
// thread. On Linux a worker is a fork of the caller. On Windows it is the
// program started again with its command line and "--worker JOB/COUNT"
// after it: its main hands such a start to the same work
// (PlatformWorkerShare, PlatformServeWorker), whose records go to the caller
// through the worker's standard output. A program that cannot be started so
// (a test program) does not call PlatformAllowWorkerStarts, and there the
// work stays with the caller.
#pragma once

#include <cstddef>
#include <functional>

struct WorkerShare {
    int job = 0;
    int count = 1;
};
using WorkerSend = std::function<bool(const void* record)>;   // false once the caller is gone
using WorkerWork = std::function<void(WorkerShare share, const WorkerSend& send)>;

// Workers for `count` shares of `work`; `receive` is given each record.
// Returns how many workers ran (0: none could be made, and the work is the
// caller's to do). A worker that fails sends no more.
int PlatformRunWorkers(int count, size_t recordSize, const WorkerWork& work,
                       const std::function<void(const void* record)>& receive);
// The program may be started again as its own worker (Windows).
void PlatformAllowWorkerStarts();
// In main, first: whether this process is a worker started so, and its share
// (the two words are then taken off the command line).
bool PlatformWorkerShare(int& argc, char** argv, WorkerShare& share);
// A worker started so: its share of the work, each record to the caller. Returns the exit status.
int PlatformServeWorker(WorkerShare share, size_t recordSize, const WorkerWork& work);
