// folders.h - where an installed program finds its files: its own folder, the
// user's data folder, and native paths made absolute or given in Shift_JIS.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The command line's words as native text (UTF-8), for main to parse as its
// argc and argv: Windows gives main its words in the ANSI code page, where a
// Japanese file name is lost, so there they are read from the wide command line.
class CommandLine {
public:
    CommandLine(int argc, char** argv);
    int Count() const { return static_cast<int>(words_.size()); }
    char** Words() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

std::string ProgramFolder();                          // native; "" when it cannot be told
// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>, made with its parents
// when missing; "" when there is no such folder and it cannot be made.
std::string UserDataFolder(const char* name);
bool NativePathExists(const std::string& native);
bool ChangeWorkingFolder(const std::string& native);
std::string AbsoluteNativePath(const std::string& native);   // a relative path against the working folder
// fopen of a native path (UTF-8 on every system).
std::FILE* OpenNativeFile(const std::string& native, const char* mode);
// Flushes an open file to the disk itself, not only to the system (false if it fails).
bool FlushFileToDisk(std::FILE* file);
std::string ShiftJisPathOf(const std::string& native);      // for the engine's own path calls
std::string NativePathOf(const std::string& sjisPath);      // "" when it is no valid Shift_JIS path
// Whether two native paths name the same file: the same file on disk, or,
// where a file is not there yet, the same place once links and "." and ".."
// are resolved (so a file one of them would create is the other).
bool SameNativeFile(const std::string& a, const std::string& b);
