// folders.h - where an installed program finds its files: its own folder, the
// user's data folder, and native paths made absolute or given in Shift_JIS.
#pragma once

#include <string>

std::string ProgramFolder();                          // native; "" when it cannot be told
// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>, made with its parents
// when missing; "" when there is no such folder and it cannot be made.
std::string UserDataFolder(const char* name);
bool NativePathExists(const std::string& native);
bool ChangeWorkingFolder(const std::string& native);
std::string AbsoluteNativePath(const std::string& native);   // a relative path against the working folder
std::string ShiftJisPathOf(const std::string& native);      // for the engine's own path calls
