// folders.cpp - the program's and the user's folders over the platform's files.
#include "engine/file/folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/platform/system/plain_file.h"

CommandLine::CommandLine(int argc, char** argv) : words_(PlatformCommandLine(argc, argv))
{
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

std::string ProgramFolder()
{
    return PlatformProgramFolder();
}

std::string UserDataFolder(const char* name)
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (xdg && xdg[0] == '/') base = xdg;   // a relative value is to be ignored
    else if (home && home[0] == '/') base = std::string(home) + "/.local/share";
    else return "";
    const std::string folder = base + "/" + name;
    return PlatformMakeNativeFolders(folder) ? folder : "";
}

bool NativePathExists(const std::string& native)
{
    return PlatformNativePathExists(native);
}

bool ChangeWorkingFolder(const std::string& native)
{
    return PlatformChangeToNativeDirectory(native);
}

std::string AbsoluteNativePath(const std::string& native)
{
    if (native.empty() || native[0] == '/') return native;
    return PlatformNativeCurrentDirectory() + "/" + native;
}

std::FILE* OpenNativeFile(const std::string& native, const char* mode)
{
    return PlatformOpenNativeFile(native.c_str(), mode);
}

bool FlushFileToDisk(std::FILE* file)
{
    return PlatformFlushFileToDisk(file);
}

std::string ShiftJisPathOf(const std::string& native)
{
    return NativeToShiftJisPath(native);
}

std::string NativePathOf(const std::string& sjisPath)
{
    std::string native;
    return ToNativePath(sjisPath.c_str(), native) ? native : std::string();
}

bool SameNativeFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) return false;
    namespace fs = std::filesystem;
    const auto pathOf = [](const std::string& native) {
        return fs::path(std::u8string(native.begin(), native.end()));
    };
    std::error_code error;
    if (fs::equivalent(pathOf(a), pathOf(b), error)) return true;
    const fs::path first = fs::weakly_canonical(fs::absolute(pathOf(a), error), error);
    if (error) return false;
    const fs::path second = fs::weakly_canonical(fs::absolute(pathOf(b), error), error);
    return !error && first == second;
}
