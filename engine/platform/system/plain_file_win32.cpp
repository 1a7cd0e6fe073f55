// plain_file_win32.cpp - the Win32 file API (wide-character calls only: the
// ANSI ones would read Shift_JIS names in whatever code page the system
// runs). Native paths are UTF-8 with "/" between components, as on Linux;
// they become UTF-16 at each call. Windows finds names without regard to
// case itself.
#include "engine/platform/system/plain_file.h"

#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The first call, given no buffer, only counts the UTF-16 units; the second fills a string of
// exactly that size. The length is passed explicitly, so no terminator is counted.
std::wstring Wide(const std::string& utf8)
{
    // MultiByteToWideChar treats a length of zero as an error, so the empty string is answered
    // here.
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// UTF-16 from the system -> UTF-8 with "/" separators.
std::string Narrow(const wchar_t* wide)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as the input length the count includes the terminator: 1 means empty text, 0 a
    // failed conversion, and both give an empty string.
    if (n <= 1) return std::string();
    // For "C:\a" n is 5 and the string holds 4 bytes; the terminator written by the second call
    // lands on the string's own.
    std::string utf8(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
    for (char& c : utf8) {
        if (c == '\\') c = '/';
    }
    return utf8;
}

// Goes from the game's Shift_JIS through UTF-8 to UTF-16. When the first step fails, `wide` is
// left as it was.
bool WidePath(const char* sjisPath, std::wstring& wide)
{
    std::string native;
    if (!ToNativePath(sjisPath, native)) return false;
    wide = Wide(native);
    return true;
}

// Lets the writing code report Win32 failures through errno as POSIX callers expect; a code not
// listed becomes EIO.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
    }
}

// FILETIME (100 ns since 1601) -> seconds since 1970.
int64_t Seconds(const FILETIME& t)
{
    const uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // 11644473600 is the number of seconds from 1601 to 1970, so 116444736000000000 ticks give 0
    // and earlier times come out negative.
    return static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

// Shared by the directory listing and the single-path query, so both describe a file alike. The
// size is joined from its halves: high 1 and low 0 make 4294967296 bytes.
PlatformDirectoryEntry EntryOf(const std::string& name, DWORD attributes, DWORD sizeHigh, DWORD sizeLow,
                               const FILETIME& created, const FILETIME& written)
{
    return PlatformDirectoryEntry{NativeToShiftJisPath(name), (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                  (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow, Seconds(created),
                                  Seconds(written)};
}

// Open files are numbered like POSIX descriptors: the engine keeps an int.
struct OpenFiles {
    // Guards `handles`, both its slots and its growth.
    std::mutex lock;
    // The index is the file number handed out. A closed slot holds INVALID_HANDLE_VALUE until it
    // is reused, and the vector never shrinks, so the numbers of other open files stay valid.
    std::vector<HANDLE> handles;
};
OpenFiles g_files;

// The lock covers the lookup alone; the caller uses the handle after it is released, so a file
// must not be closed while another thread is still reading it.
HANDLE HandleOf(int file)
{
    std::lock_guard<std::mutex> lock(g_files.lock);
    if (file < 0 || static_cast<size_t>(file) >= g_files.handles.size()) return INVALID_HANDLE_VALUE;
    return g_files.handles[static_cast<size_t>(file)];
}

// A file on a disk opened to read; a device (CON would wait for the
// keyboard) is not read.
HANDLE OpenDiskFileForReading(const std::wstring& path)
{
    // Others may read and write the file meanwhile, but delete sharing is not granted, so it
    // cannot be deleted or renamed while this handle is open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// Where a replacing write of `path` goes: the file itself while it is absent,
// the file a link leads to when it is a regular file behind links, and
// nowhere (errno set) for a folder, a device (NUL, CON, COM1: Windows opens
// those under any folder and with any extension) or a name that cannot be
// looked at.
bool ReplaceableTarget(const std::wstring& path, std::wstring& target)
{
    // Access 0 asks for facts about the file, not its contents. FILE_FLAG_BACKUP_SEMANTICS is what
    // lets a folder be opened at all; without it a folder would fail here and never reach the
    // EISDIR case.
    HANDLE existing = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing name may be created anew. Another failure, such as access denied, says
        // nothing about what is there, so the write is refused.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            errno = ErrnoOf(error);
            return false;
        }
        target = path;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION facts{};
    const bool disk = GetFileType(existing) == FILE_TYPE_DISK && GetFileInformationByHandle(existing, &facts);
    std::vector<wchar_t> final(32768);
    // On success the returned length leaves out the terminator; when the buffer is too small it is
    // the size needed. Hence the test against final.size() below, which falls back to the path as
    // given.
    const DWORD length = disk ? GetFinalPathNameByHandleW(existing, final.data(), static_cast<DWORD>(final.size()),
                                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)
                              : 0;
    CloseHandle(existing);
    if (!disk || (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = disk ? EISDIR : EINVAL;
        return false;
    }
    target = length > 0 && length < final.size() ? std::wstring(final.data(), length) : path;
    return true;
}

}  // namespace

// Returns the bytes read, at most `size`, or -1 when the path cannot be converted or opened. A
// read failing midway ends the loop like the end of the file, so the count so far is returned.
int64_t ReadPlainFile(const GamePath& path, void* buffer, int64_t size)
{
    std::wstring wide;
    if (!WidePath(path.c_str(), wide)) return -1;
    HANDLE file = OpenDiskFileForReading(wide);
    if (file == INVALID_HANDLE_VALUE) return -1;
    int64_t done = 0;
    while (done < size) {
        DWORD got = 0;
        // ReadFile counts in a DWORD, so a large request goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD ask = static_cast<DWORD>(std::min<int64_t>(size - done, 1 << 30));
        if (!ReadFile(file, static_cast<char*>(buffer) + done, ask, &got, nullptr) || got == 0) break;
        done += got;
    }
    CloseHandle(file);
    return done;
}

// Writes everything to a temporary file and then renames it over the target, so the old contents
// stay in place until the new ones are complete. Returns 0, or -1 with errno set.
int WritePlainFileReplacing(const GamePath& path, const void* data, int64_t size, const GamePath&)
{
    std::string native;
    if (!ToNativePath(path.c_str(), native)) {
        errno = EINVAL;
        return -1;
    }
    std::wstring target;
    if (!ReplaceableTarget(Wide(native), target)) return -1;
    // Beside the resolved target, so the rename stays within one folder, and a link in the given
    // path survives because the file behind it is replaced.
    const std::wstring temporary = target + L".tmp";
    // CREATE_ALWAYS empties a leftover temporary file of the same name; share mode 0 keeps others
    // out while it is written.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    int64_t done = 0;
    DWORD error = 0;
    while (done < size) {
        DWORD put = 0;
        const DWORD ask = static_cast<DWORD>(std::min<int64_t>(size - done, 1 << 30));
        if (!WriteFile(file, static_cast<const char*>(data) + done, ask, &put, nullptr) || put == 0) {
            error = GetLastError();
            // A write that put nothing may leave no error code; without a nonzero value here the
            // short file would be renamed into place.
            if (!error) error = ERROR_WRITE_FAULT;
            break;
        }
        done += put;
    }
    // Flushed before the rename, so that the final name does not come to stand for data still in
    // the system's cache.
    if (!error && !FlushFileBuffers(file)) error = GetLastError();
    // The handle shares nothing, so it must be closed before the file can be renamed. An earlier
    // error is kept over one from closing.
    if (!CloseHandle(file) && !error) error = GetLastError();
    if (!error && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error) {
        // `error` was saved before this call, so deleting the temporary file cannot change the
        // reported cause.
        DeleteFileW(temporary.c_str());
        errno = ErrnoOf(error);
        return -1;
    }
    return 0;
}

void PlatformOfferFileToPage(const NativePath&, const void*, int64_t) {}   // a program's window is no page

// ---- Open files ----------------------------------------------------------------

int PlatformOpenFileForReading(const GamePath& path)
{
    std::wstring wide;
    if (!WidePath(path.c_str(), wide) || wide.empty()) return -1;
    HANDLE file = OpenDiskFileForReading(wide);
    if (file == INVALID_HANDLE_VALUE) return -1;
    // Taken only after the file is open, so a slow open does not hold up users of other files.
    std::lock_guard<std::mutex> lock(g_files.lock);
    // The lowest free number is used first, as POSIX does: with 0, 1 and 2 open, closing 1 makes
    // the next open return 1.
    for (size_t i = 0; i < g_files.handles.size(); ++i) {
        if (g_files.handles[i] == INVALID_HANDLE_VALUE) {
            g_files.handles[i] = file;
            return static_cast<int>(i);
        }
    }
    g_files.handles.push_back(file);
    return static_cast<int>(g_files.handles.size() - 1);
}

int64_t PlatformFileSize(int file)
{
    LARGE_INTEGER size;
    const HANDLE handle = HandleOf(file);
    return handle != INVALID_HANDLE_VALUE && GetFileSizeEx(handle, &size) ? static_cast<int64_t>(size.QuadPart) : -1;
}

// Each piece carries its own offset, so the result does not depend on where an earlier read
// stopped. Returns 0 at the end of the file, and -1 only when nothing was read before the failure.
int64_t PlatformReadFileAt(int file, void* buffer, int64_t length, int64_t offset)
{
    const HANDLE handle = HandleOf(file);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    int64_t done = 0;
    while (done < length) {
        OVERLAPPED at{};
        const uint64_t position = static_cast<uint64_t>(offset + done);
        // The 64-bit position is split in two: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min<int64_t>(length - done, 1 << 30));
        if (!ReadFile(handle, static_cast<char*>(buffer) + done, ask, &got, &at)) {
            // With an OVERLAPPED offset, reading at the end of the file fails with this code
            // instead of succeeding with zero bytes.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return done > 0 ? done : -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

int PlatformCloseFile(int file)
{
    // Held over the check, the close and the clearing of the slot, so two threads cannot close the
    // same handle and the number is not reused in between.
    std::lock_guard<std::mutex> lock(g_files.lock);
    if (file < 0 || static_cast<size_t>(file) >= g_files.handles.size() ||
        g_files.handles[static_cast<size_t>(file)] == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const BOOL closed = CloseHandle(g_files.handles[static_cast<size_t>(file)]);
    g_files.handles[static_cast<size_t>(file)] = INVALID_HANDLE_VALUE;
    return closed ? 0 : -1;
}

// ---- Directories ---------------------------------------------------------------

bool PlatformSetCurrentDirectory(const GamePath& path)
{
    std::wstring wide;
    return WidePath(path.c_str(), wide) && SetCurrentDirectoryW(wide.c_str());
}

bool PlatformGetCurrentDirectory(std::string& sjisPath)
{
    wchar_t buffer[4096];
    const DWORD n = GetCurrentDirectoryW(4096, buffer);
    // When the buffer is too small the call returns the size it needs, which is 4096 or more here,
    // and the buffer holds no usable path.
    if (n == 0 || n >= 4096) return false;
    sjisPath = NativeToShiftJisPath(Narrow(buffer));
    return true;
}

PlatformFileKind PlatformNativeFileKind(const NativePath& path)
{
    const std::wstring wide = Wide(path.Utf8());
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // An error other than "not found" does not settle the matter, as a device may refuse its
    // attributes yet open, so the code goes on to try opening it.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return PlatformFileKind::Nothing;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return PlatformFileKind::Other;
    }
    // A device ("NUL", "CON", "COM1") or a pipe answers too: only a disk file is a file.
    const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Neither attributes nor a handle means nothing is there; attributes without a handle mean
        // something exists that cannot be shown to be a disk file.
        return attributes == INVALID_FILE_ATTRIBUTES ? PlatformFileKind::Nothing : PlatformFileKind::Other;
    }
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_DISK ? PlatformFileKind::Regular : PlatformFileKind::Other;
}

std::FILE* PlatformOpenNativeFile(const NativePath& path, const char* mode)
{
    // Only Other is refused. Nothing passes, so that a writing mode can create the file and a
    // reading mode fails in _wfopen with its own errno.
    if (PlatformNativeFileKind(path) == PlatformFileKind::Other) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(Wide(path.Utf8()).c_str(), Wide(mode).c_str());
}

bool PlatformStandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool PlatformFlushFileToDisk(std::FILE* file)
{
    // The order matters: fflush hands the C library's buffer to the system, and _commit then has
    // the system write it to the disk.
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

std::vector<std::string> PlatformCommandLine(int argc, char** argv)
{
    int count = 0;
    // Taken from the wide command line because main's argv is in the system's code page, which may
    // not hold every character; the words come out as UTF-8.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide || count != argc) {   // not this process's own command line: keep what main was given
        if (wide) LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) words.push_back(Narrow(wide[i]));
    // The array and its strings are one allocation, freed by this single call.
    LocalFree(wide);
    return words;
}

bool PlatformPathsHaveDrives()
{
    return true;
}

NativePath PlatformNativeCurrentDirectory()
{
    wchar_t buffer[4096];
    const DWORD n = GetCurrentDirectoryW(4096, buffer);
    return NativePath(n > 0 && n < 4096 ? Narrow(buffer) : ".");
}

bool PlatformChangeToNativeDirectory(const NativePath& path)
{
    return SetCurrentDirectoryW(Wide(path.Utf8()).c_str()) != 0;
}

NativePath PlatformProgramFolder()
{
    wchar_t path[4096];
    const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    // A path that does not fit is cut short and reported as 4096, so it is refused rather than
    // used.
    if (n == 0 || n >= 4096) return NativePath();
    const std::string program = Narrow(path);
    // Narrow has already turned backslashes into "/": "C:/Games/bin/a.exe" gives "C:/Games/bin".
    const size_t slash = program.rfind('/');
    return NativePath(slash == std::string::npos ? "" : program.substr(0, slash));
}

bool PlatformNativePathExists(const NativePath& path)
{
    return GetFileAttributesW(Wide(path.Utf8()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PlatformMakeNativeFolders(const NativePath& path)
{
    const std::string& native = path.Utf8();
    // Every prefix up to a "/" (past a drive's "C:/"), then the whole path.
    for (size_t at = native.find('/', 1); ; at = native.find('/', at + 1)) {
        // For "C:/a/b" the parts are "C:", "C:/a" and "C:/a/b"; the first is skipped for its
        // colon. At npos, substr yields the whole path, and the loop ends after it.
        const std::string part = native.substr(0, at);
        if (!part.empty() && part.back() != ':' && !CreateDirectoryW(Wide(part).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
        if (at == std::string::npos) break;
    }
    // ERROR_ALREADY_EXISTS is also given for a plain file of that name, so success is decided by
    // whether the whole path is now a folder.
    const DWORD attributes = GetFileAttributesW(Wide(native).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PlatformListDirectory(const GamePath& path, std::vector<PlatformDirectoryEntry>& entries)
{
    entries.clear();
    std::string native;
    if (!ToNativePath(path.c_str(), native)) return false;
    if (native.empty()) native.push_back('.');
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(native + "/*").c_str(), &found);
    // No match at all counts as an empty listing, which succeeds; a missing folder gives another
    // error and returns false.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
        entries.push_back(EntryOf(Narrow(found.cFileName), found.dwFileAttributes, found.nFileSizeHigh,
                                  found.nFileSizeLow, found.ftCreationTime, found.ftLastWriteTime));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool PlatformStatPath(const GamePath& path, PlatformDirectoryEntry& entry)
{
    std::string native;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!ToNativePath(path.c_str(), native) || !GetFileAttributesExW(Wide(native).c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    const size_t slash = native.find_last_of('/');
    // The entry is named by the last component alone, as in a listing: "data/a.txt" gives "a.txt".
    entry = EntryOf(slash == std::string::npos ? native : native.substr(slash + 1), data.dwFileAttributes,
                    data.nFileSizeHigh, data.nFileSizeLow, data.ftCreationTime, data.ftLastWriteTime);
    return true;
}

std::tm PlatformLocalCalendar(int64_t seconds)
{
    const __time64_t t = seconds;
    std::tm local{};
    _localtime64_s(&local, &t);
    return local;
}
