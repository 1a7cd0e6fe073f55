// plain_file.h - whole-file reads and safe replacing writes on the local disk.
//
// Paths come in as the engine and the game write them: Shift_JIS, with "\\"
// or "/" between components, relative to the working directory or absolute.
// They are turned into native UTF-8 POSIX paths here and nowhere above.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/platform/system/paths.h"

// Shift_JIS path with "\\" or "/" separators -> UTF-8 path with "/".
// False when the text is not valid Shift_JIS. Bytes of native names that
// Shift_JIS cannot write come back from NativeToShiftJisPath's escapes.
bool ToNativePath(const char* sjisPath, std::string& nativePath);
// A native (UTF-8) path or name -> Shift_JIS, losslessly: what Shift_JIS
// cannot write is kept byte by byte as characters of its user-defined area.
std::string NativeToShiftJisPath(const std::string& native);

// Shift_JIS text -> UTF-8 (for the terminal and the window system); invalid
// bytes become '?'.
std::string ShiftJisToUtf8(const char* text);

// Reads up to size bytes from the start of the file. Returns the number of
// bytes read, or -1 when the file cannot be opened.
int64_t ReadPlainFile(const GamePath& path, void* buffer, int64_t size);

// Writes the file through a temporary file in the same folder, flushed to disk
// and renamed over the target, so a failure leaves any previous file intact.
// The new file has the mode (and, where the process may set it, the owner)
// of the one it replaces, or, where there is none, of the file modeFrom.
// Returns 0, or -1 with errno describing the failure.
int WritePlainFileReplacing(const GamePath& path, const void* data, int64_t size, const GamePath& modeFrom = GamePath());

// The browser: the page is told (Module.pageRecord) where a record lives in
// memory and the native file it is kept in, or (an empty path) no longer, so
// that it can write the file itself when it is hidden or closed, when the
// program cannot run. Elsewhere nothing happens.
void PlatformOfferFileToPage(const NativePath& path, const void* data, int64_t size);

// Whether the platform runs threads of the program's own: a browser page
// built without them does not, and the file layer then does each file's work
// on the caller's thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kPlatformHasThreads = false;
#else
constexpr bool kPlatformHasThreads = true;
#endif

// ---- Open files ----------------------------------------------------------------
// A file opened for reading. When the path does not exist as written, its
// components are looked up again without regard to ASCII case, as Windows
// would find them. -1 on failure.
int PlatformOpenFileForReading(const GamePath& path);
int64_t PlatformFileSize(int file);                                    // -1 on failure
int64_t PlatformReadFileAt(int file, void* buffer, int64_t length, int64_t offset);   // bytes read, -1 on failure
int PlatformCloseFile(int file);                                       // 0 or -1

// ---- Directories ---------------------------------------------------------------
bool PlatformSetCurrentDirectory(const GamePath& path);
bool PlatformGetCurrentDirectory(std::string& sjisPath);               // Shift_JIS, "/" separated
// fopen of a native (UTF-8) path ("rb", "wb" or "ab"), on Windows too (its fopen
// reads the ANSI code page), of a regular file only: a FIFO, a device or a
// folder is refused (nullptr, errno set), and looking at it never waits (a
// FIFO's open would wait for the other end). A file opened to be written is
// emptied ("wb") only once it is known to be a regular file.
std::FILE* PlatformOpenNativeFile(const NativePath& path, const char* mode);
// What a native path names, seen through links and without opening it.
enum class PlatformFileKind { Nothing, Regular, Other };
PlatformFileKind PlatformNativeFileKind(const NativePath& path);
// Whether the standard error stream goes to a terminal.
bool PlatformStandardErrorIsTerminal();
// Flushes an open file's buffer and the system's copy of it to the disk (false if either fails).
bool PlatformFlushFileToDisk(std::FILE* file);
// The program's arguments as native text (UTF-8), the program's name first.
std::vector<std::string> PlatformCommandLine(int argc, char** argv);
// Whether full paths begin with a drive ("C:/..."), as on Windows; else with "/".
bool PlatformPathsHaveDrives();
// The working directory as the system names it ("." when it cannot be read),
// and a return to such a name: the engine keeps its start directory so.
NativePath PlatformNativeCurrentDirectory();
bool PlatformChangeToNativeDirectory(const NativePath& path);
// The folder of the running program ("" when it cannot be told), whether a
// native path names anything, and a folder made with its parents (true when
// it is there afterwards).
NativePath PlatformProgramFolder();
bool PlatformNativePathExists(const NativePath& path);
bool PlatformMakeNativeFolders(const NativePath& path);

struct PlatformDirectoryEntry {
    std::string name;          // Shift_JIS
    bool isDirectory;
    uint64_t size;
    int64_t creationTime;      // seconds since 1970 (status change time: Linux keeps no creation time)
    int64_t lastWriteTime;
};
// The entries of a directory (without "." and ".."), or false when it cannot be read.
bool PlatformListDirectory(const GamePath& path, std::vector<PlatformDirectoryEntry>& entries);
bool PlatformStatPath(const GamePath& path, PlatformDirectoryEntry& entry);
// The local calendar time of a time stamp (seconds since 1970), as the
// system's own function gives it.
std::tm PlatformLocalCalendar(int64_t seconds);
// Local date and time of a time stamp: year, month, day, hour, minute, second.
inline void PlatformLocalTime(int64_t seconds, int32_t out[6])
{
    const std::tm local = PlatformLocalCalendar(seconds);
    const int32_t fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    for (int i = 0; i < 6; ++i) out[i] = fields[i];
}
std::string Utf8ToShiftJis(const std::string& text);
