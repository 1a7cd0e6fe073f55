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

NativePath ProgramFolder()
{
    return NativePath(PlatformProgramFolder());
}

NativePath UserDataFolder(const char* name)
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (xdg && xdg[0] == '/') base = xdg;   // a relative value is to be ignored
    else if (home && home[0] == '/') base = std::string(home) + "/.local/share";
    else return NativePath();
    const std::string folder = base + "/" + name;
    return PlatformMakeNativeFolders(folder) ? NativePath(folder) : NativePath();
}

bool NativePathExists(const NativePath& path)
{
    return PlatformNativePathExists(path.Utf8());
}

bool ChangeWorkingFolder(const NativePath& folder)
{
    return PlatformChangeToNativeDirectory(folder.Utf8());
}

NativePath AbsoluteNativePath(const NativePath& path)
{
    const std::string& text = path.Utf8();
    const bool drive = PlatformPathsHaveDrives() && text.size() >= 2 && text[1] == ':';
    if (text.empty() || text[0] == '/' || drive) return path;
    return NativePath(PlatformNativeCurrentDirectory()) / path.Utf8();
}

std::FILE* OpenNativeFile(const NativePath& path, const char* mode)
{
    return PlatformOpenNativeFile(path.Utf8().c_str(), mode);
}

bool FlushFileToDisk(std::FILE* file)
{
    return PlatformFlushFileToDisk(file);
}

GamePath GamePathOf(const NativePath& path)
{
    return GamePath(NativeToShiftJisPath(path.Utf8()));
}

NativePath NativePathOf(const GamePath& path)
{
    std::string native;
    return ToNativePath(path.c_str(), native) ? NativePath(native) : NativePath();
}

bool SameNativeFile(const NativePath& nativeA, const NativePath& nativeB)
{
    const std::string& a = nativeA.Utf8();
    const std::string& b = nativeB.Utf8();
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
