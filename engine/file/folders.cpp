// folders.cpp - the program's and the user's folders over the platform's files.
#include "engine/file/folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/platform/system/plain_file.h"

// Answers where the program's and the user's files lie, in native UTF-8 paths. Much of it hands
// the question straight to the platform layer; the logic of its own lies in choosing the data
// folder, making a path absolute and comparing two paths. SameNativeFile rests on
// ResolvedNativePath, and both reach std::filesystem through FileSystemPath. An empty NativePath
// stands for failure in UserDataFolder, NativePathOf and ResolvedNativePath.
CommandLine::CommandLine(int argc, char** argv) : words_(PlatformCommandLine(argc, argv))
{
    // The pointers lead into the strings of words_, so words_ must not change once they are taken;
    // the closing null matches argv[argc] of main.
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

NativePath ProgramFolder()
{
    return PlatformProgramFolder();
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
    return PlatformMakeNativeFolders(NativePath(folder)) ? NativePath(folder) : NativePath();
}

bool NativePathExists(const NativePath& path)
{
    return PlatformNativePathExists(path);
}

bool ChangeWorkingFolder(const NativePath& folder)
{
    return PlatformChangeToNativeDirectory(folder);
}

NativePath AbsoluteNativePath(const NativePath& path)
{
    const std::string& text = path.Utf8();
    const bool drive = PlatformPathsHaveDrives() && text.size() >= 2 && text[1] == ':';
    // Empty text comes back empty instead of turning into the working folder.
    if (text.empty() || text[0] == '/' || drive) return path;
    return PlatformNativeCurrentDirectory() / path.Utf8();
}

std::FILE* OpenNativeFile(const NativePath& path, const char* mode)
{
    return PlatformOpenNativeFile(path, mode);
}

bool IsFileOrNothing(const NativePath& path)
{
    return PlatformNativeFileKind(path) != PlatformFileKind::Other;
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

namespace {
std::filesystem::path FileSystemPath(const std::string& native)
{
    // u8string marks the bytes as UTF-8; a plain std::string would be read in the platform's
    // narrow encoding.
    return std::filesystem::path(std::u8string(native.begin(), native.end()));
}
}  // namespace

NativePath ResolvedNativePath(const NativePath& path)
{
    namespace fs = std::filesystem;
    if (path.empty()) return NativePath();
    std::error_code error;
    fs::path at = fs::absolute(FileSystemPath(path.Utf8()), error);
    if (error) return NativePath();
    // The last component's links one by one: a link to a file not yet there
    // names where the file will be, which the canonical form alone loses.
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(at, error)); ++links) {
        const fs::path target = fs::read_symlink(at, error);
        if (error) break;
        // A relative target counts from the link's own folder: /a/b linking to ../c gives /a/../c,
        // reduced to /c below.
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    at = fs::weakly_canonical(at, error);
    if (error) return NativePath();
    const std::u8string text = at.generic_u8string();
    return NativePath(std::string(text.begin(), text.end()));
}

bool SameNativeFile(const NativePath& a, const NativePath& b)
{
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    // equivalent fails when the files are not there yet, and the resolved paths decide instead.
    if (std::filesystem::equivalent(FileSystemPath(a.Utf8()), FileSystemPath(b.Utf8()), error)) return true;
    const NativePath first = ResolvedNativePath(a);
    // Without the empty test, two paths that both fail to resolve would pass as one file.
    return !first.empty() && first == ResolvedNativePath(b);
}
