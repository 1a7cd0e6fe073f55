// folders.cpp - the program's and the user's folders over the platform's files.
#include "engine/file/folders.h"

#include <cstdlib>

#include "engine/platform/system/plain_file.h"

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

std::string ShiftJisPathOf(const std::string& native)
{
    return NativeToShiftJisPath(native);
}
