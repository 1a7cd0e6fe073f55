// whole_file.cpp - whole-file reads and replacing writes over the platform's plain files.
#include "engine/file/whole_file.h"

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/system/plain_file.h"

namespace {

// The one write behind the caller: its thread and what it found.
struct WriteBehind {
    std::thread thread;
    std::string path;
    std::vector<char> bytes;
    int error = 0;
    ~WriteBehind()
    {
        if (thread.joinable()) thread.join();   // a write under way at the program's end still lands
    }
};
WriteBehind g_behind;

void WriteBehindNow()
{
    g_behind.error = WritePlainFileReplacing(g_behind.path.c_str(), g_behind.bytes.data(),
                                             static_cast<int64_t>(g_behind.bytes.size())) == 0 ? 0 : errno;
}

}  // namespace

int64_t ReadWholeFile(const char* path, void* buffer, int64_t size)
{
    return ReadPlainFile(path, buffer, size);
}

bool ReplaceWholeFile(const char* path, const void* data, int64_t size)
{
    return WritePlainFileReplacing(path, data, size) == 0;
}

void ReplaceWholeFileBehind(const char* path, const void* data, int64_t size)
{
    FinishWriteBehind();
    g_behind.path = path;
    g_behind.bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    if (kPlatformHasThreads) g_behind.thread = std::thread(WriteBehindNow);
    else WriteBehindNow();
}

bool FinishWriteBehind()
{
    if (g_behind.thread.joinable()) g_behind.thread.join();
    const int error = g_behind.error;
    g_behind.error = 0;
    if (error) errno = error;
    return error == 0;
}

std::string PathForMessages(const char* path)
{
    return ShiftJisToUtf8(path);
}
