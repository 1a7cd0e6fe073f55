// folders.h - where an installed program finds its files: its own folder, the
// user's data folder, native paths made absolute, and the two kinds of path
// converted.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/paths.h"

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

NativePath ProgramFolder();                           // empty when it cannot be told
// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>, made with its parents
// when missing; empty when there is no such folder and it cannot be made.
NativePath UserDataFolder(const char* name);
bool NativePathExists(const NativePath& path);
bool ChangeWorkingFolder(const NativePath& folder);
NativePath AbsoluteNativePath(const NativePath& path);   // a relative path against the working folder
// fopen of a native path ("rb", "wb", "ab"): of a regular file only, never
// waiting to look at it (nullptr for a FIFO, a device or a folder).
std::FILE* OpenNativeFile(const NativePath& path, const char* mode);
// Whether a native path can be a file the program reads or writes: nothing is
// there yet, or a regular file (through links). A folder, a FIFO, a device or
// a socket is none: a FIFO would hold the program until its other end opens.
bool IsFileOrNothing(const NativePath& path);
// Flushes an open file to the disk itself, not only to the system (false if it fails).
bool FlushFileToDisk(std::FILE* file);
// The conversions between the two kinds of path (engine/core/paths.h).
GamePath GamePathOf(const NativePath& path);
NativePath NativePathOf(const GamePath& path);          // empty when it is no valid Shift_JIS path
// Where a native path leads once links (a link to a file not there yet
// too) and "." and ".." are resolved, absolute; empty when it cannot be told.
NativePath ResolvedNativePath(const NativePath& path);
// Whether two native paths name the same file: the same file on disk, or,
// where a file is not there yet, the same place once resolved (so a file one
// of them would create is the other).
bool SameNativeFile(const NativePath& a, const NativePath& b);
