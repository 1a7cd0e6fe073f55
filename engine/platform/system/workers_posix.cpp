// workers_posix.cpp - workers as forks of the caller, their records through pipes.
#include "engine/platform/system/workers.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Whole blocks through a pipe: a record can be larger than the pipe's atomic size.
bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n <= 0) return false;
        at += n, size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n <= 0) return false;
        at += n, size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int PlatformRunWorkers(int count, size_t recordSize, const WorkerWork& work,
                       const std::function<void(const void* record)>& receive)
{
    std::fflush(nullptr);   // nothing buffered is written twice, by the caller and a fork
    std::vector<pollfd> open;
    std::vector<pid_t> workers;
    for (int job = 0; job < count; ++job) {
        int ends[2];
        if (pipe(ends) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(ends[0]);
            work(WorkerShare{job, count}, [&](const void* record) { return WriteAll(ends[1], record, recordSize); });
            _exit(0);
        }
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            break;
        }
        open.push_back(pollfd{ends[0], POLLIN, 0});
        workers.push_back(pid);
    }
    // A worker that has begun a record finishes it: once a pipe is readable its record is read whole.
    std::vector<char> record(recordSize);
    while (!open.empty()) {
        if (poll(open.data(), open.size(), -1) < 0) break;
        for (size_t i = 0; i < open.size();) {
            if (open[i].revents == 0) {
                ++i;
            } else if (ReadAll(open[i].fd, record.data(), recordSize)) {
                receive(record.data());
                ++i;
            } else {
                close(open[i].fd);
                open.erase(open.begin() + static_cast<long>(i));
            }
        }
    }
    for (const pollfd& p : open) close(p.fd);
    for (const pid_t pid : workers) waitpid(pid, nullptr, 0);
    return static_cast<int>(workers.size());
}

void PlatformAllowWorkerStarts() {}   // a fork needs no start of its own

bool PlatformWorkerShare(int&, char**, WorkerShare&)
{
    return false;
}

int PlatformServeWorker(WorkerShare, size_t, const WorkerWork&)
{
    return 1;   // never started so
}
