// workers_win32.cpp - workers as the program started again with
// "--worker JOB/COUNT" after its own command line, their records read from
// their standard output, a thread per worker.
#include "engine/platform/system/workers.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gate for PlatformRunWorkers: until PlatformAllowWorkerStarts has set it, no process is started
// and the run returns 0.
bool g_startsAllowed = false;

// Shared by the reader threads, which push whole records, and the calling thread, which takes
// them. The lock guards both fields; running counts readers that have not yet met the end of their
// pipe, so the run is over when it is 0 and records is empty.
struct Mailbox {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<char>> records;
    int running = 0;
};

// Reads exactly size bytes, since one ReadFile may return less. False at the pipe's end, and a
// record cut short there is dropped.
bool ReadAll(HANDLE pipe, char* data, size_t size)
{
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, data, static_cast<DWORD>(size), &got, nullptr) || got == 0) return false;
        data += got, size -= got;
    }
    return true;
}

// This program's command line with the worker's words after it.
std::wstring WorkerCommandLine(WorkerShare share)
{
    return std::wstring(GetCommandLineW()) + L" --worker " + std::to_wstring(share.job) + L"/" + std::to_wstring(share.count);
}

}  // namespace

void PlatformAllowWorkerStarts()
{
    g_startsAllowed = true;
}

// The work parameter is unnamed because it cannot cross to another process: the started program
// gets its own through PlatformServeWorker. The result is the number of workers started, which is
// below count when a pipe or process could not be made.
int PlatformRunWorkers(int count, size_t recordSize, const WorkerWork&,
                       const std::function<void(const void* record)>& receive)
{
    if (!g_startsAllowed) return 0;
    std::fflush(nullptr);
    Mailbox mailbox;
    std::vector<std::thread> readers;
    std::vector<HANDLE> processes;
    for (int job = 0; job < count; ++job) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) break;
        // Only the write end may be inherited; a worker has no use for the read end.
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writeEnd;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring line = WorkerCommandLine(WorkerShare{job, count});
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
        // The caller's copy must go, or the pipe would stay open after the worker ends and its
        // reader would wait forever.
        CloseHandle(writeEnd);
        if (!started) {
            CloseHandle(readEnd);
            break;
        }
        CloseHandle(process.hThread);
        processes.push_back(process.hProcess);
        {
            std::lock_guard<std::mutex> hold(mailbox.lock);
            // Counted before the reader exists, so the wait below cannot see 0 while a reader has
            // yet to start.
            mailbox.running += 1;
        }
        readers.emplace_back([&mailbox, readEnd, recordSize] {
            std::vector<char> record(recordSize);
            while (ReadAll(readEnd, record.data(), recordSize)) {
                std::lock_guard<std::mutex> hold(mailbox.lock);
                mailbox.records.push_back(record);
                mailbox.changed.notify_one();
            }
            CloseHandle(readEnd);
            std::lock_guard<std::mutex> hold(mailbox.lock);
            mailbox.running -= 1;
            mailbox.changed.notify_one();
        });
    }
    for (;;) {
        std::unique_lock<std::mutex> hold(mailbox.lock);
        mailbox.changed.wait(hold, [&] { return !mailbox.records.empty() || mailbox.running == 0; });
        if (mailbox.records.empty()) break;
        std::vector<char> record = std::move(mailbox.records.front());
        mailbox.records.pop_front();
        // Unlocked first, so readers can go on delivering while receive runs, here on the calling
        // thread only.
        hold.unlock();
        receive(record.data());
    }
    for (std::thread& reader : readers) reader.join();
    for (HANDLE process : processes) {
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
    return static_cast<int>(processes.size());
}

bool PlatformWorkerShare(int& argc, char** argv, WorkerShare& share)
{
    if (argc < 3 || std::strcmp(argv[argc - 2], "--worker") != 0) return false;
    int job = -1, count = 0;
    char end = 0;
    // The %c catches trailing text: "2/4" gives 2 conversions and passes, "2/4x" gives 3 and
    // fails, and "4/4" fails because jobs run from 0 to count - 1.
    if (std::sscanf(argv[argc - 1], "%d/%d%c", &job, &count, &end) != 2 || count < 1 || job < 0 || job >= count) return false;
    share = WorkerShare{job, count};
    argc -= 2;
    argv[argc] = nullptr;
    return true;
}

int PlatformServeWorker(WorkerShare share, size_t recordSize, const WorkerWork& work)
{
    std::fflush(stdout);
    // In text mode a byte 10 would go out as 13 10 and shift everything after it in the fixed-size
    // records.
    _setmode(_fileno(stdout), _O_BINARY);
    bool ok = true;
    work(share, [&](const void* record) {
        ok = ok && std::fwrite(record, 1, recordSize, stdout) == recordSize && std::fflush(stdout) == 0;
        return ok;
    });
    return ok ? 0 : 1;
}
