// plain_file_linux.cpp - the Linux host of the POSIX file layer.
#include <unistd.h>

#include <string>

#include "engine/platform/system/plain_file.h"
#include "engine/platform/system/plain_file_host.h"

void HostFileReplaced() {}

void PlatformOfferFileToPage(const char*, const void*, int64_t) {}   // a program's window is no page

std::string PlatformProgramFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : slash == 0 ? "/" : program.substr(0, slash);
}
