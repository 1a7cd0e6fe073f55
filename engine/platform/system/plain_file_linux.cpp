// plain_file_linux.cpp - the Linux host of the POSIX file layer.
#include <unistd.h>

#include <string>

#include "engine/platform/system/plain_file.h"
#include "engine/platform/system/plain_file_host.h"

void HostFileReplaced() {}

void PlatformOfferFileToPage(const NativePath&, const void*, int64_t) {}   // a program's window is no page

NativePath PlatformProgramFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return NativePath();
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return NativePath(slash == std::string::npos ? "" : slash == 0 ? "/" : program.substr(0, slash));
}
